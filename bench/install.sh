#!/usr/bin/env bash
# A native installation and removal beside the plain copy and beside NSIS 3,
# side by side in one run under the same Wine session: a generated payload
# (FILES files, default 2,000 in 20 folders, 2 KB to 300 KB each, about
# 239 MiB, half pseudo-random bytes and half zeros, the same bytes every run)
# is
#   - installed silently by our setup and removed by a second setup of the
#     same product, once with hard links (NATIVE_HARDLINK "TRUE", the default:
#     the setup's media and the target share drive C:) and once with copies;
#   - copied with xcopy /e /i /q;
#   - installed and uninstalled silently by two NSIS installers of Debian's
#     makensis, stored (SetCompress off) and solid LZMA.
# Only the installer, uninstaller and xcopy runs are timed (through the test
# launcher, which waits for the program), not the builds. Every round runs
# each kind once, the round's first kind turning from round to round; each
# timed run starts after a sync, with what it reads (installer, payload,
# installed files) read into the page cache just before; the table shows
# the median of RUNS rounds and the ratios against their targets. The targets
# are printed, never enforced; the run fails only when an installation did not
# give the payload's files or a removal left the target folder behind.
#
#   bench/install.sh [BUILD_FOLDER] [FILES] [RUNS]
# (RUNS defaults to 3 at full size, 1 for a smaller payload; the smoke run of
# the test suite uses 20 files. BENCH_KEEP=1 keeps the work folder, which lies
# in the prefix's drive C:, to look at afterwards.)
set -eu
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
files=${2:-2000}
if [ "$files" -ge 2000 ]; then runs=${3:-3}; else runs=${3:-1}; fi
. "$here/bench/bench_kit.sh"
setupbuilder=${PELLION_HOST_BIN:-$build/host/bin}/setupbuilder

drive_c=$("$PELLION_WINE" winepath -u 'C:\' 2>/dev/null | tr -d '\r')
drive_c=${drive_c%/}
work=$(mktemp -d "$drive_c/bench-install.XXXXXX")
cleanup() {
    bench_stop
    if [ "${BENCH_KEEP:-}" = 1 ]; then echo "kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
win_work=$(windows_path "$work")

fail() {
    echo "FAIL: $*"
    exit 1
}

# The payload: file k of FILES lies in folder k mod 20; its size is spread
# from 2 KB to 300 KB by a power curve (exponent 1.475 gives a mean of about
# 125 KB, so 2,000 files make 239 MiB) over a fixed shuffle of the files.
python3 - "$work/payload" "$files" <<'PY'
import os, random, sys
folder, count = sys.argv[1], int(sys.argv[2])
shuffle = random.Random(20240611)
steps = list(range(count))
shuffle.shuffle(steps)
noise = random.Random(7)
for k in range(count):
    size = 2048 + int((300 * 1024 - 2048) * ((steps[k] + 0.5) / count) ** 1.475)
    path = f"{folder}/dir{k % 20:02d}"
    os.makedirs(path, exist_ok=True)
    with open(f"{path}/file{k:04d}.{'bin' if k % 2 == 0 else 'dat'}", "wb") as out:
        out.write(noise.randbytes(size) if k % 2 == 0 else bytes(size))
PY

# checksums FOLDER: every file below it, by relative path, with its MD5.
checksums() {
    (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum)
}
checksums "$work/payload" >"$work/payload.md5"
payload_bytes=$(du -sb --apparent-size "$work/payload" | cut -f1)

# Our setups: two install setups of one product (hard links, copies) and the
# removal, which carries out the undo records both leave in the native logs.
mkdir -p "$work/logs"
write_source() {  # FOLDER HARDLINK TARGET INSTALL UNINSTALL
    mkdir -p "$1"
    # A copy of the payload of links (the source may hold no symbolic links).
    [ "$4" = FALSE ] || cp -al "$work/payload" "$1/payload"
    {
        printf '@title |Install Bench\n@product-code |{4F9A2C61-83D7-4B5E-9C12-7E0A5D3B8F46}\n'
        printf '@revision-code |{B27E5D08-1C94-4A3F-8E6B-2D5F9A0C7E13}\n'
        printf 'Set Variable\n  |NATIVE_ENGINE\n  |TRUE\n'
        printf 'Set Variable\n  |DELAYUNTIL_APPLYCHANGES\n  |TRUE\n'
        printf 'Set Variable\n  |NATIVE_LOGGING\n  |%s\\native\\product\n' "$(windows_path "$work/logs")"
        printf 'Set Variable\n  |NATIVE_HARDLINK\n  |%s\n' "$2"
        if [ "$4" = TRUE ]; then
            printf 'Install Files\n  @files |payload\n  |Bench payload\n  |\n  |%s\n' "$3"
            printf '  |FALSE\n  |FALSE\n  |FALSE\n  |FALSE\n  |\n  |FALSE\n  |FALSE\n  |FALSE\n  |FALSE\n'
        fi
        printf 'Apply Changes\n  |\n  |RESULT\n  |%s\n  |%s\n' "$4" "$5"
        printf 'Set Variable\n  |LOGGED\n  |%s\\result-$RESULT$.log\n' "$win_work"
    } >"$1/setup.pls"
    # (Its warning about the empty support archive is expected: no dialogs.)
    "$setupbuilder" build "$1" "$1-setup" --engine "$bin/Pellion.exe" --oxa "$bin/oxa.lib" >"$1.log" 2>&1 \
        || { cat "$1.log"; fail "setupbuilder could not build $1"; }
}
write_source "$work/src-link" TRUE "$win_work\\ours-link" TRUE FALSE
write_source "$work/src-copy" FALSE "$win_work\\ours-copy" TRUE FALSE
write_source "$work/src-remove" TRUE "" FALSE TRUE
rm -rf "$work/src-link/payload" "$work/src-copy/payload"

# NSIS: one script per compression, installing the payload with an
# uninstaller that deletes file by file, as a generated NSIS script does.
nsis=false
if command -v makensis >/dev/null; then
    nsis=true
    nsis_target=x86-unicode
    [ "$windows_build" = win32 ] || nsis_target=amd64-unicode   # no 32-bit code here
    for kind in stored lzma; do
        {
            echo 'Unicode true'
            echo "Target $nsis_target"
            if [ $kind = stored ]; then echo 'SetCompress off'; else echo 'SetCompressor /SOLID lzma'; fi
            echo 'Name "Install Bench"'
            echo "OutFile \"$work/nsis-$kind.exe\""
            echo 'InstallDir "$PROGRAMFILES\Install Bench"'
            echo 'RequestExecutionLevel user'
            echo 'Section'
            echo '  SetOutPath "$INSTDIR"'
            echo "  File /r \"$work/payload/*\""
            echo '  WriteUninstaller "$INSTDIR\uninst.exe"'
            echo 'SectionEnd'
            echo 'Section "Uninstall"'
            (cd "$work/payload" && find . -type f | LC_ALL=C sort) | sed 's|^\./||; s|/|\\|g' \
                | while read -r file; do echo "  Delete \"\$INSTDIR\\$file\""; done
            (cd "$work/payload" && find . -mindepth 1 -type d | LC_ALL=C sort -r) | sed 's|^\./||; s|/|\\|g' \
                | while read -r folder; do echo "  RMDir \"\$INSTDIR\\$folder\""; done
            echo '  Delete "$INSTDIR\uninst.exe"'
            echo '  RMDir "$INSTDIR"'
            echo 'SectionEnd'
        } >"$work/nsis-$kind.nsi"
        makensis -V1 "$work/nsis-$kind.nsi" >/dev/null || fail "makensis could not build nsis-$kind.nsi"
    done
else
    echo "note: makensis (Debian package nsis) is missing: the NSIS columns are left out"
fi

# warm FILE-OR-FOLDER...: what a timed run reads, into the page cache just
# before it. Once is not enough: a machine may page out what was not touched
# for a minute (a DAMON "pageout" scheme does so here), and a run reading from
# disk against one reading from memory would compare the disk.
warm() {
    find "$@" -type f -exec cat {} + >/dev/null
}

# timed KEY PROGRAM ARGS...: one run through the launcher, which waits for
# the program, adds its seconds to KEY's; fails unless it ends with exit code 0.
timeout_ms=$((600000 + files * 1000))
declare -A times
timed() {
    local key=$1 start end got
    shift
    sync
    start=$(date +%s.%N)
    got=$("$PELLION_WINE" "$bin/launch.exe" --timeout "$timeout_ms" "$@" | tr -d '\r' | tail -n 1)
    end=$(date +%s.%N)
    [ "$got" = "exit 0" ] || fail "$* ended with '$got'"
    times[$key]="${times[$key]:-} $(echo "$end - $start" | bc -l)"
}

expect_payload() {  # FOLDER WHAT
    [ -d "$1" ] || fail "$2: no target folder"
    checksums "$1" | diff "$work/payload.md5" - >/dev/null || fail "$2: the target does not hold the payload's files"
}

expect_result() {  # WHAT
    [ -e "$work/result-COMPLETE.log" ] || fail "$1: the setup ended with $(cd "$work" && ls result-*.log 2>/dev/null)"
    rm -f "$work"/result-*.log
}

ours() {  # link|copy
    local target=$work/ours-$1
    rm -rf "$target"
    mkdir -p "$work/logs/native"
    warm "$work/src-$1-setup" "$bin/launch.exe"
    timed "ours-$1-install" "$work/src-$1-setup/setup.exe" /s
    expect_result "our install ($1)"
    expect_payload "$target" "our install ($1)"
    warm "$work/src-remove-setup" "$target" "$work/logs"
    timed "ours-$1-uninstall" "$work/src-remove-setup/setup.exe" /s
    expect_result "our uninstall ($1)"
    [ ! -e "$target" ] || fail "our uninstall ($1) left $target behind"
}

xcopy_run() {
    rm -rf "$work/xcopy"
    warm "$work/payload" "$bin/launch.exe"
    timed xcopy-install xcopy.exe /e /i /q "$win_work\\payload" "$win_work\\xcopy"
    expect_payload "$work/xcopy" xcopy
    rm -rf "$work/xcopy"
}

nsis_run() {  # stored|lzma
    local target=$work/nsis-$1-target win_target="$win_work\\nsis-$1-target"
    rm -rf "$target"
    warm "$work/nsis-$1.exe" "$bin/launch.exe"
    timed "nsis-$1-install" "$work/nsis-$1.exe" /S "/D=$win_target"
    [ -f "$target/uninst.exe" ] || fail "NSIS $1: no uninstaller"
    mv "$target/uninst.exe" "$work/uninst-$1.exe"
    expect_payload "$target" "NSIS $1"
    mv "$work/uninst-$1.exe" "$target/uninst.exe"
    # _?= runs the uninstaller in place, so it returns when it is done (it
    # cannot delete itself then: that and the folder are left to us).
    warm "$target"
    timed "nsis-$1-uninstall" "$target/uninst.exe" /S "_?=$win_target"
    [ "$(ls -A "$target")" = uninst.exe ] || fail "NSIS $1 uninstall left $(ls -A "$target" | head -3 | tr '\n' ' ')"
    rm -rf "$target"
}

kinds=("ours link" "ours copy" xcopy_run)
$nsis && kinds+=("nsis_run stored" "nsis_run lzma")
for round in $(seq 0 $((runs - 1))); do
    for i in $(seq 0 $((${#kinds[@]} - 1))); do
        ${kinds[$(((i + round) % ${#kinds[@]}))]}
    done
done

median() {  # KEY (of an even count, the mean of the middle two)
    [ -n "${times[$1]:-}" ] || return 0
    printf '%s\n' ${times[$1]} | sort -g | awk '{ v[NR] = $1 } END { print (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2 }'
}
cell() {  # KEY: a table cell
    local value
    value=$(median "$1")
    if [ -n "$value" ]; then printf '%9.3f' "$value"; else printf '%9s' -; fi
}

printf 'payload: %s files, %.1f MiB (half pseudo-random, half zeros); median of %s run(s); Windows build %s\n' \
    "$files" "$(echo "$payload_bytes / 1048576" | bc -l)" "$runs" "$windows_build"
printf '%-36s %9s %9s\n' 'seconds' install uninstall
printf '%-36s %s %s\n' 'ours, native, hard links (default)' "$(cell ours-link-install)" "$(cell ours-link-uninstall)"
printf '%-36s %s %s\n' 'ours, native, copies' "$(cell ours-copy-install)" "$(cell ours-copy-uninstall)"
printf '%-36s %s %s\n' 'xcopy /e /i /q' "$(cell xcopy-install)" "$(cell xcopy-uninstall)"
printf '%-36s %s %s\n' 'NSIS 3, stored' "$(cell nsis-stored-install)" "$(cell nsis-stored-uninstall)"
printf '%-36s %s %s\n' 'NSIS 3, solid LZMA' "$(cell nsis-lzma-install)" "$(cell nsis-lzma-uninstall)"
if [ "$runs" -gt 1 ]; then
    # The single runs, for judging the spread on a busy machine.
    for key in $(printf '%s\n' "${!times[@]}" | sort); do
        printf '  %-26s' "$key:"
        printf ' %.3f' ${times[$key]}
        echo
    done
fi

# ratio LABEL OURS OTHER [TARGET]: ours with links and with copies against OTHER.
ratio() {
    local label=$1 ours=$2 other=$3 target=${4:-} line mode value against
    against=$(median "$other")
    if [ -z "$against" ]; then
        printf '%-30s (not measured)\n' "$label"
        return
    fi
    line=$(printf '%-30s' "$label")
    for mode in link copy; do
        value=$(echo "$(median "ours-$mode-$ours") / $against" | bc -l)
        line+=$(printf '  %s %6.2f' "$mode" "$value")
        if [ -n "$target" ]; then
            if [ "$(echo "$value <= $target" | bc -l)" = 1 ]; then line+=' met    '; else line+=' NOT met'; fi
        fi
    done
    [ -z "$target" ] || line+="  (target <= $target)"
    echo "$line"
}
echo 'ratios, ours with hard links and with copies:'
ratio 'our install / xcopy' install xcopy-install 1.3
ratio 'our install / NSIS stored' install nsis-stored-install 1.0
ratio 'our install / NSIS LZMA' install nsis-lzma-install
ratio 'our uninstall / NSIS stored' uninstall nsis-stored-uninstall 1.0
ratio 'our uninstall / NSIS LZMA' uninstall nsis-lzma-uninstall 1.0
