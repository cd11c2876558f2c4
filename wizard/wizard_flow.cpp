// The page flow of Lexwiz and the translation runs of its progress page.

#include "wizard_flow.h"

#include <algorithm>

#include "common/numbers.h"
#include "wizard/error_text.h"
#include "wizard/pack_scan.h"
#include "wizard/pretranslation.h"

namespace pellion {

namespace {

// Drives the wizard's pages through WizardView. showPage checks and saves the page being left,
// then sets up the new page; it keeps a ButtonStates copy that showButtons hands to the view
// whole. Entering the progress page runs translateWithChosenPacks inside that same page change:
// one TranslateProject call per checked pack in id order, stopping at the first error. Free
// functions turn typed folder text into a full path and turn packs and their counts into the texts
// of the pack list, the progress rows and the summary. The key list path found when the project
// page is left is used by every run.
constexpr std::u16string_view nextText = u"&Next >";
constexpr std::u16string_view translateText = u"Translate";
constexpr std::u16string_view paragraphBreak = u"\r\n\r\n";

// Format 3 packs keep their texts plain: packs made for testing.
constexpr int testPackFormat = 3;

}  // namespace

// Blanks are trimmed outside the quotes and again inside them, so the typed text ' "C:/Work/Proj"
// ' becomes C:\Work\Proj\.
std::u16string typedFolder(std::u16string_view text)
{
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    const auto trim = [&](std::u16string_view& view) {
        while (!view.empty() && blank(view.front()))
            view.remove_prefix(1);
        while (!view.empty() && blank(view.back()))
            view.remove_suffix(1);
    };
    trim(text);
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') {
        text = text.substr(1, text.size() - 2);
        trim(text);
    }
    std::u16string folder(text);
    for (auto& c : folder)
        if (c == u'/')
            c = u'\\';
    // Text of only blanks, or of only a pair of quotes, is empty at this point and yields an empty
    // result.
    if (folder.empty())
        return {};
    folder = withTrailingBackslash(folder);
    // Needs a letter, ':' and '\' as the first three units, so relative text such as Work\Proj
    // fails.
    const bool drive = folder.size() >= 3 && folder[1] == u':' && folder[2] == u'\\'
                       && ((folder[0] >= u'A' && folder[0] <= u'Z') || (folder[0] >= u'a' && folder[0] <= u'z'));
    // "\\server\share\": a server and a share, each named.
    const size_t server = folder.starts_with(u"\\\\") ? folder.find(u'\\', 2) : std::u16string::npos;
    const bool share = server != std::u16string::npos && server > 2 && server + 1 < folder.size()
                       && folder[server + 1] != u'\\';
    return drive || share ? folder : std::u16string();
}

// Test packs show no version; other packs show, for example, "German (Version 2.1.40)".
std::u16string packListText(const LanguagePack& pack)
{
    if (pack.format == testPackFormat)
        return pack.name + u" (Test)";
    return pack.name + u" (Version " + formatInt(pack.major) + u"." + formatInt(pack.minor) + u"."
           + formatInt(pack.build) + u")";
}

std::u16string progressRowText(const LanguagePack& pack)
{
    std::u16string text = pack.name + u" Language Pack";
    if (pack.format == testPackFormat)
        text += u" (Test)";
    return text;
}

// With fromPack 1, kept 4 and every other count 0, the text reads "<row text>: 1 text filled from
// the pack, 4 kept, 0 left untranslated."; the well-known and lost parts appear only when their
// counts are nonzero.
std::u16string progressSummaryText(const LanguagePack& pack, const TranslationCounts& counts)
{
    const auto number = [](size_t n) { return formatInt(static_cast<int64_t>(n)); };
    std::u16string text = progressRowText(pack) + u": " + number(counts.fromPack)
                          + (counts.fromPack == 1 ? u" text" : u" texts") + u" filled from the pack";
    if (counts.fromWellKnown > 0)
        text += u", " + number(counts.fromWellKnown) + u" through well known translations";
    text += u", " + number(counts.kept) + u" kept, " + number(counts.untranslated) + u" left untranslated";
    if (counts.lost > 0)
        text += u", " + number(counts.lost) + (counts.lost == 1 ? u" lost its" : u" lost their")
                + u" translation to the original";
    return text + u".";
}

WizardFlow::WizardFlow(WizardState& state, SettingsStore& settings, WizardView& view)
    : state_(state), settings_(settings), view_(view)
{
    // Setting the text here makes the first showButtons already show it.
    buttons_.nextText = nextText;
}

bool WizardFlow::start(std::u16string_view programFolder)
{
    showPage(welcomePage);
    // The scan's messages about skipped packs appear over the welcome page.
    const int result = ScanLanguagePacks(state_, programFolder);
    // On a nonzero code the error is shown and start returns before the pack list is filled.
    if (result != 0) {
        state_.messages.show(u"Error", u"During initialization this error occured: " + ErrorText(result)
                                           + std::u16string(paragraphBreak) + u"The wizard quits now.");
        return false;
    }
    std::vector<PackListRow> rows;
    for (const auto& pack : state_.packs)
        rows.push_back({pack.id, packListText(pack)});
    view_.fillPackList(rows);
    return true;
}

void WizardFlow::showPage(int page)
{
    // The window events that a page change lets run may carry another page
    // change (a posted click); it waits for none and changes nothing.
    if (page < welcomePage || page > progressPage || changingPage_)
        return;
    changingPage_ = true;
    // Resets changingPage_ on every return path, including the early returns after a failed leave
    // check.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{changingPage_};
    const int leaving = currentPage_;
    // The project page is checked only when moving forward, so Back leaves it without a folder
    // check; the packs page is checked in both directions.
    if (leaving == projectPage && page > leaving && !leaveProjectPage())
        return;
    if (leaving == packsPage && page != leaving && !leavePacksPage())
        return;
    // The options are saved whichever way the user leaves, so coming back to the page reads back
    // what was shown.
    if (leaving == optionsPage)
        saveTranslationOptions(settings_, view_.options());

    // currentPage_ changes only after the checks pass, so a refused change keeps the old page and
    // its buttons.
    currentPage_ = page;
    view_.showOnlyPage(page);
    buttons_.backEnabled = page != welcomePage;
    switch (page) {
    case projectPage:
        showButtons();
        enterProjectPage();
        break;
    case packsPage:
        buttons_.nextText = nextText;
        showButtons();
        break;
    case optionsPage:
        view_.setOptions(readTranslationOptions(settings_));
        buttons_.nextText = translateText;
        buttons_.nextEnabled = true;
        showButtons();
        break;
    // The progress page sets its own buttons during the run. The whole run happens inside this
    // page change, so changingPage_ stays true until it ends.
    case progressPage:
        translateWithChosenPacks();
        break;
    default:
        showButtons();
        break;
    }
}

bool WizardFlow::leaveProjectPage()
{
    const std::u16string shown = view_.selectedFolder();
    const std::u16string folder = typedFolder(shown);
    // findKeyList is not called for a folder that typedFolder rejected.
    const auto keyList = folder.empty() ? std::nullopt : findKeyList(state_.files, folder);
    if (!keyList) {
        // The message names what the user gave, when it is not a full path.
        const std::u16string named = folder.empty() ? shown : folder;
        state_.messages.show(u"No Translation Project found",
                             u"The selected directory '" + named + u"' contains no translation project!"
                                 + std::u16string(paragraphBreak)
                                 + u"Please select the same folder you have used by the Vantrel Localization Wizard.");
        return false;
    }
    keyListPath_ = *keyList;
    // The normalized folder is saved, not the text that was shown.
    settings_.writeText(translationProjectSetting, folder);
    return true;
}

bool WizardFlow::leavePacksPage()
{
    if (!view_.checkedPackIds().empty())
        return true;
    state_.messages.show(u"Attention", u"Please select at least one Language Pack.");
    return false;
}

void WizardFlow::enterProjectPage()
{
    const std::u16string saved = textSetting(settings_.read(translationProjectSetting));
    // A saved path that is missing or no longer a folder clears the selection instead.
    if (saved.empty() || state_.files.entryInfo(saved).kind != EntryKind::folder) {
        view_.clearFolderSelection();
        return;
    }
    // The tree fills itself as the page shows; select once that has happened.
    view_.letEventsRun();
    view_.selectFolder(withTrailingBackslash(saved));
}

std::vector<const LanguagePack*> WizardFlow::chosenPacks()
{
    std::vector<int> ids = view_.checkedPackIds();
    // Sorting the ids gives pack id order whatever order the list shows; ids with no matching pack
    // are dropped.
    std::sort(ids.begin(), ids.end());
    std::vector<const LanguagePack*> packs;
    for (const int id : ids)
        if (const LanguagePack* pack = state_.findPack(id))
            packs.push_back(pack);
    return packs;
}

void WizardFlow::translateWithChosenPacks()
{
    translating_ = true;
    // All buttons stay disabled during the run; only Back and Quit are turned on again afterwards.
    buttons_.nextEnabled = false;
    buttons_.backEnabled = false;
    buttons_.quitEnabled = false;
    showButtons();
    view_.setProgressTitle(u"Translating...");

    const auto packs = chosenPacks();
    std::vector<std::u16string> rows;
    for (const LanguagePack* pack : packs)
        rows.push_back(progressRowText(*pack));
    view_.setProgressRows(rows);
    std::vector<std::u16string> summary;
    // The empty list removes any summary left from an earlier run before the first pack starts.
    view_.setProgressSummary(summary);
    view_.scrollProgressTo(0);
    view_.letEventsRun();

    const TranslationOptions options = view_.options();
    bool failed = false;
    for (size_t row = 0; row < packs.size() && !failed; ++row) {
        view_.setRowStatus(row, RowStatus::inProgress);
        const int y = progressRowSpacing * static_cast<int>(row);
        // A row whose layout y is 201 or more scrolls the area so that the row sits 200 units
        // below the top: row 11, at 220, scrolls to 20. Row 10, at 200, does not scroll.
        if (y >= progressScrollFrom)
            view_.scrollProgressTo(y - progressScrollLead);
        // letEventsRun between steps lets the window repaint the new status before
        // TranslateProject takes the thread.
        view_.letEventsRun();
        TranslationCounts counts;
        const int code =
            TranslateProject(state_, packs[row]->id, keyListPath_, options.overwrite, options.useWellKnown, &counts);
        // A failure marks the row, shows the error with the pack's extension passed to ErrorText,
        // and ends the loop. Later rows keep their empty status, and the summary lists only the
        // packs that succeeded.
        if (code != 0) {
            failed = true;
            view_.setRowStatus(row, RowStatus::failed);
            view_.letEventsRun();
            state_.messages.show(u"Error", u"During translation this error occured: "
                                               + ErrorText(code, packs[row]->extension)
                                               + std::u16string(paragraphBreak) + u"Translation process aborted");
        } else {
            view_.setRowStatus(row, RowStatus::done);
            summary.push_back(progressSummaryText(*packs[row], counts));
            // The whole list is passed each time, because setProgressSummary replaces the summary.
            view_.setProgressSummary(summary);
            view_.letEventsRun();
        }
    }

    // After a failure the failed row stays in sight; after success the summary.
    if (!failed)
        view_.scrollProgressToSummary();
    view_.setProgressTitle(failed ? u"Translation aborted" : u"Translation complete");
    buttons_.backEnabled = true;
    buttons_.quitEnabled = true;
    showButtons();
    translating_ = false;
}

void WizardFlow::showButtons()
{
    view_.setButtons(buttons_);
}

}  // namespace pellion
