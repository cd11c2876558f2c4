#!/usr/bin/env bash
# An installation run at once, one pass per statement, is killed right after
# its n-th pass (the engine with its fault points on ends its own process
# with exit code 99). Whatever the passes did is in the native logs already:
# rerunning the setup completes the installation and the removal then leaves
# the machine as it was; a removal straight after the kill does so too.
set -eu
. "$PELLION_SOURCE/tests/engine/install/native_kit.sh"

native_kit_start PellionNativeKilled '{4D6F8BA3-5C7E-4A9C-BD3F-7B9C1E3A5D74}' '{8E0A2C4D-6F8B-4DAC-8E2A-4C6E8A0C2E35}'
trap native_kit_cleanup EXIT

# A private temporary folder: a killed setup leaves its support folder behind.
mkdir -p "$work/temp"
temp_windows=$(windows_path "$work/temp")

write_source "$work/install" FALSE "$(full_install_body)"
build_setup "$work/install" "$work/setup"
build_faulty_setup "$work/install" "$work/faulty-setup"
write_source "$work/remove" TRUE "$remove_body"
build_setup "$work/remove" "$work/remove-setup"
snapshot "$work/before"

# The passes: the files (1), three registry values (2-4), the shortcut (5),
# the environment variable (6), the INI entry (7). Each kill is checked to
# come after the pass's change and before the next one's.
settings_value() {
    "$PELLION_WINE" reg query "HKCU\\Software\\$NAME\\Settings" /v Folder >/dev/null 2>&1
}
view_value() {
    "$PELLION_WINE" reg query "HKLM\\Software\\$NAME" /v View /reg:32 >/dev/null 2>&1
}
shortcut() {
    [ -f "$target/Menu/Native Test.lnk" ]
}
environment_value() {
    "$PELLION_WINE" reg query 'HKCU\Environment' /v "$ENV_NAME" >/dev/null 2>&1
}
ini_entry() {
    grep -qF "Folder=" "$ini" 2>/dev/null
}
# pass | made by the pass | made by the next pass
kills='1|true|settings_value
2|settings_value|view_value
5|shortcut|environment_value
7|ini_entry|false'
while IFS='|' read -r n made next; do
    for after in rerun remove; do
        native_logs
        got=$("$PELLION_WINE" "$PELLION_BIN/launch.exe" --env "TMP=$temp_windows" --env "TEMP=$temp_windows" \
            --env PELLION_END_AFTER_PASS=$n "$work/faulty-setup/setup.exe" /s | tr -d '\r')
        [ "$got" = "exit 99" ] || fail "the setup to be killed after pass $n ended with '$got'"
        [ -z "$(ls "$work/logs" | grep '^result-')" ] || fail "the killed setup reached its end"
        [ -e "$target/App/bin/app.txt" ] || fail "the first pass installed no files (killed after pass $n)"
        $made || fail "the setup killed after pass $n was killed before that pass's change ($made)"
        ! $next || fail "the setup killed after pass $n went on to the next pass ($next)"
        if [ "$after" = rerun ]; then
            expect_exit 0 "$work/setup/setup.exe" /s
            expect_result COMPLETE "the rerun after a kill after pass $n"
            [ "$(cat "$target/App/bin/app.txt")" = "the program" ] || fail "the rerun left app.txt wrong"
            grep -qF "Folder=$target_windows\\App" "$ini" || fail "the rerun wrote no INI entry"
            [ -f "$target/Menu/Native Test.lnk" ] || fail "the rerun made no shortcut"
        fi
        expect_exit 0 "$work/remove-setup/setup.exe" /s
        expect_result COMPLETE "the removal after a kill after pass $n ($after)"
        [ ! -e "$work/logs/native" ] || fail "the removal left the native logs' folder (pass $n, $after)"
        expect_snapshot "$work/before" "the removal after a kill after pass $n ($after)"
    done
done <<<"$kills"
echo "PASS"
