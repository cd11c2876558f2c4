// Path parts, registry roots and registry values of the native engine.

#include "engine/install/native/native_paths.h"

#include "common/folder_tree.h"
#include "common/letter_case.h"
#include "common/numbers.h"

namespace pellion {

// Provides helpers for backslash paths, registry roots and registry value bytes used by the native
// engine. folderOf drops any trailing backslashes and then the last component, so "C:\A\B\" gives
// "C:\A", and a path without a backslash gives empty text. folderChain and keyPrefixes list each
// growing prefix of a folder or key. Registry roots convert between script codes, display names
// and signed decimal handle text. Stored values are little-endian byte buffers: UTF-16 strings
// closed by two zero bytes, 32-bit numbers in four bytes, and multi-strings closed by an extra
// empty string, each with a reader that mirrors its writer.
std::u16string folderOf(std::u16string_view path)
{
    std::u16string_view trimmed = path;
    while (!trimmed.empty() && trimmed.back() == u'\\')
        trimmed.remove_suffix(1);
    const size_t slash = trimmed.rfind(u'\\');
    return slash == std::u16string_view::npos ? std::u16string() : std::u16string(trimmed.substr(0, slash));
}

std::u16string fileNameOf(std::u16string_view path)
{
    // A trailing backslash gives an empty name, and a path without a backslash is returned whole.
    const size_t slash = path.rfind(u'\\');
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

std::u16string withBackslash(std::u16string_view folder)
{
    // Collapses any run of trailing backslashes to exactly one. Empty text becomes a single
    // backslash.
    std::u16string result(folder);
    while (!result.empty() && result.back() == u'\\')
        result.pop_back();
    return result + u"\\";
}

bool endsWithNoCase(std::u16string_view text, std::u16string_view end)
{
    return text.size() >= end.size() && equalsNoCase(text.substr(text.size() - end.size()), end);
}

std::vector<std::u16string> folderChain(std::u16string_view folder)
{
    std::vector<std::u16string> chain;
    const size_t root = fileSystemRootLength(folder);
    // A root of length 0 or 1 gives an empty chain, which createFolderPath treats as nothing to
    // create.
    if (root == 0 || root == 1)
        return chain;
    // Each prefix ends just before a backslash past the root, and empty segments are skipped. With
    // a root of length 3, "C:\A\B\" gives "C:\A" and "C:\A\B".
    size_t at = root;
    while (at < folder.size()) {
        size_t end = folder.find(u'\\', at);
        if (end == std::u16string_view::npos)
            end = folder.size();
        if (end > at)
            chain.emplace_back(folder.substr(0, end));
        at = end + 1;
    }
    return chain;
}

// Works like folderChain without a root, so "Software\Vendor\App" gives "Software",
// "Software\Vendor" and "Software\Vendor\App".
std::vector<std::u16string> keyPrefixes(std::u16string_view key)
{
    std::vector<std::u16string> prefixes;
    size_t at = 0;
    while (at < key.size()) {
        size_t end = key.find(u'\\', at);
        if (end == std::u16string_view::npos)
            end = key.size();
        if (end > at)
            prefixes.emplace_back(key.substr(0, end));
        at = end + 1;
    }
    return prefixes;
}

// An index past the end returns a static empty string. The reference stays valid, and callers can
// read optional trailing fields without checking the size.
const std::u16string& itemAt(const std::vector<std::u16string>& items, size_t i)
{
    static const std::u16string none;
    return i < items.size() ? items[i] : none;
}

std::u16string beforeBar(std::u16string_view text)
{
    // Text without a bar is returned whole.
    return std::u16string(text.substr(0, text.find(u'|')));
}

std::u16string remoteRegistryComputer(uint32_t root, std::u16string_view computer)
{
    // A remote computer only applies to the local-machine and users roots. For those, the name
    // gets a leading "\\" unless it already has one.
    if ((root != rootLocalMachine && root != rootUsers) || computer.empty())
        return {};
    if (computer.starts_with(u"\\\\"))
        return std::u16string(computer);
    return u"\\\\" + std::u16string(computer);
}

// Commands not listed here weigh 0.
uint64_t actionWeight(std::u16string_view command)
{
    if (command == u"Write Registry")
        return 512;
    if (command == u"Create Folder" || command == u"Set Environment")
        return 1024;
    if (command == u"Control Service")
        return 2097152;
    if (command == u"Delete Files")
        return 102400;
    if (command == u"Edit INI File" || command == u"Create Shortcut")
        return 10240;
    if (command == u"Create ODBC DSN" || command == u"Create File Type")
        return 5120;
    return 0;
}

std::optional<uint32_t> rootOfCode(std::u16string_view code)
{
    // Only the codes "0" to "3" are accepted, and anything else gives nothing.
    if (code == u"0")
        return rootClassesRoot;
    if (code == u"1")
        return rootCurrentUser;
    if (code == u"2")
        return rootLocalMachine;
    if (code == u"3")
        return rootUsers;
    return std::nullopt;
}

std::u16string rootName(uint32_t root)
{
    switch (root) {
    case rootClassesRoot:
        return u"HKEY_CLASSES_ROOT";
    case rootCurrentUser:
        return u"HKEY_CURRENT_USER";
    case rootLocalMachine:
        return u"HKEY_LOCAL_MACHINE";
    case rootUsers:
        return u"HKEY_USERS";
    default:
        // A root without a name prints as its number.
        return formatInt(root);
    }
}

std::u16string rootHandleText(uint32_t root)
{
    // The handle is printed as a signed 32-bit value, so a root with the high bit set shows as a
    // negative number.
    return formatInt(static_cast<int32_t>(root));
}

std::optional<uint32_t> rootOfHandleText(std::u16string_view text)
{
    const auto number = parseInt64(text);
    if (!number)
        return std::nullopt;
    // The value is narrowed through int32, so the negative text from rootHandleText gives back the
    // same bits. Only the four known roots are accepted.
    const auto root = static_cast<uint32_t>(static_cast<int32_t>(*number));
    if (root == rootClassesRoot || root == rootCurrentUser || root == rootLocalMachine || root == rootUsers)
        return root;
    return std::nullopt;
}

namespace {

void appendText(std::vector<uint8_t>& bytes, std::u16string_view text)
{
    // Each character is written low byte first, so u"A" becomes 41 00, then the 00 00 terminator.
    for (const char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
}

std::u16string textFrom(const std::vector<uint8_t>& data, size_t from, size_t& next)
{
    std::u16string text;
    size_t at = from;
    // Reading stops at the first zero character, with next set just past it. Without a terminator,
    // the rest is read and next is the data size. An odd trailing byte is never read.
    for (; at + 1 < data.size(); at += 2) {
        const char16_t c = static_cast<char16_t>(data[at] | (data[at + 1] << 8));
        if (c == 0) {
            next = at + 2;
            return text;
        }
        text.push_back(c);
    }
    next = data.size();
    return text;
}

}  // namespace

StoredValue stringValue(std::u16string_view text, RegistryKind kind)
{
    StoredValue value{static_cast<uint32_t>(kind), {}};
    appendText(value.data, text);
    return value;
}

StoredValue numberValue(uint32_t number)
{
    // The number is stored low byte first, so 0x01020304 is stored as 04 03 02 01.
    return {static_cast<uint32_t>(RegistryKind::number),
            {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number >> 16),
             static_cast<uint8_t>(number >> 24)}};
}

StoredValue multiStringValue(const std::vector<std::u16string>& elements)
{
    StoredValue value{static_cast<uint32_t>(RegistryKind::multiString), {}};
    // Each element gets its own terminator, and one more pair of zero bytes ends the list. An
    // empty element would read back as the end of the list.
    for (const auto& element : elements)
        appendText(value.data, element);
    value.data.push_back(0);
    value.data.push_back(0);
    return value;
}

uint32_t numberOf(const StoredValue& value)
{
    // Fewer than four bytes read as 0, and any bytes beyond the fourth are not used.
    if (value.data.size() < 4)
        return 0;
    return static_cast<uint32_t>(value.data[0]) | (static_cast<uint32_t>(value.data[1]) << 8) |
           (static_cast<uint32_t>(value.data[2]) << 16) | (static_cast<uint32_t>(value.data[3]) << 24);
}

std::u16string textOf(const StoredValue& value)
{
    size_t next = 0;
    // Only the first string is returned, even if the data holds more.
    return textFrom(value.data, 0, next);
}

std::vector<std::u16string> multiStringOf(const StoredValue& value)
{
    std::vector<std::u16string> elements;
    size_t at = 0;
    while (at + 1 < value.data.size()) {
        size_t next = at;
        std::u16string element = textFrom(value.data, at, next);
        // The empty string closes the list.
        if (element.empty())
            break;  // the list's own end
        elements.push_back(std::move(element));
        at = next;
    }
    return elements;
}

// The comma list with the first occurrence of `value` taken out; nothing
// when it does not occur. `whole` is set when the entry is the value alone.
std::optional<std::u16string> withoutListValue(const std::u16string& list, const std::u16string& value, bool& whole)
{
    whole = false;
    // The searches run in order: "value, ", "value,", ", value", ",value". For example, removing
    // "b" from "a, b, c" finds "b, " and gives "a, c", while removing "c" finds ", c" and gives
    // "a, b".
    for (const auto& after : {value + u", ", value + u","}) {
        if (const size_t at = list.find(after); at != std::u16string::npos)
            return list.substr(0, at) + list.substr(at + after.size());
    }
    for (const auto& before : {u", " + value, u"," + value}) {
        if (const size_t at = list.find(before); at != std::u16string::npos)
            return list.substr(0, at) + list.substr(at + before.size());
    }
    std::u16string trimmed = list;
    while (!trimmed.empty() && trimmed.back() == u' ')
        trimmed.pop_back();
    while (!trimmed.empty() && trimmed.front() == u' ')
        trimmed.erase(trimmed.begin());
    // With no separator matched, the list counts as the value alone only when it equals the value
    // apart from surrounding spaces. The result is then empty text.
    if (trimmed == value) {
        whole = true;
        return std::u16string();
    }
    return std::nullopt;
}

}  // namespace pellion
