// Holds a file open the way a running program holds its files, so a setup
// finds the file in use: opened for reading with no sharing (or, with
// --share-delete, sharing only deletion and renaming, as Windows maps a
// running program's image). Signals that the file is held by creating the
// ready file, and lets go once the release file exists.
//   holdfile [--share-delete] [--timeout MS] FILE READY RELEASE
// Exit codes: 0 released, 1 no release file within the time-out (default
// 60000 ms; the file is let go all the same), 2 usage or FILE not opened
// (the system's error code is printed).

#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

bool exists(const wchar_t* path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    DWORD share = 0;
    DWORD timeout = 60000;
    int first = 1;
    while (first < argc && argv[first][0] == L'-' && argv[first][1] == L'-') {
        if (wcscmp(argv[first], L"--share-delete") == 0)
            share = FILE_SHARE_DELETE;
        else if (wcscmp(argv[first], L"--timeout") == 0 && first + 1 < argc)
            timeout = wcstoul(argv[++first], nullptr, 10);
        else
            break;
        ++first;
    }
    if (argc - first != 3) {
        std::fputs("usage: holdfile [--share-delete] [--timeout MS] FILE READY RELEASE\n", stderr);
        return 2;
    }
    const wchar_t* file = argv[first];
    const wchar_t* ready = argv[first + 1];
    const wchar_t* release = argv[first + 2];
    const HANDLE held = CreateFileW(file, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        std::printf("cannot open %lu\n", GetLastError());
        return 2;
    }
    // The ready file is created only once the handle is there: whoever waits
    // for it may rely on the file being held.
    const HANDLE signal = CreateFileW(ready, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (signal == INVALID_HANDLE_VALUE) {
        std::printf("cannot create the ready file %lu\n", GetLastError());
        CloseHandle(held);
        return 2;
    }
    CloseHandle(signal);
    const DWORD start = GetTickCount();
    int code = 0;
    while (!exists(release)) {
        if (GetTickCount() - start >= timeout) {
            code = 1;
            break;
        }
        Sleep(50);
    }
    CloseHandle(held);
    std::printf(code == 0 ? "released\n" : "timeout\n");
    return code;
}
