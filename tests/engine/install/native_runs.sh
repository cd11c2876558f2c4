#!/usr/bin/env bash
# Setups built by the authoring tool install a payload natively under Wine
# (deferred and immediate), and a second setup of the same product removes
# it again: files, a shortcut read back through the shell, registry values in
# both views of HKEY_LOCAL_MACHINE, an environment variable and an INI entry
# appear, and after the removal the machine equals the snapshot taken before.
# The engine with its fault points on fails the k-th copy: the installation
# is rolled back to the same snapshot.
set -eu
. "$PELLION_SOURCE/tests/engine/install/native_kit.sh"

native_kit_start PellionNativeTest '{5C2A9E41-7B3D-4E8F-A1C6-2D9B4F7E0A35}' '{8E1F3A6C-4D2B-4B7A-9C05-6A3E1D8F2B47}'
trap native_kit_cleanup EXIT

install_body=$(full_install_body)
app="$target_windows\\App"
# The shortcut's fields as the shell reads them back; the show command
# (maximised) from the file itself, as Wine's link object never reads it.
expected_link="target=$app\\bin\\app.txt
arguments=--flag \"two words\"
working folder=$app
description=The test program
icon=$app\\docs\\readme.txt
icon index=2
file show=3"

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
    "$PELLION_WINE" reg query "HKLM\\Software\\$NAME" /v View /reg:32 2>/dev/null | grep -q thirty-two \
        || fail "the 32-bit view lacks its value"
    "$PELLION_WINE" reg query "HKLM\\Software\\$NAME" /v View /reg:64 2>/dev/null | grep -q sixty-four \
        || fail "the 64-bit view lacks its value"
    "$PELLION_WINE" reg query 'HKCU\Environment' /v "$ENV_NAME" 2>/dev/null | grep -qF "$app" \
        || fail "the environment variable is missing"
    grep -qF "Folder=$app" "$ini" || fail "the INI entry is missing"
    link="$target/Menu/Native Test.lnk"
    [ -f "$link" ] || fail "no shortcut"
    got_link=$(kit_program readlink "$(windows_path "$link")" | grep -v '^show=')
    [ "$got_link" = "$expected_link" ] || fail "the shortcut reads back differently:
$(diff <(echo "$expected_link") <(echo "$got_link"))"
    expect_exit 0 "$work/remove-setup/setup.exe" /s
    expect_result COMPLETE "uninstall after deferred $deferred"
    [ ! -e "$work/logs/native" ] || fail "the removal left the native logs' folder"
    expect_snapshot "$work/before" "the uninstall (deferred $deferred)"
done

# The k-th copy fails: everything this run did is rolled back.
write_source "$work/faulty" TRUE "$install_body"
build_faulty_setup "$work/faulty" "$work/faulty-setup"
for k in 1 2 3; do
    native_logs
    [ "$(run_faulty PELLION_FAIL_COPY=$k "$work/faulty-setup/setup.exe" /s)" = "exit 0" ] \
        || fail "the setup failing copy $k did not end normally"
    expect_result CANCEL "copy $k failing"
    expect_snapshot "$work/before" "copy $k failing"
done
echo "PASS"
