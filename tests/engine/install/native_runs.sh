#!/usr/bin/env bash
# Setups built by the authoring tool install a payload natively under Wine
# (deferred and immediate), and a second setup of the same product removes
# it again: files, a shortcut read back through the shell, registry values in
# both views of HKEY_LOCAL_MACHINE, an environment variable and an INI entry
# appear, and after the removal the machine equals the snapshot taken before.
# The engine with its fault points on fails the k-th copy: the installation
# is rolled back to the same snapshot.
set -eu
. "$PELLION_SOURCE/tests/wine/env.sh"
. "$PELLION_SOURCE/tests/engine/startup/startup_kit.sh"

reg() {
    "$PELLION_WINE" reg "$@" >/dev/null 2>&1
}
work=$(mktemp -d)
drive_c=$("$PELLION_WINE" winepath -u 'C:\' 2>/dev/null | tr -d '\r')
target="$drive_c/PellionNativeTest"
ini="$drive_c/windows/pellion-native.ini"
cleanup() {
    reg delete 'HKCU\Software\PellionNativeTest' /f || true
    reg delete 'HKLM\Software\PellionNativeTest' /f /reg:32 || true
    reg delete 'HKLM\Software\PellionNativeTest' /f /reg:64 || true
    reg delete 'HKCU\Environment' /v PELLION_NATIVE_HOME /f || true
    rm -rf "$work" "$target" "$ini"
}
trap cleanup EXIT
cleanup
work=$(mktemp -d)

# What an installation may change, in a form two snapshots can be compared in.
snapshot() {
    {
        for key in 'HKCU\Software\PellionNativeTest' 'HKCU\Environment'; do
            echo "== $key"
            "$PELLION_WINE" reg query "$key" /s 2>/dev/null | tr -d '\r' | grep -v '^$' || true
        done
        for view in 32 64; do
            echo "== HKLM view $view"
            "$PELLION_WINE" reg query 'HKLM\Software\PellionNativeTest' /s /reg:$view 2>/dev/null | tr -d '\r' | grep -v '^$' || true
        done
        echo "== files"
        (cd "$drive_c" && find PellionNativeTest 2>/dev/null | sort) || true
        echo "== ini"
        cat "$ini" 2>/dev/null || true
    } >"$1"
}

logs=$(windows_path "$work/logs")
mkdir -p "$work/logs" "$work/source/payload/bin" "$work/source/payload/docs"
echo "the program" >"$work/source/payload/bin/app.txt"
echo "read me" >"$work/source/payload/docs/readme.txt"
head -c 300000 /dev/zero >"$work/source/payload/docs/zeros.bin"

# write_source FOLDER DEFERRED BODY: a setup source of the test product.
write_source() {
    mkdir -p "$1"
    cp -r "$work/source/payload" "$1/"
    {
        printf '@title |Native Test\n@product-code |{5C2A9E41-7B3D-4E8F-A1C6-2D9B4F7E0A35}\n'
        printf '@revision-code |{8E1F3A6C-4D2B-4B7A-9C05-6A3E1D8F2B47}\n'
        printf 'Set Variable\n  |NATIVE_ENGINE\n  |TRUE\n'
        printf 'Set Variable\n  |DELAYUNTIL_APPLYCHANGES\n  |%s\n' "$2"
        printf 'Set Variable\n  |NATIVE_LOGGING\n  |%s\\\\native\\\\product\n' "$logs"
        printf '%s\n' "$3"
        printf 'Set Variable\n  |LOGGED\n  |%s\\\\result-$RESULT$.log\n' "$logs"
    } >"$1/setup.pls"
}

install_body='Install Files
  @files |payload
  |
  |
  |C:\PellionNativeTest\App
  |FALSE
  |FALSE
  |FALSE
  |FALSE
  |
  |FALSE
  |FALSE
  |FALSE
  |FALSE
Write Registry
  |
  |1
  |Software\PellionNativeTest\Settings
  |Folder
  |C:\PellionNativeTest\App
  |TRUE
  |FALSE
Write Registry
  |
  |2
  |Software\PellionNativeTest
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
  |Software\PellionNativeTest
  |View
  |sixty-four
  |TRUE
  |FALSE
Set 64 Bit Mode
  |FALSE
  |FALSE
  |FALSE
Create Shortcut
  |C:\PellionNativeTest\App\bin\app.txt|
  |Native Test
  |C:\PellionNativeTest\Menu|
  |The test program
  |--flag
  |C:\PellionNativeTest\App
  |
  |0
  |1
Set Environment
  |PELLION_NATIVE_HOME
  |C:\PellionNativeTest\App
  |0
  |2
  |TRUE
  |FALSE
Edit INI File
  |C:\windows
  |pellion-native.ini
  |0
  |Main
  |Folder
  |C:\PellionNativeTest\App
Apply Changes
  |
  |RESULT
  |TRUE
  |FALSE'
remove_body='Apply Changes
  |
  |RESULT
  |FALSE
  |TRUE'

# The native logs live in a folder of their own, which a removal takes away.
native_logs() {
    mkdir -p "$work/logs/native"
}

expect_result() {
    [ -e "$work/logs/result-$1.log" ] || fail "$2: no result-$1.log among $(ls "$work/logs" | tr '\n' ' ')"
    rm -f "$work/logs"/result-*.log
}

snapshot "$work/before"
write_source "$work/remove" TRUE "$remove_body"
build_setup "$work/remove" "$work/remove-setup"
for deferred in TRUE FALSE; do
    write_source "$work/install-$deferred" "$deferred" "$install_body"
    build_setup "$work/install-$deferred" "$work/setup-$deferred"
    native_logs
    expect_exit 0 "$work/setup-$deferred/setup.exe" /s
    expect_result COMPLETE "install (deferred $deferred)"
    [ "$(cat "$target/App/bin/app.txt")" = "the program" ] || fail "app.txt not installed"
    [ -f "$target/App/docs/zeros.bin" ] || fail "zeros.bin not installed"
    "$PELLION_WINE" reg query 'HKLM\Software\PellionNativeTest' /v View /reg:32 2>/dev/null | grep -q thirty-two \
        || fail "the 32-bit view lacks its value"
    "$PELLION_WINE" reg query 'HKLM\Software\PellionNativeTest' /v View /reg:64 2>/dev/null | grep -q sixty-four \
        || fail "the 64-bit view lacks its value"
    "$PELLION_WINE" reg query 'HKCU\Environment' /v PELLION_NATIVE_HOME 2>/dev/null | grep -q 'PellionNativeTest' \
        || fail "the environment variable is missing"
    grep -q 'Folder=C:\\PellionNativeTest\\App' "$ini" || fail "the INI entry is missing"
    link="$target/Menu/Native Test.lnk"
    [ -f "$link" ] || fail "no shortcut"
    # The link's target as the shell reads it (the path is stored as text).
    strings -e l "$link" | grep -q 'app.txt' || strings "$link" | grep -q 'app.txt' || fail "the shortcut does not point at app.txt"
    expect_exit 0 "$work/remove-setup/setup.exe" /s
    expect_result COMPLETE "uninstall after deferred $deferred"
    [ ! -e "$work/logs/native" ] || fail "the removal left the native logs' folder"
    snapshot "$work/after-$deferred"
    diff "$work/before" "$work/after-$deferred" || fail "the uninstall left the machine changed (deferred $deferred)"
done

# The k-th copy fails: everything this run did is rolled back.
for k in 1 2 3; do
    write_source "$work/faulty" TRUE "$install_body"
    "$PELLION_HOST_BIN/setupbuilder" build "$work/faulty" "$work/faulty-setup" --engine "$PELLION_BIN/PellionFaults.exe" \
        --oxa "$PELLION_BIN/oxa.lib" --name setup >/dev/null || fail "setupbuilder could not build the faulty setup"
    native_logs
    "$PELLION_WINE" "$PELLION_BIN/launch.exe" --env PELLION_FAIL_COPY=$k "$work/faulty-setup/setup.exe" /s >/dev/null
    expect_result CANCEL "copy $k failing"
    snapshot "$work/after-fault-$k"
    diff "$work/before" "$work/after-fault-$k" || fail "copy $k failing left the machine changed"
done
echo "PASS"
