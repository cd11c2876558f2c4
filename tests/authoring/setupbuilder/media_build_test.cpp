// Building setups with a payload on disk: the media folder beside the setup,
// its marker file, rebuilds, the printed source built again, the refusals
// that need a real file system, and the quick path from a folder of files.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>

#include "authoring/setupbuilder/build_error.h"
#include "authoring/setupbuilder/package_printer.h"
#include "authoring/setupbuilder/quick_setup.h"
#include "authoring/setupbuilder/setup_build.h"
#include "authoring/setupbuilder/statement_ids.h"
#include "common/text.h"
#include "engine/startup/package_appendix.h"
#include "engine/startup/script_package.h"
#include "tests/authoring/setupbuilder/file_kit.h"

using namespace pellion;
using namespace pellion::authoring;
using namespace pellion::authoring::testing;

namespace {

// The product code declared by the scripts below; the build names the media folder's marker file
// after it, so the tests look the marker up by this name or drop it before comparing trees.
constexpr const char* productCode = "{6B8125B1-8560-4919-BC49-5544BF0EFA68}";

// Returns count parameter lines that each hold FALSE, padding a statement to its parameter count;
// for example, params(2) gives "  |FALSE\n  |FALSE\n".
std::string params(int count)
{
    std::string out;
    for (int k = 0; k < count; ++k)
        out += "  |FALSE\n";
    return out;
}

// A fixed modification time, so that copies can be told from fresh files.
const fs::file_time_type fixedTime = fs::file_time_type(std::chrono::hours(24 * 365 * 40));

// Every regular file below a folder: relative path ("/" between folders) ->
// content and modification time.
struct FileState {
    // The defaulted == compares both content and time, so a copy that loses its source's time
    // compares unequal.
    std::string content;
    fs::file_time_type time;
    bool operator==(const FileState&) const = default;
};
// Keys are paths relative to folder with "/" separators, and only regular files are listed; the
// iterator throws if folder does not exist.
std::map<std::string, FileState> treeOf(const fs::path& folder)
{
    std::map<std::string, FileState> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(folder).generic_string()] = {readAll(entry.path()),
                                                                               entry.last_write_time()};
    return files;
}

// The setup's script package is appended to the engine image; if no appendix is found the
// expectation fails, and an empty view is loaded so that the test keeps running instead of
// dereferencing nothing.
TScriptPackage packageOfSetup(const fs::path& exe)
{
    const std::string bytes = readAll(exe);
    const auto appendix = appendixOf(bytes);
    EXPECT_TRUE(appendix && !appendix->empty());
    return LoadScriptPackage(appendix ? *appendix : std::string_view());
}

class MediaBuild : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scratch folder is unique to this process and test; removing it first clears anything
        // left by an aborted run.
        root = scratchFolder();
        fs::remove_all(root);
        // Install Files takes a whole folder plus one file placed under "doc". Create Shortcut has
        // no files. Install Assembly names the license again, this time with a backslash
        // separator, so the same source file is used by two statements.
        writeAll(root / "src" / "setup.pls",
                 std::string("@product-code |") + productCode + "\n"
                 "@revision-code |{3EDCCA79-A858-4303-9BCF-1D96429E97D7}\n"
                 "@title |Lexicon\n"
                 "Install Files\n"
                 "  @files |payload\n"
                 "  @files |extra/license.txt |doc\n"
                 "  |\n  |\n  |$TARGETDIR$\n" + params(9) +
                 "Create Shortcut\n" + params(9) +
                 "Install Assembly\n  @files |extra\\license.txt\n" + params(3));
        for (const auto& [name, content] : sources)
            writeSource(name, content);
        writeAll(root / "engine" / "Pellion.exe", fakeEngine());
        writeAll(root / "engine" / "oxa.lib", "archive library");
        options.sourceFolder = root / "src";
        options.outputFolder = root / "out";
        options.engine = root / "engine" / "Pellion.exe";
        options.archiveLibrary = root / "engine" / "oxa.lib";
    }

    void TearDown() override { fs::remove_all(root); }

    // Files are stamped with fixedTime after writing, so the media copies can be shown to keep the
    // source time.
    void writeSource(const std::string& name, const std::string& content)
    {
        writeAll(root / "src" / name, content);
        fs::last_write_time(root / "src" / name, fixedTime);
    }

    // Two files named readme.txt in different folders; license.txt used by two statements.
    const std::map<std::string, std::string> sources = {
        {"payload/readme.txt", "top readme"},
        {"payload/bin/tool.exe", "MZ tool"},
        {"payload/bin/x86/tool.dll", "MZ dll"},
        {"payload/doc/readme.txt", "doc readme, longer"},
        {"extra/license.txt", "license"},
    };
    fs::path root;
    BuildOptions options;
};

TEST_F(MediaBuild, EveryPayloadFileLiesUnderItsMediaPathBesideTheMarker)
{
    const BuildResult result = buildSetup(options);
    EXPECT_EQ(result.mediaFolder, root / "out" / "data");
    // Four files come from the payload folder and two from the license, which is counted once for
    // each statement that uses it.
    EXPECT_EQ(result.payloadFiles, 6u);
    const TScriptPackage package = packageOfSetup(result.setupExe);

    // The header groups in order, each file's bytes and time copied from its source.
    const char* const expected[] = {"payload/bin/tool.exe", "payload/bin/x86/tool.dll", "payload/doc/readme.txt",
                                    "payload/readme.txt", "extra/license.txt", "extra/license.txt"};
    const auto& headers = package.fileHeaders.lines();
    // Each file takes two header lines, and each of the two file groups (Install Files and Install
    // Assembly) adds a two-line group header: 2 × (6 + 2) = 16.
    ASSERT_EQ(headers.size(), 2u * (6 + 2));
    std::map<std::string, FileState> expectedTree;
    int64_t total = 0;
    size_t at = 0;
    for (const char* source : expected) {
        // A group begins with a two-line entry whose second line is NEWHEADER; it is skipped so
        // that at lands on the group's first file line.
        if (headers[at + 1] == u"NEWHEADER")
            at += 2;
        // A file's first header line is its media path with backslashes, turned into "/" to match
        // treeOf's keys.
        std::string media = toUtf8(headers[at]);
        std::replace(media.begin(), media.end(), '\\', '/');
        expectedTree[media] = {sources.at(source), fixedTime};
        total += static_cast<int64_t>(sources.at(source).size());
        at += 2;
    }
    // The marker is written afresh with empty content, so its expected time is read from the file
    // itself.
    expectedTree[productCode] = {"", fs::last_write_time(root / "out" / "data" / productCode)};
    EXPECT_EQ(treeOf(root / "out" / "data"), expectedTree);
    // The payload size sums the bytes of each file use, so the 7-byte license counts twice.
    EXPECT_EQ(package.payloadSize, total);
    EXPECT_EQ(result.payloadSize, total);
    EXPECT_EQ(package.mediaMode, 1);
    EXPECT_EQ(package.commandHeaderOf(0), headers[0]);
    EXPECT_EQ(package.commandHeaderOf(2), headers[12]);
    EXPECT_NE(package.commandHeaderOf(1), u"");  // the shortcut's, for the Windows Installer mode
}

TEST_F(MediaBuild, ARebuildGivesTheSameSetupAndDropsStaleMedia)
{
    buildSetup(options);
    const std::string exe = readAll(root / "out" / "setup.exe");
    auto tree = treeOf(root / "out" / "data");
    // A file that no current payload entry names; the second build must remove it from the media
    // folder.
    writeAll(root / "out" / "data" / "OFFLINE" / "stale.txt", "from an earlier build");
    buildSetup(options);
    // Two builds from the same source must give byte-identical setups.
    EXPECT_EQ(readAll(root / "out" / "setup.exe"), exe);
    auto again = treeOf(root / "out" / "data");
    // The marker is written afresh; only its name and emptiness matter.
    EXPECT_EQ(again[productCode].content, "");
    again.erase(productCode);
    tree.erase(productCode);
    // With the freshly written marker set aside, the media tree must match the first build in both
    // content and times, and the stale file must be gone.
    EXPECT_EQ(again, tree);
}

TEST_F(MediaBuild, ThePrintedSourceSavedInTheSetupFolderBuildsTheSameSetup)
{
    const BuildResult first = buildSetup(options);
    // printPackage turns a built setup back into script source and a list of payload paths; those
    // paths are relative to the setup's folder, as the existence checks below show.
    const PrintedPackage printed = printPackage(readAll(first.setupExe));
    EXPECT_TRUE(printed.warnings.empty()) << printed.warnings.front();
    ASSERT_EQ(printed.payloadFiles.size(), 6u);
    for (const auto& file : printed.payloadFiles) {
        std::string path = toUtf8(file);
        std::replace(path.begin(), path.end(), '\\', '/');
        EXPECT_TRUE(fs::is_regular_file(root / "out" / path)) << path;
    }
    // Saving the printed source beside setup.exe makes the output folder a source folder whose
    // payload is its own data folder.
    writeAll(root / "out" / "setup.pls", printed.source);

    BuildOptions again = options;
    again.sourceFolder = root / "out";
    again.outputFolder = root / "again";
    buildSetup(again);
    EXPECT_EQ(readAll(root / "again" / "setup.exe"), readAll(first.setupExe));
    auto rebuilt = treeOf(root / "again" / "data");
    auto original = treeOf(root / "out" / "data");
    rebuilt.erase(productCode);
    original.erase(productCode);
    EXPECT_EQ(rebuilt, original);

    // Building into the folder the payload is read from would delete it first.
    again.outputFolder = root / "out";
    try {
        buildSetup(again);
        ADD_FAILURE() << "built over its own payload";
    } catch (const BuildError& error) {
        EXPECT_NE(std::string(error.what()).find("which the build replaces"), std::string::npos) << error.what();
    }
    // It is refused before anything is touched.
    original[productCode] = {"", fs::last_write_time(root / "out" / "data" / productCode)};
    EXPECT_EQ(treeOf(root / "out" / "data"), original);
}

TEST_F(MediaBuild, RefusesPayloadItCannotTakeNamingScriptAndLine)
{
    // The sources include an empty folder, a folder link pointing outside src, a folder holding a
    // plain file beside a link to a file outside src, and a file name containing a byte that is
    // not valid UTF-8.
    fs::create_directories(root / "src" / "empty");
    writeAll(root / "outside" / "secret.txt", "not part of the setup");
    fs::create_directory_symlink(root / "outside", root / "src" / "linked");
    writeSource("links/plain.txt", "x");
    fs::create_symlink(root / "outside" / "secret.txt", root / "src" / "links" / "secret.txt");
    writeSource(std::string("odd/") + "\xFF" + ".txt", "x");
    struct Case { const char* what; std::string files; const char* message; };
    const Case cases[] = {
        {"an empty folder", "  @files |empty\n", "main.pls:4: @files \"empty\" holds no files"},
        {"a missing file", "  @files |payload/absent.txt\n", "main.pls:4: @files \"payload/absent.txt\": there is no such"},
        {"a folder linked from outside", "  @files |linked\n", "main.pls:4: @files \"linked\": leads out of the source folder"},
        {"a file linked from outside", "  @files |links\n", "leads out of the source folder through a link"},
        {"a name that is no UTF-8", "  @files |odd\n", "is no UTF-8"},
    };
    // The build reads main.pls instead of the default script. The @files line is its 4th line
    // (after product code, revision code and "Install Files"), hence "main.pls:4" in the messages.
    options.script = "main.pls";
    for (const auto& c : cases) {
        writeAll(root / "src" / "main.pls", std::string("@product-code |") + productCode +
                                                "\n@revision-code |{3EDCCA79-A858-4303-9BCF-1D96429E97D7}\n"
                                                "Install Files\n" + c.files + params(12));
        try {
            buildSetup(options);
            ADD_FAILURE() << c.what << ": built";
        } catch (const BuildError& error) {
            // Messages are matched by substring, because some continue with the offending path or
            // reason.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
        }
    }

    // The marker file is named like the product code; a code that cannot name a file is refused.
    writeAll(root / "src" / "main.pls", "@product-code |a/b\n@revision-code |{3EDCCA79-A858-4303-9BCF-1D96429E97D7}\n");
    EXPECT_THROW(buildSetup(options), BuildError);
}

class QuickSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = scratchFolder();
        fs::remove_all(root);
        for (const auto& [name, content] : files) {
            writeAll(root / "files" / name, content);
            fs::last_write_time(root / "files" / name, fixedTime);
        }
        writeAll(root / "engine" / "Pellion.exe", fakeEngine());
        writeAll(root / "engine" / "oxa.lib", "archive library");
        // The quick path takes a folder of files and a title instead of a script; the remaining
        // options match a full build.
        options.payloadFolder = root / "files";
        options.outputFolder = root / "out";
        options.engine = root / "engine" / "Pellion.exe";
        options.archiveLibrary = root / "engine" / "oxa.lib";
        options.title = "Lexicon Tools";
    }

    void TearDown() override { fs::remove_all(root); }

    const std::map<std::string, std::string> files = {
        {"Lexwiz.exe", "MZ wizard"}, {"lang/readme.txt", "languages"}, {"readme.txt", "top"},
    };
    fs::path root;
    QuickOptions options;
};

TEST_F(QuickSetup, WritesASourceAndASetupThatInstallsTheFolderNatively)
{
    const QuickResult result = buildQuickSetup(options);
    EXPECT_EQ(result.sourceFolder, root / "out" / "source");
    // The generated source must equal quickScript for this title with no target.
    EXPECT_EQ(readAll(root / "out" / "source" / "setup.pls"), quickScript("Lexicon Tools", ""));
    // The files are copied into out/source/files with their times kept, so the source folder can
    // be built on its own.
    EXPECT_EQ(treeOf(root / "out" / "source" / "files"), treeOf(root / "files"));  // times kept
    EXPECT_EQ(result.build.setupExe, root / "out" / "setup" / "setup.exe");
    EXPECT_EQ(result.build.payloadFiles, 3u);

    const TScriptPackage p = packageOfSetup(result.build.setupExe);
    EXPECT_TRUE(isBracedGuid(p.productCode));
    EXPECT_TRUE(isBracedGuid(p.revisionCode));
    EXPECT_EQ(p.title, u"Lexicon Tools");
    // Two Set Variable statements, Install Files and Apply Changes; no TARGETDIR statement appears
    // because no target was given.
    ASSERT_EQ(p.statementCount(), 4u);
    struct Expected { const char16_t* name; std::vector<std::u16string> params; };
    const Expected expected[] = {
        {u"Set Variable", {u"NATIVE_ENGINE", u"TRUE"}},
        {u"Set Variable", {u"DELAYUNTIL_APPLYCHANGES", u"TRUE"}},
        {u"Install Files", {u"Lexicon Tools", u"", u"$TARGETDIR$", u"FALSE", u"FALSE", u"FALSE", u"FALSE", u"",
                            u"FALSE", u"FALSE", u"FALSE", u"FALSE"}},
        {u"Apply Changes", {u"", u"INSTALLRESULT", u"TRUE", u"FALSE"}},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(p.statementName(i), expected[i].name) << i;
        for (size_t k = 0; k < expected[i].params.size(); ++k)
            EXPECT_EQ(p.param(i, static_cast<int>(k + 1)), expected[i].params[k]) << i << " parameter " << k + 1;
    }
    // A Set Variable statement has no file group, so its header is empty.
    EXPECT_EQ(p.commandHeaderOf(0), u"");
    const std::u16string header = p.commandHeaderOf(2);
    ASSERT_FALSE(header.empty());
    EXPECT_EQ(p.fileHeaders.line(0), header);
    // The second line of each file is its target subfolder. In name order the files are
    // Lexwiz.exe, lang/readme.txt and readme.txt, giving "", "lang\\" and "".
    const std::vector<std::u16string> targets = {p.fileHeaders.line(3), p.fileHeaders.line(5), p.fileHeaders.line(7)};
    EXPECT_EQ(targets, (std::vector<std::u16string>{u"", u"lang\\", u""}));
    // "MZ wizard" is 9 bytes, "languages" 9 and "top" 3.
    EXPECT_EQ(p.payloadSize, 9 + 9 + 3);
    EXPECT_TRUE(fs::is_regular_file(root / "out" / "setup" / "data" / toUtf8(p.productCode)));
    // The three payload files plus the marker named after the product code.
    EXPECT_EQ(treeOf(root / "out" / "setup" / "data").size(), 4u);

    // The written source builds the same setup, and so does running the command again.
    BuildOptions rebuild;
    rebuild.sourceFolder = result.sourceFolder;
    rebuild.outputFolder = root / "rebuilt";
    rebuild.engine = options.engine;
    rebuild.archiveLibrary = options.archiveLibrary;
    EXPECT_EQ(readAll(buildSetup(rebuild).setupExe), readAll(result.build.setupExe));
    // Running the quick command again overwrites the setup, and the result must still match the
    // rebuilt one, so the generated product and revision codes come out the same on the second
    // run.
    buildQuickSetup(options);
    EXPECT_EQ(readAll(result.build.setupExe), readAll(rebuild.outputFolder / "setup.exe"));
}

TEST_F(QuickSetup, AGivenTargetFolderBecomesTargetDir)
{
    // The target gains a trailing backslash and is set through an extra Set Variable at index 2,
    // which moves Install Files to index 3; name sets the setup file's name.
    options.target = "$PROGRAMFILES$\\Brennic\\Lexicon";
    options.name = "LexiconSetup";
    const QuickResult result = buildQuickSetup(options);
    EXPECT_EQ(result.build.setupExe, root / "out" / "setup" / "LexiconSetup.exe");
    const TScriptPackage p = packageOfSetup(result.build.setupExe);
    ASSERT_EQ(p.statementCount(), 5u);
    EXPECT_EQ(p.statementName(2), u"Set Variable");
    EXPECT_EQ(p.param(2, 1), u"TARGETDIR");
    EXPECT_EQ(p.param(2, 2), u"$PROGRAMFILES$\\Brennic\\Lexicon\\");
    EXPECT_EQ(p.param(3, 3), u"$TARGETDIR$");
}

TEST_F(QuickSetup, RefusesWhatCannotBecomeASetup)
{
    struct Case { const char* what; std::function<void(QuickOptions&)> change; const char* message; };
    // A copy of root for the lambdas to capture, so that each case alters only its own
    // QuickOptions copy.
    const fs::path base = root;
    const Case cases[] = {
        {"no title", [](QuickOptions& o) { o.title.clear(); }, "needs a title"},
        {"no folder", [&](QuickOptions& o) { o.payloadFolder = base / "absent"; }, "is no folder"},
        {"output inside the files", [&](QuickOptions& o) { o.outputFolder = base / "files" / "out"; }, "hold one another"},
        {"files inside the output", [&](QuickOptions& o) { o.outputFolder = base; }, "hold one another"},
        {"an empty folder", [&](QuickOptions& o) {
             // The empty folder is created inside the change, so only this case sees it.
             o.payloadFolder = base / "empty";
             fs::create_directories(o.payloadFolder);
         }, "holds no files"},
    };
    for (const auto& c : cases) {
        QuickOptions changed = options;
        c.change(changed);
        try {
            buildQuickSetup(changed);
            ADD_FAILURE() << c.what << ": built";
        } catch (const BuildError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
        }
    }
    // Every refusal happens before the payload folder is changed.
    EXPECT_EQ(treeOf(root / "files").size(), files.size());  // the folder of files is left alone
}

// The command line, run as a user runs it.
TEST_F(QuickSetup, TheCommandLine)
{
    // SETUPBUILDER_PATH must be defined by the build as the path to the tool.
    const std::string tool = SETUPBUILDER_PATH;
    auto run = [&](const std::string& arguments) {
        // Output is discarded; the wait status is decoded into the exit code, with -1 when the
        // tool did not exit normally.
        const int status = std::system((tool + " " + arguments + " >/dev/null 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const std::string common = "'" + root.string() + "/files' '" + root.string() + "/out' --engine '" +
                               options.engine.string() + "' --oxa '" + options.archiveLibrary.string() + "'";
    // Exit code 0 means the build succeeded, 2 means the command line is wrong (no title, unknown
    // option) and 1 means a build failure such as a missing folder.
    EXPECT_EQ(run("quick " + common + " --title 'Lexicon Tools' --target 'D:\\Tools'"), 0);
    const TScriptPackage p = packageOfSetup(root / "out" / "setup" / "setup.exe");
    EXPECT_EQ(p.param(2, 2), u"D:\\Tools\\");
    EXPECT_EQ(p.title, u"Lexicon Tools");
    EXPECT_EQ(run("quick " + common), 2);  // no title
    EXPECT_EQ(run("quick " + common + " --title T --colour blue"), 2);
    EXPECT_EQ(run("quick '" + root.string() + "/absent' '" + root.string() + "/out2' --engine x --oxa y --title T"), 1);
    // print writes the source beside the setup, turning out/setup into a source folder; building
    // it again into "again" must reproduce the setup byte for byte.
    EXPECT_EQ(run("print '" + (root / "out" / "setup" / "setup.exe").string() + "' '" +
                  (root / "out" / "setup" / "setup.pls").string() + "'"),
              0);
    EXPECT_EQ(run("build '" + (root / "out" / "setup").string() + "' '" + (root / "again").string() + "' --engine '" +
                  options.engine.string() + "' --oxa '" + options.archiveLibrary.string() + "'"),
              0);
    EXPECT_EQ(readAll(root / "again" / "setup.exe"), readAll(root / "out" / "setup" / "setup.exe"));
}

}  // namespace
