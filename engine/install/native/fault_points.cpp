// The decision of the fault points, in two variants chosen when compiling:
// with PELLION_FAULT_POINTS the test variant that reads PELLION_FAIL_COPY,
// without it the shipped one that never fails anything.

#include "engine/install/native/fault_points.h"

#ifdef PELLION_FAULT_POINTS

#include <charconv>
#include <cstdlib>
#include <mutex>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace pellion {

namespace {

// The variable's value as the process sees it now; empty when unset. On
// Windows the system's environment block, which SetEnvironmentVariable and
// _wputenv both change (the C library's copy would miss the first).
std::string environmentSetting(const wchar_t* wideName, const char* name)
{
#ifdef _WIN32
    (void)name;
    wchar_t value[32];
    const DWORD length = GetEnvironmentVariableW(wideName, value, 32);
    if (length == 0 || length >= 32)
        return {};
    std::string text;
    for (DWORD i = 0; i < length; ++i)
        text += value[i] < 0x80 ? static_cast<char>(value[i]) : '?';
    return text;
#else
    (void)wideName;
    const char* value = std::getenv(name);
    return value ? value : "";
#endif
}

std::string failCopySetting()
{
    return environmentSetting(L"PELLION_FAIL_COPY", "PELLION_FAIL_COPY");
}

int countSetting(const wchar_t* wideName, const char* name)
{
    const std::string setting = environmentSetting(wideName, name);
    int value = 0;
    const auto parsed = std::from_chars(setting.data(), setting.data() + setting.size(), value);
    return parsed.ec == std::errc() && parsed.ptr == setting.data() + setting.size() && value > 0 ? value : 0;
}

}  // namespace

bool failThisCopy()
{
    static std::mutex guard;
    static std::string countedFor;
    static uint64_t copies = 0;
    const std::lock_guard<std::mutex> lock(guard);
    // The environment is read at every copy and the count starts afresh
    // whenever the setting changes, so a test that sets it after earlier
    // copies of its own process still fails the k-th copy from then on.
    const std::string setting = failCopySetting();
    if (setting != countedFor) {
        countedFor = setting;
        copies = 0;
    }
    ++copies;
    uint64_t failing = 0;
    const auto parsed = std::from_chars(setting.data(), setting.data() + setting.size(), failing);
    return parsed.ec == std::errc() && parsed.ptr == setting.data() + setting.size() && failing == copies;
}

int cancelAfterSteps()
{
    return countSetting(L"PELLION_CANCEL_AFTER", "PELLION_CANCEL_AFTER");
}

int endAfterPasses()
{
    return countSetting(L"PELLION_END_AFTER_PASS", "PELLION_END_AFTER_PASS");
}

}  // namespace pellion

#else

namespace pellion {

bool failThisCopy()
{
    return false;
}

int cancelAfterSteps()
{
    return 0;
}

int endAfterPasses()
{
    return 0;
}

}  // namespace pellion

#endif
