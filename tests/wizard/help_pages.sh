#!/usr/bin/env bash
# Lexwiz's help pages: every page the project file lists and every page a link
# names is there, and the pages tell the two things a user cannot undo: with
# "Overwrite existing translations" a text the pack cannot translate loses its
# translation, and there is one backup, which each run replaces. Nothing may
# promise that a run can be undone from the backup.
set -eu
help=$1
fail() { echo "FAIL: $*"; exit 1; }

sed -n '/^\[FILES\]/,/^\[/p' "$help/Lexwiz.hhp" | grep -v '^\[' | while read -r page; do
    [ -z "$page" ] || [ -f "$help/$page" ] || fail "Lexwiz.hhp lists $page, which is missing"
done
for page in "$help"/*.html "$help/Lexwiz.hhc"; do
    grep -o -E '(href|value)="[^"#]+\.html' "$page" | sed -E 's/^(href|value)="//' | while read -r target; do
        [ -f "$help/$target" ] || fail "$(basename "$page") links to $target, which is missing"
    done
done

# The pages as plain text, one paragraph a line.
text=$(cat "$help"/*.html | tr '\n' ' ' | sed -e 's/<[^>]*>//g' -e 's/  */ /g')
grep -qi "loses its translation\|lose their translation" <<<"$text" \
    || fail "no page says that overwriting drops translations the pack cannot replace"
grep -qi "go back to their original text\|goes back to its original text" <<<"$text" \
    || fail "no page says what such a text becomes"
grep -qi "only this one backup\|replaces the backup" <<<"$text" || fail "no page says that each run replaces the backup"
if grep -qiE "can be undone|undo" <<<"$text"; then
    fail "a page promises that a run can be undone"
fi
if grep -qi "anything else keeps its text" <<<"$text"; then
    fail "a page promises that untranslatable texts keep their text whatever the options"
fi
echo "the help pages are complete and tell what overwriting and the backup do"
