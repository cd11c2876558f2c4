// Message boxes, task dialogs, the notification-area icon, the taskbar button
// and the setup's windows as Windows shows them.

#include "engine/commands/message_windows.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <algorithm>
#include <cwchar>

#include "common/wide.h"
#include "common/windows_system.h"

namespace pellion {

namespace {

// The message the shell sends to the hidden window for mouse activity on the icon; windowProcedure
// reads the mouse message from the low word of lParam.
constexpr UINT trayCallback = WM_APP + 1;
// The icon's id within the hidden window; iconData puts it in every request, so add, modify and
// delete all address the same icon.
constexpr UINT trayIconId = 1;
// The only timer the hidden window runs; startTimer, stopTimer and windowProcedure all use this
// id.
constexpr UINT_PTR balloonTimerId = 1;
constexpr wchar_t trayWindowClass[] = L"PellionTrayWindow";

HWND windowOf(WindowHandle handle)
{
    // The handle value is passed through unchanged, so a null owner gives a dialog with no owner
    // window.
    return reinterpret_cast<HWND>(handle);
}

// Copies as much of the text as the fixed field holds, always terminated.
template <size_t size>
void copyInto(wchar_t (&field)[size], const std::wstring& text)
{
    // Example: a 200-unit text going into a 128-unit field copies 127 units and puts the
    // terminator in the last slot; an empty text leaves just the terminator.
    const size_t count = std::min(text.size(), size - 1);
    std::wmemcpy(field, text.c_str(), count);
    field[count] = L'\0';
}

PCWSTR taskDialogIcon(TaskDialogIcon icon)
{
    switch (icon) {
    case TaskDialogIcon::information: return TD_INFORMATION_ICON;
    case TaskDialogIcon::warning: return TD_WARNING_ICON;
    case TaskDialogIcon::error: return TD_ERROR_ICON;
    case TaskDialogIcon::none: break;
    }
    // With none, or a value outside the enumeration, pszMainIcon stays null and the dialog shows
    // no main icon.
    return nullptr;
}

}  // namespace

bool WindowsMessageDisplay::taskDialogs()
{
    // Task dialogs need Windows 6.0; taskDialog still returns nullopt by itself when the function
    // cannot be found.
    return windowsVersion().atLeast(6, 0);
}

int WindowsMessageDisplay::messageBox(WindowHandle owner, const MessageForm& form)
{
    // Returns MessageBoxW's result: the id of the pressed button, or 0 when the box could not be
    // shown. form.style passes the MB_ flags unchanged.
    return MessageBoxW(windowOf(owner), toWide(form.text).c_str(), toWide(form.title).c_str(), form.style);
}

std::optional<int> WindowsMessageDisplay::taskDialog(WindowHandle owner, const MessageForm& form)
{
    using TaskDialogIndirectFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
    // Version 6 of the common controls exports it; the manifest selects that
    // version, and an older one simply lacks the function.
    HMODULE controls = GetModuleHandleW(L"comctl32.dll");
    // Loading the library is the fallback when the process has not loaded it yet; the handle is
    // not freed here.
    if (!controls)
        controls = LoadLibraryW(L"comctl32.dll");
    // Looked up at run time instead of linked, so the program still loads where the export is
    // absent.
    const auto show = controls ? reinterpret_cast<TaskDialogIndirectFunction>(
                                     reinterpret_cast<void*>(GetProcAddress(controls, "TaskDialogIndirect")))
                               : nullptr;
    // nullopt, unlike a button id, means that no dialog appeared.
    if (!show)
        return std::nullopt;
    // The wide strings must live until the call returns, because config keeps only pointers into
    // them.
    const std::wstring caption = toWide(form.caption);
    const std::wstring instruction = toWide(form.title);
    const std::wstring content = toWide(form.text);
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = windowOf(owner);
    // form.taskButtons holds the TDCBF_ flags bit for bit.
    config.dwCommonButtons = static_cast<TASKDIALOG_COMMON_BUTTON_FLAGS>(form.taskButtons);
    config.pszWindowTitle = caption.c_str();
    config.pszMainIcon = taskDialogIcon(form.icon);
    config.pszMainInstruction = instruction.c_str();
    config.pszContent = content.c_str();
    // Receives the id of the pressed button, such as IDOK; it stays 0 if the call fails.
    int pressed = 0;
    if (FAILED(show(&config, &pressed, nullptr, nullptr)))
        return std::nullopt;
    return pressed;
}

WindowsNotificationArea::~WindowsNotificationArea()
{
    // The icon is removed before the window is destroyed, because the shell identifies the icon by
    // the window handle and the id.
    hideIcon();
    if (window_)
        DestroyWindow(window_);
}

LRESULT CALLBACK WindowsNotificationArea::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // GWLP_USERDATA is zero until ensureWindow stores this after creation, so messages that arrive
    // during CreateWindowExW get the default handling.
    auto* self = reinterpret_cast<WindowsNotificationArea*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self) {
        if (message == trayCallback) {
            // In the default callback form, lParam carries the mouse message and wParam carries
            // the icon id.
            const UINT mouse = LOWORD(lParam);
            if ((mouse == WM_LBUTTONUP || mouse == WM_LBUTTONDBLCLK) && self->events_)
                self->events_->iconClicked();
            return 0;
        }
        if (message == WM_TIMER && wParam == balloonTimerId) {
            // One-shot: the time-up handler also stops it, but a second
            // tick must not arrive before that.
            KillTimer(window, balloonTimerId);
            if (self->events_)
                self->events_->balloonTimeUp();
            return 0;
        }
        // Explorer started anew and forgot every icon.
        if (message == self->taskbarCreated_ && self->taskbarCreated_ != 0 && self->iconShown_) {
            // The icon is added again with the same flags and saved tool tip that showIcon used.
            // The check against zero keeps a failed RegisterWindowMessageW from matching message
            // 0.
            NOTIFYICONDATAW data = self->iconData(NIF_MESSAGE | NIF_ICON | NIF_TIP);
            Shell_NotifyIconW(NIM_ADD, &data);
            return 0;
        }
    }
    // Messages that arrive before the pointer is set, and all other messages, get the default
    // handling.
    return DefWindowProcW(window, message, wParam, lParam);
}

bool WindowsNotificationArea::ensureWindow()
{
    // The window is created on first need and then reused; showIcon, showBalloon and startTimer
    // each call this first.
    if (window_)
        return true;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = trayWindowClass;
    RegisterClassExW(&windowClass);  // fails harmlessly when already registered
    // A hidden top-level window: message-only windows do not hear Explorer's
    // "TaskbarCreated" broadcast.
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, trayWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance,
                              nullptr);
    if (!window_)
        return false;
    // Stored after creation so windowProcedure can find this object; the destructor destroys the
    // window, so the pointer never outlives the object.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // This is zero when registration fails, and windowProcedure then ignores the broadcast.
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
    // Uses icon resource 1 of the executable, falling back to the stock application icon.
    icon_ = LoadIconW(instance, MAKEINTRESOURCEW(1));
    if (!icon_)
        icon_ = LoadIconW(nullptr, IDI_APPLICATION);
    return true;
}

NOTIFYICONDATAW WindowsNotificationArea::iconData(UINT flags) const
{
    NOTIFYICONDATAW data{};
    // Before Windows 6.0 the shell refuses the larger structure.
    data.cbSize = windowsVersion().atLeast(6, 0) ? sizeof data : NOTIFYICONDATAW_V2_SIZE;
    data.hWnd = window_;
    data.uID = trayIconId;
    data.uFlags = flags;
    data.uCallbackMessage = trayCallback;
    data.hIcon = icon_;
    // The tool tip is cut to fit szTip, with the terminator included.
    copyInto(data.szTip, toolTip_);
    return data;
}

void WindowsNotificationArea::showIcon(std::u16string_view toolTip)
{
    if (!ensureWindow())
        return;
    toolTip_ = toWide(toolTip);
    NOTIFYICONDATAW data = iconData(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    // When the icon is believed present, it is modified first. If that fails (for example, because
    // the shell lost the icon), the code falls through and adds it again.
    if (iconShown_ && Shell_NotifyIconW(NIM_MODIFY, &data))
        return;
    // iconShown_ records only whether the add succeeded, so hideIcon skips the delete when the add
    // did not succeed.
    iconShown_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

void WindowsNotificationArea::hideIcon()
{
    if (!iconShown_)
        return;
    // A delete needs only the window and the id, so no flags are set.
    NOTIFYICONDATAW data = iconData(0);
    Shell_NotifyIconW(NIM_DELETE, &data);
    iconShown_ = false;
}

void WindowsNotificationArea::showBalloon(std::u16string_view title, std::u16string_view text, BalloonIcon icon,
                                          uint32_t milliseconds)
{
    if (!ensureWindow())
        return;
    // The balloon is sent as NIM_MODIFY on the existing icon, so the request fails unless showIcon
    // has added the icon.
    NOTIFYICONDATAW data = iconData(NIF_INFO);
    copyInto(data.szInfoTitle, toWide(title));
    copyInto(data.szInfo, toWide(text));
    // The timeout goes to the shell as given; the time-up event comes separately from startTimer's
    // timer.
    data.uTimeout = milliseconds;
    // Any BalloonIcon value not named here falls through to the information icon.
    data.dwInfoFlags = icon == BalloonIcon::error     ? NIIF_ERROR
                       : icon == BalloonIcon::warning ? NIIF_WARNING
                       : icon == BalloonIcon::none    ? NIIF_NONE
                                                      : NIIF_INFO;
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

void WindowsNotificationArea::startTimer(uint32_t milliseconds)
{
    // Calling SetTimer again with the same id replaces the running timer, so a second call
    // restarts the countdown.
    if (ensureWindow())
        SetTimer(window_, balloonTimerId, milliseconds, nullptr);
}

void WindowsNotificationArea::stopTimer()
{
    // Without a window, no timer can have been started.
    if (window_)
        KillTimer(window_, balloonTimerId);
}

void WindowsSetupWindows::hideSetupWindow()
{
    // A null setupWindow makes both methods do nothing.
    if (setupWindow)
        ShowWindow(setupWindow, SW_HIDE);
}

void WindowsSetupWindows::bringBackSetupWindow(bool restore)
{
    if (!setupWindow)
        return;
    ShowWindow(setupWindow, SW_SHOW);
    // The window is shown and raised first, restored from minimized only when asked through
    // SC_RESTORE, and then given the foreground.
    BringWindowToTop(setupWindow);
    if (restore)
        SendMessageW(setupWindow, WM_SYSCOMMAND, SC_RESTORE, 0);
    SetForegroundWindow(setupWindow);
}

WindowsTaskbarButton::~WindowsTaskbarButton()
{
    // The object is released first, then COM is uninitialized; the uninitialize happens only if
    // available's CoInitializeEx succeeded.
    if (taskbar_)
        taskbar_->Release();
    if (comStarted_)
        CoUninitialize();
}

bool WindowsTaskbarButton::available()
{
    // The work is done once; later calls only report whether the taskbar object was obtained.
    if (tried_)
        return taskbar_ != nullptr;
    tried_ = true;
    // ITaskbarList3 needs Windows 6.1, and below that version COM is not started at all.
    if (!windowsVersion().atLeast(6, 1))
        return false;
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE (COM already initialized on this thread) counts as success and still needs the
    // matching CoUninitialize. A failure such as a different apartment mode leaves comStarted_
    // false.
    comStarted_ = SUCCEEDED(started);
    ITaskbarList3* taskbar = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void**>(&taskbar))))
        return false;
    // HrInit must succeed before any other method of the object is used.
    if (FAILED(taskbar->HrInit())) {
        taskbar->Release();
        return false;
    }
    taskbar_ = taskbar;
    return true;
}

void WindowsTaskbarButton::setProgressState(TaskbarProgress state)
{
    // Nothing happens without the taskbar object or a button window.
    if (!taskbar_ || !button())
        return;
    // The value normal, and any value outside the enumeration, keep TBPF_NORMAL.
    TBPFLAG flag = TBPF_NORMAL;
    switch (state) {
    case TaskbarProgress::indeterminate: flag = TBPF_INDETERMINATE; break;
    case TaskbarProgress::error: flag = TBPF_ERROR; break;
    case TaskbarProgress::paused: flag = TBPF_PAUSED; break;
    case TaskbarProgress::normal: break;
    }
    taskbar_->SetProgressState(button(), flag);
}

void WindowsTaskbarButton::setOverlay(std::u16string_view description)
{
    if (!taskbar_ || !button())
        return;
    // Loads the stock application icon at small-icon size. With LR_SHARED the system owns the
    // handle, so it is not destroyed here.
    const HICON icon = static_cast<HICON>(LoadImageW(nullptr, IDI_APPLICATION, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                     GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    // The description is passed as the overlay's accessibility text.
    taskbar_->SetOverlayIcon(button(), icon, toWide(description).c_str());
}

void WindowsTaskbarButton::removeOverlay()
{
    if (taskbar_ && button())
        taskbar_->SetOverlayIcon(button(), nullptr, nullptr);
}

}  // namespace pellion
