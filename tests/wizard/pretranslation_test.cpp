/*
 * Tests pre-translation on an in-memory testbed: each test puts a pack and a project's lists into
 * a Testbed, scans the packs, translates by pack id and compares the rewritten translated list row
 * by row. Rows form groups, one dialog map's rows or the rows sharing a statement id. A group
 * takes its pack text, one line per row, only while every row equals its original, unless
 * overwriting; with the well-known flag it can fall back to the pack's well-known pairs. Other
 * tests cover outcome counts, UTF-8 conversion, list reading and rewriting with a backup, two
 * packs, and each failure's code and text.
 */
#include "wizard/pretranslation.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/text.h"

#include "tests/wizard/wizard_testbed.h"
#include "wizard/error_text.h"
#include "wizard/pack_indexes.h"
#include "wizard/pack_scan.h"

using namespace pellion;
using namespace pellion::testing;

namespace {

using Lines = std::vector<std::string>;

// A dialog of two controls and a statement of two parameters, and a pack
// that knows both groups and two well-known lines.
const std::string statementId = "{6F1A2B3C-0000-4000-8000-00000000AB01}";

// Two groups: the first two rows share the map welcome.dfm and form a dialog group, and the last
// two share statementId and form a statement group whose maps name its message boxes.
std::vector<Row> welcomeAndStatement()
{
    return {
        untranslated("Label1", "Welcome", "welcome.dfm"),
        untranslated("Label2", "Cancel", "welcome.dfm"),
        untranslated(statementId, "Setup", "MessageBox 1"),
        untranslated(statementId, "Really cancel?", "MessageBox 2"),
    };
}

// A dialog lookup text has one "map.key.original" line per row, joined by LF, while the
// translation holds one line per row joined by CR LF; the default gives "Willkommen" to Label1 and
// "Abbrechen" to Label2.
PackEntrySource welcomeEntry(std::u16string translation = u"Willkommen\r\nAbbrechen")
{
    return {u"welcome.dfm.Label1.Welcome\nwelcome.dfm.Label2.Cancel", std::move(translation)};
}

PackEntrySource statementEntry(std::u16string translation = u"Installation\r\nWirklich abbrechen?")
{
    // A statement lookup text is the id on the first line, then a map line and an original line
    // for each row in row order.
    return {text(statementId) + u"\nMessageBox 1\nSetup\nMessageBox 2\nReally cancel?", std::move(translation)};
}

PackSource germanPack()
{
    PackSource pack = emptyPack(u"German");
    pack.dialogs = {welcomeEntry()};
    pack.scripts = {statementEntry()};
    // "Setup" has the pack text "Installation" in the statement entry but the well-known
    // "Einrichtung", so the expected lines show which path translated a row.
    pack.wellKnown = {{u"Cancel", u"Abbrechen"}, {u"Setup", u"Einrichtung"}};
    return pack;
}

struct Translated : ::testing::Test {
    Testbed bed;

    // ASSERT_EQ inside this helper only returns from prepare on failure, and the test body goes on
    // after it.
    void prepare(const std::vector<Row>& rows, const PackSource& pack = germanPack())
    {
        bed.addPack(u"German", pack);
        bed.addProject(rows);
        ASSERT_EQ(bed.scan(), 0);
    }
};

TEST_F(Translated, GroupsTakeThePackTextOnlyWhileUntranslatedUnlessOverwriting)
{
    struct Case {
        const char* label2Translation;  // the dialog's second row; the first stays "Welcome"
        bool overwrite;
        Lines dialogRows;
    };
    // The first row always equals its original, so the second row's text alone decides whether the
    // group still counts as untranslated.
    const Case cases[] = {
        {"Cancel", false, {"Willkommen", "Abbrechen"}},
        {"Cancel", true, {"Willkommen", "Abbrechen"}},
        // One row that differs from its original makes the whole group translated.
        {"Abbruch", false, {"Welcome", "Abbruch"}},
        {"Abbruch", true, {"Willkommen", "Abbrechen"}},
    };
    for (const auto& c : cases) {
        // A new testbed per case keeps one case's rewritten list from becoming the next case's
        // input.
        Testbed fresh;
        auto rows = welcomeAndStatement();
        rows[1].translated = c.label2Translation;
        fresh.addPack(u"German", germanPack());
        fresh.addProject(rows);
        ASSERT_EQ(fresh.scan(), 0);
        // Pack id 1 is the first scanned pack; an id with no pack fails with -200, as the failure
        // table shows.
        ASSERT_EQ(fresh.translate(1, c.overwrite), 0);
        Lines expected = c.dialogRows;
        // The statement rows stay untranslated in every case, so the statement group takes its
        // pack text regardless of the overwrite flag.
        expected.insert(expected.end(), {"Installation", "Wirklich abbrechen?"});
        EXPECT_EQ(fresh.translatedLines(), expected) << c.label2Translation << " overwrite " << c.overwrite;
    }
}

TEST_F(Translated, OverwriteWithoutPackEntryFallsBackToOriginalOrWellKnown)
{
    const std::vector<Row> rows = {
        {"Label1", "Cancel", "other.dfm", "Abbruch"},
        {"Label2", "Unknown", "other.dfm", "Unbekannt"},
    };
    prepare(rows);
    // Neither row's group has a pack entry, so overwriting without the well-known pairs puts each
    // original back and both user translations are lost.
    ASSERT_EQ(bed.translate(1, true, false), 0);
    EXPECT_EQ(bed.translatedLines(), (Lines{"Cancel", "Unknown"}));

    // Writing the project again restores the user's translations, so the second run starts from
    // the same input as the first.
    bed.addProject(rows);
    // With the well-known pairs, "Cancel" becomes "Abbrechen" while "Unknown", which has no pair,
    // still falls back to its original.
    ASSERT_EQ(bed.translate(1, true, true), 0);
    EXPECT_EQ(bed.translatedLines(), (Lines{"Abbrechen", "Unknown"}));
}

TEST_F(Translated, WellKnownLinesKeepTheirBlanks)
{
    prepare({
        untranslated("L1", "  Cancel", "other.dfm"),
        untranslated("L2", "Cancel  ", "other.dfm"),
        untranslated("L3", " Setup ", "other.dfm"),
        untranslated("L4", "cancel", "other.dfm"),
        untranslated("L5", "Unknown", "other.dfm"),
        untranslated("L6", "   ", "other.dfm"),
        untranslated("L7", "", "other.dfm"),
    });
    // Blanks around a line are kept around its translation, so "  Cancel" becomes "  Abbrechen".
    // The match is case-sensitive ("cancel" stays), and blank or empty lines stay as they are.
    ASSERT_EQ(bed.translate(1, false, true), 0);
    EXPECT_EQ(bed.translatedLines(),
              (Lines{"  Abbrechen", "Abbrechen  ", " Einrichtung ", "cancel", "Unknown", "   ", ""}));
}

TEST_F(Translated, TranslateWellKnownWorksLineByLine)
{
    prepare({});
    // TranslateWellKnown reads the pack's well-known pairs, which LoadPackIndexes must load first;
    // prepare({}) only provides a scanned pack with no project rows.
    ASSERT_EQ(LoadPackIndexes(bed.state, 1), 0);
    struct Case {
        std::u16string text;
        std::u16string translated;
    };
    // Output lines are always joined by CR LF, so a lone LF in the input becomes CR LF, and
    // leading or trailing empty lines survive as empty lines.
    const Case cases[] = {
        {u"  Cancel", u"  Abbrechen"},
        {u"Cancel\r\nUnknown\nSetup", u"Abbrechen\r\nUnknown\r\nEinrichtung"},
        {u"\nCancel\n", u"\r\nAbbrechen\r\n"},
        {u"Can\rcel", u"Abbrechen"},  // CR is removed before the lines are split
        {u"", u""},
        {u" ", u" "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranslateWellKnown(bed.state, c.text), c.translated);
}

TEST_F(Translated, DialogMapInUpperCaseIsADialogRow)
{
    PackSource pack = germanPack();
    // The pack's lookup text uses the map as the project writes it, "WELCOME.DFM".
    pack.dialogs = {{u"WELCOME.DFM.Label1.Welcome\nWELCOME.DFM.Label2.Cancel", u"Willkommen\r\nAbbrechen"}};
    prepare({untranslated("Label1", "Welcome", "WELCOME.DFM"), untranslated("Label2", "Cancel", "WELCOME.DFM")}, pack);
    // The rows are translated from the pack, so a map ending in upper-case ".DFM" still marks a
    // dialog row.
    ASSERT_EQ(bed.translate(1), 0);
    EXPECT_EQ(bed.translatedLines(), (Lines{"Willkommen", "Abbrechen"}));
}

TEST_F(Translated, LookupTextsKeepLinesAsReadButTrimIds)
{
    struct Case {
        std::vector<Row> rows;
        std::u16string lookupText;
    };
    // Case one keeps a dialog key's blanks in the lookup text. Case two puts " {X} " and "{X}" in
    // one statement group under the trimmed id, while the map " M1 " stays as read. Case three
    // keeps a map with a leading blank in the same group and in the lookup text as read.
    const Case cases[] = {
        {{untranslated(" Label1 ", "Welcome ", "welcome.dfm")}, u"welcome.dfm. Label1 .Welcome "},
        {{untranslated(" {X} ", "A", " M1 "), untranslated("{X}", "B", "M2")}, u"{X}\n M1 \nA\nM2\nB"},
        {{untranslated("Label1", "A", "welcome.dfm"), untranslated("Label2", "B", " welcome.dfm")},
         u"welcome.dfm.Label1.A\n welcome.dfm.Label2.B"},
    };
    for (const auto& c : cases) {
        Testbed fresh;
        PackSource pack = emptyPack(u"German");
        std::u16string translation;
        for (size_t i = 0; i < c.rows.size(); ++i)
            translation += (i ? u"\r\n" : u"") + std::u16string(u"T") + char16_t(u'1' + i);
        pack.dialogs = {{c.lookupText, translation}};
        // The same entry sits in both tables, so the test passes whether the group is looked up as
        // a dialog or as a statement.
        pack.scripts = {{c.lookupText, translation}};
        fresh.addPack(u"German", pack);
        fresh.addProject(c.rows);
        ASSERT_EQ(fresh.scan(), 0);
        ASSERT_EQ(fresh.translate(1), 0);
        // Only the first row is checked: "T1" there means the lookup text built from the rows
        // matched the entry.
        EXPECT_EQ(fresh.translatedLines().front(), "T1") << toUtf8(c.lookupText);
    }
}

TEST_F(Translated, VariableRowBetweenStatementsIsAGroupOfItsOwn)
{
    PackSource pack = emptyPack(u"German");
    pack.scripts = {
        {u"{S1}\nMessageBox 1\nSetup", u"Einrichtung"},
        {u"{S2}\nSet Progress Text 1\nCopying", u"Kopieren"},
        // An entry for the empty lookup text must not reach the variable row.
        {u"", u"falsch"},
    };
    pack.wellKnown = {{u"Value", u"Wert"}};
    prepare({
                untranslated("{S1}", "Setup", "MessageBox 1"),
                untranslated("ZIVIDIRU$V$ZIVIDIRU", "Value", "Localization Variable"),
                untranslated("{S2}", "Copying", "Set Progress Text 1"),
            },
            pack);
    ASSERT_EQ(bed.translate(1), 0);
    // The variable row between the statements stays "Value": it is a group of its own, and the
    // entry with the empty lookup text is not applied to it.
    EXPECT_EQ(bed.translatedLines(), (Lines{"Einrichtung", "Value", "Kopieren"}));
    bed.addProject({
        untranslated("{S1}", "Setup", "MessageBox 1"),
        untranslated("ZIVIDIRU$V$ZIVIDIRU", "Value", "Localization Variable"),
        untranslated("{S2}", "Copying", "Set Progress Text 1"),
    });
    // With the well-known pairs, the variable row alone gets "Wert", and the statements keep their
    // pack texts.
    ASSERT_EQ(bed.translate(1, false, true), 0);
    EXPECT_EQ(bed.translatedLines(), (Lines{"Einrichtung", "Wert", "Kopieren"}));
}

TEST_F(Translated, LeadingRowsBeforeTheFirstDialogKeepTheRowCount)
{
    prepare({
        untranslated("ZIVIDIRU$A$ZIVIDIRU", "Cancel", "Localization Variable"),
        untranslated("ZIVIDIRU$B$ZIVIDIRU", "Other", "Localization Variable"),
        untranslated("Label1", "Welcome", "welcome.dfm"),
        untranslated("Label2", "Cancel", "welcome.dfm"),
    });
    // The two variable rows before the dialog still produce one output line each, with "Cancel"
    // taking its well-known pair, so the dialog's rows keep their positions.
    ASSERT_EQ(bed.translate(1, false, true), 0);
    EXPECT_EQ(bed.translatedLines(), (Lines{"Abbrechen", "Other", "Willkommen", "Abbrechen"}));
    bed.addProject({untranslated("ZIVIDIRU$A$ZIVIDIRU", "Cancel", "Localization Variable")});
    // Even a project with only a variable row and the well-known pairs off is rewritten with
    // exactly one line.
    ASSERT_EQ(bed.translate(1, false, false), 0);
    EXPECT_EQ(bed.translatedLines(), (Lines{"Cancel"}));
}

TEST(Counts, EveryGroupIsCountedOnceByWhatBecameOfIt)
{
    const std::vector<Row> rows = {
        untranslated("Label1", "Welcome", "welcome.dfm"),  // the pack knows it
        untranslated("Label2", "Cancel", "welcome.dfm"),
        {statementId, "Setup", "MessageBox 1", "Mein Setup"},  // the pack knows it; translated by the user
        untranslated(statementId, "Really cancel?", "MessageBox 2"),
        untranslated("Label1", "Cancel", "other.dfm"),         // only a well-known line
        {"Label1", "Unknown", "mine.dfm", "Unbekannt"},        // the user's own translation
        {"Label1", "Setup", "mine2.dfm", "Einrichtung"},       // the user's, equal to the well-known one
        untranslated("ZIVIDIRU$V$ZIVIDIRU", "Value", "Localization Variable"),
    };
    struct Case {
        bool overwrite;
        bool useWellKnown;
        // Worked case: overwrite off, well-known off gives pack 1 (welcome dialog), kept 3
        // (statement, mine.dfm, mine2.dfm), untranslated 2 (other.dfm and the variable row). With
        // both on, mine2.dfm's well-known "Einrichtung" equals the user's text and counts as kept,
        // while mine.dfm is lost.
        TranslationCounts counts;  // from pack, from well-known, kept, untranslated, lost
    };
    const Case cases[] = {
        {false, false, {1, 0, 3, 2, 0}},
        {false, true, {1, 1, 3, 1, 0}},
        {true, false, {2, 0, 0, 2, 2}},
        {true, true, {2, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        Testbed bed;
        bed.addPack(u"German", germanPack());
        bed.addProject(rows);
        ASSERT_EQ(bed.scan(), 0);
        // Nine in every field shows that a successful run writes every count.
        TranslationCounts counts{9, 9, 9, 9, 9};
        ASSERT_EQ(TranslateProject(bed.state, 1, keyListPath, c.overwrite, c.useWellKnown, &counts), 0);
        EXPECT_EQ(counts, c.counts) << "overwrite " << c.overwrite << ", well-known " << c.useWellKnown;
    }
    // A failed run leaves the counts alone.
    Testbed bed;
    bed.addPack(u"German", germanPack());
    ASSERT_EQ(bed.scan(), 0);
    TranslationCounts counts{9, 9, 9, 9, 9};
    // No project was added, so the key list is missing; the run fails with -101 before any count
    // is written.
    EXPECT_EQ(TranslateProject(bed.state, 1, keyListPath, false, false, &counts), -101);
    EXPECT_EQ(counts, (TranslationCounts{9, 9, 9, 9, 9}));
}


// The welcome dialog's pack text, translated with the well-known lines on:
// the dialog's rows must be these, the statement's rows the pack's.
void expectWelcomeRows(const std::u16string& packText, const Lines& dialogRows)
{
    Testbed fresh;
    PackSource pack = germanPack();
    pack.dialogs = {welcomeEntry(packText)};
    fresh.addPack(u"German", pack);
    fresh.addProject(welcomeAndStatement());
    ASSERT_EQ(fresh.scan(), 0);
    // The well-known pairs are on, so a rejected pack text leaves "Welcome" as it is but turns
    // "Cancel" into "Abbrechen", which tells a rejected text from an accepted one.
    ASSERT_EQ(fresh.translate(1, false, true), 0);
    Lines expected = dialogRows;
    expected.insert(expected.end(), {"Installation", "Wirklich abbrechen?"});
    EXPECT_EQ(fresh.translatedLines(), expected) << toUtf8(packText);
}

TEST_F(Translated, PackTextMustHaveOneLinePerRow)
{
    struct Case {
        std::u16string packText;
        Lines dialogRows;
    };
    // LF and a lone CR separate lines just as CR LF does. A final CR LF adds an empty line, so
    // "Willkommen\r\n" fits the two rows. One line or three lines for two rows reject the whole
    // text.
    const Case cases[] = {
        {u"Willkommen\nAbbrechen", {"Willkommen", "Abbrechen"}},
        {u"Willkommen\rAbbrechen", {"Willkommen", "Abbrechen"}},
        {u"Willkommen\r\n", {"Willkommen", ""}},
        {u"Willkommen", {"Welcome", "Abbrechen"}},
        {u"Willkommen\r\nAbbrechen\r\n", {"Welcome", "Abbrechen"}},
        {u"A\r\nB\r\nC", {"Welcome", "Abbrechen"}},
    };
    for (const auto& c : cases)
        expectWelcomeRows(c.packText, c.dialogRows);
}

TEST(PackTexts, BecomeUtf8RowsCutAtTheirFirstNul)
{
    // A high surrogate before the line break and a low one after it, each without its partner.
    const std::u16string lone = std::u16string(u"A") + char16_t(0xD800) + u"\r\n" + char16_t(0xDC00) + u"B";
    struct Case {
        std::u16string packText;
        Lines dialogRows;
    };
    const Case cases[] = {
        {u"Gr\u00FC\u00DFe\r\n\U0001F600 \u20AC", {"Gr\xC3\xBC\xC3\x9F" "e", "\xF0\x9F\x98\x80 \xE2\x82\xAC"}},
        // Lone surrogates become U+FFFD, as everywhere a text turns into UTF-8.
        {lone, {"A\xEF\xBF\xBD", "\xEF\xBF\xBD" "B"}},
        // A NUL ends the text: "Hallo", "Welt" and nothing after.
        {std::u16string(u"Hallo\nWelt\0Rest\nmore", 20), {"Hallo", "Welt"}},
        // Nothing before the NUL: no pack text, the well-known pairs go on.
        {std::u16string(u"\0Hallo\nWelt", 11), {"Welcome", "Abbrechen"}},
    };
    for (const auto& c : cases)
        expectWelcomeRows(c.packText, c.dialogRows);
}

// Every pack text of up to four characters from line breaks, NUL, ASCII,
// other characters and surrogates, after zero to three letters (so that each
// character meets every position of the four-character steps pack texts are
// read in), written into a project whose dialog has as many rows as the text
// has lines: the rows are the text's lines in UTF-8 as toUtf8 makes them, and
// a text that is empty before its first NUL leaves the dialog untranslated.
TEST(PackTexts, EveryShortTextBecomesItsLinesAtEveryPosition)
{
    // Carriage return, line feed, NUL, a non-ASCII letter and both halves of a surrogate pair, so
    // texts include complete pairs, lone halves and pairs split by a break.
    const std::u16string alphabet = {u'a', u'\r', u'\n', u'\0', u'\u00FC', char16_t(0xD83D), char16_t(0xDE00)};
    std::vector<std::u16string> texts;
    // Lengths zero to four give 1 + 7 + 49 + 343 + 2401 = 2801 texts, and the four prefixes make
    // 11204.
    for (size_t length = 0; length <= 4; ++length) {
        size_t combinations = 1;
        for (size_t i = 0; i < length; ++i)
            combinations *= alphabet.size();
        for (size_t n = 0; n < combinations; ++n) {
            std::u16string text;
            // Reads n as a number in base seven, one digit per character, so every sequence of
            // that length comes up exactly once.
            for (size_t i = 0, rest = n; i < length; ++i, rest /= alphabet.size())
                text += alphabet[rest % alphabet.size()];
            for (const std::u16string before : {u"", u"x", u"xy", u"xyz"})
                texts.push_back(before + text);
        }
    }
    // The lines as the plain rule has them: cut at the NUL, split at CR LF,
    // LF or CR, each line in UTF-8.
    const auto linesOf = [](std::u16string text) {
        // If there is no NUL, find returns npos and substr keeps the whole text.
        text = text.substr(0, text.find(u'\0'));
        Lines lines;
        std::u16string line;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != u'\r' && text[i] != u'\n') {
                line += text[i];
                continue;
            }
            lines.push_back(toUtf8(line));
            line.clear();
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        }
        // The last line is always added, so even an empty text yields one line and so one row.
        lines.push_back(toUtf8(line));
        return std::pair(lines, text.empty());
    };
    PackSource pack = emptyPack(u"German");
    std::vector<Row> rows;
    Lines expected;
    for (size_t n = 0; n < texts.size(); ++n) {
        const auto [lines, empty] = linesOf(texts[n]);
        // Each text gets its own map, so it forms a dialog group of its own with exactly as many
        // rows as it has lines, and its line count always fits.
        const std::string map = "d" + std::to_string(n) + ".dfm";
        std::u16string lookup;
        for (size_t row = 0; row < lines.size(); ++row) {
            const std::string key = "L" + std::to_string(row);
            rows.push_back(untranslated(key, "T", map));
            lookup += (row > 0 ? u"\n" : u"") + text(map + "." + key + ".T");
            // A text with nothing before its NUL leaves its group untranslated, so each of its
            // rows keeps the original "T".
            expected.push_back(empty ? "T" : lines[row]);
        }
        pack.dialogs.push_back({lookup, texts[n]});
    }
    Testbed bed;
    bed.addPack(u"German", pack);
    bed.addProject(rows);
    ASSERT_EQ(bed.scan(), 0);
    ASSERT_EQ(bed.translate(1), 0);
    const Lines translated = bed.translatedLines();
    // Size is checked first so that indexing by expected's rows below stays in range.
    ASSERT_EQ(translated.size(), expected.size());
    for (size_t row = 0; row < expected.size(); ++row)
        ASSERT_EQ(translated[row], expected[row]) << "row " << row;
}

TEST_F(Translated, WellKnownLinesOfGroupsWithOtherThanAsciiTextsAlike)
{
    PackSource pack = germanPack();
    pack.wellKnown.push_back({u"Gr\u00FC\u00DF" u"e", u"Hallo"});
    prepare(
        {
            untranslated("L1", "  Cancel", "ascii.dfm"),
            untranslated("L2", "Gr\xC3\xBC\xC3\x9F" "e ", "ascii.dfm"),  // not ASCII: the group goes the text way
            untranslated("L1", "  Cancel", "other.dfm"),
            untranslated("L2", "Setup ", "other.dfm"),
        },
        pack);
    // The non-ASCII group and the ASCII group give the same result: each line takes its pair's
    // translation with its blanks kept, as in "Hallo " and "Einrichtung ".
    ASSERT_EQ(bed.translate(1, false, true), 0);
    EXPECT_EQ(bed.translatedLines(), (Lines{"  Abbrechen", "Hallo ", "  Abbrechen", "Einrichtung "}));
}

TEST_F(Translated, ListsOfUnequalLengthKeepTheTranslatedListsFurtherLines)
{
    prepare(welcomeAndStatement());
    const std::u16string folder(projectFolder);
    // The translated list holds two lines more than the other lists.
    bed.files.setFile(folder + u"translations.German",
                      "Welcome\r\nCancel\r\nSetup\r\nReally cancel?\r\nextra one\r\nextra two\r\n");
    ASSERT_EQ(bed.translate(1), 0);
    // Lines of the translated list beyond the other lists' length are written back unchanged after
    // the translated rows.
    EXPECT_EQ(bed.translatedLines(),
              (Lines{"Willkommen", "Abbrechen", "Installation", "Wirklich abbrechen?", "extra one", "extra two"}));

    // The translated list is the shortest: the statement's first row ends it.
    bed.files.setFile(folder + u"translations.German", "Welcome\r\nCancel\r\nSetup");
    // The output has only the translated list's three lines, and the statement's first row keeps
    // "Setup" instead of the pack's "Installation".
    ASSERT_EQ(bed.translate(1), 0);
    EXPECT_EQ(bed.translatedLines(), (Lines{"Willkommen", "Abbrechen", "Setup"}));
}

TEST_F(Translated, RewrittenListHasByteOrderMarkAndCrLfWhateverItWasRead)
{
    prepare({});
    const std::u16string folder(projectFolder);
    // The key list mixes LF, a lone CR and CR LF and has no final break, so reading accepts each
    // line ending.
    bed.files.setFile(keyListPath, "Label1\nLabel2\r" + statementId + "\r\n" + statementId);
    bed.files.setFile(folder + u"translations.original", "Welcome\rCancel\nSetup\nReally cancel?\n");
    bed.files.setFile(folder + u"translations.map", "welcome.dfm\nwelcome.dfm\nMessageBox 1\nMessageBox 2");
    bed.files.setFile(folder + u"translations.German", "Welcome\nCancel\nSetup\nschon \xC3\xBC" "bersetzt");
    // The last translated row differs from "Really cancel?", so the statement group counts as
    // translated and keeps "Setup" and its other row as they are.
    ASSERT_EQ(bed.translate(1), 0);
    EXPECT_EQ(bed.files.file(folder + u"translations.German"),
              "\xEF\xBB\xBFWillkommen\r\nAbbrechen\r\nSetup\r\nschon \xC3\xBC" "bersetzt\r\n");
    EXPECT_EQ(bed.files.file(folder + u"backup of translations.German"),
              "Welcome\nCancel\nSetup\nschon \xC3\xBC" "bersetzt");
}

TEST_F(Translated, UntouchedGroupsKeepTheirBytes)
{
    // The stored row differs from its original, so its group counts as translated and is left
    // alone.
    prepare({{"Label1", "Welcome", "welcome.dfm", "Willkommen \xFF kaputt"}});
    ASSERT_EQ(bed.translate(1), 0);
    // The invalid byte 0xFF comes back unchanged, so the row is written without a UTF-8
    // conversion.
    EXPECT_EQ(bed.translatedLines(), (Lines{"Willkommen \xFF kaputt"}));
}

TEST_F(Translated, FormatThreePacksArePlain)
{
    PackSource pack = germanPack();
    pack.format = 3;
    prepare(welcomeAndStatement(), pack);
    // After the scan a format 3 pack has no data key, and it still translates both groups.
    EXPECT_TRUE(bed.state.packs[0].dataKey.empty());
    ASSERT_EQ(bed.translate(1), 0);
    EXPECT_EQ(bed.translatedLines(), (Lines{"Willkommen", "Abbrechen", "Installation", "Wirklich abbrechen?"}));
}

TEST(TwoPacks, SecondPackOfTheSameLanguageFillsOnlyWhatTheFirstLeft)
{
    Testbed bed;
    PackSource first = emptyPack(u"German A");
    first.dialogs = {welcomeEntry()};
    PackSource second = emptyPack(u"German B");
    second.dialogs = {welcomeEntry(u"Hallo\r\nAbbruch")};
    second.scripts = {statementEntry()};
    bed.addPack(u"GermanA", first);
    bed.addPack(u"GermanB", second);
    bed.addProject(welcomeAndStatement());
    ASSERT_EQ(bed.scan(), 0);
    ASSERT_EQ(bed.state.packs.size(), 2u);
    // Pack ids follow state.packs, so id 1 is "German A" with only the dialog entry and id 2 is
    // "German B".
    ASSERT_EQ(bed.state.packs[0].name, u"German A");

    ASSERT_EQ(bed.translate(1), 0);
    // After the first run the dialog group is translated and the statement group is not.
    const auto afterFirst = bed.files.file(u"C:\\Project\\translations.German");
    ASSERT_EQ(bed.translate(2), 0);
    // The second pack's "Hallo" does not replace the first pack's dialog text, because that group
    // no longer equals its originals; only the statement group takes pack two's text.
    EXPECT_EQ(bed.translatedLines(), (Lines{"Willkommen", "Abbrechen", "Installation", "Wirklich abbrechen?"}));
    // Each run backs up the list as it found it, so the backup now holds the first run's result.
    EXPECT_EQ(bed.files.file(u"C:\\Project\\backup of translations.German"), afterFirst);
}

// What the help warns of: with overwrite, a group the pack cannot translate
// loses the user's own translation, only the backup keeps it, and the next run
// replaces that backup, after which the translation is nowhere.
TEST(TwoRuns, OverwritingAgainLeavesTheUsersOwnTranslationInNoFile)
{
    Testbed bed;
    bed.addPack(u"German", germanPack());
    const std::string own = "Mein eigener Text";
    bed.addProject({{"Label1", "Unknown", "other.dfm", own}});
    ASSERT_EQ(bed.scan(), 0);
    const std::u16string backup = u"C:\\Project\\backup of translations.German";

    // The pack has no entry for other.dfm and the well-known pairs are off, so overwriting
    // restores the original "Unknown".
    ASSERT_EQ(bed.translate(1, true), 0);
    EXPECT_EQ(bed.translatedLines(), Lines{"Unknown"});
    ASSERT_TRUE(bed.files.file(backup));
    EXPECT_NE(bed.files.file(backup)->find(own), std::string::npos);

    // The second run backs up the list the first run wrote, which no longer contains the user's
    // text.
    ASSERT_EQ(bed.translate(1, true), 0);
    EXPECT_EQ(bed.translatedLines(), Lines{"Unknown"});
    EXPECT_EQ(bed.files.file(backup)->find(own), std::string::npos);
}

// The configuration of the German pack with the dialog data's fingerprint in
// lower case, so the scan rejects that entry.
void addPackWithRejectedDialogData(Testbed& bed)
{
    const PackSource source = germanPack();
    auto files = buildPackFiles(source, bed.codePage);
    auto fields = configurationFieldsOf(source, files);
    // Only the hex letters A to F change case, so the fingerprint keeps its digits and length.
    for (auto& c : fields.entries[2].fingerprint)
        c = (c >= u'A' && c <= u'F') ? char16_t(c - u'A' + u'a') : c;
    // The configuration bytes are built again from the changed fields; otherwise the written pack
    // would keep the original fingerprint.
    files[0].bytes = configurationBytes(fields);
    bed.files.addFolder(bed.packFolder(u"German"));
    ASSERT_TRUE(writePackFiles(bed.files, bed.packFolder(u"German"), files));
}

TEST(RejectedDialogEntry, DialogGroupsFallBackWithoutAFileError)
{
    Testbed bed;
    addPackWithRejectedDialogData(bed);
    bed.addProject(welcomeAndStatement());
    ASSERT_EQ(bed.scan(), 0);
    EXPECT_TRUE(bed.messages.shown.empty());
    ASSERT_EQ(bed.state.packs.size(), 1u);
    // The rejected entry clears the dialog data's path and fingerprint but keeps the dialog index,
    // and the scan still returns 0 with no message shown.
    EXPECT_TRUE(bed.state.packs[0].dialogDataPath.empty());
    EXPECT_TRUE(bed.state.packs[0].dialogDataFingerprint.empty());
    EXPECT_FALSE(bed.state.packs[0].dialogIndexPath.empty());
    // Not even a changed dialogs.dat matters now.
    bed.files.setFile(bed.packFolder(u"German") + u"dialogs.dat", "changed");

    ASSERT_EQ(bed.translate(1, false, true), 0);
    // The dialog group gets no pack text, so with the well-known pairs on only "Cancel" changes,
    // while the statement group still reads scripts.dat.
    EXPECT_EQ(bed.translatedLines(), (Lines{"Welcome", "Abbrechen", "Installation", "Wirklich abbrechen?"}));
    bed.addProject(welcomeAndStatement());
    // Writing the project again gives an untranslated dialog group, which stays as it is when the
    // well-known pairs are off.
    ASSERT_EQ(bed.translate(1, false, false), 0);
    EXPECT_EQ(bed.translatedLines(), (Lines{"Welcome", "Cancel", "Installation", "Wirklich abbrechen?"}));
}

TEST(FailedRuns, ModifiedDialogDataEndsTheRunBeforeAnyProjectFileIsOpened)
{
    Testbed bed;
    bed.addPack(u"German", germanPack());
    bed.addProject(welcomeAndStatement());
    ASSERT_EQ(bed.scan(), 0);
    bed.files.setFile(bed.packFolder(u"German") + u"dialogs.dat", "modified");
    // Clearing the records after the scan leaves only the translation run's file activity to
    // check.
    bed.files.opened.clear();
    bed.files.changed.clear();

    // Expects the changed dialogs.dat to fail the run with -110, before any file under the project
    // folder is opened.
    EXPECT_EQ(bed.translate(1), -110);
    for (const auto& path : bed.files.opened)
        EXPECT_FALSE(path.starts_with(u"C:\\Project")) << toUtf8(path);
    EXPECT_TRUE(bed.files.changed.empty());
}

TEST(FailedRuns, NothingRunsBeforeTheScan)
{
    Testbed bed;
    bed.addPack(u"German", germanPack());
    bed.addProject(welcomeAndStatement());
    // Expects -100, since the packs were never scanned.
    EXPECT_EQ(bed.translate(1), -100);
}

TEST(FailedRuns, EachFailureHasItsCodeAndLeavesTheProjectAsItWas)
{
    const std::u16string project(projectFolder);
    struct Case {
        const char* what;
        std::function<void(Testbed&)> spoil;
        int code;
        // The pack id defaults to 1; only the unknown-id case sets another.
        int packId = 1;
    };
    const Case cases[] = {
        {"unknown pack id", [](Testbed&) {}, -200, 7},
        {"index file gone", [](Testbed& b) { b.files.remove(b.packFolder(u"German") + u"dialogs.idx"); }, -201},
        {"well-known file gone", [](Testbed& b) { b.files.remove(b.packFolder(u"German") + u"translations.dat"); }, -201},
        {"key list missing", [](Testbed& b) { b.files.remove(keyListPath); }, -101},
        {"key list is a folder",
         [](Testbed& b) {
             b.files.remove(keyListPath);
             b.files.addFolder(keyListPath);
         },
         -101},
        {"original list missing", [&](Testbed& b) { b.files.remove(project + u"translations.original"); }, -102},
        {"map list missing", [&](Testbed& b) { b.files.remove(project + u"translations.map"); }, -103},
        {"translated list missing", [&](Testbed& b) { b.files.remove(project + u"translations.German"); }, -105},
        {"dialog data gone", [](Testbed& b) { b.files.remove(b.packFolder(u"German") + u"dialogs.dat"); }, -108},
        {"dialog data changed", [](Testbed& b) { b.files.setFile(b.packFolder(u"German") + u"dialogs.dat", "x"); }, -110},
        {"script data gone", [](Testbed& b) { b.files.remove(b.packFolder(u"German") + u"scripts.dat"); }, -109},
        {"script data changed", [](Testbed& b) { b.files.setFile(b.packFolder(u"German") + u"scripts.dat", "x"); }, -111},
        {"key list unreadable", [](Testbed& b) { b.files.unreadable.insert(std::u16string(keyListPath)); }, -101},
        {"original list unreadable", [&](Testbed& b) { b.files.unreadable.insert(project + u"translations.original"); }, -102},
        {"map list unreadable", [&](Testbed& b) { b.files.unreadable.insert(project + u"translations.map"); }, -103},
        {"translated list unreadable", [&](Testbed& b) { b.files.unreadable.insert(project + u"translations.german"); }, -105},
        {"backup fails", [](Testbed& b) { b.files.failCopy = true; }, -106},
        {"creation fails", [](Testbed& b) { b.files.failWrite = true; }, -107},
    };
    for (const auto& c : cases) {
        Testbed bed;
        bed.addPack(u"German", germanPack());
        bed.addProject(welcomeAndStatement());
        ASSERT_EQ(bed.scan(), 0);
        // Clears the change records from setup, so only files changed by the run itself are
        // checked below.
        bed.files.changed.clear();
        c.spoil(bed);
        // The translated list's contents before the run, compared with its contents after the
        // failed run.
        const auto before = bed.files.file(project + u"translations.German");
        EXPECT_EQ(bed.translate(c.packId), c.code) << c.what;
        EXPECT_EQ(bed.files.file(project + u"translations.German"), before) << c.what;
        // The only file a failed run may have changed is the backup, for example when writing the
        // new list fails after the backup was made.
        for (const auto& path : bed.files.changed)
            EXPECT_EQ(path, project + u"backup of translations.German") << c.what;
    }
}

TEST(ErrorTexts, EveryCodeHasItsText)
{
    struct Case {
        int code;
        std::u16string text;
    };
    const Case cases[] = {
        {-1, u"No Language Packs found"},
        {-2, u"Current working directory is invalid or unaccessible"},
        {-99, u"Unknown error occured during initialization"},
        {-100, u"System not initialized"},
        {-101, u"Translation project (*.mtx) not found"},
        {-102, u"File 'translations.original' not found"},
        {-103, u"File 'translations.map' not found"},
        {-105, u"File 'translations.German' not found"},
        {-106, u"Backup of file 'translations.German.bak' failed"},
        {-107, u"Creation of file 'translations.German' failed"},
        {-108, u"File 'dialogs.dat' of current Language Pack not found"},
        {-109, u"File 'scripts.dat' of current Language Pack not found"},
        {-110, u"File 'dialogs.dat' modified externally"},
        {-111, u"File 'scripts.dat' modified externally"},
        {-199, u"Unknown error occured during project translation"},
        {-200, u"The selected Language Pack ID was not found"},
        {-201, u"Index files of Language Pack not accessible"},
        {-299, u"Unknown error occured during initialization of a Language Pack"},
        {-104, u"Unknown error code -104"},
        {0, u"Unknown error code 0"},
        {17, u"Unknown error code 17"},
    };
    // The language name passed in appears in the file names of the texts, and any other code,
    // including -104, 0 and positive ones, gets "Unknown error code" followed by the number.
    for (const auto& c : cases)
        EXPECT_EQ(ErrorText(c.code, u"German"), c.text) << c.code;
}

}  // namespace
