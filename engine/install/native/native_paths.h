// Small pieces the native engine's actions share: path parts, registry
// roots by code and name, and registry values built from texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/install/native/machine_changes.h"

namespace pellion {

inline constexpr std::u16string_view sharedDllsKey = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls";

// The folder part of a path, without its trailing "\".
std::u16string folderOf(std::u16string_view path);
// The file name after the last "\".
std::u16string fileNameOf(std::u16string_view path);
// The folder with exactly one trailing "\".
std::u16string withBackslash(std::u16string_view folder);
bool endsWithNoCase(std::u16string_view text, std::u16string_view end);

// Every folder of the path below its root, top first ("C:\a\b" gives
// "C:\a", "C:\a\b"); empty for a path without a drive or share root.
std::vector<std::u16string> folderChain(std::u16string_view folder);
// Every key of a path, top first ("A\B" gives "A", "A\B").
std::vector<std::u16string> keyPrefixes(std::u16string_view key);

// The progress weight of a recorded command (what it adds to the weight
// total, and its step in a pass); 0 for the commands that weigh their files.
uint64_t actionWeight(std::u16string_view command);

// Item i of an action's data or a record's elements; empty past the end.
const std::u16string& itemAt(const std::vector<std::u16string>& items, size_t i);
// The part of a parameter before its first "|" (flags may follow it).
std::u16string beforeBar(std::u16string_view text);

// The computer a registry action reaches: only HKEY_LOCAL_MACHINE and
// HKEY_USERS can be opened on another one, named with a leading "\\".
std::u16string remoteRegistryComputer(uint32_t root, std::u16string_view computer);

// Root codes 0 to 3 of recorded actions: HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE, HKEY_USERS.
std::optional<uint32_t> rootOfCode(std::u16string_view code);
std::u16string rootName(uint32_t root);
// The handle value as a signed decimal 32-bit number (-2147483646 for
// HKEY_LOCAL_MACHINE), as the undo records keep it.
std::u16string rootHandleText(uint32_t root);
std::optional<uint32_t> rootOfHandleText(std::u16string_view text);

StoredValue stringValue(std::u16string_view text, RegistryKind kind);
StoredValue numberValue(uint32_t number);
// A multi-string from its elements (each ended by NUL, the list by another).
StoredValue multiStringValue(const std::vector<std::u16string>& elements);
uint32_t numberOf(const StoredValue& value);
// The text of a string value, without its ending NUL.
std::u16string textOf(const StoredValue& value);
std::vector<std::u16string> multiStringOf(const StoredValue& value);

// An INI entry's comma list with the first occurrence of `value` (followed
// by ", " or ",", else preceded by them) taken out; nothing when it does not
// occur. `whole` is set when the entry, trimmed, is the value alone.
std::optional<std::u16string> withoutListValue(const std::u16string& list, const std::u16string& value, bool& whole);

}  // namespace pellion
