// The payload tables of the package, planned from payload files held in memory:
// command headers, header groups, the offline file list, sizes, and what the
// planner refuses.

#include <gtest/gtest.h>

#include <set>

#include "authoring/setupbuilder/command_headers.h"
#include "authoring/setupbuilder/package_printer.h"
#include "authoring/setupbuilder/payload.h"
#include "common/text.h"
#include "engine/startup/script_package.h"
#include "tests/authoring/setupbuilder/builder_kit.h"

using namespace pellion;
using namespace pellion::authoring;
using namespace pellion::authoring::testing;

namespace {

const std::string identity =
    "@product-code |{6B8125B1-8560-4919-BC49-5544BF0EFA68}\n"
    "@revision-code |{3EDCCA79-A858-4303-9BCF-1D96429E97D7}\n";

// Gives count value lines, each indented two blanks and opened by "|", all holding text: lines(2,
// "7") gives "  |7\n  |7\n", and a count of zero or less gives an empty string.
std::string lines(int count, const std::string& text = "x")
{
    std::string out;
    for (int k = 0; k < count; ++k)
        out += "  |" + text + "\n";
    return out;
}

std::string installFiles(const std::string& files) { return "Install Files\n" + files + lines(12); }

// Every installation statement kind, with the lines it reads and the files the
// four file statements name.
struct Kind { const char* name; int lines; };
// Fourteen kinds; the line counts are what each statement below is given, so every block is
// complete.
const Kind installationKinds[] = {
    {"Install Files", 12}, {"Install Assembly", 3}, {"Install Service", 15}, {"Install ODBC Driver", 6},
    {"Write Registry", 7}, {"Create Folder", 1}, {"Create Shortcut", 9}, {"Create File Type", 7},
    {"Copy/Move Local Files", 6}, {"Delete Files", 2}, {"Edit INI File", 6}, {"Set Environment", 6},
    {"Create ODBC DSN", 4}, {"Control Service", 5},
};

// A few thousand installation statements among others: the header of each
// comes from its id, and about one id in forty first gives a candidate of
// digits alone, which the engine could take for a statement number.
TEST(CommandHeaders, EveryInstallationStatementGetsAUniqueHeaderWithAHexLetter)
{
    // Cycles the 2000 statements through the kinds, using the index as parameter text so no two
    // blocks are alike. Each file statement names the payload folder, and every seventh one (i % 7
    // == 0) is followed by a Set Variable, which must get no header.
    std::string script = identity;
    for (int i = 0; i < 2000; ++i) {
        const Kind& kind = installationKinds[i % std::size(installationKinds)];
        script += std::string(kind.name) + "\n";
        if (isFileStatement(toUtf16(kind.name)))
            script += "  @files |payload\n";
        script += lines(kind.lines, std::to_string(i));
        if (i % 7 == 0)
            script += "Set Variable\n  |A\n  |" + std::to_string(i) + "\n";
    }
    // One file of one byte is enough for every file statement's @files to place something.
    const PayloadFiles payload = {{"payload/a.txt", 1}};
    const PackageDraft draft = draftOf(script, {}, payload);
    const std::string text = writePackage(draft);
    // The headers are read back through the engine's own loader; the loop checks each against the
    // planner's draft, so both must list statements in the same order.
    const TScriptPackage package = LoadScriptPackage(text);

    std::set<std::u16string> seen;
    size_t digitsFirst = 0;
    for (size_t i = 0; i < package.statementCount(); ++i) {
        const std::u16string header = package.commandHeaderOf(i);
        EXPECT_EQ(header, draft.statements[i].commandHeader) << i;
        if (package.statementName(i) == u"Set Variable") {
            EXPECT_EQ(header, u"") << i;
            continue;
        }
        // These rules on the header are the ones isUsableHeaderId checks in UsableIds: one to
        // eight uppercase hex digits, no leading zero, at least one letter.
        ASSERT_FALSE(header.empty()) << i;
        EXPECT_LE(header.size(), 8u) << toUtf8(header);
        EXPECT_NE(header.front(), u'0') << toUtf8(header);
        EXPECT_NE(header.find_first_of(u"ABCDEF"), std::u16string::npos) << toUtf8(header);
        EXPECT_EQ(header.find_first_not_of(u"0123456789ABCDEF"), std::u16string::npos) << toUtf8(header);
        EXPECT_TRUE(seen.insert(header).second) << "twice: " << toUtf8(header);
        // Candidate 0 is the first header tried for the id. When it is digits alone, the header
        // must differ from it, which shows the planner moved on to another candidate.
        const std::u16string first = headerIdCandidate(package.statementId(i), 0);
        if (first.find_first_of(u"ABCDEF") == std::u16string::npos) {
            ++digitsFirst;
            EXPECT_NE(header, first);
        }
    }
    // Keeps the test meaningful: without enough ids whose first candidate is digits alone, the
    // check above would never run.
    EXPECT_GT(digitsFirst, 10u) << "the statements must include ids whose first candidate is digits alone";
    // Determinism: the same source gives the same package.
    EXPECT_EQ(packageOf(script, {}, payload), text);
}

TEST(CommandHeaders, AHeaderFollowsTheStatementIdNotItsPlace)
{
    // A statement with an explicit @id, so its header can be compared wherever it stands.
    const std::string statement = "Create Folder\n  @id |{79A06812-6184-4DBA-AE25-188722BBDF0F}\n  |$TARGETDIR$\n";
    const PackageDraft alone = draftOf(identity + statement);
    // The same statement, now third behind two others; an equal header shows the header follows
    // the id and not the position.
    const PackageDraft later = draftOf(identity + "Create Folder\n  |a\nEnd\n" + statement);
    EXPECT_EQ(alone.statements[0].commandHeader, later.statements[2].commandHeader);
    // The id's letter case does not matter: the engine ignores it too.
    const PackageDraft lower = draftOf(identity + "Create Folder\n  @id |{79a06812-6184-4dba-ae25-188722bbdf0f}\n  |x\n");
    EXPECT_EQ(lower.statements[0].commandHeader, alone.statements[0].commandHeader);
}

TEST(CommandHeaders, UsableIds)
{
    struct Case { const char16_t* id; bool usable; };
    // "123456789A" fails only by its ten digits, "6218127c" only by its lowercase letter, and
    // "6218-27C" only by the dash.
    const Case cases[] = {
        {u"6218127C", true}, {u"429814E", true}, {u"A", true}, {u"FFFFFFFF", true},
        {u"297", false},        // digits alone read as a statement number
        {u"0A", false},         // leading zero
        {u"", false}, {u"123456789A", false}, {u"6218127c", false}, {u"6218-27C", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isUsableHeaderId(c.id), c.usable) << toUtf8(c.id);
}

TEST(CommandHeaders, StatementsOfPlugInsAndOtherCommandsGetNone)
{
    // The @plugin-command hands Write Registry to a plug-in, so statement 0 is not an installation
    // statement; Set Variable is none either. The disabled Install Files has no lines at all.
    const PackageDraft draft = draftOf(identity + "@plugin-command |Write Registry\n"
                                       "Write Registry\n" + lines(2) + "Set Variable\n" + lines(2) +
                                       "[disabled] Create Folder\n" + lines(1) + "[disabled] Install Files\n");
    EXPECT_EQ(draft.statements[0].commandHeader, u"");
    EXPECT_EQ(draft.statements[1].commandHeader, u"");
    // A disabled installation statement keeps its header: enabling it changes nothing else.
    EXPECT_NE(draft.statements[2].commandHeader, u"");
    // The disabled Install Files is not refused as installing nothing, unlike the enabled case in
    // the refusal test; it gets a header and an empty file list.
    EXPECT_NE(draft.statements[3].commandHeader, u"");
    EXPECT_TRUE(draft.statements[3].files.empty());
}

// Subfolders, two files named readme.txt in different folders, a file given
// alone into a subfolder, and a second statement using one of the same files.
const PayloadFiles fixture = {
    {"payload/readme.txt", 10},
    {"payload/bin/tool.exe", 100},
    {"payload/bin/x86/tool.dll", 20},
    {"payload/doc/readme.txt", 30},
    {"extra/license.txt", 5},
};

// The second @files line has blanks around both parts and a backslash in the path; the expected
// table shows them trimmed and read as extra/license.txt into doc\. Install Assembly then names
// the same file again, with no target.
const std::string fixtureScript = identity +
    "Install Files\n"
    "  @files |payload\n"
    "  @files | extra\\license.txt | doc/ \n" + lines(12) +
    "Write Registry\n" + lines(7) +
    "Install Assembly\n"
    "  @files |extra/license.txt\n" + lines(3);

TEST(PayloadTables, HeaderGroupsOfflineListAndSizesOfASmallPayload)
{
    const TScriptPackage package = LoadScriptPackage(packageOf(fixtureScript, {}, fixture));
    const std::u16string first = package.commandHeaderOf(0);
    const std::u16string registry = package.commandHeaderOf(1);
    const std::u16string second = package.commandHeaderOf(2);
    // Write Registry installs no files yet gets a header, because it is an installation kind.
    EXPECT_FALSE(registry.empty());

    // Files in name order per @files line; target subfolders as installed.
    struct Expected { const char16_t* header; const char16_t* name; const char16_t* target; };
    // The files of one @files line come sorted by relative path: bin/tool.exe, bin/x86/tool.dll,
    // doc/readme.txt, readme.txt. Each later line's files follow them, and targets are written
    // with backslashes.
    const Expected expected[] = {
        {first.c_str(), u"tool.exe", u"bin\\"},
        {first.c_str(), u"tool.dll", u"bin\\x86\\"},
        {first.c_str(), u"readme.txt", u"doc\\"},
        {first.c_str(), u"readme.txt", u""},
        {first.c_str(), u"license.txt", u"doc\\"},
        {second.c_str(), u"license.txt", u""},
    };
    const auto& headers = package.fileHeaders.lines();
    // Each statement writes a pair of its header and NEWHEADER, then one pair per file: media path
    // and target. Statement 0 takes 2 + 5·2 = 12 lines (0 to 11), and statement 2 takes 12 to 15,
    // so there are 16 = 2·(6 + 2).
    ASSERT_EQ(headers.size(), 2u * (std::size(expected) + 2));
    EXPECT_EQ(headers[0], first);
    EXPECT_EQ(headers[1], u"NEWHEADER");
    EXPECT_EQ(headers[12], second);
    EXPECT_EQ(headers[13], u"NEWHEADER");
    std::map<std::u16string, std::u16string> folderOf;  // header + target -> media folder
    std::set<std::u16string> folders;
    const auto& offline = package.offlineFiles.lines();
    ASSERT_EQ(offline.size(), 3 * std::size(expected));
    for (size_t k = 0; k < std::size(expected); ++k) {
        // The media path of file k: 2 + 2k for statement 0's five files, 14 for statement 2's
        // single file.
        const size_t at = k < 5 ? 2 + 2 * k : 14;
        const std::u16string& media = headers[at];
        // A media path is OFFLINE\, the header, an 8-digit hex folder, and the file name.
        const std::u16string prefix = u"OFFLINE\\" + std::u16string(expected[k].header) + u"\\";
        ASSERT_EQ(media.substr(0, prefix.size()), prefix) << toUtf8(media);
        const std::u16string folder = media.substr(prefix.size(), 8);
        EXPECT_EQ(folder.find_first_not_of(u"0123456789ABCDEF"), std::u16string::npos) << toUtf8(media);
        EXPECT_EQ(media.substr(prefix.size() + 8), u"\\" + std::u16string(expected[k].name));
        EXPECT_EQ(headers[at + 1], expected[k].target) << toUtf8(media);
        // One media folder per header and target subfolder, no other sharing it.
        const auto [known, added] = folderOf.emplace(std::u16string(expected[k].header) + u"|" + expected[k].target, folder);
        if (added)
            EXPECT_TRUE(folders.insert(folder).second) << toUtf8(folder);
        else
            EXPECT_EQ(known->second, folder);
        // The offline list: block, folder and name, holding folder.
        EXPECT_EQ(offline[3 * k], u"OFFLINE");
        EXPECT_EQ(offline[3 * k + 1], folder + u"\\" + expected[k].name);
        EXPECT_EQ(offline[3 * k + 2], prefix + folder + u"\\");
    }
    EXPECT_EQ(folders.size(), 5u);  // bin, bin\x86, doc, the target folder; the second statement's own
    // 10 + 100 + 20 + 30 + 5 = 165 for statement 0, plus 5 for license.txt a second time: each
    // statement's copy counts.
    EXPECT_EQ(package.payloadSize, 170);
    // With payload and no @component-size, the builder adds a single component holding the whole
    // payload size.
    EXPECT_EQ(package.componentSizes, (std::vector<std::u16string>{u"QUAV-PREDEF-COMPONENT", u"170"}));
    EXPECT_EQ(package.mediaMode, 1);
}

TEST(PayloadTables, ComponentSizesTheSourceSetsAreKept)
{
    // An @component-size from the source is kept as written (7), not replaced by the payload
    // total, which stays 170.
    const TScriptPackage package =
        LoadScriptPackage(packageOf("@component-size |Tools\n  |7\n" + fixtureScript, {}, fixture));
    EXPECT_EQ(package.componentSizes, (std::vector<std::u16string>{u"Tools", u"7"}));
    EXPECT_EQ(package.payloadSize, 170);
    // Without payload nothing is added.
    EXPECT_TRUE(LoadScriptPackage(packageOf(identity + "Create Folder\n  |x\n")).componentSizes.empty());
}

TEST(PayloadTables, APrintedPackageNamesItsFilesAndBuildsTheSamePackage)
{
    // Adds a disabled statement with two more files (bin/tool.exe and bin/x86/tool.dll); they are
    // planned too, which makes the printed list 6 + 2 = 8.
    const std::string package = packageOf(fixtureScript + "[disabled] Install Files\n  @files |payload/bin\n", {}, fixture);
    const PrintedPackage printed = printPackage(package);
    EXPECT_TRUE(printed.warnings.empty()) << printed.warnings.front();  // the printer's own rebuild matched
    const TScriptPackage loaded = LoadScriptPackage(package);
    const std::string first = toUtf8(loaded.fileHeaders.line(2));
    EXPECT_NE(printed.source.find("  @files |data\\" + first + " |bin\\\n"), std::string::npos) << printed.source;
    EXPECT_NE(printed.source.find("[disabled] Install Files\n"), std::string::npos);
    ASSERT_EQ(printed.payloadFiles.size(), 8u);
    EXPECT_EQ(printed.payloadFiles[0], u"data\\" + loaded.fileHeaders.line(2));

    // Built from files at the printed places, the printed source gives the
    // package again, byte for byte.
    PayloadFiles printedFiles;
    for (size_t k = 0; k < printed.payloadFiles.size(); ++k) {
        std::string path = toUtf8(printed.payloadFiles[k]);
        std::replace(path.begin(), path.end(), '\\', '/');
        // All bytes go on the first file: 170 + 120 (the disabled statement's 100 + 20) = 290, the
        // payload size of the original. Only this total has to match, so the other files may be
        // empty.
        printedFiles[path] = k == 0 ? 170 + 120 : 0;
    }
    EXPECT_EQ(packageOf(printed.source, {}, printedFiles), package);
}

// Payload tables another tool wrote, or that were changed after the build:
// printed as far as they go, with a warning.
TEST(PayloadTables, PackagesWhosePayloadTablesDoNotFitPrintWithWarnings)
{
    const std::string package = packageOf(fixtureScript, {}, fixture);
    const TScriptPackage loaded = LoadScriptPackage(package);
    const std::string header = toUtf8(loaded.commandHeaderOf(0));
    const std::string media = toUtf8(loaded.fileHeaders.line(2));
    const std::string folderAndName = toUtf8(loaded.offlineFiles.line(1));
    struct Case { const char* what; std::string from; std::string to; const char* warning; };
    // Each case changes the first match of from in the package text, whose lines end in CRLF. A
    // header followed by "0" is the pair of header and statement number.
    const Case cases[] = {
        {"a header of digits alone", "\r\n" + header + "\r\n0\r\n", "\r\n12345678\r\n0\r\n",
         "are no header groups of its statements"},
        {"a group without its opening pair", header + "\r\nNEWHEADER\r\n", "", "are no header groups"},
        {"a statement number past the end", "\r\n" + header + "\r\n0\r\n", "\r\n" + header + "\r\n99\r\n",
         "no pairs of header and statement number"},
        {"an offline list of other files", "\r\n" + folderAndName + "\r\n", "\r\nother\\file.txt\r\n",
         "offline file list does not follow its file headers"},
        {"a media path of another tool", "\r\n" + media + "\r\n", "\r\nOFFLINE\\other\\tool.exe\r\n",
         "builds a different package"},
    };
    for (const auto& c : cases) {
        std::string changed = package;
        // The ASSERT makes sure the text to change is there, so no case passes on an unchanged
        // package.
        const size_t at = changed.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.what;
        changed.replace(at, c.from.size(), c.to);
        const PrintedPackage printed = printPackage(changed);
        std::string all;
        for (const auto& warning : printed.warnings)
            all += warning + "\n";
        EXPECT_NE(all.find(c.warning), std::string::npos) << c.what << ": " << all;
    }
}

TEST(PayloadTables, RefusesFilesThatCannotBePlacedNamingScriptAndLine)
{
    struct Case { const char* what; std::string main; ScriptFiles files; PayloadFiles payload; const char* message; };
    const PayloadFiles payload = fixture;
    const Case cases[] = {
        {"no @files", installFiles(""), {}, payload, "setup.pls:3: Install Files installs nothing"},
        {"leaving by ..", installFiles("  @files |payload/../../x\n"), {}, payload,
         "setup.pls:4: @files \"payload/../../x\" leaves the source folder"},
        {"leaving by ..\\", installFiles("  @files |..\\x\n"), {}, payload, "setup.pls:4: @files \"..\\x\" leaves"},
        {"absolute", installFiles("  @files |/etc/passwd\n"), {}, payload, "setup.pls:4: @files \"/etc/passwd\" leaves"},
        {"rooted", installFiles("  @files |\\payload\n"), {}, payload, "leaves the source folder"},
        {"drive", installFiles("  @files |C:\\payload\n"), {}, payload, "leaves the source folder"},
        {"missing", installFiles("  @files |absent\n"), {}, payload,
         "setup.pls:4: @files \"absent\": there is no such file or folder"},
        {"target leaving", installFiles("  @files |payload |..\\..\\x\n"), {}, payload,
         "setup.pls:4: the target subfolder \"..\\..\\x\" leaves the statement's target folder"},
        {"target of a drive", installFiles("  @files |payload |C:\\x\n"), {}, payload, "leaves the statement's target folder"},
        {"target with a bad name", installFiles("  @files |payload |a?b\n"), {}, payload, "no name Windows can give a folder"},
        {"two files on one target", installFiles("  @files |payload\n  @files |extra/license.txt\n  @files |payload/readme.txt\n"),
         {}, payload, "setup.pls:6: \"readme.txt\" is installed by this statement already (setup.pls:4)"},
        {"same target in another letter case", installFiles("  @files |a\n"), {}, {{"a/Read.me", 1}, {"a/READ.ME", 1}},
         "is installed by this statement already"},
        {"file name Windows refuses", installFiles("  @files |a\n"), {}, {{"a/b:c.txt", 1}},
         "setup.pls:4: @files \"a\": \"b:c.txt\" is no name Windows can give a file"},
        {"folder name Windows refuses", installFiles("  @files |a\n"), {}, {{"a/x./c.txt", 1}},
         "no name Windows can give a folder"},
        {"@files on a statement that installs none", "Write Registry\n  @files |payload\n" + lines(7), {}, payload,
         "setup.pls:4: @files belongs to Install Files, Install Assembly, Install Service or Install ODBC Driver"},
        {"@files on a plug-in's statement", "@plugin-command |Install Files\n" + installFiles("  @files |payload\n"), {},
         payload, "setup.pls:5: @files does not belong to Install Files: a plug-in serves that command here"},
        {"in an included script", "@include |files.pls\n", {{"files.pls", "# files\n" + installFiles("  @files |absent\n")}},
         payload, "files.pls:3: @files \"absent\""},
        {"no path", installFiles("  @files |\n"), {}, payload, "setup.pls:4: @files needs the path"},
        {"two bars", installFiles("  @files |a |b |c\n"), {}, payload, "neither holds |"},
        {"outside a statement", "@files |payload\n", {}, payload, "setup.pls:3: @files belongs to a statement"},
    };
    // Each case must throw a BuildError whose message holds the expected text; acceptance is
    // reported as a failure, and any other exception leaves the test.
    for (const auto& c : cases) {
        try {
            packageOf(identity + c.main, c.files, c.payload);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const BuildError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
        }
    }
}

TEST(PayloadTables, WithoutAPayloadListerFilesAreRefused)
{
    // The loader refuses every path, yet the message expected is the builder's own for the @files
    // line, not the loader's "none".
    const SourceScript script = parseScriptSource(identity + installFiles("  @files |payload\n"), u"setup.pls");
    const ScriptLoader noFiles = [](std::u16string_view) -> LoadedScript { throw BuildError("none"); };
    try {
        expandScript(script, u"setup.pls", noFiles);
        ADD_FAILURE() << "accepted";
    } catch (const BuildError& error) {
        EXPECT_NE(std::string(error.what()).find("setup.pls:4: @files \"payload\": no payload files can be read here"),
                  std::string::npos)
            << error.what();
    }
}

TEST(PayloadTables, OfflineEntriesOfMediaPaths)
{
    // The same split as the offline list: the block is the first part, the relative path the last
    // two parts, and the holding folder all but the file name, ending in a backslash.
    const OfflineEntry entry = offlineEntryOf(u"OFFLINE\\6218127C\\79CCEA70\\Lexwiz.exe");
    EXPECT_EQ(entry.block, u"OFFLINE");
    EXPECT_EQ(entry.relativePath, u"79CCEA70\\Lexwiz.exe");
    EXPECT_EQ(entry.holdingFolder, u"OFFLINE\\6218127C\\79CCEA70\\");
}

}  // namespace
