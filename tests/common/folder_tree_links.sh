#!/usr/bin/env bash
# Plants a Linux symbolic link to a folder (which Wine shows as a reparse
# point, attributes 0x410) and a read-only file in a tree inside the Wine
# prefix, then lets the Windows build's recursive delete remove the tree: the
# read-only file goes, the link is never entered, so its target keeps every
# file. (Wine refuses to remove the link itself, so it may stay, as a link.
# A link to a file Wine shows as a plain file and DeleteFile removes the
# target: a Wine artefact with no Windows counterpart, not planted here.)
set -eu
. "$PELLION_SOURCE/tests/wine/env.sh"
fail() {
    echo "FAIL: $*"
    exit 1
}
work=$(mktemp -d -p "$WINEPREFIX/drive_c" links.XXXXXX)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/target/inside" "$work/tree/nested"
echo keep >"$work/target/keep.txt"
echo inside >"$work/target/inside/deep.txt"
ln -s "$work/target" "$work/tree/nested/folder-link"
echo locked >"$work/tree/nested/locked.txt"
chmod a-w "$work/tree/nested/locked.txt"

PELLION_LINK_FIXTURE=$("$PELLION_WINE" winepath -w "$work" 2>/dev/null | tr -d '\r') \
    "$PELLION_WINE" "$PELLION_BIN/common_tests.exe" --gtest_filter='FolderTree.PlantedLinkFixture*' \
    >"$work.log" 2>&1 || { cat "$work.log"; rm -f "$work.log"; fail "common_tests reported a failure"; }
grep -q '\[  PASSED  \] 1 test' "$work.log" || { cat "$work.log"; rm -f "$work.log"; fail "the link test did not run"; }
rm -f "$work.log"
[ -e "$work/tree/nested/locked.txt" ] && fail "the read-only file is still there"
if [ -e "$work/tree/nested/folder-link" ] || [ -L "$work/tree/nested/folder-link" ]; then
    [ -L "$work/tree/nested/folder-link" ] || fail "the link was replaced by something else"
fi
[ "$(cat "$work/target/keep.txt")" = keep ] || fail "the linked file lost its content"
[ -f "$work/target/inside/deep.txt" ] || fail "the linked folder lost its contents"
echo "PASS"
