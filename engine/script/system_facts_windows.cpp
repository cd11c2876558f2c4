// System facts read from Windows: token membership and elevation, the
// registered owner in the 64-bit registry view, desktop composition, the
// user locale's date and time, shell folders.

#include <windows.h>
#include <shlobj.h>

#include "common/wide.h"
#include "common/windows_system.h"
#include "common/windows_system.h"
#include "engine/script/windows_script_host.h"

namespace pellion {

namespace {

// Empty when the key or value cannot be read or the value is not REG_SZ or REG_EXPAND_SZ.
std::u16string currentVersionValue(const wchar_t* name)
{
    HKEY key = nullptr;
    // On 64-bit Windows KEY_WOW64_64KEY makes a 32-bit process read the 64-bit view instead of the
    // redirected one.
    const REGSAM access = KEY_QUERY_VALUE | (windows64Bit() ? KEY_WOW64_64KEY : 0);
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\", 0, access, &key)
        != ERROR_SUCCESS)
        return {};
    std::u16string value;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS
        && (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
        // Bytes are turned into wide characters plus one zeroed unit, so the text ends even when
        // the stored value lacks a terminator: 14 bytes give 7 units plus 1.
        std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) == ERROR_SUCCESS)
            value = fromWide(buffer.c_str());
    }
    RegCloseKey(key);
    return value;
}

std::u16string shellFolder(int folder)
{
    wchar_t buffer[MAX_PATH] = {};
    // Any result other than S_OK, including S_FALSE for a folder that does not exist, gives an
    // empty path.
    if (SHGetFolderPathW(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, buffer) != S_OK)
        return {};
    return fromWide(buffer);
}

template <typename Function>
Function systemFunction(const wchar_t* library, const char* name)
{
    HMODULE module = LoadLibraryW(library);  // kept loaded: asked again per run at most
    // Gives nullptr when the library or the export is missing, so callers test the pointer before
    // calling it.
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace

bool WindowsSystemFacts::administratorDefault()
{
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                  0, 0, &administrators))
        return false;
    BOOL member = FALSE;
    // A failed membership check counts as not a member.
    if (!CheckTokenMembership(nullptr, administrators, &member))
        member = FALSE;
    FreeSid(administrators);
    if (!member)
        return false;
    // Before major version 6 there is no token elevation, so membership alone decides.
    if (windowsVersion().major < 6)
        return true;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    // From version 6 a member also needs an elevated token; a token that cannot be opened or
    // queried counts as not elevated.
    const bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size)
                       && elevation.TokenIsElevated != 0;
    CloseHandle(token);
    return elevated;
}

std::u16string WindowsSystemFacts::registeredOwner()
{
    return currentVersionValue(L"RegisteredOwner");
}

std::u16string WindowsSystemFacts::registeredOrganization()
{
    return currentVersionValue(L"RegisteredOrganization");
}

bool WindowsSystemFacts::glass()
{
    using CompositionFunction = HRESULT(WINAPI*)(BOOL*);
    using ThemeFunction = BOOL(WINAPI*)();
    // Composition being on gives true at once. A missing dwmapi.dll or export, a failed call or
    // composition turned off falls through to the checks below.
    if (auto compositionEnabled = systemFunction<CompositionFunction>(L"dwmapi.dll", "DwmIsCompositionEnabled")) {
        BOOL enabled = FALSE;
        if (SUCCEEDED(compositionEnabled(&enabled)) && enabled)
            return true;
    }
    // Before major version 6 only composition counts. From 6 an active visual theme also gives
    // true.
    if (windowsVersion().major < 6)
        return false;
    auto themeActive = systemFunction<ThemeFunction>(L"uxtheme.dll", "IsThemeActive");
    return themeActive && themeActive();
}

namespace {

uint64_t dayStamp(const SYSTEMTIME& now)
{
    // Year, month and day are packed as the decimal digits yyyymmdd, so two stamps differ exactly
    // when the local day differs.
    return (uint64_t{now.wYear} * 100 + now.wMonth) * 100 + now.wDay;
}

}  // namespace

std::u16string WindowsSystemFacts::dateText()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // The short date is formatted again only when the day has changed since the last call. A
    // failed format caches an empty text until the next day.
    if (dayStamp(now) != dateStamp_) {
        wchar_t buffer[128] = {};
        const int length = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, buffer, 128);
        date_ = length > 0 ? fromWide(buffer) : std::u16string();
        dateStamp_ = dayStamp(now);
    }
    return date_;
}

std::u16string WindowsSystemFacts::timeText()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // Seconds of the day reach at most 86399, below the factor 100000, so the day and second parts
    // never overlap and the text is formatted at most once per second.
    const uint64_t stamp = (dayStamp(now) * 100000) + now.wHour * 3600u + now.wMinute * 60u + now.wSecond;
    if (stamp != timeStamp_) {
        wchar_t buffer[128] = {};
        const int length = GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &now, nullptr, buffer, 128);
        time_ = length > 0 ? fromWide(buffer) : std::u16string();
        timeStamp_ = stamp;
    }
    return time_;
}

uint32_t WindowsSystemFacts::tickCount()
{
    // Milliseconds since the system started; the 32-bit count wraps after about 49.7 days.
    return GetTickCount();
}

std::u16string WindowsSystemFacts::engineFile()
{
    return ownProgramPath();
}

std::u16string WindowsSystemFacts::programFilesFolder()
{
    return shellFolder(CSIDL_PROGRAM_FILES);
}

std::u16string WindowsSystemFacts::documentsFolder()
{
    return shellFolder(CSIDL_PERSONAL);
}

}  // namespace pellion
