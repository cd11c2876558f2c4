#!/usr/bin/env bash
# Lexwiz's project page beyond the folder tree:
# - the tree's first items are the user's Desktop, Documents and home folder,
#   and selecting one shows its path in the path box;
# - a project in a hidden folder, which the tree leaves out, is reached by
#   pasting its path (quoted, as Explorer's "Copy as path" gives it) into the
#   path box; the folder is saved and, back on the page, selected in the tree;
# - a network path pasted into the box reaches the check for a project as it
#   was typed, and a text that is no full path is refused as it was given.
set -eu
. "$PELLION_SOURCE/tests/wizard/lexwiz_kit.sh"

paste() {
    "$PELLION_WINE" "$PELLION_BIN/lexwiz_probe.exe" paste "$1" || fail "cannot paste '$1' into the path box"
}

# The path box's text.
path_box() {
    "$PELLION_WINE" "$PELLION_BIN/lexwiz_probe.exe" path-text | tr -d '\r'
}

app=$LEXWIZ_WORK/app
hidden=$LEXWIZ_WORK/.hidden
project="$hidden/Sample Project"
install_wizard "$app"
make_pack "$app/German" German German
copy_project "$project"
clear_settings

start_wizard "$app"
click "&Next >"
expect_page "Select Translation Project"
[ -z "$(path_box)" ] || fail "the path box reads '$(path_box)' although no folder was saved"

# The user's folders as roots.
desktop=$("$PELLION_WINE" cmd /c 'echo %USERPROFILE%\Desktop' | tr -d '\r')
wd tree-select "${WIZARD[@]}" Desktop >/dev/null || fail "the tree has no Desktop"
[ "$(path_box)" = "$desktop" ] || fail "Desktop shows as '$(path_box)', expected '$desktop'"
shot page2_roots

# The hidden folder is out of the tree's reach; pasted, it is taken.
IFS=/ read -r -a parts <<<"$(realpath "$hidden")"
if wd tree-select "${WIZARD[@]}" Z: "${parts[@]:1}" >/dev/null 2>&1; then
    fail "the tree shows the hidden folder"
fi
paste "\"$(windows_path "$project")\""
shot page2_pasted
click "&Next >"
expect_page "Select Language Packs"
expect_setting "Translation Project" "REG_SZ $(windows_path "$project")\\"
click "< &Back"
expect_page "Select Translation Project"
wd tree-selected "${WIZARD[@]}" | grep -q '\\.hidden\\Sample Project$' \
    || fail "the tree does not select the pasted folder: $(wd tree-selected "${WIZARD[@]}")"
[ "$(path_box)" = "$(windows_path "$project")" ] || fail "the path box reads '$(path_box)'"

# A network path and a text that is no full path.
paste '\\nowhere\share\Project'
click "&Next >"
answer_box "No Translation Project found" "The selected directory '\\\\nowhere\\share\\Project\\' contains no translation project!"
expect_page "Select Translation Project"
paste 'Sample Project'
click "&Next >"
answer_box "No Translation Project found" "The selected directory 'Sample Project' contains no translation project!"
expect_page "Select Translation Project"
click Quit
expect_wizard_ended
echo "Lexwiz's path box reached a hidden folder and a network path, and the tree starts at the user's folders"
