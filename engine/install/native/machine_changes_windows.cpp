// The Windows machine changes as a whole: the bitness switch (registry view
// and file-system redirection of the calling thread), the system's texts and
// ticks, the helpers the parts share and the factory. The changes themselves
// live in the files named in machine_changes_windows.h.

#include "engine/install/native/machine_changes_windows.h"

#include "common/wide.h"
#include "common/windows_files.h"
#include "common/windows_system.h"
#include "engine/commands/registry_access.h"

namespace pellion {

// Switches the calling thread between 32-bit and 64-bit registry view and file-system redirection,
// turns system error codes into text, reads the tick count, and holds the path, error and
// registry-opening helpers the other parts share, plus the factory. The object starts in the Win32
// view with redirection on. useBitness changes both, and RedirectionPause turns redirection back
// on around DLL-loading calls, then off again, keeping redirectionOff_ in step with the thread.
WindowsMachineChanges::WindowsMachineChanges()
    : windows64_(windows64Bit()), view_(registryViewFlag(windows64_, u"Win32"))
{
}

WindowsMachineChanges::~WindowsMachineChanges()
{
    // Leaves the thread with redirection on again when it still had it switched off.
    if (redirectionOff_)
        redirection_.switchBack();
}

void WindowsMachineChanges::useBitness(bool x64)
{
    view_ = registryViewFlag(windows64_, x64 ? u"x64" : u"Win32");
    // redirectionOff_ takes switchOff's result, so a switch that failed is never switched back
    // later.
    if (x64 && windows64_ && !redirectionOff_) {
        // A 64-bit process has no redirection to switch: the call fails there.
        redirectionOff_ = redirection_.switchOff();
    } else if (!x64 && redirectionOff_) {
        redirection_.switchBack();
        redirectionOff_ = false;
    }
}

WindowsMachineChanges::RedirectionPause::RedirectionPause(WindowsMachineChanges& owner) : owner_(owner)
{
    // With redirection already on there is nothing to pause; paused_ stays false and the
    // destructor does nothing.
    if (owner_.redirectionOff_) {
        owner_.redirection_.switchBack();
        paused_ = true;
    }
}

WindowsMachineChanges::RedirectionPause::~RedirectionPause()
{
    if (paused_)
        owner_.redirectionOff_ = owner_.redirection_.switchOff();
}

std::u16string WindowsMachineChanges::errorText(uint32_t code)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // The system allocated the buffer, so it is freed with LocalFree whether or not any text came
    // back.
    std::u16string message = length && text ? fromWide(std::wstring_view(text, length)) : std::u16string();
    if (text)
        LocalFree(text);
    // System texts can end in a line break; trailing spaces, tabs and line breaks are trimmed.
    while (!message.empty() && (message.back() == u'\r' || message.back() == u'\n' || message.back() == u' '
                                || message.back() == u'\t'))
        message.pop_back();
    // With no text left, code 12345 would read "Error 12345".
    if (message.empty()) {
        const std::string number = std::to_string(code);
        message = u"Error " + std::u16string(number.begin(), number.end());
    }
    return message;
}

uint64_t WindowsMachineChanges::tickCount()
{
    // GetTickCount64 came with Windows 6.0; looked up so older systems still start.
    using TickCount64 = ULONGLONG(WINAPI*)();
    // Resolved once, on the first call, and kept in the static.
    static const auto tickCount64 = [] {
        const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        return kernel ? reinterpret_cast<TickCount64>(reinterpret_cast<void*>(GetProcAddress(kernel, "GetTickCount64")))
                      : nullptr;
    }();
    // The fallback counts in 32-bit milliseconds and wraps after about 49.7 days.
    return tickCount64 ? tickCount64() : GetTickCount();
}

std::wstring widePath(std::u16string_view path)
{
    return longPathForm(toWide(path));
}

uint32_t lastErrorOr(uint32_t fallback)
{
    const DWORD error = GetLastError();
    // A failed call that set no error still yields a nonzero code.
    return error ? error : fallback;
}

LONG openRoot(const RegistryKeyPath& key, UniqueKey& root)
{
    // A local key needs no connection: the predefined handle is used as it is.
    if (key.computer.empty()) {
        root = UniqueKey(predefinedKey(key.root), false);
        return ERROR_SUCCESS;
    }
    return RegConnectRegistryW(toWide(networkComputer(key.computer)).c_str(), predefinedKey(key.root), root.receive());
}

LONG openKey(const RegistryKeyPath& key, REGSAM rights, UniqueKey& opened)
{
    UniqueKey root;
    const LONG status = openRoot(key, root);
    // A failed connection's status is returned as it is, before any opening.
    if (status != ERROR_SUCCESS)
        return status;
    return RegOpenKeyExW(root.get(), toWide(key.key).c_str(), 0, rights, opened.receive());
}

std::unique_ptr<MachineChanges> makeWindowsMachineChanges()
{
    return std::make_unique<WindowsMachineChanges>();
}

}  // namespace pellion
