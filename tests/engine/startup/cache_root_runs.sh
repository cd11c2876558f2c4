#!/usr/bin/env bash
# The application-data folders that hold every product's cache must come
# through runs that name no cache folder: a media-mode-2 setup whose
# "instance.dat" has a blank revision line (its clean-up would otherwise empty
# the cache root) and a patch run of a product that is not installed (which
# would otherwise hide the root and switch its compression). Folders of other
# products planted beside them survive with their files, and the roots keep
# their attributes.
set -eu
. "$PELLION_SOURCE/tests/wine/env.sh"
. "$PELLION_SOURCE/tests/engine/startup/startup_kit.sh"

product='{5E0C7A21-3B94-4D6F-8E12-9A7B3C4D5E6F}'
revision='{2B8D4F61-7A0C-4E93-B5D2-1C6E8F9A0B34}'
work=$(mktemp -d)

# The Linux paths of the two cache roots of this prefix.
unix_folder() {
    local windows
    windows=$("$PELLION_WINE" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')
    "$PELLION_WINE" winepath -u "$windows" 2>/dev/null | tr -d '\r'
}
common=$(unix_folder ProgramData)
local_data=$(unix_folder LOCALAPPDATA)
[ -d "$common" ] && [ -d "$local_data" ] || fail "no application-data folders: '$common' '$local_data'"
planted=("$common/PellionOtherProduct" "$local_data/PellionOtherProduct")
cleanup() {
    rm -rf "${planted[@]}" "$work"
}
trap cleanup EXIT
for folder in "${planted[@]}"; do
    mkdir -p "$folder/deeper"
    echo "other product" >"$folder/deeper/setup.dat"
done

attributes() {
    "$PELLION_WINE" cmd /c attrib "$(windows_path "$1")" 2>/dev/null | tr -d '\r' | head -1 | cut -c1-12
}
common_before=$(attributes "$common")
local_before=$(attributes "$local_data")

# run_setup NAME MEDIA-MODE: a silent setup with CACHESOURCES, an
# "instance.dat" beside it whose revision line is blank.
run_setup() {
    local name=$1 mode=$2
    mkdir -p "$work/$name/support"
    echo "payload" >"$work/$name/support/payload.txt"
    printf '%s\n' "@title |Cache Root Test" "@product-code |$product" "@revision-code |$revision" \
        "@media-mode |$mode" "@compiler-variable |CACHESOURCES" "  |TRUE" \
        "Set Variable" "  |NOTE\$QUAV\$QUAV\$TRUE" "  |remembered" >"$work/$name/setup.pls"
    build_setup "$work/$name" "$work/$name-setup"
    printf '%s\r\n' "$product" "" "Cache Root Test" >"$work/$name-setup/instance.dat"
    expect_exit 0 "$work/$name-setup/setup.exe" /s
}

run_setup media 2
run_setup patch 3
for folder in "${planted[@]}"; do
    [ "$(cat "$folder/deeper/setup.dat" 2>/dev/null)" = "other product" ] \
        || fail "$folder lost its content to a run without a cache name"
done
[ -z "$(ls -A "$common" | grep -Fx -e "$revision" -e "{}" || true)" ] || fail "a cache folder appeared in $common"
[ "$(attributes "$common")" = "$common_before" ] || fail "the all-users root changed: '$common_before' -> '$(attributes "$common")'"
[ "$(attributes "$local_data")" = "$local_before" ] || fail "the per-user root changed: '$local_before' -> '$(attributes "$local_data")'"
echo "cache roots: other products' folders and the roots' attributes kept after a media-mode-2 and a patch run without a cache name"
