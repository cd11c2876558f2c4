/*
 * Tests the wizard's pack reading end to end. Covered are key-scrambled UTF-16LE text fields, the
 * language-name table, MD5 fingerprints of texts and files, the scan of pack folders, index
 * loading and text lookup. Most tests work through a Testbed: addPack writes a PackSource's files
 * into a pack folder of the in-memory file system, scan fills state.packs and reports skipped
 * packs as shown messages, and LoadPackIndexes fills state.indexes for a pack id. LookupPackText
 * then reads a translation from an opened data file. Each test gets a fresh Testbed, so no state
 * carries over between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "common/letter_case.h"
#include "common/text.h"
#include "tests/wizard/wizard_testbed.h"
#include "wizard/language_table.h"
#include "wizard/md5.h"
#include "wizard/pack_format.h"
#include "wizard/pack_indexes.h"
#include "wizard/pack_scan.h"
#ifdef _WIN32
#include <windows.h>
#endif

using namespace pellion;
using namespace pellion::testing;

namespace {

// An input file over bytes in memory.
class BytesFile final : public InputFile {
public:
    explicit BytesFile(std::string bytes) : bytes_(std::move(bytes)) {}
    uint64_t size() const override { return bytes_.size(); }
    // Same clipping rule as the in-memory file system: 0 at or past the end, otherwise at most the
    // bytes that remain.
    size_t readAt(uint64_t offset, std::span<char> into) override
    {
        if (offset >= bytes_.size())
            return 0;
        const size_t count = std::min<uint64_t>(into.size(), bytes_.size() - offset);
        std::copy_n(bytes_.data() + offset, count, into.data());
        return count;
    }

private:
    std::string bytes_;
};

TEST(ScrambledText, KeyBytesTakenInTurnFromTheFirst)
{
    // "Va" XOR "kz": 0x56^0x6B, 0^0, 0x61^0x7A, 0^0.
    EXPECT_EQ(scrambleText(u"Va", packTextKey), std::string("\x3D\x00\x1B\x00", 4));
    EXPECT_EQ(unscrambleText(std::string("\x3D\x00\x1B\x00", 4), packTextKey), u"Va");

    struct Case {
        std::u16string text;
        std::u16string key;
    };
    // The cases cover an empty text, a text longer than its key, characters outside Latin-1, and
    // an empty key.
    const Case cases[] = {
        {u"", u"QZX"},
        {u"0123456789ABCDEF0123456789ABCDEF", u"QZX"},  // longer than the key: the key restarts
        {u"Grüße, € and ✓", u"7German"},
        {u"plain", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unscrambleText(scrambleText(c.text, c.key), c.key), c.text);
    // With an empty key nothing is XOR-ed, leaving plain UTF-16LE, one zero byte after each ASCII
    // letter.
    EXPECT_EQ(scrambleText(u"plain", u""), std::string("p\0l\0a\0i\0n\0", 10));
}

TEST(ScrambledText, OddCountsDropTheLastByteAndNulEndsTheText)
{
    // Five bytes make two whole units, and the lone "C" byte is dropped.
    EXPECT_EQ(unscrambleText(std::string("A\0B\0C", 5), u""), u"AB");
    // The NUL unit ends the text, so the "B" after it is lost.
    EXPECT_EQ(unscrambleText(std::string("A\0\0\0B\0", 6), u""), u"A");
    EXPECT_EQ(unscrambleText(std::string("A", 1), u""), u"");
    // Scrambling keeps the embedded NUL, but unscrambling stops at it, giving "A".
    const std::string scrambled = scrambleText(std::u16string(u"A\0B", 3), u"QZX");
    EXPECT_EQ(unscrambleText(scrambled, u"QZX"), u"A");
}

TEST(ScrambledText, ReadsNeverPassTheEndOfTheFile)
{
    // Eighteen bytes: a four-byte count of 6 with "abc" in UTF-16LE, then a count of 100 followed
    // by only the two bytes "xy".
    BytesFile file(int32Bytes(6) + std::string("a\0b\0c\0", 6) + int32Bytes(100) + "xy");
    PackReader reader(file);
    EXPECT_EQ(reader.readScrambledField(u""), u"abc");
    const uint64_t before = reader.position();
    EXPECT_EQ(reader.readScrambledField(u""), std::nullopt);  // 100 bytes announced, 2 there
    // A failed field read leaves the position where it was, so the count of 100 is still the next
    // thing to read.
    EXPECT_EQ(reader.position(), before);
    // Counts of zero and below give an empty text without moving the position.
    EXPECT_EQ(ReadScrambledText(reader, 0, u""), u"");
    EXPECT_EQ(ReadScrambledText(reader, -5, u""), u"");
    EXPECT_EQ(reader.position(), before);
    // A count larger than what remains also gives an empty text.
    EXPECT_EQ(ReadScrambledText(reader, 0x7FFFFFFF, u""), u"");
    // The six bytes left are the count 100 and "xy": "d", NUL, ...
    EXPECT_EQ(ReadScrambledText(reader, 6, u""), u"d");
}

TEST(LanguageTable, NamesComparedInLowerCaseWithoutSurroundingBlanks)
{
    struct Case {
        std::u16string name;
        int code;
    };
    // Surrounding blanks are trimmed but a tab is not, and an inner blank breaks the match. The
    // table matches the spelling "portugese", so the correct spelling gives 0. Unknown names and
    // the empty name also give 0.
    const Case cases[] = {
        {u"German", 7},          {u" GERMAN ", 7},   {u"german", 7},        {u"portugese (brazil)", 1046},
        {u"Portuguese (Brazil)", 0}, {u"Chinese (Taiwan)", 1028}, {u"vietnamese", 42}, {u"turkish", 31},
        {u"", 0},                {u"Klingon", 0},    {u"Ger man", 0},       {u"\tgerman", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageCodeOf(c.name), c.code) << toUtf8(c.name);
    // The table holds 35 languages.
    EXPECT_EQ(languageTable().size(), 35u);
}

TEST(Fingerprints, Md5OfTheTextInTheAnsiCodePage)
{
    const Windows1252CodePage codePage;
    struct Case {
        std::u16string text;
        std::u16string fingerprint;
    };
    // Fingerprints are upper-case hexadecimal MD5 over the Windows-1252 bytes, so "ä" and "€" each
    // hash as a single byte.
    const Case cases[] = {
        {u"", u"D41D8CD98F00B204E9800998ECF8427E"},
        {u"abc", u"900150983CD24FB0D6963F7D28E17F72"},
        {u"ä", u"C15BCC5577F9FADE4B4A3256190A59B0"},
        {u"Grüße €", u"19FBD7BA59B948C6D8B34E31E87B9956"},
        {u"welcome.dfm.Label1.Welcome", u"0DA73B35B6C0C262E62ACEBDD71C977B"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextFingerprint(codePage, c.text), c.fingerprint) << toUtf8(c.text);
    // "€" maps to 0x80. Characters outside the code page become one "?" each, and the surrogate
    // pair counts as one character, so five UTF-16 units give four bytes.
    EXPECT_EQ(codePage.encode(u"a€\u0100\U0001F600"), "a\x80??");
    // The result is the index of the first refused unit: 2 for the Ā and 2 for the first unit of
    // the surrogate pair.
    EXPECT_EQ(firstOutsideWindows1252(u"a€\u0100"), 2u);
    EXPECT_EQ(firstOutsideWindows1252(u"ab\U0001F600"), 2u);
    // "?", "ü", U+0081, "Ÿ" and "ÿ" are all accepted, so no index is found.
    EXPECT_EQ(firstOutsideWindows1252(u"?ü\u0081\u0178\u00FF"), std::u16string::npos);
}

#ifdef _WIN32
TEST(Fingerprints, SystemCodePageAgreesOnPlainText)
{
    const SystemAnsiCodePage system;
    // On plain ASCII text the system ANSI code page gives the same fingerprint as the built-in
    // Windows-1252 table.
    EXPECT_EQ(TextFingerprint(system, u"welcome.dfm.Label1.Welcome"), u"0DA73B35B6C0C262E62ACEBDD71C977B");
}

// What the pack builder relies on: on a Western system every character it
// lets into a lookup text converts to the byte it fingerprints, and Windows
// gives the characters it refuses look-alikes rather than "?".
TEST(Fingerprints, WindowsConvertsWhatTheBuilderAcceptsAsTheBuilderDoes)
{
    // The comparison only makes sense where the system ANSI code page is 1252.
    if (GetACP() != 1252)
        GTEST_SKIP() << "the system code page is " << GetACP();
    const SystemAnsiCodePage system;
    const Windows1252CodePage builder;
    std::vector<unsigned> differing;
    size_t accepted = 0;
    // Every single BMP unit from 1 up is tried, lone surrogates included, and only those
    // firstOutsideWindows1252 accepts are compared.
    for (unsigned c = 1; c < 0x10000; ++c) {
        const std::u16string text(1, static_cast<char16_t>(c));
        if (firstOutsideWindows1252(text) != std::u16string::npos)
            continue;
        ++accepted;
        if (system.encode(text) != builder.encode(text))
            differing.push_back(c);
    }
    EXPECT_EQ(accepted, 255u);
    EXPECT_EQ(differing, std::vector<unsigned>{});
    EXPECT_EQ(system.encode(u"\u0100 \u2212"), "A -");
    EXPECT_EQ(builder.encode(u"\u0100 \u2212"), "? ?");
}
#endif

TEST(Fingerprints, FilesAreDigestedPieceByPiece)
{
    MemoryFileSystem files;
    // The 200000-byte file must give the same fingerprint as a one-shot MD5 of all its bytes, and
    // a missing file gives nullopt.
    std::string big(200000, 'x');
    files.setFile(u"C:\\big.bin", big);
    EXPECT_EQ(fileFingerprint(files, u"C:\\big.bin"), md5Hex(big));
    EXPECT_EQ(fileFingerprint(files, u"C:\\missing.bin"), std::nullopt);
}

// Each test starts from a pack named "Deutsch" with one dialog, one script and three well-known
// pairs, in which "Cancel" appears twice.
struct Scan : ::testing::Test {
    Testbed bed;
    PackSource pack = emptyPack(u"Deutsch");

    Scan()
    {
        pack.dialogs = {{u"d.dfm.L.A", u"Dialogtext"}};
        pack.scripts = {{u"{S}\nM\nA", u"Skripttext"}};
        pack.wellKnown = {{u"Cancel", u"Abbrechen"}, {u"Cancel", u"Zweite"}, {u"OK", u"Gut"}};
    }

    std::vector<std::u16string> titles() const
    {
        std::vector<std::u16string> result;
        for (const auto& message : bed.messages.shown)
            result.push_back(message.title);
        return result;
    }

    // Only configuration.dat is written, with no data or index files, so the test controls the
    // header bytes alone.
    void setConfiguration(std::u16string_view folder, std::string bytes)
    {
        bed.files.setFile(bed.packFolder(folder) + u"configuration.dat", std::move(bytes));
    }

    // Only the name and extension are set, and the remaining fields keep their defaults.
    ConfigurationFields fields() const
    {
        ConfigurationFields result;
        result.name = u"Deutsch";
        result.extension = u"German";
        return result;
    }
};

TEST_F(Scan, OnlyFoldersWithoutExtensionArePacks)
{
    // A folder whose name has an extension is not taken as a pack, so the scan finds none and
    // returns -1.
    bed.addPack(u"German.old", pack);
    EXPECT_EQ(bed.scan(), -1);
    bed.addPack(u"German", pack);
    // A plain file in the program folder is not taken as a pack either.
    bed.files.setFile(std::u16string(programFolder) + u"Lexwiz.exe", "MZ");
    ASSERT_EQ(bed.scan(), 0);
    ASSERT_EQ(bed.state.packs.size(), 1u);
    const LanguagePack& found = bed.state.packs[0];
    EXPECT_EQ(found.id, 1);
    EXPECT_EQ(found.name, u"Deutsch");
    EXPECT_EQ(found.languageCode, 7);
    EXPECT_EQ(found.format, 4);
    // The data key joins the language code with the stored extension: 7 and "German" give
    // "7German".
    EXPECT_EQ(found.dataKey, u"7German");
    const std::u16string folder = bed.packFolder(u"German");
    EXPECT_EQ(found.scriptDataPath, folder + u"scripts.dat");
    EXPECT_EQ(found.scriptIndexPath, folder + u"scripts.idx");
    EXPECT_EQ(found.dialogDataPath, folder + u"dialogs.dat");
    EXPECT_EQ(found.dialogIndexPath, folder + u"dialogs.idx");
    EXPECT_EQ(found.wellKnownPath, folder + u"translations.dat");
    EXPECT_EQ(found.dialogDataFingerprint, md5Hex(*bed.files.file(folder + u"dialogs.dat")));
    EXPECT_TRUE(bed.messages.shown.empty());
}

TEST_F(Scan, PacksAreNumberedInScanOrderAndRescanStartsAfresh)
{
    // "B" is added first, yet the "A" pack gets number 1, so numbering follows the folder
    // listing's order, not the order packs were added.
    bed.addPack(u"B", emptyPack(u"Zweites", u"French"));
    bed.addPack(u"A", emptyPack(u"Erstes", u"German", 3));
    ASSERT_EQ(bed.scan(), 0);
    ASSERT_EQ(bed.state.packs.size(), 2u);
    EXPECT_EQ(bed.state.packs[0].name, u"Erstes");
    EXPECT_EQ(bed.state.packs[0].dataKey, u"");
    EXPECT_EQ(bed.state.packs[1].id, 2);
    // French has code 12, giving "12French".
    EXPECT_EQ(bed.state.packs[1].dataKey, u"12French");
    // A second scan rebuilds the list rather than appending to it, so there are still two packs.
    ASSERT_EQ(bed.scan(), 0);
    EXPECT_EQ(bed.state.packs.size(), 2u);
}

TEST_F(Scan, FolderWithoutPacksOrUnreadableFolder)
{
    // An existing folder with no packs gives -1, and a folder that cannot be listed gives -2.
    bed.files.addFolder(programFolder);
    EXPECT_EQ(bed.scan(), -1);
    EXPECT_EQ(ScanLanguagePacks(bed.state, u"C:\\Nowhere"), -2);
}

TEST_F(Scan, ConfigurationOfThirtyBytesOrLessIsPassedOverSilently)
{
    // Exactly 30 bytes is still skipped without a message, and one byte more gets the
    // invalid-header message, which pins the boundary.
    setConfiguration(u"Short", std::string(30, 'x'));
    EXPECT_EQ(bed.scan(), -1);
    EXPECT_TRUE(bed.messages.shown.empty());
    setConfiguration(u"Short", std::string(31, 'x'));
    EXPECT_EQ(bed.scan(), -1);
    EXPECT_EQ(titles(), std::vector<std::u16string>{u"Invalid Language Pack Header"});
    EXPECT_EQ(bed.messages.shown[0].text, u"The Language Pack located in '" + bed.packFolder(u"Short")
                                              + u"' contains an invalid header. This Language Pack will be skipped!");
}

TEST_F(Scan, SkippedPacksAndTheirMessages)
{
    struct Case {
        const char* what;
        std::function<std::string(ConfigurationFields)> configuration;
        std::u16string title;
        std::u16string complaint;
    };
    const Case cases[] = {
        {"signature of another product",
         [](ConfigurationFields f) {
             f.signature = u"Vantrel Language Pac!";
             return configurationBytes(f);
         },
         u"Invalid Language Pack Header", u"an invalid header"},
        {"signature whose count is not twice its length",
         [](ConfigurationFields f) {
             // The right bytes followed by a NUL character: they decode to the
             // signature, but the count is 44.
             std::string bytes = configurationBytes(f);
             std::string signature = scrambleText(std::u16string(packSignature) + u'\0', packTextKey);
             // The original count and its 42 signature bytes are cut off, so the remaining fields
             // follow the 44-byte signature unchanged.
             return int32Bytes(44) + signature + bytes.substr(4 + 42);
         },
         u"Invalid Language Pack Header", u"an invalid header"},
        {"format 5",
         [](ConfigurationFields f) {
             f.format = 5;
             return configurationBytes(f);
         },
         u"Invalid Language Pack Version", u"the unsuppored version 5"},
        {"format -3",
         [](ConfigurationFields f) {
             f.format = -3;
             return configurationBytes(f);
         },
         u"Invalid Language Pack Version", u"the unsuppored version -3"},
        {"unknown extension",
         [](ConfigurationFields f) {
             // The leading blank stays in the quoted name, and the trimmed "klingon" is not in the
             // table either.
             f.extension = u" Klingon";
             return configurationBytes(f);
         },
         u"Invalid Language Pack Extension", u"the unknown language extension ' Klingon'"},
    };
    for (const auto& c : cases) {
        // A fresh Testbed per case keeps messages and packs from one case out of the next.
        Testbed fresh;
        fresh.files.setFile(fresh.packFolder(u"Pack") + u"configuration.dat", c.configuration(fields()));
        EXPECT_EQ(fresh.scan(), -1) << c.what;
        ASSERT_EQ(fresh.messages.shown.size(), 1u) << c.what;
        EXPECT_EQ(fresh.messages.shown[0].title, c.title) << c.what;
        EXPECT_EQ(fresh.messages.shown[0].text, u"The Language Pack located in '" + fresh.packFolder(u"Pack")
                                                    + u"' contains " + c.complaint
                                                    + u". This Language Pack will be skipped!")
            << c.what;
    }
}

TEST_F(Scan, ExtensionWithBlanksIsValidAndKeptAsStored)
{
    // Blanks around the extension still match German, and the stored spelling is kept in the data
    // key and in the well-known file name.
    pack.extension = u" GERMAN ";
    bed.addPack(u"German", pack);
    ASSERT_EQ(bed.scan(), 0);
    EXPECT_EQ(bed.state.packs[0].extension, u" GERMAN ");
    EXPECT_EQ(bed.state.packs[0].languageCode, 7);
    EXPECT_EQ(bed.state.packs[0].dataKey, u"7 GERMAN ");
    EXPECT_EQ(translatedListName(bed.state.packs[0].extension), u"translations. GERMAN ");
}

TEST_F(Scan, FileEntryWithLowerCaseFingerprintIsRejectedSilently)
{
    auto files = buildPackFiles(pack, bed.codePage);
    auto fields = configurationFieldsOf(pack, files);
    // Entry 0, the script data, gets a lower-case fingerprint. The header is rebuilt with it, and
    // the other files keep their bytes.
    fields.entries[0].fingerprint = asciiLowerCase(fields.entries[0].fingerprint);
    files[0].bytes = configurationBytes(fields);
    bed.files.addFolder(bed.packFolder(u"German"));
    ASSERT_TRUE(writePackFiles(bed.files, bed.packFolder(u"German"), files));

    ASSERT_EQ(bed.scan(), 0);
    EXPECT_TRUE(bed.messages.shown.empty());
    // Only that one entry is dropped. The pack is still accepted with no message, and its other
    // file entries stay.
    EXPECT_TRUE(bed.state.packs[0].scriptDataPath.empty());
    EXPECT_TRUE(bed.state.packs[0].scriptDataFingerprint.empty());
    EXPECT_FALSE(bed.state.packs[0].scriptIndexPath.empty());
    EXPECT_FALSE(bed.state.packs[0].dialogDataPath.empty());
}

TEST_F(Scan, IndexesLoadAndLookupsFollowTheFileOrder)
{
    bed.addPack(u"German", pack);
    ASSERT_EQ(bed.scan(), 0);
    // Pack ids start at 1, as the scan numbered them.
    ASSERT_EQ(LoadPackIndexes(bed.state, 1), 0);
    const LoadedIndexes& loaded = bed.state.indexes;
    ASSERT_EQ(loaded.dialogs.records().size(), 1u);
    ASSERT_EQ(loaded.scripts.records().size(), 1u);
    ASSERT_EQ(loaded.wellKnown.pairs().size(), 3u);
    EXPECT_EQ(*loaded.wellKnown.find(u"Cancel"), u"Abbrechen");  // the first of two pairs wins

    auto data = bed.files.openForReading(bed.state.packs[0].dialogDataPath);
    const std::u16string fingerprint = TextFingerprint(bed.codePage, u"d.dfm.L.A");
    EXPECT_EQ(LookupPackText(fingerprint, loaded.dialogs, data.get(), u"7German"), u"Dialogtext");
    // The asked fingerprint may be in lower case, but without a data file, or for an unknown text,
    // the lookup gives an empty text.
    EXPECT_EQ(LookupPackText(asciiLowerCase(fingerprint), loaded.dialogs, data.get(), u"7German"), u"Dialogtext");
    EXPECT_EQ(LookupPackText(fingerprint, loaded.dialogs, nullptr, u"7German"), u"");
    EXPECT_EQ(LookupPackText(TextFingerprint(bed.codePage, u"other"), loaded.dialogs, data.get(), u"7German"), u"");
    // An unknown pack id gives -200 and leaves the indexes empty.
    EXPECT_EQ(LoadPackIndexes(bed.state, 2), -200);
    EXPECT_TRUE(bed.state.indexes.dialogs.records().empty());
}

TEST_F(Scan, IndexKeyStoredInLowerCaseNeverMatches)
{
    const std::u16string fingerprint = TextFingerprint(bed.codePage, u"d.dfm.L.A");
    PackIndex index;
    // Offset 0 and length 4 span "Hi" in UTF-16LE.
    index.add({asciiLowerCase(fingerprint), 0, 4});
    MemoryFileSystem files;
    files.setFile(u"C:\\d.dat", scrambleText(u"Hi", u""));
    auto data = files.openForReading(u"C:\\d.dat");
    EXPECT_EQ(LookupPackText(fingerprint, index, data.get(), u""), u"");
    // A key stored in lower case is never found, whatever case is asked. Once an upper-case record
    // exists, a lower-case request finds it, so only the requested fingerprint has its case
    // folded.
    EXPECT_EQ(LookupPackText(asciiLowerCase(fingerprint), index, data.get(), u""), u"");
    index.add({fingerprint, 0, 4});
    EXPECT_EQ(LookupPackText(asciiLowerCase(fingerprint), index, data.get(), u""), u"Hi");
}

}  // namespace
