// A self-registering DLL for the machine changes' tests: registering writes
// "registered.mark" into the current folder and unregistering removes it, so
// a test sees that regsvr32 ran in the DLL's folder and which entry it called.
// Both entries are exported without stdcall decoration (--kill-at), as
// regsvr32 looks them up.

#include <windows.h>

extern "C" __declspec(dllexport) HRESULT WINAPI DllRegisterServer()
{
    const HANDLE mark = CreateFileW(L"registered.mark", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (mark == INVALID_HANDLE_VALUE)
        return E_FAIL;
    CloseHandle(mark);
    return S_OK;
}

extern "C" __declspec(dllexport) HRESULT WINAPI DllUnregisterServer()
{
    return DeleteFileW(L"registered.mark") ? S_OK : E_FAIL;
}
