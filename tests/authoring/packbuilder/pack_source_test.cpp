/*
 * Tests parsePackSource, which takes the text of four pack files (the settings, dialogs, scripts
 * and well-known pairs) and returns either a parsed pack or an error naming the file and, where
 * one applies, the line. The first test pins the exact trimming, joining and number parsing of a
 * valid pack. The second checks each refusal against its full message. The third shows that the
 * code-page limit covers lookup lines only, while translations may hold any character.
 */
#include "authoring/packbuilder/pack_source.h"

#include <gtest/gtest.h>

#include "common/text.h"

using namespace pellion;

namespace {

// A minimal valid settings text, so that each case using it can only fail in one of the other
// three files.
const std::string settings = "name = German\nextension = German\nformat = 4\nversion = 1.2.3\n";

TEST(PackSource, SettingsAndEntriesAreReadExactly)
{
    // The settings text starts with a UTF-8 byte-order mark and a comment, uses CRLF endings and
    // has loose spacing around "="; the version 2.0.11 must split into major 2, minor 0 and build
    // 11.
    const auto parsed = parsePackSource(
        "\xEF\xBB\xBF# a comment\r\n\r\nname =  Deutsch (Test) \r\nextension=german\r\nformat=3\r\nversion = 2.0.11\r\n",
        "# welcome\n>welcome.dfm.Label1.Welcome\n>welcome.dfm.Label2.  padded  \n=Willkommen\n=  gepolstert  \n\n"
        ">other.dfm.Label1.X\n=Y\n",
        ">{ID}\n>MessageBox 1\n>\n=\n",
        ">Cancel\n=Abbrechen\n>< &Back\n=< &Zur\xC3\xBC" "ck\n");
    ASSERT_TRUE(parsed.pack) << parsed.error;
    const PackSource& pack = *parsed.pack;
    EXPECT_EQ(pack.name, u"Deutsch (Test)");
    EXPECT_EQ(pack.extension, u"german");
    EXPECT_EQ(pack.format, 3);
    EXPECT_EQ(pack.major, 2);
    EXPECT_EQ(pack.minor, 0);
    EXPECT_EQ(pack.build, 11);
    ASSERT_EQ(pack.dialogs.size(), 2u);
    // Lookup lines are joined with "\n" and translation lines with "\r\n", and both keep their
    // inner and edge spaces; a blank line closes the entry before ">other...".
    EXPECT_EQ(pack.dialogs[0].lookupText, u"welcome.dfm.Label1.Welcome\nwelcome.dfm.Label2.  padded  ");
    EXPECT_EQ(pack.dialogs[0].translation, u"Willkommen\r\n  gepolstert  ");
    EXPECT_EQ(pack.dialogs[1].translation, u"Y");
    ASSERT_EQ(pack.scripts.size(), 1u);
    // The last ">" line is empty, so the joined lookup ends in "\n" and still counts as one row
    // (map line plus an empty text); the bare "=" gives the empty translation.
    EXPECT_EQ(pack.scripts[0].lookupText, u"{ID}\nMessageBox 1\n");
    EXPECT_EQ(pack.scripts[0].translation, u"");
    ASSERT_EQ(pack.wellKnown.size(), 2u);
    EXPECT_EQ(pack.wellKnown[1].source, u"< &Back");
    EXPECT_EQ(pack.wellKnown[1].translation, u"< &Zurück");
}

TEST(PackSource, MistakesAreReportedWithFileAndLine)
{
    // The four file texts passed to the parser and the exact message it must return.
    struct Case {
        std::string settings;
        std::string dialogs;
        std::string scripts;
        std::string wellKnown;
        std::string error;
    };
    // Whole-file problems (no name, unknown extension) carry no line number. Row-count mismatches
    // point at the first "=" line, statement-id problems point at the entry's first line, and
    // duplicates point at the second occurrence. Dialog rows are counted one per lookup line;
    // script rows are counted as two lookup lines each after the id, so ">{ID}", two map lines and
    // two texts make 2 rows.
    const Case cases[] = {
        {"extension = German\n", "", "", "", "pack.txt: the pack needs a name"},
        {"name = X\nextension = Klingon\n", "", "", "", "pack.txt: \"Klingon\" is not a language extension Lexwiz knows"},
        {"name = X\nformat = 5\n", "", "", "", "pack.txt:2: the format is 3 or 4"},
        {"name = X\nversion = 1.2\n", "", "", "", "pack.txt:2: the version is major.minor.build"},
        {"name = X\nversion = 1.x.3\n", "", "", "", "pack.txt:2: the version is major.minor.build"},
        {"name = X\ncolour = red\n", "", "", "", "pack.txt:2: unknown setting \"colour\""},
        {"name = X\nname = Y\n", "", "", "", "pack.txt:2: \"name\" is given twice"},
        {"name X\n", "", "", "", "pack.txt:1: expected \"name = value\""},
        {settings, "=Hallo\n", "", "", "dialogs.txt:1: a translation (\"=\") needs its lookup lines (\">\") first"},
        {settings, ">a\n=b\n\n>c\n", "", "", "dialogs.txt:4: the entry has no translation (\"=\") lines"},
        {settings, "", ">a\nb\n", "", "scripts.txt:2: a line starts with \">\", \"=\" or \"#\""},
        {settings, ">a\n=b\n>a\n=c\n", "", "", "dialogs.txt:3: the same lookup text is given twice"},
        {settings, "", "", ">a\n>b\n=c\n", "wellknown.txt:1: a well-known pair is one \">\" line and one \"=\" line"},
        {settings, "", "", ">a\n=\n", "wellknown.txt:1: neither side of a well-known pair may be empty"},
        {settings, "", "", ">a\n=b\n>a\n=c\n", "wellknown.txt:3: the same source is given twice"},
        // Lexwiz uses a translation only with one line per row of the group.
        {settings, ">d.dfm.L1.A\n>d.dfm.L2.B\n=X\n", "", "",
         "dialogs.txt:3: the lookup text stands for 2 rows but the translation has 1 line: one \"=\" line per row"},
        {settings, "# d\n>d.dfm.L1.A\n=X\n=Y\n", "", "",
         "dialogs.txt:3: the lookup text stands for 1 row but the translation has 2 lines: one \"=\" line per row"},
        {settings, "", ">{ID}\n>MessageBox 1\n>A\n>MessageBox 2\n>B\n=X\n", "",
         "scripts.txt:6: the lookup text stands for 2 rows but the translation has 1 line: one \"=\" line per row"},
        {settings, "", ">{ID}\n>MessageBox 1\n>A\n=X\n=Y\n=Z\n", "",
         "scripts.txt:4: the lookup text stands for 1 row but the translation has 3 lines: one \"=\" line per row"},
        {settings, "", ">{ID}\n>MessageBox 1\n=X\n", "",
         "scripts.txt:1: after the statement's id come two lookup lines per row: its map line and its text"},
        {settings, "", ">{ID}\n=X\n", "",
         "scripts.txt:1: after the statement's id come two lookup lines per row: its map line and its text"},
        {settings, "", ">MessageBox 1\n>A\n>B\n=X\n", "",
         "scripts.txt:1: the lookup text of a statement starts with its id in braces"},
        {settings, "", "> {ID}\n>MessageBox 1\n>A\n=X\n", "",
         "scripts.txt:1: the lookup text of a statement starts with its id in braces"},
        // Windows fingerprints characters outside its code page by look-alikes
        // the builder cannot know.
        {settings, ">d.dfm.L1.A\n>d.dfm.L2.\xC4\x80" "bc\n=X\n=Y\n", "", "",
         "dialogs.txt:2: U+0100 \"\xC4\x80\" is outside the Windows-1252 code page that lookup texts are "
         "fingerprinted in"},
        {settings, "", ">{ID}\n>MessageBox 1\n>1 \xE2\x88\x92 2\n=X\n", "",
         "scripts.txt:3: U+2212 \"\xE2\x88\x92\" is outside the Windows-1252 code page that lookup texts are "
         "fingerprinted in"},
        {settings, "#\n>d.dfm.L.Smile \xF0\x9F\x98\x80\n=X\n", "", "",
         "dialogs.txt:2: U+1F600 \"\xF0\x9F\x98\x80\" is outside the Windows-1252 code page that lookup texts "
         "are fingerprinted in"},
    };
    // Each case must fail and return exactly its message; streaming c.error names the failing case
    // in the output.
    for (const auto& c : cases) {
        const auto parsed = parsePackSource(c.settings, c.dialogs, c.scripts, c.wellKnown);
        EXPECT_FALSE(parsed.pack) << c.error;
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(PackSource, LookupTextsHoldEveryWindows1252CharacterAndTranslationsAnyCharacter)
{
    // The euro sign, the C1 byte 0x81 Windows keeps as U+0081, "Ÿ" (0x9F), "ü", "ÿ".
    const std::string lookup = ">d.dfm.L.\xE2\x82\xAC \xC2\x81 \xC5\xB8 \xC3\xBC \xC3\xBF\n";
    // The translation holds the same characters that the previous test refuses in lookup lines
    // (U+0100, U+2212, U+1F600), so a pass shows the code-page check skips translations.
    const auto parsed = parsePackSource(settings, lookup + "=\xC4\x80 \xE2\x88\x92 \xF0\x9F\x98\x80\n", "", "");
    ASSERT_TRUE(parsed.pack) << parsed.error;
    // The expected values are the UTF-16 forms of the characters; U+1F600 takes a surrogate pair
    // in the u16string.
    EXPECT_EQ(parsed.pack->dialogs[0].lookupText, u"d.dfm.L.\u20AC \u0081 \u0178 \u00FC \u00FF");
    EXPECT_EQ(parsed.pack->dialogs[0].translation, u"\u0100 \u2212 \U0001F600");
}

}  // namespace
