// The instance data file's text: full writes read back, updates that keep
// the head, and files cut short or filled with garbage.

#include <gtest/gtest.h>

#include "common/text.h"
#include "engine/startup/instance_data.h"

namespace pellion {
namespace {

// Fills every list, every single line and two remembered values, so a round trip touches each part
// of the file. USERNOTE holds a CRLF, and PRICE holds a "$" and a non-ASCII character; the reading
// tests expect both back as written.
InstanceDataContent sampleContent()
{
    InstanceDataContent content;
    content.lists[componentNamesList] = {u"QUAV-PREDEF-COMPONENT", u"Tools", u"Tools\\Spelling"};
    content.lists[componentStatesList] = {u"TRUE", u"FALSE", u"TRUE"};
    content.lists[deletedComponentsList] = {u"Tools\\Spelling"};
    // An empty list must still read back as present and empty, since the round-trip loop asserts
    // has_value for every list index.
    content.lists[hiddenComponentsList] = {};
    content.lists[choiceComponentsList] = {u"Tools"};
    content.lists[componentSizesList] = {u"QUAV-PREDEF-COMPONENT", u"3980640", u"Tools", u"12"};
    content.targetDir = u"C:\\Program Files\\Brennic Lexicon\\";
    content.allUsers = u"TRUE";
    content.startMenu = u"Brennic Lexicon";
    content.mediaLine = u"C:\\MEDIA~1\\data\\";
    content.remembered = {{u"USERNOTE", u"first\r\nsecond"}, {u"PRICE", u"$5 or €4"}};
    content.bitnessMode = u"x64";
    content.overrideCache = u"D:\\Cache\\";
    content.nativeEngine = u"TRUE";
    return content;
}

TEST(InstanceDataFile, FullWriteReadsBackEveryPart)
{
    const std::string text = formatInstanceData(sampleContent());
    // The text starts directly with the first component name and its CRLF, with no byte order mark
    // in front: 21 characters plus 2 make 23.
    EXPECT_EQ(text.substr(0, 23), "QUAV-PREDEF-COMPONENT\r\n");
    const InstanceDataFile file = parseInstanceData(text);
    const InstanceDataContent content = sampleContent();
    for (size_t list = 0; list < instanceListCount; ++list) {
        ASSERT_TRUE(file.lists[list].has_value()) << list;
        EXPECT_EQ(*file.lists[list], content.lists[list]) << list;
    }
    EXPECT_EQ(file.targetDir, content.targetDir);
    EXPECT_EQ(file.allUsers, u"TRUE");
    EXPECT_EQ(file.startMenu, u"Brennic Lexicon");
    // Remembered values come first, in their own order, with the CRLF turned into the marker. The
    // writer then adds bitness, override cache and native engine as three named pairs in that
    // order.
    const std::vector<NamedValue> pairs = {{u"USERNOTE", u"first$NEWLINE$second"}, {u"PRICE", u"$5 or €4"},
                                           {u"QUAV64WOW", u"x64"}, {u"OVERRIDECACHE", u"D:\\Cache\\"},
                                           {u"NATIVE_ENGINE", u"TRUE"}};
    EXPECT_EQ(file.pairs, pairs);
}

TEST(InstanceDataFile, EveryLineBreakInAValueBecomesTheNewlineMarker)
{
    // CRLF counts as one break and becomes one marker, and so do a lone LF and a lone CR.
    EXPECT_EQ(encodeStoredLine(u"a\r\nb\nc\rd"), u"a$NEWLINE$b$NEWLINE$c$NEWLINE$d");
    InstanceDataContent content;
    content.remembered = {{u"A", u"x\ny"}, {u"B", u"z"}};
    const InstanceDataFile file = parseInstanceData(formatInstanceData(content));
    // The writer adds its own fixed pairs after the remembered ones, so the size is only checked
    // as a lower bound before indexing.
    ASSERT_GE(file.pairs.size(), 2u);
    EXPECT_EQ(file.pairs[0], NamedValue(u"A", u"x$NEWLINE$y"));
    EXPECT_EQ(file.pairs[1], NamedValue(u"B", u"z"));
}

TEST(InstanceDataFile, ReaderSkipsAByteOrderMarkAndTakesLoneLineFeeds)
{
    // Trace: "A" then "$" closes the name list, "TRUE" then "$" closes the states list, and four
    // more "$" close lists 2 to 5. Then come target dir, all-users "FALSE", start menu "Menu" and
    // an empty fourth single line. "V" and "1" are one pair.
    const InstanceDataFile file = parseInstanceData("\xEF\xBB\xBF" "A\n$\nTRUE\n$\n$\n$\n$\n$\nC:\\T\\\nFALSE\nMenu\n\nV\n1\n");
    ASSERT_TRUE(file.lists[componentNamesList]);
    EXPECT_EQ(*file.lists[componentNamesList], std::vector<std::u16string>{u"A"});
    EXPECT_EQ(file.targetDir, u"C:\\T\\");
    EXPECT_EQ(file.allUsers, u"FALSE");
    ASSERT_EQ(file.pairs.size(), 1u);
    EXPECT_EQ(file.pairs[0], NamedValue(u"V", u"1"));
}

// An editor that adds its own mark in front of ours must not cost the first
// component name a character when the file is read and written back.
TEST(InstanceDataFile, TwoByteOrderMarksKeepTheFirstNameWholeThroughAWriteBack)
{
    const InstanceDataContent content = sampleContent();
    const std::string twice = "\xEF\xBB\xBF\xEF\xBB\xBF" + formatInstanceData(content);
    const InstanceDataFile read = parseInstanceData(twice);
    ASSERT_TRUE(read.lists[componentNamesList]);
    EXPECT_EQ(read.lists[componentNamesList]->front(), content.lists[componentNamesList].front());
    // The update also has to read past both marks; parsing its output must give back the whole
    // name list, not only the first name.
    const auto updated = updatedInstanceData(twice, content.remembered, content.bitnessMode, content.overrideCache,
                                             content.nativeEngine);
    ASSERT_TRUE(updated);
    EXPECT_EQ(*parseInstanceData(*updated).lists[componentNamesList], content.lists[componentNamesList]);
}

// A file cut after a given number of lines reads exactly the parts it holds.
TEST(InstanceDataFile, FileCutShortReadsOnlyWhatItHolds)
{
    // Expected result for one text: how many lists are present, whether target dir and start menu
    // are present, and how many pairs.
    struct Case {
        const char* text;
        size_t lists;
        bool targetDir;
        bool startMenu;
        size_t pairs;
    };
    // A list that never reaches its "$" is absent, not partial: "A\r\nB" gives no lists at all.
    // After six "$", each further line fills one single value: T is target dir, A all-users, S
    // start menu and M the fourth line. "NAME" then starts the first pair.
    const Case cases[] = {
        {"", 0, false, false, 0},
        {"A\r\nB", 0, false, false, 0},                       // first list never closed
        {"A\r\n$\r\nTRUE\r\n", 1, false, false, 0},            // second list never closed
        {"$\r\n$\r\n$\r\n$\r\n$\r\n$\r\n", 6, false, false, 0},
        {"$\r\n$\r\n$\r\n$\r\n$\r\n$\r\nT\r\n", 6, true, false, 0},
        {"$\r\n$\r\n$\r\n$\r\n$\r\n$\r\nT\r\nA\r\nS\r\n", 6, true, true, 0},
        {"$\r\n$\r\n$\r\n$\r\n$\r\n$\r\nT\r\nA\r\nS\r\nM\r\nNAME", 6, true, true, 1},
    };
    for (const Case& c : cases) {
        const InstanceDataFile file = parseInstanceData(c.text);
        size_t lists = 0;
        // A present but empty list still counts as one.
        for (const auto& list : file.lists)
            lists += list.has_value();
        EXPECT_EQ(lists, c.lists) << c.text;
        EXPECT_EQ(file.targetDir.has_value(), c.targetDir) << c.text;
        EXPECT_EQ(file.startMenu.has_value(), c.startMenu) << c.text;
        EXPECT_EQ(file.pairs.size(), c.pairs) << c.text;
    }
    // A name without its value line gives an empty value.
    const InstanceDataFile cut = parseInstanceData("$\r\n$\r\n$\r\n$\r\n$\r\n$\r\nT\r\nA\r\nS\r\nM\r\nNAME");
    EXPECT_EQ(cut.pairs[0], NamedValue(u"NAME", u""));
}

TEST(InstanceDataFile, GarbageBytesNeverCrashTheReader)
{
    std::string bytes;
    // A fixed, repeatable byte pattern, so a crash reproduces on every run.
    for (int i = 0; i < 4000; ++i)
        bytes.push_back(static_cast<char>((i * 7919 + 13) % 256));
    // Parses 42 prefixes of lengths 0, 97, ... 3977 and discards each result; the test only needs
    // every call to return.
    for (size_t length = 0; length < bytes.size(); length += 97)
        (void)parseInstanceData(std::string_view(bytes).substr(0, length));
    const char broken[] = "\xFF\xFE\x00garbage\r\n$\r\n";
    // The explicit length keeps the embedded zero byte and drops the terminator; building the view
    // from the array alone would stop at the zero. The first line still reads as a name and "$"
    // closes that list, so the states list stays absent.
    const InstanceDataFile file = parseInstanceData(std::string_view(broken, sizeof broken - 1));
    EXPECT_TRUE(file.lists[componentNamesList].has_value());
    EXPECT_FALSE(file.lists[componentStatesList].has_value());
}

TEST(InstanceDataUpdate, KeepsTheHeadAndRewritesTheVariables)
{
    InstanceDataContent content = sampleContent();
    const std::string old = formatInstanceData(content);
    // Only the pairs are replaced; the head is kept from the old text. An empty override cache is
    // passed on as an empty value.
    const auto updated = updatedInstanceData(old, {{u"USERNOTE", u"changed"}}, u"Win32", u"", u"FALSE");
    ASSERT_TRUE(updated);
    content.remembered = {{u"USERNOTE", u"changed"}};
    content.bitnessMode = u"Win32";
    content.overrideCache = u"";
    content.nativeEngine = u"FALSE";
    // The whole result must match a fresh full write byte for byte, so the update keeps the head's
    // lines exactly and writes the pairs the same way.
    EXPECT_EQ(*updated, formatInstanceData(content));
}

TEST(InstanceDataUpdate, FileWithFewerThanSixListEndsStaysAsItIs)
{
    // This text closes only five lists, so the update declines and returns nothing rather than
    // writing a partial file; empty input declines the same way.
    EXPECT_FALSE(updatedInstanceData("A\r\n$\r\nTRUE\r\n$\r\n$\r\n$\r\n$\r\n", {{u"X", u"1"}}, u"Win32", u"", u"FALSE"));
    EXPECT_FALSE(updatedInstanceData("", {}, u"Win32", u"", u"FALSE"));
}

TEST(InstanceDataUpdate, MissingSingleLinesAreFilledSoThePairsStayInPlace)
{
    // Six lists and the target dir are present, but the all-users, start menu and fourth lines are
    // missing.
    const auto updated = updatedInstanceData("$\n$\n$\n$\n$\n$\nC:\\T\\\n", {{u"X", u"1"}}, u"x64", u"", u"FALSE");
    ASSERT_TRUE(updated);
    const InstanceDataFile file = parseInstanceData(*updated);
    EXPECT_EQ(file.targetDir, u"C:\\T\\");
    // The update wrote the missing lines as empty lines, so all-users reads back present and
    // empty. The pairs then start where a reader looks for them: X plus the three fixed pairs make
    // 4.
    EXPECT_EQ(file.allUsers, u"");
    ASSERT_EQ(file.pairs.size(), 4u);
    EXPECT_EQ(file.pairs[0], NamedValue(u"X", u"1"));
    EXPECT_EQ(file.pairs[1], NamedValue(u"QUAV64WOW", u"x64"));
}

TEST(InstanceIdentityFile, ThreeLinesWithOrWithoutByteOrderMark)
{
    // Three lines in turn: product code, revision code and title, with the leading byte order mark
    // skipped.
    const auto identity = parseInstanceIdentity("\xEF\xBB\xBF{P}\r\n{R}\r\nBrennic Lexicon\r\n");
    EXPECT_EQ(identity.productCode, u"{P}");
    EXPECT_EQ(identity.revisionCode, u"{R}");
    EXPECT_EQ(identity.title, u"Brennic Lexicon");
    // A text cut after the first line leaves the revision code and title absent, not empty.
    const auto cut = parseInstanceIdentity("{P}\r\n");
    EXPECT_EQ(cut.productCode, u"{P}");
    EXPECT_FALSE(cut.revisionCode);
    EXPECT_FALSE(cut.title);
}

}  // namespace
}  // namespace pellion
