# Sourced by the native engine's Wine scripts: one test product per script,
# setups written and built from script sources, and a snapshot of everything
# an installation of that product may change, for before/after comparisons.
#
# native_kit_start NAME PRODUCT-CODE REVISION-CODE sets the product up: its
# folder C:\NAME, its registry keys Software\NAME (HKCU and both views of
# HKLM), its environment variable NAME_HOME (upper case) and its INI file
# C:\windows\NAME.ini. Scripts running side by side use different names and
# codes, so no snapshot sees another script's product.
. "$PELLION_SOURCE/tests/wine/env.sh"
. "$PELLION_SOURCE/tests/engine/startup/startup_kit.sh"

reg() {
    "$PELLION_WINE" reg "$@" >/dev/null 2>&1
}

kit_program() {
    "$PELLION_WINE" "$PELLION_BIN/$1.exe" "${@:2}" 2>/dev/null | tr -d '\r'
}

drive_c=$("$PELLION_WINE" winepath -u 'C:\' 2>/dev/null | tr -d '\r')
drive_c=${drive_c%/}
shared_dlls='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\SharedDlls'

native_kit_start() {
    NAME=$1
    PRODUCT_CODE=$2
    REVISION_CODE=$3
    LOG_NAME=product
    ENV_NAME=$(echo "${NAME}_HOME" | tr '[:lower:]' '[:upper:]')
    target="$drive_c/$NAME"
    target_windows="C:\\$NAME"
    ini="$drive_c/windows/$NAME.ini"
    work=
    native_kit_cleanup
    work=$(mktemp -d)
    logs=$(windows_path "$work/logs")
    mkdir -p "$work/logs" "$work/source/payload/bin" "$work/source/payload/docs"
    echo "the program" >"$work/source/payload/bin/app.txt"
    echo "read me" >"$work/source/payload/docs/readme.txt"
    head -c 300000 /dev/zero >"$work/source/payload/docs/zeros.bin"
    PAYLOAD="$work/source/payload"
    SETTINGS=
}

# The product's cache folders (the engine keeps restart placeholders there).
cache_folders() {
    local code
    for code in "$@"; do
        echo "$drive_c/ProgramData/$code"
    done
}

# Takes away everything the product may have left. Safe to call twice.
native_kit_cleanup() {
    [ -n "${NAME:-}" ] || return 0
    reg delete "HKCU\\Software\\$NAME" /f || true
    reg delete "HKLM\\Software\\$NAME" /f /reg:32 || true
    reg delete "HKLM\\Software\\$NAME" /f /reg:64 || true
    reg delete 'HKCU\Environment' /v "$ENV_NAME" /f || true
    local view value
    for view in 32 64; do
        "$PELLION_WINE" reg query "$shared_dlls" /reg:$view 2>/dev/null | tr -d '\r' \
            | sed -n "s/^ *\\(C:\\\\$NAME\\\\.*[^ ]\\) \\+REG_DWORD .*/\\1/p" | while IFS= read -r value; do
            reg delete "$shared_dlls" /v "$value" /f /reg:$view || true
        done
    done
    kit_program pendingmoves forget "\\$NAME\\" >/dev/null || true
    rm -rf "$target" "$ini" ${work:+"$work"}
    rm -rf $(cache_folders "$REVISION_CODE" ${EXTRA_REVISIONS:-})
}

# What an installation of the product may change, in a form two snapshots
# can be compared in.
snapshot() {
    local key view
    {
        echo "== HKCU\\Software\\$NAME"
        "$PELLION_WINE" reg query "HKCU\\Software\\$NAME" /s 2>/dev/null | tr -d '\r' | grep -v '^$' || true
        echo "== HKCU\\Environment $ENV_NAME"
        "$PELLION_WINE" reg query 'HKCU\Environment' /v "$ENV_NAME" 2>/dev/null | tr -d '\r' | grep -v '^$' || true
        for view in 32 64; do
            echo "== HKLM view $view"
            "$PELLION_WINE" reg query "HKLM\\Software\\$NAME" /s /reg:$view 2>/dev/null | tr -d '\r' | grep -v '^$' || true
            echo "== shared files, view $view"
            "$PELLION_WINE" reg query "$shared_dlls" /reg:$view 2>/dev/null | tr -d '\r' | grep -iF "C:\\$NAME\\" || true
        done
        echo "== moves at restart"
        pending_moves
        echo "== files"
        (cd "$drive_c" && find "$NAME" 2>/dev/null | sort) || true
        echo "== ini"
        cat "$ini" 2>/dev/null || true
    } | grep -v '^reg: ' >"$1"
}

# expect_snapshot BEFORE CONTEXT: the machine equals the snapshot BEFORE.
expect_snapshot() {
    snapshot "$work/now"
    diff "$1" "$work/now" || fail "$2 left the machine changed"
}

# write_source FOLDER DEFERRED BODY: a setup source of the test product
# (PRODUCT_CODE, REVISION_CODE), logging to $logs\native\LOG_NAME, with the
# files of PAYLOAD under the header "payload", SETTINGS (script lines) before
# BODY, and the result of "Apply Changes" in RESULT named by the trace file.
write_source() {
    mkdir -p "$1"
    rm -rf "$1/payload"
    cp -r "$PAYLOAD" "$1/payload"
    {
        printf '@title |Native Test\n@product-code |%s\n@revision-code |%s\n' "$PRODUCT_CODE" "$REVISION_CODE"
        printf 'Set Variable\n  |NATIVE_ENGINE\n  |TRUE\n'
        printf 'Set Variable\n  |DELAYUNTIL_APPLYCHANGES\n  |%s\n' "$2"
        printf 'Set Variable\n  |NATIVE_LOGGING\n  |%s\\\\native\\\\%s\n' "$logs" "$LOG_NAME"
        [ -z "$SETTINGS" ] || printf '%s\n' "$SETTINGS"
        printf '%s\n' "$3"
        printf 'Set Variable\n  |LOGGED\n  |%s\\\\result-$RESULT$.log\n' "$logs"
    } >"$1/setup.pls"
}

# set_variable NAME VALUE: the script lines that set a variable.
set_variable() {
    printf 'Set Variable\n  |%s\n  |%s\n' "$1" "$2"
}

# build_faulty_setup SOURCE OUTPUT: a setup of the engine with its fault points on.
build_faulty_setup() {
    "$PELLION_HOST_BIN/setupbuilder" build "$1" "$2" --engine "$PELLION_BIN/PellionFaults.exe" \
        --oxa "$PELLION_BIN/oxa.lib" --name setup >/dev/null || fail "setupbuilder could not build $1 with fault points"
}

# install_files_body FOLDER [SHARED [STOP-AT-FIRST-SKIP [KEEP-EXISTING]]]:
# "Install Files" of the payload into FOLDER (the flags "TRUE" or "FALSE").
install_files_body() {
    printf 'Install Files\n  @files |payload\n  |\n  |\n  |%s\n  |FALSE\n  |FALSE\n  |FALSE\n  |%s\n' "$1" "${3:-FALSE}"
    printf '  |\n  |FALSE\n  |%s\n  |FALSE\n  |%s\n' "${2:-FALSE}" "${4:-FALSE}"
}

apply_body='Apply Changes
  |
  |RESULT
  |TRUE
  |FALSE'
remove_body='Apply Changes
  |
  |RESULT
  |FALSE
  |TRUE'

# Every kind of installation statement the tests check, into C:\NAME, then
# "Apply Changes".
full_install_body() {
    local app="$target_windows\\App"
    install_files_body "$app"
    cat <<EOF
Write Registry
  |
  |1
  |Software\\$NAME\\Settings
  |Folder
  |$app
  |TRUE
  |FALSE
Write Registry
  |
  |2
  |Software\\$NAME
  |View
  |thirty-two
  |TRUE
  |FALSE
Set 64 Bit Mode
  |FALSE
  |FALSE
  |TRUE
Write Registry
  |
  |2
  |Software\\$NAME
  |View
  |sixty-four
  |TRUE
  |FALSE
Set 64 Bit Mode
  |FALSE
  |FALSE
  |FALSE
Create Shortcut
  |$app\\bin\\app.txt|
  |Native Test
  |$target_windows\\Menu|
  |The test program
  |--flag "two words"
  |$app
  |$app\\docs\\readme.txt
  |2
  |1
Set Environment
  |$ENV_NAME
  |$app
  |0
  |2
  |TRUE
  |FALSE
Edit INI File
  |C:\\windows
  |$NAME.ini
  |0
  |Main
  |Folder
  |$app
$apply_body
EOF
}

# The native logs live in a folder of their own, which a removal takes away.
native_logs() {
    mkdir -p "$work/logs/native"
}

expect_result() {
    [ -e "$work/logs/result-$1.log" ] || fail "$2: no result-$1.log among $(ls "$work/logs" | tr '\n' ' ')"
    rm -f "$work/logs"/result-*.log
}

# run_faulty SETTING SETUP ARGS...: runs a setup under the fault-point engine
# with SETTING (NAME=VALUE) in its environment; prints launch's answer.
run_faulty() {
    "$PELLION_WINE" "$PELLION_BIN/launch.exe" --env "$1" "${@:2}" | tr -d '\r'
}

# wait_for PATH SECONDS: polls until PATH exists; fails after SECONDS.
wait_for() {
    local deadline=$((SECONDS + $2))
    until [ -e "$1" ]; do
        [ $SECONDS -lt $deadline ] || fail "$1 did not appear within $2 seconds"
        sleep 0.1
    done
}

# The support folders setups left in the user's temporary folder, for a
# cleanup after runs that were killed.
support_folders_now() {
    ls -d "$(temp_folder)"/oxa* 2>/dev/null | sort || true
}

# pending_moves: the moves at restart that concern the product, one per line
# "<source>\t<destination>" as the system stores them ("\??\" names, "!" for
# a replacement, an empty destination for a deletion).
pending_moves() {
    kit_program pendingmoves list | grep -iF "\\$NAME\\" || true
}

# restart_moves: does what the next restart would do with the product's
# pending moves (no restart comes under Wine), and forgets them.
restart_moves() {
    local source destination
    while IFS=$'\t' read -r source destination; do
        source=$("$PELLION_WINE" winepath -u "${source#\\??\\}" 2>/dev/null | tr -d '\r')
        if [ -z "$destination" ]; then
            rm -f "$source"
        else
            destination=${destination#!}
            destination=$("$PELLION_WINE" winepath -u "${destination#\\??\\}" 2>/dev/null | tr -d '\r')
            mv -f "$source" "$destination"
        fi
    done < <(pending_moves)
    kit_program pendingmoves forget "\\$NAME\\" >/dev/null
}
