// Untrusted archives: names that would leave the target folder, lying headers,
// truncation and damage all fail cleanly, and nothing lands outside the target.

#include "archive_test_support.h"

#include "outside/entry_names.h"

#include <zlib.h>

namespace pellion::archive::testing {
namespace {

class HostileArchive : public ArchiveFolder {
protected:
    void writeZip(const std::string& name, const std::vector<RawEntry>& entries) { write(name, rawZip(entries)); }

    // Everything the test folder holds apart from the archives themselves.
    std::vector<std::string> writtenFiles()
    {
        std::vector<std::string> found;
        for (const auto& item : filesBelow("")) {
            if (item.ends_with(".zip"))
                continue;
            found.push_back(item);
        }
        return found;
    }
};

TEST_F(HostileArchive, NamesThatLeaveTheTargetOrNameDevicesAreRefused)
{
    const char* names[] = {
        "../evil.txt",    "a/../../evil.txt", "a\\..\\..\\evil.txt", "/evil.txt",    "\\evil.txt",
        "C:/evil.txt",    "C:evil.txt",       "a/.. /evil.txt",      "a/../evil.txt", "evil.txt:stream",
        "CON",            "nul.txt",          "a/aux/evil.txt",      "COM1",          "lpt9.log",
        "Con .txt",       "evil.",            "evil ",               "ev\x01il.txt",  "ev|il.txt",
        "ev*il.txt",      "..",               "",                    "//server/share/evil.txt",
        "CONIN$",         "a/conout$.txt",    "COM\xC2\xB9",          "lpt\xC2\xB3.log",  "Com\xC2\xB2 .txt",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // The folder is emptied each round, so writtenFiles sees only what this one name could
        // have produced.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        // A harmless entry first: refusing must happen before anything is written.
        writeZip("bad.zip", {plainEntry("first.txt", "harmless"), plainEntry(name, "evil")});
        // Extracting two levels down means a name that climbs one or two folders would still land
        // inside the test folder, where writtenFiles would find it.
        EXPECT_EQ(extractArchive(files, path("bad.zip"), path("target/inner")).code, ErrorCode::unsafeName);
        EXPECT_TRUE(writtenFiles().empty());

        write("source.txt", "x");
        const std::vector<SourceEntry> sources = {{path("source.txt"), toUtf16(name)}};
        // Creating an archive refuses the same names as entry names, and leaves no archive file
        // behind.
        EXPECT_EQ(createArchive(files, path("made.zip"), sources).code, ErrorCode::unsafeName);
        EXPECT_FALSE(exists("made.zip"));
    }
}

TEST_F(HostileArchive, HarmlessOddNamesAreAccepted)
{
    struct Case {
        const char* name;
        std::vector<std::u16string> parts;
    };
    // Names are split on either slash and empty and "." parts are dropped. Parts that only
    // resemble device names, such as "console.txt" or "COM10", or that merely hold extra dots, are
    // kept.
    const Case cases[] = {
        {"./a.txt", {u"a.txt"}},
        {"a//b.txt", {u"a", u"b.txt"}},
        {"a\\b.txt", {u"a", u"b.txt"}},
        {"..a/b..c", {u"..a", u"b..c"}},
        {"console.txt", {u"console.txt"}},
        {"COM10", {u"COM10"}},
        {".hidden", {u".hidden"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(safeNameParts(toUtf16(c.name)), c.parts);
    }
}

TEST_F(HostileArchive, EveryTruncationFailsCleanly)
{
    write("in.txt", sampleText(5000, 1));
    // Two entries, one of them in a folder, so the cuts fall in local records, in data and in a
    // directory of more than one entry.
    const std::vector<SourceEntry> sources = {{path("in.txt"), u"x/in.txt"}, {path("in.txt"), u"copy.txt"}};
    ASSERT_TRUE(createArchive(files, path("whole.zip"), sources).ok());
    const std::string whole = read("whole.zip");
    // Every length short of the whole file, from empty up to one missing byte, must fail for
    // listing, extraction and testing alike.
    for (size_t length = 0; length < whole.size(); ++length) {
        write("cut.zip", whole.substr(0, length));
        std::vector<EntryInfo> listed;
        ASSERT_FALSE(listArchive(files, path("cut.zip"), listed).ok()) << length;
        ASSERT_FALSE(extractArchive(files, path("cut.zip"), path("out")).ok()) << length;
        ASSERT_FALSE(testArchive(files, path("cut.zip")).ok()) << length;
    }
    // No failing extraction of any cut may have left even the target folder behind.
    EXPECT_FALSE(exists("out"));
}

TEST_F(HostileArchive, DamageAnywhereNeverEscapesOrCrashes)
{
    write("in.txt", sampleText(3000, 2));
    // The empty source path with a name ending in "/" gives a folder entry, so the damage also
    // lands on a folder record.
    const std::vector<SourceEntry> sources = {{path("in.txt"), u"x/in.txt"}, {u"", u"folder/"}};
    ASSERT_TRUE(createArchive(files, path("whole.zip"), sources).ok());
    const std::string whole = read("whole.zip");
    for (size_t at = 0; at < whole.size(); ++at) {
        // Each byte is damaged twice: once with its low bit flipped and once with all eight bits
        // flipped.
        for (const uint8_t mask : {0x01, 0xFF}) {
            std::string damaged = whole;
            damaged[at] = static_cast<char>(damaged[at] ^ mask);
            write("damaged.zip", damaged);
            std::vector<EntryInfo> listed;
            (void)listArchive(files, path("damaged.zip"), listed);
            const auto extracted = extractArchive(files, path("damaged.zip"), path("target/out"));
            const auto tested = testArchive(files, path("damaged.zip"));
            // Extraction writes only data it checked, and what extracts also tests sound.
            if (extracted.ok()) {
                EXPECT_TRUE(tested.ok()) << at;
                // The only file entry holds in.txt, so every regular file extracted must equal it.
                for (const auto& item : filesBelow("target/out")) {
                    if (std::filesystem::is_regular_file(root / "target/out" / item)) {
                        EXPECT_EQ(read("target/out/" + item), read("in.txt")) << at;
                    }
                }
            }
            // Cleared each time, so one damaged copy's output cannot be credited to the next.
            std::filesystem::remove_all(root / "target");
        }
    }
    // The test folder must end holding only in.txt and archives: nothing extracted escaped the
    // target.
    for (const auto& item : filesBelow(""))
        EXPECT_TRUE(item == "in.txt" || item.ends_with(".zip")) << item;
}

TEST_F(HostileArchive, LyingHeadersAreCaughtWithTheirCodes)
{
    const std::string data = "0123456789";
    std::string deflated(64, '\0');
    z_stream stream{};
    // Negative window bits produce raw deflate data with no zlib header or checksum, the form in
    // which a zip entry stores it.
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    const std::string big(100000, 'z');
    std::string bomb(1000, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(big.data()));
    stream.avail_in = static_cast<uInt>(big.size());
    stream.next_out = reinterpret_cast<Bytef*>(bomb.data());
    stream.avail_out = static_cast<uInt>(bomb.size());
    // Z_STREAM_END from a single call shows that the 100000 repeated bytes fit in the 1000-byte
    // buffer; the resize keeps only what was written.
    ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    bomb.resize(stream.total_out);
    deflateEnd(&stream);

    struct Case {
        const char* label;
        RawEntry entry;
        ErrorCode code;
    };
    // After the name and the data come a flag word, the method, raw bytes to store when not empty,
    // and overrides for the CRC and the declared size. 0x0800 marks the name as UTF-8, and 0x0841
    // also sets the encryption and strong-encryption bits. The bomb inflates to 100000 bytes but
    // declares 1000 or 200000.
    const Case cases[] = {
        {"wrong CRC", {"a.txt", data, 0x0800, 0, "", 0x12345678u, {}}, ErrorCode::checksumMismatch},
        {"stored size larger than the data", {"a.txt", data, 0x0800, 0, "", {}, 11u}, ErrorCode::corrupt},
        {"inflates beyond its declared size", {"a.txt", big, 0x0800, 8, bomb, {}, 1000u}, ErrorCode::corrupt},
        {"inflates short of its declared size", {"a.txt", big, 0x0800, 8, bomb, {}, 200000u}, ErrorCode::corrupt},
        {"not deflate data", {"a.txt", data, 0x0800, 8, "\xff\xff\xff\xff", {}, {}}, ErrorCode::corrupt},
        {"unknown method", {"a.txt", data, 0x0800, 14, "", {}, {}}, ErrorCode::unsupported},
        {"strong encryption", {"a.txt", data, 0x0841, 0, "", {}, {}}, ErrorCode::unsupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        writeZip("lying.zip", {c.entry});
        EXPECT_EQ(testArchive(files, path("lying.zip")).code, c.code);
        EXPECT_EQ(extractArchive(files, path("lying.zip"), path("out")).code, c.code);
        // Neither the entry's file nor a partial file under the .oxapart name may remain after the
        // failure.
        EXPECT_FALSE(exists("out/a.txt"));
        EXPECT_FALSE(exists("out/a.txt.oxapart"));
    }
}

TEST_F(HostileArchive, BrokenDirectoriesAreReportedAsSuch)
{
    const std::string good = rawZip({plainEntry("a.txt", "abc")});
    // The end-of-central-directory record, with no comment, fills the last 22 bytes. Its fields
    // sit at offset 4 (disk number), 8 and 10 (entry counts), 12 (directory size) and 16
    // (directory offset).
    const size_t endAt = good.size() - 22;
    // Copies the good archive with bytes overwritten at the given position, keeping its length.
    auto patched = [&](size_t at, std::string bytes) {
        std::string copy = good;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    struct Case {
        const char* label;
        std::string archive;
        ErrorCode code;
    };
    // "no end record" swaps the record for 22 'x' bytes at the same length. Offsets and sizes of
    // 0xFFF0 lie far past a file this small, and 0xFFFFFFFF in the offset field is the zip64
    // marker. The last case overwrites the local-header offset of the single directory record,
    // which ends just before the five-byte name, with 48. That is past the 30+5+3 = 38 bytes of
    // the local record.
    const Case cases[] = {
        {"no end record", good.substr(0, endAt) + std::string(22, 'x'), ErrorCode::notAnArchive},
        {"too short", "PK", ErrorCode::notAnArchive},
        {"empty file", "", ErrorCode::notAnArchive},
        {"directory offset past the end", patched(endAt + 16, "\xF0\xFF\x00\x00"), ErrorCode::corrupt},
        {"directory size past the end", patched(endAt + 12, "\xF0\xFF\x00\x00"), ErrorCode::corrupt},
        {"more entries than the directory holds", patched(endAt + 8, std::string("\x09\x00\x09\x00", 4)),
         ErrorCode::corrupt},
        {"split archive", patched(endAt + 4, std::string("\x01\x00", 2)), ErrorCode::unsupported},
        {"zip64 marker", patched(endAt + 16, "\xFF\xFF\xFF\xFF"), ErrorCode::unsupported},
        {"local header offset inside the directory", patched(endAt - 5 - 4, "\x30\x00\x00\x00"), ErrorCode::corrupt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write("broken.zip", c.archive);
        EXPECT_EQ(testArchive(files, path("broken.zip")).code, c.code);
    }
    // An archive that does not exist is reported as cannotOpen, apart from archives that are
    // present but broken.
    EXPECT_EQ(testArchive(files, path("missing.zip")).code, ErrorCode::cannotOpen);
}

// A file access whose reads run out of memory, as a huge listing or a failed
// buffer allocation would.
class ExhaustedFiles final : public FileAccess {
public:
    // Opening or creating any file throws bad_alloc, so each operation meets the failure at its
    // first file access. The other members report success or fixed facts, so the operations get
    // that far.
    std::unique_ptr<InputFile> openRead(std::u16string_view) override { throw std::bad_alloc(); }
    std::unique_ptr<OutputFile> createFile(std::u16string_view) override { throw std::bad_alloc(); }
    FileFacts facts(std::u16string_view) override { return {true, false, 10, 0}; }
    bool createFolders(std::u16string_view) override { return true; }
    bool removeFile(std::u16string_view) override { return true; }
    bool replaceFile(std::u16string_view, std::u16string_view) override { return true; }
    bool setModified(std::u16string_view, int64_t) override { return true; }
    std::optional<std::vector<FolderItem>> listFolder(std::u16string_view) override { return std::nullopt; }
    std::u16string join(std::u16string_view folder, std::u16string_view name) const override
    {
        return std::u16string(folder) + u"/" + std::u16string(name);
    }
};

TEST(ArchiveMemory, RunningOutOfMemoryReportsCode1018)
{
    ExhaustedFiles exhausted;
    std::vector<EntryInfo> listed;
    // bad_alloc must come back from every operation as the numeric code 1018 instead of escaping.
    EXPECT_EQ(static_cast<int>(listArchive(exhausted, u"a.zip", listed).code), 1018);
    EXPECT_EQ(static_cast<int>(extractArchive(exhausted, u"a.zip", u"out").code), 1018);
    EXPECT_EQ(static_cast<int>(testArchive(exhausted, u"a.zip").code), 1018);
    const std::vector<SourceEntry> sources = {{u"s.txt", u"s.txt"}};
    EXPECT_EQ(static_cast<int>(createArchive(exhausted, u"a.zip", sources).code), 1018);
}

}  // namespace
}  // namespace pellion::archive::testing
