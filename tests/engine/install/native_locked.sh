#!/usr/bin/env bash
# A reinstallation finds an installed file held open by another program.
# Held without any sharing, the file cannot even be renamed: the new file
# waits in the product's cache folder and replaces the target at the next
# restart ("REBOOT"). Held the way Windows holds a running program's image
# (deletion shared), the file is moved aside to target.0, which is deleted at
# the next restart, and the new file takes its place ("COMPLETE"). Both moves
# are in the session manager's list; the test carries them out as the restart
# would, and the removal then leaves the machine as it was.
# A removal while the file is held: without sharing, the file is deleted at
# the next restart ("REBOOT"); with deletion shared, it goes once the holder
# lets go. Either way the folders around it were in use when the removal
# came, so they stay behind, empty.
set -eu
. "$PELLION_SOURCE/tests/engine/install/native_kit.sh"

native_kit_start PellionNativeLocked '{0F3E2B1A-6C5D-4E7F-8A9B-1C2D3E4F5A60}' '{7A6B5C4D-3E2F-4A1B-9C8D-7E6F5A4B3C21}'
holder=
cleanup() {
    # A holder still waiting is released first, so nothing keeps the files.
    if [ -n "$holder" ]; then
        touch "$work/release" 2>/dev/null || true
        wait "$holder" 2>/dev/null || true
    fi
    native_kit_cleanup
}
trap cleanup EXIT

app="$target/App/bin/app.txt"
app_windows="$target_windows\\App\\bin\\app.txt"
placeholder="$drive_c/ProgramData/$REVISION_CODE/move.0"
mkdir -p "$work/new"
cp -r "$PAYLOAD/." "$work/new/"
echo "the new program" >"$work/new/bin/app.txt"
write_source "$work/old" TRUE "$(install_files_body "$target_windows\\App")
$apply_body"
build_setup "$work/old" "$work/old-setup"
PAYLOAD="$work/new" SETTINGS=$(set_variable NATIVE_OVERWRITE ALWAYS) write_source "$work/new-source" TRUE \
    "$(install_files_body "$target_windows\\App")
$apply_body"
build_setup "$work/new-source" "$work/new-setup"
write_source "$work/remove" TRUE "$remove_body"
build_setup "$work/remove" "$work/remove-setup"
snapshot "$work/before"

# hold SHARING: another program holds app.txt (sharing "none" or "delete").
hold() {
    rm -f "$work/ready" "$work/release"
    local options=()
    [ "$1" = none ] || options=(--share-delete)
    "$PELLION_WINE" "$PELLION_BIN/holdfile.exe" "${options[@]}" "$app_windows" "$(windows_path "$work")\\ready" \
        "$(windows_path "$work")\\release" >"$work/holder.out" &
    holder=$!
    wait_for "$work/ready" 60
}
release() {
    touch "$work/release"
    wait "$holder" || fail "the holder ended with $?: $(cat "$work/holder.out")"
    holder=
}

# sharing | reinstallation's result | the moves it scheduled | removal's result | the moves it scheduled
cases="none|REBOOT|\\??\\C:\\ProgramData\\$REVISION_CODE\\move.0	!\\??\\$app_windows|REBOOT|\\??\\$app_windows	
delete|COMPLETE|\\??\\$app_windows.0	|COMPLETE|"
while IFS='|' read -r sharing result moves removal_result removal_moves; do
    native_logs
    expect_exit 0 "$work/old-setup/setup.exe" /s
    expect_result COMPLETE "the first installation ($sharing)"
    # The installed file is older than the new one whatever the clock did.
    touch -d '2001-01-01 12:00' "$app"

    hold "$sharing"
    expect_exit 0 "$work/new-setup/setup.exe" /s
    expect_result "$result" "the reinstallation over the held file ($sharing)"
    [ "$(pending_moves)" = "$moves" ] || fail "moves at restart ($sharing): '$(pending_moves)', expected '$moves'"
    if [ "$result" = REBOOT ]; then
        [ "$(cat "$app")" = "the program" ] || fail "the held file was changed"
        [ "$(cat "$placeholder")" = "the new program" ] || fail "the new file does not wait in $placeholder"
    else
        [ "$(cat "$app")" = "the new program" ] || fail "the new file is not in place ($sharing)"
        [ "$(cat "$app.0")" = "the program" ] || fail "the held file was not moved aside to app.txt.0"
    fi

    release
    restart_moves
    [ "$(cat "$app")" = "the new program" ] || fail "after the restart the new file is not in place ($sharing)"
    [ ! -e "$app.0" ] || fail "after the restart app.txt.0 is still there"

    expect_exit 0 "$work/remove-setup/setup.exe" /s
    expect_result COMPLETE "the removal ($sharing)"
    expect_snapshot "$work/before" "the removal after the held file ($sharing)"

    native_logs
    expect_exit 0 "$work/old-setup/setup.exe" /s
    expect_result COMPLETE "the installation before the held removal ($sharing)"
    hold "$sharing"
    expect_exit 0 "$work/remove-setup/setup.exe" /s
    expect_result "$removal_result" "the removal of the held file ($sharing)"
    [ "$(pending_moves)" = "$removal_moves" ] \
        || fail "moves at restart after the held removal ($sharing): '$(pending_moves)', expected '$removal_moves'"
    [ ! -e "$target/App/docs" ] || fail "the held removal left the folder that was not in use ($sharing)"
    release
    restart_moves
    left=$(cd "$drive_c" && find "$NAME" | sort | tr '\n' ' ')
    [ "$left" = "$NAME $NAME/App $NAME/App/bin " ] || fail "after the held removal and the restart: $left"
    rm -r "$target"
    expect_snapshot "$work/before" "the removal of the held file ($sharing)"
done <<<"$cases"
echo "PASS"
