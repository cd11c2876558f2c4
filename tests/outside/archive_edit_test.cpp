// Changing archives: update modes, deleting by pattern, and failures that must leave
// the existing archive exactly as it was.

#include "archive_test_support.h"

#include "outside/entry_names.h"
#include "outside/source_selection.h"
#include "outside/switch_text.h"

namespace pellion::archive::testing {
namespace {

// Each test starts from a.zip holding a.txt, b.txt, docs/c.txt and docs/sub/d.bin, with contents
// A1, B1, C1 and D1, built in SetUp.
class ArchiveEdit : public ArchiveFolder {
protected:
    void SetUp() override
    {
        ArchiveFolder::SetUp();
        write("in/a.txt", "A1");
        write("in/b.txt", "B1");
        write("in/docs/c.txt", "C1");
        write("in/docs/sub/d.bin", "D1");
        const std::vector<SourceEntry> sources = {
            {path("in/a.txt"), u"a.txt"},
            {path("in/b.txt"), u"b.txt"},
            {path("in/docs/c.txt"), u"docs/c.txt"},
            {path("in/docs/sub/d.bin"), u"docs/sub/d.bin"},
        };
        // A failed ASSERT here ends the test before its body runs, so no test goes on with a
        // missing or partial archive.
        ASSERT_TRUE(createArchive(files, path("a.zip"), sources).ok());
    }

    // Gives the entry names in the listing's order; the tests compare them with ordered vectors,
    // so the order in which entries are stored is part of what they check.
    std::vector<std::string> names()
    {
        std::vector<EntryInfo> listed;
        EXPECT_TRUE(listArchive(files, path("a.zip"), listed).ok());
        std::vector<std::string> result;
        for (const auto& entry : listed)
            result.push_back(toUtf8(entry.name));
        return result;
    }

    std::string contentOf(const std::u16string& name)
    {
        // The check folder is emptied first, so a file left by an earlier call cannot stand in for
        // one that this extraction failed to write.
        std::filesystem::remove_all(root / "check");
        ExtractOptions options;
        options.names = {name};
        EXPECT_TRUE(extractArchive(files, path("a.zip"), path("check"), options).ok());
        return read("check/" + toUtf8(name));
    }

    // Moves a file's modification time relative to now: -3600 puts it an hour before the entries
    // SetUp stored, and 3600 puts it an hour after them.
    void setAge(const std::string& relative, int64_t secondsFromNow)
    {
        std::filesystem::last_write_time(root / relative,
                                         std::filesystem::file_time_type::clock::now() + std::chrono::seconds(secondsFromNow));
    }
};

TEST_F(ArchiveEdit, AddReplaceKeepsOtherEntriesAndReplacesEqualNamesWithoutCase)
{
    write("in/a2.txt", "A2");
    write("in/e.txt", "E");
    CreateOptions options;
    options.mode = UpdateMode::addReplace;
    // A2 goes in as "A.TXT", which matches the stored "a.txt" only when letter case is ignored.
    const std::vector<SourceEntry> sources = {{path("in/a2.txt"), u"A.TXT"}, {path("in/e.txt"), u"e.txt"}};
    ASSERT_TRUE(createArchive(files, path("a.zip"), sources, options).ok());
    // The replaced entry leaves its place, and the new one is appended with the new spelling,
    // after the kept entries and before the added e.txt.
    EXPECT_EQ(names(), (std::vector<std::string>{"b.txt", "docs/c.txt", "docs/sub/d.bin", "A.TXT", "e.txt"}));
    EXPECT_EQ(contentOf(u"A.TXT"), "A2");
    EXPECT_EQ(contentOf(u"docs/sub/d.bin"), "D1");
    EXPECT_TRUE(testArchive(files, path("a.zip")).ok());
}

TEST_F(ArchiveEdit, UpdateNewerReplacesOnlyWithNewerFiles)
{
    write("in/older.txt", "old");
    write("in/newer.txt", "new");
    // older.txt is older than the stored a.txt and newer.txt is newer than b.txt, so only b.txt
    // may be replaced.
    setAge("in/older.txt", -3600);
    setAge("in/newer.txt", 3600);
    CreateOptions options;
    options.mode = UpdateMode::updateNewer;
    const std::vector<SourceEntry> sources = {{path("in/older.txt"), u"a.txt"}, {path("in/newer.txt"), u"b.txt"}};
    ASSERT_TRUE(createArchive(files, path("a.zip"), sources, options).ok());
    EXPECT_EQ(contentOf(u"a.txt"), "A1");
    EXPECT_EQ(contentOf(u"b.txt"), "new");
}

TEST_F(ArchiveEdit, CreateNewReplacesTheWholeArchive)
{
    // With no options the archive is written anew, so the entries already in a.zip do not carry
    // over.
    const std::vector<SourceEntry> sources = {{path("in/b.txt"), u"only.txt"}};
    ASSERT_TRUE(createArchive(files, path("a.zip"), sources).ok());
    EXPECT_EQ(names(), (std::vector<std::string>{"only.txt"}));
}

TEST_F(ArchiveEdit, LaterDuplicateSourcesWin)
{
    // "x.txt" and "X.txt" name one entry when case is ignored; the later source decides both the
    // spelling and the data, B1.
    const std::vector<SourceEntry> sources = {{path("in/a.txt"), u"x.txt"}, {path("in/b.txt"), u"X.txt"}};
    ASSERT_TRUE(createArchive(files, path("a.zip"), sources).ok());
    EXPECT_EQ(names(), (std::vector<std::string>{"X.txt"}));
    EXPECT_EQ(contentOf(u"X.txt"), "B1");
}

TEST_F(ArchiveEdit, AFailedUpdateLeavesTheArchiveUntouched)
{
    // A byte-for-byte copy of the archive, compared after every failing update.
    const std::string before = read("a.zip");
    struct Case {
        const char* label;
        std::vector<SourceEntry> sources;
        bool cancel;
        ErrorCode code;
    };
    // The missing source follows a readable one, so that update fails midway through its sources
    // and not before the first.
    const Case cases[] = {
        {"missing source", {{path("in/a.txt"), u"new.txt"}, {path("in/missing.txt"), u"m.txt"}}, false,
         ErrorCode::cannotReadSource},
        {"source is a folder", {{path("in/docs"), u"docs.txt"}}, false, ErrorCode::cannotReadSource},
        {"unsafe name", {{path("in/a.txt"), u"../a.txt"}}, false, ErrorCode::unsafeName},
        {"cancelled", {{path("in/a.txt"), u"new.txt"}}, true, ErrorCode::cancelled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CreateOptions options;
        options.mode = UpdateMode::addReplace;
        if (c.cancel)
            options.progress = [](std::u16string_view, uint64_t, uint64_t) { return false; };
        EXPECT_EQ(createArchive(files, path("a.zip"), c.sources, options).code, c.code);
        EXPECT_EQ(read("a.zip"), before);
        // No temporary file named after the archive may stay behind either.
        EXPECT_FALSE(exists("a.zip.oxatmp"));
    }

    // Half of a valid archive: addReplace must read the existing entries, and that read fails with
    // notAnArchive instead of the file being overwritten.
    write("damaged.zip", before.substr(0, before.size() / 2));
    CreateOptions options;
    options.mode = UpdateMode::addReplace;
    const std::vector<SourceEntry> sources = {{path("in/a.txt"), u"new.txt"}};
    EXPECT_EQ(createArchive(files, path("damaged.zip"), sources, options).code, ErrorCode::notAnArchive)
        << "a damaged archive is not silently replaced";
}

TEST_F(ArchiveEdit, DeletePatternsSelectEntriesAndFolders)
{
    struct Case {
        std::vector<std::u16string> patterns;
        std::vector<std::string> left;
    };
    // A backslash counts as a separator. A folder name without wildcards takes everything below
    // it, whatever its case. "*.txt" matches the last part of names in any folder. A pattern that
    // matches nothing is not an error, and "*" leaves an empty archive.
    const Case cases[] = {
        {{u"docs\\*"}, {"a.txt", "b.txt"}},
        {{u"DOCS"}, {"a.txt", "b.txt"}},
        {{u"*.txt"}, {"docs/sub/d.bin"}},
        {{u"docs/sub"}, {"a.txt", "b.txt", "docs/c.txt"}},
        {{u"a.txt", u"b.?xt"}, {"docs/c.txt", "docs/sub/d.bin"}},
        {{u"nothing.txt"}, {"a.txt", "b.txt", "docs/c.txt", "docs/sub/d.bin"}},
        {{u"*"}, {}},
    };
    const std::string original = read("a.zip");
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.patterns[0]));
        // Each case starts again from the untouched archive.
        write("a.zip", original);
        ASSERT_TRUE(deleteFromArchive(files, path("a.zip"), c.patterns).ok());
        EXPECT_EQ(names(), c.left);
        EXPECT_TRUE(testArchive(files, path("a.zip")).ok());
    }
    write("a.zip", original);
    // d.bin, stored after the deleted entry, must still extract with its own data.
    ASSERT_TRUE(deleteFromArchive(files, path("a.zip"), std::vector<std::u16string>{u"a.txt"}).ok());
    EXPECT_EQ(contentOf(u"docs/sub/d.bin"), "D1");
}

TEST_F(ArchiveEdit, EncryptedEntriesSurviveEditsOfTheirNeighbours)
{
    CreateOptions options;
    options.mode = UpdateMode::addReplace;
    options.password = "pw";
    options.randomByte = fixedRandomBytes();
    const std::vector<SourceEntry> sources = {{path("in/a.txt"), u"locked.txt"}};
    // locked.txt is added encrypted, then deleting b.txt rewrites the archive; the encrypted entry
    // must come through that rewrite and still open with the same password.
    ASSERT_TRUE(createArchive(files, path("a.zip"), sources, options).ok());
    ASSERT_TRUE(deleteFromArchive(files, path("a.zip"), std::vector<std::u16string>{u"b.txt"}).ok());
    ExtractOptions extract;
    extract.names = {u"locked.txt"};
    extract.password = [] { return std::optional<std::string>("pw"); };
    ASSERT_TRUE(extractArchive(files, path("a.zip"), path("out"), extract).ok());
    EXPECT_EQ(read("out/locked.txt"), "A1");
}

TEST_F(ArchiveEdit, FileListItemsExpandToEntries)
{
    struct Case {
        std::vector<std::string> items;
        std::vector<std::u16string> excluded;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {{"in/a.txt"}, {}, {"a.txt"}},
        {{"in/docs"}, {}, {"docs/", "docs/c.txt", "docs/sub/", "docs/sub/d.bin"}},
        {{"in/docs/"}, {}, {"docs/", "docs/c.txt", "docs/sub/", "docs/sub/d.bin"}},
        {{"in/*.txt"}, {}, {"a.txt", "b.txt"}},
        {{"in/docs/*"}, {}, {"c.txt", "sub/", "sub/d.bin"}},
        {{"in/*"}, {u"*.bin", u"b.txt"}, {"a.txt", "docs/", "docs/c.txt", "docs/sub/"}},
        {{"in/docs"}, {u"docs/sub"}, {"docs/", "docs/c.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items[0]);
        std::vector<std::u16string> items;
        for (const auto& item : c.items)
            items.push_back(path(item));
        std::vector<SourceEntry> entries;
        ASSERT_TRUE(selectSources(files, items, c.excluded, entries).ok());
        std::vector<std::string> names;
        for (const auto& entry : entries)
            names.push_back(toUtf8(entry.entryName));
        // Sorted, since only the set of entries is checked and not the order in which selection
        // produces them.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.entries);
    }
    std::vector<SourceEntry> entries;
    const std::vector<std::u16string> missing = {path("in/missing.txt")};
    // A missing item is an error, not an empty selection.
    EXPECT_EQ(selectSources(files, missing, {}, entries).code, ErrorCode::cannotReadSource);
}

TEST(SwitchText, CompressionFollowsTheLastMethodSwitch)
{
    struct Case {
        const char16_t* switches;
        Compression compression;
        int level;
    };
    // The last method switch decides: "-m0=None -m0=Copy" ends stored, and a method these cases do
    // not map, such as BCJ2 with LZMA2, falls back to deflate. "-mx=0" alone means stored while
    // the level stays 9, and a later "-mm=Deflate" undoes it. Switch names and values ignore case,
    // so "-MX5" sets level 5 and "-mm=copy" means stored.
    const Case cases[] = {
        {u"", Compression::deflate, 9},
        {u"-ssw -mhe=off -mmt=2 -ms=off -mhc=off -m0=None -m0=Copy ", Compression::stored, 9},
        {u"-ssw -mhe=on -mmt=2 -ms=on -mhc=on -m0=BCJ2 -m1=LZMA2 -m1d=23 -m1mf=hc4 -m1fb=64 ", Compression::deflate, 9},
        {u"-mx=0", Compression::stored, 9},
        {u"-MX5", Compression::deflate, 5},
        {u"-mx=0 -mm=Deflate", Compression::deflate, 9},
        {u"-mm=copy", Compression::stored, 9},
    };
    for (const auto& c : cases) {
        const auto choice = compressionFromSwitches(c.switches);
        EXPECT_EQ(choice.compression, c.compression) << toUtf8(c.switches);
        EXPECT_EQ(choice.level, c.level) << toUtf8(c.switches);
    }
}

TEST(EntryPatterns, PatternsSelectNamesFoldersAndLastParts)
{
    struct Case {
        const char16_t* pattern;
        const char16_t* name;
        bool selected;
    };
    const Case cases[] = {
        {u"docs\\*", u"docs/sub/d.bin", true},
        {u"docs/*", u"docsx/a", false},
        {u"DOCS", u"docs/c.txt", true},
        {u"*.txt", u"a/b/c.TXT", true},
        {u"a/b", u"a/bc", false},
        {u"a/b", u"a/b/c", true},
        {u"?", u"ab", false},
        {u"*a*b*c*", u"xaxbxcx", true},
        {u"", u"a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(patternSelects(c.pattern, c.name), c.selected) << toUtf8(c.pattern) << " " << toUtf8(c.name);
}

}  // namespace
}  // namespace pellion::archive::testing
