// Settings the machine changes write: registry values and keys (in the view
// of the bitness mode, on this or another computer), shortcuts through the
// shell's link object, INI entries, and the broadcast that tells running
// programs the environment changed.

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "common/wide.h"
#include "engine/commands/registry_access.h"
#include "engine/install/native/machine_changes_windows.h"

namespace pellion {

namespace {

// Counts of a key's values and subkeys; nothing when they cannot be asked.
std::optional<std::pair<DWORD, DWORD>> keyContents(const UniqueKey& key)
{
    DWORD subkeys = 0;
    DWORD values = 0;
    if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr)
        != ERROR_SUCCESS)
        return std::nullopt;
    return std::pair{subkeys, values};
}

// The owner of one COM interface pointer.
template <typename Interface>
class ComOwner {
public:
    ComOwner() = default;
    ComOwner(const ComOwner&) = delete;
    ComOwner& operator=(const ComOwner&) = delete;
    ~ComOwner()
    {
        if (pointer_)
            pointer_->Release();
    }
    Interface* operator->() const { return pointer_; }
    void** receive() { return reinterpret_cast<void**>(&pointer_); }

private:
    Interface* pointer_ = nullptr;
};

// A Windows error code from an HRESULT: the code itself for one that wraps
// a Windows error, the whole HRESULT otherwise (FormatMessage knows both).
uint32_t codeOf(HRESULT result)
{
    if (SUCCEEDED(result))
        return 0;
    if (HRESULT_FACILITY(result) == FACILITY_WIN32 && HRESULT_CODE(result) != 0)
        return HRESULT_CODE(result);
    return static_cast<uint32_t>(result);
}

HRESULT saveShortcut(const ShortcutFields& shortcut)
{
    ComOwner<IShellLinkW> link;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.receive());
    if (FAILED(result))
        return result;
    const HRESULT steps[] = {
        link->SetPath(toWide(shortcut.target).c_str()),
        link->SetArguments(toWide(shortcut.arguments).c_str()),
        link->SetWorkingDirectory(toWide(shortcut.workingFolder).c_str()),
        link->SetDescription(toWide(shortcut.description).c_str()),
        link->SetIconLocation(toWide(shortcut.iconFile).c_str(), shortcut.iconIndex),
        link->SetShowCmd(shortcut.showCommand),
    };
    for (const HRESULT step : steps)
        if (FAILED(step))
            return step;
    ComOwner<IPersistFile> file;
    result = link->QueryInterface(IID_IPersistFile, file.receive());
    if (FAILED(result))
        return result;
    return file->Save(toWide(shortcut.link).c_str(), TRUE);
}

}  // namespace

bool WindowsMachineChanges::keyExists(const RegistryKeyPath& key)
{
    UniqueKey opened;
    const LONG status = openKey(key, KEY_QUERY_VALUE | view_, opened);
    // A key that refuses reading is still there.
    return status == ERROR_SUCCESS || status == ERROR_ACCESS_DENIED;
}

bool WindowsMachineChanges::keyIsEmpty(const RegistryKeyPath& key)
{
    UniqueKey opened;
    if (openKey(key, KEY_QUERY_VALUE | view_, opened) != ERROR_SUCCESS)
        return false;
    const auto contents = keyContents(opened);
    return contents && contents->first == 0 && contents->second == 0;
}

std::optional<StoredValue> WindowsMachineChanges::readValue(const RegistryKeyPath& key, std::u16string_view name)
{
    UniqueKey opened;
    if (openKey(key, KEY_QUERY_VALUE | view_, opened) != ERROR_SUCCESS)
        return std::nullopt;
    const std::wstring valueName = toWide(name);
    // The value may grow between the size query and the read; ask again then.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExW(opened.get(), valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return std::nullopt;
        StoredValue value;
        value.data.assign(size, 0);
        const LONG status = RegQueryValueExW(opened.get(), valueName.c_str(), nullptr, &type, value.data.data(), &size);
        if (status == ERROR_MORE_DATA)
            continue;
        if (status != ERROR_SUCCESS)
            return std::nullopt;
        value.type = type;
        value.data.resize(size);
        return value;
    }
    return std::nullopt;
}

uint32_t WindowsMachineChanges::writeValue(const RegistryKeyPath& key, std::u16string_view name,
                                           const StoredValue& value)
{
    UniqueKey root;
    LONG status = openRoot(key, root);
    if (status != ERROR_SUCCESS)
        return static_cast<uint32_t>(status);
    UniqueKey created;
    status = RegCreateKeyExW(root.get(), toWide(key.key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_SET_VALUE | view_, nullptr, created.receive(), nullptr);
    if (status != ERROR_SUCCESS)
        return static_cast<uint32_t>(status);
    static const BYTE nothing = 0;
    return static_cast<uint32_t>(RegSetValueExW(created.get(), toWide(name).c_str(), 0, value.type,
                                                value.data.empty() ? &nothing : value.data.data(),
                                                static_cast<DWORD>(value.data.size())));
}

uint32_t WindowsMachineChanges::deleteValue(const RegistryKeyPath& key, std::u16string_view name)
{
    UniqueKey opened;
    LONG status = openKey(key, KEY_SET_VALUE | view_, opened);
    if (status == ERROR_SUCCESS)
        status = RegDeleteValueW(opened.get(), toWide(name).c_str());
    // Gone with its key or by itself: either way it is deleted.
    return status == ERROR_FILE_NOT_FOUND ? 0 : static_cast<uint32_t>(status);
}

uint32_t WindowsMachineChanges::deleteEmptyKey(const RegistryKeyPath& key)
{
    // An empty path would name the root itself.
    if (!namesKeyBelowRoot(key.key))
        return ERROR_INVALID_PARAMETER;
    UniqueKey root;
    LONG status = openRoot(key, root);
    if (status != ERROR_SUCCESS)
        return static_cast<uint32_t>(status);
    const std::wstring path = toWide(key.key);
    {
        // RegDeleteKey takes a key with values along; this call must not.
        UniqueKey opened;
        status = RegOpenKeyExW(root.get(), path.c_str(), 0, KEY_QUERY_VALUE | view_, opened.receive());
        if (status == ERROR_FILE_NOT_FOUND)
            return 0;
        if (status != ERROR_SUCCESS)
            return static_cast<uint32_t>(status);
        const auto contents = keyContents(opened);
        if (!contents)
            return ERROR_ACCESS_DENIED;
        if (contents->first != 0 || contents->second != 0)
            return ERROR_DIR_NOT_EMPTY;
    }
    // RegDeleteKeyEx (the only deletion that takes a view) is missing before
    // the 64-bit editions of Windows XP; there the plain call is all there is.
    using DeleteKeyEx = LONG(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);
    const HMODULE advapi = GetModuleHandleW(L"advapi32.dll");
    const auto deleteKeyEx = view_ && advapi ? reinterpret_cast<DeleteKeyEx>(reinterpret_cast<void*>(
                                                   GetProcAddress(advapi, "RegDeleteKeyExW")))
                                             : nullptr;
    status = deleteKeyEx ? deleteKeyEx(root.get(), path.c_str(), view_, 0) : RegDeleteKeyW(root.get(), path.c_str());
    return status == ERROR_FILE_NOT_FOUND ? 0 : static_cast<uint32_t>(status);
}

uint32_t WindowsMachineChanges::writeShortcut(const ShortcutFields& shortcut)
{
    const RedirectionPause pause(*this);
    // The link object wants an apartment on this thread; one the thread
    // already has in another mode serves as well.
    const HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const HRESULT result = saveShortcut(shortcut);
    if (SUCCEEDED(apartment))
        CoUninitialize();
    return codeOf(result);
}

std::optional<std::u16string> WindowsMachineChanges::readIniEntry(std::u16string_view file, std::u16string_view section,
                                                                  std::u16string_view key)
{
    // The default comes back when the entry is absent; no INI value holds
    // these control characters, so an empty entry is told apart.
    static constexpr wchar_t absent[] = L"\x01\x02pellion-absent\x02\x01";
    const std::wstring wideFile = toWide(file);
    const std::wstring wideSection = toWide(section);
    const std::wstring wideKey = toWide(key);
    std::wstring buffer(512, L'\0');
    for (;;) {
        const DWORD length = GetPrivateProfileStringW(wideSection.c_str(), wideKey.c_str(), absent, buffer.data(),
                                                      static_cast<DWORD>(buffer.size()), wideFile.c_str());
        // A value cut to fit comes back one short of the buffer.
        if (length + 1 >= buffer.size() && buffer.size() < 0x100000) {
            buffer.assign(buffer.size() * 4, L'\0');
            continue;
        }
        buffer.resize(length);
        if (buffer == absent)
            return std::nullopt;
        return fromWide(buffer);
    }
}

uint32_t WindowsMachineChanges::writeIniEntry(std::u16string_view file, std::u16string_view section,
                                              std::u16string_view key, std::u16string_view value)
{
    return WritePrivateProfileStringW(toWide(section).c_str(), toWide(key).c_str(), toWide(value).c_str(),
                                      toWide(file).c_str())
               ? 0
               : lastErrorOr(ERROR_WRITE_FAULT);
}

uint32_t WindowsMachineChanges::deleteIniEntry(std::u16string_view file, std::u16string_view section,
                                               std::u16string_view key)
{
    const std::wstring wideFile = toWide(file);
    const std::wstring wideSection = toWide(section);
    if (!WritePrivateProfileStringW(wideSection.c_str(), toWide(key).c_str(), nullptr, wideFile.c_str()))
        return lastErrorOr(ERROR_WRITE_FAULT);
    // A section left without keys, and a file left without sections, are
    // taken away too, so removing what a setup added leaves no trace.
    wchar_t probe[4] = {};
    if (GetPrivateProfileSectionW(wideSection.c_str(), probe, 4, wideFile.c_str()) == 0)
        WritePrivateProfileStringW(wideSection.c_str(), nullptr, nullptr, wideFile.c_str());
    WIN32_FILE_ATTRIBUTE_DATA facts{};
    if (GetFileAttributesExW(wideFile.c_str(), GetFileExInfoStandard, &facts) && facts.nFileSizeHigh == 0 &&
        facts.nFileSizeLow <= 2)
        DeleteFileW(wideFile.c_str());
    return 0;
}

void WindowsMachineChanges::broadcastEnvironmentChange()
{
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                        SMTO_ABORTIFHUNG, 5000, &answer);
}

}  // namespace pellion
