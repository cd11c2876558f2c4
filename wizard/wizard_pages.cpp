// Page containers: a window class whose instances paint their background and
// hand their controls' commands and notifications on to the wizard window.

#include "wizard_pages.h"

#include "wizard/picture_bitmap.h"

namespace pellion {

namespace {

// Registers and creates page windows. Each page stores a PageLook pointer, passed at creation, in
// GWLP_USERDATA and reads it back for every paint and color message. White pages get a white
// ground and the banner; other pages get a button-face ground under a white header that ends in a
// two-line separator. Control colors follow where each control sits on the page, and commands and
// notifications go on to the page's parent. Helper functions create controls at scaled places,
// measure text for layout and draw the separator.
constexpr wchar_t pageClass[] = L"LexwizPage";

const PageLook* lookOf(HWND page)
{
    // Null until WM_NCCREATE has stored the pointer, which is why each caller checks the result.
    return reinterpret_cast<const PageLook*>(GetWindowLongPtrW(page, GWLP_USERDATA));
}

void paintPage(HWND page, HDC dc, const PageLook& look)
{
    RECT client{};
    GetClientRect(page, &client);
    if (look.white) {
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        drawBitmap(dc, look.banner, 0, 0);
        return;
    }
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    RECT header{0, 0, client.right, look.headerHeight};
    FillRect(dc, &header, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The separator sits scale(headerHeight - headerSeparatorY) pixels above the bottom of the
    // page's scaled header.
    drawSeparator(dc, look.headerHeight - look.scale(headerHeight - headerSeparatorY), look.scale(separatorWidth),
                  look.scale);
}

// Labels on white ground (white pages, the header) get a white background.
LRESULT controlColors(HWND page, const PageLook& look, HDC dc, HWND control)
{
    RECT place{};
    GetWindowRect(control, &place);
    // Mapping the rectangle into page coordinates lets it be compared with the header height; a
    // control counts as part of the header only when its bottom is at or above the header's end.
    MapWindowPoints(HWND_DESKTOP, page, reinterpret_cast<POINT*>(&place), 2);
    if (look.white || place.bottom <= look.headerHeight) {
        SetBkColor(dc, RGB(255, 255, 255));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT CALLBACK pageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        break;
    }
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers everything
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(page, &paint);
        if (const PageLook* look = lookOf(page))
            paintPage(page, dc, *look);
        EndPaint(page, &paint);
        return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        if (const PageLook* look = lookOf(page))
            return controlColors(page, *look, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        break;
    case WM_COMMAND:
    case WM_NOTIFY:
        // SendMessageW returns the parent's result to the control, which matters for notifications
        // that read a result.
        return SendMessageW(GetParent(page), message, wParam, lParam);
    }
    return DefWindowProcW(page, message, wParam, lParam);
}

}  // namespace

void registerPageClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = pageProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = pageClass;
    RegisterClassExW(&windowClass);
}

// The height is already in pixels, while the position and width are scaled from pagePlace. There
// is no WS_VISIBLE, so the page starts hidden. The page keeps only the pointer to look, so look
// must outlive the page.
HWND createPage(HWND parent, const PageLook& look, int height)
{
    const DpiScale scale = look.scale;
    return CreateWindowExW(WS_EX_CONTROLPARENT, pageClass, L"", WS_CHILD | WS_CLIPCHILDREN, scale(pagePlace.x),
                           scale(pagePlace.y), scale(pagePlace.width), height, parent, nullptr,
                           GetModuleHandleW(nullptr), const_cast<PageLook*>(&look));
}

HWND addControl(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, Place place, int id,
                HFONT font, DpiScale scale, DWORD extendedStyle)
{
    // Scales both corners rather than the width and height, so the size follows the rounded scaled
    // edges.
    return addControlAt(parent, windowClass, text, style,
                        {scale(place.x), scale(place.y), scale(place.x + place.width), scale(place.y + place.height)},
                        id, font, extendedStyle);
}

HWND addControlAt(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, RECT place, int id,
                  HFONT font, DWORD extendedStyle)
{
    HWND control = CreateWindowExW(extendedStyle, windowClass, text, WS_CHILD | WS_VISIBLE | style, place.left,
                                   place.top, place.right - place.left, place.bottom - place.top, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                   nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

SIZE measureText(HFONT font, std::wstring_view text, int width, bool wrap)
{
    // Measures on a memory DC with the font selected and restores the previous object before
    // deleting the DC. If no DC can be made, the result is the given width with zero height.
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return {width, 0};
    const HGDIOBJ previous = SelectObject(dc, font);
    RECT place{0, 0, width, 0};
    // Wrapped text grows downward within width, while single-line text can come back wider than
    // width.
    const UINT format = DT_CALCRECT | DT_NOPREFIX | DT_LEFT | (wrap ? DT_WORDBREAK : DT_SINGLELINE);
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &place, format);
    SelectObject(dc, previous);
    DeleteDC(dc);
    return {place.right - place.left, place.bottom - place.top};
}

void drawSeparator(HDC dc, int y, int width, DpiScale scale)
{
    // A shadow band scale(1) pixels thick, then a highlight band that reaches y + scale(2).
    const int line = scale(1);
    RECT shadow{0, y, width, y + line};
    RECT light{0, y + line, width, y + scale(2)};
    FillRect(dc, &shadow, GetSysColorBrush(COLOR_BTNSHADOW));
    FillRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
}

}  // namespace pellion
