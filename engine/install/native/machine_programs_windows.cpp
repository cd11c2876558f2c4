// Programs, services and ODBC entries of the machine changes: self-registration
// through the system's regsvr32, programs started without waiting, the image
// type of an executable, the service control manager and the ODBC
// installer (loaded only when asked, so the programs need no ODBC to start).

#include <windows.h>

#include "common/wide.h"
#include "engine/install/native/machine_changes_windows.h"

namespace pellion {

namespace {

// Owns one service control manager handle and closes it when destroyed. Copying is deleted so the
// handle is closed exactly once. A null handle marks a failed open, which `operator bool` reports.
class UniqueService {
public:
    explicit UniqueService(SC_HANDLE handle) : handle_(handle) {}
    UniqueService(const UniqueService&) = delete;
    UniqueService& operator=(const UniqueService&) = delete;
    ~UniqueService()
    {
        if (handle_)
            CloseServiceHandle(handle_);
    }
    SC_HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    SC_HANDLE handle_;
};

// Owns one loaded module and frees it when destroyed, so the library loaded in
// `configureDataSource` is released on every return path.
class UniqueModule {
public:
    explicit UniqueModule(HMODULE module) : module_(module) {}
    UniqueModule(const UniqueModule&) = delete;
    UniqueModule& operator=(const UniqueModule&) = delete;
    ~UniqueModule()
    {
        if (module_)
            FreeLibrary(module_);
    }
    HMODULE get() const { return module_; }

private:
    HMODULE module_;
};

// Starts a command line; the process's handles, or the system's code.
uint32_t startProcess(const std::wstring& commandLine, const std::wstring& folder, bool hidden,
                      UniqueHandle& process)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (hidden) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
    }
    PROCESS_INFORMATION started{};
    std::wstring line = commandLine;  // CreateProcessW may write into it
    // With no application name, the first token of the command line names the program, so a path
    // with spaces must arrive quoted. An empty `folder` passes null, and the child then starts in
    // this process's current directory.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &started))
        return lastErrorOr(ERROR_FILE_NOT_FOUND);
    // Only the process handle is ever waited on, so the thread handle is closed at once. The
    // caller's `process` takes over the process handle and closes it when it goes out of scope.
    CloseHandle(started.hThread);
    process = UniqueHandle(started.hProcess);
    return 0;
}

std::wstring systemFolder()
{
    // GetSystemDirectoryW returns the characters copied, without the terminator, on success. If
    // the buffer is too small it returns the size it needs instead, and it returns 0 on failure.
    // Only a length below the buffer size is kept; for example, 19 for a 19-character folder.
    // Anything else leaves the string empty.
    std::wstring folder(MAX_PATH + 1, L'\0');
    const UINT length = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    folder.resize(length < folder.size() ? length : 0);
    return folder;
}

// Asks the service manager for the state until it has left `pending`, in
// steps of a second, for a minute at most.
void waitWhile(SC_HANDLE service, DWORD pending)
{
    // At most 60 queries are made. The loop stops early when the state changes or the query itself
    // fails.
    for (int second = 0; second < 60; ++second) {
        SERVICE_STATUS status{};
        if (!QueryServiceStatus(service, &status) || status.dwCurrentState != pending)
            return;
        Sleep(1000);
    }
}

// Sends the stop control, and waits for the stop-pending state to end only when `wait` is set.
uint32_t stopService(SC_HANDLE service, bool wait)
{
    SERVICE_STATUS status{};
    if (!ControlService(service, SERVICE_CONTROL_STOP, &status)) {
        const uint32_t error = lastErrorOr(ERROR_SERVICE_REQUEST_TIMEOUT);
        // A service that is not running is as stopped as asked.
        return error == ERROR_SERVICE_NOT_ACTIVE ? 0 : error;
    }
    if (wait)
        waitWhile(service, SERVICE_STOP_PENDING);
    return 0;
}

}  // namespace

// Runs regsvr32 from the system folder silently, with `/u` added to unregister, and returns its
// exit code. Its working folder is the file's folder with the trailing separator kept:
// "C:\App\lib.dll" gives "C:\App\". A bare file name gives an empty folder.
uint32_t WindowsMachineChanges::runRegistrationServer(std::u16string_view file, bool unregister)
{
    const std::wstring wideFile = toWide(file);
    const auto separator = wideFile.find_last_of(L"\\/");
    const std::wstring folder = separator == std::wstring::npos ? std::wstring() : wideFile.substr(0, separator + 1);
    const std::wstring commandLine = L"\"" + systemFolder() + L"\\regsvr32.exe\" \"" + wideFile + L"\""
                                     + (unregister ? L" /u /s" : L" /s");
    UniqueHandle process;
    if (const uint32_t error = startProcess(commandLine, folder, true, process))
        return error;
    // The waiting thread keeps its messages flowing, so windows it owns do
    // not look hung meanwhile.
    for (;;) {
        // Waits in one-second slices, emptying this thread's message queue between slices, until
        // the process ends or the wait fails.
        const DWORD waited = WaitForSingleObject(process.get(), 1000);
        if (waited == WAIT_OBJECT_0)
            break;
        if (waited == WAIT_FAILED)
            return lastErrorOr(ERROR_INVALID_HANDLE);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(process.get(), &exitCode))
        return lastErrorOr(ERROR_INVALID_HANDLE);
    // regsvr32's own exit code is passed back unchanged, so 0 means it succeeded.
    return exitCode;
}

// Starts the command without waiting. The process handle is closed on return, so only a failure to
// start is reported.
uint32_t WindowsMachineChanges::startProgram(std::u16string_view commandLine)
{
    UniqueHandle process;
    return startProcess(toWide(commandLine), std::wstring(), false, process);
}

// Reads the DOS header, then the PE signature and file header at `e_lfanew`. Only an AMD64 or IA64
// machine type gives true. A file that cannot be opened or read, or that has a wrong signature,
// gives false.
bool WindowsMachineChanges::is64BitImage(std::u16string_view file)
{
    const UniqueHandle image(CreateFileW(widePath(file).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!image.valid())
        return false;
    // Seeks to an absolute offset and succeeds only when the whole `size` was read, so a file cut
    // short fails instead of leaving part of the struct unread.
    const auto readAt = [&](LONG offset, void* into, DWORD size) {
        DWORD got = 0;
        return SetFilePointer(image.get(), offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER
               && ReadFile(image.get(), into, size, &got, nullptr) && got == size;
    };
    IMAGE_DOS_HEADER dos{};
    if (!readAt(0, &dos, sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew <= 0)
        return false;
    struct {
        DWORD signature;
        IMAGE_FILE_HEADER header;
    } nt{};
    if (!readAt(dos.e_lfanew, &nt, sizeof nt) || nt.signature != IMAGE_NT_SIGNATURE)
        return false;
    return nt.header.Machine == IMAGE_FILE_MACHINE_AMD64 || nt.header.Machine == IMAGE_FILE_MACHINE_IA64;
}

// The dependency list is built so that names ["A","B"] become "A\0B\0\0". An empty list, account
// or password is passed as null. A null account makes the service run as LocalSystem.
uint32_t WindowsMachineChanges::createService(const ServiceFields& service)
{
    const UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!manager)
        return lastErrorOr(ERROR_ACCESS_DENIED);
    // The dependencies as the service manager takes them: each name ended by
    // a NUL, the list by another.
    std::wstring dependencies;
    for (const auto& name : service.dependencies)
        dependencies += toWide(name) + L'\0';
    dependencies += L'\0';
    const std::wstring account = toWide(service.account);
    const std::wstring password = toWide(service.password);
    const UniqueService created(CreateServiceW(
        manager.get(), toWide(service.name).c_str(), toWide(service.displayName).c_str(), SERVICE_ALL_ACCESS,
        service.serviceType, service.startType, service.errorControl, toWide(service.binaryPath).c_str(), nullptr,
        nullptr, service.dependencies.empty() ? nullptr : dependencies.c_str(),
        account.empty() ? nullptr : account.c_str(), password.empty() ? nullptr : password.c_str()));
    // The new service's handle is closed straight away; only whether creation succeeded is
    // reported.
    return created ? 0 : lastErrorOr(ERROR_ACCESS_DENIED);
}

uint32_t WindowsMachineChanges::deleteService(std::u16string_view name)
{
    const UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!manager)
        return lastErrorOr(ERROR_ACCESS_DENIED);
    // Only DELETE access is asked for, which is all that DeleteService needs. The service is
    // removed once every handle to it is closed.
    const UniqueService service(OpenServiceW(manager.get(), toWide(name).c_str(), DELETE));
    if (!service)
        return lastErrorOr(ERROR_SERVICE_DOES_NOT_EXIST);
    return DeleteService(service.get()) ? 0 : lastErrorOr(ERROR_ACCESS_DENIED);
}

// `operation` 0 starts the service, 1 stops it, and 2 stops it and then deletes it. A nonzero
// `startType` is written to the configuration before any of these; 0 leaves it as it is.
uint32_t WindowsMachineChanges::controlService(std::u16string_view name, int operation, bool wait, uint32_t startType)
{
    if (operation < 0 || operation > 2)
        return ERROR_INVALID_PARAMETER;
    const UniqueService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!manager)
        return lastErrorOr(ERROR_ACCESS_DENIED);
    const UniqueService service(OpenServiceW(manager.get(), toWide(name).c_str(), SERVICE_ALL_ACCESS));
    if (!service)
        return lastErrorOr(ERROR_SERVICE_DOES_NOT_EXIST);
    if (startType != 0
        && !ChangeServiceConfigW(service.get(), SERVICE_NO_CHANGE, startType, SERVICE_NO_CHANGE, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr))
        return lastErrorOr(ERROR_INVALID_PARAMETER);
    if (operation == 0) {
        if (!StartServiceW(service.get(), 0, nullptr)) {
            const uint32_t error = lastErrorOr(ERROR_SERVICE_REQUEST_TIMEOUT);
            // A service that is already running counts as started.
            return error == ERROR_SERVICE_ALREADY_RUNNING ? 0 : error;
        }
        if (wait)
            waitWhile(service.get(), SERVICE_START_PENDING);
        return 0;
    }
    // For operation 2, a failed stop returns before the delete is tried. A service that was not
    // running still goes on to be deleted.
    if (const uint32_t error = stopService(service.get(), wait))
        return error;
    if (operation == 2 && !DeleteService(service.get()))
        return lastErrorOr(ERROR_ACCESS_DENIED);
    return 0;
}

bool WindowsMachineChanges::configureDataSource(bool add, bool system, std::u16string_view driver,
                                                std::u16string_view attributes)
{
    // These request codes are written here so that no ODBC installer header is needed.
    constexpr WORD addUserSource = 1;     // ODBC_ADD_DSN
    constexpr WORD removeUserSource = 3;  // ODBC_REMOVE_DSN
    constexpr WORD addSystemSource = 4;   // ODBC_ADD_SYS_DSN
    constexpr WORD removeSystemSource = 6;  // ODBC_REMOVE_SYS_DSN
    using ConfigDataSource = BOOL(WINAPI*)(HWND, WORD, LPCWSTR, LPCWSTR);
    const RedirectionPause pause(*this);
    // The installer library is loaded only for this call and freed on return. If it is missing,
    // the call gives false with no error code.
    const UniqueModule installer(LoadLibraryW(L"odbccp32.dll"));
    if (!installer.get())
        return false;
    // The procedure address passes through `void*` on its way to the typed pointer.
    const auto configure = reinterpret_cast<ConfigDataSource>(
        reinterpret_cast<void*>(GetProcAddress(installer.get(), "SQLConfigDataSourceW")));
    if (!configure)
        return false;
    // The attribute list keeps its NULs; its end gets one more to be sure.
    std::wstring list = toWide(attributes);
    list += L'\0';
    // The two flags choose the request: for example, add with not-system gives 1, and remove with
    // system gives 6.
    const WORD request = add ? (system ? addSystemSource : addUserSource)
                             : (system ? removeSystemSource : removeUserSource);
    return configure(nullptr, request, toWide(driver).c_str(), list.c_str()) != FALSE;
}

}  // namespace pellion
