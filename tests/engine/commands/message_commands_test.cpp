// "MessageBox", "MessageBalloon" and "System Tray" over fake windows: the
// result word of every button under both message forms, the silent rule, the
// codes that are no numbers and those outside the tables, the balloon's time
// and icon, the order of the tray flags, the taskbar state kept in
// PROGRESSMODE and the icon's removal at the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "command_fixture.h"
#include "common/text.h"
#include "engine/commands/message_commands.h"

using namespace pellion;
using namespace pellion::testing;

namespace {

constexpr int idOk = 1, idCancel = 2, idRetry = 4, idYes = 6, idNo = 7, idClose = 8;

// Every seam at once; each call leaves a line in `calls`.
struct FakeMessages : MessageDisplay, NotificationArea, TaskbarButton, SetupWindows {
    // When false, taskDialogs() reports none, and the tests then expect a "box:" call and a
    // classic answer code instead of a task dialog.
    bool taskDialogsOn = true;
    // When true, taskDialog() returns nullopt without recording anything, so any form or call seen
    // afterwards comes from the classic messageBox.
    bool taskDialogMissing = false;
    bool taskbarOn = true;
    // Handed out by currentDialog(); it shows up as the owner in the "box:<owner>" or
    // "task:<owner>" line.
    WindowHandle dialog = 0;
    // Read front first by next(); once the deque is empty every further message gets 0, which the
    // tests read as a message closed without a button.
    std::deque<int> answers;  // pressed button ids or box answers, in turn
    // One line per seam call, in call order, as "kind:detail"; tests compare whole sequences, so
    // the order of entries matters.
    std::vector<std::string> calls;
    // Each form handed to either dialog kind, so its size counts the messages actually put up.
    std::vector<MessageForm> forms;
    // Holds one PROGRESSMODE snapshot per message, taken at the moment the dialog was shown. It
    // stays empty while `store` is null.
    std::vector<std::u16string> progressModesWhileUp;
    const TVariableManager* store = nullptr;
    // Filled in by connect(). Tests call balloonTimeUp() and iconClicked() through it to stand in
    // for the window messages.
    TrayEvents* events = nullptr;

    // Pops the next scripted answer. An empty deque gives 0 rather than an error, so a test that
    // sets no answers still runs.
    int next()
    {
        if (answers.empty())
            return 0;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Shared by both dialog kinds: logs the kind and owner, keeps the form, and snapshots
    // PROGRESSMODE so a test can see the taskbar word that was in force while the message was up.
    void shown(const char* kind, WindowHandle owner, const MessageForm& form)
    {
        calls.push_back(std::string(kind) + ":" + std::to_string(owner));
        forms.push_back(form);
        if (store)
            progressModesWhileUp.push_back(store->GetItem(u"PROGRESSMODE"));
    }

    bool taskDialogs() override { return taskDialogsOn; }
    int messageBox(WindowHandle owner, const MessageForm& form) override
    {
        shown("box", owner, form);
        return next();
    }
    // A nullopt result stands for a system with no task dialog at all, which is a different case
    // from taskDialogsOn being false.
    std::optional<int> taskDialog(WindowHandle owner, const MessageForm& form) override
    {
        if (taskDialogMissing)
            return std::nullopt;
        shown("task", owner, form);
        return next();
    }

    void connect(TrayEvents& to) override { events = &to; }
    void showIcon(std::u16string_view toolTip) override { calls.push_back("icon:" + toUtf8(toolTip)); }
    void hideIcon() override { calls.push_back("hideIcon"); }
    void showBalloon(std::u16string_view title, std::u16string_view text, BalloonIcon icon,
                     uint32_t milliseconds) override
    {
        // Joins title, text, the icon's enum number and the milliseconds with "|". The balloon
        // tests build exactly this string to search for.
        calls.push_back("balloon:" + toUtf8(title) + "|" + toUtf8(text) + "|" + std::to_string(static_cast<int>(icon))
                        + "|" + std::to_string(milliseconds));
    }
    void startTimer(uint32_t milliseconds) override { calls.push_back("timer:" + std::to_string(milliseconds)); }
    void stopTimer() override { calls.push_back("stopTimer"); }

    bool available() override { return taskbarOn; }
    void setProgressState(TaskbarProgress state) override
    {
        // Indexed by the enum's numeric value, so this order has to match TaskbarProgress's
        // enumerators for the logged names to be right.
        static const char* const names[] = {"normal", "indeterminate", "error", "paused"};
        calls.push_back(std::string("progress:") + names[static_cast<int>(state)]);
    }
    void setOverlay(std::u16string_view description) override { calls.push_back("overlay:" + toUtf8(description)); }
    void removeOverlay() override { calls.push_back("noOverlay"); }

    WindowHandle currentDialog() override { return dialog; }
    void hideSetupWindow() override { calls.push_back("hideWindow"); }
    // A restore of true logs "restoreWindow" and false logs "showWindow", which is how the
    // tray-click test tells the first click from the second.
    void bringBackSetupWindow(bool restore) override { calls.push_back(restore ? "restoreWindow" : "showWindow"); }
    void showWaitingDialog() override { calls.push_back("waitingDialog"); }

    // Declared after the other fields, so their defaults are already in place when it is built.
    // Had it come before `events`, that field's nullptr default would run after any connect() made
    // while the center is being constructed. The one object serves as all four seams.
    MessageCenter center{*this, *this, *this, *this};
};

// A run of the built-in commands whose services carry the fake center, as
// the engine's own run carries the Windows one.
struct MessageRun {
    explicit MessageRun(const ScriptBuilder& script) : run(script)
    {
        // Without this the commands would run without any message center, the case the last test
        // checks.
        run.services.messages = &fakes.center;
        // Lets shown() snapshot PROGRESSMODE from the same store the script writes to.
        fakes.store = &run.script.store;
    }
    // Runs the script; `calls` then holds what it asked, without the exit
    // steps that end every run (the timer stopped, the icon removed).
    MessageRun& go()
    {
        // Drops anything logged while the fixture was being set up, so only this run's calls
        // remain.
        fakes.calls.clear();
        run.run();
        // The exit steps in their expected order: the timer is stopped first, then the icon is
        // removed.
        const std::vector<std::string> exitSteps{"stopTimer", "hideIcon"};
        auto& calls = fakes.calls;
        // A run that shows nothing still ends with these two calls, so stripping them leaves
        // `calls` empty, as the silent test expects. If they are missing the test is marked
        // failed, but go() still returns so the test's own checks run.
        if (calls.size() >= 2 && std::equal(exitSteps.begin(), exitSteps.end(), calls.end() - 2))
            calls.resize(calls.size() - 2);
        else
            ADD_FAILURE() << "the run's exit steps left the tray icon";
        return *this;
    }
    std::u16string variable(const char16_t* name) const { return run.variable(name); }
    const std::vector<std::u16string>& errors() const { return run.script.host.errors; }

    // Declared before `run`, so members are destroyed in reverse order and `run`, which holds a
    // pointer to fakes.center, is destroyed first.
    FakeMessages fakes;
    CommandRun run;
};

// Presets ANSWER to "before" and then asks one question. The preset lets a test tell "nothing
// stored" apart from a variable that was never there.
ScriptBuilder askInto(const std::string& iconCode, const std::string& buttonCode, const std::string& result = "ANSWER")
{
    ScriptBuilder script;
    script.add("Set Variable", {"ANSWER", "before"}).add("MessageBox", {"Question", "Go on?", iconCode, buttonCode, result});
    return script;
}

TEST(MessageBoxAnswers, EveryTaskDialogButtonStoresItsWord)
{
    const struct {
        const char* buttonCode;
        int pressed;
        const char16_t* word;
    } cases[] = {
        {"0", idCancel, u"ABORT"},   // the Abort role under button code 0
        {"0", idRetry, u"RETRY"},
        {"0", idClose, u"IGNORE"},   // the Ignore role under button code 0
        {"1", idOk, u"OK"},
        {"2", idOk, u"OK"},
        {"2", idCancel, u"CANCEL"},
        {"3", idRetry, u"RETRY"},
        {"3", idCancel, u"CANCEL"},
        {"4", idYes, u"YES"},
        {"4", idNo, u"NO"},
        {"5", idYes, u"YES"},
        {"5", idNo, u"NO"},
        {"5", idCancel, u"CANCEL"},
        {"1", 0, u"before"},         // closed without a button: nothing stored
        {"1", 99, u"before"},
    };
    // Each case gets a fresh run, so answers, forms and variables from one case cannot leak into
    // the next.
    for (const auto& c : cases) {
        MessageRun run(askInto("0", c.buttonCode));
        // Answer 0 stands for a dialog closed without any button, and 99 for an id outside the
        // code's button set. Both leave ANSWER at "before".
        run.fakes.answers = {c.pressed};
        run.go();
        EXPECT_EQ(run.variable(u"ANSWER"), c.word) << c.buttonCode << " " << c.pressed;
        // Exactly one form shows the task dialog was asked once, with no classic fallback.
        ASSERT_EQ(run.fakes.forms.size(), 1u);
        EXPECT_TRUE(run.errors().empty());
    }
}

TEST(MessageBoxAnswers, EveryClassicAnswerStoresItsWord)
{
    // Indexed by answer - 1, so the classic answers 1 to 7 map onto the words in this order.
    const char16_t* const words[] = {u"OK", u"CANCEL", u"ABORT", u"RETRY", u"IGNORE", u"YES", u"NO"};
    for (int answer = 1; answer <= 7; ++answer) {
        MessageRun run(askInto("1", "0"));
        run.fakes.taskDialogsOn = false;
        run.fakes.answers = {answer};
        run.go();
        EXPECT_EQ(run.variable(u"ANSWER"), words[answer - 1]) << answer;
        // The box is calls[1] because the taskbar state set just before the message takes
        // calls[0]. The owner is 0 because `dialog` was left at 0.
        EXPECT_EQ(run.fakes.calls[1], "box:0");
    }
}

TEST(MessageBoxForms, CodesGiveTheClassicStyleAndTheTaskDialogButtons)
{
    const struct {
        int icon, buttons;
        uint32_t style;
        TaskDialogIcon taskIcon;
        uint32_t taskButtons;
    } cases[] = {
        {0, 0, 0x42, TaskDialogIcon::information, taskCancelButton | taskRetryButton | taskCloseButton},
        {1, 1, 0x20, TaskDialogIcon::none, taskOkButton},
        {2, 2, 0x31, TaskDialogIcon::warning, taskOkButton | taskCancelButton},
        {3, 3, 0x15, TaskDialogIcon::error, taskRetryButton | taskCancelButton},
        {0, 4, 0x44, TaskDialogIcon::information, taskYesButton | taskNoButton},
        {3, 5, 0x13, TaskDialogIcon::error, taskYesButton | taskNoButton | taskCancelButton},
    };
    for (const auto& c : cases) {
        // Built directly by messageForm, without a script run.
        const MessageForm form = messageForm(c.icon, c.buttons);
        EXPECT_TRUE(form.knownIcon && form.knownButtons) << c.icon << c.buttons;
        // The style is the icon part combined with the buttons part. For example {2,2} gives 0x31,
        // while {2,-1} in the next test gives 0x30 and {4,2} gives 0x01.
        EXPECT_EQ(form.style, c.style) << c.icon << c.buttons;
        EXPECT_EQ(form.icon, c.taskIcon) << c.icon << c.buttons;
        EXPECT_EQ(form.taskButtons, c.taskButtons) << c.icon << c.buttons;
    }
}

TEST(MessageBoxForms, ACodeOutsideItsTableTakesTheDefaultLook)
{
    const struct {
        int64_t icon, buttons;
        bool knownIcon, knownButtons;
        uint32_t style;
        TaskDialogIcon taskIcon;
        uint32_t taskButtons;
        // The code the answer is later read under. Unknown buttons fall back to 1, the OK-only
        // set, which matches the taskOkButton expected in those rows.
        int buttonCode;
    } cases[] = {
        {-1, 4, false, true, 0x04, TaskDialogIcon::none, taskYesButton | taskNoButton, 4},
        {4, 2, false, true, 0x01, TaskDialogIcon::none, taskOkButton | taskCancelButton, 2},
        {2, -1, true, false, 0x30, TaskDialogIcon::warning, taskOkButton, 1},
        {3, 6, true, false, 0x10, TaskDialogIcon::error, taskOkButton, 1},
        {9, 9, false, false, 0x00, TaskDialogIcon::none, taskOkButton, 1},
        {int64_t(1) << 40, -(int64_t(1) << 40), false, false, 0x00, TaskDialogIcon::none, taskOkButton, 1},
    };
    // The last row uses values far outside int range; they are expected to stay unknown rather
    // than being cut down into a table code.
    for (const auto& c : cases) {
        const MessageForm form = messageForm(c.icon, c.buttons);
        EXPECT_EQ(form.knownIcon, c.knownIcon) << c.icon << " " << c.buttons;
        EXPECT_EQ(form.knownButtons, c.knownButtons) << c.icon << " " << c.buttons;
        EXPECT_EQ(form.style, c.style) << c.icon << " " << c.buttons;
        EXPECT_EQ(form.icon, c.taskIcon) << c.icon << " " << c.buttons;
        EXPECT_EQ(form.taskButtons, c.taskButtons) << c.icon << " " << c.buttons;
        EXPECT_EQ(form.buttonCode, c.buttonCode) << c.icon << " " << c.buttons;
    }
}

TEST(MessageBoxForms, TaskDialogCarriesTheEngineCaptionAndTheExpandedTexts)
{
    const struct {
        const char* logo;
        const char16_t* caption;
    } cases[] = {{"", u"Dorvane - Vantrel Wizard"}, {"true", u"Dorvane"}};
    // The two rows differ only in QUAVLOGO: empty gives the caption with the wizard suffix, and
    // "true" gives the bare title.
    for (const auto& c : cases) {
        ScriptBuilder script;
        script.add("Set Variable", {"TITLE", "Dorvane"})
            .add("Set Variable", {"QUAVLOGO", c.logo})
            .add("MessageBox", {"$TITLE$ Setup", "Line one$NEWLINE$line two", "2", "1", ""});
        MessageRun run(script);
        run.fakes.answers = {idOk};
        run.go();
        ASSERT_EQ(run.fakes.forms.size(), 1u);
        EXPECT_EQ(run.fakes.forms[0].caption, c.caption);
        EXPECT_EQ(run.fakes.forms[0].title, u"Dorvane Setup");
        // Both title and text are expanded, and $NEWLINE$ becomes a CR LF pair.
        EXPECT_EQ(run.fakes.forms[0].text, u"Line one\r\nline two");
    }
}

TEST(MessageBoxOwner, AClassicBoxThatCannotBeShownForItsOwnerIsShownWithoutOne)
{
    MessageRun run(askInto("0", "2"));
    run.fakes.taskDialogsOn = false;
    // Gives the classic box an owner, so the first call is logged as "box:77".
    run.fakes.dialog = 77;
    // The first 0 answers the owned box; it is taken as the box failing to show, so a second box
    // with owner 0 asks again and its idCancel is what gets stored.
    run.fakes.answers = {0, idCancel};
    run.go();
    EXPECT_EQ(run.variable(u"ANSWER"), u"CANCEL");
    const std::vector<std::string> boxes{"box:77", "box:0"};
    // Starts at calls[1] to skip the taskbar state set before the message.
    EXPECT_EQ(std::vector<std::string>(run.fakes.calls.begin() + 1, run.fakes.calls.begin() + 3), boxes);
}

TEST(MessageBoxOwner, WithoutAnyTaskDialogTheClassicBoxAsks)
{
    MessageRun run(askInto("0", "4"));
    run.fakes.taskDialogMissing = true;
    run.fakes.dialog = 77;
    run.fakes.answers = {idNo};
    run.go();
    EXPECT_EQ(run.variable(u"ANSWER"), u"NO");
    ASSERT_EQ(run.fakes.forms.size(), 1u);
    // Icon 0 with buttons 4 has style 0x44 in the forms table, so the classic box received the
    // same form the task dialog would have.
    EXPECT_EQ(run.fakes.forms[0].style, 0x44u);
}

TEST(MessageBoxResult, SilentRunShowsNothingAndKeepsThePreviousValue)
{
    ScriptBuilder script;
    script.add("Set Variable", {"ANSWER", "before"})
        .add("Set Variable", {"SILENT", "TRUE"})
        .add("MessageBox", {"Question", "Go on?", "3", "1", "ANSWER"})
        .add("MessageBox", {"Question", "Go on?", "3", "1", "FRESH"})
        .add("MessageBalloon", {"Note", "Text", "0", "10"});
    MessageRun run(script);
    run.fakes.answers = {idOk};
    run.go();
    // With SILENT set, neither MessageBox stores anything: ANSWER keeps its value and FRESH is
    // never created.
    EXPECT_EQ(run.variable(u"ANSWER"), u"before");
    EXPECT_FALSE(run.run.script.store.Exists(u"FRESH"));
    // Not even the taskbar state or the tray icon is touched, which also leaves PROGRESSMODE
    // unset, as the next line checks.
    EXPECT_TRUE(run.fakes.calls.empty());
    EXPECT_EQ(run.variable(u"PROGRESSMODE"), u"");
}

TEST(MessageBoxResult, EmptyResultParameterShowsTheMessageAndStoresNothing)
{
    // A baseline run that only records, to count the variables any run creates.
    ScriptBuilder without;
    without.add("Record", {"x"});
    MessageRun plain(without);
    plain.go();
    ScriptBuilder script;
    script.add("MessageBox", {"Question", "Go on?", "0", "1", ""}).add("Record", {"x"});
    MessageRun run(script);
    run.fakes.answers = {idOk};
    run.go();
    EXPECT_EQ(run.fakes.forms.size(), 1u);
    // Equal counts show the MessageBox with an empty result parameter added no variable.
    EXPECT_EQ(run.run.script.store.Count(), plain.run.script.store.Count());
}

TEST(MessageBoxResult, ResultVariableIsCreatedInUpperCase)
{
    // The result name is given in lower case here.
    MessageRun run(askInto("0", "1", "fresh"));
    run.fakes.answers = {idOk};
    run.go();
    EXPECT_EQ(run.variable(u"FRESH"), u"OK");
    std::vector<std::u16string> names;
    // ListNames checks the name as it is stored, not only as it is looked up.
    run.run.script.store.ListNames(names);
    EXPECT_NE(std::find(names.begin(), names.end(), u"FRESH"), names.end());
}

TEST(MessageCodes, CodesThatAreNoNumbersEndTheRunWithTheRuntimeError)
{
    const struct {
        const char* command;
        std::vector<std::string> parameters;
    } cases[] = {
        {"MessageBox", {"T", "X", "zero", "1", "ANSWER"}},
        {"MessageBox", {"T", "X", "0", "", "ANSWER"}},
        {"MessageBalloon", {"T", "X", "0", "ten"}},
        {"MessageBalloon", {"T", "X", "one", "10"}},
    };
    for (const auto& c : cases) {
        // Each bad code is tried both in a normal run and in a silent one.
        for (const bool silent : {false, true}) {
            ScriptBuilder script;
            script.add("Set Variable", {"SILENT", silent ? "TRUE" : "FALSE"})
                .add(c.command, c.parameters)
                .add("Record", {"after"});
            MessageRun run(script);
            run.fakes.answers = {idOk};
            run.go();
            // The Record after the bad command never ran, so the run ended at that command.
            EXPECT_TRUE(run.run.script.recorded.empty()) << c.command << " " << c.parameters[2];
            // The runtime error reaches the host only when the run is not silent; a silent run
            // still ends.
            EXPECT_EQ(run.errors().size(), silent ? 0u : 1u) << c.command << " " << c.parameters[2];
            EXPECT_TRUE(run.fakes.forms.empty());
            // Empty because this script never sets ANSWER, so no partial result was written.
            EXPECT_EQ(run.variable(u"ANSWER"), u"");
        }
    }
}

// Whether a trace line holds the text.
bool traced(const MessageRun& run, const std::string& text)
{
    const auto lines = run.run.script.traceLines();
    // Matches the text anywhere inside any trace line.
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

TEST(MessageCodes, CodesOutsideTheTablesShowTheDefaultLookTraceAndTheRunGoesOn)
{
    const struct {
        std::string icon, buttons;
        int pressed;
        const char* stored;  // ANSWER afterwards; it held "before"
        const char* traceText;
    } cases[] = {
        // An unknown icon: the message keeps its buttons and its answer.
        {"4", "4", idYes, "YES", "icon code 4 is unknown"},
        {"-1", "1", idOk, "OK", "icon code -1 is unknown"},
        // Unknown buttons: OK alone, and no answer the script could mistake.
        {"0", "6", idOk, "before", "button code 6 is unknown"},
        {"3", "-2", idOk, "before", "button code -2 is unknown"},
    };
    for (const auto& c : cases) {
        for (const bool silent : {false, true}) {
            ScriptBuilder script;
            script.add("Set Variable", {"ANSWER", "before"})
                .add("Set Variable", {"SILENT", silent ? "TRUE" : "FALSE"})
                .add("MessageBox", {"T", "X", c.icon, c.buttons, "ANSWER"})
                .add("Record", {"after"});
            MessageRun run(script);
            // Whichever button the case presses, unknown button codes still give "before".
            run.fakes.answers = {c.pressed};
            run.go();
            const std::string what = c.icon + " " + c.buttons + (silent ? " silent" : "");
            EXPECT_EQ(run.run.script.recorded, std::vector<std::u16string>{u"after"}) << what;
            EXPECT_TRUE(run.errors().empty()) << what;
            // The trace line is written even in a silent run, where nothing is shown.
            EXPECT_TRUE(traced(run, std::string("MessageBox: ") + c.traceText)) << what;
            EXPECT_EQ(run.fakes.forms.size(), silent ? 0u : 1u) << what;
            // A silent run keeps "before" whatever the case would have stored.
            EXPECT_EQ(run.variable(u"ANSWER"), silent ? u"before" : toUtf16(c.stored)) << what;
        }
    }
}

TEST(MessageCodes, ABalloonWithAnUnknownIconIsShownWithoutOne)
{
    for (const bool silent : {false, true}) {
        ScriptBuilder script;
        script.add("Set Variable", {"SILENT", silent ? "TRUE" : "FALSE"})
            .add("MessageBalloon", {"Note", "Text", "3", "10"})
            .add("Record", {"after"});
        MessageRun run(script);
        run.go();
        EXPECT_EQ(run.run.script.recorded, std::vector<std::u16string>{u"after"});
        EXPECT_TRUE(run.errors().empty());
        EXPECT_TRUE(traced(run, "MessageBalloon: icon code 3 is unknown"));
        const auto& calls = run.fakes.calls;
        // The expected line uses the `none` icon and 10 seconds given as 10000 ms.
        const std::string noIcon = "balloon:Note|Text|" + std::to_string(static_cast<int>(BalloonIcon::none)) + "|10000";
        // Counting matches checks that the balloon appears exactly once when not silent, and never
        // when silent.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), noIcon), silent ? 0 : 1);
    }
}

TEST(TaskbarState, PausedWhileAMessageIsUpAndPutBackAfterwards)
{
    const struct {
        const char* icon;
        const char* buttons;
        const char16_t* whileUp;
        const char* state;
    } cases[] = {
        {"3", "1", u"ERROR", "progress:error"},   // error icon with only OK
        {"3", "2", u"PAUSE", "progress:paused"},
        {"2", "1", u"PAUSE", "progress:paused"},
        {"0", "0", u"PAUSE", "progress:paused"},
    };
    for (const auto& c : cases) {
        ScriptBuilder script;
        // MARQUEE is the state to return to. The empty result parameter keeps the answer out of
        // the store.
        script.add("Set Variable", {"PROGRESSMODE", "MARQUEE"}).add("MessageBox", {"T", "X", c.icon, c.buttons, ""});
        MessageRun run(script);
        run.fakes.answers = {idOk};
        run.go();
        ASSERT_EQ(run.fakes.progressModesWhileUp.size(), 1u);
        // An error icon with OK alone shows ERROR. Every other pairing tried here, including an
        // error icon with more buttons, shows PAUSE.
        EXPECT_EQ(run.fakes.progressModesWhileUp[0], c.whileUp) << c.icon << c.buttons;
        // The variable gets its earlier value back once the message closes.
        EXPECT_EQ(run.variable(u"PROGRESSMODE"), u"MARQUEE");
        // The state is set before the dialog and put back after it; MARQUEE maps to indeterminate.
        const std::vector<std::string> expected{c.state, "task:0", "progress:indeterminate"};
        EXPECT_EQ(run.fakes.calls, expected) << c.icon << c.buttons;
    }
}

TEST(TaskbarState, WithoutTaskbarButtonProgressModeIsLeftAlone)
{
    ScriptBuilder script;
    script.add("Set Variable", {"PROGRESSMODE", "MARQUEE"}).add("MessageBox", {"T", "X", "3", "1", ""});
    MessageRun run(script);
    run.fakes.taskbarOn = false;
    run.fakes.answers = {idOk};
    run.go();
    // Without a taskbar button, PROGRESSMODE stays MARQUEE while the message is up and no progress
    // call is made.
    EXPECT_EQ(run.fakes.progressModesWhileUp, std::vector<std::u16string>{u"MARQUEE"});
    EXPECT_EQ(run.fakes.calls, std::vector<std::string>{"task:0"});
}

TEST(TaskbarState, FollowsProgressModeWords)
{
    EXPECT_EQ(taskbarProgressOf(u"MARQUEE"), TaskbarProgress::indeterminate);
    EXPECT_EQ(taskbarProgressOf(u"ERROR"), TaskbarProgress::error);
    EXPECT_EQ(taskbarProgressOf(u"PAUSE"), TaskbarProgress::paused);
    EXPECT_EQ(taskbarProgressOf(u""), TaskbarProgress::normal);
    // Matching is exact in case: a lower-case word counts as unknown and gives normal.
    EXPECT_EQ(taskbarProgressOf(u"marquee"), TaskbarProgress::normal);
}

TEST(MessageBalloon, TimeIsBroughtIntoTenToThirtySeconds)
{
    const struct {
        const char* seconds;
        const char* milliseconds;
    } cases[] = {{"5", "10000"}, {"10", "10000"}, {"17", "17000"}, {"30", "30000"}, {"60", "30000"},
                 {"-3", "10000"}, {"99999999999", "30000"}};
    for (const auto& c : cases) {
        ScriptBuilder script;
        script.add("MessageBalloon", {"Note", "Text", "0", c.seconds});
        MessageRun run(script);
        run.go();
        const auto& calls = run.fakes.calls;
        // The timer is started with the same millisecond value the balloon is shown for.
        EXPECT_NE(std::find(calls.begin(), calls.end(), std::string("timer:") + c.milliseconds), calls.end())
            << c.seconds;
        EXPECT_NE(std::find(calls.begin(), calls.end(), std::string("balloon:Note|Text|0|") + c.milliseconds),
                  calls.end())
            << c.seconds;
    }
}

TEST(MessageBalloon, ShowsTheIconWithTitleTipPausesAndRestoresWhenTheTimerFires)
{
    ScriptBuilder script;
    script.add("Set Variable", {"TITLE", "Dorvane"})
        .add("Set Variable", {"PROGRESSMODE", "MARQUEE"})
        .add("Set Variable", {"NOTE", "ready"})
        .add("MessageBalloon", {"$NOTE$", "All $NOTE$", "2", "12"})
        .add("Record", {"$PROGRESSMODE$"})
        .add("Time Up", {})
        .add("Record", {"$PROGRESSMODE$"});
    MessageRun run(script);
    // The timer's message arrives while the loop pumps between statements.
    run.run.script.commands.add(u"Time Up", [&](Statement&) { run.fakes.events->balloonTimeUp(); });
    run.go();
    // PAUSE while the balloon is up, and MARQUEE again once the timer has fired.
    EXPECT_EQ(run.run.script.recorded, (std::vector<std::u16string>{u"PAUSE", u"MARQUEE"}));
    // The tooltip comes from TITLE, and the timer starts before the balloon shows. This stopTimer
    // comes from the timer firing; go() strips only the run's final pair of stopTimer and
    // hideIcon.
    const std::vector<std::string> calls{"icon:Dorvane", "progress:paused", "timer:12000",
                                         "balloon:ready|All ready|2|12000", "stopTimer", "progress:indeterminate"};
    EXPECT_EQ(run.fakes.calls, calls);
}

TEST(MessageBalloon, IconCodesChooseTheBalloonIcon)
{
    EXPECT_EQ(balloonIcon(0), BalloonIcon::information);
    EXPECT_EQ(balloonIcon(1), BalloonIcon::warning);
    EXPECT_EQ(balloonIcon(2), BalloonIcon::error);
    // The result is optional: codes 3 and -1 yield no icon at all.
    EXPECT_FALSE(balloonIcon(3));
    EXPECT_FALSE(balloonIcon(-1));
}

TEST(TaskbarState, AMessageDuringABalloonRestoresTheValueFromBeforeBoth)
{
    ScriptBuilder script;
    script.add("Set Variable", {"PROGRESSMODE", "MARQUEE"})
        .add("MessageBalloon", {"Note", "Text", "0", "10"})
        .add("MessageBox", {"T", "X", "3", "1", ""});
    MessageRun run(script);
    run.fakes.answers = {idOk};
    run.go();
    // The message put up during the balloon shows ERROR for its error icon with OK.
    EXPECT_EQ(run.fakes.progressModesWhileUp, std::vector<std::u16string>{u"ERROR"});
    // After the message closes, PROGRESSMODE is back to MARQUEE, the value from before the
    // balloon, not the balloon's PAUSE.
    EXPECT_EQ(run.variable(u"PROGRESSMODE"), u"MARQUEE");
    run.fakes.events->balloonTimeUp();  // nothing saved any more: nothing changes
    EXPECT_EQ(run.variable(u"PROGRESSMODE"), u"MARQUEE");
}

TEST(SystemTray, FlagsActInTheirOrderAndOnlyAsExactTrue)
{
    const struct {
        std::vector<std::string> flags;
        bool silent;
        std::vector<std::string> calls;
        bool inTray;
    } cases[] = {
        {{"true", "true", "true", "true"}, false, {}, false},
        {{"-1", "True", "1", "yes"}, false, {}, false},
        {{"TRUE", "", "", ""}, false, {"icon:Dorvane", "overlay:Dorvane", "hideWindow"}, true},
        {{"TRUE", "", "", ""}, true, {"hideWindow"}, true},
        {{"", "TRUE", "", ""}, false, {"icon:Dorvane", "overlay:Dorvane"}, false},
        {{"", "TRUE", "", ""}, true, {}, false},
        {{"", "", "TRUE", ""}, false, {"noOverlay", "restoreWindow"}, false},
        {{"", "", "", "TRUE"}, false, {"hideIcon", "noOverlay", "restoreWindow"}, false},
        {{"", "", "", "TRUE"}, true, {"hideIcon", "noOverlay", "restoreWindow"}, false},
        {{"TRUE", "TRUE", "TRUE", "TRUE"},
         false,
         {"icon:Dorvane", "overlay:Dorvane", "hideWindow", "icon:Dorvane", "overlay:Dorvane", "noOverlay",
          "restoreWindow", "hideIcon", "noOverlay", "restoreWindow"},
         false},
    };
    // Flags are acted on only when exactly "TRUE" and in order from first to fourth. The first
    // shows the icon and overlay and hides the window. The second shows the icon and overlay only.
    // The third removes the overlay and restores the window. The fourth also hides the icon. When
    // silent, only the window steps remain for the first flag and nothing for the second, but the
    // fourth acts in full.
    for (const auto& c : cases) {
        ScriptBuilder script;
        script.add("Set Variable", {"TITLE", "Dorvane"})
            .add("Set Variable", {"SILENT", c.silent ? "TRUE" : "FALSE"})
            .add("System Tray", c.flags);
        MessageRun run(script);
        run.go();
        EXPECT_EQ(run.fakes.calls, c.calls) << c.flags[0] << c.flags[1] << c.flags[2] << c.flags[3] << c.silent;
        // Only the first flag alone leaves the setup in the tray; the later flags in the all-true
        // row bring it back out.
        EXPECT_EQ(run.fakes.center.inTray(), c.inTray) << c.flags[0] << c.flags[1] << c.flags[2] << c.flags[3];
    }
}

TEST(SystemTray, AClickBringsTheWindowBackFromTheTrayOnce)
{
    ScriptBuilder script;
    script.add("System Tray", {"TRUE", "", "", ""});
    MessageRun run(script);
    run.go();
    ASSERT_TRUE(run.fakes.center.inTray());
    run.fakes.calls.clear();
    // The first click removes the overlay, shows the waiting dialog, restores the window and ends
    // the tray state.
    run.fakes.events->iconClicked();
    EXPECT_EQ(run.fakes.calls, (std::vector<std::string>{"noOverlay", "waitingDialog", "restoreWindow"}));
    EXPECT_FALSE(run.fakes.center.inTray());
    run.fakes.calls.clear();
    run.fakes.events->iconClicked();
    // A second click, with the setup no longer in the tray, only shows the window without
    // restoring it.
    EXPECT_EQ(run.fakes.calls, std::vector<std::string>{"showWindow"});
}

TEST(SystemTray, TheRunsExitStepsRemoveTheIconAlsoAfterAnEnding)
{
    ScriptBuilder script;
    // Terminate Install ends the run before the Record.
    script.add("System Tray", {"", "TRUE", "", ""}).add("Terminate Install", {}).add("Record", {"never"});
    MessageRun run(script);
    run.go();  // fails unless the exit steps ran
    // With no TITLE set, the tooltip and overlay use "Pellion".
    EXPECT_EQ(run.fakes.calls, (std::vector<std::string>{"icon:Pellion", "overlay:Pellion"}));
}

TEST(MessageCommandsWithoutCenter, ParametersAreCheckedAndNothingIsStored)
{
    ScriptBuilder script;
    script.add("MessageBox", {"T", "X", "0", "1", "ANSWER"}).add("System Tray", {"TRUE", "TRUE", "", ""});
    // A plain CommandRun leaves services.messages unset, so the commands run without any center.
    CommandRun run(script);
    run.run();
    EXPECT_EQ(run.variable(u"ANSWER"), u"");
    // A command left without a center reports no error.
    EXPECT_TRUE(run.script.host.errors.empty());

    ScriptBuilder wrong;
    wrong.add("MessageBox", {"T", "X", "nine", "1", "ANSWER"});
    CommandRun refused(wrong);
    refused.run();
    // The parameter check still runs without a center: a code that is no number gives one error.
    EXPECT_EQ(refused.script.host.errors.size(), 1u);
}

}  // namespace
