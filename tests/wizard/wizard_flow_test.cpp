// Lexwiz's page flow and settings rules without a window: a recording view
// and an in-memory settings store over the wizard testbed.

#include "wizard/wizard_flow.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "common/numbers.h"
#include "common/text.h"
#include "tests/wizard/wizard_testbed.h"

using namespace pellion;
using namespace pellion::testing;

namespace {

// Settings store kept in a map for the tests: read returns the stored value or nullopt when the
// name is absent, and each write replaces whatever kind was stored under that name before.
class MemorySettings final : public SettingsStore {
public:
    // Public, so tests can plant values of any kind, the other kind included, and inspect what the
    // flow wrote.
    std::map<std::u16string, StoredValue> values;

    std::optional<StoredValue> read(std::u16string_view name) override
    {
        // The map's key type is std::u16string and its default comparator takes no view, so the
        // name is copied into a string for the lookup.
        const auto found = values.find(std::u16string(name));
        if (found == values.end())
            return std::nullopt;
        return found->second;
    }
    void writeText(std::u16string_view name, std::u16string_view text) override
    {
        // A text write stores number 0, and a number write stores empty text, so a later write of
        // the other kind leaves nothing of the earlier value behind.
        values[std::u16string(name)] = {StoredValue::Kind::text, std::u16string(text), 0};
    }
    void writeNumber(std::u16string_view name, uint32_t number) override
    {
        values[std::u16string(name)] = {StoredValue::Kind::number, {}, number};
    }
};

StoredValue textValue(std::u16string text)
{
    return {StoredValue::Kind::text, std::move(text), 0};
}

StoredValue numberValue(uint32_t number)
{
    return {StoredValue::Kind::number, {}, number};
}

// A value that is neither text nor number, used to check that the reading rules treat it apart
// from both.
StoredValue otherValue()
{
    return {StoredValue::Kind::other, {}, 0};
}

// Wizard view that only records what the flow asks of it, so page flow can be checked without a
// window. Its fields stand in for the controls: tests set treeSelection, checked and checkBoxes to
// play the user, then read the recorded calls.
class RecordingView final : public WizardView {
public:
    int shownPage = 0;
    ButtonStates buttons;
    std::u16string treeSelection;
    std::vector<std::u16string> selectCalls;
    std::vector<PackListRow> packList;
    std::vector<int> checked;
    TranslationOptions checkBoxes{true, false};  // the opposite of the defaults
    std::u16string progressTitle;
    std::vector<std::u16string> progressRows;
    std::vector<RowStatus> statuses;
    std::vector<int> scrolls;
    std::vector<std::u16string> summary;
    bool scrolledToSummary = false;
    int eventRuns = 0;
    // What the view showed when the flow let events run or showed a message.
    std::vector<std::vector<RowStatus>> statusesAtEvents;
    // Stands for the window events that arrive while the flow lets them run.
    std::function<void()> duringEvents;

    void showOnlyPage(int page) override { shownPage = page; }
    void setButtons(const ButtonStates& states) override { buttons = states; }
    // Tests put a typed or picked folder here directly; the flow reads it when leaving the project
    // page.
    std::u16string selectedFolder() override { return treeSelection; }
    void selectFolder(std::u16string_view folder) override
    {
        selectCalls.emplace_back(folder);
        treeSelection = folder;
    }
    void clearFolderSelection() override { treeSelection.clear(); }
    void fillPackList(const std::vector<PackListRow>& rows) override
    {
        // A freshly filled list checks every row, so a test must clear or replace checked to leave
        // packs unchecked.
        packList = rows;
        checked.clear();
        for (const auto& row : rows)
            checked.push_back(row.packId);
    }
    // Returned in whatever order the test stored, which may differ from list order, as in {3, 1}
    // further down.
    std::vector<int> checkedPackIds() override { return checked; }
    TranslationOptions options() override { return checkBoxes; }
    void setOptions(TranslationOptions options) override { checkBoxes = options; }
    void setProgressTitle(std::u16string_view title) override { progressTitle = title; }
    void setProgressRows(const std::vector<std::u16string>& rows) override
    {
        progressRows = rows;
        // Every new row list starts with one empty status per row, so statuses from an earlier run
        // never carry over.
        statuses.assign(rows.size(), RowStatus::empty);
    }
    // at() throws std::out_of_range for a row past the list instead of writing beyond it.
    void setRowStatus(size_t row, RowStatus status) override { statuses.at(row) = status; }
    void scrollProgressTo(int y) override { scrolls.push_back(y); }
    void setProgressSummary(const std::vector<std::u16string>& paragraphs) override { summary = paragraphs; }
    void scrollProgressToSummary() override { scrolledToSummary = true; }
    // Counts the call and snapshots the statuses before any injected events run, so a test sees
    // what was drawn at that moment even if duringEvents calls back into the flow.
    void letEventsRun() override
    {
        ++eventRuns;
        statusesAtEvents.push_back(statuses);
        if (duringEvents)
            duringEvents();
    }
};

// Three untranslated dialog rows the German pack knows as a whole.
std::vector<Row> welcomeDialog()
{
    // All three rows come from welcome.dfm; packOf maps exactly these three as one dialog.
    return {
        untranslated("Label1", "Welcome", "welcome.dfm"),
        untranslated("NextButton", "&Next >", "welcome.dfm"),
        untranslated("CancelButton", "Cancel", "welcome.dfm"),
    };
}

// Builds a pack whose single dialog entry keys the three rows, joined by newlines as
// file.component.text, to three German lines joined by CRLF. Name and extension are separate, so
// two packs can share the German extension.
PackSource packOf(std::u16string name, std::u16string extension)
{
    PackSource pack = emptyPack(std::move(name), std::move(extension));
    pack.dialogs = {{u"welcome.dfm.Label1.Welcome\nwelcome.dfm.NextButton.&Next >\nwelcome.dfm.CancelButton.Cancel",
                     u"Willkommen\r\n&Weiter >\r\nAbbrechen"}};
    return pack;
}

// Fixture with a flow over the testbed state, the memory settings and the recording view. The flow
// is declared last, so bed, settings and view are constructed before it is given them.
struct Flow : ::testing::Test {
    Testbed bed;
    MemorySettings settings;
    RecordingView view;
    WizardFlow flow{bed.state, settings, view};

    // The German pack beside the program, the project, the wizard started.
    void startWithPacks(const std::vector<std::pair<std::u16string, PackSource>>& packs)
    {
        // A fatal assertion in this void helper only returns from the helper, so a failed start
        // still lets the calling test go on and fail later.
        for (const auto& [folder, pack] : packs)
            bed.addPack(folder, pack);
        bed.addProject(welcomeDialog());
        ASSERT_TRUE(flow.start(programFolder));
    }
    void startWithGerman() { startWithPacks({{u"German", packOf(u"German", u"German")}}); }

    // From the welcome page to the options page with the project chosen.
    void goToOptions()
    {
        // Welcome to project page, then the project folder is picked and accepted into the packs
        // page, then with every pack still checked into the options page.
        flow.next();
        view.treeSelection = std::u16string(projectFolder);
        flow.next();
        flow.next();
        ASSERT_EQ(flow.currentPage(), optionsPage);
    }

    // A count other than one is recorded as a failure, but the last message is still returned so
    // the caller's checks run too.
    const CollectedMessages::Message& onlyMessage() const
    {
        EXPECT_EQ(bed.messages.shown.size(), 1u);
        return bed.messages.shown.back();
    }
};

// Number reading by kind: missing gives the fallback; a number kind widens to int64, so 0xFFFFFFFF
// stays 4294967295 and does not become -1; text counts only as a signed decimal; other kinds give
// 0. For example " 1" with fallback 0 gives 0, not 1, because the leading blank makes it no
// number.
TEST(WizardSettings, StoredValuesReadByTheirTypeRules)
{
    struct Case {
        std::optional<StoredValue> value;
        int64_t fallback;
        int64_t number;
    };
    const Case cases[] = {
        {std::nullopt, 1, 1},
        {numberValue(0), 1, 0},
        {numberValue(7), 0, 7},
        {numberValue(0xFFFFFFFFu), 0, 0xFFFFFFFFll},
        {textValue(u"1"), 0, 1},
        {textValue(u"0"), 1, 0},
        {textValue(u"-3"), 0, -3},
        // A text that is no decimal number cannot be read as one: the default.
        {textValue(u"yes"), 1, 1},
        {textValue(u" 1"), 0, 0},
        {textValue(u""), 1, 1},
        // Any other type reads as 0, whatever the default.
        {otherValue(), 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberSetting(c.value, c.fallback), c.number)
            << (c.value ? toUtf8(c.value->text) + "/" + std::to_string(c.value->number) : "missing");

    // Text comes back unchanged, trailing backslash included; every non-text or missing value
    // gives empty text.
    EXPECT_EQ(textSetting(textValue(u"C:\\Project\\")), u"C:\\Project\\");
    EXPECT_EQ(textSetting(numberValue(1)), u"");
    EXPECT_EQ(textSetting(otherValue()), u"");
    EXPECT_EQ(textSetting(std::nullopt), u"");
}

// Defaults are overwrite off and well-known on. Text "1" turns overwrite on. The other kind reads
// as 0, turning well-known off despite its default. Number 2 counts as on. "nonsense" falls back
// to on.
TEST(WizardSettings, OptionsDefaultToKeepTranslationsAndUseWellKnownOnes)
{
    MemorySettings settings;
    EXPECT_EQ(readTranslationOptions(settings), (TranslationOptions{false, true}));

    settings.values[std::u16string(overwriteSetting)] = textValue(u"1");
    settings.values[std::u16string(wellKnownSetting)] = otherValue();
    EXPECT_EQ(readTranslationOptions(settings), (TranslationOptions{true, false}));

    settings.values[std::u16string(overwriteSetting)] = numberValue(2);
    settings.values[std::u16string(wellKnownSetting)] = textValue(u"nonsense");
    EXPECT_EQ(readTranslationOptions(settings), (TranslationOptions{true, true}));

    // Saved options are written as numbers, not text, and read back unchanged.
    saveTranslationOptions(settings, {false, false});
    EXPECT_EQ(settings.values[std::u16string(overwriteSetting)].kind, StoredValue::Kind::number);
    EXPECT_EQ(readTranslationOptions(settings), (TranslationOptions{false, false}));
}

// Format 4 shows major.minor.build, here 2.0.11; format 3 drops the version for a Test mark in the
// list and the progress row.
TEST(WizardTexts, PackRowsNameTheVersionOrMarkTestPacks)
{
    LanguagePack pack;
    pack.name = u"German";
    pack.format = 4;
    pack.major = 2;
    pack.minor = 0;
    pack.build = 11;
    EXPECT_EQ(packListText(pack), u"German (Version 2.0.11)");
    EXPECT_EQ(progressRowText(pack), u"German Language Pack");
    pack.format = 3;
    EXPECT_EQ(packListText(pack), u"German (Test)");
    EXPECT_EQ(progressRowText(pack), u"German Language Pack (Test)");
}

// Both causes end start with false on the welcome page and exactly one Error message; only the
// reason inside the text differs.
TEST(FlowStart, AScanWithoutPacksIsReportedAndEndsTheWizard)
{
    struct Case {
        bool folderExists;
        std::u16string reason;
    };
    const Case cases[] = {
        {true, u"No Language Packs found"},
        {false, u"Current working directory is invalid or unaccessible"},
    };
    for (const auto& c : cases) {
        Testbed bed;
        MemorySettings settings;
        RecordingView view;
        WizardFlow flow{bed.state, settings, view};
        // Only the first case creates the program folder, which then holds no pack.
        if (c.folderExists)
            bed.files.addFolder(programFolder);
        EXPECT_FALSE(flow.start(programFolder));
        EXPECT_EQ(view.shownPage, welcomePage);
        ASSERT_EQ(bed.messages.shown.size(), 1u);
        EXPECT_EQ(bed.messages.shown[0].title, u"Error");
        EXPECT_EQ(bed.messages.shown[0].text,
                  u"During initialization this error occured: " + c.reason + u"\r\n\r\nThe wizard quits now.");
    }
}

// Pack ids start at 1 and follow the order the packs were added. A format 3 pack shows "(Test)"
// where a version would stand. On the welcome page Back is disabled.
TEST_F(Flow, StartFillsThePackListInPackOrderAllChecked)
{
    PackSource test = packOf(u"Probe", u"French");
    test.format = 3;
    PackSource german = packOf(u"German", u"German");
    german.major = 1;
    german.minor = 0;
    german.build = 3;
    startWithPacks({{u"A German", german}, {u"B Probe", test}});
    ASSERT_EQ(view.packList.size(), 2u);
    EXPECT_EQ(view.packList[0].packId, 1);
    EXPECT_EQ(view.packList[0].text, u"German (Version 1.0.3)");
    EXPECT_EQ(view.packList[1].packId, 2);
    EXPECT_EQ(view.packList[1].text, u"Probe (Test)");
    EXPECT_EQ(view.checked, (std::vector<int>{1, 2}));
    EXPECT_EQ(view.shownPage, welcomePage);
    EXPECT_FALSE(view.buttons.backEnabled);
    EXPECT_EQ(view.buttons.nextText, u"&Next >");
}

// Back on the first page and pages 0 or below do nothing. On the last page Next and page 6 do
// nothing either, with buttons unchanged and no message.
TEST_F(Flow, PagesOutsideOneToFiveChangeNothing)
{
    startWithGerman();
    flow.back();
    flow.showPage(0);
    flow.showPage(-4);
    EXPECT_EQ(flow.currentPage(), welcomePage);
    goToOptions();
    flow.next();
    ASSERT_EQ(flow.currentPage(), progressPage);
    const ButtonStates after = view.buttons;
    flow.next();  // Return on the last page
    flow.showPage(6);
    EXPECT_EQ(flow.currentPage(), progressPage);
    EXPECT_EQ(view.buttons, after);
    EXPECT_EQ(bed.messages.shown.size(), 0u);
}

// Each refused selection keeps the project page, shows one message and writes no setting. The
// message names the normalized folder when the selection forms a full path, otherwise the
// selection as typed. " \"C:\\Empty\" " therefore appears as C:\Empty\.
TEST_F(Flow, LeavingTheProjectPageForwardNeedsAFolderWithAKeyList)
{
    startWithGerman();
    bed.files.addFolder(u"C:\\Empty\\");
    flow.next();
    ASSERT_EQ(flow.currentPage(), projectPage);

    struct Case {
        std::u16string selection;
        std::u16string shownFolder;
    };
    const Case refused[] = {
        {u"", u""},
        {u"C:\\Empty", u"C:\\Empty\\"},
        {u"C:\\Missing\\", u"C:\\Missing\\"},
        {u" \"C:\\Empty\" ", u"C:\\Empty\\"},
        // Not full paths: named as typed, never looked for beside the program.
        {u"Project", u"Project"},
        {u"\\\\server", u"\\\\server"},
        {u"\\\\server\\\\Project", u"\\\\server\\\\Project"},
    };
    for (const auto& c : refused) {
        bed.messages.shown.clear();
        view.treeSelection = c.selection;
        flow.next();
        EXPECT_EQ(flow.currentPage(), projectPage);
        EXPECT_EQ(onlyMessage().title, u"No Translation Project found");
        EXPECT_EQ(onlyMessage().text, u"The selected directory '" + c.shownFolder
                                          + u"' contains no translation project!\r\n\r\nPlease select the same "
                                            u"folder you have used by the Vantrel Localization Wizard.");
        EXPECT_FALSE(settings.read(translationProjectSetting));
    }

    // Back needs no project.
    bed.messages.shown.clear();
    // Going back from the project page checks nothing.
    flow.back();
    EXPECT_EQ(flow.currentPage(), welcomePage);
    EXPECT_TRUE(bed.messages.shown.empty());

    flow.next();
    view.treeSelection = u"C:\\Project";
    flow.next();
    EXPECT_EQ(flow.currentPage(), packsPage);
    EXPECT_EQ(flow.keyListPath(), keyListPath);
    // The accepted folder is saved with a trailing backslash, here C:\Project\.
    EXPECT_EQ(textSetting(settings.read(translationProjectSetting)), u"C:\\Project\\");
}

// typedFolder trims blanks and tabs, strips surrounding quotes, then trims the blanks inside them,
// turns forward slashes into backslashes and ends the result with exactly one backslash. " d:/a/b/
// " in quotes gives d:\a\b\. Only a drive letter with a colon, or a server and a share, count as
// full paths; "1:\x", a bare server and a missing server give empty.
TEST(WizardTexts, TypedFoldersLoseBlanksQuotesAndForwardSlashesButMustBeFullPaths)
{
    struct Case {
        std::u16string typed;
        std::u16string folder;
    };
    const Case cases[] = {
        {u"C:\\Project", u"C:\\Project\\"},
        {u"  \"C:\\My Project\"\t", u"C:\\My Project\\"},
        {u"\" d:/a/b/ \"", u"d:\\a\\b\\"},
        {u"C:", u"C:\\"},
        {u"\\\\server\\share", u"\\\\server\\share\\"},
        {u"//server/share/Project", u"\\\\server\\share\\Project\\"},
        {u"", u""},
        {u"\"\"", u""},
        {u"Project", u""},
        {u"\\Project", u""},
        {u"1:\\x", u""},
        {u"\\\\server", u""},
        {u"\\\\server\\", u""},
        {u"\\\\\\share", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(typedFolder(c.typed), c.folder) << toUtf8(c.typed);
}

// The quoted forward-slash share is normalized, found and saved. Its only key list is Other.mtx,
// and the flow reports that file, so the key list name is not fixed.
TEST_F(Flow, AFolderTypedOrPastedInThePathBoxIsTakenAsAFullPath)
{
    startWithGerman();
    const std::u16string share = u"\\\\server\\share\\Project\\";
    bed.files.setFile(share + u"Other.mtx", "");
    flow.next();
    view.treeSelection = u"\"//server/share/Project\"";
    flow.next();
    EXPECT_EQ(flow.currentPage(), packsPage);
    EXPECT_EQ(flow.keyListPath(), share + u"Other.mtx");
    EXPECT_EQ(textSetting(settings.read(translationProjectSetting)), share);
    EXPECT_TRUE(bed.messages.shown.empty());
}

TEST_F(Flow, ComingBackToTheProjectPageChecksTheFolderAgain)
{
    startWithGerman();
    flow.next();
    view.treeSelection = std::u16string(projectFolder);
    flow.next();
    ASSERT_EQ(flow.currentPage(), packsPage);

    // With the key list gone, the same folder is refused on the next forward step, so the check
    // runs on each leave and is not remembered.
    bed.files.remove(keyListPath);
    flow.back();
    ASSERT_EQ(flow.currentPage(), projectPage);
    flow.next();
    EXPECT_EQ(flow.currentPage(), projectPage);
    EXPECT_EQ(onlyMessage().title, u"No Translation Project found");
}

// The saved folder is selected only while it exists as a folder: normalized to a trailing
// backslash, and otherwise the earlier selection is cleared. A file path or a number value selects
// nothing. Each case re-enters the project page from the welcome page.
TEST_F(Flow, TheProjectPageSelectsTheSavedFolderOnlyWhileItExists)
{
    startWithGerman();
    struct Case {
        std::optional<StoredValue> saved;
        std::u16string selection;  // what the tree selects afterwards
    };
    const Case cases[] = {
        {std::nullopt, u""},
        {textValue(u"C:\\Project"), u"C:\\Project\\"},
        {textValue(u"C:\\Project\\"), u"C:\\Project\\"},
        {textValue(u"C:\\Gone\\"), u""},
        {textValue(std::u16string(keyListPath)), u""},  // a file, not a folder
        {numberValue(1), u""},
    };
    for (const auto& c : cases) {
        settings.values.clear();
        if (c.saved)
            settings.values[std::u16string(translationProjectSetting)] = *c.saved;
        view.treeSelection = u"C:\\Earlier\\";
        flow.showPage(welcomePage);
        flow.next();
        EXPECT_EQ(view.treeSelection, c.selection) << toUtf8(c.saved ? c.saved->text : u"missing");
    }
}

// With no pack checked, both directions are refused with the same Attention message; once one pack
// is checked, Back works again.
TEST_F(Flow, LeavingThePacksPageEitherWayNeedsACheckedPack)
{
    startWithGerman();
    flow.next();
    view.treeSelection = std::u16string(projectFolder);
    flow.next();
    ASSERT_EQ(flow.currentPage(), packsPage);
    view.checked.clear();
    for (const int page : {projectPage, optionsPage}) {
        bed.messages.shown.clear();
        flow.showPage(page);
        EXPECT_EQ(flow.currentPage(), packsPage);
        EXPECT_EQ(onlyMessage().title, u"Attention");
        EXPECT_EQ(onlyMessage().text, u"Please select at least one Language Pack.");
    }
    view.checked = {1};
    bed.messages.shown.clear();
    flow.back();
    EXPECT_EQ(flow.currentPage(), projectPage);
    EXPECT_TRUE(bed.messages.shown.empty());
}

// The options page shows the stored options, here the defaults since nothing was saved, and labels
// Next "Translate".
TEST_F(Flow, TheOptionsPageReadsItsCheckBoxesAndSavesThemEitherWay)
{
    startWithGerman();
    goToOptions();
    EXPECT_EQ(view.checkBoxes, (TranslationOptions{false, true}));
    EXPECT_EQ(view.buttons.nextText, u"Translate");
    EXPECT_TRUE(view.buttons.nextEnabled);

    view.checkBoxes = {true, false};
    flow.back();
    EXPECT_EQ(flow.currentPage(), packsPage);
    EXPECT_EQ(view.buttons.nextText, u"&Next >");
    // Fallback -1 proves both options were written on leaving backward, as 1 and 0.
    EXPECT_EQ(numberSetting(settings.read(overwriteSetting), -1), 1);
    EXPECT_EQ(numberSetting(settings.read(wellKnownSetting), -1), 0);

    // Returning to the page reloads from settings, replacing what the view held.
    view.checkBoxes = {};
    flow.next();
    EXPECT_EQ(view.checkBoxes, (TranslationOptions{true, false}));
}

// One checked pack translates all three lines of the dialog, which counts as one text in the
// summary. The run ends on the progress page with the complete title, the row done and the summary
// scrolled into view.
TEST_F(Flow, TranslatingRunsEveryCheckedPackAndEndsComplete)
{
    startWithGerman();
    goToOptions();
    view.checkBoxes = {false, false};
    flow.next();
    EXPECT_EQ(flow.currentPage(), progressPage);
    EXPECT_EQ(view.progressTitle, u"Translation complete");
    EXPECT_EQ(view.progressRows, (std::vector<std::u16string>{u"German Language Pack"}));
    EXPECT_EQ(view.statuses, (std::vector<RowStatus>{RowStatus::done}));
    EXPECT_EQ(view.buttons, (ButtonStates{u"Translate", false, true, true}));
    EXPECT_EQ(bed.translatedLines(), (std::vector<std::string>{"Willkommen", "&Weiter >", "Abbrechen"}));
    EXPECT_EQ(view.summary, (std::vector<std::u16string>{
                                u"German Language Pack: 1 text filled from the pack, 0 kept, 0 left untranslated."}));
    EXPECT_TRUE(view.scrolledToSummary);
    // The options saved when leaving the options page are the ones used.
    EXPECT_EQ(readTranslationOptions(settings), (TranslationOptions{false, false}));

    // Back returns to the options page, from where Translate runs again.
    flow.back();
    EXPECT_EQ(flow.currentPage(), optionsPage);
    EXPECT_EQ(view.buttons, (ButtonStates{u"Translate", true, true, true}));
}

// The run stops at the second pack, whose list file is not found. It is marked failed and named in
// one Error message, with the aborted title. The third row stays empty, its list keeps its bytes
// and no backup of it is made.
TEST_F(Flow, AFailedPackStopsTheRunAndLeavesTheRestUntouched)
{
    startWithPacks({{u"A", packOf(u"German", u"German")},
                    {u"B", packOf(u"French", u"French")},
                    {u"C", packOf(u"Italian", u"Italian")}});
    bed.files.setFile(u"C:\\Project\\translations.Italian", "\xEF\xBB\xBFWelcome\r\n&Next >\r\nCancel\r\n");
    goToOptions();
    flow.next();

    EXPECT_EQ(view.statuses, (std::vector<RowStatus>{RowStatus::done, RowStatus::failed, RowStatus::empty}));
    EXPECT_EQ(view.progressTitle, u"Translation aborted");
    EXPECT_EQ(view.buttons, (ButtonStates{u"Translate", false, true, true}));
    EXPECT_EQ(onlyMessage().title, u"Error");
    EXPECT_EQ(onlyMessage().text, u"During translation this error occured: File 'translations.French' not found"
                                  u"\r\n\r\nTranslation process aborted");
    // Only the pack that finished has its account; the failed row stays in sight.
    EXPECT_EQ(view.summary, (std::vector<std::u16string>{
                                u"German Language Pack: 1 text filled from the pack, 0 kept, 0 left untranslated."}));
    // After an abort the summary is not scrolled to, leaving the failed row in view.
    EXPECT_FALSE(view.scrolledToSummary);
    // The third pack never ran: its list is as it was.
    EXPECT_EQ(bed.files.file(u"C:\\Project\\translations.Italian"),
              std::string("\xEF\xBB\xBFWelcome\r\n&Next >\r\nCancel\r\n"));
    EXPECT_FALSE(bed.files.file(u"C:\\Project\\backup of translations.Italian"));
    // The failed image was drawn before the message box came up.
    EXPECT_EQ(view.statusesAtEvents.back(),
              (std::vector<RowStatus>{RowStatus::done, RowStatus::failed, RowStatus::empty}));
}

// The well-known part appears only when its count is not zero, and the lost part likewise. A count
// of 1 takes "text" and "lost its"; other counts take "texts" and "lost their". Format 3 adds
// "(Test)" after the name.
TEST(WizardTexts, TheSummaryCountsWhatEachRunDid)
{
    LanguagePack pack;
    pack.name = u"German";
    pack.format = 4;
    struct Case {
        TranslationCounts counts;  // from pack, from well-known, kept, untranslated, lost
        std::u16string text;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0}, u"German Language Pack: 0 texts filled from the pack, 0 kept, 0 left untranslated."},
        {{40, 3, 5, 2, 0}, u"German Language Pack: 40 texts filled from the pack, 3 through well known translations, "
                           u"5 kept, 2 left untranslated."},
        {{1, 0, 0, 7, 1}, u"German Language Pack: 1 text filled from the pack, 0 kept, 7 left untranslated, "
                          u"1 lost its translation to the original."},
        {{2, 0, 0, 0, 12}, u"German Language Pack: 2 texts filled from the pack, 0 kept, 0 left untranslated, "
                           u"12 lost their translation to the original."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(progressSummaryText(pack, c.counts), c.text);
    pack.format = 3;
    EXPECT_EQ(progressSummaryText(pack, {}),
              u"German Language Pack (Test): 0 texts filled from the pack, 0 kept, 0 left untranslated.");
}

// Events run once before the packs, then before and after each pack. The summary grows after each
// finished pack: sizes 0, 0, 1, 1, 2 for two packs.
TEST_F(Flow, EachFinishedPackAddsItsAccountAndANewRunStartsWithout)
{
    startWithPacks({{u"A", packOf(u"German", u"German")}, {u"B", packOf(u"Nochmals", u"German")}});
    goToOptions();
    view.checkBoxes = {false, false};
    std::vector<size_t> summarySizes;
    // Records the summary size at each event run.
    view.duringEvents = [&] { summarySizes.push_back(view.summary.size()); };
    flow.next();
    // Events run once before the packs, then for each pack before and after it.
    EXPECT_EQ(summarySizes, (std::vector<size_t>{0, 0, 1, 1, 2}));
    // The second pack found the dialog translated by the first and kept it.
    EXPECT_EQ(view.summary,
              (std::vector<std::u16string>{
                  u"German Language Pack: 1 text filled from the pack, 0 kept, 0 left untranslated.",
                  u"Nochmals Language Pack: 0 texts filled from the pack, 1 kept, 0 left untranslated."}));

    // A new run starts with an empty summary. With only pack 2 checked, the sizes are 0, 0, 1.
    flow.back();
    summarySizes.clear();
    view.checked = {2};
    flow.next();
    EXPECT_EQ(summarySizes, (std::vector<size_t>{0, 0, 1}));
    EXPECT_EQ(view.summary, (std::vector<std::u16string>{
                                u"Nochmals Language Pack: 0 texts filled from the pack, 1 kept, 0 left untranslated."}));
}

// Rows follow pack id order whatever order the view lists checked ids in, and unchecked pack 2
// gets no row.
TEST_F(Flow, OnlyCheckedPacksRunInPackOrderWhateverOrderTheListGives)
{
    startWithPacks({{u"A", packOf(u"German", u"German")},
                    {u"B", packOf(u"French", u"French")},
                    {u"C", packOf(u"Nochmals", u"German")}});
    goToOptions();
    view.checked = {3, 1};
    flow.next();
    EXPECT_EQ(view.progressRows,
              (std::vector<std::u16string>{u"German Language Pack", u"Nochmals Language Pack"}));
    EXPECT_EQ(view.statuses, (std::vector<RowStatus>{RowStatus::done, RowStatus::done}));
    EXPECT_EQ(view.progressTitle, u"Translation complete");
}

// Thirteen rows 20 apart, so row 11 sits at y 220. The list scrolls to 0 first, then by 20 for
// each row past eleven: row 11 gives 20 and row 12 gives 40.
TEST_F(Flow, MoreThanElevenRowsScrollSoTheCurrentRowStaysVisible)
{
    std::vector<std::pair<std::u16string, PackSource>> packs;
    for (int i = 0; i < 13; ++i) {
        // Two-digit numbering, Pack00 to Pack12.
        const std::u16string folder = u"Pack" + std::u16string(i < 10 ? u"0" : u"") + formatInt(i);
        packs.push_back({folder, packOf(folder, u"German")});
    }
    startWithPacks(packs);
    goToOptions();
    flow.next();
    EXPECT_EQ(view.progressRows.size(), 13u);
    EXPECT_EQ(view.statuses, std::vector<RowStatus>(13, RowStatus::done));
    // Scrolled to the top first; rows 11 (y 220) and 12 (y 240) scroll.
    EXPECT_EQ(view.scrolls, (std::vector<int>{0, 20, 40}));
}

// Clicks that arrive while the flow lets events run are ignored: the page seen during them is
// always the page being entered, and no message appears.
TEST_F(Flow, ClicksArrivingDuringAPageChangeChangeNothing)
{
    startWithGerman();
    // While the project page selects the saved folder, and while the packs
    // translate, the window events carry clicks on Back and Next.
    settings.writeText(translationProjectSetting, std::u16string(projectFolder));
    std::vector<int> pagesSeen;
    view.duringEvents = [&] {
        flow.back();
        flow.next();
        flow.showPage(welcomePage);
        pagesSeen.push_back(flow.currentPage());
    };
    // Each event run calls back, next and a page change; none of them moves the flow off the
    // project page.
    flow.next();
    EXPECT_EQ(flow.currentPage(), projectPage);
    EXPECT_EQ(pagesSeen, (std::vector<int>{projectPage}));
    EXPECT_EQ(view.treeSelection, u"C:\\Project\\");

    pagesSeen.clear();
    // Packs page, options page, then Translate; every event run during translation still sees the
    // progress page.
    flow.next();
    flow.next();
    flow.next();
    ASSERT_EQ(flow.currentPage(), progressPage);
    EXPECT_FALSE(pagesSeen.empty());
    for (const int page : pagesSeen)
        EXPECT_EQ(page, progressPage);
    EXPECT_EQ(view.progressTitle, u"Translation complete");
    EXPECT_TRUE(bed.messages.shown.empty());
}

}  // namespace
