#!/usr/bin/env bash
# Two products (their own product codes and native logs) install the same
# files into the same folder as shared files. The shared-file register under
# HKLM\...\SharedDlls counts both; removing one product takes one count away
# and keeps the files, removing the other takes the last count and the files.
# Removed in the reverse order of installation, the first product also takes
# the folders it created and the machine equals the snapshot taken before;
# removed in the order of installation, the folders stay, empty: the first
# removal found them in use, and the second product never created them.
set -eu
. "$PELLION_SOURCE/tests/engine/install/native_kit.sh"

first_revision='{A02C4E6F-8B0D-4FCE-A04C-6E8A0C2E4A57}'
second_revision='{B13D5F70-9C1E-4ADF-B15D-7F9B1D3F5B68}'
native_kit_start PellionNativeShared '{6F8BADC5-7E9A-4CBE-9F5B-9D1E3A5C7F96}' "$first_revision"
EXTRA_REVISIONS="$first_revision $second_revision"
trap native_kit_cleanup EXIT

files="bin/app.txt docs/readme.txt docs/zeros.bin"
# product: the first or the second product's settings, for write_source.
product() {
    if [ "$1" = first ]; then
        PRODUCT_CODE='{6F8BADC5-7E9A-4CBE-9F5B-9D1E3A5C7F96}'
        REVISION_CODE=$first_revision
    else
        PRODUCT_CODE='{C24E6081-AD2F-4BE0-826E-80AC2E4A6C79}'
        REVISION_CODE=$second_revision
    fi
    LOG_NAME=$1
}
for name in first second; do
    product $name
    write_source "$work/install-$name" TRUE "$(install_files_body "$target_windows\\App" TRUE)
$apply_body"
    build_setup "$work/install-$name" "$work/install-$name-setup"
    write_source "$work/remove-$name" TRUE "$remove_body"
    build_setup "$work/remove-$name" "$work/remove-$name-setup"
done
product first

# shared_counts: the register's count of each payload file ("-" when none),
# in the view the engine writes to.
shared_counts() {
    local file count
    for file in $files; do
        count=$("$PELLION_WINE" reg query "$shared_dlls" /v "$target_windows\\App\\${file//\//\\}" $PELLION_REG_VIEW \
            2>/dev/null | tr -d '\r' | sed -n 's/.*REG_DWORD *0x\([0-9a-f]*\)$/\1/p')
        printf '%s ' "${count:--}"
    done
}

# expect_files PRESENT COUNT CONTEXT: the files are there (yes/no), with
# the count COUNT each ("-": no count).
expect_files() {
    local file want
    for file in $files; do
        if [ "$1" = yes ]; then
            [ -f "$target/App/$file" ] || fail "$3: $file is missing"
        else
            [ ! -e "$target/App/$file" ] || fail "$3: $file is still there"
        fi
    done
    want=$(printf '%s ' "$2" "$2" "$2")
    [ "$(shared_counts)" = "$want" ] || fail "$3: shared counts '$(shared_counts)', expected '$want'"
}

install_product() {
    native_logs
    expect_exit 0 "$work/install-$1-setup/setup.exe" /s
    expect_result COMPLETE "the installation of the $1 product"
}
remove_product() {
    expect_exit 0 "$work/remove-$1-setup/setup.exe" /s
    expect_result COMPLETE "the removal of the $1 product"
}

snapshot "$work/before"
for order in "second first" "first second"; do
    install_product first
    expect_files yes 1 "the first product installed"
    install_product second
    expect_files yes 2 "both products installed"
    set -- $order
    remove_product "$1"
    expect_files yes 1 "the $1 product removed"
    remove_product "$2"
    expect_files no - "both products removed ($order)"
    if [ "$order" = "first second" ]; then
        remaining=$(cd "$drive_c" && find "$NAME" | sort | tr '\n' ' ')
        [ "$remaining" = "$NAME $NAME/App $NAME/App/bin $NAME/App/docs " ] \
            || fail "removed in the order of installation, what stays is '$remaining'"
        rm -r "$target"
    fi
    expect_snapshot "$work/before" "the removal of both products ($order)"
done
echo "PASS"
