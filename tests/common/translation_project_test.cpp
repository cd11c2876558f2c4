/*
 * Tests the translation project helpers. ProjectList turns raw bytes into lines, keeping the bytes
 * and giving UTF-16 texts. Project files are looked up without letter case, and the key list is
 * found as the folder's first .mtx file. rewriteTranslatedList first backs up the old list, then
 * writes the new one, and reports each failure with its own code. NativeFileSystem writes by
 * replacement and reads at positions, and there are tests for the path helpers. TempFolder gives
 * each test a fresh folder with a non-ASCII name and reads and writes raw bytes in it.
 * FailingFileSystem forwards to NativeFileSystem but can make copyFile or writeFile fail, which
 * drives the backup and creation failure paths.
 */
#include "common/translation_project.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "common/text.h"
#ifdef _WIN32
#include "common/wide.h"
#else
#include <csignal>
#include <sys/resource.h>
#endif

using namespace pellion;

namespace {

namespace fs = std::filesystem;

// On Windows the wide path is converted; elsewhere the narrow path string is taken as UTF-8.
std::u16string pathText(const fs::path& path)
{
#ifdef _WIN32
    return fromWide(path.wstring());
#else
    return toUtf16(path.string());
#endif
}

// A fresh folder under the system's temporary folder, removed afterwards. Its
// name holds letters outside ASCII so the wide-path edge is crossed as well.
class TempFolder {
public:
    TempFolder()
    {
        std::random_device seed;
        // The number from random_device makes the folder name differ between runs, so leftovers
        // from an earlier run are not reused.
        path_ = fs::temp_directory_path() / fs::path(u"Übersetzung " + toUtf16(std::to_string(seed())));
        fs::create_directories(path_);
    }
    // Errors are collected and dropped so the destructor never throws.
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // The folder as the programs name it, with a trailing "\".
    std::u16string text() const { return withTrailingBackslash(pathText(path_)); }
    fs::path file(std::u16string_view name) const { return path_ / fs::path(std::u16string(name)); }

    void write(std::u16string_view name, std::string_view bytes) const
    {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    std::string read(std::u16string_view name) const
    {
        std::ifstream stream(file(name), std::ios::binary);
        // Reads the whole file as raw bytes; if the file cannot be opened the stream is failed and
        // the result is empty.
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }
    std::vector<std::u16string> names() const
    {
        std::vector<std::u16string> result;
        // Names are sorted so comparisons do not depend on the directory's listing order.
        for (const auto& entry : fs::directory_iterator(path_))
            result.push_back(pathText(entry.path().filename()));
        std::sort(result.begin(), result.end());
        return result;
    }

private:
    fs::path path_;
};

// Passes everything to the machine's file system except the operations a
// test makes fail.
class FailingFileSystem final : public FileSystem {
public:
    // Set before the call under test; each flag makes that operation report failure.
    bool failCopy = false;
    bool failWrite = false;

    EntryInfo entryInfo(std::u16string_view path) override { return native_.entryInfo(path); }
    std::optional<std::vector<FolderEntry>> listFolder(std::u16string_view folder) override
    {
        return native_.listFolder(folder);
    }
    std::unique_ptr<InputFile> openForReading(std::u16string_view path) override
    {
        return native_.openForReading(path);
    }
    bool writeFile(std::u16string_view path, std::span<const std::string_view> pieces) override
    {
        // The check short-circuits, so with failWrite set the native write is never attempted and
        // nothing on disk changes.
        return !failWrite && native_.writeFile(path, pieces);
    }
    bool copyFile(std::u16string_view from, std::u16string_view to) override
    {
        return !failCopy && native_.copyFile(from, to);
    }

private:
    NativeFileSystem native_;
};

std::vector<std::string> linesOf(const ProjectList& list)
{
    std::vector<std::string> lines;
    for (size_t row = 0; row < list.size(); ++row)
        lines.emplace_back(list.line(row));
    return lines;
}

TEST(ProjectLists, LineBreaksByteOrderMarkAndBlanks)
{
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    // One CR LF pair is a single break, and a lone CR or LF each end a line. A break at the very
    // end adds no empty line: "a\n\r\nb\r" ends "a" with LF and an empty line with CR LF, then "b"
    // with CR.
    const Case cases[] = {
        {"", {}},
        {"\xEF\xBB\xBF", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"\xEF\xBB\xBF" "a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"\n\r", {"", ""}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\r\nb\r", {"a", "", "b"}},
        {"  padded  \r\n\tx ", {"  padded  ", "\tx "}},
        // A byte order mark after the start is text, not a marker.
        {"a\n\xEF\xBB\xBF" "b", {"a", "\xEF\xBB\xBF" "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(linesOf(ProjectList::fromBytes(c.bytes)), c.lines) << testing::PrintToString(c.bytes);
}

TEST(ProjectLists, TextsAreUtf16WithMalformedBytesReplaced)
{
    // "\xC3\xBC\xC3\x9F" is UTF-8 for "üß"; the lone 0xFF is not valid UTF-8 and becomes U+FFFD in
    // the text.
    const auto list = ProjectList::fromBytes("Gr\xC3\xBC\xC3\x9F" "e\r\nbad \xFF\r\n");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.text(0), u"Grüße");
    EXPECT_EQ(list.text(1), u"bad \uFFFD");
    EXPECT_EQ(list.line(1), "bad \xFF");  // the bytes themselves stay as stored
}

TEST(ProjectFiles, NamesMatchWithoutLetterCase)
{
    TempFolder folder;
    folder.write(u"translations.Map", "welcome.dfm\r\n");
    folder.write(u"translations.original", "Welcome\r\n");
    NativeFileSystem files;

    // The lowercase name finds the file stored as "translations.Map".
    const auto map = readProjectList(files, folder.text() + u"translations.map");
    ASSERT_TRUE(map);
    EXPECT_EQ(linesOf(*map), std::vector<std::string>{"welcome.dfm"});
    EXPECT_TRUE(readProjectList(files, folder.text() + u"translations.Original"));
    // entryInfo resolves the all-uppercase name to the same file.
    EXPECT_EQ(files.entryInfo(folder.text() + u"TRANSLATIONS.MAP").kind, EntryKind::file);
    EXPECT_FALSE(readProjectList(files, folder.text() + u"translations.German"));
}

TEST(ProjectFiles, KeyListIsTheFirstMtxFileOfTheFolder)
{
    TempFolder folder;
    NativeFileSystem files;
    EXPECT_FALSE(findKeyList(files, folder.text()));
    // A folder named like a key list, a file with another extension and a file named only ".mtx"
    // all leave the search empty.
    fs::create_directory(folder.file(u"folder.mtx"));
    folder.write(u"notes.txt", "");
    folder.write(u".mtx", "");
    EXPECT_FALSE(findKeyList(files, folder.text()));
    folder.write(u"Sample Setup.MTX", "");
    // The match ignores the case of the extension and returns the name as stored on disk.
    EXPECT_EQ(findKeyList(files, folder.text()), folder.text() + u"Sample Setup.MTX");
    // A folder that does not exist yields no key list rather than an error.
    EXPECT_FALSE(findKeyList(files, folder.text() + u"missing\\"));
}

TEST(TranslatedListRewrite, BacksUpThenWritesByteOrderMarkAndRows)
{
    TempFolder folder;
    folder.write(u"translations.German", "old one\r\nold two\r\n");
    folder.write(u"backup of translations.German", "older backup");
    NativeFileSystem files;

    // The existing list replaces the older backup, and the new rows are written after a UTF-8 byte
    // order mark.
    EXPECT_EQ(rewriteTranslatedList(files, folder.text(), u"German", "neu eins\r\nneu zwei\r\n"),
              RewriteResult::rewritten);
    EXPECT_EQ(folder.read(u"backup of translations.German"), "old one\r\nold two\r\n");
    EXPECT_EQ(folder.read(u"translations.German"), "\xEF\xBB\xBF" "neu eins\r\nneu zwei\r\n");
}

TEST(TranslatedListRewrite, EmptyListIsNotBackedUp)
{
    TempFolder folder;
    folder.write(u"translations.German", "");
    folder.write(u"backup of translations.German", "older backup");
    NativeFileSystem files;

    // An empty list is not copied, so the earlier backup keeps its content.
    EXPECT_EQ(rewriteTranslatedList(files, folder.text(), u"German", "x\r\n"), RewriteResult::rewritten);
    EXPECT_EQ(folder.read(u"backup of translations.German"), "older backup");
    EXPECT_EQ(folder.read(u"translations.German"), "\xEF\xBB\xBF" "x\r\n");
}

TEST(TranslatedListRewrite, ReplacesTheListWhateverItsLetterCase)
{
    TempFolder folder;
    folder.write(u"translations.german", "old\r\n");
    folder.write(u"Backup of Translations.german", "older");
    NativeFileSystem files;

    EXPECT_EQ(rewriteTranslatedList(files, folder.text(), u"German", "new\r\n"), RewriteResult::rewritten);
    // Only the two existing names remain: the list and its backup are replaced under their stored
    // letter case, and no second file with the asked-for case appears.
    EXPECT_EQ(folder.names(), (std::vector<std::u16string>{u"Backup of Translations.german", u"translations.german"}));
    EXPECT_EQ(folder.read(u"translations.german"), "\xEF\xBB\xBF" "new\r\n");
    EXPECT_EQ(folder.read(u"Backup of Translations.german"), "old\r\n");
}

TEST(TranslatedListRewrite, FailedBackupLeavesTheListAsItWas)
{
    TempFolder folder;
    folder.write(u"translations.German", "old\r\n");
    FailingFileSystem files;
    files.failCopy = true;

    // The failed copy stops the rewrite before anything is written, so the list is unchanged and
    // no backup file exists.
    EXPECT_EQ(rewriteTranslatedList(files, folder.text(), u"German", "new\r\n"), RewriteResult::backupFailed);
    EXPECT_EQ(static_cast<int>(RewriteResult::backupFailed), -106);
    EXPECT_EQ(folder.read(u"translations.German"), "old\r\n");
    EXPECT_EQ(folder.names(), std::vector<std::u16string>{u"translations.German"});
}

TEST(TranslatedListRewrite, FailedCreationKeepsThePreviousContentInTheBackup)
{
    TempFolder folder;
    folder.write(u"translations.German", "old\r\n");
    FailingFileSystem files;
    files.failWrite = true;

    // The backup is taken before the write fails, so the old content survives in it.
    EXPECT_EQ(rewriteTranslatedList(files, folder.text(), u"German", "new\r\n"), RewriteResult::createFailed);
    EXPECT_EQ(static_cast<int>(RewriteResult::createFailed), -107);
    EXPECT_EQ(folder.read(u"backup of translations.German"), "old\r\n");
}

TEST(TranslatedListRewrite, FolderInTheWayIsACreationFailure)
{
    TempFolder folder;
    // A folder at the list's name makes the write step fail, which is reported as createFailed.
    fs::create_directory(folder.file(u"translations.German"));
    NativeFileSystem files;
    EXPECT_EQ(rewriteTranslatedList(files, folder.text(), u"German", "new\r\n"), RewriteResult::createFailed);
}

TEST(NativeWrite, ReplacesTheFileAndLeavesNoTemporaryFileBeside)
{
    TempFolder folder;
    folder.write(u"setup.dat", "old content");
    NativeFileSystem files;
    const std::string_view pieces[] = {"new ", "content"};
    // The pieces are written one after another as a single file.
    EXPECT_TRUE(files.writeFile(folder.text() + u"setup.dat", pieces));
    EXPECT_EQ(folder.read(u"setup.dat"), "new content");
    // Only setup.dat remains, so no temporary file is left beside it.
    EXPECT_EQ(folder.names(), std::vector<std::u16string>{u"setup.dat"});
}

#ifndef _WIN32
// A write that fails halfway (here: the file-size limit, as a full disk
// would) must leave the only copy as it was; writing in place truncated it.
TEST(NativeWrite, AWriteThatFailsHalfwayLeavesTheOldFileWhole)
{
    TempFolder folder;
    const std::string old(4096, 'o');
    folder.write(u"setup.dat", old);
    // The limit is lowered to 1024 bytes so writing 8192 bytes fails partway.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the limit raises SIGXFSZ, which would otherwise end the process; ignoring it makes
    // the write return an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    NativeFileSystem files;
    const std::string fresh(8192, 'n');
    const std::string_view pieces[] = {fresh};
    const bool written = files.writeFile(folder.text() + u"setup.dat", pieces);
    // Limits and handler are restored before any EXPECT, so a failed expectation cannot leave them
    // changed for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(folder.read(u"setup.dat"), old);
    EXPECT_EQ(folder.names(), std::vector<std::u16string>{u"setup.dat"});
}
#endif

TEST(FileSeam, PositionedReadsStopAtTheEnd)
{
    TempFolder folder;
    folder.write(u"data.bin", "0123456789");
    NativeFileSystem files;
    auto file = files.openForReading(folder.text() + u"data.bin");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 10u);
    char buffer[8];
    // The 8-byte buffer is asked for from offset 6 of a 10-byte file, so only 10 - 6 = 4 bytes
    // come back.
    EXPECT_EQ(file->readAt(6, buffer), 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(file->readAt(2, std::span(buffer, 3)), 3u);
    EXPECT_EQ(std::string(buffer, 3), "234");
    EXPECT_EQ(file->readAt(10, buffer), 0u);
    // An offset at the maximum value returns 0 rather than wrapping around.
    EXPECT_EQ(file->readAt(~uint64_t{0}, buffer), 0u);
    // A folder cannot be opened as an input file.
    EXPECT_FALSE(files.openForReading(folder.text()));
    EXPECT_FALSE(files.openForReading(folder.text() + u"missing.bin"));
}

TEST(FileSeam, PathTexts)
{
    // A separator is added only when the text does not already end in one, and a trailing "/"
    // counts as one.
    EXPECT_EQ(withTrailingBackslash(u"C:\\x"), u"C:\\x\\");
    EXPECT_EQ(withTrailingBackslash(u"C:\\x\\"), u"C:\\x\\");
    EXPECT_EQ(withTrailingBackslash(u"/tmp/x/"), u"/tmp/x/");
    // The folder keeps everything up to and including the last separator, and it is empty when the
    // text has no separator.
    EXPECT_EQ(folderOfPath(u"C:\\Project\\Setup.mtx"), u"C:\\Project\\");
    EXPECT_EQ(folderOfPath(u"/tmp/p/Setup.mtx"), u"/tmp/p/");
    EXPECT_EQ(folderOfPath(u"Setup.mtx"), u"");
}

}  // namespace
