// The Windows machine changes against the real calls under Wine: files in a
// temporary folder per test, registry values below test keys of the current
// user and of both views of the local machine, shortcuts, INI files,
// regsvr32, services, ODBC and the fault point of the test variant. Every
// test cleans up in its fixture, also when it fails.

#include <windows.h>
#include <objbase.h>
#include <sddl.h>
#include <shlobj.h>
#include <aclapi.h>

#include <algorithm>
#include <gtest/gtest.h>

#include "common/folder_tree.h"
#include "common/wide.h"
#include "common/windows_files.h"
#include "common/windows_system.h"
#include "engine/install/native/fault_points.h"
#include "engine/install/native/machine_changes.h"

namespace pellion {
namespace {

// Runs the Windows implementation of MachineChanges against the real system calls, with one
// fixture object per test. SetUp makes a fresh temporary folder named after the test and first
// clears whatever an earlier run left behind. TearDown destroys the machine first, then removes
// the registry test keys under the current user and both local-machine views, the test service,
// queued restart renames that name the folder, and the fault-point variable. Each test drives
// machine_ through its interface and checks much of the outcome with direct Win32 calls. Tests
// that need a 64-bit system or a right the account lacks skip instead of failing.
constexpr wchar_t testKey[] = L"Software\\PellionMachineTest";
// The same key as testKey, as UTF-16 text for RegistryKeyPath. removeTestKey deletes
// "PellionMachineTest" below Software by its literal name, so all three spellings must stay in
// step.
constexpr char16_t testKeyText[] = u"Software\\PellionMachineTest";
constexpr wchar_t testService[] = L"PellionMachineTestService";
constexpr wchar_t sessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";

std::string ascii(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Keeps the trailing backslash so file names can be appended directly. If there is no backslash,
// npos + 1 wraps to 0 and the result is empty.
std::u16string programFolder()
{
    std::u16string path = ownProgramPath();
    return path.substr(0, path.find_last_of(u'\\') + 1);
}

// ASSERT_TRUE needs a void function. A failure here ends only this helper; the calling test goes
// on with the failure already recorded.
void writeFile(const std::u16string& path, std::string_view bytes)
{
    ASSERT_TRUE(writeWholeFile(path, bytes)) << "cannot write the test file";
}

// A missing file reads as "<missing>". Comparing against any real content then fails instead of
// matching an empty expectation.
std::string readFile(const std::u16string& path)
{
    return readWholeFile(path).value_or("<missing>");
}

// Gives INVALID_FILE_ATTRIBUTES for a path that does not exist, and the tests use that as their
// existence check.
DWORD attributesOf(const std::u16string& path)
{
    return GetFileAttributesW(toWide(path).c_str());
}

// The names in a folder (not "." and ".."), sorted.
std::vector<std::u16string> folderNames(const std::u16string& folder)
{
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW entry{};
    // The folder must end with a separator, because "*" is appended to it directly.
    const HANDLE search = FindFirstFileW(toWide(folder + u"*").c_str(), &entry);
    // A missing folder, or one the search cannot open, gives an empty list.
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring_view name = entry.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(fromWide(name));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    // Sorted because the order of FindNextFileW is the file system's own, and the tests compare
    // against fixed lists.
    std::sort(names.begin(), names.end());
    return names;
}

// Removes the test key below the root in one view; nothing when it is absent.
void removeTestKey(HKEY root, REGSAM view)
{
    HKEY software = nullptr;
    // The view flag on the Software handle decides which view's copy of the test key goes. The
    // current user is always called with 0.
    if (RegOpenKeyExW(root, L"Software", 0, KEY_ALL_ACCESS | view, &software) != ERROR_SUCCESS)
        return;
    // Removes the key with all its subkeys and values. The result is ignored because an absent key
    // is the wanted state.
    RegDeleteTreeW(software, L"PellionMachineTest");
    RegCloseKey(software);
}

// The session manager's pending renames, as pairs of NT paths.
std::vector<std::wstring> pendingRenames()
{
    std::vector<std::wstring> entries;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, sessionManager, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return entries;
    DWORD size = 0;
    DWORD type = 0;
    // The first query has no buffer and only reports the value's size in bytes.
    if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        // One spare character beyond the reported size, filled with NULs, so the text always ends
        // in a NUL.
        std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
        RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                         &size);
        // Cut back to the byte count the second read reported, dropping the spare character.
        text.resize(size / sizeof(wchar_t));
        // Pairs of NUL-ended strings; an empty second string deletes. The
        // list ends with one more NUL.
        size_t start = 0;
        // Splits at each NUL. For "a\0b\0\0" it yields "a", "b", and then one empty string from
        // the final terminator.
        while (start < text.size()) {
            const size_t end = text.find(L'\0', start);
            entries.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
            if (end == std::wstring::npos)
                break;
            start = end + 1;
        }
        // The list's final terminator leaves one extra empty entry and an odd count, which this
        // drops. For a queued deletion "C:\x\0\0\0" the parts are "C:\x", "", "", which trims to
        // the pair "C:\x" and "".
        while (entries.size() % 2 != 0)
            entries.pop_back();
    }
    RegCloseKey(key);
    return entries;
}

// Drops the pending renames whose source names the marker, so no restart of
// the test prefix acts on them.
void forgetPendingRenames(const std::wstring& marker)
{
    const auto entries = pendingRenames();
    std::wstring kept;
    bool dropped = false;
    // Walks the list pair by pair and skips each pair whose source contains the marker. Every kept
    // string is written back with its own NUL.
    for (size_t i = 0; i + 1 < entries.size(); i += 2) {
        if (entries[i].find(marker) != std::wstring::npos) {
            dropped = true;
            continue;
        }
        kept += entries[i] + L'\0' + entries[i + 1] + L'\0';
    }
    // If nothing matched, the value is left as it is, so other programs' queued renames stay
    // untouched.
    if (!dropped)
        return;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, sessionManager, 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return;
    // When no pair is left, the whole value is deleted rather than written as an empty list.
    if (kept.empty()) {
        RegDeleteValueW(key, L"PendingFileRenameOperations");
    } else {
        // One more NUL ends the multi-string list, and the byte size passed below includes it.
        kept += L'\0';
        RegSetValueExW(key, L"PendingFileRenameOperations", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.data()),
                       static_cast<DWORD>(kept.size() * sizeof(wchar_t)));
    }
    RegCloseKey(key);
}

void removeTestService()
{
    // Without access to the service manager nothing is removed and no error is reported.
    const SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager)
        return;
    // Opens the service with DELETE access only. A missing service just skips the deletion.
    if (const SC_HANDLE service = OpenServiceW(manager, testService, DELETE)) {
        DeleteService(service);
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
}

// Waits for a condition another process brings about, up to a deadline.
template <typename Condition>
bool eventually(Condition condition)
{
    // Polls every 50 ms for at most 30 seconds. It checks the condition before each sleep, so it
    // returns true at once if the condition already holds, and false once the deadline has passed.
    const ULONGLONG deadline = GetTickCount64() + 30000;
    while (!condition()) {
        if (GetTickCount64() > deadline)
            return false;
        Sleep(50);
    }
    return true;
}

class MachineChangesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // Each test gets its own folder, "pellion-machine-<test name>", so a rerun after a crash
        // finds and clears the same folder.
        const std::string name = std::string("pellion-machine-") + test->name();
        folder_ = temporaryFolderPath() + std::u16string(name.begin(), name.end()) + u"\\";
        // Clears leftovers from an earlier aborted run before the folder is created anew;
        // otherwise CreateDirectoryW would fail on an existing folder.
        removeFolderTree(folder_);
        ASSERT_TRUE(CreateDirectoryW(toWide(folder_).c_str(), nullptr));
        // Cleans up before the test as well as after it, so keys, services or renames left by an
        // aborted run cannot change the results.
        cleanUpMachine();
    }

    void TearDown() override
    {
        // Destroyed first, so the cleanup below runs only after the machine's destructor has
        // restored the thread's state.
        machine_.reset();  // switches redirection back
        cleanUpMachine();
        removeFolderTree(folder_);
    }

    void cleanUpMachine()
    {
        // Passing null deletes the variable, so the fault point from one test never reaches the
        // next.
        SetEnvironmentVariableW(L"PELLION_FAIL_COPY", nullptr);
        removeTestKey(HKEY_CURRENT_USER, 0);
        removeTestKey(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY);
        removeTestKey(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY);
        removeTestService();
        forgetPendingRenames(toWide(folder_));
    }

    std::u16string folder_;
    // Built by the default member initializer before SetUp runs. gtest makes a new fixture per
    // test, so every test starts with a fresh machine in its default bitness.
    std::unique_ptr<MachineChanges> machine_ = makeWindowsMachineChanges();
};

// ---- copies

struct CopyCase {
    const char* name;
    const char* oldTarget;  // nothing: no target before the copy
    // Applied only when oldTarget is set.
    DWORD oldAttributes;
};

TEST_F(MachineChangesTest, CopyPutsTheWholeFileInPlaceWithTheNormalAttributeAndReportsItsBytes)
{
    // Several megabytes, so the system reports more than one step.
    std::string content(3 * 1024 * 1024 + 17, '\0');
    // 3 MiB + 17 = 3,145,745 bytes filled with i*7 % 251. The pattern means a block that is
    // missing, repeated or moved changes the bytes the comparison sees.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7 % 251);
    const std::u16string source = folder_ + u"source.bin";
    writeFile(source, content);
    // A read-only source (as from a medium) still gives a normal target.
    SetFileAttributesW(toWide(source).c_str(), FILE_ATTRIBUTE_READONLY);

    const CopyCase cases[] = {
        {"no target yet", nullptr, 0},
        {"an existing target", "old bytes", FILE_ATTRIBUTE_NORMAL},
        {"a read-only hidden target", "old bytes", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string target = folder_ + u"target.bin";
        // Resets the attributes first, since the read-only target left by the previous case would
        // refuse deletion. On the first case there is no target, and both calls just fail.
        SetFileAttributesW(toWide(target).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(toWide(target).c_str());
        if (c.oldTarget) {
            writeFile(target, c.oldTarget);
            SetFileAttributesW(toWide(target).c_str(), c.oldAttributes);
        }
        std::vector<uint64_t> reported;
        // Records each reported byte count. Returning true lets the copy go on.
        const uint32_t result = machine_->copyFile(source, target, [&](uint64_t bytes) {
            reported.push_back(bytes);
            return true;
        });
        EXPECT_EQ(result, 0u);
        EXPECT_TRUE(readFile(target) == content);
        // Wine shows every plain file as "archive"; what counts is that
        // none of the source's or the old target's attributes stayed.
        EXPECT_EQ(attributesOf(target) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u);
        ASSERT_FALSE(reported.empty()) << "the progress routine was never called";
        // Counts must never go backwards between reports.
        EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
        // The last report must equal the full size, 3,145,745 bytes.
        EXPECT_EQ(reported.back(), content.size());
        // Exactly the two names are in the folder, which shows no temporary file stayed behind.
        EXPECT_EQ(folderNames(folder_), (std::vector<std::u16string>{u"source.bin", u"target.bin"}));
    }
}

TEST_F(MachineChangesTest, AStoppedOrFailedCopyLeavesTheOldTargetAndNoTemporaryFile)
{
    const std::u16string source = folder_ + u"source.bin";
    const std::u16string target = folder_ + u"target.bin";
    writeFile(source, std::string(2 * 1024 * 1024, 'n'));
    writeFile(target, "old bytes");

    int calls = 0;
    // Returning false at the very first report stops the copy. The count of 1 shows the machine
    // calls the routine no more after a stop.
    EXPECT_EQ(machine_->copyFile(source, target,
                                 [&](uint64_t) {
                                     ++calls;
                                     return false;
                                 }),
              errorCancelled);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(readFile(target) == "old bytes");
    EXPECT_EQ(folderNames(folder_), (std::vector<std::u16string>{u"source.bin", u"target.bin"}));

    // A progress handler that throws stops the copy the same way and the
    // exception reaches the caller.
    EXPECT_THROW(machine_->copyFile(source, target, [](uint64_t) -> bool { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    EXPECT_TRUE(readFile(target) == "old bytes");
    EXPECT_EQ(folderNames(folder_), (std::vector<std::u16string>{u"source.bin", u"target.bin"}));

    // A target held open without sharing cannot be replaced: the copy fails
    // only after the new bytes were made, and takes them away again.
    const HANDLE held = CreateFileW(toWide(target).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // {} passes no progress routine.
    EXPECT_NE(machine_->copyFile(source, target, {}), 0u);
    CloseHandle(held);
    EXPECT_TRUE(readFile(target) == "old bytes");
    EXPECT_EQ(folderNames(folder_), (std::vector<std::u16string>{u"source.bin", u"target.bin"}));

    // A missing source gives ERROR_FILE_NOT_FOUND exactly as the system reports it, and a missing
    // target folder gives ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(machine_->copyFile(folder_ + u"missing.bin", target, {}), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(machine_->copyFile(source, folder_ + u"no folder\\target.bin", {}),
              static_cast<uint32_t>(ERROR_PATH_NOT_FOUND));
    // A folder in the target's place cannot be replaced; the new bytes go again.
    ASSERT_TRUE(CreateDirectoryW(toWide(folder_ + u"a folder").c_str(), nullptr));
    EXPECT_NE(machine_->copyFile(source, folder_ + u"a folder", {}), 0u);
    EXPECT_TRUE(readFile(target) == "old bytes");
    EXPECT_EQ(folderNames(folder_), (std::vector<std::u16string>{u"a folder", u"source.bin", u"target.bin"}));
}

TEST_F(MachineChangesTest, HardLinkSharesTheSourceAndReplacesAnExistingTarget)
{
    const std::u16string source = folder_ + u"source.bin";
    const std::u16string target = folder_ + u"target.bin";
    writeFile(source, "linked bytes");
    writeFile(target, "old bytes");
    // Both names are in the same folder, so they must be on the same volume, which a hard link
    // requires.
    EXPECT_TRUE(machine_->sameVolume(source, target));
    ASSERT_EQ(machine_->hardLink(source, target), 0u);
    EXPECT_EQ(readFile(target), "linked bytes");

    // Opens with no access rights and full sharing, only to query. The file index names the file
    // on its volume, and the link count says how many names it has.
    const auto fileIndex = [](const std::u16string& path) {
        const HANDLE file = CreateFileW(toWide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
        BY_HANDLE_FILE_INFORMATION info{};
        GetFileInformationByHandle(file, &info);
        CloseHandle(file);
        return std::pair{(static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, info.nNumberOfLinks};
    };
    // Equal indexes for source and target mean both names are one file. A link count of 2 means
    // the old target's file was replaced rather than written into.
    EXPECT_EQ(fileIndex(source).first, fileIndex(target).first);
    EXPECT_EQ(fileIndex(target).second, 2u);
    EXPECT_EQ(folderNames(folder_), (std::vector<std::u16string>{u"source.bin", u"target.bin"}));

    // A missing source gives ERROR_FILE_NOT_FOUND, and the folder check after it shows no target
    // name was made.
    EXPECT_EQ(machine_->hardLink(folder_ + u"missing.bin", folder_ + u"other.bin"),
              static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(folderNames(folder_), (std::vector<std::u16string>{u"source.bin", u"target.bin"}));
}

TEST_F(MachineChangesTest, VolumesAreComparedByTheirRoot)
{
    writeFile(folder_ + u"here.txt", "x");
    // A target that does not exist yet is on the volume of its folder.
    EXPECT_TRUE(machine_->sameVolume(folder_ + u"here.txt", folder_ + u"not yet.txt"));
    EXPECT_TRUE(machine_->sameVolume(folder_ + u"here.txt", u"c:\\"));
    // An empty path lies on no volume, so the comparison is false.
    EXPECT_FALSE(machine_->sameVolume(folder_ + u"here.txt", u""));
}

// ---- other file work

TEST_F(MachineChangesTest, AFileHeldOpenByAnotherIsInUse)
{
    const std::u16string path = folder_ + u"held.txt";
    writeFile(path, "held");
    EXPECT_TRUE(machine_->canOpenExclusively(path));
    // FILE_SHARE_READ alone still lets others read, but an exclusive open cannot coexist with this
    // handle.
    const HANDLE held = CreateFileW(toWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(machine_->canOpenExclusively(path));
    CloseHandle(held);
    EXPECT_TRUE(machine_->canOpenExclusively(path));
    // A missing file counts as not openable, not as free.
    EXPECT_FALSE(machine_->canOpenExclusively(folder_ + u"missing.txt"));
}

TEST_F(MachineChangesTest, RenameMovesAFileButNeverOverAnother)
{
    writeFile(folder_ + u"a.txt", "a");
    writeFile(folder_ + u"b.txt", "b");
    // A rename to a free name works.
    EXPECT_EQ(machine_->renameFile(folder_ + u"a.txt", folder_ + u"a.txt.0"), 0u);
    EXPECT_EQ(readFile(folder_ + u"a.txt.0"), "a");
    // Renaming onto an existing name gives ERROR_ALREADY_EXISTS and keeps both files as they were.
    EXPECT_EQ(machine_->renameFile(folder_ + u"a.txt.0", folder_ + u"b.txt"), static_cast<uint32_t>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(readFile(folder_ + u"a.txt.0"), "a");
    EXPECT_EQ(readFile(folder_ + u"b.txt"), "b");
    EXPECT_EQ(machine_->renameFile(folder_ + u"missing.txt", folder_ + u"c.txt"),
              static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
}

TEST_F(MachineChangesTest, RestartReplacementsAreHandedToTheSessionManager)
{
    const std::u16string doomed = folder_ + u"doomed.txt";
    const std::u16string placeholder = folder_ + u"move.0";
    const std::u16string target = folder_ + u"target.txt";
    writeFile(doomed, "x");
    writeFile(placeholder, "y");
    // An empty target queues a deletion. Queued entries stay in the registry until cleanUpMachine
    // drops those naming this test's folder.
    EXPECT_EQ(machine_->replaceAtRestart(doomed, u""), 0u);
    EXPECT_EQ(machine_->replaceAtRestart(placeholder, target), 0u);
    // Nothing moves before the restart.
    EXPECT_EQ(readFile(doomed), "x");
    EXPECT_EQ(readFile(placeholder), "y");

    const auto entries = pendingRenames();
    const auto pairOf = [&](const std::u16string& source) {
        for (size_t i = 0; i + 1 < entries.size(); i += 2)
            if (entries[i] == L"\\??\\" + toWide(source))
                return std::optional<std::wstring>(entries[i + 1]);
        return std::optional<std::wstring>();
    };
    // An empty second string marks a deletion at restart.
    EXPECT_EQ(pairOf(doomed), std::optional<std::wstring>(L""));
    // A replacement's target carries "!" in front: the session manager may replace it.
    EXPECT_EQ(pairOf(placeholder), std::optional<std::wstring>(L"!\\??\\" + toWide(target)));
}

struct FactsCase {
    const char* name;
    std::u16string path;
    bool exists;
    bool folder;
    // nullopt is expected both for files without a version resource and for a version of all
    // zeros, as the DLL case shows.
    std::optional<std::array<uint16_t, 4>> version;
};

TEST_F(MachineChangesTest, FileFactsGiveSizeTimeAndTheVersionResource)
{
    const std::u16string plain = folder_ + u"plain.txt";
    writeFile(plain, "twelve bytes");
    // FILE_WRITE_ATTRIBUTES is enough access for SetFileTime.
    const HANDLE file = CreateFileW(toWide(plain).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const uint64_t written = 133000000000000000ull;  // a time in 2022, in FILETIME ticks
    // FILETIME holds the low 32 bits first, then the high 32 bits.
    FILETIME time{static_cast<DWORD>(written), static_cast<DWORD>(written >> 32)};
    // Only the last-write time is set; the null pointers leave creation and access times alone.
    SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);

    const FactsCase cases[] = {
        {"a file without version information", plain, true, false, std::nullopt},
        {"the test program, version 1.2.3.4", ownProgramPath(), true, false, std::array<uint16_t, 4>{1, 2, 3, 4}},
        {"a DLL whose version is all zeros", programFolder() + u"machine_test_server.dll", true, false, std::nullopt},
        {"a folder", folder_, true, true, std::nullopt},
        {"nothing", folder_ + u"missing.txt", false, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileFacts facts = machine_->fileFacts(c.path);
        EXPECT_EQ(facts.exists, c.exists);
        EXPECT_EQ(facts.folder, c.folder);
        // fileVersion is checked for every case, including the folder and the missing path, which
        // must both give nullopt.
        EXPECT_EQ(machine_->fileVersion(c.path), c.version);
    }
    const FileFacts facts = machine_->fileFacts(plain);
    // 12 is the length of "twelve bytes".
    EXPECT_EQ(facts.size, 12u);
    // The modified time comes back as the raw FILETIME ticks that were written.
    EXPECT_EQ(facts.modified, written);
}

TEST_F(MachineChangesTest, MatchingFilesNamesFilesRelativeToTheFolder)
{
    // "folder.txt" is a folder, and no expected list contains it: a folder is never reported even
    // when its name matches the pattern.
    for (const char16_t* folder : {u"sub", u"sub\\deep", u"other", u"folder.txt"})
        ASSERT_TRUE(CreateDirectoryW(toWide(folder_ + folder).c_str(), nullptr));
    for (const char16_t* file : {u"a.txt", u"b.dat", u"sub\\c.txt", u"sub\\deep\\d.txt", u"sub\\deep\\e.dat"})
        writeFile(folder_ + file, "x");

    struct Case {
        const char16_t* folder;
        const char16_t* pattern;
        bool recursive;
        std::vector<std::u16string> expected;  // sorted; the system's order is its own
    };
    // Found names are relative to the searched folder and use backslashes. A missing folder gives
    // an empty list, not an error.
    const Case cases[] = {
        {u"", u"*.txt", false, {u"a.txt"}},
        {u"", u"*.txt", true, {u"a.txt", u"sub\\c.txt", u"sub\\deep\\d.txt"}},
        {u"", u"*", true, {u"a.txt", u"b.dat", u"sub\\c.txt", u"sub\\deep\\d.txt", u"sub\\deep\\e.dat"}},
        {u"sub", u"*.dat", true, {u"deep\\e.dat"}},
        {u"other", u"*", true, {}},
        {u"missing", u"*", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ascii(std::u16string(c.folder) + u" " + c.pattern));
        // The folder with and without its closing separator.
        for (const std::u16string& folder : {folder_ + c.folder, folder_ + c.folder + u"\\"}) {
            auto found = machine_->matchingFiles(folder, c.pattern, c.recursive);
            std::sort(found.begin(), found.end());
            EXPECT_EQ(found, c.expected);
        }
    }
}

TEST_F(MachineChangesTest, FoldersAreMadeOneLevelAtATimeAndRemovedOnlyWhenEmpty)
{
    const std::u16string inner = folder_ + u"inner";
    EXPECT_EQ(machine_->createFolder(inner), 0u);
    // An existing folder gives 0 again, even with a trailing separator.
    EXPECT_EQ(machine_->createFolder(inner + u"\\"), 0u);  // already there
    // With "one" missing this gives ERROR_PATH_NOT_FOUND, since parent folders are never made.
    EXPECT_EQ(machine_->createFolder(folder_ + u"one\\two"), static_cast<uint32_t>(ERROR_PATH_NOT_FOUND));
    writeFile(folder_ + u"a file", "x");
    // A file in the folder's place gives ERROR_ALREADY_EXISTS rather than success.
    EXPECT_EQ(machine_->createFolder(folder_ + u"a file"), static_cast<uint32_t>(ERROR_ALREADY_EXISTS));

    EXPECT_TRUE(machine_->folderIsEmpty(inner));
    EXPECT_TRUE(machine_->folderIsEmpty(inner + u"\\"));
    // A missing folder is not reported as empty.
    EXPECT_FALSE(machine_->folderIsEmpty(folder_ + u"missing"));
    writeFile(inner + u"\\x.txt", "x");
    EXPECT_FALSE(machine_->folderIsEmpty(inner));
    // A folder that still holds a file gives ERROR_DIR_NOT_EMPTY and stays in place.
    EXPECT_EQ(machine_->removeEmptyFolder(inner), static_cast<uint32_t>(ERROR_DIR_NOT_EMPTY));

    // A read-only file refuses deletion until its attribute is normal again.
    EXPECT_EQ(machine_->setAttributes(inner + u"\\x.txt", attributeReadOnly), 0u);
    EXPECT_EQ(machine_->deleteFile(inner + u"\\x.txt"), static_cast<uint32_t>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(machine_->setAttributes(inner + u"\\x.txt", attributeNormal), 0u);
    EXPECT_EQ(machine_->deleteFile(inner + u"\\x.txt"), 0u);
    // Deleting a missing file gives ERROR_FILE_NOT_FOUND, while removeEmptyFolder below treats a
    // missing folder as success.
    EXPECT_EQ(machine_->deleteFile(inner + u"\\x.txt"), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(machine_->removeEmptyFolder(inner), 0u);
    EXPECT_EQ(attributesOf(inner), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(machine_->removeEmptyFolder(inner), 0u);  // gone already
}

TEST_F(MachineChangesTest, ImageBitnessComesFromThePeHeader)
{
    // Begins with "MZ" but has no PE header behind it, so it must read as not 64-bit rather than
    // fail.
    writeFile(folder_ + u"text.exe", "MZ but nothing more");
    // The test program itself matches this build's pointer size.
    EXPECT_EQ(machine_->is64BitImage(ownProgramPath()), sizeof(void*) == 8);
    EXPECT_FALSE(machine_->is64BitImage(folder_ + u"text.exe"));
    EXPECT_FALSE(machine_->is64BitImage(folder_ + u"missing.exe"));
}

// In x64 mode the 32-bit program sees the true system folder; back in
// Win32 mode it sees the 32-bit one again.
TEST_F(MachineChangesTest, X64ModeSwitchesFileRedirectionOffForTheThread)
{
    // Only a 32-bit process on 64-bit Windows has its System32 accesses redirected, so every other
    // setup skips.
    if (sizeof(void*) == 8 || !windows64Bit())
        GTEST_SKIP() << "only a 32-bit program on 64-bit Windows has its file accesses redirected";
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    // GetSystemDirectoryW names System32 even in a 32-bit process. Redirection decides which copy
    // of regsvr32 that path reaches.
    const std::u16string regsvr32 = fromWide(system) + u"\\regsvr32.exe";
    // With redirection on, the path reaches the 32-bit copy.
    EXPECT_FALSE(machine_->is64BitImage(regsvr32));
    machine_->useBitness(true);
    EXPECT_TRUE(machine_->is64BitImage(regsvr32));
    machine_->useBitness(true);  // twice in a row changes nothing
    EXPECT_TRUE(machine_->is64BitImage(regsvr32));
    machine_->useBitness(false);
    EXPECT_FALSE(machine_->is64BitImage(regsvr32));
    machine_->useBitness(true);
    // Left in x64 mode on purpose, so the checks below see the destructor restoring redirection.
    machine_.reset();  // the destructor switches it back
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    EXPECT_NE(GetFileAttributesW((std::wstring(windows) + L"\\SysWOW64\\regsvr32.exe").c_str()), INVALID_FILE_ATTRIBUTES);
    // After the destructor the System32 path again shows what the SysWOW64 copy shows, which means
    // redirection is back on.
    EXPECT_EQ(GetFileAttributesW((std::wstring(system) + L"\\regsvr32.exe").c_str()),
              GetFileAttributesW((std::wstring(windows) + L"\\SysWOW64\\regsvr32.exe").c_str()));
}

// ---- registry

StoredValue stored(uint32_t type, std::u16string_view text)
{
    // Stores each UTF-16 unit as two bytes, low byte first, so u"ab" becomes 61 00 62 00.
    StoredValue value{type, {}};
    for (char16_t c : text) {
        // The cases pass explicit lengths so terminating NULs become part of the data, e.g. 14
        // units for the 13 letters of "default value" plus its NUL.
        value.data.push_back(static_cast<uint8_t>(c & 0xFF));
        value.data.push_back(static_cast<uint8_t>(c >> 8));
    }
    return value;
}

TEST_F(MachineChangesTest, RegistryValuesAreWrittenReadAndDeleted)
{
    const RegistryKeyPath parent{rootCurrentUser, u"", testKeyText};
    // Two levels below the test key, so the first write must create both Deep and Er.
    const RegistryKeyPath key{rootCurrentUser, u"", std::u16string(testKeyText) + u"\\Deep\\Er"};
    struct Case {
        const char16_t* name;
        StoredValue value;
    };
    // The empty name is the key's default value, "Empty" has zero bytes, and the list has 6 units:
    // "a", "bc" and the list's final NUL, 12 bytes in all.
    const Case cases[] = {
        {u"", stored(REG_SZ, std::u16string(u"default value", 14))},
        {u"Text", stored(REG_SZ, std::u16string(u"C:\\Program Files\\", 18))},
        {u"Expandable", stored(REG_EXPAND_SZ, std::u16string(u"%TEMP%\\x", 9))},
        {u"Empty", StoredValue{REG_SZ, {}}},
        {u"Bytes", StoredValue{REG_BINARY, {0x00, 0xFF, 0x10}}},
        {u"Number", StoredValue{REG_DWORD, {0x78, 0x56, 0x34, 0x12}}},
        {u"List", stored(REG_MULTI_SZ, std::u16string(u"a\0bc\0\0", 6))},
    };
    EXPECT_FALSE(machine_->keyExists(key));
    for (const auto& c : cases) {
        SCOPED_TRACE(ascii(c.name));
        // Each value is read back at once, and its type and bytes, NULs included, must match
        // exactly.
        ASSERT_EQ(machine_->writeValue(key, c.name, c.value), 0u);
        const auto read = machine_->readValue(key, c.name);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->type, c.value.type);
        EXPECT_EQ(read->data, c.value.data);
    }
    EXPECT_TRUE(machine_->keyExists(key));
    EXPECT_FALSE(machine_->readValue(key, u"Absent"));
    EXPECT_FALSE(machine_->keyIsEmpty(key));
    EXPECT_FALSE(machine_->keyIsEmpty(parent));  // it holds a subkey
    // A key with values or subkeys is never deleted.
    EXPECT_EQ(machine_->deleteEmptyKey(key), static_cast<uint32_t>(ERROR_DIR_NOT_EMPTY));
    EXPECT_EQ(machine_->deleteEmptyKey(parent), static_cast<uint32_t>(ERROR_DIR_NOT_EMPTY));
    EXPECT_TRUE(machine_->readValue(key, u"Text"));

    for (const auto& c : cases) {
        EXPECT_EQ(machine_->deleteValue(key, c.name), 0u);
        EXPECT_EQ(machine_->deleteValue(key, c.name), 0u);  // already gone
        EXPECT_FALSE(machine_->readValue(key, c.name));
    }
    EXPECT_TRUE(machine_->keyIsEmpty(key));
    EXPECT_EQ(machine_->deleteEmptyKey(key), 0u);
    EXPECT_FALSE(machine_->keyExists(key));
    EXPECT_FALSE(machine_->keyIsEmpty(key));  // no key, so no empty key
    EXPECT_EQ(machine_->deleteEmptyKey(key), 0u);  // gone already
    // Deleting a value from a key that no longer exists still gives 0.
    EXPECT_EQ(machine_->deleteValue(key, u"Text"), 0u);
    // Only the named key went. Its parent Deep stays, though it is now empty.
    EXPECT_TRUE(machine_->keyExists(RegistryKeyPath{rootCurrentUser, u"", std::u16string(testKeyText) + u"\\Deep"}));
    // The root itself is never deleted.
    EXPECT_EQ(machine_->deleteEmptyKey(RegistryKeyPath{rootCurrentUser, u"", u""}),
              static_cast<uint32_t>(ERROR_INVALID_PARAMETER));
}

TEST_F(MachineChangesTest, AnUnknownComputerIsReportedAsTheConnectionFails)
{
    // The second field names a computer. A name that does not resolve makes every call fail
    // instead of falling back to the local registry.
    const RegistryKeyPath remote{rootLocalMachine, u"\\\\PELLION-NO-SUCH-HOST", testKeyText};
    EXPECT_NE(machine_->writeValue(remote, u"x", StoredValue{REG_DWORD, {1, 0, 0, 0}}), 0u);
    EXPECT_FALSE(machine_->keyExists(remote));
    EXPECT_FALSE(machine_->readValue(remote, u"x"));
}

TEST_F(MachineChangesTest, TheTwoViewsOfTheLocalMachineAreDistinct)
{
    if (!windows64Bit())
        GTEST_SKIP() << "a 32-bit Windows has one registry view";
    const RegistryKeyPath key{rootLocalMachine, u"", testKeyText};
    const StoredValue wide{REG_DWORD, {64, 0, 0, 0}};
    const StoredValue narrow{REG_DWORD, {32, 0, 0, 0}};

    // Writes in the 64-bit view first. The 32-bit view must then see neither the key nor the
    // value.
    machine_->useBitness(true);
    ASSERT_EQ(machine_->writeValue(key, u"Bits", wide), 0u);
    machine_->useBitness(false);
    EXPECT_FALSE(machine_->keyExists(key));
    EXPECT_FALSE(machine_->readValue(key, u"Bits"));
    ASSERT_EQ(machine_->writeValue(key, u"Bits", narrow), 0u);
    EXPECT_EQ(machine_->readValue(key, u"Bits")->data, narrow.data);
    machine_->useBitness(true);
    // Each view keeps its own copy of the same key name and value.
    EXPECT_EQ(machine_->readValue(key, u"Bits")->data, wide.data);

    // The other view is left alone by deletions, too.
    EXPECT_EQ(machine_->deleteValue(key, u"Bits"), 0u);
    // Deleting in the 64-bit view leaves the 32-bit value in place. cleanUpMachine removes both
    // views after the test.
    EXPECT_EQ(machine_->deleteEmptyKey(key), 0u);
    EXPECT_FALSE(machine_->keyExists(key));
    machine_->useBitness(false);
    EXPECT_EQ(machine_->readValue(key, u"Bits")->data, narrow.data);

    // Without a bitness asked for, the view is the 32-bit one.
    const auto fresh = makeWindowsMachineChanges();
    EXPECT_EQ(fresh->readValue(key, u"Bits")->data, narrow.data);
}

// ---- shortcuts, INI files, texts

class ComApartment {
public:
    // Keeps the result, because only a successful initialisation may be balanced by
    // CoUninitialize.
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment()
    {
        // S_FALSE, meaning already initialised on this thread, counts as success and still needs
        // its own CoUninitialize. A failure, such as a different threading model, needs none.
        if (SUCCEEDED(result_))
            CoUninitialize();
    }

private:
    HRESULT result_;
};

TEST_F(MachineChangesTest, AShortcutKeepsEveryField)
{
    ShortcutFields shortcut;
    shortcut.link = folder_ + u"Program.lnk";
    shortcut.target = ownProgramPath();
    shortcut.arguments = u"/s \"quoted argument\"";
    // The working folder without its closing backslash.
    shortcut.workingFolder = folder_.substr(0, folder_.size() - 1);
    shortcut.description = u"Runs the program";
    shortcut.iconFile = ownProgramPath();
    shortcut.iconIndex = 2;
    shortcut.showCommand = SW_SHOWMAXIMIZED;
    ASSERT_EQ(machine_->writeShortcut(shortcut), 0u);

    // The shell link object needs COM on this thread. The apartment lives until the end of the
    // test, after both Release calls.
    const ComApartment apartment;
    IShellLinkW* link = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                               reinterpret_cast<void**>(&link)),
              S_OK);
    IPersistFile* file = nullptr;
    ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    // Loads the file the machine wrote, so every field below is read back from disk.
    EXPECT_EQ(file->Load(toWide(shortcut.link).c_str(), STGM_READ), S_OK);
    wchar_t text[1024];
    EXPECT_EQ(link->GetPath(text, 1024, nullptr, 0), S_OK);
    // Paths are compared without letter case, as Windows paths are.
    EXPECT_EQ(lstrcmpiW(text, toWide(shortcut.target).c_str()), 0) << ascii(fromWide(text));
    link->GetArguments(text, 1024);
    EXPECT_EQ(fromWide(text), shortcut.arguments);
    link->GetWorkingDirectory(text, 1024);
    EXPECT_EQ(lstrcmpiW(text, toWide(shortcut.workingFolder).c_str()), 0);
    link->GetDescription(text, 1024);
    EXPECT_EQ(fromWide(text), shortcut.description);
    int iconIndex = 0;
    link->GetIconLocation(text, 1024, &iconIndex);
    EXPECT_EQ(lstrcmpiW(text, toWide(shortcut.iconFile).c_str()), 0);
    EXPECT_EQ(iconIndex, 2);
    file->Release();
    link->Release();
    // The show command is read from the link's header (offset 0x3C), as
    // Wine's link object does not load it back.
    const std::string bytes = readFile(shortcut.link);
    ASSERT_GE(bytes.size(), 0x40u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0x3C]), SW_SHOWMAXIMIZED);

    // A link in a missing folder must fail with a nonzero code.
    shortcut.link = folder_ + u"no folder\\Program.lnk";
    EXPECT_NE(machine_->writeShortcut(shortcut), 0u);
}

TEST_F(MachineChangesTest, IniEntriesAreWrittenReadAndDeleted)
{
    const std::u16string file = folder_ + u"settings.ini";
    // A file that does not exist holds no entries.
    EXPECT_FALSE(machine_->readIniEntry(file, u"Section", u"Key"));
    EXPECT_EQ(machine_->writeIniEntry(file, u"Section", u"Key", u"a value, with a comma"), 0u);
    EXPECT_EQ(machine_->readIniEntry(file, u"Section", u"Key"), std::optional<std::u16string>(u"a value, with a comma"));
    EXPECT_FALSE(machine_->readIniEntry(file, u"Section", u"Other"));
    // The same key in another section is a different entry, and it is absent.
    EXPECT_FALSE(machine_->readIniEntry(file, u"Other", u"Key"));
    // Present but empty is not absent.
    EXPECT_EQ(machine_->writeIniEntry(file, u"Section", u"Empty", u""), 0u);
    EXPECT_EQ(machine_->readIniEntry(file, u"Section", u"Empty"), std::optional<std::u16string>(u""));
    // A value longer than the first buffer.
    const std::u16string longValue(3000, u'v');
    EXPECT_EQ(machine_->writeIniEntry(file, u"Section", u"Long", longValue), 0u);
    EXPECT_EQ(machine_->readIniEntry(file, u"Section", u"Long"), std::optional<std::u16string>(longValue));

    // Deleting one entry keeps its siblings, as the read of "Empty" after it shows.
    EXPECT_EQ(machine_->deleteIniEntry(file, u"Section", u"Key"), 0u);
    EXPECT_FALSE(machine_->readIniEntry(file, u"Section", u"Key"));
    EXPECT_EQ(machine_->readIniEntry(file, u"Section", u"Empty"), std::optional<std::u16string>(u""));
    EXPECT_EQ(machine_->deleteIniEntry(file, u"Section", u"Key"), 0u);  // gone already
}

TEST_F(MachineChangesTest, ErrorTextsAreTheSystemsWithoutLineEnds)
{
    const std::u16string text = machine_->errorText(ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(text.empty());
    // A known code must give the system's own message, not the fallback form.
    EXPECT_FALSE(text.starts_with(u"Error "));
    // Trailing CR, LF and space are all trimmed from the message.
    EXPECT_NE(text.back(), u'\n');
    EXPECT_NE(text.back(), u'\r');
    EXPECT_NE(text.back(), u' ');
    // A code without a system message falls back to "Error " followed by the code in decimal.
    EXPECT_EQ(machine_->errorText(0x2FFFFFF0), u"Error 805306352");
}

// ---- programs, services, ODBC

TEST_F(MachineChangesTest, RegistrationServerRunsInTheFilesFolderAndReportsItsExitCode)
{
    const std::u16string server = folder_ + u"server.dll";
    // The server is copied into the per-test folder, so registered.mark appears there and TearDown
    // removes it with the folder.
    ASSERT_TRUE(CopyFileW(toWide(programFolder() + u"machine_test_server.dll").c_str(), toWide(server).c_str(), FALSE));
    EXPECT_EQ(machine_->runRegistrationServer(server, false), 0u);
    // The mark appears after registering and is gone after unregistering, which shows both calls
    // reached the server with the result 0.
    EXPECT_NE(attributesOf(folder_ + u"registered.mark"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(machine_->runRegistrationServer(server, true), 0u);
    EXPECT_EQ(attributesOf(folder_ + u"registered.mark"), INVALID_FILE_ATTRIBUTES);

    // A text file is no library, so registration fails with a nonzero code.
    writeFile(folder_ + u"not a library.dll", "text");
    EXPECT_NE(machine_->runRegistrationServer(folder_ + u"not a library.dll", false), 0u);
}

TEST_F(MachineChangesTest, AProgramStartsWithoutBeingWaitedFor)
{
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    const std::u16string made = folder_ + u"started";
    // cmd.exe is quoted with its full path. startProgram gives 0 as soon as the process is
    // started.
    EXPECT_EQ(machine_->startProgram(u"\"" + fromWide(system) + u"\\cmd.exe\" /c mkdir \"" + made + u"\""), 0u);
    // mkdir runs in the other process after startProgram has returned, so the test waits for the
    // folder to appear.
    EXPECT_TRUE(eventually([&] { return attributesOf(made) != INVALID_FILE_ATTRIBUTES; }));
    // A missing program gives ERROR_FILE_NOT_FOUND right away.
    EXPECT_EQ(machine_->startProgram(u"\"" + folder_ + u"missing.exe\""), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
}

TEST_F(MachineChangesTest, AServiceIsCreatedReconfiguredAndDeleted)
{
    ServiceFields service;
    service.name = fromWide(testService);
    service.displayName = u"Pellion machine test";
    // Points at a program that does not exist, so the service can never actually start.
    service.binaryPath = u"\"" + folder_ + u"missing service.exe\" /run";
    // A dependency that does not exist does not stop the service from being created.
    service.dependencies = {u"PellionNoSuchDependency"};
    ASSERT_EQ(machine_->createService(service), 0u);
    // Creating it a second time gives ERROR_SERVICE_EXISTS.
    EXPECT_EQ(machine_->createService(service), static_cast<uint32_t>(ERROR_SERVICE_EXISTS));

    // Its program is missing, so starting fails; stopping a service that
    // does not run succeeds, and the start type changes on the way.
    EXPECT_NE(machine_->controlService(service.name, 0, true, 0), 0u);
    EXPECT_EQ(machine_->controlService(service.name, 1, true, SERVICE_DISABLED), 0u);
    const SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_TRUE(manager);
    SC_HANDLE opened = OpenServiceW(manager, testService, SERVICE_QUERY_CONFIG);
    ASSERT_TRUE(opened);
    // 8192 bytes hold the structure together with the strings it points to, which
    // QueryServiceConfigW places in the same buffer.
    std::vector<BYTE> buffer(8192);
    DWORD needed = 0;
    ASSERT_TRUE(QueryServiceConfigW(opened, reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data()),
                                    static_cast<DWORD>(buffer.size()), &needed));
    const auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    EXPECT_EQ(config->dwStartType, static_cast<DWORD>(SERVICE_DISABLED));
    EXPECT_EQ(config->dwServiceType, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
    EXPECT_EQ(fromWide(config->lpBinaryPathName), service.binaryPath);
    // The dependencies are handed over but not read back: Wine's service
    // manager keeps none (neither in the configuration nor in the registry).
    CloseServiceHandle(opened);

    // Action 2 removes the service: afterwards it cannot be opened, and deleteService reports it
    // missing.
    EXPECT_EQ(machine_->controlService(service.name, 2, true, 0), 0u);
    opened = OpenServiceW(manager, testService, SERVICE_QUERY_STATUS);
    EXPECT_FALSE(opened);
    if (opened)
        CloseServiceHandle(opened);
    CloseServiceHandle(manager);
    // The error codes for a service that does not exist come back unchanged, and action 3 is
    // refused with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(machine_->deleteService(service.name), static_cast<uint32_t>(ERROR_SERVICE_DOES_NOT_EXIST));
    EXPECT_EQ(machine_->controlService(service.name, 0, false, 0), static_cast<uint32_t>(ERROR_SERVICE_DOES_NOT_EXIST));
    EXPECT_EQ(machine_->controlService(service.name, 3, false, 0), static_cast<uint32_t>(ERROR_INVALID_PARAMETER));
}

TEST_F(MachineChangesTest, TheOdbcInstallerRefusesAnUnknownDriver)
{
    // The explicit length keeps the embedded NULs between the attribute pairs; building the string
    // from the pointer alone would stop at the first one.
    const std::u16string attributes(u"DSN=PellionMachineTest\0Description=x\0\0", 39);
    EXPECT_FALSE(machine_->configureDataSource(true, false, u"Pellion No Such Driver", attributes));
    HKEY key = nullptr;
    // No data source key was made under the current user's ODBC.INI.
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\ODBC\\ODBC.INI\\PellionMachineTest", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    // The key stays null when it was never opened.
    if (key)
        RegCloseKey(key);
}

// ---- security

// The owner as text ("S-1-..."); empty when it cannot be read.
std::wstring ownerOf(const std::u16string& path)
{
    // The owner SID points into the descriptor, so it must be turned into text before the
    // descriptor is freed.
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(toWide(path).c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                              nullptr, nullptr, &descriptor)
        != ERROR_SUCCESS)
        return {};
    wchar_t* text = nullptr;
    std::wstring result;
    // Text from ConvertSidToStringSidW is freed with LocalFree once it has been copied.
    if (ConvertSidToStringSidW(owner, &text)) {
        result = text;
        LocalFree(text);
    }
    LocalFree(descriptor);
    return result;
}

TEST_F(MachineChangesTest, TakenOverSecurityGoesBackOnTheFileThatReplacedTheOriginal)
{
    const std::u16string path = folder_ + u"protected.txt";
    writeFile(path, "old");
    // A missing file gives no saved state.
    EXPECT_FALSE(machine_->takeOverFile(folder_ + u"missing.txt", false));
    // The owner is read before the take-over, to be compared after the restore.
    const std::wstring owner = ownerOf(path);
    auto saved = machine_->takeOverFile(path, false);
    if (!saved)
        GTEST_SKIP() << "this system does not let the program take over file security";
    // The change: the file is replaced while taken over.
    writeFile(folder_ + u"new.txt", "new");
    // The file at the path is replaced while its security is taken over.
    ASSERT_EQ(machine_->copyFile(folder_ + u"new.txt", path, {}), 0u);
    // Destroying the saved state puts the security back on whatever file now has the path.
    saved.reset();
    // The replacing file ends up with the original's owner and keeps its new content.
    EXPECT_EQ(ownerOf(path), owner);
    EXPECT_EQ(readFile(path), "new");
}

TEST_F(MachineChangesTest, TakenOverKeySecurityGoesBack)
{
    const RegistryKeyPath key{rootCurrentUser, u"", testKeyText};
    ASSERT_EQ(machine_->writeValue(key, u"x", StoredValue{REG_DWORD, {1, 0, 0, 0}}), 0u);
    EXPECT_FALSE(machine_->takeOverKey(RegistryKeyPath{rootCurrentUser, u"", u"Software\\PellionNoSuchKey"}, false));
    // Reads the key's owner and DACL as raw self-relative bytes into a 4096-byte buffer. The
    // result is empty when the key cannot be opened or its security cannot be read.
    const auto securityOf = [] {
        HKEY opened = nullptr;
        // The buffer is cut to the size the call reported before it is returned.
        std::vector<BYTE> descriptor(4096);
        DWORD size = static_cast<DWORD>(descriptor.size());
        if (RegOpenKeyExW(HKEY_CURRENT_USER, testKey, 0, READ_CONTROL, &opened) == ERROR_SUCCESS) {
            if (RegGetKeySecurity(opened, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, descriptor.data(),
                                  &size)
                != ERROR_SUCCESS)
                size = 0;
            RegCloseKey(opened);
        } else {
            size = 0;
        }
        descriptor.resize(size);
        return descriptor;
    };
    const auto before = securityOf();
    auto saved = machine_->takeOverKey(key, false);
    if (!saved)
        GTEST_SKIP() << "this system does not let the program take over key security";
    EXPECT_EQ(machine_->writeValue(key, u"y", StoredValue{REG_DWORD, {2, 0, 0, 0}}), 0u);
    saved.reset();
    // Byte-for-byte equality with the state before the take-over.
    EXPECT_EQ(securityOf(), before);
}

// ---- the fault point of the test variant

TEST_F(MachineChangesTest, TheFaultPointFailsTheNamedCopyOnceWithAWriteFault)
{
    const std::u16string source = folder_ + u"source.bin";
    writeFile(source, "new");
    for (const char16_t* name : {u"1.bin", u"2.bin", u"3.bin"})
        writeFile(folder_ + name, "old");
    // Set after this process's earlier copies: the count starts with the setting.
    ASSERT_TRUE(SetEnvironmentVariableW(L"PELLION_FAIL_COPY", L"2"));
    EXPECT_EQ(machine_->copyFile(source, folder_ + u"1.bin", {}), 0u);
    // hardLink counts as a copy too: it is the second operation, so it takes the fault.
    EXPECT_EQ(machine_->hardLink(source, folder_ + u"2.bin"), faultPointError);
    // The failed link leaves the old target unchanged.
    EXPECT_EQ(readFile(folder_ + u"2.bin"), "old");
    EXPECT_EQ(machine_->copyFile(source, folder_ + u"3.bin", {}), 0u);
    // The retry on the same target succeeds, which shows the fault fires only once per setting.
    EXPECT_EQ(machine_->copyFile(source, folder_ + u"2.bin", {}), 0u);  // the retry
    EXPECT_EQ(readFile(folder_ + u"2.bin"), "new");

    // A new setting counts afresh.
    ASSERT_TRUE(SetEnvironmentVariableW(L"PELLION_FAIL_COPY", L"1"));
    // Counting starts again from 1, so the very next copy fails.
    EXPECT_EQ(machine_->copyFile(source, folder_ + u"3.bin", {}), faultPointError);
    // The copy right after the failure works again.
    EXPECT_EQ(machine_->copyFile(source, folder_ + u"3.bin", {}), 0u);
    ASSERT_TRUE(SetEnvironmentVariableW(L"PELLION_FAIL_COPY", nullptr));
    // With the variable cleared, no copy fails.
    EXPECT_EQ(machine_->copyFile(source, folder_ + u"3.bin", {}), 0u);
}

}  // namespace
}  // namespace pellion
