// The wizard window. Every place is given in layout units (1/96 inch) and
// scaled to the screen, so the window looks the same at 96 dpi and stays in
// proportion at higher resolutions.

#include "wizard_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <initializer_list>

#include "common/wide.h"
#include "wizard/picture_bitmap.h"
#include "wizard/wizard_artwork.h"

namespace pellion {

namespace {

// The window class name; registration in create() and CreateWindowExW both use it.
constexpr wchar_t windowClassName[] = L"LexwizWizard";
constexpr wchar_t caption[] = L"Lexwiz";
// The client area in layout units: the 313-unit page area above the button strip. create() adds
// the layout's growth to the height before scaling.
constexpr int clientWidth = 544;
constexpr int clientHeight = 358;
// Where the window paints its separator between the pages and the buttons; it equals the page
// height, so the line sits right under the pages.
constexpr int windowSeparatorY = 313;

// Buttons start at 100, accelerator commands at 200 and page controls at 300. The key ids arrive
// in WM_COMMAND with code 1 and no control, so handle() can tell them from clicks.
enum ControlId : int {
    quitId = 100,
    nextId,
    backId,
    nextKeyId = 200,
    escapeKeyId,
    helpKeyId,
    folderTreeId = 300,
    pathBoxId,
    packListId,
    overwriteId,
    useWellKnownId,
    progressAreaId,
    progressTitleId,
};

// SS_NOPREFIX shows an ampersand literally instead of making it a mnemonic; the Folder label
// leaves it out on purpose so its "&" underlines the F.
constexpr DWORD labelStyle = SS_LEFT | SS_NOPREFIX;

// The bottom of the pages' content (the page ends at 313).
constexpr int contentBottom = 294;
// The folder tree and the pack list keep at least this height.
constexpr int minimumListHeight = 100;

// The texts whose room the layout measures.
constexpr const wchar_t* headerTitles[] = {L"Select Translation Project", L"Select Language Packs",
                                           L"Translation Options"};
// In the same order as headerTitles: the project page uses index 0, the packs page 1 and the
// options page 2. measureLayout takes the tallest, so all three headers share one height.
constexpr const wchar_t* subtitles[] = {
    L"Please create/update your translation project first by using the Vantrel Localization Wizard.",
    L"Please mark all language packages you would like to use for pre-translation of the selected project.",
    L"Please specify the options which should be used for pre-translation.",
};
// Also holds the titles setProgressTitle may show later, so the progress title label is tall
// enough for any of them without being resized.
constexpr const wchar_t* largeTitles[] = {L"Welcome to the Lexwiz", L"Translating...", L"Translation complete",
                                          L"Translation aborted"};
// listTopBelow measures these labels and addListLabel places them, both at the same width, so the
// list always starts below the label's last line.
constexpr const wchar_t* projectLabel = L"Select the translation project for pre-translation:";
constexpr const wchar_t* packsLabel = L"These language packages are available:";
// The overwrite option tells what it costs.
constexpr const wchar_t* overwriteDescription =
    L"Mark this option to overwrite any existing translations. Texts the language pack cannot translate then lose "
    L"their translation and go back to the original; only the backup of the last run keeps the earlier text. If this "
    L"option is not set, existing translations will remain (recommended).";
// Measured at 340 units wide in optionsPlaces, with room for at least 55 units.
constexpr const wchar_t* wellKnownDescription =
    L"If a dialog or script line has been altered, the translation system will not translate these items by "
    L"default. Set this option to use well known translations to translate these altered dialogs and script lines "
    L"(recommended).";

// Turns a point size into a pixel height for the screen's dpi; the negative lfHeight asks for the
// character height without internal leading. Example: 8 points at 96 dpi gives -MulDiv(8, 96, 72)
// = -11, at 144 dpi -16.
HFONT fontOf(const wchar_t* face, int points, int weight, DpiScale scale)
{
    LOGFONTW font{};
    font.lfHeight = -MulDiv(points, scale.dpi, 72);
    font.lfWeight = weight;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
    return CreateFontIndirectW(&font);
}

// The height of a line of text in the font, in pixels.
int fontHeight(HFONT font)
{
    // "Ag" covers both an ascender and a descender, so the height is that of a full line; width 0
    // with no wrap keeps it on one line.
    return measureText(font, L"Ag", 0, false).cy;
}

// Keyboard, client-area mouse and non-client mouse messages; letEventsRun drops these so nothing
// the user does reaches the window while it pumps.
bool isUserInput(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST)
           || (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

}  // namespace

// Reads the screen's vertical dpi once; scale_ turns every layout unit into pixels with it. If no
// screen DC is available or the value is not positive, 96 is used, which makes units equal pixels.
WizardWindow::WizardWindow(HINSTANCE instance, std::wstring helpFile) : instance_(instance), helpFile_(std::move(helpFile))
{
    HDC screen = GetDC(nullptr);
    scale_.dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    if (scale_.dpi <= 0)
        scale_.dpi = 96;
}

// The window and its pages are destroyed before the fonts, the banner and the icons they use are
// deleted. Null handles are skipped, so a window whose create() failed part way is torn down too.
WizardWindow::~WizardWindow()
{
    if (window_)
        DestroyWindow(window_);
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(textFont_), static_cast<HGDIOBJ>(largeTitleFont_),
                           static_cast<HGDIOBJ>(headerTitleFont_), static_cast<HGDIOBJ>(banner_)})
        if (object)
            DeleteObject(object);
    for (HICON icon : {bigIcon_, smallIcon_})
        if (icon)
            DestroyIcon(icon);
    if (shortcuts_)
        DestroyAcceleratorTable(shortcuts_);
}

// The order matters: fonts first, since measureLayout measures text with them; the layout before
// the looks, since headerLook_ needs the header height; all three window classes before any
// window. Returns false only when the main window cannot be created.
bool WizardWindow::create()
{
    createFonts();
    measureLayout();
    banner_ = bitmapOf(bannerPicture(scale_.factor()), RGB(255, 255, 255));
    bigIcon_ = iconOf(iconPicture(GetSystemMetrics(SM_CXICON)));
    smallIcon_ = iconOf(iconPicture(GetSystemMetrics(SM_CXSMICON)));
    // The looks are members because each page keeps a reference to its look for as long as it
    // lives. White pages have no header, hence height 0.
    whiteLook_ = {true, banner_, scale_, 0};
    headerLook_ = {false, nullptr, scale_, layout_.headerHeight};

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance_;
    windowClass.hIcon = bigIcon_;
    windowClass.hIconSm = smallIcon_;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system color index plus one is how a window class takes a system color as its background
    // brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = windowClassName;
    RegisterClassExW(&windowClass);
    registerPageClass(instance_);
    ProgressArea::registerClass(instance_);

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    const DWORD extendedStyle = WS_EX_CONTROLPARENT;
    // The client size grows only in height, by the layout's growth; the frame is then widened by
    // the border and caption. This size is also the smallest the user can drag the window to.
    RECT frame{0, 0, scale_(clientWidth), scale_(clientHeight) + layout_.growth};
    AdjustWindowRectEx(&frame, style, FALSE, extendedStyle);
    minimumSize_ = {frame.right - frame.left, frame.bottom - frame.top};
    // The whole screen stands in if the work area query fails.
    RECT workArea{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    // Centers the window in the work area; std::max keeps the top left corner inside it when the
    // window is larger. Example: a 1920-pixel-wide area and a 600-pixel window give left = 660.
    const int left = workArea.left + std::max(0L, (workArea.right - workArea.left - minimumSize_.cx) / 2);
    const int top = workArea.top + std::max(0L, (workArea.bottom - workArea.top - minimumSize_.cy) / 2);

    // Passing this lets windowProc attach the object on WM_NCCREATE, before CreateWindowExW
    // returns.
    window_ = CreateWindowExW(extendedStyle, windowClassName, caption, style, left, top, minimumSize_.cx,
                              minimumSize_.cy, nullptr, nullptr, instance_, this);
    if (!window_)
        return false;
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));

    createPages();
    createButtons();

    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    return true;
}

// The message font is already sized for the screen, so it is used as is; Tahoma 8 stands in when
// the metrics cannot be read or the font cannot be made.
void WizardWindow::createFonts()
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        textFont_ = CreateFontIndirectW(&metrics.lfMessageFont);
    if (!textFont_)
        textFont_ = fontOf(L"Tahoma", 8, FW_NORMAL, scale_);
    largeTitleFont_ = fontOf(L"Arial", 14, FW_NORMAL, scale_);
    headerTitleFont_ = fontOf(L"Arial", 10, FW_BOLD, scale_);
}

// A text's height in pixels when wrapped at widthUnits, never less than minimumUnits. Example at
// 96 dpi: a one-line text 13 pixels tall at a minimum of 15 gives 15; one wrapping to three lines
// of 13 gives 39.
int WizardWindow::textHeight(HFONT font, const wchar_t* text, int widthUnits, int minimumUnits) const
{
    return std::max(scale_(minimumUnits), static_cast<int>(measureText(font, text, scale_(widthUnits), true).cy));
}

// At least 15 units, so the box glyph fits; taller fonts add 2 units to a line.
int WizardWindow::checkBoxHeight() const
{
    return std::max(scale_(15), fontHeight(textFont_) + scale_(2));
}

// The places above are those of the system font of older Windows (Tahoma 8).
// Wider and taller fonts (Segoe UI 9 on Windows 10 and 11, large fonts)
// need more room: each text is measured at its width and wraps, what
// follows it moves down, a taller header moves the header pages' content
// down, and when a page's content no longer fits, the pages and the window
// grow. Nothing is ever cut.
void WizardWindow::measureLayout()
{
    // The header is sized for the tallest of the three titles and of the three subtitles, so every
    // header page shares one layout.
    int titleHeight = 0;
    for (const wchar_t* title : headerTitles)
        titleHeight = std::max(titleHeight, textHeight(headerTitleFont_, title, 475, 20));
    int subtitleHeight = 0;
    for (const wchar_t* subtitle : subtitles)
        subtitleHeight = std::max(subtitleHeight, textHeight(textFont_, subtitle, 520, 15));
    layout_.subtitleTop = scale_(9) + titleHeight;
    layout_.headerHeight = std::max(scale_(headerHeight), layout_.subtitleTop + subtitleHeight + scale_(11));
    layout_.shift = layout_.headerHeight - scale_(headerHeight);
    layout_.largeTitleHeight = 0;
    for (const wchar_t* title : largeTitles)
        layout_.largeTitleHeight = std::max(layout_.largeTitleHeight, textHeight(largeTitleFont_, title, 350, 30));

    // The lowest content of each page, for the page's bottom at 294.
    const int optionsBottom = optionsPlaces().bottom;
    // The project page needs the list label, a tree of at least 100 units, a 6-unit gap and the
    // path box, in that order from the top.
    const int projectBottom = listTopBelow(projectLabel) + scale_(minimumListHeight) + scale_(6) + pathBoxHeight();
    const int packsBottom = listTopBelow(packsLabel) + scale_(minimumListHeight);
    // Growth is how far the fullest page's lowest content passes 294 units, or 0 when every page
    // fits; pages, window and buttons all grow by this one amount.
    layout_.growth = std::max({0, optionsBottom - scale_(contentBottom), projectBottom - scale_(contentBottom),
                               packsBottom - scale_(contentBottom)});
}

// One line of the font plus 8 units for the edit box's border and padding.
int WizardWindow::pathBoxHeight() const
{
    return fontHeight(textFont_) + scale_(8);
}

// The label starts at 69 units below the shifted header; the list starts 5 units under the label,
// never above 89 units. Example at 96 dpi with no shift and a one-line label: max(89, 69 + 15 + 5)
// = 89.
int WizardWindow::listTopBelow(const wchar_t* label) const
{
    const int labelTop = scale_(69) + layout_.shift;
    return std::max(scale_(89) + layout_.shift, labelTop + textHeight(textFont_, label, 450, 15) + scale_(5));
}

// Both measureLayout and createOptionsPage call this, so the bottom that decides the growth is
// exactly where the controls are put. Check boxes span 44 to 499 units; descriptions are indented
// to 74 and wrap at 340 units; each description sits 5 units below its box and the second box 10
// units below the first description.
WizardWindow::OptionsPlaces WizardWindow::optionsPlaces() const
{
    OptionsPlaces places;
    const int box = checkBoxHeight();
    const int left = scale_(44);
    const int boxRight = scale_(44 + 455);
    const int textLeft = scale_(74);
    const int textRight = scale_(74 + 340);
    int y = scale_(74) + layout_.shift;
    places.overwrite = {left, y, boxRight, y + box};
    y += box + scale_(5);
    places.overwriteText = {textLeft, y, textRight, y + textHeight(textFont_, overwriteDescription, 340, 30)};
    y = places.overwriteText.bottom + scale_(10);
    places.useWellKnown = {left, y, boxRight, y + box};
    y += box + scale_(5);
    places.useWellKnownText = {textLeft, y, textRight, y + textHeight(textFont_, wellKnownDescription, 340, 55)};
    places.bottom = places.useWellKnownText.bottom;
    return places;
}

// All five pages get the same height, the page area plus the growth. A page's number is its index
// plus one, the mapping showOnlyPage and setProgressTitle rely on; the welcome and progress pages
// are white, the others get the header look.
void WizardWindow::createPages()
{
    const int pageHeight = scale_(pagePlace.height) + layout_.growth;
    for (size_t index = 0; index < pages_.size(); ++index) {
        const int page = static_cast<int>(index) + 1;
        const bool white = page == welcomePage || page == progressPage;
        pages_[index] = createPage(window_, white ? whiteLook_ : headerLook_, pageHeight);
    }
    createWelcomePage(pages_[0]);
    createProjectPage(pages_[1]);
    createPacksPage(pages_[2]);
    createOptionsPage(pages_[3]);
    createProgressPage(pages_[4]);
}

// The buttons keep their places from the right edge and widen for longer
// texts; Next is as wide as its longest text ("Translate").
void WizardWindow::createButtons()
{
    // A button is at least 80 units wide, or its widest text plus 16 units for the border and
    // padding.
    const auto width = [&](std::initializer_list<const wchar_t*> texts) {
        int widest = scale_(80);
        for (const wchar_t* text : texts)
            widest = std::max(widest, static_cast<int>(measureText(textFont_, text, 0, false).cx) + scale_(16));
        return widest;
    };
    // The buttons sit 12 units below the separator line and move down with it when the pages grow;
    // they are at least 25 units tall.
    const int top = scale_(325) + layout_.growth;
    const int bottom = top + std::max(scale_(25), fontHeight(textFont_) + scale_(10));
    // Laid out leftwards from 535 units, 9 units in from the client edge. Example at 96 dpi with
    // 80-pixel buttons: Quit 455–535, Next 365–445, Back 280–360.
    const int quitRight = scale_(535);
    const int quitLeft = quitRight - width({L"Quit"});
    const int nextRight = quitLeft - scale_(10);
    const int nextLeft = nextRight - width({L"Next >", L"Translate"});
    const int backRight = nextLeft - scale_(5);
    const int backLeft = backRight - width({L"< Back"});
    const DWORD buttonStyle = WS_TABSTOP | BS_PUSHBUTTON;
    // The ampersands give Back and Next Alt shortcuts; Next is the default button.
    back_ = addControlAt(window_, WC_BUTTONW, L"< &Back", buttonStyle, {backLeft, top, backRight, bottom}, backId,
                         textFont_);
    next_ = addControlAt(window_, WC_BUTTONW, L"&Next >", WS_TABSTOP | BS_DEFPUSHBUTTON,
                         {nextLeft, top, nextRight, bottom}, nextId, textFont_);
    quit_ = addControlAt(window_, WC_BUTTONW, L"Quit", buttonStyle, {quitLeft, top, quitRight, bottom}, quitId,
                         textFont_);
}

// Text starts 174 units from the left; each line moves down when the one above it needs more room.
// The version is right-aligned at 534 units and anchored to the page bottom, which moves with the
// growth.
void WizardWindow::createWelcomePage(HWND page)
{
    const int left = scale_(174);
    const int right = scale_(174 + 350);
    addControlAt(page, WC_STATICW, L"Welcome to the Lexwiz", labelStyle,
                 {left, scale_(9), right, scale_(9) + layout_.largeTitleHeight}, -1, largeTitleFont_);
    const wchar_t* helps = L"This Wizard helps you:";
    const wchar_t* task = L"- Pre-translation of existing translation projects";
    const int helpsTop = std::max(scale_(79), scale_(9) + layout_.largeTitleHeight + scale_(10));
    const int helpsBottom = helpsTop + textHeight(textFont_, helps, 350, 15);
    addControlAt(page, WC_STATICW, helps, labelStyle, {left, helpsTop, right, helpsBottom}, -1, textFont_);
    const int taskTop = std::max(scale_(104), helpsBottom + scale_(10));
    addControlAt(page, WC_STATICW, task, labelStyle, {left, taskTop, right, taskTop + textHeight(textFont_, task, 350, 15)},
                 -1, textFont_);
    const wchar_t* version = L"Version 2.0.1.11";
    const int versionRight = scale_(404 + 130);
    const int versionWidth = std::max(scale_(130), static_cast<int>(measureText(textFont_, version, 0, false).cx));
    const int versionBottom = scale_(284 + 15) + layout_.growth;
    addControlAt(page, WC_STATICW, version, SS_RIGHT | SS_NOPREFIX,
                 {versionRight - versionWidth, versionBottom - std::max(scale_(15), fontHeight(textFont_)),
                  versionRight, versionBottom},
                 -1, textFont_);
}

// The title fills from 9 units down to subtitleTop, which measureLayout made tall enough for every
// title; the subtitle is indented 24 units and given its own measured height.
void WizardWindow::addHeader(HWND page, const wchar_t* title, const wchar_t* subtitle)
{
    addControlAt(page, WC_STATICW, title, labelStyle, {scale_(14), scale_(9), scale_(14 + 475), layout_.subtitleTop},
                 -1, headerTitleFont_);
    addControlAt(page, WC_STATICW, subtitle, labelStyle,
                 {scale_(24), layout_.subtitleTop, scale_(24 + 520),
                  layout_.subtitleTop + textHeight(textFont_, subtitle, 520, 15)},
                 -1, textFont_);
}

// Same top and width that listTopBelow measures.
void WizardWindow::addListLabel(HWND page, const wchar_t* label)
{
    const int top = scale_(69) + layout_.shift;
    addControlAt(page, WC_STATICW, label, labelStyle,
                 {scale_(44), top, scale_(44 + 450), top + textHeight(textFont_, label, 450, 15)}, -1, textFont_);
}

// The path box is pinned to the content bottom, and the tree fills the room from below the label
// to 6 units above the box, so any growth goes to the tree.
void WizardWindow::createProjectPage(HWND page)
{
    addHeader(page, headerTitles[0], subtitles[0]);
    addListLabel(page, projectLabel);
    // Below the tree, the path box with its label, as tall as the font needs.
    const int boxHeight = pathBoxHeight();
    const int boxBottom = scale_(contentBottom) + layout_.growth;
    const int boxTop = boxBottom - boxHeight;
    // Measured without the ampersand, since that is not drawn; the label is centered on the box's
    // height.
    const int labelWidth = measureText(textFont_, L"Folder:", 0, false).cx;
    const int labelLeft = scale_(44);
    const int labelTop = boxTop + (boxHeight - fontHeight(textFont_)) / 2;
    addControlAt(page, WC_STATICW, L"&Folder:", SS_LEFT,
                 {labelLeft, labelTop, labelLeft + labelWidth, labelTop + fontHeight(textFont_)}, -1, textFont_);
    const int right = scale_(44 + 460);
    folderTree_.create(page, folderTreeId, {scale_(44), listTopBelow(projectLabel), right, boxTop - scale_(6)},
                       textFont_);
    folderTree_.createPathBox(page, pathBoxId, {labelLeft + labelWidth + scale_(6), boxTop, right, boxBottom},
                              textFont_);
}

// The list runs from under its label to the content bottom, so it takes all of the growth; rows
// get check boxes and select across the full width.
void WizardWindow::createPacksPage(HWND page)
{
    addHeader(page, headerTitles[1], subtitles[1]);
    addListLabel(page, packsLabel);
    packList_ = addControlAt(page, WC_LISTVIEWW, L"", WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS,
                             {scale_(44), listTopBelow(packsLabel), scale_(44 + 460), scale_(contentBottom) + layout_.growth},
                             packListId, textFont_, WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyle(packList_, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = scale_(435);
    // pszText is a non-const pointer, so the heading is copied into a writable array.
    wchar_t heading[] = L"Language Pack";
    column.pszText = heading;
    ListView_InsertColumn(packList_, 0, &column);
}

// Places come from optionsPlaces, the same computation measureLayout used for the growth.
void WizardWindow::createOptionsPage(HWND page)
{
    addHeader(page, headerTitles[2], subtitles[2]);
    const OptionsPlaces places = optionsPlaces();
    overwrite_ = addControlAt(page, WC_BUTTONW, L"Overwrite existing translations", WS_TABSTOP | BS_AUTOCHECKBOX,
                              places.overwrite, overwriteId, textFont_);
    addControlAt(page, WC_STATICW, overwriteDescription, labelStyle, places.overwriteText, -1, textFont_);
    useWellKnown_ = addControlAt(page, WC_BUTTONW, L"Use well known translations", WS_TABSTOP | BS_AUTOCHECKBOX,
                                 places.useWellKnown, useWellKnownId, textFont_);
    addControlAt(page, WC_STATICW, wellKnownDescription, labelStyle, places.useWellKnownText, -1, textFont_);
}

// The title keeps its handle so setProgressTitle can change it; the area starts 15 units below the
// title, never above 54 units, and reaches down to 299 units plus the growth.
void WizardWindow::createProgressPage(HWND page)
{
    const int titleBottom = scale_(9) + layout_.largeTitleHeight;
    progressTitle_ = addControlAt(page, WC_STATICW, L"Translating...", labelStyle,
                                  {scale_(174), scale_(9), scale_(174 + 350), titleBottom}, progressTitleId,
                                  largeTitleFont_);
    const int areaTop = std::max(scale_(54), titleBottom + scale_(15));
    progressArea_.create(page, progressAreaId,
                         {scale_(174), areaTop, scale_(174 + 360), scale_(54 + 245) + layout_.growth}, textFont_,
                         scale_);
}

void WizardWindow::run()
{
    // Enter, Escape and F1 become commands handled in command().
    const ACCEL keys[] = {
        {FVIRTKEY, VK_RETURN, nextKeyId},
        {FVIRTKEY, VK_ESCAPE, escapeKeyId},
        {FVIRTKEY, VK_F1, helpKeyId},
    };
    // The function takes a non-const array but does not write to it.
    shortcuts_ = CreateAcceleratorTableW(const_cast<ACCEL*>(keys), static_cast<int>(std::size(keys)));
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Accelerators go first, so Enter and Escape reach the window as commands instead of being
        // taken by IsDialogMessageW; window_ is null once the window is destroyed. The loop ends
        // on WM_QUIT or an error from GetMessageW.
        if (shortcuts_ && window_ && TranslateAcceleratorW(window_, shortcuts_, &message))
            continue;
        if (window_ && IsDialogMessageW(window_, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void WizardWindow::close()
{
    if (window_)
        DestroyWindow(window_);
}

// Messages sent before WM_NCCREATE find no object and get the default handling. window_ is set
// here so handle() has it during creation, before CreateWindowExW returns.
LRESULT CALLBACK WizardWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        static_cast<WizardWindow*>(create->lpCreateParams)->window_ = window;
    }
    auto* self = reinterpret_cast<WizardWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT WizardWindow::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        // Button clicks, and the keyboard shortcuts (code 1, no control).
        if (HIWORD(wParam) == BN_CLICKED || (HIWORD(wParam) == 1 && lParam == 0))
            command(LOWORD(wParam));
        return 0;
    case WM_NOTIFY:
        // Every notification goes to the folder tree.
        folderTree_.handleNotify(*reinterpret_cast<const NMHDR*>(lParam));
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window_, &paint);
        // The line is drawn at least 1024 units wide, or out to the right edge of the painted
        // area, so it spans the window however wide it is dragged.
        drawSeparator(dc, scale_(windowSeparatorY) + layout_.growth,
                      std::max(scale_(separatorWidth), static_cast<int>(paint.rcPaint.right)), scale_);
        EndPaint(window_, &paint);
        return 0;
    }
    case WM_GETMINMAXINFO:
        // The initial size is the smallest size the layout fits in, so the window cannot shrink
        // below it.
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {minimumSize_.cx, minimumSize_.cy};
        return 0;
    case WM_CLOSE:
        // While busy the close box does nothing.
        if (!busy())
            DestroyWindow(window_);
        return 0;
    case WM_DESTROY:
        // Clearing window_ keeps the destructor, close() and the message loops off the destroyed
        // handle; the quit message ends run().
        window_ = nullptr;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

// Quit, Escape and the close box wait while a page change runs: the window
// must outlive the translation and the page that is being shown.
bool WizardWindow::busy() const
{
    // Without a flow nothing is changing pages, so the window is never busy.
    return flow_ && flow_->changingPage();
}

void WizardWindow::command(int id)
{
    // Until a flow is set every command is ignored, Quit and F1 too.
    if (!flow_)
        return;
    switch (id) {
    case nextId:
    case nextKeyId:
        flow_->next();
        break;
    case backId:
        flow_->back();
        break;
    case quitId:
    case escapeKeyId:
        if (!busy())
            DestroyWindow(window_);
        break;
    case helpKeyId:
        openHelp();
        break;
    }
}

// Checks that the help file exists and is not a folder before asking the shell to open it;
// ShellExecuteW returns a value of 32 or less on failure.
void WizardWindow::openHelp()
{
    const DWORD attributes = GetFileAttributesW(helpFile_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        MessageBoxW(window_, (L"The help file '" + helpFile_ + L"' was not found.").c_str(), L"Lexwiz Help",
                    MB_OK | MB_ICONINFORMATION);
        return;
    }
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(window_, nullptr, helpFile_.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (result <= 32)
        MessageBoxW(window_, (L"The help file '" + helpFile_ + L"' could not be opened.").c_str(), L"Lexwiz Help",
                    MB_OK | MB_ICONINFORMATION);
}

// Page numbers start at 1: page n is pages_[n - 1].
void WizardWindow::showOnlyPage(int page)
{
    for (size_t index = 0; index < pages_.size(); ++index)
        ShowWindow(pages_[index], static_cast<int>(index) + 1 == page ? SW_SHOW : SW_HIDE);
    focusPage(page);
}

// Each page focuses its first input control; the white pages focus Next.
void WizardWindow::focusPage(int page)
{
    switch (page) {
    case projectPage:
        SetFocus(folderTree_.handle());
        break;
    case packsPage:
        SetFocus(packList_);
        break;
    case optionsPage:
        SetFocus(overwrite_);
        break;
    default:
        SetFocus(next_);
        break;
    }
}

// The Next text changes between steps (e.g. "Translate"); createButtons made Next wide enough for
// the longest of them.
void WizardWindow::setButtons(const ButtonStates& buttons)
{
    SetWindowTextW(next_, toWide(buttons.nextText).c_str());
    EnableWindow(next_, buttons.nextEnabled);
    EnableWindow(back_, buttons.backEnabled);
    EnableWindow(quit_, buttons.quitEnabled);
    // Keys must keep reaching the window when the focused button goes grey.
    HWND focus = GetFocus();
    // The fallback is Next, then Back, then the window itself when both are disabled.
    if (!focus || !IsWindowEnabled(focus) || !IsWindowVisible(focus))
        SetFocus(buttons.nextEnabled ? next_ : buttons.backEnabled ? back_ : window_);
}

std::u16string WizardWindow::selectedFolder()
{
    return fromWide(folderTree_.selectedFolder());
}

void WizardWindow::selectFolder(std::u16string_view folder)
{
    folderTree_.selectFolder(toWide(folder));
}

void WizardWindow::clearFolderSelection()
{
    folderTree_.clearSelection();
}

// Clears the list, then inserts each row at packId - 1 with the id in lParam, so checkedPackIds
// returns ids whatever order the rows end up in. Every row starts checked; a row the list refuses
// is skipped.
void WizardWindow::fillPackList(const std::vector<PackListRow>& rows)
{
    ListView_DeleteAllItems(packList_);
    for (const auto& row : rows) {
        std::wstring text = toWide(row.text);
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = row.packId - 1;
        item.pszText = text.data();
        item.lParam = row.packId;
        const int index = ListView_InsertItem(packList_, &item);
        if (index >= 0)
            ListView_SetCheckState(packList_, index, TRUE);
    }
}

// The ids of checked rows, top to bottom, read back from each row's lParam.
std::vector<int> WizardWindow::checkedPackIds()
{
    std::vector<int> ids;
    const int count = ListView_GetItemCount(packList_);
    for (int index = 0; index < count; ++index) {
        if (!ListView_GetCheckState(packList_, index))
            continue;
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = index;
        if (ListView_GetItem(packList_, &item))
            ids.push_back(static_cast<int>(item.lParam));
    }
    return ids;
}

TranslationOptions WizardWindow::options()
{
    // Only BST_CHECKED counts as set.
    const auto checked = [](HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; };
    return {checked(overwrite_), checked(useWellKnown_)};
}

void WizardWindow::setOptions(TranslationOptions options)
{
    SendMessageW(overwrite_, BM_SETCHECK, options.overwrite ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageW(useWellKnown_, BM_SETCHECK, options.useWellKnown ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The label has no background of its own, so the page is told to repaint the label's rectangle,
// mapped from screen to page coordinates; otherwise a shorter new title would leave old letters on
// the white page.
void WizardWindow::setProgressTitle(std::u16string_view title)
{
    SetWindowTextW(progressTitle_, toWide(title).c_str());
    // The label sits on the white page: repaint the ground behind the old text.
    RECT place{};
    GetWindowRect(progressTitle_, &place);
    MapWindowPoints(HWND_DESKTOP, pages_[progressPage - 1], reinterpret_cast<POINT*>(&place), 2);
    InvalidateRect(pages_[progressPage - 1], &place, TRUE);
}

void WizardWindow::setProgressRows(const std::vector<std::u16string>& rows)
{
    // These wrappers hand the rows, statuses, scroll positions and summary straight to the
    // progress area.
    progressArea_.setRows(rows);
}

void WizardWindow::setRowStatus(size_t row, RowStatus status)
{
    progressArea_.setStatus(row, status);
}

void WizardWindow::scrollProgressTo(int y)
{
    progressArea_.scrollTo(y);
}

void WizardWindow::setProgressSummary(const std::vector<std::u16string>& paragraphs)
{
    progressArea_.setSummary(paragraphs);
}

void WizardWindow::scrollProgressToSummary()
{
    progressArea_.scrollToSummary();
}

// Pumps pending messages during long work so the window keeps painting, but drops user input so no
// click or key acts until the work ends. A WM_QUIT is posted again and stops the pump, so run()
// still sees it and ends.
void WizardWindow::letEventsRun()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (!isUserInput(message.message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Gives up the rest of the time slice after each message.
        Sleep(1);
    }
}

void WizardWindow::show(std::u16string_view title, std::u16string_view text)
{
    // Only a title of exactly "Error" gets the error icon; every other title gets the warning
    // icon.
    const UINT icon = title == u"Error" ? MB_ICONERROR : MB_ICONWARNING;
    MessageBoxW(window_, toWide(text).c_str(), toWide(title).c_str(), MB_OK | icon);
}

}  // namespace pellion
