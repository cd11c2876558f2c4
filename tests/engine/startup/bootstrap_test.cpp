// Maintenance detection over a fake machine: each situation the bootstrap
// tells apart, the cache root and its override, the instance data read into
// the run and written back at its end.

#include <gtest/gtest.h>

#include "common/letter_case.h"
#include "common/text.h"
#include "engine/startup/instance_data.h"
#include "instance_fixture.h"

namespace pellion::testing {
namespace {

// Runs the bootstrap and its cache and instance-data helpers against an InstanceRun fixture, whose
// fake machine and in-memory file system answer the registry, shell and disk calls. Each test
// seeds files, identity keys or installer answers, takes run.context() and calls one function. It
// then reads the outcome back through run.variable, run.components, run.state and the effects the
// fakes record, such as hidden, compressed, removedTrees and changed. commonCache is the
// per-revision folder under the all-users cache root that most cases expect. installedData builds
// the instance data text an installation leaves in such a folder.
const std::u16string commonCache = std::u16string(commonRoot) + revisionCode + u"\\";

// An instance data file of an installation: one selected tool, a remembered
// note with a line break, the folders of that installation.
std::string installedData(const std::u16string& targetDir = u"D:\\Lexicon\\")
{
    // The sizes list holds name and size in turn, so {"Tools","500"} gives Tools a size of 500;
    // the maintenance test adds that to the predefined entry's size at 119, and the patch test at
    // 544 expects it alone.
    InstanceDataContent content;
    // Names and states run in parallel, so the state at index i belongs to the name at index i;
    // Extras is listed but deselected, so it adds nothing to installed sizes.
    content.lists[componentNamesList] = {u"QUAV-PREDEF-COMPONENT", u"Tools", u"Extras"};
    content.lists[componentStatesList] = {u"TRUE", u"TRUE", u"FALSE"};
    content.lists[componentSizesList] = {u"Tools", u"500"};
    content.targetDir = targetDir;
    content.allUsers = u"FALSE";
    content.startMenu = u"Lexicon Menu";
    // The note carries a CRLF so the readers can be checked to keep it as $NEWLINE$ rather than as
    // a raw line break.
    content.remembered = {{u"USERNOTE", u"line one\r\nline two"}};
    content.bitnessMode = u"x64";
    content.nativeEngine = u"TRUE";
    return formatInstanceData(content);
}

// One row of the decision table below. msiState and packageCode are what the fake installer
// reports for productCode; the two strings are the NEEDSUPGRADE and MAINTENANCE values expected
// after Bootstrap.
struct Outcome {
    const char* situation;
    // When true, the row also seeds a native installation at commonCache: cached data, logs and a
    // machine identity key.
    bool nativeSameRevision;
    int32_t msiState;
    const char16_t* packageCode;  // nullptr: the query fails
    const char16_t* needsUpgrade;
    const char16_t* maintenance;
};

TEST(Bootstrap, DecidesBetweenFirstInstallationMaintenanceAndUpgrade)
{
    // Only a row with installer state 5 and a package code other than this one expects
    // NEEDSUPGRADE. The advertised row reports the same other code but state 1 and expects neither
    // flag, so the state decides before the code does.
    const Outcome outcomes[] = {
        {"not installed", false, -1, nullptr, u"FALSE", u"FALSE"},
        {"native, this revision", true, -1, nullptr, u"FALSE", u"TRUE"},
        {"Windows Installer, this package code", false, 5, u"{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}", u"FALSE", u"TRUE"},
        {"Windows Installer, another package code", false, 5, otherRevision, u"TRUE", u"FALSE"},
        {"Windows Installer, advertised only", false, 1, otherRevision, u"FALSE", u"FALSE"},
    };
    // A fresh InstanceRun per row keeps variables and fake state from leaking between situations.
    for (const Outcome& o : outcomes) {
        InstanceRun run;
        if (o.nativeSameRevision) {
            // These three seeds together make a native installation of this revision: the data
            // file in the cache folder, logs in its productCode subfolder, and the machine
            // identity key pointing there.
            run.cacheFolder(commonCache, installedData());
            run.nativeLogs(commonCache + productCode);
            run.machine.setIdentityFolder(localMachine, commonCache);
        }
        // Native rows keep state -1, the same as the not-installed row, so their MAINTENANCE comes
        // from the native seeds alone.
        run.machine.productStates[productCode] = o.msiState;
        if (o.packageCode)
            run.machine.packageCodes[productCode] = o.packageCode;
        auto context = run.context();
        Bootstrap(context);
        EXPECT_EQ(run.variable(u"NEEDSUPGRADE"), o.needsUpgrade) << o.situation;
        EXPECT_EQ(run.variable(u"MAINTENANCE"), o.maintenance) << o.situation;
        // NEWINSTANCE is expected TRUE whenever either flag is TRUE. For example, the upgrade row
        // has needsUpgrade TRUE, so NEWINSTANCE is TRUE; the first row has both flags FALSE, so it
        // is FALSE.
        const bool installed = std::u16string(o.maintenance) == u"TRUE" || std::u16string(o.needsUpgrade) == u"TRUE";
        EXPECT_EQ(run.variable(u"NEWINSTANCE"), installed ? u"TRUE" : u"FALSE") << o.situation;
        EXPECT_EQ(run.variable(u"PRODUCTCODE"), productCode) << o.situation;
        EXPECT_EQ(run.variable(u"REVISIONCODE"), revisionCode) << o.situation;
        // No row has an identity key naming another folder, so the cache, the uninstall link and
        // the environment's productCacheFolder all land on commonCache in every situation.
        EXPECT_EQ(run.variable(u"ENGINECACHE"), commonCache) << o.situation;
        EXPECT_EQ(run.variable(u"UNINSTALLLINK"), commonCache + u"setup.exe") << o.situation;
        EXPECT_EQ(run.environment().productCacheFolder, commonCache) << o.situation;
    }
}

TEST(Bootstrap, NothingReachableMeansAFirstInstallation)
{
    InstanceRun run;
    // With no installer to ask and nothing else seeded, the run must still settle on a first
    // installation instead of failing.
    run.machine.installerMissing = true;
    // A leftover remembered name is pushed in, and the expectations show that it does not make the
    // run look installed.
    run.remembered.push_back(u"STALE");
    auto context = run.context();
    Bootstrap(context);
    EXPECT_EQ(run.variable(u"NEEDSUPGRADE"), u"FALSE");
    EXPECT_EQ(run.variable(u"MAINTENANCE"), u"FALSE");
    EXPECT_EQ(run.variable(u"NATIVE_OLDLOG"), u"");
    EXPECT_EQ(run.variable(u"RECOMMENDEDUPGRADE"), u"FALSE");
    EXPECT_EQ(run.variable(u"NEWINSTANCE"), u"FALSE");
    // No instance data is read, so these are the package defaults.
    EXPECT_EQ(run.variable(u"TARGETDIR"), u"C:\\Program Files\\Pellion\\");
    EXPECT_EQ(run.variable(u"STARTMENU"), u"Pellion");
    EXPECT_EQ(run.variable(u"ALLUSERS"), u"TRUE");
    EXPECT_EQ(run.variable(u"DATADIR"), u"C:\\media\\data\\");
    // Only the predefined component is in the set, and it is selected.
    EXPECT_EQ(run.components.names, std::vector<std::u16string>{u"QUAV-PREDEF-COMPONENT"});
    EXPECT_EQ(run.components.states, std::vector<std::u16string>{u"TRUE"});
}

TEST(Bootstrap, NativeMaintenanceBringsBackTheInstalledInstance)
{
    InstanceRun run;
    run.cacheFolder(commonCache, installedData());
    // setup.lnk holds the previous pin list one path per line; the trailing CRLF is dropped when
    // it is read (120).
    run.files.setFile(commonCache + u"setup.lnk", "C:\\Links\\Lexwiz.lnk\r\n");
    // setup.par starts with a UTF-8 byte order mark and then holds installer property names and
    // values on alternating lines; 121 expects the mark gone and the pair kept in order.
    run.files.setFile(commonCache + u"setup.par", "\xEF\xBB\xBFINSTALLLEVEL\r\n3\r\n");
    run.nativeLogs(commonCache + productCode);
    run.machine.setIdentityFolder(localMachine, commonCache);
    // Sizes are in the component set before Bootstrap. The installed selection sums the selected
    // entries: 3980640 for the predefined one plus 500 for Tools, while Extras is deselected and
    // unsized.
    run.components.sizes = {u"QUAV-PREDEF-COMPONENT", u"3980640"};
    auto context = run.context();
    Bootstrap(context);
    EXPECT_EQ(run.variable(u"MAINTENANCE"), u"TRUE");
    EXPECT_EQ(run.variable(u"TARGETDIR"), u"D:\\Lexicon\\");
    EXPECT_EQ(run.variable(u"ALLUSERS"), u"FALSE");
    EXPECT_EQ(run.variable(u"STARTMENU"), u"Lexicon Menu");
    // The remembered value keeps $NEWLINE$ in place of its line break; it reads as CRLF only after
    // NEWLINE is defined and the text is expanded, as the next two lines show.
    EXPECT_EQ(run.variable(u"USERNOTE"), u"line one$NEWLINE$line two");
    run.environment().variables.SetVariable(u"NEWLINE", u"\r\n", u"Initialization");
    EXPECT_EQ(run.environment().variables.ExpandText(u"$USERNOTE$"), u"line one\r\nline two");
    EXPECT_EQ(run.variable(u"NATIVE_ENGINE"), u"TRUE");
    EXPECT_EQ(run.environment().bitnessMode, u"x64");
    // The remembered list is refilled from the names stored in the data file.
    EXPECT_EQ(run.remembered, std::vector<std::u16string>{u"USERNOTE"});
    EXPECT_EQ(run.components.names, (std::vector<std::u16string>{u"QUAV-PREDEF-COMPONENT", u"Tools", u"Extras"}));
    EXPECT_EQ(run.components.installedSelectionSize, 3980640 + 500);
    EXPECT_EQ(run.state.previousPinList, std::vector<std::u16string>{u"C:\\Links\\Lexwiz.lnk"});
    EXPECT_EQ(run.state.installerProperties, (std::vector<std::u16string>{u"INSTALLLEVEL", u"3"}));
    // The same revision's own logs are no old installation.
    EXPECT_EQ(run.variable(u"NATIVE_OLDLOG"), u"");
    EXPECT_EQ(run.variable(u"RECOMMENDEDUPGRADE"), u"FALSE");
}

TEST(Bootstrap, InstanceFileBesideTheEngineNamesTheInstanceAndIsNoNewInstance)
{
    InstanceRun run;
    // The cache is built from otherRevision because the instance file renames the revision to it,
    // which makes this folder the run's own cache.
    const std::u16string cache = std::u16string(commonRoot) + otherRevision + u"\\";
    // An instance.dat in the media folder holds, after a byte order mark, the product code, a
    // revision code and a title on separate lines; the expectations show the revision and title
    // replace the package's own.
    run.files.setFile(u"C:\\media\\instance.dat",
                      "\xEF\xBB\xBF" + toUtf8(productCode) + "\r\n" + toUtf8(otherRevision) + "\r\nOther Title\r\n");
    run.cacheFolder(cache, installedData());
    run.nativeLogs(cache + productCode);
    run.machine.setIdentityFolder(localMachine, cache);
    auto context = run.context();
    Bootstrap(context);
    EXPECT_EQ(run.variable(u"REVISIONCODE"), otherRevision);
    EXPECT_EQ(run.environment().identity.title, u"Other Title");
    EXPECT_EQ(run.variable(u"MAINTENANCE"), u"TRUE");
    // Unlike the decision table, where MAINTENANCE TRUE comes with NEWINSTANCE TRUE, an instance
    // named by instance.dat expects NEWINSTANCE FALSE.
    EXPECT_EQ(run.variable(u"NEWINSTANCE"), u"FALSE");
    EXPECT_EQ(run.variable(u"ENGINECACHE"), cache);
}

TEST(Bootstrap, AnotherRevisionsNativeLogsRecommendAnUpgrade)
{
    // The native evidence is the same in both passes; only LOADOLDDATA changes which values are
    // taken from the old data.
    for (const bool loadOldData : {false, true}) {
        ScriptBuilder script;
        if (loadOldData)
            script.compilerVariable("LOADOLDDATA", "true");
        InstanceRun run(script);
        // The old cache lies outside the cache roots, so only the identity key leads the bootstrap
        // to it.
        const std::u16string oldCache = u"E:\\Caches\\" + std::u16string(otherRevision) + u"\\";
        run.cacheFolder(oldCache, installedData(u"E:\\Old Lexicon\\"));
        run.files.setFile(oldCache + u"setup.lnk", "old pin\r\n");
        run.files.setFile(oldCache + u"second.dat", "");
        run.nativeLogs(oldCache + productCode);
        run.machine.setIdentityFolder(localMachine, oldCache);
        auto context = run.context();
        Bootstrap(context);
        // NATIVE_OLDLOG names the productCode log folder of the other revision's cache, and that
        // is what sets RECOMMENDEDUPGRADE.
        EXPECT_EQ(run.variable(u"NATIVE_OLDLOG"), oldCache + productCode);
        EXPECT_EQ(run.variable(u"RECOMMENDEDUPGRADE"), u"TRUE");
        EXPECT_EQ(run.variable(u"MAINTENANCE"), u"FALSE");
        // The key names another revision, so it is no cache root.
        EXPECT_EQ(run.variable(u"ENGINECACHE"), commonCache);
        // The old pin list is read in both passes, whatever LOADOLDDATA says.
        EXPECT_EQ(run.state.previousPinList, std::vector<std::u16string>{u"old pin"});
        // Target folder and remembered note come from the old data only when LOADOLDDATA is set;
        // otherwise the defaults stay.
        EXPECT_EQ(run.variable(u"TARGETDIR"), loadOldData ? u"E:\\Old Lexicon\\" : u"C:\\Program Files\\Pellion\\");
        EXPECT_EQ(run.variable(u"USERNOTE"), loadOldData ? u"line one$NEWLINE$line two" : u"");
    }
}

TEST(Bootstrap, UpgradeReadsTheOldDataOnlyWhenThePackageAsks)
{
    for (const bool loadOldData : {false, true}) {
        ScriptBuilder script;
        if (loadOldData)
            script.compilerVariable("LOADOLDDATA", "TRUE");
        InstanceRun run(script);
        const std::u16string oldCache = std::u16string(commonRoot) + otherRevision + u"\\";
        run.cacheFolder(oldCache, installedData(u"E:\\Old Lexicon\\"));
        run.machine.setIdentityFolder(localMachine, oldCache);
        // Installer state 5 with the other revision's package code gives NEEDSUPGRADE. No native
        // logs are seeded, so RECOMMENDEDUPGRADE stays FALSE.
        run.machine.productStates[productCode] = 5;
        run.machine.packageCodes[productCode] = otherRevision;
        // Tools is sized 77 before Bootstrap, while the old data says 500.
        run.components.sizes = {u"Tools", u"77"};
        auto context = run.context();
        Bootstrap(context);
        EXPECT_EQ(run.variable(u"NEEDSUPGRADE"), u"TRUE");
        EXPECT_EQ(run.variable(u"MAINTENANCE"), u"FALSE");
        EXPECT_EQ(run.variable(u"RECOMMENDEDUPGRADE"), u"FALSE");
        EXPECT_EQ(run.variable(u"TARGETDIR"), loadOldData ? u"E:\\Old Lexicon\\" : u"C:\\Program Files\\Pellion\\");
        // Old data never brings its sizes along.
        EXPECT_EQ(run.components.ComponentSize(u"Tools"), 77);
        EXPECT_EQ(std::count(run.components.sizes.begin(), run.components.sizes.end(), u"Tools"), 1);
        // Tools enters the component set only through the old data's names, so it exists only in
        // the pass that loads that data.
        EXPECT_EQ(run.components.exists(u"Tools"), loadOldData);
    }
}

TEST(CacheRoot, IdentityKeyCountsOnlyWhenItNamesThisRevision)
{
    // machineValue and userValue are the folders the identity keys name; machineFolderExists says
    // whether that machine folder is on disk; root is the expected result.
    struct Case {
        const char* what;
        const char16_t* machineValue;  // nullptr: key missing
        const char16_t* userValue;
        bool machineFolderExists;
        const char16_t* root;
    };
    // The three paths share a parent and differ only in the last level, so the rows isolate the
    // check on that level.
    const std::u16string mine = u"F:\\Mine\\" + std::u16string(revisionCode) + u"\\";
    const std::u16string lower = u"F:\\Mine\\" + lowerCase(revisionCode) + u"\\";
    const std::u16string others = u"F:\\Mine\\" + std::u16string(otherRevision) + u"\\";
    // The parent of the key's folder becomes the root only when the last level matches
    // revisionCode exactly, letter case included. A machine key still counts when its folder is
    // gone, unless a user key is present; a user key of another revision then sends the result to
    // userRoot.
    const Case cases[] = {
        {"no key", nullptr, nullptr, false, userRoot},
        {"machine key of this revision", mine.c_str(), nullptr, true, u"F:\\Mine\\"},
        {"machine key, folder gone, no user key", mine.c_str(), nullptr, false, u"F:\\Mine\\"},
        {"machine key, folder gone, user key of another revision", mine.c_str(), others.c_str(), false, userRoot},
        {"machine key of another revision", others.c_str(), nullptr, true, userRoot},
        {"revision in other letter case", lower.c_str(), nullptr, true, userRoot},
        {"user key of this revision", nullptr, mine.c_str(), false, u"F:\\Mine\\"},
    };
    for (const Case& c : cases) {
        InstanceRun run;
        if (c.machineValue)
            run.machine.setIdentityFolder(localMachine, c.machineValue);
        if (c.userValue)
            run.machine.setIdentityFolder(currentUser, c.userValue);
        if (c.machineFolderExists)
            run.files.addFolder(c.machineValue);
        auto context = run.context();
        // With the flag false and no usable key, the per-user root is returned (first row); 238
        // shows the flag true giving the all-users root.
        EXPECT_EQ(CacheRoot(context.site(), false), c.root) << c.what;
    }
}

TEST(CacheRoot, OverrideThenApplicationDataFallbacks)
{
    InstanceRun run;
    auto context = run.context();
    // The override wins and gets a trailing backslash added.
    run.environment().variables.SetVariable(u"OVERRIDECACHE", u"G:\\Cache", u"Test");
    EXPECT_EQ(CacheRoot(context.site(), true), u"G:\\Cache\\");
    // An empty override counts as none, so the all-users root comes back.
    run.environment().variables.SetVariable(u"OVERRIDECACHE", u"", u"Test");
    EXPECT_EQ(CacheRoot(context.site(), true), commonRoot);
    // With local application data gone, the per-user root falls back to the roaming folder, and
    // then to an Application Data folder under the profile.
    run.machine.folders.erase(ShellFolder::localAppData);
    EXPECT_EQ(CacheRoot(context.site(), false), u"C:\\Users\\ada\\AppData\\Roaming\\");
    run.machine.folders.erase(ShellFolder::roamingAppData);
    EXPECT_EQ(CacheRoot(context.site(), false), u"C:\\Users\\ada\\Application Data\\");
}

TEST(CacheForAllUsers, PerUserDataFileSelectsThePerUserRoot)
{
    InstanceRun run;
    auto context = run.context();
    const std::u16string msiFile = u"C:\\Temp\\oxa1\\setup.msi";
    // The answer is true until the per-user root holds this revision's setup.dat, and true again
    // once the folder the msi lies in is itself prepared as a cache folder.
    EXPECT_TRUE(CacheForAllUsers(context.site(), msiFile, revisionCode));
    run.files.setFile(std::u16string(userRoot) + revisionCode + u"\\setup.dat", "");
    EXPECT_FALSE(CacheForAllUsers(context.site(), msiFile, revisionCode));
    run.cacheFolder(u"C:\\Temp\\oxa1\\", "");
    EXPECT_TRUE(CacheForAllUsers(context.site(), msiFile, revisionCode));
}

TEST(FindCachedSetup, NeedsTheArchiveLibraryAndTheCompanionFiles)
{
    MemoryFileSystem files;
    // An empty folder gives no result, which the optional-like return shows as false.
    EXPECT_FALSE(FindCachedSetup(files, u"C:\\Cache"));
    files.setFile(u"C:\\Cache\\a.dat", "");
    files.setFile(u"C:\\Cache\\b.dat", "");
    files.setFile(u"C:\\Cache\\b.exe", "");
    files.setFile(u"C:\\Cache\\b.res", "");
    files.setFile(u"C:\\Cache\\b.par", "");
    // Data files with all their companions are not enough while oxa.lib is missing.
    EXPECT_FALSE(FindCachedSetup(files, u"C:\\Cache"));
    files.setFile(u"C:\\Cache\\oxa.lib", "");
    // a.dat has no companion files, so b.dat is chosen; the result is joined to the folder with
    // one backslash even though the folder was given without one.
    EXPECT_EQ(FindCachedSetup(files, u"C:\\Cache"), u"C:\\Cache\\b.dat");
}

TEST(ReadInstanceData, MissingFileFallsBackToTheCachedSetupOfItsFolder)
{
    InstanceRun run;
    run.cacheFolder(u"C:\\Cache\\", installedData());
    auto context = run.context();
    // other.dat does not exist. The plain read falls back to the cached setup data of the same
    // folder, so TARGETDIR comes from installedData.
    ReadInstanceData(context, u"C:\\Cache\\other.dat", false, false);
    EXPECT_EQ(run.variable(u"TARGETDIR"), u"D:\\Lexicon\\");
    InstanceRun merged;
    merged.cacheFolder(u"C:\\Cache\\", installedData());
    auto mergeContext = merged.context();
    // The same read in merge mode has no fallback and leaves TARGETDIR empty.
    ReadInstanceData(mergeContext, u"C:\\Cache\\other.dat", true, false);
    EXPECT_EQ(merged.variable(u"TARGETDIR"), u"");
}

TEST(ReadInstanceData, MergeTakesStatesOfDefinedComponentsAndReplacesTheSets)
{
    InstanceRun run;
    // Defined names keep their own case: the lower-case tools is matched by the file's Tools, and
    // the expectations keep the defined spelling.
    run.components.DefineComponent(u"tools", u"", false);
    run.components.DefineComponent(u"Extras", u"", true);
    run.components.DefineComponent(u"Docs", u"", true);
    run.components.hidden = {u"Docs"};
    run.components.sizes = {u"Docs", u"9"};
    InstanceDataContent content;
    // Unknown is not a defined component, so it is ignored. Tools occurs twice, and only its later
    // state counts.
    content.lists[componentNamesList] = {u"Tools", u"Extras", u"Unknown", u"Tools"};
    content.lists[componentStatesList] = {u"FALSE", u"FALSE", u"TRUE", u"TRUE"};
    content.lists[deletedComponentsList] = {u"Extras"};
    content.lists[choiceComponentsList] = {u"Tools"};
    content.lists[componentSizesList] = {u"Tools", u"1000"};
    content.targetDir = u"X:\\";
    content.remembered = {{u"NOTE", u"kept"}};
    run.files.setFile(u"C:\\sel.dat", formatInstanceData(content));
    auto context = run.context();
    ReadInstanceData(context, u"C:\\sel.dat", true, false);
    // Merging keeps the defined names in their order and adds none.
    EXPECT_EQ(run.components.names, (std::vector<std::u16string>{u"tools", u"Extras", u"Docs"}));
    // The later row of a name that occurs twice wins.
    EXPECT_EQ(run.components.states, (std::vector<std::u16string>{u"TRUE", u"FALSE", u"TRUE"}));
    // The deleted, hidden and fixed sets are replaced by the file's lists. Hidden ends up empty
    // because the file lists none, and the choice list becomes the fixed set as spelled in the
    // file.
    EXPECT_EQ(run.components.deleted, std::vector<std::u16string>{u"Extras"});
    EXPECT_TRUE(run.components.hidden.empty());
    EXPECT_EQ(run.components.fixed, std::vector<std::u16string>{u"Tools"});
    // Sizes are not taken from the file: Docs 9 stays and Tools 1000 is not added.
    EXPECT_EQ(run.components.sizes, (std::vector<std::u16string>{u"Docs", u"9"}));
    EXPECT_EQ(run.variable(u"TARGETDIR"), u"X:\\");
    EXPECT_EQ(run.variable(u"NOTE"), u"kept");
    EXPECT_EQ(run.remembered, std::vector<std::u16string>{u"NOTE"});
}

TEST(ReadInstanceData, FileCutShortLeavesTheRestAsItWas)
{
    InstanceRun run;
    run.components.DefineComponent(u"Keep", u"", true);
    run.environment().variables.SetVariable(u"TARGETDIR", u"C:\\Before\\", u"Test");
    run.environment().variables.SetVariable(u"ALLUSERS", u"TRUE", u"Test");
    // Names, states and the deleted list are whole; the hidden list never ends.
    run.files.setFile(u"C:\\cut.dat", "New\r\nOther\r\n$\r\nFALSE\r\n$\r\nOther\r\n$\r\nNew\r\n");
    auto context = run.context();
    ReadInstanceData(context, u"C:\\cut.dat", false, false);
    // A non-merge read appends the file's names after the ones already defined.
    EXPECT_EQ(run.components.names, (std::vector<std::u16string>{u"Keep", u"New", u"Other"}));
    // A state list shorter than its names list does not shift the states.
    EXPECT_EQ(run.components.states, (std::vector<std::u16string>{u"TRUE", u"FALSE", u"FALSE"}));
    EXPECT_EQ(run.components.deleted, std::vector<std::u16string>{u"Other"});
    // The unterminated hidden list is dropped, and everything after it in the file format, such as
    // TARGETDIR and ALLUSERS, keeps its earlier value.
    EXPECT_TRUE(run.components.hidden.empty());
    EXPECT_EQ(run.variable(u"TARGETDIR"), u"C:\\Before\\");
    EXPECT_EQ(run.variable(u"ALLUSERS"), u"TRUE");
}

TEST(WriteInstanceData, FullWriteThenReadGivesTheSameRun)
{
    InstanceRun run;
    run.components.DefineComponent(u"Tools", u"", true);
    run.components.setSize(u"Tools", 42);
    run.components.setVisible(u"Tools", false);
    run.remembered = {u"NOTE"};
    EngineVariables& variables = run.environment().variables;
    variables.SetVariable(u"NOTE", u"a\r\nb", u"Test");
    variables.SetVariable(u"TARGETDIR", u"C:\\T\\", u"Test");
    run.environment().bitnessMode = u"x64";
    auto context = run.context();
    // The last argument true asks for a full write, so lists, target folder and pairs are all
    // written.
    WriteInstanceData(context, u"C:\\out.dat", true, true);
    const InstanceDataFile file = parseInstanceData(*run.files.file(u"C:\\out.dat"));
    EXPECT_EQ(*file.lists[componentNamesList], std::vector<std::u16string>{u"Tools"});
    // setVisible(false) puts Tools in the hidden list.
    EXPECT_EQ(*file.lists[hiddenComponentsList], std::vector<std::u16string>{u"Tools"});
    EXPECT_EQ(*file.lists[componentSizesList], (std::vector<std::u16string>{u"Tools", u"42"}));
    EXPECT_EQ(file.targetDir, u"C:\\T\\");
    // The stored note's CRLF is written as $NEWLINE$, the same form the readers produce.
    EXPECT_EQ(file.pairs.front(), NamedValue(u"NOTE", u"a$NEWLINE$b"));

    InstanceRun again;
    again.files.setFile(u"C:\\out.dat", *run.files.file(u"C:\\out.dat"));
    auto againContext = again.context();
    // A fresh run reading the written file gets the note, the bitness mode and the remembered
    // names back.
    ReadInstanceData(againContext, u"C:\\out.dat", false, false);
    again.environment().variables.SetVariable(u"NEWLINE", u"\r\n", u"Initialization");
    EXPECT_EQ(again.environment().variables.ExpandText(u"$NOTE$"), u"a\r\nb");
    EXPECT_EQ(again.environment().bitnessMode, u"x64");
    EXPECT_EQ(again.remembered, std::vector<std::u16string>{u"NOTE"});
}

TEST(WriteInstanceData, UpdateOfAMissingOrShortFileWritesNothing)
{
    InstanceRun run;
    run.remembered = {u"NOTE"};
    auto context = run.context();
    // An update, with the last argument false, needs an existing file, so a missing one is not
    // created and no temporary file with an extra .dat suffix is left.
    WriteInstanceData(context, u"C:\\missing.dat", false, false);
    EXPECT_FALSE(run.files.file(u"C:\\missing.dat"));
    EXPECT_FALSE(run.files.file(u"C:\\missing.dat.dat"));
    // This file ends after names and states, so an update finds nothing to rewrite and leaves the
    // content byte for byte.
    const std::string shortFile = "A\r\n$\r\nTRUE\r\n$\r\n";
    run.files.setFile(u"C:\\short.dat", shortFile);
    WriteInstanceData(context, u"C:\\short.dat", false, false);
    EXPECT_EQ(run.files.file(u"C:\\short.dat"), shortFile);
    EXPECT_FALSE(run.files.file(u"C:\\short.dat.dat"));
}

TEST(CacheInstanceData, WritesOnlyWithRememberedVariables)
{
    InstanceRun run;
    auto context = run.context();
    // With no remembered variables no data file is written, yet the cache folder is still marked
    // hidden.
    CacheInstanceData(context, true);
    EXPECT_FALSE(run.files.file(commonCache + u"setup.dat"));
    EXPECT_EQ(run.machine.hidden, std::vector<std::u16string>{commonCache});

    run.remembered = {u"NOTE"};
    run.environment().variables.SetVariable(u"NOTE", u"fresh", u"Test");
    // Once a file exists and a variable is remembered, only the pairs are refreshed; the target
    // folder in the file stays that of installedData.
    run.files.setFile(commonCache + u"setup.dat", installedData());
    CacheInstanceData(context, true);
    const InstanceDataFile updated = parseInstanceData(*run.files.file(commonCache + u"setup.dat"));
    EXPECT_EQ(updated.targetDir, u"D:\\Lexicon\\");
    EXPECT_EQ(updated.pairs.front(), NamedValue(u"NOTE", u"fresh"));

    // After registration in this run the write is full, so the changed TARGETDIR reaches the file.
    run.state.registeredThisRun = true;
    run.environment().variables.SetVariable(u"TARGETDIR", u"C:\\New\\", u"Test");
    CacheInstanceData(context, true);
    EXPECT_EQ(parseInstanceData(*run.files.file(commonCache + u"setup.dat")).targetDir, u"C:\\New\\");

    // A discarded cache is not written again even though its data file is gone.
    run.state.cacheDiscarded = true;
    run.files.remove(commonCache + u"setup.dat");
    CacheInstanceData(context, true);
    EXPECT_FALSE(run.files.file(commonCache + u"setup.dat"));
}

TEST(CacheInstanceData, AProductNeverInstalledGetsNoCacheFolder)
{
    // Remembered variables alone refresh an existing data file; they do not
    // leave an empty cache folder behind.
    InstanceRun run;
    auto context = run.context();
    run.remembered = {u"NOTE"};
    run.environment().variables.SetVariable(u"NOTE", u"kept", u"Test");
    CacheInstanceData(context, true);
    // Without an existing data file there is nothing to refresh, so the cache folder is never
    // created.
    EXPECT_EQ(run.files.entryInfo(commonCache).kind, EntryKind::missing);
}

TEST(CacheInstanceData, MediaModeTwoRemovesMediaBlocksButTheOfflineFolder)
{
    // CACHESOURCES unset, FALSE and TRUE: media blocks are expected to survive only with FALSE, so
    // an unset value behaves like TRUE.
    for (const char* cacheSources : {"", "FALSE", "TRUE"}) {
        ScriptBuilder script;
        if (*cacheSources)
            script.compilerVariable("CACHESOURCES", cacheSources);
        InstanceRun run(script);
        run.run.package.mediaMode = 2;
        run.files.setFile(commonCache + u"OFFLINE\\a.7zip", "");
        run.files.setFile(commonCache + u"Block1\\b.7zip", "");
        run.files.setFile(commonCache + u"setup.dat", "");
        auto context = run.context();
        CacheInstanceData(context, true);
        const bool kept = std::string(cacheSources) == "FALSE";
        EXPECT_EQ(run.files.file(commonCache + u"Block1\\b.7zip").has_value(), kept) << cacheSources;
        // The OFFLINE folder and the data file stay in every pass; only block folders such as
        // Block1 go.
        EXPECT_TRUE(run.files.file(commonCache + u"OFFLINE\\a.7zip")) << cacheSources;
        EXPECT_TRUE(run.files.file(commonCache + u"setup.dat")) << cacheSources;
    }
}

TEST(ApplyCacheOverride, CreatableFolderRunsTheBootstrapThereAndTidiesUp)
{
    InstanceRun run;
    // Only the drive root exists, so the override must create H:\New and H:\New\Cache itself.
    run.files.addFolder(u"H:\\");
    EngineVariables& variables = run.environment().variables;
    auto context = run.context();
    Bootstrap(context);
    variables.SetVariable(u"OVERRIDECACHE", u"H:\\New\\Cache", u"Test");
    ApplyCacheOverride(context);
    // A trailing backslash is added to the stored override, and ENGINECACHE becomes the override
    // plus this revision's folder.
    EXPECT_EQ(run.variable(u"OVERRIDECACHE"), u"H:\\New\\Cache\\");
    EXPECT_EQ(run.variable(u"ENGINECACHE"), u"H:\\New\\Cache\\" + std::u16string(revisionCode) + u"\\");
    // lastCacheOverride records the value applied, and that is how the next call sees it
    // unchanged.
    EXPECT_EQ(run.state.lastCacheOverride, u"H:\\New\\Cache\\");
    // The levels created to run the bootstrap there are removed again afterwards.
    EXPECT_EQ(run.files.entryInfo(u"H:\\New").kind, EntryKind::missing);
    // Unchanged since: nothing runs again.
    variables.SetVariable(u"ENGINECACHE", u"marker", u"Test");
    ApplyCacheOverride(context);
    EXPECT_EQ(run.variable(u"ENGINECACHE"), u"marker");
}

TEST(ApplyCacheOverride, FolderThatCannotBeCreatedEmptiesTheOverride)
{
    InstanceRun run;
    // Q: is refused, so the folder cannot be made.
    run.machine.uncreatable = {u"Q:"};
    EngineVariables& variables = run.environment().variables;
    auto context = run.context();
    Bootstrap(context);
    variables.SetVariable(u"OVERRIDECACHE", u"Q:\\Cache", u"Test");
    ApplyCacheOverride(context);
    // On failure the override is emptied and not recorded, and the cache stays at commonCache.
    EXPECT_EQ(run.variable(u"OVERRIDECACHE"), u"");
    EXPECT_EQ(run.variable(u"ENGINECACHE"), commonCache);
    EXPECT_EQ(run.state.lastCacheOverride, u"");
}

TEST(RefreshEngineCache, FollowsAllUsersAndReadsThePatchedProductsEntry)
{
    InstanceRun run;
    EngineVariables& variables = run.environment().variables;
    auto context = run.context();
    variables.SetVariable(u"ALLUSERS", u"FALSE", u"Test");
    RefreshEngineCache(context);
    // ALLUSERS FALSE moves the cache to the per-user root.
    EXPECT_EQ(run.variable(u"ENGINECACHE"), std::u16string(userRoot) + revisionCode + u"\\");

    // In media mode 3 the cache is taken from the uninstall entry named after TITLE; here it is
    // under the current user's key.
    run.run.package.mediaMode = 3;
    variables.SetVariable(u"TITLE", u"Lexicon", u"Test");
    run.machine.setValue(currentUser, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lexicon",
                         u"UninstallString", u"\"C:\\Cache\\{OLD}\\setup.exe\" REMOVE=TRUE MODIFY=FALSE");
    RefreshEngineCache(context);
    // The quoted executable path is taken from UninstallString without its arguments, and its
    // folder becomes ENGINECACHE.
    EXPECT_EQ(run.variable(u"UNINSTALLLINK"), u"C:\\Cache\\{OLD}\\setup.exe");
    EXPECT_EQ(run.variable(u"ENGINECACHE"), u"C:\\Cache\\{OLD}\\");
}

// A patch run of "Lexicon", installed for all users under another revision
// whose cache folder (returned) holds its instance data.
std::u16string installedPatchTarget(InstanceRun& run)
{
    // Same lookup as at 481, but under the machine key, pointing at the other revision's folder
    // under the all-users root.
    run.run.package.mediaMode = 3;
    run.environment().variables.SetVariable(u"TITLE", u"Lexicon", u"Test");
    const std::u16string installed = std::u16string(commonRoot) + otherRevision + u"\\";
    run.machine.setValue(localMachine, u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lexicon",
                         u"UninstallString", u"\"" + installed + u"setup.exe\" REMOVE=TRUE MODIFY=FALSE");
    run.cacheFolder(installed, installedData());
    return installed;
}

// Before every statement: the registry and the shell are asked again only
// when something the answer depends on changed, and a script cannot keep its
// own value in either variable.
TEST(RefreshEngineCache, AsksTheMachineOnlyWhenItsInputsChange)
{
    // The first refresh asks the machine; the query count after it is the baseline for the rest.
    InstanceRun run;
    EngineVariables& variables = run.environment().variables;
    auto context = run.context();
    variables.SetVariable(u"ALLUSERS", u"TRUE", u"Test");
    RefreshEngineCache(context);
    EXPECT_EQ(run.variable(u"ENGINECACHE"), commonCache);
    const std::u16string link = run.variable(u"UNINSTALLLINK");
    EXPECT_TRUE(link.starts_with(commonCache)) << toUtf8(link);
    const int asked = run.machine.queries;
    // A hundred refreshes with unchanged inputs must not raise the query count.
    for (int i = 0; i < 100; ++i)
        RefreshEngineCache(context);
    EXPECT_EQ(run.machine.queries, asked);

    // A script value in ENGINECACHE, or a deleted UNINSTALLLINK, is put back from the stored
    // answer without asking again.
    variables.SetVariable(u"ENGINECACHE", u"C:\\Mine\\", u"Test");
    variables.DeleteVariable(u"UNINSTALLLINK");
    RefreshEngineCache(context);
    EXPECT_EQ(run.variable(u"ENGINECACHE"), commonCache);
    EXPECT_EQ(run.variable(u"UNINSTALLLINK"), link);
    EXPECT_EQ(run.machine.queries, asked);

    // Changing ALLUSERS is an input change, so the machine is queried again and the per-user cache
    // is chosen.
    variables.SetVariable(u"ALLUSERS", u"FALSE", u"Test");
    RefreshEngineCache(context);
    EXPECT_GT(run.machine.queries, asked);
    EXPECT_EQ(run.variable(u"ENGINECACHE"), std::u16string(userRoot) + revisionCode + u"\\");
}

TEST(ReadPatchIdentity, ReadsTheInstalledRevisionsCacheAndKeepsTheRevisionCode)
{
    InstanceRun run;
    const std::u16string installed = installedPatchTarget(run);
    // Tools is selected in the installed data, so the installed selection is its 500 alone.
    run.components.sizes = {u"Tools", u"500"};
    auto context = run.context();
    ReadPatchIdentity(context);
    // patchCacheName is the installed revision's folder name, while the run's own revision code
    // stays unchanged.
    EXPECT_EQ(run.state.patchCacheName, otherRevision);
    EXPECT_EQ(run.environment().identity.revisionCode, revisionCode);
    EXPECT_EQ(run.variable(u"TARGETDIR"), u"D:\\Lexicon\\");
    EXPECT_EQ(run.components.installedSelectionSize, 500);
}


// A package without a usable revision code (or an "instance.dat" with a blank
// second line) names no cache folder: the cache root beside it holds other
// products' caches and must come through a whole run untouched.
TEST(CacheWork, AnUnusableCacheNameLeavesTheCacheRootAlone)
{
    // None of these can serve as a single folder name: empty, dot forms, path separators, a drive,
    // or a trailing space.
    const char16_t* const names[] = {u"", u".", u"..", u"...", u"a\\b", u"..\\..", u"C:", u"trailing "};
    for (const char16_t* name : names) {
        ScriptBuilder script;
        // CACHESOURCES TRUE with media mode 2 is the setting under which 419 removes media blocks,
        // so a cache root taken for a cache folder would be emptied.
        script.compilerVariable("CACHESOURCES", "TRUE");
        InstanceRun run(script);
        run.run.package.mediaMode = 2;
        run.run.package.revisionCode = name;
        run.environment().identity.revisionCode = name;
        // Another product's data and an OFFLINE folder directly under the root must come through
        // unchanged.
        run.files.setFile(std::u16string(commonRoot) + u"OtherProduct\\setup.dat", "other");
        run.files.setFile(std::u16string(commonRoot) + u"OFFLINE\\a.7zip", "");
        run.remembered = {u"NOTE"};
        run.environment().variables.SetVariable(u"NOTE", u"kept", u"Test");
        auto context = run.context();
        Bootstrap(context);
        // An ALLUSERS change later in the script recomputes the cache.
        run.environment().variables.SetVariable(u"ALLUSERS", u"FALSE", u"Test");
        RefreshEngineCache(context);
        run.state.registeredThisRun = true;
        CacheInstanceData(context, true);
        const std::u16string what(name);
        EXPECT_EQ(run.variable(u"ENGINECACHE"), u"") << toUtf8(what);
        EXPECT_EQ(run.variable(u"UNINSTALLLINK"), u"") << toUtf8(what);
        EXPECT_EQ(run.files.file(std::u16string(commonRoot) + u"OtherProduct\\setup.dat"), "other") << toUtf8(what);
        // No tree removed, nothing hidden or compressed, and no file changed, for every name.
        EXPECT_TRUE(run.machine.removedTrees.empty()) << toUtf8(what);
        EXPECT_TRUE(run.machine.hidden.empty()) << toUtf8(what);
        EXPECT_TRUE(run.machine.compressed.empty()) << toUtf8(what);
        EXPECT_TRUE(run.files.changed.empty()) << toUtf8(what);
    }
}

// A patch of a product that is not installed finds no cached revision; the
// cache root must not become hidden or lose its compression.
TEST(CacheWork, APatchRunWithoutAnInstalledProductLeavesTheCacheRootAlone)
{
    InstanceRun run;
    run.run.package.mediaMode = 3;
    run.environment().variables.SetVariable(u"TITLE", u"Lexicon", u"Test");
    run.remembered = {u"NOTE"};
    auto context = run.context();
    // There is no uninstall entry for TITLE, so no installed revision is found.
    ReadPatchIdentity(context);
    run.state.registeredThisRun = true;
    CacheInstanceData(context, true);
    // The empty patchCacheName goes with the root being neither hidden, compressed nor written,
    // even with registration and a remembered name.
    EXPECT_EQ(run.state.patchCacheName, u"");
    EXPECT_TRUE(run.machine.hidden.empty());
    EXPECT_TRUE(run.machine.compressed.empty());
    EXPECT_TRUE(run.files.changed.empty());
}

TEST(ReadPatchIdentity, TheSetupLanguageComesFromTheInstalledRevisionsCacheFolder)
{
    InstanceRun run;
    const std::u16string installed = installedPatchTarget(run);
    auto context = run.context();
    Bootstrap(context);
    // Bootstrap alone leaves this revision's folder; the patch identity then moves
    // productCacheFolder to the installed revision's folder.
    EXPECT_EQ(run.environment().productCacheFolder, commonCache);
    ReadPatchIdentity(context);
    EXPECT_EQ(run.environment().productCacheFolder, installed);
}

// Folder levels start below the root: a share, a drive and the "\\?\" forms
// are never created (Windows refuses them), so an override on any of them works.
TEST(ApplyCacheOverride, SharesDrivesAndLongFormsCreateOnlyTheLevelsBelowTheirRoot)
{
    // created is the first level below the root that the override has to make; after the bootstrap
    // it must be gone again.
    struct Case {
        const char16_t* requested;
        const char16_t* created;  // the first level the override creates
    };
    const Case cases[] = {
        {u"\\\\vault\\share\\Cache\\Sub", u"\\\\vault\\share\\Cache"},
        {u"\\\\vault\\share\\\\Cache", u"\\\\vault\\share\\Cache"},
        {u"\\\\?\\UNC\\vault\\share\\Cache", u"\\\\?\\UNC\\vault\\share\\Cache"},
        {u"\\\\?\\H:\\Cache", u"\\\\?\\H:\\Cache"},
        {u"H:\\Cache", u"H:\\Cache"},
    };
    for (const auto& c : cases) {
        InstanceRun run;
        // The share and drive roots exist beforehand in both spellings, so only the levels below
        // them need creating.
        run.files.addFolder(u"\\\\vault\\share");
        run.files.addFolder(u"\\\\?\\UNC\\vault\\share");
        run.files.addFolder(u"H:\\");
        run.files.addFolder(u"\\\\?\\H:\\");
        EngineVariables& variables = run.environment().variables;
        auto context = run.context();
        Bootstrap(context);
        variables.SetVariable(u"OVERRIDECACHE", c.requested, u"Test");
        ApplyCacheOverride(context);
        const std::string what = toUtf8(c.requested);
        // A non-empty override shows the creation succeeded for each form.
        EXPECT_NE(run.variable(u"OVERRIDECACHE"), u"") << what;
        EXPECT_TRUE(run.variable(u"ENGINECACHE").ends_with(std::u16string(revisionCode) + u"\\")) << what;
        // The levels made for the bootstrap are gone again.
        EXPECT_EQ(run.files.entryInfo(c.created).kind, EntryKind::missing) << what;
    }
}

// The fake answers as Windows does, so a wrong path cannot pass here and fail there.
TEST(FakeFileSystem, FollowsWindowsPathRules)
{
    InstanceRun run;
    run.files.setFile(u"C:\\Data\\a.txt", "a");
    // A doubled backslash inside a path finds the same file or folder.
    EXPECT_EQ(run.files.file(u"C:\\Data\\\\a.txt"), "a");
    EXPECT_EQ(run.files.entryInfo(u"C:\\\\Data").kind, EntryKind::folder);
    run.files.setFile(u"\\\\vault\\share\\x.txt", "x");
    // A share path is incomplete until it names both server and share.
    for (const char16_t* incomplete : {u"\\\\", u"\\\\vault", u"\\\\vault\\"})
        EXPECT_EQ(run.files.entryInfo(incomplete).kind, EntryKind::missing) << toUtf8(incomplete);
    EXPECT_EQ(run.files.entryInfo(u"\\\\vault\\share").kind, EntryKind::folder);
    // Roots and incomplete shares are refused, and so is a path on Q:, where no folder exists.
    for (const char16_t* refused : {u"\\", u"\\\\", u"\\\\vault\\", u"C:\\", u"Q:\\Missing\\Deeper"})
        EXPECT_FALSE(run.machine.createFolder(refused)) << toUtf8(refused);
    EXPECT_TRUE(run.machine.createFolder(u"C:\\Data\\New"));
}

// The data file is an installed instance's only record: a write that fails
// at any step leaves the old one whole and no temporary file beside it.
TEST(WriteInstanceData, AFailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    // Both write modes are tried, each failing either at the temporary write or at the final
    // replace.
    for (const bool full : {true, false}) {
        for (const bool failAtReplace : {false, true}) {
            InstanceRun run;
            const std::u16string dataFile = commonCache + u"setup.dat";
            run.files.setFile(dataFile, installedData());
            run.remembered = {u"NOTE"};
            run.environment().variables.SetVariable(u"NOTE", u"new", u"Test");
            // Exactly one step fails in each pass: the file write or the replace.
            run.files.failWrite = !failAtReplace;
            run.machine.failReplace = failAtReplace;
            auto context = run.context();
            WriteInstanceData(context, dataFile, false, full);
            EXPECT_EQ(run.files.file(dataFile), installedData()) << full << failAtReplace;
            // The folder ends up with setup.dat alone, so no temporary file is left behind.
            EXPECT_EQ(run.files.fileNames(commonCache), std::vector<std::u16string>{u"setup.dat"})
                << full << failAtReplace;
        }
    }
}

// Sizes come from the script; absurd ones must wrap, not overflow.
TEST(Bootstrap, InstalledSizeOfAbsurdComponentSizesWraps)
{
    InstanceDataContent content;
    content.lists[componentNamesList] = {u"A", u"B"};
    content.lists[componentStatesList] = {u"TRUE", u"TRUE"};
    // Each size is 9223372036854775807, i.e. 2^63−1, and both components are selected.
    content.lists[componentSizesList] = {u"A", u"9223372036854775807", u"B", u"9223372036854775807"};
    InstanceRun run;
    run.cacheFolder(commonCache, formatInstanceData(content));
    run.nativeLogs(commonCache + productCode);
    run.machine.setIdentityFolder(localMachine, commonCache);
    auto context = run.context();
    Bootstrap(context);
    EXPECT_EQ(run.variable(u"MAINTENANCE"), u"TRUE");
    // The sum is 2^64−2, which wraps in a signed 64-bit total to −2.
    EXPECT_EQ(run.components.installedSelectionSize, -2);
}

}  // namespace
}  // namespace pellion::testing
