// Task dialogs for the native engine's questions.

#include "engine/install/native/native_prompts_windows.h"

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include "common/wide.h"

namespace pellion {

namespace {

// Ids of the two extra task-dialog buttons; they differ from the IDYES, IDNO and IDCANCEL values
// the common buttons and the message box return, so answerOf can tell all five apart.
constexpr int yesToAllId = 101;
constexpr int noToAllId = 102;

using TaskDialogIndirectCall = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// Finds TaskDialogIndirect at run time rather than linking to it: comctl32 is loaded if it is not
// already in the process, and a null result (no module or no such export) sends ask to the message
// box.
TaskDialogIndirectCall taskDialogIndirect()
{
    HMODULE module = GetModuleHandleW(L"comctl32.dll");
    if (!module)
        module = LoadLibraryW(L"comctl32.dll");
    return module ? reinterpret_cast<TaskDialogIndirectCall>(
                        reinterpret_cast<void*>(GetProcAddress(module, "TaskDialogIndirect")))
                  : nullptr;
}

// The answer a pressed button (of the task dialog or the message box) gives;
// closing the window counts as Cancel.
PromptAnswer answerOf(int pressed)
{
    switch (pressed) {
    case IDYES:
        return PromptAnswer::yes;
    case IDNO:
        return PromptAnswer::no;
    case yesToAllId:
        return PromptAnswer::yesToAll;
    case noToAllId:
        return PromptAnswer::noToAll;
    default:
        return PromptAnswer::cancel;
    }
}

}  // namespace

// The task dialog is tried first; only when it cannot be found or its call fails does a
// Yes/No/Cancel message box ask instead, so Yes to All and No to All can only come from the task
// dialog.
PromptAnswer WindowsNativePrompts::ask(std::u16string_view caption, std::u16string_view text, bool errorIcon)
{
    const std::wstring wideCaption = toWide(caption);
    const std::wstring wideText = toWide(text);
    HWND owner = GetActiveWindow();
    if (const auto show = taskDialogIndirect()) {
        const TASKDIALOG_BUTTON buttons[] = {{yesToAllId, L"Yes to &All"}, {noToAllId, L"No to A&ll"}};
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof(config);
        config.hwndParent = owner;
        // Lets Escape and the close button end the dialog with IDCANCEL, which answerOf maps to
        // cancel.
        config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
        config.dwCommonButtons = TDCBF_YES_BUTTON | TDCBF_NO_BUTTON | TDCBF_CANCEL_BUTTON;
        config.pszWindowTitle = wideCaption.c_str();
        config.pszMainIcon = errorIcon ? TD_ERROR_ICON : TD_WARNING_ICON;
        config.pszContent = wideText.c_str();
        config.cButtons = 2;
        config.pButtons = buttons;
        config.nDefaultButton = IDYES;
        int pressed = 0;
        if (SUCCEEDED(show(&config, &pressed, nullptr, nullptr)))
            return answerOf(pressed);
    }
    const UINT style = MB_YESNOCANCEL | MB_DEFBUTTON1 | (errorIcon ? MB_ICONERROR : MB_ICONWARNING);
    return answerOf(MessageBoxW(owner, wideText.c_str(), wideCaption.c_str(), style));
}

std::optional<std::u16string> browseForFolder(std::u16string_view title)
{
    const std::wstring text = toWide(title);
    BROWSEINFOW browse{};
    browse.hwndOwner = GetActiveWindow();
    browse.lpszTitle = text.c_str();
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    // A null item list means the user cancelled.
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
    if (!chosen)
        return std::nullopt;
    wchar_t path[MAX_PATH] = {};
    // The item list is freed whether or not it has a file-system path; a selection without one
    // also gives nothing.
    const bool found = SHGetPathFromIDListW(chosen, path);
    CoTaskMemFree(chosen);
    if (!found)
        return std::nullopt;
    return fromWide(path);
}

}  // namespace pellion
