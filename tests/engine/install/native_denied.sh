#!/usr/bin/env bash
# An installation whose target folder cannot be created: its parent takes no
# new entries. In a silent run nobody chooses to ignore the failure, so the
# action fails: the deferred pass ends, the registry value written before it
# is rolled back and "Apply Changes" answers "CANCEL"; run at once, the
# failing statement rolls back what the run did and ends the script there.
# Either way the machine is left as it was.
set -eu
. "$PELLION_SOURCE/tests/engine/install/native_kit.sh"

native_kit_start PellionNativeDenied '{2B4D6F81-3A5C-4E7A-9B1D-5F7A9C1E3B52}' '{6C8E0A2B-4D6F-4B8A-8C0E-2A4C6E8A0C13}'
denied="$target/Denied"
cleanup() {
    if [ -d "$denied" ]; then
        chattr -i "$denied" 2>/dev/null || true
        chmod 755 "$denied" || true
    fi
    native_kit_cleanup
}
trap cleanup EXIT

# The parent is made read-only; for root, whom mode bits do not stop, it is
# also made immutable. Wine creates folders with the caller's Linux rights.
mkdir -p "$denied"
chmod 555 "$denied"
if mkdir "$denied/probe" 2>/dev/null; then
    rmdir "$denied/probe"
    chattr +i "$denied" 2>/dev/null || true
fi
if mkdir "$denied/probe" 2>/dev/null; then
    rmdir "$denied/probe"
    echo "SKIP: cannot deny folder creation here (neither mode bits nor chattr bind)"
    exit 77
fi

body="Write Registry
  |
  |1
  |Software\\$NAME\\Settings
  |Folder
  |$target_windows\\Denied\\App
  |TRUE
  |FALSE
$(install_files_body "$target_windows\\Denied\\App")
Set Variable
  |REACHED
  |after the files
Write Registry
  |
  |1
  |Software\\$NAME\\Settings
  |Reached
  |\$REACHED\$
  |TRUE
  |FALSE
$apply_body"
snapshot "$work/before"

# deferred | result word ("none": the script ends at the failing statement)
while IFS='|' read -r deferred result; do
    write_source "$work/install-$deferred" "$deferred" "$body"
    build_setup "$work/install-$deferred" "$work/setup-$deferred"
    native_logs
    expect_exit 0 "$work/setup-$deferred/setup.exe" /s
    if [ "$result" = none ]; then
        [ -z "$(ls "$work/logs" | grep '^result-')" ] || fail "the script went on after the failing statement"
    else
        expect_result "$result" "the installation into the denied folder (deferred $deferred)"
    fi
    [ ! -e "$denied/App" ] || fail "the denied folder was created after all"
    expect_snapshot "$work/before" "the installation into the denied folder (deferred $deferred)"
done <<'EOF'
TRUE|CANCEL
FALSE|none
EOF
echo "PASS"
