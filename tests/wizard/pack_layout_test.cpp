// A pack written byte by byte from the layout tables, not by the pack writer:
// the writer and the wizard's readers share their field routines, so a
// mistake in those would pass every test that goes through both. Here the
// scan, the index load and a translation read hand-made bytes, and the writer
// must make the same bytes from the same fields.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/wizard/wizard_testbed.h"
#include "wizard/pack_indexes.h"
#include "wizard/pack_scan.h"

using namespace pellion;
using namespace pellion::testing;

namespace {

// The bytes of hexadecimal pairs; blanks between them are for reading.
std::string hexBytes(std::string_view hex)
{
    std::string bytes;
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    for (size_t i = 0; i < hex.size(); ++i) {
        if (hex[i] == ' ')
            continue;
        bytes.push_back(static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1])));
        ++i;
    }
    return bytes;
}

// Format 4, version 2.0.11, name "Test", language "German"; no script files,
// dialogs.dat and dialogs.idx below, no well-known file. Texts are UTF-16LE
// XOR-ed with the key's UTF-16LE bytes in turn, the count first.
const std::string configuration = hexBytes(
    // signature: count 42, "Vantrel Language Pack" XOR "kzWOBNEFTUR"
    "2A 00 00 00 3D 00 1B 00 39 00 3B 00 30 00 2B 00 29 00 66 00 18 00 34 00 3C 00 0C 00 0F 00 36 00"
    "28 00 27 00 6E 00 15 00 27 00 37 00 3E 00"
    // format 4
    "04 00 00 00"
    // major 2, minor 0, build 11
    "02 00 00 00 00 00 00 00 0B 00 00 00"
    // pack name: count 8, "Test" XOR "kzWO"
    "08 00 00 00 3F 00 1F 00 24 00 3B 00"
    // language extension: count 12, "German" XOR "kzWOBN"
    "0C 00 00 00 2C 00 1F 00 25 00 22 00 23 00 20 00"
    // script data and script index: count 0, no file
    "00 00 00 00"
    "00 00 00 00"
    // dialog data: count 22, "dialogs.dat" XOR the pack text key
    "16 00 00 00 0F 00 13 00 36 00 23 00 2D 00 29 00 36 00 68 00 30 00 34 00 26 00"
    // its fingerprint: count 64, "FD06DE67D7EDA29B4EDD95F4D4591B29" XOR "QZX"
    "40 00 00 00 17 00 1E 00 68 00 67 00 1E 00 1D 00 67 00 6D 00 1C 00 66 00 1F 00 1C 00 10 00 68 00"
    "61 00 13 00 6E 00 1D 00 15 00 1E 00 61 00 64 00 1C 00 6C 00 15 00 6E 00 6D 00 68 00 6B 00 1A 00"
    "63 00 63 00"
    // dialog index: count 22, "dialogs.idx" XOR the pack text key
    "16 00 00 00 0F 00 13 00 36 00 23 00 2D 00 29 00 36 00 68 00 3D 00 31 00 2A 00"
    // its fingerprint: count 64, "6836C55D671986E5B35ED0185FE35A9E" XOR "QZX"
    "40 00 00 00 67 00 62 00 6B 00 67 00 19 00 6D 00 64 00 1E 00 6E 00 66 00 6B 00 61 00 69 00 6C 00"
    "1D 00 64 00 18 00 6B 00 64 00 1F 00 1C 00 61 00 6B 00 60 00 64 00 1C 00 1D 00 62 00 6F 00 19 00"
    "68 00 1F 00"
    // well-known translations: count 0, no file
    "00 00 00 00");

// One entry: "Hallo" CR LF "Welt" XOR the pack data key "7German" (the
// language code 7 joined with the extension), 22 bytes.
const std::string dialogData = hexBytes("7F 00 26 00 09 00 1E 00 02 00 6C 00 64 00 60 00 22 00 09 00 06 00");

// One record: the key, the MD5 of the lookup text "d.dfm.L1.Hello" LF
// "d.dfm.L2.World" in Windows-1252, as 32 UTF-16LE characters; offset 0;
// length 22.
const std::string dialogIndex = hexBytes(
    "44 00 42 00 44 00 42 00 35 00 45 00 37 00 38 00 41 00 31 00 32 00 42 00 31 00 30 00 36 00 33 00"
    "33 00 30 00 30 00 39 00 45 00 36 00 33 00 44 00 33 00 41 00 45 00 45 00 41 00 37 00 46 00 43 00"
    "00 00 00 00"
    "16 00 00 00");

constexpr std::u16string_view lookupKey = u"DBDB5E78A12B10633009E63D3AEEA7FC";

struct HandMadePack : ::testing::Test {
    Testbed bed;

    HandMadePack()
    {
        const std::u16string folder = bed.packFolder(u"Test");
        bed.files.setFile(folder + u"configuration.dat", configuration);
        bed.files.setFile(folder + u"dialogs.dat", dialogData);
        bed.files.setFile(folder + u"dialogs.idx", dialogIndex);
    }
};

TEST_F(HandMadePack, ScanReadsEveryFieldOfTheConfiguration)
{
    ASSERT_EQ(bed.scan(), 0);
    EXPECT_TRUE(bed.messages.shown.empty());
    ASSERT_EQ(bed.state.packs.size(), 1u);
    const LanguagePack& pack = bed.state.packs[0];
    EXPECT_EQ(pack.format, 4);
    EXPECT_EQ(pack.major, 2);
    EXPECT_EQ(pack.minor, 0);
    EXPECT_EQ(pack.build, 11);
    EXPECT_EQ(pack.name, u"Test");
    EXPECT_EQ(pack.extension, u"German");
    EXPECT_EQ(pack.languageCode, 7);
    EXPECT_EQ(pack.dataKey, u"7German");
    const std::u16string folder = bed.packFolder(u"Test");
    EXPECT_EQ(pack.scriptDataPath, u"");
    EXPECT_EQ(pack.scriptIndexPath, u"");
    EXPECT_EQ(pack.dialogDataPath, folder + u"dialogs.dat");
    EXPECT_EQ(pack.dialogDataFingerprint, u"FD06DE67D7EDA29B4EDD95F4D4591B29");
    EXPECT_EQ(pack.dialogIndexPath, folder + u"dialogs.idx");
    EXPECT_EQ(pack.wellKnownPath, u"");
}

TEST_F(HandMadePack, IndexRecordLeadsFromTheLookupTextToTheTranslation)
{
    ASSERT_EQ(bed.scan(), 0);
    ASSERT_EQ(LoadPackIndexes(bed.state, 1), 0);
    ASSERT_EQ(bed.state.indexes.dialogs.records().size(), 1u);
    const PackIndexRecord& record = bed.state.indexes.dialogs.records()[0];
    EXPECT_EQ(record.key, lookupKey);
    EXPECT_EQ(record.offset, 0);
    EXPECT_EQ(record.length, 22);
    EXPECT_EQ(TextFingerprint(bed.codePage, u"d.dfm.L1.Hello\nd.dfm.L2.World"), lookupKey);

    bed.addProject({untranslated("L1", "Hello", "d.dfm"), untranslated("L2", "World", "d.dfm")});
    ASSERT_EQ(bed.translate(1), 0);
    EXPECT_EQ(bed.translatedLines(), (std::vector<std::string>{"Hallo", "Welt"}));
}

TEST_F(HandMadePack, WriterMakesTheSameBytesFromTheSameFields)
{
    ConfigurationFields fields;
    fields.format = 4;
    fields.major = 2;
    fields.minor = 0;
    fields.build = 11;
    fields.name = u"Test";
    fields.extension = u"German";
    fields.entries[2] = {u"dialogs.dat", u"FD06DE67D7EDA29B4EDD95F4D4591B29"};
    fields.entries[3] = {u"dialogs.idx", u"6836C55D671986E5B35ED0185FE35A9E"};
    EXPECT_EQ(configurationBytes(fields), configuration);
    EXPECT_EQ(indexRecordBytes(lookupKey, 0, 22), dialogIndex);

    PackSource source = emptyPack(u"Test");
    source.major = 2;
    source.build = 11;
    source.dialogs = {{u"d.dfm.L1.Hello\nd.dfm.L2.World", u"Hallo\r\nWelt"}};
    const auto files = buildPackFiles(source, bed.codePage);
    EXPECT_EQ(files[3].bytes, dialogData);
    EXPECT_EQ(files[4].bytes, dialogIndex);
}

}  // namespace
