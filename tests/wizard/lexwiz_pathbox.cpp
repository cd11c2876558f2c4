// Test helper for Lexwiz's path box: pastes a text into it as a user would,
// through the clipboard (the box's text is selected and replaced with
// WM_PASTE), or prints its text (an edit control's text cannot be read from
// another process with GetWindowText).
//
//   lexwiz_pathbox paste TEXT
//   lexwiz_pathbox text
//
// Exit 0 when done, 1 when no path box was found, 2 for a wrong call.

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace {

HWND pathBox()
{
    HWND wizard = FindWindowW(L"LexwizWizard", nullptr);
    if (!wizard)
        return nullptr;
    HWND found = nullptr;
    EnumChildWindows(
        wizard,
        [](HWND child, LPARAM result) -> BOOL {
            wchar_t name[32] = {};
            GetClassNameW(child, name, 32);
            if (lstrcmpiW(name, L"Edit") != 0 || !IsWindowVisible(child))
                return TRUE;
            *reinterpret_cast<HWND*>(result) = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

bool putOnClipboard(const std::wstring& text)
{
    if (!OpenClipboard(nullptr))
        return false;
    EmptyClipboard();
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    bool put = false;
    if (memory) {
        std::memcpy(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
        put = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        if (!put)
            GlobalFree(memory);
    }
    CloseClipboard();
    return put;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring action = argc > 1 ? argv[1] : L"";
    if (!((action == L"paste" && argc == 3) || (action == L"text" && argc == 2)))
        return 2;
    HWND box = pathBox();
    if (!box)
        return 1;
    if (action == L"text") {
        wchar_t text[4096] = {};
        SendMessageW(box, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
        const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
        std::string utf8(static_cast<size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
        std::fputs(utf8.c_str(), stdout);
        std::fputs("\n", stdout);
        return 0;
    }
    if (!putOnClipboard(argv[2]))
        return 1;
    SendMessageW(box, EM_SETSEL, 0, -1);
    SendMessageW(box, WM_PASTE, 0, 0);
    return 0;
}
