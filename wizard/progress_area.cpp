// The progress area is a window of its own class whose rows are child
// windows; scrolling moves the children, and the status images are drawn by
// the area for its owner-drawn image controls.

#include "progress_area.h"

#include <algorithm>

#include "wizard/picture_bitmap.h"
#include "wizard/wizard_pages.h"

namespace pellion {

namespace {

// Runs a scrollable white child window that lists rows, each an owner-drawn status image beside a
// text, with optional summary paragraphs below them. windowProc ties each window to its
// ProgressArea through the creation parameter and passes messages to handle, which turns
// scroll-bar, wheel and size events into scrollToPixel. scrollToPixel clamps against
// contentHeight, moves every child window with ScrollWindowEx, and keeps position_ and the scroll
// bar in step. setRows and setSummary rebuild their child windows and refresh the bar. drawStatus
// paints the status images, making each bitmap on first use and keeping it in images_ until the
// destructor.
constexpr wchar_t areaClass[] = L"LexwizProgressArea";
constexpr int rowTextLeft = 20;
constexpr int rowTextTop = 2;
constexpr int rowTextWidth = 315;
constexpr int rowTextHeight = 15;
constexpr int scrollStep = 10;
// The summary starts half a row below the last row; paragraphs are 4 apart.
constexpr int summaryGap = 10;
constexpr int paragraphGap = 4;

// Empty gives an empty name, so a row set back to empty also clears its image window's text.
const wchar_t* statusName(RowStatus status)
{
    switch (status) {
    case RowStatus::inProgress:
        return L"In progress";
    case RowStatus::done:
        return L"Done";
    case RowStatus::failed:
        return L"Failed";
    case RowStatus::empty:
        break;
    }
    return L"";
}

}  // namespace

// Frees the bitmaps that drawStatus made; the row and summary windows are children of the area and
// are destroyed with it.
ProgressArea::~ProgressArea()
{
    for (HBITMAP image : images_)
        if (image)
            DeleteObject(image);
}

// Must run before create, which names this class; the white brush gives the area its white ground.
void ProgressArea::registerClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = areaClass;
    RegisterClassExW(&windowClass);
}

// font_ and scale_ are set before the window exists because messages sent during creation, such as
// WM_SIZE, already reach handle and use them through scrollToPixel and contentHeight.
void ProgressArea::create(HWND parent, int id, RECT place, HFONT font, DpiScale scale)
{
    font_ = font;
    scale_ = scale;
    area_ = CreateWindowExW(WS_EX_CONTROLPARENT, areaClass, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_CLIPCHILDREN,
                            place.left, place.top, place.right - place.left, place.bottom - place.top, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), this);
    updateScrollBar();
}

// WM_NCCREATE is the first message here that carries the creation parameter; storing it and
// setting area_ at that point lets every later message reach handle with area_ valid, while any
// earlier message finds no pointer and gets default handling.
LRESULT CALLBACK ProgressArea::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        static_cast<ProgressArea*>(create->lpCreateParams)->area_ = window;
    }
    auto* self = reinterpret_cast<ProgressArea*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT ProgressArea::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // Starts from position_ rather than info.nPos and lets scrollToPixel clamp, so steps past
    // either end stop at 0 or the last position, and SB_BOTTOM's nMax, which lies past the last
    // position, is clamped the same way.
    case WM_VSCROLL: {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        GetScrollInfo(area_, SB_VERT, &info);
        int position = position_;
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            position -= scale_(scrollStep);
            break;
        case SB_LINEDOWN:
            position += scale_(scrollStep);
            break;
        case SB_PAGEUP:
            position -= static_cast<int>(info.nPage);
            break;
        case SB_PAGEDOWN:
            position += static_cast<int>(info.nPage);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // nTrackPos is read through GetScrollInfo instead of HIWORD(wParam), which holds only
            // 16 bits of the position.
            position = info.nTrackPos;
            break;
        case SB_TOP:
            position = 0;
            break;
        case SB_BOTTOM:
            position = info.nMax;
            break;
        }
        scrollToPixel(position);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        // Each WHEEL_DELTA notch scrolls three scaled steps, so at scale 1 one notch forward moves
        // 30 pixels up; a partial delta from a fine-grained wheel divides to zero and does not
        // scroll.
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        scrollToPixel(position_ - notches * 3 * scale_(scrollStep));
        return 0;
    }
    // Re-clamps the position, because a taller client can leave the old position past the last
    // one, and refreshes the bar's page size.
    case WM_SIZE:
        scrollToPixel(position_);
        return 0;
    case WM_CTLCOLORSTATIC: {
        auto dc = reinterpret_cast<HDC>(wParam);
        SetBkColor(dc, RGB(255, 255, 255));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
    // The row images are the only owner-drawn children this area creates.
    case WM_DRAWITEM:
        drawStatus(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    }
    return DefWindowProcW(area_, message, wParam, lParam);
}

// Destroys the summary and the old rows and resets position_ before the new rows are made, because
// the new children are placed at unscrolled coordinates. Row k sits at progressRowSpacing * k
// layout units, so row 3 starts at 60, with its text 20 units to the right and 2 units lower.
void ProgressArea::setRows(const std::vector<std::u16string>& rows)
{
    removeSummary();
    for (const Row& row : rows_) {
        DestroyWindow(row.image);
        DestroyWindow(row.text);
    }
    rows_.clear();
    position_ = 0;
    updateScrollBar();
    const int imageSize = scale_(statusImageSize);
    for (size_t index = 0; index < rows.size(); ++index) {
        const int y = progressRowSpacing * static_cast<int>(index);
        Row row;
        row.image = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 0, scale_(y), imageSize,
                                    imageSize, area_, nullptr, nullptr, nullptr);
        // Widening each char16_t to wchar_t keeps the UTF-16 text unchanged, because wchar_t is 16
        // bits on Windows.
        const std::wstring text(rows[index].begin(), rows[index].end());
        row.text = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX
                                                                    | SS_ENDELLIPSIS,
                                   scale_(rowTextLeft), scale_(y + rowTextTop), scale_(rowTextWidth),
                                   scale_(rowTextHeight), area_, nullptr, nullptr, nullptr);
        SendMessageW(row.text, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        rows_.push_back(row);
    }
    updateScrollBar();
    InvalidateRect(area_, nullptr, TRUE);
}

void ProgressArea::setStatus(size_t row, RowStatus status)
{
    // A row index outside the rows is ignored.
    if (row >= rows_.size())
        return;
    rows_[row].status = status;
    SetWindowTextW(rows_[row].image, statusName(status));
    // The invalidation makes drawStatus repaint the image with the new status.
    InvalidateRect(rows_[row].image, nullptr, TRUE);
}

void ProgressArea::scrollTo(int y)
{
    // Converts layout units to pixels; scrollToPixel does the clamping.
    scrollToPixel(scale_(y));
}

void ProgressArea::removeSummary()
{
    for (HWND paragraph : summary_)
        DestroyWindow(paragraph);
    summary_.clear();
    // With summaryBottom_ at 0, contentHeight falls back to the rows' height.
    summaryTop_ = summaryBottom_ = 0;
}

// Paragraphs are stacked downward from summaryTop_ in unscrolled pixels, each as tall as
// measureText reports at the row text width. At scale 1 with three rows, the first paragraph
// starts at 20 * 3 + 10 = 70.
void ProgressArea::setSummary(const std::vector<std::u16string>& paragraphs)
{
    removeSummary();
    if (!paragraphs.empty()) {
        const int width = scale_(rowTextWidth);
        summaryTop_ = scale_(progressRowSpacing * static_cast<int>(rows_.size()) + summaryGap);
        int y = summaryTop_;
        for (const auto& paragraph : paragraphs) {
            const std::wstring text(paragraph.begin(), paragraph.end());
            const int height = measureText(font_, text, width, true).cy;
            // Children sit where the scrolled area shows them.
            HWND control = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                                           scale_(rowTextLeft), y - position_, width, height, area_, nullptr, nullptr,
                                           nullptr);
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
            summary_.push_back(control);
            y += height + scale_(paragraphGap);
        }
        // Removes the gap added after the last paragraph, so summaryBottom_ is that paragraph's
        // bottom edge.
        summaryBottom_ = y - scale_(paragraphGap);
    }
    updateScrollBar();
    InvalidateRect(area_, nullptr, TRUE);
}

void ProgressArea::scrollToSummary()
{
    // Both are needed, since with no rows there is no last row to keep in sight.
    if (summary_.empty() || rows_.empty())
        return;
    RECT client{};
    GetClientRect(area_, &client);
    // Down until the summary's end shows, but never so far that the last row
    // (the run's outcome) leaves the top.
    const int showsSummary = summaryBottom_ - static_cast<int>(client.bottom);
    const int lastRowTop = scale_(progressRowSpacing * static_cast<int>(rows_.size() - 1));
    // At scale 1 with 30 rows, a summary ending at 700 and a client 200 pixels tall, showsSummary
    // is 500 and lastRowTop is 580, so the target is 500.
    const int target = std::min(showsSummary, lastRowTop);
    // Scrolls only downward; a position already further down is kept.
    if (target > position_)
        scrollToPixel(target);
}

// Whichever ends lower, the rows or the summary, sets the scrollable height.
int ProgressArea::contentHeight() const
{
    return std::max(scale_(progressRowSpacing * static_cast<int>(rows_.size())), summaryBottom_);
}

void ProgressArea::scrollToPixel(int position)
{
    RECT client{};
    GetClientRect(area_, &client);
    // last is 0 when everything fits, and the position then clamps to 0.
    const int last = std::max(0, contentHeight() - static_cast<int>(client.bottom));
    position = std::clamp(position, 0, last);
    if (position != position_) {
        // SW_SCROLLCHILDREN moves each child window by the difference, so scrolling down from 0 to
        // 30 shifts every row and paragraph up by 30 pixels.
        ScrollWindowEx(area_, 0, position_ - position, nullptr, nullptr, nullptr, nullptr,
                       SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
        position_ = position;
    }
    // Runs even when the position is unchanged, so the page size follows the client height after
    // WM_SIZE.
    updateScrollBar();
}

void ProgressArea::updateScrollBar()
{
    RECT client{};
    GetClientRect(area_, &client);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // nMax is the last pixel, so a range from 0 to nMax spans exactly contentHeight; the max with
    // 0 keeps the range valid when there is no content.
    info.nMax = std::max(0, contentHeight() - 1);
    info.nPage = static_cast<UINT>(client.bottom);
    info.nPos = position_;
    SetScrollInfo(area_, SB_VERT, &info, TRUE);
}

// Clears the control to white first, so an empty status shows blank. It then finds the row whose
// image window sent the message and draws that status's bitmap, making it at the current scale the
// first time that status is drawn.
void ProgressArea::drawStatus(const DRAWITEMSTRUCT& item)
{
    FillRect(item.hDC, &item.rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    for (const Row& row : rows_) {
        if (row.image != item.hwndItem)
            continue;
        const auto index = static_cast<size_t>(row.status);
        if (row.status == RowStatus::empty)
            return;
        if (!images_[index])
            images_[index] = bitmapOf(statusPicture(row.status, scale_.factor()), RGB(255, 255, 255));
        drawBitmap(item.hDC, images_[index], item.rcItem.left, item.rcItem.top);
        return;
    }
}

}  // namespace pellion
