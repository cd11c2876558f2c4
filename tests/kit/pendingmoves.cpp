// The file moves the system carries out at the next restart: lists them, or
// forgets those a test scheduled, since no restart comes to carry them out.
//   pendingmoves list            prints "<source>\t<destination>" per move (a
//                                deletion has an empty destination), names as
//                                stored ("\??\C:\...")
//   pendingmoves forget TEXT     removes the moves whose source or destination
//                                holds TEXT (letter case ignored); the value
//                                goes when no move is left
// Exit codes: 0 done, 1 the registry refused, 2 usage.

#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr wchar_t sessionManager[] = L"System\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t valueName[] = L"PendingFileRenameOperations";

using Move = std::pair<std::wstring, std::wstring>;

// The value is a list of names, two per move; a deletion's empty destination
// makes a double NUL inside the list, so the list is read by its size, never
// up to the first double NUL.
std::vector<Move> parseMoves(const std::wstring& data)
{
    std::vector<std::wstring> names;
    size_t start = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == L'\0') {
            names.push_back(data.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < data.size())
        names.push_back(data.substr(start));
    if (names.size() % 2 == 1 && names.back().empty())
        names.pop_back();  // the list's own closing NUL
    std::vector<Move> moves;
    for (size_t i = 0; i + 1 < names.size(); i += 2)
        moves.emplace_back(names[i], names[i + 1]);
    return moves;
}

std::wstring upper(std::wstring text)
{
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

void printUtf8(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring action = argc >= 2 ? argv[1] : L"";
    if (!((action == L"list" && argc == 2) || (action == L"forget" && argc == 3))) {
        std::fputs("usage: pendingmoves list | forget TEXT\n", stderr);
        return 2;
    }
    HKEY key = nullptr;
    const REGSAM access = KEY_QUERY_VALUE | KEY_WOW64_64KEY | (action == L"forget" ? KEY_SET_VALUE : 0);
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, sessionManager, 0, access, &key) != ERROR_SUCCESS) {
        std::fputs("cannot open the session manager's key\n", stderr);
        return 1;
    }
    DWORD type = 0;
    DWORD size = 0;
    std::wstring data;
    LONG status = RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size);
    if (status == ERROR_SUCCESS && size > 0) {
        data.assign(size / sizeof(wchar_t), L'\0');
        status = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
        data.resize(size / sizeof(wchar_t));
    }
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
        RegCloseKey(key);
        std::fputs("cannot read the pending moves\n", stderr);
        return 1;
    }
    const std::vector<Move> moves = parseMoves(data);
    int code = 0;
    if (action == L"list") {
        for (const auto& [source, destination] : moves)
            printUtf8(source + L"\t" + destination + L"\n");
    } else {
        const std::wstring text = upper(argv[2]);
        std::wstring kept;
        bool any = false;
        for (const auto& [source, destination] : moves) {
            if (upper(source).find(text) != std::wstring::npos || upper(destination).find(text) != std::wstring::npos)
                continue;
            kept += source + L'\0' + destination + L'\0';
            any = true;
        }
        kept += L'\0';
        if (!any)
            status = RegDeleteValueW(key, valueName);
        else
            status = RegSetValueExW(key, valueName, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                                    static_cast<DWORD>(kept.size() * sizeof(wchar_t)));
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
            code = 1;
    }
    RegCloseKey(key);
    return code;
}
