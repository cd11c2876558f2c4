#!/usr/bin/env bash
# Lexwiz's pages with the system's message font of Wine (as Windows XP had
# it) and with a much wider one set in the prefix (DejaVu Sans 9, wider than
# Segoe UI 9 of Windows 10 and 11): on every page no label, check box or
# button text needs more room than its control has, no two controls of a
# page overlap, and none reaches beyond its page. With the wide font the
# longest subtitle wraps to a second line. The prefix's message font is put
# back afterwards.
set -eu
. "$PELLION_SOURCE/tests/wizard/lexwiz_kit.sh"

probe() {
    "$PELLION_WINE" "$PELLION_BIN/lexwiz_probe.exe" "$@" | tr -d '\r'
}

metrics='HKCU\Control Panel\Desktop\WindowMetrics'
saved_font=$("$PELLION_WINE" reg query "$metrics" /v MessageFont 2>/dev/null | tr -d '\r' \
    | awk '$1 == "MessageFont" { print $3 }')
restore_font() {
    if [ -n "$saved_font" ]; then
        "$PELLION_WINE" reg add "$metrics" /v MessageFont /t REG_BINARY /d "$saved_font" /f >/dev/null 2>&1 || true
    fi
}
trap 'restore_font; lexwiz_cleanup' EXIT
[ -n "$saved_font" ] || fail "the prefix has no message font to put back"

header_titles=("Select Translation Project" "Select Language Packs" "Translation Options")
large_titles=("Welcome to the Lexwiz" "Translating..." "Translation complete" "Translation aborted")

# cut_lines FILTER FONT...: the CUT lines of the texts that FILTER (a grep -x
# list of texts, or -v for all others) selects, measured in FONT.
texts_of() {
    printf '%s\n' "$@"
}

# check_page NAME: the page's texts fit, its controls neither overlap nor leave it.
check_page() {
    local cuts titles
    titles=$( { texts_of "${header_titles[@]}"; texts_of "${large_titles[@]}"; } )
    cuts=$(probe fit | grep '^CUT' | awk -F'\t' 'NR == FNR { skip[$0] = 1; next } !($3 in skip)' <(echo "$titles") - || true)
    cuts+=$(probe fit Arial 10 700 | grep '^CUT' | awk -F'\t' 'NR == FNR { keep[$0] = 1; next } ($3 in keep)' <(texts_of "${header_titles[@]}") - || true)
    cuts+=$(probe fit Arial 14 400 | grep '^CUT' | awk -F'\t' 'NR == FNR { keep[$0] = 1; next } ($3 in keep)' <(texts_of "${large_titles[@]}") - || true)
    [ -z "$cuts" ] || fail "$font_name, $1: texts are cut: $cuts"
    local layout
    layout=$(probe overlaps)
    [ -z "$layout" ] || fail "$font_name, $1: $layout"
    shot "layout_${font_tag}_$1"
}

app=$LEXWIZ_WORK/app
project="$LEXWIZ_WORK/Layout Project"
install_wizard "$app"
make_pack "$app/German" German German
copy_project "$project"

for font_tag in wine wide; do
    if [ "$font_tag" = wide ]; then
        font_name="DejaVu Sans 9"
        probe message-font "DejaVu Sans" 9 || fail "cannot set the message font"
    else
        font_name="Wine's message font"
    fi
    clear_settings
    start_wizard "$app"
    expect_page "Welcome to the Lexwiz"
    check_page welcome
    click "&Next >"
    expect_page "Select Translation Project"
    select_folder "$project"
    check_page project
    click "&Next >"
    expect_page "Select Language Packs"
    check_page packs
    if [ "$font_tag" = wide ]; then
        subtitle=$(visible_controls | awk -F'\t' '$7 ~ /^Please mark all language packages/ { print $6 }')
        IFS=, read -r _ _ _ subtitle_height <<<"$subtitle"
        [ "$subtitle_height" -ge 28 ] || fail "with the wide font the packs page's subtitle is $subtitle_height high: not wrapped"
    fi
    click "&Next >"
    expect_page "Translation Options"
    check_page options
    click "Translate"
    wait_for_title "Translation complete"
    check_page progress
    click Quit
    expect_wizard_ended
    restore_font
    copy_project "$project"
done
echo "Lexwiz's texts fit their places with Wine's font and with a wide one; screenshots in $SHOTS/lexwiz_layout_*.png"
