// Reads a shortcut back through the shell's link object, as Explorer would,
// and prints its fields one per line:
//   target=, arguments=, working folder=, description=, icon=, icon index=, show=
// (show is the SW_ number). The target is the path as stored, not resolved.
// A last line "file show=" gives the show command as the file's header holds
// it: Wine's link object writes it but reads every link back as 1.
//   readlink LINK
// Exit codes: 0 read, 1 the link object failed (the HRESULT is printed), 2 usage.

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <string>

namespace {

void printLine(const char* label, const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    std::printf("%s=%s\n", label, out.c_str());
}

int failed(const char* step, HRESULT result)
{
    std::printf("%s failed 0x%08lx\n", step, static_cast<unsigned long>(result));
    return 1;
}

// The show command of the link file's header (a 32-bit number at offset 60);
// -1 when the file cannot be read that far.
long fileShowCommand(const wchar_t* path)
{
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    unsigned char header[64] = {};
    DWORD got = 0;
    const BOOL read = ReadFile(file, header, sizeof header, &got, nullptr);
    CloseHandle(file);
    if (!read || got < sizeof header)
        return -1;
    return static_cast<long>(header[60] | header[61] << 8 | header[62] << 16 | static_cast<unsigned long>(header[63]) << 24);
}

int readLink(const wchar_t* path)
{
    IShellLinkW* link = nullptr;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      reinterpret_cast<void**>(&link));
    if (FAILED(result))
        return failed("CoCreateInstance", result);
    IPersistFile* file = nullptr;
    result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    if (SUCCEEDED(result)) {
        result = file->Load(path, STGM_READ);
        file->Release();
    }
    if (FAILED(result)) {
        link->Release();
        return failed("Load", result);
    }
    wchar_t text[INFOTIPSIZE] = {};
    int code = 0;
    auto field = [&](const char* label, HRESULT got) {
        if (FAILED(got) && code == 0)
            code = failed(label, got);
        else
            printLine(label, text);
        text[0] = L'\0';
    };
    field("target", link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH));
    field("arguments", link->GetArguments(text, INFOTIPSIZE));
    field("working folder", link->GetWorkingDirectory(text, MAX_PATH));
    field("description", link->GetDescription(text, INFOTIPSIZE));
    int index = 0;
    field("icon", link->GetIconLocation(text, MAX_PATH, &index));
    int show = 0;
    const HRESULT gotShow = link->GetShowCmd(&show);
    if (FAILED(gotShow) && code == 0)
        code = failed("show", gotShow);
    std::printf("icon index=%d\nshow=%d\n", index, show);
    link->Release();
    std::printf("file show=%ld\n", fileShowCommand(path));
    return code;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fputs("usage: readlink LINK\n", stderr);
        return 2;
    }
    const HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int code = readLink(argv[1]);
    if (SUCCEEDED(apartment))
        CoUninitialize();
    return code;
}
