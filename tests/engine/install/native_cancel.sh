#!/usr/bin/env bash
# The user cancels at the n-th progress step of an installation (the engine
# with its fault points on plays the user). The pass fails, and what the run
# did is rolled back: deferred, "Apply Changes" answers "CANCEL"; run at once,
# the cancelled statement ends the script. The machine is left as it was,
# wherever the cancel came: among the files, the registry values, the
# shortcut, or at the last step, when all the work is done already.
set -eu
. "$PELLION_SOURCE/tests/engine/install/native_kit.sh"

native_kit_start PellionNativeCancel '{3C5E7A92-4B6D-4F8B-AC2E-6A8B0D2F4C63}' '{7D9F1B3C-5E7A-4C9B-9D1F-3B5D7F9B1D24}'
trap native_kit_cleanup EXIT

# The steps of the full installation: three files, three registry values,
# the shortcut, the environment variable, the INI entry.
last_step=9
write_source "$work/remove" TRUE "$remove_body"
build_setup "$work/remove" "$work/remove-setup"
snapshot "$work/before"
for deferred in TRUE FALSE; do
    write_source "$work/install-$deferred" "$deferred" "$(full_install_body)"
    build_faulty_setup "$work/install-$deferred" "$work/setup-$deferred"
    for n in 1 3 6 $last_step; do
        native_logs
        [ "$(run_faulty PELLION_CANCEL_AFTER=$n "$work/setup-$deferred/setup.exe" /s)" = "exit 0" ] \
            || fail "the setup cancelled at step $n did not end normally (deferred $deferred)"
        if [ "$deferred" = TRUE ]; then
            expect_result CANCEL "a cancel at step $n"
        else
            [ -z "$(ls "$work/logs" | grep '^result-')" ] || fail "the script went on after a cancel at step $n"
        fi
        expect_snapshot "$work/before" "a cancel at step $n (deferred $deferred)"
    done
    # One step after the last no cancel comes: the count above is the
    # installation's own, and the same setup installs and is removed.
    native_logs
    [ "$(run_faulty PELLION_CANCEL_AFTER=$((last_step + 1)) "$work/setup-$deferred/setup.exe" /s)" = "exit 0" ] \
        || fail "the setup with no cancel did not end normally (deferred $deferred)"
    expect_result COMPLETE "the installation with the cancel after its last step (deferred $deferred)"
    expect_exit 0 "$work/remove-setup/setup.exe" /s
    expect_result COMPLETE "the removal (deferred $deferred)"
    expect_snapshot "$work/before" "the removal (deferred $deferred)"
done
echo "PASS"
