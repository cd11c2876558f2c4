// The one recursive delete: roots refused, read-only files removed, links
// removed as links with their targets untouched. Runs on the host and, with
// the real Win32 calls, under Wine.

#include "common/folder_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/text.h"

namespace pellion {
namespace {

namespace fs = std::filesystem;

std::u16string pathText(const fs::path& path)
{
#ifdef _WIN32
    const std::wstring wide = path.wstring();
    return std::u16string(wide.begin(), wide.end());
#else
    return toUtf16(path.string());
#endif
}

void writeText(const fs::path& path, const char* text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(FileSystemRoots, DrivesSharesAndLongFormsAreRootsWhateverFollowsThem)
{
    struct Case {
        const char16_t* path;
        size_t rootLength;
        bool root;
    };
    const Case cases[] = {
        {u"", 0, true},
        {u"\\", 1, true},
        {u"\\\\", 2, true},
        {u"C:", 2, true},
        {u"C:\\", 3, true},
        {u"C:\\\\", 3, true},
        {u"C:\\Cache", 3, false},
        {u"\\\\server", 8, true},
        {u"\\\\server\\", 9, true},
        {u"\\\\server\\share", 14, true},
        {u"\\\\server\\share\\", 15, true},
        {u"\\\\server\\share\\Cache", 15, false},
        {u"\\\\?\\C:\\", 7, true},
        {u"\\\\?\\C:\\Cache", 7, false},
        {u"\\\\?\\UNC\\server\\share\\", 21, true},
        {u"\\\\?\\UNC\\server\\share\\Cache", 21, false},
        {u"relative\\folder", 0, false},
        {u"/", 1, true},
        {u"/tmp/x", 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileSystemRootLength(c.path), c.rootLength) << toUtf8(c.path);
        EXPECT_EQ(isFileSystemRoot(c.path), c.root) << toUtf8(c.path);
    }
}

class FolderTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        base_ = fs::temp_directory_path() / ("pellion-tree-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed())
                                             + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base_);
        fs::create_directories(base_ / "tree" / "nested" / "deeper");
    }
    void TearDown() override
    {
        std::error_code error;
        fs::permissions(base_ / "tree" / "nested" / "locked.txt", fs::perms::owner_all, error);
        fs::remove_all(base_, error);
    }
    fs::path base_;
};

TEST_F(FolderTree, RemovesNestedFoldersAndReadOnlyFiles)
{
    writeText(base_ / "tree" / "top.txt", "top");
    writeText(base_ / "tree" / "nested" / "deeper" / "inner.txt", "inner");
    writeText(base_ / "tree" / "nested" / "locked.txt", "locked");
    // On Windows this is the read-only attribute, which DeleteFile refuses.
    fs::permissions(base_ / "tree" / "nested" / "locked.txt", fs::perms::owner_read | fs::perms::group_read);
    EXPECT_TRUE(removeFolderTree(pathText(base_ / "tree") + u"\\"));
    EXPECT_FALSE(fs::exists(base_ / "tree"));
    EXPECT_TRUE(removeFolderTree(pathText(base_ / "tree")));  // nothing there: done
}

TEST_F(FolderTree, RefusesRootsAndEmptyPaths)
{
    for (const char16_t* root : {u"", u"\\", u"C:\\", u"\\\\server\\share\\", u"/"})
        EXPECT_FALSE(removeFolderTree(root)) << toUtf8(root);
}

// A link planted inside the tree goes as a link; what it points at stays.
TEST_F(FolderTree, LinksAreRemovedAsLinksAndTheirTargetsStay)
{
#ifdef _WIN32
    GTEST_SKIP() << "under Wine the links come from folder_tree_links.sh";
#else
    fs::create_directories(base_ / "target");
    writeText(base_ / "target" / "keep.txt", "keep");
    fs::create_directory_symlink(base_ / "target", base_ / "tree" / "nested" / "folder-link");
    fs::create_symlink(base_ / "target" / "keep.txt", base_ / "tree" / "file-link");
    EXPECT_TRUE(removeFolderTree(pathText(base_ / "tree")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(base_ / "tree")));
    std::ifstream kept(base_ / "target" / "keep.txt");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "keep");
#endif
}

// Under Wine: the tree named by PELLION_LINK_FIXTURE, prepared with Linux
// symbolic links that Wine shows as reparse points. Wine refuses to remove
// such a link through the Win32 calls, so the link may stay; it must never
// be entered. The script checks the target afterwards.
TEST_F(FolderTree, PlantedLinkFixtureIsNeverEntered)
{
    const char* given = std::getenv("PELLION_LINK_FIXTURE");
    if (!given)
        GTEST_SKIP() << "runs from folder_tree_links.sh";
    const fs::path fixture = fs::path(toUtf16(given));
    removeFolderTree(pathText(fixture / "tree"));
    EXPECT_FALSE(fs::exists(fixture / "tree" / "nested" / "locked.txt"));
    EXPECT_TRUE(fs::exists(fixture / "target" / "keep.txt"));
}

}  // namespace
}  // namespace pellion
