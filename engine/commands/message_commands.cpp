// "MessageBox", "MessageBalloon" and "System Tray": the parameter handling, the
// silent rule, the style and result tables, the tray flags and the taskbar
// state kept in PROGRESSMODE. What is drawn on screen is the seams' business.

#include "engine/commands/message_commands.h"

#include <algorithm>

#include "common/numbers.h"
#include "engine/commands/command_services.h"
#include "engine/script/command_table.h"
#include "engine/script/script_environment.h"
#include "engine/script/statement.h"

namespace pellion {

namespace {

constexpr uint32_t styleIconError = 0x10;
constexpr uint32_t styleOk = 0x00;
constexpr char16_t taskbarContext[] = u"Taskbar State";

struct IconRow {
    uint32_t style;
    TaskDialogIcon taskIcon;
};
// Indexed by the icon code. The question icon has no task dialog form.
constexpr IconRow iconRows[] = {
    {0x40, TaskDialogIcon::information},
    {0x20, TaskDialogIcon::none},
    {0x30, TaskDialogIcon::warning},
    {0x10, TaskDialogIcon::error},
};

struct ButtonRow {
    uint32_t style;
    uint32_t taskButtons;
};
// Indexed by the button code. Abort/Retry/Ignore becomes Cancel/Retry/Close.
constexpr ButtonRow buttonRows[] = {
    {2, taskCancelButton | taskRetryButton | taskCloseButton},
    {0, taskOkButton},
    {1, taskOkButton | taskCancelButton},
    {5, taskRetryButton | taskCancelButton},
    {4, taskYesButton | taskNoButton},
    {3, taskYesButton | taskNoButton | taskCancelButton},
};

// The row count comes from the array, so a code is accepted only in 0 to count-1. With the six
// button rows, codes -1 and 6 both give nullptr.
template <typename Row, size_t count>
const Row* rowOf(const Row (&rows)[count], int64_t code)
{
    return code >= 0 && code < static_cast<int64_t>(count) ? &rows[code] : nullptr;
}

}  // namespace

// Looks up both codes and records whether each was found before putting in the defaults, because
// the defaults would hide the miss. Example: icon 3 and button 4 give style 0x10|4 = 0x14, the
// error icon, and Yes/No. Icon 9 gives style 0x00 and no icon.
MessageForm messageForm(int64_t iconCode, int64_t buttonCode)
{
    // The defaults are what MessageBoxW shows for a style of 0: no icon, OK.
    constexpr IconRow noIcon{0x00, TaskDialogIcon::none};
    constexpr int okButtonCode = 1;
    const IconRow* icon = rowOf(iconRows, iconCode);
    const ButtonRow* buttons = rowOf(buttonRows, buttonCode);
    MessageForm form;
    form.knownIcon = icon != nullptr;
    form.knownButtons = buttons != nullptr;
    if (!icon)
        icon = &noIcon;
    if (!buttons) {
        buttons = &buttonRows[okButtonCode];
        // The button code is reset to the OK row's code, so that form.buttonCode always matches
        // the buttons shown and always fits the int cast below, even for a huge script value.
        buttonCode = okButtonCode;
    }
    form.style = icon->style | buttons->style;
    form.icon = icon->taskIcon;
    form.taskButtons = buttons->taskButtons;
    form.buttonCode = static_cast<int>(buttonCode);
    return form;
}

// Task dialogs report OK, Retry, Yes and No with the same values as the classic box, so those pass
// through. Only button code 0 (Abort/Retry/Ignore shown as Cancel/Retry/Close) turns Cancel into
// Abort. Close always becomes Ignore. An id of 0 (no button pressed) and any other id give
// nothing.
std::optional<int> taskDialogAnswer(int buttonId, int buttonCode)
{
    switch (buttonId) {
    case answerOk:
    case answerRetry:
    case answerYes:
    case answerNo:
        return buttonId;
    case answerCancel:
        return buttonCode == 0 ? answerAbort : answerCancel;
    case taskCloseId:
        return answerIgnore;
    default:
        return std::nullopt;
    }
}

// The words are in answer order, so answer n is words[n-1]. For example, 6 (answerYes) gives
// "YES".
std::optional<std::u16string> resultWord(int answer)
{
    static const char16_t* const words[] = {u"OK", u"CANCEL", u"ABORT", u"RETRY", u"IGNORE", u"YES", u"NO"};
    if (answer < answerOk || answer > answerNo)
        return std::nullopt;
    return std::u16string(words[answer - 1]);
}

uint32_t balloonMilliseconds(int64_t seconds)
{
    // Clamping before the multiplication keeps the product within 10000 to 30000. Seconds of 5 or
    // -3 give 10000, and 45 gives 30000.
    return static_cast<uint32_t>(std::clamp<int64_t>(seconds, 10, 30) * 1000);
}

std::optional<BalloonIcon> balloonIcon(int64_t code)
{
    static constexpr BalloonIcon icons[] = {BalloonIcon::information, BalloonIcon::warning, BalloonIcon::error};
    const BalloonIcon* icon = rowOf(icons, code);
    // Codes 0 to 2 pick information, warning or error. Any other code, 3 included, gives nothing,
    // and the caller then uses BalloonIcon::none.
    return icon ? std::optional<BalloonIcon>(*icon) : std::nullopt;
}

TaskbarProgress taskbarProgressOf(std::u16string_view progressMode)
{
    if (progressMode == u"MARQUEE")
        return TaskbarProgress::indeterminate;
    if (progressMode == u"ERROR")
        return TaskbarProgress::error;
    if (progressMode == u"PAUSE")
        return TaskbarProgress::paused;
    // Any other value, the empty string included, means a normal progress state.
    return TaskbarProgress::normal;
}

MessageCenter::MessageCenter(MessageDisplay& display, NotificationArea& tray, TaskbarButton& taskbar,
                             SetupWindows& windows)
    : display_(display), tray_(tray), taskbar_(taskbar), windows_(windows)
{
    // The center registers itself for the tray's click and timer events. The four seams are held
    // by reference, so they must outlive the center.
    tray_.connect(*this);
}

std::optional<int> MessageCenter::show(const MessageForm& form)
{
    const WindowHandle owner = windows_.currentDialog();
    // A task dialog is tried first. The classic box is used only when the seam cannot show a task
    // dialog at all. A task dialog closed with id 0 gives no answer and is not asked again.
    if (display_.taskDialogs())
        if (const auto pressed = display_.taskDialog(owner, form))
            return taskDialogAnswer(*pressed, form.buttonCode);
    int answer = display_.messageBox(owner, form);
    // The owner may be gone (or refuse); the question is still asked.
    if (answer == 0 && owner != 0)
        answer = display_.messageBox(0, form);
    if (answer < answerOk || answer > answerNo)
        return std::nullopt;
    return answer;
}

void MessageCenter::pauseTaskbar(EngineVariables& variables, bool error)
{
    if (!taskbar_.available())
        return;
    // Only the first pause saves the value. Example: PROGRESSMODE "MARQUEE", then a balloon pauses
    // (saved "MARQUEE"), then a MessageBox pauses again and keeps that save. The box's restore
    // puts "MARQUEE" back and clears the save, so the later balloon timer restores nothing.
    if (!savedProgressMode_)
        savedProgressMode_ = variables.GetVariable(u"PROGRESSMODE");
    variables.SetVariable(u"PROGRESSMODE", error ? u"ERROR" : u"PAUSE", taskbarContext);
    taskbar_.setProgressState(taskbarProgressOf(variables.GetVariable(u"PROGRESSMODE")));
}

void MessageCenter::restoreTaskbar(EngineVariables& variables)
{
    // Without a saved value there is nothing to undo. This also makes a second restore a no-op.
    if (!taskbar_.available() || !savedProgressMode_)
        return;
    variables.SetVariable(u"PROGRESSMODE", *savedProgressMode_, taskbarContext);
    savedProgressMode_.reset();
    taskbar_.setProgressState(taskbarProgressOf(variables.GetVariable(u"PROGRESSMODE")));
}

void MessageCenter::showBalloon(EngineVariables& variables, std::u16string_view title, std::u16string_view text,
                                BalloonIcon icon, uint32_t milliseconds)
{
    tray_.showIcon(variables.GetVariable(u"TITLE"));
    pauseTaskbar(variables, false);
    // The variable store is kept so that balloonTimeUp, which arrives later as a tray event, can
    // restore PROGRESSMODE there. The pointer stays set until exitSteps.
    timerVariables_ = &variables;
    tray_.startTimer(milliseconds);
    tray_.showBalloon(title, text, icon, milliseconds);
}

void MessageCenter::showTrayIcon(std::u16string_view title)
{
    tray_.showIcon(title);
    if (taskbar_.available())
        taskbar_.setOverlay(title);
}

// The flags act in a fixed order: hide, show icon, bring back, remove icon. With hide and bring
// back both set, the window is hidden and then returned, and the icon stays. In a silent run, hide
// still hides the window but shows no icon.
void MessageCenter::systemTray(std::u16string_view title, bool silent, bool hide, bool showIcon, bool bringBack,
                               bool removeIcon)
{
    // The overlay marks a window that sits in the notification area, so it
    // goes whenever the window comes back.
    const auto comeBack = [&] {
        if (taskbar_.available())
            taskbar_.removeOverlay();
        windows_.bringBackSetupWindow(true);
        inTray_ = false;
    };
    if (hide) {
        if (!silent)
            showTrayIcon(title);
        windows_.hideSetupWindow();
        inTray_ = true;
    }
    if (showIcon && !silent)
        showTrayIcon(title);
    if (bringBack)
        comeBack();
    if (removeIcon) {
        tray_.hideIcon();
        comeBack();
    }
}

void MessageCenter::iconClicked()
{
    // An icon shown without hiding the window only brings the window forward, without restoring
    // it. Coming out of the tray clears the flag and the overlay, shows the waiting dialog and
    // restores the window.
    if (!inTray_) {
        windows_.bringBackSetupWindow(false);
        return;
    }
    inTray_ = false;
    if (taskbar_.available())
        taskbar_.removeOverlay();
    windows_.showWaitingDialog();
    windows_.bringBackSetupWindow(true);
}

void MessageCenter::balloonTimeUp()
{
    tray_.stopTimer();
    if (timerVariables_)
        restoreTaskbar(*timerVariables_);
}

void MessageCenter::exitSteps()
{
    tray_.stopTimer();
    // Once the pointer is cleared, a later balloonTimeUp stops the timer but restores nothing.
    timerVariables_ = nullptr;
    tray_.hideIcon();
}

namespace {

void messageBox(Statement& st, MessageCenter& center)
{
    const auto title = st.translatedExpanded(1, 1);
    const auto text = st.translatedExpanded(2, 2);
    const auto iconCode = st.number(3);
    const auto buttonCode = st.number(4);
    // A code outside its table only changes the look: the message is still
    // shown (or, silently, not), and the run goes on.
    MessageForm form = messageForm(iconCode, buttonCode);
    ScriptEnvironment& environment = st.environment();
    if (!form.knownIcon)
        environment.trace.line(u"MessageBox: icon code " + formatInt(iconCode) + u" is unknown, no icon is shown");
    if (!form.knownButtons)
        environment.trace.line(u"MessageBox: button code " + formatInt(buttonCode)
                               + u" is unknown, OK is shown and no answer is stored");
    // The unknown-code traces are written even in a silent run. A silent run then stops here, so
    // it shows nothing and stores no result.
    if (environment.settings.silent)
        return;
    form.title = title;
    form.text = text;
    form.caption = environment.messageBoxCaption();
    EngineVariables& variables = environment.variables;
    // The taskbar shows the error state only for the error icon with the OK button alone
    // (0x10|0x00). Icon 3 with Yes/No gives style 0x14 and so only a pause.
    center.pauseTaskbar(variables, form.style == (styleIconError | styleOk));
    const auto answer = center.show(form);
    // This restore runs whether or not a button was chosen, so the taskbar never stays paused
    // after the message.
    center.restoreTaskbar(variables);
    // Buttons the script did not ask for give no answer it could test.
    if (st.raw(5).empty() || !form.knownButtons)
        return;
    const auto result = st.resultName(5);
    // A dialog closed without choosing a button stores nothing.
    if (const auto word = answer ? resultWord(*answer) : std::nullopt)
        st.store(result, *word);
}

void messageBalloon(Statement& st, MessageCenter& center)
{
    const auto title = st.translatedExpanded(1, 1);
    const auto text = st.translatedExpanded(2, 2);
    const auto iconCode = st.number(3);
    // The balloon time is brought into range before the silent check, so a silent run still
    // evaluates the fourth parameter.
    const auto milliseconds = balloonMilliseconds(st.number(4));
    const auto icon = balloonIcon(iconCode);
    ScriptEnvironment& environment = st.environment();
    if (!icon)
        environment.trace.line(u"MessageBalloon: icon code " + formatInt(iconCode) + u" is unknown, no icon is shown");
    if (environment.settings.silent)
        return;
    center.showBalloon(environment.variables, title, text, icon.value_or(BalloonIcon::none), milliseconds);
}

// Each flag counts only as the exact word "TRUE".
bool exactlyTrue(const Statement& st, int k)
{
    return st.raw(k) == u"TRUE";
}

void systemTray(Statement& st, MessageCenter& center)
{
    const bool hide = exactlyTrue(st, 1);
    const bool showIcon = exactlyTrue(st, 2);
    const bool bringBack = exactlyTrue(st, 3);
    const bool removeIcon = exactlyTrue(st, 4);
    ScriptEnvironment& environment = st.environment();
    // The TITLE variable becomes the icon's tooltip and the overlay's description.
    center.systemTray(environment.variables.GetVariable(u"TITLE"), environment.settings.silent, hide, showIcon,
                      bringBack, removeIcon);
}

// Seams for a run without a user interface: nothing is shown and no button
// is ever chosen.
struct NoMessages : MessageDisplay, NotificationArea, TaskbarButton {
    bool taskDialogs() override { return false; }
    int messageBox(WindowHandle, const MessageForm&) override { return 0; }
    std::optional<int> taskDialog(WindowHandle, const MessageForm&) override { return std::nullopt; }
    void connect(TrayEvents&) override {}
    void showIcon(std::u16string_view) override {}
    void hideIcon() override {}
    void showBalloon(std::u16string_view, std::u16string_view, BalloonIcon, uint32_t) override {}
    void startTimer(uint32_t) override {}
    void stopTimer() override {}
    bool available() override { return false; }
    void setProgressState(TaskbarProgress) override {}
    void setOverlay(std::u16string_view) override {}
    void removeOverlay() override {}

    // windows is declared before center, so it is built first. The three base seams passed as
    // *this are built before any member.
    SetupWindows windows;
    MessageCenter center{*this, *this, *this, windows};
};

}  // namespace

// The handlers hold the center by reference, so the center must outlive the command table.
void registerMessageCommands(CommandTable& commands, MessageCenter& center)
{
    commands.add(u"MessageBox", [&center](Statement& st) { messageBox(st, center); });
    commands.add(u"MessageBalloon", [&center](Statement& st) { messageBalloon(st, center); });
    commands.add(u"System Tray", [&center](Statement& st) { systemTray(st, center); });
}

void registerMessageCommands(CommandTable& commands, CommandServices& services)
{
    // Without a center the parameters are still checked; nothing is shown.
    const auto withCenter = [&services](void (*command)(Statement&, MessageCenter&)) {
        // services.messages is read on each statement, not at registration. A center set after
        // registration is therefore used.
        return [&services, command](Statement& st) {
            if (MessageCenter* center = services.messages) {
                command(st, *center);
                return;
            }
            // A fresh NoMessages is made for each statement, so its in-tray flag and saved
            // PROGRESSMODE do not carry over to the next one.
            NoMessages none;
            command(st, none.center);
        };
    };
    commands.add(u"MessageBox", withCenter(messageBox));
    commands.add(u"MessageBalloon", withCenter(messageBalloon));
    commands.add(u"System Tray", withCenter(systemTray));
}

}  // namespace pellion
