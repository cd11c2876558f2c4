// The Windows answer to the registry seam: keys reached through the
// predefined roots or RegConnectRegistry, every opening with the view flag.

#include <windows.h>

#include "common/wide.h"
#include "common/windows_handles.h"
#include "engine/commands/registry_access.h"

namespace pellion {

namespace {

// Read rights are enough for querying values and for enumerating names.
constexpr REGSAM readRights = 0x20019;    // KEY_READ
// These rights open the key for deleting a value, and with DELETE added, for clearing its subtree.
constexpr REGSAM deleteRights = 0x2001F;  // KEY_READ, KEY_SET_VALUE, KEY_CREATE_SUB_KEY

using Key = UniqueKey;

// The root on the place's computer; nothing when the connection fails.
std::optional<Key> connect(const RegistryPlace& place)
{
    // The local predefined root is used directly, marked false; handles opened here are marked
    // true.
    if (place.computer.empty())
        return Key(predefinedKey(place.root), false);
    HKEY remote = nullptr;
    // Any connection failure, such as an unreachable computer, becomes nullopt, which read reports
    // as noComputer.
    if (RegConnectRegistryW(toWide(place.computer).c_str(), predefinedKey(place.root), &remote) != ERROR_SUCCESS)
        return std::nullopt;
    return Key(remote, true);
}

std::optional<Key> open(const Key& base, const RegistryPlace& place, REGSAM rights)
{
    HKEY key = nullptr;
    // The view flag goes into every open, so the 32-bit or 64-bit view applies to each key
    // reached.
    if (RegOpenKeyExW(base.get(), toWide(place.key).c_str(), 0, rights | place.view, &key) != ERROR_SUCCESS)
        return std::nullopt;
    return Key(key, true);
}

class WindowsRegistry : public RegistryAccess {
public:
    RegistryValue read(const RegistryPlace& place, std::u16string_view value) override
    {
        const auto base = connect(place);
        if (!base)
            return {RegistryOutcome::noComputer, 0, {}};
        const auto key = open(*base, place, readRights);
        if (!key)
            return {RegistryOutcome::noKey, 0, {}};
        const auto name = toWide(value);
        RegistryValue result{RegistryOutcome::found, 0, {}};
        // The value may grow between the size query and the read; ask again then.
        for (int attempt = 0; attempt < 4; ++attempt) {
            DWORD type = 0;
            DWORD size = 0;
            LONG status = RegQueryValueExW(key->get(), name.c_str(), nullptr, &type, nullptr, &size);
            if (status == ERROR_FILE_NOT_FOUND)
                return {RegistryOutcome::noValue, 0, {}};
            if (status != ERROR_SUCCESS)
                return {RegistryOutcome::readError, 0, {}};
            result.data.assign(size, 0);
            status = RegQueryValueExW(key->get(), name.c_str(), nullptr, &type, result.data.data(), &size);
            // ERROR_MORE_DATA means the value grew after the size query, so the loop asks again.
            if (status == ERROR_MORE_DATA)
                continue;
            if (status != ERROR_SUCCESS)
                return {RegistryOutcome::readError, 0, {}};
            result.type = type;
            // After the read, size holds the actual byte count, which can be smaller than the
            // buffer.
            result.data.resize(size);
            return result;
        }
        // A value still growing after four rounds counts as a read error.
        return {RegistryOutcome::readError, 0, {}};
    }

    std::optional<std::vector<std::u16string>> names(const RegistryPlace& place, bool subkeys) override
    {
        const auto base = connect(place);
        if (!base)
            return std::nullopt;
        const auto key = open(*base, place, readRights);
        if (!key)
            return std::nullopt;
        std::vector<std::u16string> found;
        // 16384 units hold the longest value name (16383 units) plus its terminator, which also
        // covers key names.
        std::wstring buffer(16384, L'\0');  // the longest key or value name, and its end
        for (DWORD index = 0;; ++index) {
            DWORD length = static_cast<DWORD>(buffer.size());
            const LONG status
                = subkeys ? RegEnumKeyExW(key->get(), index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr)
                          : RegEnumValueW(key->get(), index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
            // The loop ends at ERROR_NO_MORE_ITEMS and at any other error, keeping the names found
            // so far.
            if (status != ERROR_SUCCESS)
                break;
            // length comes back without the terminator.
            found.push_back(fromWide(std::wstring_view(buffer.data(), length)));
        }
        return found;
    }

    // Both deletions refuse a path that names the hive itself, whoever calls them.
    void deleteKey(const RegistryPlace& place) override
    {
        if (!namesKeyBelowRoot(place.key))
            return;
        const auto base = connect(place);
        if (!base)
            return;
        // The subtree is emptied first through a handle with DELETE; the empty key is then deleted
        // from the root, because RegDeleteKeyExW alone does not delete a key that has subkeys.
        if (const auto key = open(*base, place, deleteRights | DELETE))
            RegDeleteTreeW(key->get(), nullptr);
        // place.view selects the same view for the final delete that the open used.
        RegDeleteKeyExW(base->get(), toWide(place.key).c_str(), place.view, 0);
    }

    void deleteValue(const RegistryPlace& place, std::u16string_view value) override
    {
        if (!namesKeyBelowRoot(place.key))
            return;
        const auto base = connect(place);
        if (!base)
            return;
        // A key that cannot be opened is skipped silently, and the delete's result is ignored.
        if (const auto key = open(*base, place, deleteRights))
            RegDeleteValueW(key->get(), toWide(value).c_str());
    }
};

}  // namespace

std::unique_ptr<RegistryAccess> makeSystemRegistry()
{
    return std::make_unique<WindowsRegistry>();
}

}  // namespace pellion
