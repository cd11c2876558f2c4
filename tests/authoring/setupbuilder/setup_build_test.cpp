/*
 * Tests the setup builder end to end. The fixture writes a scratch tree holding a main script that
 * includes a second script, support files under "support", a fake engine executable and an archive
 * library, then points BuildOptions at them. Each test calls buildSetup and checks its outputs:
 * the engine image with the script package appended, the ".res" archive of support files, and the
 * copied library. archiveEntries reads an archive back by listing, testing and extracting it,
 * giving a name-to-content map to compare. The other tests cover identical repeat builds, the
 * printPackage/compileScript round trip, trimming of bytes after the engine image, refusals thrown
 * as BuildError, and warnings.
 */
#include "authoring/setupbuilder/setup_build.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "authoring/setupbuilder/build_error.h"
#include "authoring/setupbuilder/package_printer.h"
#include "common/text.h"
#include "engine/startup/package_appendix.h"
#include "engine/startup/script_package.h"
#include "outside/archive.h"
#include "outside/native_file_access.h"
#include "tests/authoring/setupbuilder/file_kit.h"

using namespace pellion;
using namespace pellion::authoring;
using namespace pellion::authoring::testing;
namespace fs = std::filesystem;

namespace {

// The entries of an archive and their contents, read back with the archive core.
std::map<std::string, std::string> archiveEntries(const fs::path& archive, const fs::path& scratch)
{
    pellion::archive::NativeFileAccess access;
    const std::u16string archiveText = toUtf16(archive.string());
    std::vector<pellion::archive::EntryInfo> listed;
    // listArchive fills `listed` with the entries; on failure its detail text is printed with the
    // expectation.
    const auto listing = pellion::archive::listArchive(access, archiveText, listed);
    EXPECT_TRUE(listing.ok()) << listing.detail;
    EXPECT_TRUE(pellion::archive::testArchive(access, archiveText).ok());
    // The scratch folder is emptied first, so files left by an earlier call cannot pass as
    // extracted entries.
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    EXPECT_TRUE(pellion::archive::extractArchive(access, archiveText, toUtf16(scratch.string())).ok());
    std::map<std::string, std::string> entries;
    for (const auto& entry : listed) {
        EXPECT_EQ(entry.method, 8) << toUtf8(entry.name);  // deflated
        // Entry names with "/" map to nested paths under the scratch folder, e.g.
        // "plugins/CallDll.dll" is read from scratch/plugins/CallDll.dll.
        entries[toUtf8(entry.name)] = readAll(scratch / toUtf8(entry.name));
    }
    return entries;
}

class SetupBuild : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = scratchFolder();
        fs::remove_all(root);
        // Main script: identity codes, a title, a six-parameter Display Dialog, an @include of
        // scripts/check.pls with RESULT as its second parameter, and End.
        writeAll(root / "src" / "lexpack.pls",
                 "@product-code |{6B8125B1-8560-4919-BC49-5544BF0EFA68}\n"
                 "@title |Pellion\n"
                 "@revision-code |{3EDCCA79-A858-4303-9BCF-1D96429E97D7}\n"
                 "Display Dialog\n  |Welcome\n  |\n  |\n  |\n  |\n  |\n"
                 "@include |scripts/check.pls\n  |RESULT\n"
                 "End\n");
        writeAll(root / "src" / "scripts" / "check.pls", "Read Registry\n  |HKLM\n  |2\n  |Software\n  |Version\n");
        writeAll(root / "src" / "support" / "Welcome.dfm", "object Welcome: TWizardForm\nend\n");
        // The length argument keeps the embedded NUL byte; a plain literal would end the string at
        // it.
        writeAll(root / "src" / "support" / "plugins" / "CallDll.dll", std::string("MZ\0\1", 4));
        writeAll(root / "src" / "support" / "Lexchk.dll", "lexchk");
        writeAll(root / "engine" / "Pellion.exe", fakeEngine());
        writeAll(root / "engine" / "oxa.lib", "archive library");
        // No name is set, so the outputs take the script's name: lexpack.exe and lexpack.res in
        // the output folder.
        options.sourceFolder = root / "src";
        options.outputFolder = root / "out";
        options.engine = root / "engine" / "Pellion.exe";
        options.archiveLibrary = root / "engine" / "oxa.lib";
        options.script = "lexpack.pls";
    }

    void TearDown() override { fs::remove_all(root); }

    fs::path root;
    BuildOptions options;
};

TEST_F(SetupBuild, WritesTheEngineWithThePackageTheArchiveAndTheLibrary)
{
    const BuildResult result = buildSetup(options);
    EXPECT_EQ(result.setupExe, root / "out" / "lexpack.exe");
    // Three statements: the dialog, the Read Registry pulled in by the include, and End.
    EXPECT_EQ(result.statements, 3u);
    // All three files under support count, including the one in the plugins subfolder.
    EXPECT_EQ(result.supportFiles, 3u);
    EXPECT_TRUE(result.warnings.empty());

    const std::string exe = readAll(result.setupExe);
    // The first 0x400 bytes equal the whole fake engine, so the image is copied unchanged and the
    // package is appended after it.
    EXPECT_EQ(exe.substr(0, 0x400), fakeEngine());
    const auto appendix = appendixOf(exe);
    ASSERT_TRUE(appendix && !appendix->empty());
    const TScriptPackage package = LoadScriptPackage(*appendix);
    EXPECT_EQ(package.statementName(0), u"Display Dialog");
    EXPECT_EQ(package.param(0, 1), u"Welcome");
    // Statement 1 came from the include, so its source location names the included file and its
    // include level carries RESULT.
    EXPECT_EQ(package.sourceLocations.line(1), u"scripts/check.pls*0");
    EXPECT_EQ(package.includeLevels.line(1), u"RESULT*1");
    EXPECT_EQ(package.sourceLocations.line(2), u"lexpack.pls*2");

    const auto entries = archiveEntries(root / "out" / "lexpack.res", root / "unpacked");
    const std::map<std::string, std::string> expected = {
        {"Lexchk.dll", "lexchk"},
        {"Welcome.dfm", "object Welcome: TWizardForm\nend\n"},
        {"plugins/CallDll.dll", std::string("MZ\0\1", 4)},
    };
    EXPECT_EQ(entries, expected);
    // The archive library is copied unchanged into the output folder.
    EXPECT_EQ(readAll(root / "out" / "oxa.lib"), "archive library");
}

TEST_F(SetupBuild, TwoBuildsGiveIdenticalFilesAndThePrintedExeBuildsTheSamePackage)
{
    // Only the name differs between the two builds, so byte-identical outputs show that nothing
    // else in them depends on the output name or on the build being repeated.
    options.name = "first";
    buildSetup(options);
    options.name = "second";
    buildSetup(options);
    const std::string exe = readAll(root / "out" / "first.exe");
    EXPECT_EQ(exe, readAll(root / "out" / "second.exe"));
    EXPECT_EQ(readAll(root / "out" / "first.res"), readAll(root / "out" / "second.res"));

    // Printing the package back to source and compiling it again must reproduce exactly the
    // package text appended to the exe.
    const PrintedPackage printed = printPackage(exe);
    EXPECT_TRUE(printed.warnings.empty());
    writeAll(root / "printed" / "lexpack.pls", printed.source);
    EXPECT_EQ(compileScript(root / "printed" / "lexpack.pls").packageText, std::string(*appendixOf(exe)));
}

TEST_F(SetupBuild, BytesAfterTheEngineImageAreLeftOut)
{
    // The trailing text "old package\r\n$\r\n" is 11 + 2 + 1 + 2 = 16 bytes, the count the warning
    // must report.
    writeAll(options.engine, fakeEngine() + "old package\r\n$\r\n");
    const BuildResult result = buildSetup(options);
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(result.warnings[0].find("16 bytes after its image"), std::string::npos) << result.warnings[0];
    const std::string exe = readAll(result.setupExe);
    EXPECT_EQ(exe.substr(0, 0x400), fakeEngine());
    // Directly after the image the new package starts with a UTF-8 byte order mark, so the old
    // trailing bytes are gone.
    EXPECT_EQ(exe.substr(0x400, 3), "\xEF\xBB\xBF");
}

TEST_F(SetupBuild, RefusesWhatIsNoSetup)
{
    // Each case changes a copy of the options and must throw BuildError whose message contains the
    // given text.
    struct Case { const char* what; std::function<void(BuildOptions&)> change; const char* message; };
    const fs::path base = root;
    const Case cases[] = {
        {"engine no executable", [&](BuildOptions& o) {
             o.engine = base / "bad.exe";
             writeAll(o.engine, "not an exe");
         }, "no Windows executable"},
        {"engine missing", [&](BuildOptions& o) { o.engine = base / "absent.exe"; }, "cannot read"},
        {"library missing", [&](BuildOptions& o) { o.archiveLibrary = base / "absent.lib"; }, "cannot read"},
        {"script missing", [&](BuildOptions& o) { o.script = "absent.pls"; }, "cannot read"},
        {"name with a folder", [&](BuildOptions& o) { o.name = "a/b"; }, "unusable setup name"},
        // Without its identity an installed setup could never be maintained.
        {"no product code", [&](BuildOptions& o) {
             o.script = "noproduct.pls";
             writeAll(base / "src" / o.script, "@revision-code |{3EDCCA79-A858-4303-9BCF-1D96429E97D7}\nEnd\n");
         }, "noproduct.pls: no @product-code"},
        {"no revision code", [&](BuildOptions& o) {
             o.script = "norevision.pls";
             writeAll(base / "src" / o.script, "@product-code |{6B8125B1-8560-4919-BC49-5544BF0EFA68}\nEnd\n");
         }, "norevision.pls: no @revision-code"},
        {"empty revision code", [&](BuildOptions& o) {
             o.script = "emptyrevision.pls";
             writeAll(base / "src" / o.script,
                      "@product-code |{6B8125B1-8560-4919-BC49-5544BF0EFA68}\n@revision-code |\nEnd\n");
         }, "emptyrevision.pls: no @revision-code"},
        {"neither code", [&](BuildOptions& o) {
             o.script = "anonymous.pls";
             writeAll(base / "src" / o.script, "End\n");
         }, "anonymous.pls: no @product-code"},
    };
    // A fresh copy per case keeps one case's change from leaking into the next.
    for (const auto& c : cases) {
        BuildOptions changed = options;
        c.change(changed);
        try {
            buildSetup(changed);
            // Reaching this line means the build did not throw.
            ADD_FAILURE() << c.what << ": built";
        } catch (const BuildError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
        }
    }
}

TEST_F(SetupBuild, WarnsAboutIdentityThatIsNoGuidAndMissingSupportFiles)
{
    // Both identity codes are present but are not GUIDs; together with the removed support folder
    // the test expects exactly three warnings.
    writeAll(root / "src" / "lexpack.pls", "@product-code |Lexicon\n@revision-code |2.0\nEnd\n");
    fs::remove_all(root / "src" / "support");
    const BuildResult result = buildSetup(options);
    EXPECT_EQ(result.warnings.size(), 3u);
    // The build still writes an archive, which has no entries.
    EXPECT_TRUE(archiveEntries(result.archive, root / "unpacked").empty());
}

TEST(SetupBuilderPrint, AnExecutableWithoutPackageIsAnError)
{
    // The bare engine has nothing appended to its image, so printing must throw.
    EXPECT_THROW(printPackage(fakeEngine()), BuildError);
    EXPECT_THROW(printPackage(fakeEngine() + "Set Variable\r\n$\r\n"), BuildError);  // truncated package
}

}  // namespace
