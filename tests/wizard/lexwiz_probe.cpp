// Test helper that looks into Lexwiz's window from outside:
//
//   lexwiz_probe paste TEXT          pastes TEXT into the path box through the
//                                    clipboard, as a user would
//   lexwiz_probe path-text           prints the path box's text (an edit
//                                    control's text cannot be read from another
//                                    process with GetWindowText)
//   lexwiz_probe fit [FACE POINTS WEIGHT]
//                                    prints "CUT" and the text of every visible
//                                    label, check box and button whose text
//                                    needs more room than it has in the font
//                                    (the system's message font by default, the
//                                    one Lexwiz uses for its texts); a label
//                                    that ends in "..." counts as cut
//   lexwiz_probe overlaps            prints "OVERLAP" for visible controls of
//                                    one page that overlap, "OUTSIDE" for those
//                                    reaching beyond their page
//   lexwiz_probe message-font FACE POINTS
//                                    makes FACE at POINTS the system's message
//                                    font (kept in the prefix's registry)
//
// Exit 0 when done, 1 when the wizard or its path box was not found, 2 for a
// wrong call.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

HWND wizard()
{
    return FindWindowW(L"LexwizWizard", nullptr);
}

// A named stdcall function: on i686 a lambda does not convert to the
// callback's calling convention.
BOOL CALLBACK collectDescendant(HWND child, LPARAM list)
{
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

std::vector<HWND> descendants(HWND window)
{
    std::vector<HWND> found;
    EnumChildWindows(window, collectDescendant, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::wstring className(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The text through WM_GETTEXT, which crosses processes.
std::wstring textOf(HWND window)
{
    wchar_t text[4096] = {};
    SendMessageW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
    return text;
}

void print(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), size, nullptr, nullptr);
    std::fputs(utf8.c_str(), stdout);
}

HWND pathBox()
{
    HWND window = wizard();
    if (!window)
        return nullptr;
    for (HWND child : descendants(window))
        if (lstrcmpiW(className(child).c_str(), L"Edit") == 0 && IsWindowVisible(child))
            return child;
    return nullptr;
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

int screenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

HFONT messageFont()
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return nullptr;
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

HFONT namedFont(const wchar_t* face, int points, int weight)
{
    LOGFONTW font{};
    font.lfHeight = -MulDiv(points, screenDpi(), 72);
    font.lfWeight = weight;
    font.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
    return CreateFontIndirectW(&font);
}

// The room a text takes in the font: wrapped at the width, or on one line.
SIZE needed(HDC dc, const std::wstring& text, int width, bool wrap, bool prefixes)
{
    RECT place{0, 0, width, 0};
    UINT format = DT_CALCRECT | DT_LEFT | (wrap ? DT_WORDBREAK : DT_SINGLELINE);
    if (!prefixes)
        format |= DT_NOPREFIX;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &place, format);
    return {place.right - place.left, place.bottom - place.top};
}

int fit(HFONT font)
{
    HWND window = wizard();
    if (!window || !font)
        return 1;
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, font);
    for (HWND control : descendants(window)) {
        if (!IsWindowVisible(control))
            continue;
        const std::wstring kind = className(control);
        const LONG style = GetWindowLongW(control, GWL_STYLE);
        const std::wstring text = textOf(control);
        if (text.empty())
            continue;
        RECT place{};
        GetClientRect(control, &place);
        const int width = place.right;
        const int height = place.bottom;
        SIZE room{};
        if (lstrcmpiW(kind.c_str(), L"Static") == 0) {
            const LONG type = style & SS_TYPEMASK;
            if (type != SS_LEFT && type != SS_RIGHT && type != SS_CENTER)
                continue;
            // A label that shortens itself with "..." is cut all the same, unless it
            // is a progress row's pack name, whose length is the pack maker's.
            const bool shortens = (style & SS_ELLIPSISMASK) != 0;
            if (shortens && className(GetParent(control)) == L"LexwizProgressArea")
                continue;
            room = needed(dc, text, width, !shortens, !(style & SS_NOPREFIX));
        } else if (lstrcmpiW(kind.c_str(), L"Button") == 0) {
            const LONG type = style & BS_TYPEMASK;
            const bool box = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON
                             || type == BS_AUTORADIOBUTTON;
            room = needed(dc, text, width, false, true);
            // A check box's text follows its box; a push button's text keeps off its edges.
            room.cx += box ? GetSystemMetrics(SM_CXMENUCHECK) + 4 : 8;
            room.cy += box ? 0 : 4;
        } else {
            continue;
        }
        if (room.cx > width || room.cy > height) {
            std::printf("CUT\t%ldx%ld needs %ldx%ld\t", static_cast<long>(width), static_cast<long>(height),
                        static_cast<long>(room.cx), static_cast<long>(room.cy));
            print(text + L"\n");
        }
    }
    DeleteDC(dc);
    DeleteObject(font);
    return 0;
}

std::wstring nameOf(HWND control)
{
    return className(control) + L" '" + textOf(control) + L"'";
}

int overlaps()
{
    HWND window = wizard();
    if (!window)
        return 1;
    for (HWND page : descendants(window)) {
        if (className(page) != L"LexwizPage" || !IsWindowVisible(page))
            continue;
        RECT pageRect{};
        GetWindowRect(page, &pageRect);
        std::vector<std::pair<HWND, RECT>> controls;
        for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (!IsWindowVisible(child))
                continue;
            RECT place{};
            GetWindowRect(child, &place);
            if (place.left < pageRect.left || place.top < pageRect.top || place.right > pageRect.right
                || place.bottom > pageRect.bottom) {
                print(L"OUTSIDE\t" + nameOf(child) + L"\n");
            }
            controls.push_back({child, place});
        }
        for (size_t a = 0; a < controls.size(); ++a)
            for (size_t b = a + 1; b < controls.size(); ++b) {
                RECT common{};
                if (IntersectRect(&common, &controls[a].second, &controls[b].second))
                    print(L"OVERLAP\t" + nameOf(controls[a].first) + L"\t" + nameOf(controls[b].first) + L"\n");
            }
    }
    return 0;
}

int setMessageFont(const wchar_t* face, int points)
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return 1;
    LOGFONTW& font = metrics.lfMessageFont;
    font.lfHeight = -MulDiv(points, screenDpi(), 72);
    font.lfWidth = 0;
    font.lfWeight = FW_NORMAL;
    lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
    return SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof metrics, &metrics, SPIF_UPDATEINIFILE) ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring action = argc > 1 ? argv[1] : L"";
    if (action == L"paste" && argc == 3) {
        HWND box = pathBox();
        if (!box || !putOnClipboard(argv[2]))
            return 1;
        SendMessageW(box, EM_SETSEL, 0, -1);
        SendMessageW(box, WM_PASTE, 0, 0);
        return 0;
    }
    if (action == L"path-text" && argc == 2) {
        HWND box = pathBox();
        if (!box)
            return 1;
        print(textOf(box) + L"\n");
        return 0;
    }
    if (action == L"fit" && argc == 2)
        return fit(messageFont());
    if (action == L"fit" && argc == 5)
        return fit(namedFont(argv[2], _wtoi(argv[3]), _wtoi(argv[4])));
    if (action == L"overlaps" && argc == 2)
        return overlaps();
    if (action == L"message-font" && argc == 4)
        return setMessageFont(argv[2], _wtoi(argv[3]));
    return 2;
}
