// Windows version and bitness queries.

#include "common/windows_system.h"

#include "common/wide.h"

namespace pellion {

WindowsVersion windowsVersion()
{
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    // RtlGetVersion is looked up in the loaded ntdll.dll through GetProcAddress; any failure
    // returns 0.0, for which atLeast holds only when 0.0 is asked.
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
        auto rtlGetVersion = reinterpret_cast<RtlGetVersionFunction>(
            reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
        if (rtlGetVersion && rtlGetVersion(&info) == 0)
            return {info.dwMajorVersion, info.dwMinorVersion};
    }
    return {};
}

bool windows64Bit()
{
    // A 64-bit build runs only on a 64-bit Windows; a 32-bit build asks whether it runs under
    // WOW64, and a failed query counts as 32-bit.
    if (sizeof(void*) == 8)
        return true;
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

std::u16string ownProgramPath()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        // A truncated name fills the whole buffer, so only a shorter length proves the name
        // complete; otherwise the buffer doubles, from 260 to 520 to 1040.
        if (length < buffer.size()) {
            buffer.resize(length);
            return fromWide(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::u16string temporaryFolderPath()
{
    // GetTempPathW answers a too-small buffer with the size it needs (and
    // writes nothing), so ask again until the answer fits.
    std::wstring buffer(MAX_PATH + 1, L'\0');
    for (;;) {
        const DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0)
            return {};
        // A successful length leaves out the terminating zero, so it is below the buffer size only
        // when the path fit.
        if (length < buffer.size()) {
            buffer.resize(length);
            return fromWide(buffer);
        }
        buffer.resize(length + 1);
    }
}

}  // namespace pellion
