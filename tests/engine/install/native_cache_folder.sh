#!/usr/bin/env bash
# A product installed and removed again with its native logs in a folder of
# the script's choice (NATIVE_LOGGING) never had a product cache folder: the
# removal must not leave one behind either (the last flush of "Apply
# Changes" falls back to the default log base there, with nothing to write).
set -eu
. "$PELLION_SOURCE/tests/engine/install/native_kit.sh"

native_kit_start PellionNativeCacheFolder '{7A9CBED6-8F0B-4DCF-A06C-0E2F4B6D8A07}' '{C35F7092-BE3A-4CF1-937F-91BD3F5B7D8A}'
trap native_kit_cleanup EXIT
cache="$drive_c/ProgramData/$REVISION_CODE"

write_source "$work/install" TRUE "$(full_install_body)"
build_setup "$work/install" "$work/install-setup"
write_source "$work/remove" TRUE "$remove_body"
build_setup "$work/remove" "$work/remove-setup"
[ ! -e "$cache" ] || fail "the product cache folder is there before the installation"
snapshot "$work/before"
native_logs
expect_exit 0 "$work/install-setup/setup.exe" /s
expect_result COMPLETE "the installation"
expect_exit 0 "$work/remove-setup/setup.exe" /s
expect_result COMPLETE "the removal"
expect_snapshot "$work/before" "the removal"
[ ! -e "$cache" ] || fail "the removal left the product cache folder behind: $cache ($(ls -A "$cache" | wc -l) entries)"
echo "PASS"
