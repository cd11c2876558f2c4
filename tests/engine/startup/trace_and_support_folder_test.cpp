/*
 * Tests the trace writer and the support-folder helpers against a real temporary folder. Each test
 * gets its own folder under the system temp path, named from the run's random seed and the test's
 * name, emptied before the test and removed after it. Trace tests compare the exact bytes written:
 * UTF-16 little-endian with CRLF line ends, the file emptied by the first line, and appending
 * after a redirect. Support-folder tests check how the next free "oxaN" number is picked and that
 * removal clears a whole tree, including a read-only file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/text.h"
#include "engine/startup/support_folder.h"
#include "engine/startup/trace.h"

using namespace pellion;
namespace fs = std::filesystem;

namespace {

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The seed and test name keep folders of different tests and runs apart; removing first
        // clears anything left from an earlier run.
        root = fs::temp_directory_path() / ("pellion_startup_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed())
                                            + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // A trailing "/" is added, and created support folders come back with one as well.
    std::u16string rootText() const { return toUtf16(root.string()) + u"/"; }

    std::string bytesOf(const fs::path& file) const
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root;
};

using TraceFile = TempFolder;

TEST_F(TraceFile, FirstLineEmptiesTheFileAndLinesAreUtf16WithCrLf)
{
    const auto file = root / "trace.log";
    std::ofstream(file) << "left over from an earlier run";
    Trace trace;
    trace.setFile(toUtf16(file.string()));
    trace.line(u"<Vantrel>");
    trace.line(u"  \u00E4");
    // "<Vantrel>" (9 units), CRLF, two spaces, the umlaut and CRLF make 16 UTF-16 units, which is
    // 32 bytes. The explicit length keeps the embedded zeros.
    const std::string expected("<\0V\0a\0n\0t\0r\0e\0l\0>\0\r\0\n\0 \0 \0\xE4\0\r\0\n\0", 32);
    EXPECT_EQ(bytesOf(file), expected);
}

TEST_F(TraceFile, ARedirectedTraceAppendsAndNoFileMeansNoTrace)
{
    Trace trace;
    // With no file set, the line goes nowhere and no file is created.
    trace.line(u"nowhere");
    const auto first = root / "first.log";
    const auto second = root / "second.log";
    std::ofstream(second) << "ab";
    trace.setFile(toUtf16(first.string()));
    trace.line(u"x");
    trace.setFile(toUtf16(second.string()));
    trace.line(u"y");
    EXPECT_EQ(bytesOf(first), std::string("x\0\r\0\n\0", 6));
    // Redirecting appends, so the old "ab" stays in front of the new line.
    EXPECT_EQ(bytesOf(second), std::string("aby\0\r\0\n\0", 8));
}

using SupportFolder = TempFolder;

TEST_F(SupportFolder, TakesTheFirstNumberWithoutFolderOrFile)
{
    fs::create_directory(root / "oxa1");
    // Both the oxa1 folder and the oxa2 file take their numbers, so the first free number is 3,
    // and the next call gets 4.
    std::ofstream(root / "oxa2") << "a leftover file counts too";
    const auto folder = createSupportFolder(rootText());
    EXPECT_EQ(folder, rootText() + u"oxa3/");
    EXPECT_TRUE(fs::is_directory(root / "oxa3"));
    EXPECT_EQ(createSupportFolder(rootText()), rootText() + u"oxa4/");
}

TEST_F(SupportFolder, RemovalTakesEverythingInside)
{
    const auto folder = createSupportFolder(rootText());
    fs::create_directories(root / "oxa1" / "deep" / "deeper");
    std::ofstream(root / "oxa1" / "deep" / "file.txt") << "x";
    // A read-only file (a setup's own files often are): std::filesystem's
    // removal refuses it on Windows and left the whole folder behind.
    std::ofstream(root / "oxa1" / "deep" / "deeper" / "locked.txt") << "y";
    // Leaves the file with owner read permission only.
    fs::permissions(root / "oxa1" / "deep" / "deeper" / "locked.txt", fs::perms::owner_read);
    EXPECT_TRUE(removeSupportFolder(folder));
    EXPECT_FALSE(fs::exists(root / "oxa1"));
    // An empty path and a lone separator are both refused with false.
    EXPECT_FALSE(removeSupportFolder(u""));
    EXPECT_FALSE(removeSupportFolder(u"\\"));
}

}  // namespace
