#!/usr/bin/env bash
# The overwrite rules for a target that exists already, as a table: with
# NATIVE_OVERWRITE "ALWAYS", "NEVER" or anything else ("PROMPT", which asks)
# and NATIVE_OVERWRITE_OLDER, against a target prepared older or newer than
# the source (the installed source carries the time of the run), and with
# version resources, which decide before the times do; "Install Files" with
# keep-existing leaves any existing target, and with stop-at-first-skip ends
# at the first file it skips. A silent run answers the question with its
# default button, Yes; interactive rows are answered through the window
# driver. After each row the installation is removed: a replaced file goes
# with it, a kept one stays, and once the test's own files are gone the
# machine equals the snapshot taken before.
set -eu
. "$PELLION_SOURCE/tests/engine/install/native_kit.sh"

native_kit_start PellionNativeOverwrite '{5E7A9CB4-6D8F-4BAD-8E4A-8C0D2F4B6E85}' '{9F1B3D5E-7A9C-4EBD-9F3B-5D7F9B1D3F46}'
setup_pid=
cleanup() {
    # A setup still waiting on a question is ended, never left behind.
    if [ -n "$setup_pid" ] && kill -0 "$setup_pid" 2>/dev/null; then
        "$PELLION_WINE" "$PELLION_BIN/windriver.exe" kill --title Overwrite --timeout 1000 >/dev/null 2>&1 || true
        wait "$setup_pid" 2>/dev/null || true
    fi
    native_kit_cleanup
}
trap cleanup EXIT

echo "the new program" >"$PAYLOAD/bin/app.txt"
echo "the new read me" >"$PAYLOAD/docs/readme.txt"
cp "$PELLION_BIN/version-1.2.dll" "$PAYLOAD/bin/tool.dll"
write_source "$work/remove" TRUE "$remove_body"
build_setup "$work/remove" "$work/remove-setup"
mkdir -p "$work/temp"
temp_windows=$(windows_path "$work/temp")
snapshot "$work/before"

driver() {
    "$PELLION_WINE" "$PELLION_BIN/windriver.exe" "$@"
}

# answer BUTTON: answers the one overwrite question of the running setup and
# makes sure no other follows before the setup ends. A cancel is confirmed
# by the engine's message "Setup cancelled", which is closed.
answer() {
    driver find --title Overwrite --timeout 30000 >/dev/null || fail "no overwrite question"
    driver texts --title Overwrite | grep -q "Would you like to overwrite this file?" \
        || fail "the question reads: $(driver texts --title Overwrite)"
    driver click --title Overwrite "$1" >/dev/null || fail "no button $1"
    driver gone --title Overwrite --timeout 30000 || fail "a second overwrite question after $1"
    if [ "$1" = Cancel ]; then
        local box=(--title-part "Vantrel Wizard" --class "#32770" --timeout 30000)
        driver texts "${box[@]}" | grep -q "Setup cancelled" || fail "no 'Setup cancelled' after Cancel"
        driver click "${box[@]}" Close >/dev/null || fail "the 'Setup cancelled' message has no Close button"
    fi
    local deadline=$((SECONDS + 60))
    while kill -0 "$setup_pid" 2>/dev/null; do
        driver find --title Overwrite --timeout 200 >/dev/null 2>&1 && fail "a second overwrite question after $1"
        [ $SECONDS -lt $deadline ] || fail "the setup did not end after the answer $1"
    done
}

# prepare FILE EXISTING DATE: puts the existing target in place, a text file
# ("text") or a file with a version resource ("v1.0"), dated DATE; keeps a
# copy to compare with.
prepare() {
    local file=$1 existing=$2
    mkdir -p "$(dirname "$target/App/$file")" "$(dirname "$work/old/$file")"
    if [ "$existing" = text ]; then
        echo "the old $file" >"$target/App/$file"
    else
        cp "$PELLION_BIN/version-${existing#v}.dll" "$target/App/$file"
    fi
    touch -d "$3" "$target/App/$file"
    cp "$target/App/$file" "$work/old/$file"
}

payload_files="bin/app.txt bin/tool.dll docs/readme.txt docs/zeros.bin"   # in the order they are copied
listed() {
    case " $2 " in *" $1 "*) return 0 ;; esac
    return 1
}

row=0
# files | existing target | its date | NATIVE_OVERWRITE | NATIVE_OVERWRITE_OLDER | "Install Files" flag ("keep"
# existing, "stop" at the first skip, or -) | answer (- silent) | result | their content | payload files not installed
while IFS='|' read -r files existing date overwrite older flag answer result content missing; do
    [ -n "$files" ] || continue
    row=$((row + 1))
    label="row $row: $files $existing $date $overwrite $older $flag $answer"
    stop=FALSE keep=FALSE
    [ "$flag" != stop ] || stop=TRUE
    [ "$flag" != keep ] || keep=TRUE
    setup="$work/setup-$overwrite-$older-$flag"
    if [ ! -d "$setup" ]; then
        SETTINGS="$(set_variable NATIVE_OVERWRITE "$overwrite")
$(set_variable NATIVE_OVERWRITE_OLDER "$older")" write_source "$work/source-$overwrite-$older-$flag" TRUE \
            "$(install_files_body "$target_windows\\App" FALSE $stop $keep)
$apply_body"
        build_setup "$work/source-$overwrite-$older-$flag" "$setup"
    fi
    rm -rf "$work/old"
    for file in $files; do
        prepare "$file" "$existing" "$date"
    done
    native_logs
    if [ "$answer" = - ]; then
        expect_exit 0 "$setup/setup.exe" /s
    else
        # A private temporary folder: a setup ended by the cleanup leaves its
        # support folder behind.
        "$PELLION_WINE" "$PELLION_BIN/launch.exe" --env "TMP=$temp_windows" --env "TEMP=$temp_windows" \
            "$setup/setup.exe" >"$work/launch.out" &
        setup_pid=$!
        answer "$answer"
        wait "$setup_pid"
        setup_pid=
        [ "$(tr -d '\r' <"$work/launch.out")" = "exit 0" ] || fail "$label: the setup ended with $(cat "$work/launch.out")"
    fi
    expect_result "$result" "$label"
    for file in $payload_files; do
        if listed "$file" "$files"; then
            if [ "$content" = new ]; then
                cmp -s "$PAYLOAD/$file" "$target/App/$file" || fail "$label: $file was not replaced"
            else
                cmp -s "$work/old/$file" "$target/App/$file" || fail "$label: $file was replaced"
            fi
        elif listed "$file" "$missing"; then
            [ ! -e "$target/App/$file" ] || fail "$label: $file was installed"
        else
            cmp -s "$PAYLOAD/$file" "$target/App/$file" || fail "$label: $file was not installed"
        fi
    done

    # The removal takes what the installation put in place, never a kept file.
    [ "$result" = CANCEL ] || {
        expect_exit 0 "$work/remove-setup/setup.exe" /s
        expect_result COMPLETE "$label: the removal"
    }
    for file in $payload_files; do
        if listed "$file" "$files" && [ "$content" = old ]; then
            cmp -s "$work/old/$file" "$target/App/$file" || fail "$label: the removal took the kept $file"
        else
            [ ! -e "$target/App/$file" ] || fail "$label: the removal left $file"
        fi
    done
    rm -rf "$target"
    expect_snapshot "$work/before" "$label"
done <<'EOF'
bin/app.txt|text|2001-01-01|ALWAYS|FALSE|-|-|COMPLETE|new|-
bin/app.txt|text|2099-01-01|ALWAYS|FALSE|-|-|COMPLETE|old|-
bin/app.txt|text|2099-01-01|ALWAYS|TRUE|-|-|COMPLETE|new|-
bin/app.txt|text|2001-01-01|NEVER|FALSE|-|-|COMPLETE|old|-
bin/app.txt|text|2099-01-01|NEVER|TRUE|-|-|COMPLETE|old|-
bin/app.txt|text|2001-01-01|PROMPT|FALSE|-|-|COMPLETE|new|-
bin/app.txt|text|2099-01-01|PROMPT|FALSE|-|-|COMPLETE|old|-
bin/app.txt|text|2099-01-01|PROMPT|TRUE|-|-|COMPLETE|new|-
bin/app.txt|text|2001-01-01|ALWAYS|TRUE|keep|-|COMPLETE|old|-
bin/app.txt|text|2001-01-01|NEVER|FALSE|stop|-|COMPLETE|old|bin/tool.dll docs/readme.txt docs/zeros.bin
docs/readme.txt|text|2001-01-01|NEVER|FALSE|stop|-|COMPLETE|old|docs/zeros.bin
bin/tool.dll|v2.0|2001-01-01|ALWAYS|FALSE|-|-|COMPLETE|old|-
bin/tool.dll|v1.0|2099-01-01|ALWAYS|FALSE|-|-|COMPLETE|new|-
bin/tool.dll|v0.0|2099-01-01|ALWAYS|FALSE|-|-|COMPLETE|old|-
bin/tool.dll|text|2099-01-01|ALWAYS|FALSE|-|-|COMPLETE|old|-
bin/tool.dll|text|2001-01-01|ALWAYS|FALSE|-|-|COMPLETE|new|-
bin/app.txt|v1.0|2001-01-01|ALWAYS|FALSE|-|-|COMPLETE|old|-
bin/app.txt|text|2001-01-01|PROMPT|FALSE|-|No|COMPLETE|old|-
bin/app.txt|text|2001-01-01|PROMPT|FALSE|-|Yes|COMPLETE|new|-
bin/app.txt docs/readme.txt|text|2001-01-01|PROMPT|FALSE|-|No to All|COMPLETE|old|-
bin/app.txt docs/readme.txt|text|2001-01-01|PROMPT|FALSE|-|Yes to All|COMPLETE|new|-
bin/app.txt|text|2001-01-01|PROMPT|FALSE|-|Cancel|CANCEL|old|bin/tool.dll docs/readme.txt docs/zeros.bin
EOF
echo "PASS"
