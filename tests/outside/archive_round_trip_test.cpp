// Archives the core writes come back intact: listed, extracted (all, named, flat),
// tested, and readable by other zip tools.

#include "archive_test_support.h"

#include "outside/zip_crypto.h"

#include <zlib.h>

#include <cstdlib>

namespace pellion::archive::testing {
namespace {

// One parameter set for RoundTrip: `label` becomes the test's name, while `compression` and
// `password` go into archive creation. An empty password means the archive is not encrypted, which
// the tests check as `*password != 0`.
struct Format {
    const char* label;
    Compression compression;
    const char* password;
};

// Each test writes the same files under in/, packs them with the parameter's compression and
// password, and checks what comes back. `makeSources` must run before `sources()` is passed to
// `createArchive`.
class RoundTrip : public ArchiveFolder, public ::testing::WithParamInterface<Format> {
protected:
    void makeSources()
    {
        // The "\r\n" is compared byte for byte after extraction, so any line-ending translation on
        // either side fails the test.
        write("in/readme.txt", "hello\r\n");
        write("in/empty.dat", "");
        // 3 MiB plus 17 bytes of pseudo-random text, whose exact length is checked against the
        // listed size.
        write("in/big.txt", sampleText(3 * 1024 * 1024 + 17, 7));
        write("in/Übersetzung 名前.txt", "unicode name");
    }

    // The order here is the order `listArchive` must report. The backslash in "data\\empty.dat"
    // must come back as "data/empty.dat". An empty source path with a trailing "/" name makes a
    // folder entry that is listed without the slash.
    std::vector<SourceEntry> sources()
    {
        return {
            {path("in/readme.txt"), u"readme.txt"},
            {path("in/empty.dat"), u"data\\empty.dat"},
            {path("in/big.txt"), u"data/deep/big.txt"},
            {path("in/Übersetzung 名前.txt"), u"lang/Übersetzung 名前.txt"},
            {u"", u"empty folder/"},
        };
    }

    CreateOptions createOptions() const
    {
        CreateOptions options;
        options.compression = GetParam().compression;
        options.password = GetParam().password;
        // With a seeded filler source, encrypted archives come out the same on every run.
        options.randomByte = fixedRandomBytes();
        return options;
    }

    // The password is captured by value. An empty one yields `nullopt`, so no password is offered
    // for unencrypted formats.
    PasswordFunction passwordFunction() const
    {
        const std::string password = GetParam().password;
        return [password]() -> std::optional<std::string> {
            if (password.empty())
                return std::nullopt;
            return password;
        };
    }
};

TEST_P(RoundTrip, EveryEntryComesBackAsWritten)
{
    makeSources();
    ASSERT_TRUE(createArchive(files, path("a.zip"), sources(), createOptions()).ok());

    std::vector<EntryInfo> listed;
    ASSERT_TRUE(listArchive(files, path("a.zip"), listed).ok());
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed[0].name, u"readme.txt");
    EXPECT_EQ(listed[1].name, u"data/empty.dat");
    EXPECT_EQ(listed[2].name, u"data/deep/big.txt");
    EXPECT_EQ(listed[2].size, 3u * 1024 * 1024 + 17);
    EXPECT_EQ(listed[3].name, u"lang/Übersetzung 名前.txt");
    EXPECT_EQ(listed[4].name, u"empty folder");
    EXPECT_TRUE(listed[4].folder);
    // Only the big entry is checked, but every entry was written with the same options.
    EXPECT_EQ(listed[2].encrypted, *GetParam().password != 0);
    // The packed size is compared only for unencrypted deflate. A stored entry has a packed size
    // no smaller than its size.
    if (GetParam().compression == Compression::deflate && !*GetParam().password) {
        EXPECT_LT(listed[2].packedSize, listed[2].size);
    }

    ExtractOptions options;
    options.password = passwordFunction();
    ASSERT_TRUE(extractArchive(files, path("a.zip"), path("out"), options).ok());
    EXPECT_EQ(read("out/readme.txt"), "hello\r\n");
    EXPECT_TRUE(exists("out/data/empty.dat"));
    EXPECT_EQ(read("out/data/empty.dat"), "");
    EXPECT_EQ(read("out/data/deep/big.txt"), read("in/big.txt"));
    EXPECT_EQ(read("out/lang/Übersetzung 名前.txt"), "unicode name");
    // The folder entry has no files below it, so only the entry itself can have created this
    // directory.
    EXPECT_TRUE(std::filesystem::is_directory(root / "out/empty folder"));

    TestOptions test;
    test.password = passwordFunction();
    // Testing takes its own options, so the password has to be supplied again.
    EXPECT_TRUE(testArchive(files, path("a.zip"), test).ok());
}

TEST_P(RoundTrip, OtherZipToolsReadTheArchive)
{
    // `command -v` exits non-zero when unzip is not on the PATH. In that case the test is skipped
    // rather than failed.
    if (std::system("command -v unzip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "unzip is not installed";
    makeSources();
    ASSERT_TRUE(createArchive(files, path("a.zip"), sources(), createOptions()).ok());
    // Becomes " -P s3cret" for encrypted formats and empty otherwise, so one command line serves
    // all four formats.
    const std::string password = *GetParam().password ? std::string(" -P ") + GetParam().password : "";
    const std::string archive = (root / "a.zip").string();
    // `-t` only tests the archive and `-qq` silences it, so the exit status alone decides. The
    // path is quoted in case it contains spaces.
    EXPECT_EQ(std::system(("unzip -qq -t" + password + " '" + archive + "' >/dev/null").c_str()), 0);
    // Running from root makes `-d unzipped` land at root/unzipped, where `read` looks.
    EXPECT_EQ(std::system(("cd '" + root.string() + "' && unzip -qq" + password + " a.zip -d unzipped").c_str()), 0);
    EXPECT_EQ(read("unzipped/data/deep/big.txt"), read("in/big.txt"));
    EXPECT_EQ(read("unzipped/lang/Übersetzung 名前.txt"), "unicode name");
}

// The name generator returns the label, so test names end in "deflated", "storedEncrypted" and so
// on.
INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip,
                         ::testing::Values(Format{"deflated", Compression::deflate, ""},
                                           Format{"stored", Compression::stored, ""},
                                           Format{"deflatedEncrypted", Compression::deflate, "s3cret"},
                                           Format{"storedEncrypted", Compression::stored, "s3cret"}),
                         [](const auto& info) { return std::string(info.param.label); });

class Extraction : public ArchiveFolder {
protected:
    void SetUp() override
    {
        ArchiveFolder::SetUp();
        write("in/a.txt", "A");
        write("in/b.txt", "B");
        const std::vector<SourceEntry> sources = {{path("in/a.txt"), u"one/a.txt"}, {path("in/b.txt"), u"two/b.txt"}};
        // A failed ASSERT in SetUp ends the test before its body runs.
        ASSERT_TRUE(createArchive(files, path("a.zip"), sources).ok());
    }
};

TEST_F(Extraction, NamedEntriesAloneAreWritten)
{
    ExtractOptions options;
    // The name is given with a backslash yet must match the entry "two/b.txt". Only that entry and
    // its folder may appear.
    options.names = {u"two\\b.txt"};
    ASSERT_TRUE(extractArchive(files, path("a.zip"), path("out"), options).ok());
    EXPECT_EQ(filesBelow("out"), (std::vector<std::string>{"two", "two/b.txt"}));
}

TEST_F(Extraction, AMissingNamedEntryFailsBeforeAnythingIsWritten)
{
    ExtractOptions options;
    options.names = {u"one/a.txt", u"three/c.txt"};
    // "one/a.txt" exists but "three/c.txt" does not. The whole call must fail with `entryNotFound`
    // and leave the target untouched, not even creating "out".
    EXPECT_EQ(extractArchive(files, path("a.zip"), path("out"), options).code, ErrorCode::entryNotFound);
    EXPECT_TRUE(filesBelow("out").empty());
}

TEST_F(Extraction, WithoutPathsEveryFileLandsInTheTargetFolder)
{
    ExtractOptions options;
    // With paths dropped, "one/" and "two/" are not created and both files land directly in out.
    options.keepPaths = false;
    ASSERT_TRUE(extractArchive(files, path("a.zip"), path("out"), options).ok());
    EXPECT_EQ(filesBelow("out"), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(Extraction, TheAnswerForAnExistingFileDecidesWhatHappens)
{
    // One row per answer to an existing one/a.txt: the expected code, the file's content
    // afterwards, and whether a renamed copy exists.
    struct Case {
        ExistingFile answer;
        ErrorCode code;
        const char* existing;  // content of one/a.txt afterwards
        bool renamedCopy;      // one/a_1.txt holds the entry
    };
    const Case cases[] = {
        {ExistingFile::overwrite, ErrorCode::none, "A", false},
        {ExistingFile::rename, ErrorCode::none, "old", true},
        {ExistingFile::skip, ErrorCode::none, "old", false},
        {ExistingFile::cancel, ErrorCode::cancelled, "old", false},
    };
    for (const auto& c : cases) {
        // Each case starts from an out folder holding only the old one/a.txt.
        std::filesystem::remove_all(root / "out");
        write("out/one/a.txt", "old");
        ExtractOptions options;
        // The same answer is given for every existing file. Only one/a.txt exists, so it decides
        // the outcome.
        options.onExisting = [&](std::u16string_view) { return c.answer; };
        EXPECT_EQ(extractArchive(files, path("a.zip"), path("out"), options).code, c.code);
        EXPECT_EQ(read("out/one/a.txt"), c.existing);
        // A rename puts "_1" before the extension, giving a_1.txt.
        EXPECT_EQ(exists("out/one/a_1.txt"), c.renamedCopy);
        if (c.renamedCopy) {
            EXPECT_EQ(read("out/one/a_1.txt"), "A");
        }
        // In no case may a leftover partial file named a.txt.oxapart remain.
        EXPECT_FALSE(exists("out/one/a.txt.oxapart"));
    }
}

TEST_F(Extraction, ProgressCoversEveryByteAndCanCancel)
{
    uint64_t lastDone = 0;
    uint64_t lastTotal = 0;
    ExtractOptions options;
    options.progress = [&](std::u16string_view, uint64_t done, uint64_t total) {
        EXPECT_GE(done, lastDone);
        lastDone = done;
        lastTotal = total;
        return true;
    };
    ASSERT_TRUE(extractArchive(files, path("a.zip"), path("out"), options).ok());
    // The total is the sum of the entry sizes, 1 + 1 = 2 bytes, and the last report must have
    // reached it.
    EXPECT_EQ(lastTotal, 2u);
    EXPECT_EQ(lastDone, 2u);

    int calls = 0;
    // The first call returns true (1 < 2) and the second returns false (2 < 2), which cancels
    // during the second entry. Only the first entry, one/a.txt, may remain written.
    options.progress = [&](std::u16string_view, uint64_t, uint64_t) { return ++calls < 2; };
    EXPECT_EQ(extractArchive(files, path("a.zip"), path("cancelled"), options).code, ErrorCode::cancelled);
    EXPECT_EQ(filesBelow("cancelled"), (std::vector<std::string>{"one", "one/a.txt"}));
}

TEST_F(Extraction, ArchivesOfOtherToolsAreRead)
{
    if (std::system("command -v zip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "zip is not installed";
    write("tree/x/y.txt", sampleText(200000, 3));
    write("tree/z.txt", "z");
    // An archive made by the zip tool from tree's contents is written to root/other.zip.
    ASSERT_EQ(std::system(("cd '" + (root / "tree").string() + "' && zip -qr ../other.zip x z.txt").c_str()), 0);
    ASSERT_TRUE(extractArchive(files, path("other.zip"), path("out")).ok());
    EXPECT_EQ(read("out/x/y.txt"), read("tree/x/y.txt"));
    EXPECT_EQ(read("out/z.txt"), "z");
}

TEST_F(Extraction, AWrongOrMissingPasswordFailsAndAsksOnlyBoundedly)
{
    write("in/s.txt", "secret");
    CreateOptions create;
    create.password = "right";
    create.randomByte = fixedRandomBytes();
    const std::vector<SourceEntry> sources = {{path("in/s.txt"), u"s1.txt"}, {path("in/s.txt"), u"s2.txt"}};
    ASSERT_TRUE(createArchive(files, path("locked.zip"), sources, create).ok());

    // Without a password function, an encrypted entry ends as `wrongPassword`.
    EXPECT_EQ(extractArchive(files, path("locked.zip"), path("none")).code, ErrorCode::wrongPassword);

    int asked = 0;
    ExtractOptions wrong;
    wrong.password = [&]() -> std::optional<std::string> {
        ++asked;
        return std::string("wrong");
    };
    EXPECT_EQ(extractArchive(files, path("locked.zip"), path("wrong"), wrong).code, ErrorCode::wrongPassword);
    // A password function that keeps answering wrong must not be asked without end. Up to 16 asks
    // are allowed.
    EXPECT_LE(asked, 16);
    EXPECT_FALSE(exists("wrong/s1.txt"));

    asked = 0;
    ExtractOptions right;
    right.password = [&]() -> std::optional<std::string> {
        ++asked;
        return std::string("right");
    };
    ASSERT_TRUE(extractArchive(files, path("locked.zip"), path("right"), right).ok());
    // Two encrypted entries but one ask: the working password is reused.
    EXPECT_EQ(asked, 1) << "a password that worked is used for the following entries";
    EXPECT_EQ(read("right/s2.txt"), "secret");
}

// The password check is a single byte, so about one wrong password in 256
// passes it. Such a password must still end as a wrong password (what callers
// retry or ask again on), not as a damaged archive, and leave no file.
TEST_F(Extraction, AWrongPasswordThatPassesTheCheckByteIsStillAWrongPassword)
{
    // The same check runs for a stored and a deflated entry.
    for (const bool deflated : {false, true}) {
        SCOPED_TRACE(deflated ? "deflated" : "stored");
        const std::string data = "a secret that is long enough to be worth deflating, a secret, a secret";
        const uint32_t crc = crcOf(data);
        std::string stream = data;
        if (deflated) {
            // `compressBound` plus slack lets one `deflate` call with `Z_FINISH` fit all output.
            std::vector<uint8_t> packed(compressBound(static_cast<uLong>(data.size())) + 16);
            z_stream z{};
            // Negative window bits give raw deflate with no zlib header or trailer, which is what
            // zip method 8 holds.
            ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
            z.avail_in = static_cast<uInt>(data.size());
            z.next_out = packed.data();
            z.avail_out = static_cast<uInt>(packed.size());
            // `Z_STREAM_END` here means all of `data` was consumed and flushed in this single
            // call.
            ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
            stream.assign(reinterpret_cast<const char*>(packed.data()), z.total_out);
            deflateEnd(&z);
        }
        // Twelve header bytes whose last one checks the password against the CRC.
        std::string plain = "fixedheader" + std::string(1, static_cast<char>(crc >> 24)) + stream;
        // The header and the stream are encrypted as one run with the right password, as an
        // encrypting writer would.
        ZipCipher encrypt("right");
        encrypt.encrypt(reinterpret_cast<uint8_t*>(plain.data()), plain.size());

        // The first wrong password (of a fixed list) whose check byte matches.
        std::string wrongButPassing;
        // Candidates "wrong0", "wrong1" and so on are tried. Each decrypts only a copy of the
        // 12-byte header with a fresh cipher, and the first whose last byte equals the CRC's top
        // byte is kept.
        for (int i = 0; i < 100000 && wrongButPassing.empty(); ++i) {
            const std::string candidate = "wrong" + std::to_string(i);
            std::string header = plain.substr(0, ZipCipher::headerSize);
            ZipCipher decrypt(candidate);
            decrypt.decrypt(reinterpret_cast<uint8_t*>(header.data()), header.size());
            if (static_cast<uint8_t>(header.back()) == static_cast<uint8_t>(crc >> 24))
                wrongButPassing = candidate;
        }
        // With no candidate among 100000, the test cannot exercise the case, so it stops.
        ASSERT_FALSE(wrongButPassing.empty());

        RawEntry entry = plainEntry("s.txt", data);
        // Bit 0 marks the entry encrypted and bit 11 marks its name as UTF-8.
        entry.flags = 0x0801;
        entry.method = deflated ? 8 : 0;
        entry.packed = plain;
        // The CRC is that of the plain data, so the core can only reject the passing wrong
        // password after decrypting, by inflate failure or CRC mismatch.
        entry.crc = crc;
        write("locked.zip", rawZip({entry}));

        int asked = 0;
        ExtractOptions options;
        options.password = [&]() -> std::optional<std::string> {
            ++asked;
            return wrongButPassing;
        };
        const Outcome outcome = extractArchive(files, path("locked.zip"), path("out"), options);
        EXPECT_EQ(outcome.code, ErrorCode::wrongPassword) << outcome.detail;
        // The check-byte match must not lead to asking again; one ask ends the attempt.
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(filesBelow("out").empty());

        options.password = [] { return std::optional<std::string>("right"); };
        ASSERT_TRUE(extractArchive(files, path("locked.zip"), path("right"), options).ok());
        EXPECT_EQ(read("right/s.txt"), data);
        // Removed so the next iteration's extraction into "right" starts empty; locked.zip is
        // simply overwritten.
        std::filesystem::remove_all(root / "right");
    }
}

}  // namespace
}  // namespace pellion::archive::testing
