// The native engine end to end on the host: scripts record installation
// statements, "Apply Changes" carries them out on an in-memory machine, and
// uninstall and rollback replay the logs on disk. Every fault case ends with
// the machine compared to a snapshot taken before the installation.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "command_fixture.h"
#include "common/comma_text.h"
#include "common/letter_case.h"
#include "common/numbers.h"
#include "common/text.h"
#include "engine/commands/install_commands.h"
#include "engine/install/native/native_paths.h"
#include "engine/install/native/undo_log.h"
#include "engine/script/validation.h"
#include "fake_machine.h"

using namespace pellion;
using namespace pellion::testing;

namespace {

const std::u16string media = u"D:\\setup\\data\\";

// A run over the fake machine with the logs in the run's temporary folder.
struct NativeRun {
    // Points the command's services at the given machine and at this object's own worker and
    // prompt members, so the command holds pointers into this NativeRun. A NativeRun must
    // therefore outlive its run(), and a copy would still point at the original's members. Log
    // records go to the command's own default record store.
    explicit NativeRun(const ScriptBuilder& script, FakeMachine& machine, bool silent = true) : command(script)
    {
        command.services.machine = &machine;
        command.services.workers = &workers;
        command.services.prompts = &prompts;
        command.services.logRecords = &command.services.defaultLogRecords;
        command.script.settings.mediaDir = media;
        // Runs are silent unless a test passes false. The overwrite, no-to-all and maintenance
        // tests pass false so that the engine's questions reach the prompts member or the
        // chooseFolder callback.
        command.script.settings.silent = silent;
    }
    // Returns itself, so a run can be built and carried out in one expression, as in
    // NativeRun(script, machine).run().
    NativeRun& run()
    {
        command.run();
        return *this;
    }
    std::u16string variable(const char16_t* name) const { return command.variable(name); }

    // Each question is recorded as "caption: text" and gets the next queued answer, or no once the
    // queue is empty. The third argument is ignored. Tests compare asked.size() with the number of
    // questions they expect.
    struct Prompts : NativePrompts {
        std::vector<PromptAnswer> answers;
        std::vector<std::u16string> asked;
        PromptAnswer ask(std::u16string_view caption, std::u16string_view text, bool) override
        {
            asked.push_back(std::u16string(caption) + u": " + std::u16string(text));
            if (answers.empty())
                return PromptAnswer::no;
            const PromptAnswer answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        }
    } prompts;
    // Requests a cancel once the worker has checked for one this many times.
    struct CancellingHost : WorkerHost {
        // A value of -1 turns cancelling off. Checks count from zero, so 0 cancels at the first
        // wait check and 2 at the third. The equality can hold only once per call, so the variable
        // is set at most once per worker run.
        int cancelAfter = -1;
        // Must point at the script's variables whenever cancelAfter is 0 or more, because the
        // counting callback dereferences it without a check.
        EngineVariables* variables = nullptr;
        void run(const std::function<void(WorkerSignals&)>& work, const std::function<bool()>& whileWaiting,
                 bool silent) override
        {
            // A fresh counter for each call, so the countdown starts again for every worker run
            // the engine starts.
            int checks = 0;
            const std::function<bool()> counting = [&]() {
                if (cancelAfter >= 0 && checks++ == cancelAfter)
                    variables->SetVariable(u"QUAV_IsCancelled", u"TRUE", u"Test");
                return whileWaiting();
            };
            // The work itself runs inline and synchronously. Only the wait callback is wrapped, so
            // cancels arrive exactly at the engine's own cancellation checks.
            InlineWorkerHost().run(work, counting, silent);
        }
    } workers;
    CommandRun command;
};

// Forms "<run folder>logs/<name>". The NATIVE_LOGGING variable, readLogSet and UndoLog::useBase
// all take this base, and the four log files append suffixes such as ".native.data.log" to it. The
// probe runs elsewhere exist only to supply a folder.
std::string logBase(const CommandRun& run, const std::string& name = "product")
{
    return run.folder + "logs/" + name;
}

// The statements that make the logs live at `base` and install natively.
ScriptBuilder nativeScript(const std::string& base, bool deferred)
{
    std::filesystem::create_directories(std::filesystem::path(base).parent_path());
    ScriptBuilder script;
    // Three settings: the native engine is on, statements either wait for Apply Changes or run as
    // they come, and the logs are kept at the given base.
    script.add("Set Variable", {"NATIVE_ENGINE", "TRUE"})
        .add("Set Variable", {"DELAYUNTIL_APPLYCHANGES", deferred ? "TRUE" : "FALSE"})
        .add("Set Variable", {"NATIVE_LOGGING", base});
    return script;
}

ScriptBuilder& installFiles(ScriptBuilder& script, const std::string& target, const std::string& header,
                            std::vector<std::pair<std::string, std::string>> files, bool shared = false)
{
    // The third parameter is the target folder, which validation requires. The tenth parameter
    // marks the files as shared, which the shared-file test shows are counted under sharedDllsKey.
    // header() names the header ("6A") and gives pairs of a source path below the media folder and
    // a subfolder of the target. An empty subfolder puts the file straight into the target.
    return script
        .add("Install Files", {"", "", target, "FALSE", "FALSE", "FALSE", "FALSE", "", "FALSE", shared ? "TRUE" : "FALSE",
                               "FALSE", "FALSE"})
        .header(header, std::move(files));
}

ScriptBuilder& applyChanges(ScriptBuilder& script, bool install, bool uninstall)
{
    // The outcome goes to RESULT. These tests see COMPLETE, CANCEL or REBOOT. The last two
    // parameters choose whether recorded installation steps are carried out and whether the logged
    // installation is removed.
    return script.add("Apply Changes", {"", "RESULT", install ? "TRUE" : "FALSE", uninstall ? "TRUE" : "FALSE"});
}

// Three sources under header 6A, each with time 200: app.exe in F1, and help.chm and readme.txt in
// F2. Their contents ("program" and so on) let tests tell a copied file from an old one.
void payload(FakeMachine& machine)
{
    machine.addFile(media + u"OFFLINE\\6A\\F1\\app.exe", "program", 200);
    machine.addFile(media + u"OFFLINE\\6A\\F2\\help.chm", "help", 200);
    machine.addFile(media + u"OFFLINE\\6A\\F2\\readme.txt", "readme", 200);
}

const std::vector<std::pair<std::string, std::string>> payloadFiles = {
    {"OFFLINE\\6A\\F1\\app.exe", ""}, {"OFFLINE\\6A\\F2\\help.chm", "Help\\"}, {"OFFLINE\\6A\\F2\\readme.txt", "Help\\"}};

TEST(NativeRecording, DeferredStatementsWaitForApplyChangesAndAddTheirWeights)
{
    // With DELAYUNTIL_APPLYCHANGES set and no Apply Changes statement, the three writes are only
    // recorded. That gives three deferred actions, 1536 as the sum of their weights, and no key on
    // the machine.
    FakeMachine machine;
    ScriptBuilder script;
    script.add("Set Variable", {"NATIVE_ENGINE", "TRUE"}).add("Set Variable", {"DELAYUNTIL_APPLYCHANGES", "TRUE"});
    for (const char* name : {"One", "Two", "Three"})
        script.add("Write Registry", {"", "1", "Software\\Brennic", name, "value", "TRUE", "FALSE"});
    script.add("Record", {"$NATIVE_PROGRESS$"});
    NativeRun run(script, machine);
    run.run();
    ASSERT_TRUE(run.command.services.native);
    EXPECT_EQ(run.command.services.native->deferredActions().size(), 3u);
    EXPECT_EQ(run.command.services.native->weightTotal(), 1536u);
    EXPECT_TRUE(machine.keys.empty());
}

TEST(NativeRecording, ActionDataFollowsTheStatementTable)
{
    struct Case {
        const char* command;
        std::vector<std::string> parameters;
        const char* allUsers;
        const char16_t* data;
    };
    // The cases show the action data rules. Values with a space are quoted ("x y"). Doubled
    // backslashes collapse. $TITLE$ expands to the script title, "Demo". The last Write Registry
    // parameter turns FALSE, TRUE or APPEND into STRING, INTEGER or APPEND. ALLUSERS leads the
    // registry data.
    const Case cases[] = {
        {"Write Registry", {"10", "4|", "Software\\A", "V", "x y", "TRUE", "FALSE"}, "TRUE",
         u"TRUE,2|,Software\\A,V,\"x y\",STRING"},
        {"Write Registry", {"", "4|", "Software\\A", "V", "1", "FALSE", "TRUE"}, "FALSE",
         u"FALSE,1|,Software\\A,V,1,INTEGER"},
        {"Write Registry", {"", "2|", "Software\\\\A", "V", "d", "FALSE", "APPEND"}, "FALSE",
         u"FALSE,2|,Software\\A,V,d,APPEND"},
        {"Edit INI File", {"C:\\Dir", "app.ini", "0", "Main", "Key", "Value"}, "FALSE",
         u"C:\\Dir\\app.ini,Main,Key,Value,0"},
        {"Create Folder", {"C:\\\\Dir\\\\Sub"}, "FALSE", u"C:\\Dir\\Sub"},
        {"Create Shortcut", {"C:\\App\\app.exe|", "$TITLE$", "C:\\Menu|TRUE", "Start it", "", "C:\\App", "", "0", "1"},
         "FALSE", u"Demo,\"Start it\",C:\\Menu,C:\\App\\app.exe,,C:\\App,,0,1"},
    };
    for (const Case& c : cases) {
        FakeMachine machine;
        ScriptBuilder script;
        script.title("Demo").add("Set Variable", {"ALLUSERS", c.allUsers}).add(c.command, c.parameters);
        NativeRun run(script, machine);
        run.run();
        // Statement needs a ScriptControl. This one ignores run-ending and always reports
        // direction 1.
        struct NoControl : ScriptControl {
            void endRun() override {}
            void setWizardDirection(int) override {}
            int wizardDirection() const override { return 1; }
        } control;
        // Index 1 is the statement added after Set Variable ALLUSERS, the command under test. Its
        // data is built again after the run, with the run's services and environment.
        Statement st(*run.command.script.environment, control, 1);
        EXPECT_EQ(toUtf8(joinCommaText(BuildActionData(st, run.command.services))), toUtf8(c.data)) << c.command;
    }
}

TEST(NativeInstall, DeferredInstallAndUninstallLeaveTheMachineAsItWas)
{
    // The deferred pass records every step and carries it out at Apply Changes. The immediate pass
    // carries each step out as it comes. Both must be undone by the same uninstall, which reads
    // the logs left at the same base.
    for (const bool deferred : {true, false}) {
        FakeMachine machine;
        payload(machine);
        // Keys every Windows has.
        machine.keys[formatInt(rootCurrentUser) + u":SOFTWARE"];
        machine.keys[formatInt(rootCurrentUser) + u":ENVIRONMENT"];
        // Taken after the two keys exist, so equality after the uninstall also shows that removal
        // leaves keys it did not create. The registry write and the environment variable land
        // under these keys.
        const auto before = machine.snapshot();
        CommandRun probe{ScriptBuilder{}};
        // The suffix gives each pass its own log set, so the second pass's uninstall cannot replay
        // records from the first.
        const std::string base = logBase(probe) + (deferred ? "-d" : "-i");
        ScriptBuilder script = nativeScript(base, deferred);
        installFiles(script, "C:\\Program Files\\Demo", "6A", payloadFiles);
        script.add("Write Registry", {"", "1", "Software\\Brennic\\Demo", "Path", "C:\\Program Files\\Demo", "TRUE", "FALSE"})
            .add("Create Shortcut", {"C:\\Program Files\\Demo\\app.exe|", "Demo", "C:\\Menu\\Demo|", "", "", "", "", "", "0"})
            .add("Set Environment", {"DEMO_HOME", "C:\\Demo", "0", "2", "TRUE", "FALSE"})
            .add("Edit INI File", {"C:\\Windows", "demo.ini", "0", "Main", "Key", "Value"});
        applyChanges(script, true, false);
        NativeRun install(script, machine);
        install.run();
        EXPECT_EQ(install.variable(u"RESULT"), u"COMPLETE");
        EXPECT_TRUE(machine.hasFile(u"C:\\Program Files\\Demo\\app.exe"));
        EXPECT_TRUE(machine.hasFile(u"C:\\Program Files\\Demo\\Help\\readme.txt"));
        EXPECT_EQ(machine.hardLinks, 0) << "media and target lie on different drives";
        EXPECT_TRUE(machine.hasFile(u"C:\\Menu\\Demo\\Demo.lnk"));
        EXPECT_EQ(textOf(*machine.readValue({rootCurrentUser, u"", u"Software\\Brennic\\Demo"}, u"Path")),
                  u"C:\\Program Files\\Demo");
        EXPECT_EQ(*machine.readIniEntry(u"C:\\Windows\\demo.ini", u"Main", u"Key"), u"Value");

        // The removal script carries no installation statements. It only names the same log base
        // and asks Apply Changes to uninstall.
        ScriptBuilder removal = nativeScript(base, true);
        applyChanges(removal, false, true);
        NativeRun uninstall(removal, machine);
        uninstall.run();
        EXPECT_EQ(uninstall.variable(u"RESULT"), u"COMPLETE");
        EXPECT_EQ(machine.snapshot(), before) << (deferred ? "deferred" : "immediate");
    }
}

TEST(NativeInstall, AFailingCopyRollsBackEverythingThisRunDid)
{
    // failCopyNumber 1, 2 and 3 make the first, middle and last of the three payload copies fail.
    // Each time, Create Folder and any earlier copies have already been carried out and must be
    // undone too.
    for (int failing = 1; failing <= 3; ++failing) {
        FakeMachine machine;
        payload(machine);
        const auto before = machine.snapshot();
        CommandRun probe{ScriptBuilder{}};
        ScriptBuilder script = nativeScript(logBase(probe), true);
        script.add("Create Folder", {"C:\\Data\\Logs"});
        installFiles(script, "C:\\App", "6A", payloadFiles);
        applyChanges(script, true, false);
        machine.failCopyNumber = failing;
        NativeRun run(script, machine);
        run.run();
        EXPECT_EQ(run.variable(u"RESULT"), u"CANCEL") << failing;
        EXPECT_EQ(machine.snapshot(), before) << "copy " << failing;
        // After the rollback the log set at the base can still be read. It must hold no records,
        // so a later uninstall finds nothing of this run.
        const auto set = readLogSet(toUtf16(logBase(probe)), true);
        ASSERT_TRUE(set);
        EXPECT_TRUE(set->records.empty()) << "rolled-back records leave the logs";
    }
}

TEST(NativeInstall, RollbackLeavesAnEarlierInstallationsRecordsAlone)
{
    FakeMachine machine;
    payload(machine);
    // Only tool.exe is given a source. The second run's missing.exe has none, so its second copy
    // fails after tool.exe has been copied, and that copy must be rolled back.
    machine.addFile(media + u"OFFLINE\\7B\\F1\\tool.exe", "tool", 200);
    CommandRun probe{ScriptBuilder{}};
    const std::string base = logBase(probe);
    ScriptBuilder first = nativeScript(base, true);
    installFiles(first, "C:\\App", "6A", payloadFiles);
    applyChanges(first, true, false);
    NativeRun(first, machine).run();
    const auto installed = machine.snapshot();

    ScriptBuilder second = nativeScript(base, true);
    installFiles(second, "C:\\Tools", "7B", {{"OFFLINE\\7B\\F1\\tool.exe", ""}, {"OFFLINE\\7B\\F1\\missing.exe", ""}});
    applyChanges(second, true, false);
    NativeRun failing(second, machine);
    failing.run();
    EXPECT_EQ(failing.variable(u"RESULT"), u"CANCEL");
    // Equal to the state after the first run: the rollback removes only what the second run added.
    EXPECT_EQ(machine.snapshot(), installed);
    EXPECT_EQ(readLogSet(toUtf16(base), true)->records.size(), 5u) << "two folders and three files of the first run";
}

TEST(NativeInstall, ASharedFileStaysUntilItsLastProductIsRemoved)
{
    // Both products install the same file as shared, each with its own log base. The count goes up
    // once per product, and the file and its counter go only when the count reaches zero.
    FakeMachine machine;
    payload(machine);
    CommandRun probe{ScriptBuilder{}};
    const std::string baseA = logBase(probe, "a");
    const std::string baseB = logBase(probe, "b");
    const std::u16string shared = u"C:\\Common\\app.exe";
    for (const auto& base : {baseA, baseB}) {
        ScriptBuilder script = nativeScript(base, true);
        installFiles(script, "C:\\Common", "6A", {{"OFFLINE\\6A\\F1\\app.exe", ""}}, true);
        applyChanges(script, true, false);
        NativeRun(script, machine).run();
    }
    // The counter is the value named by the full target path, kept under sharedDllsKey in the
    // local-machine root.
    const RegistryKeyPath counts{rootLocalMachine, u"", std::u16string(sharedDllsKey)};
    EXPECT_EQ(numberOf(*machine.readValue(counts, shared)), 2u);
    auto remove = [&](const std::string& base) {
        ScriptBuilder script = nativeScript(base, true);
        applyChanges(script, false, true);
        NativeRun(script, machine).run();
    };
    remove(baseA);
    EXPECT_TRUE(machine.hasFile(shared));
    EXPECT_EQ(numberOf(*machine.readValue(counts, shared)), 1u);
    // Product a's records were used up by the first removal. A second removal of a leaves the
    // file, which still belongs to b.
    remove(baseA);  // removing the same product again undoes nothing twice
    EXPECT_TRUE(machine.hasFile(shared));
    remove(baseB);
    EXPECT_FALSE(machine.hasFile(shared));
    EXPECT_FALSE(machine.readValue(counts, shared));
}

// overwrite and older feed NATIVE_OVERWRITE and NATIVE_OVERWRITE_OLDER, and nullopt marks a file
// without a version. The cases show versions decide whenever the source has one. Equal versions
// are skipped despite a newer date, and a target-only version is skipped too. Dates decide only
// when neither file has a version.
TEST(NativeInstall, TheOverwriteRulesDecideByVersionDateAndSettings)
{
    using V = std::array<uint16_t, 4>;
    struct Case {
        const char* overwrite;
        const char* older;
        std::optional<V> sourceVersion;
        std::optional<V> targetVersion;
        uint64_t sourceTime, targetTime;
        std::vector<PromptAnswer> answers;
        bool replaced;
        size_t questions;
    };
    const Case cases[] = {
        {"PROMPT", "FALSE", V{1, 0, 0, 0}, V{1, 0, 0, 0}, 200, 100, {}, false, 0},           // same version: skipped
        {"ALWAYS", "FALSE", V{2, 0, 0, 0}, V{1, 0, 0, 0}, 100, 100, {}, true, 0},            // newer, always
        {"ALWAYS", "FALSE", V{1, 0, 0, 0}, V{2, 0, 0, 0}, 100, 100, {}, false, 0},           // older, always
        {"ALWAYS", "TRUE", V{1, 0, 0, 0}, V{2, 0, 0, 0}, 100, 100, {}, true, 0},             // older, always + older
        {"NEVER", "TRUE", V{2, 0, 0, 0}, V{1, 0, 0, 0}, 100, 100, {}, false, 0},
        {"PROMPT", "FALSE", V{2, 0, 0, 0}, V{1, 0, 0, 0}, 100, 100, {PromptAnswer::yes}, true, 1},
        {"PROMPT", "FALSE", V{2, 0, 0, 0}, V{1, 0, 0, 0}, 100, 100, {PromptAnswer::no}, false, 1},
        {"PROMPT", "FALSE", std::nullopt, V{1, 0, 0, 0}, 300, 100, {}, false, 0},            // only the target has a version
        {"PROMPT", "FALSE", std::nullopt, std::nullopt, 300, 100, {PromptAnswer::yes}, true, 1},  // newer by date
        {"PROMPT", "TRUE", std::nullopt, std::nullopt, 100, 300, {PromptAnswer::yes}, true, 1},   // older asks too
    };
    for (const Case& c : cases) {
        FakeMachine machine;
        machine.addFile(media + u"OFFLINE\\6A\\F1\\app.exe", "new", c.sourceTime, c.sourceVersion);
        machine.addFile(u"C:\\App\\app.exe", "old", c.targetTime, c.targetVersion);
        CommandRun probe{ScriptBuilder{}};
        ScriptBuilder script = nativeScript(logBase(probe), false);
        script.add("Set Variable", {"NATIVE_OVERWRITE", c.overwrite}).add("Set Variable", {"NATIVE_OVERWRITE_OLDER", c.older});
        installFiles(script, "C:\\App", "6A", {{"OFFLINE\\6A\\F1\\app.exe", ""}});
        // Not silent, so PROMPT can ask. The answers must be queued before run(), because the
        // prompts member is read during the run.
        NativeRun run(script, machine, false);
        run.prompts.answers = c.answers;
        run.run();
        EXPECT_EQ(machine.file(u"C:\\App\\app.exe")->content, c.replaced ? "new" : "old")
            << c.overwrite << " " << c.older << " " << c.sourceTime;
        EXPECT_EQ(run.prompts.asked.size(), c.questions) << c.overwrite << " " << c.sourceTime;
    }
}

TEST(NativeInstall, NoToAllSkipsLaterFilesWithoutAsking)
{
    FakeMachine machine;
    payload(machine);
    // All three targets exist with time 100, older than the payload's 200, and neither side has a
    // version. Without NATIVE_OVERWRITE set, the first file brings a question.
    for (const auto& path : {u"C:\\App\\app.exe", u"C:\\App\\Help\\help.chm", u"C:\\App\\Help\\readme.txt"})
        machine.addFile(path, "old", 100);
    CommandRun probe{ScriptBuilder{}};
    ScriptBuilder script = nativeScript(logBase(probe), false);
    installFiles(script, "C:\\App", "6A", payloadFiles);
    script.add("Record", {"$NATIVE_OVERWRITE$"});
    NativeRun run(script, machine, false);
    // A single noToAll answer declines the first file and marks the rest to be skipped. One
    // question and an untouched readme.txt show that the later files were decided without asking.
    run.prompts.answers = {PromptAnswer::noToAll};
    run.run();
    EXPECT_EQ(run.prompts.asked.size(), 1u);
    EXPECT_EQ(machine.file(u"C:\\App\\Help\\readme.txt")->content, "old");
}

TEST(NativeInstall, ALockedTargetIsMovedAsideOrReplacedAtRestart)
{
    for (const bool renameWorks : {true, false}) {
        FakeMachine machine;
        payload(machine);
        machine.addFile(u"C:\\App\\app.exe", "old", 100);
        // The locked and unmovable sets are keyed by the upper-cased path, while the file itself
        // keeps its mixed case.
        machine.locked.insert(u"C:\\APP\\APP.EXE");
        CommandRun probe{ScriptBuilder{}};
        ScriptBuilder script = nativeScript(logBase(probe), true);
        script.add("Use Cache").add("Set Variable", {"NATIVE_OVERWRITE", "ALWAYS"});
        installFiles(script, "C:\\App", "6A", {{"OFFLINE\\6A\\F1\\app.exe", ""}});
        applyChanges(script, true, false);
        NativeRun run(script, machine);
        // The product's cache folder, as the start-up would have found it.
        run.command.script.commands.add(
            u"Use Cache", [](Statement& st) { st.environment().productCacheFolder = u"C:\\Cache\\"; });
        if (!renameWorks)
            machine.unmovable.insert(u"C:\\APP\\APP.EXE");
        run.run();
        // When renaming works, the locked file moves aside to app.exe.0, the new copy takes its
        // place, and the renamed file is queued for a move at restart. When renaming fails, the
        // new file waits in the cache as move.0 and the run asks for a reboot.
        if (renameWorks) {
            EXPECT_EQ(run.variable(u"RESULT"), u"COMPLETE");
            EXPECT_EQ(machine.file(u"C:\\App\\app.exe")->content, "program");
            ASSERT_FALSE(machine.restartMoves.empty());
            EXPECT_EQ(machine.restartMoves[0].first, u"C:\\App\\app.exe.0");
        } else {
            EXPECT_EQ(run.variable(u"RESULT"), u"REBOOT");
            EXPECT_EQ(run.variable(u"REBOOTCOMPUTER"), u"TRUE");
            EXPECT_TRUE(machine.hasFile(u"C:\\Cache\\move.0"));
        }
    }
}

TEST(NativeInstall, CancelAfterSomeStepsRollsBackAndReportsCancel)
{
    // after 0 to 3 cancels at the first to fourth wait check, which covers a cancel before any
    // copy and a cancel between copies. Each combination must report CANCEL and "Setup cancelled"
    // and restore the snapshot.
    for (int after = 0; after < 4; ++after) {
        for (const char* abortOnError : {"TRUE", "FALSE"}) {
            FakeMachine machine;
            payload(machine);
            const auto before = machine.snapshot();
            CommandRun probe{ScriptBuilder{}};
            ScriptBuilder script = nativeScript(logBase(probe), true);
            script.add("Set Variable", {"ABORTONERROR", abortOnError});
            installFiles(script, "C:\\App", "6A", payloadFiles);
            applyChanges(script, true, false);
            NativeRun run(script, machine);
            run.workers.cancelAfter = after;
            // Required because cancelAfter is now 0 or more, and the host writes QUAV_IsCancelled
            // through this pointer.
            run.workers.variables = &run.command.script.environment->variables;
            run.run();
            EXPECT_EQ(run.variable(u"RESULT"), u"CANCEL") << after;
            EXPECT_EQ(run.variable(u"LASTERROR"), u"Setup cancelled");
            // Without ABORTONERROR the script goes on, marked as aborted.
            EXPECT_EQ(run.variable(u"ABORTEDONERROR"), std::string(abortOnError) == "TRUE" ? u"FALSE" : u"TRUE");
            EXPECT_EQ(machine.snapshot(), before) << "cancel after " << after;
        }
    }
}

TEST(NativeLogs, ATornLogSetIsReadUpToItsLastCompleteRecord)
{
    CommandRun probe{ScriptBuilder{}};
    const std::string base = logBase(probe);
    std::filesystem::create_directories(std::filesystem::path(base).parent_path());
    // The elements file ends in the middle of a record ("Delete Fi" with no line end), while the
    // bitness file has three lines. Only lines complete in all four files count, so two records
    // are read, and record 1 pairs Delete Folder, C:\\A, 1024 and x64.
    const char* contents[] = {"Delete File\r\nDelete Folder\r\nDelete Fi", "C:\\a.txt\r\nC:\\A\r\n",
                              "1024\r\n1024\r\n", "Win32\r\nx64\r\nWin32\r\n"};
    const char* suffixes[] = {".native.elements.log", ".native.data.log", ".native.weight.log", ".native.bitness.log"};
    // Binary mode writes each "\r\n" exactly as given, so the reader sees the same line ends on
    // every platform.
    for (int i = 0; i < 4; ++i)
        std::ofstream(base + suffixes[i], std::ios::binary) << contents[i];
    const auto set = readLogSet(toUtf16(base), false);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->records.size(), 2u);
    EXPECT_EQ(set->records[1].action, u"Delete Folder");
    EXPECT_EQ(set->records[1].bitness, u"x64");
    std::filesystem::remove(base + suffixes[2]);
    // With the weight file gone, readLogSet returns nothing at all instead of the records it can
    // still read.
    EXPECT_FALSE(readLogSet(toUtf16(base), false)) << "a set missing a file is broken";
}

TEST(NativeLogs, AnUnfinishedUninstallGoesOnWhereItStopped)
{
    FakeMachine machine;
    payload(machine);
    // Another product's count keeps the register's key in place.
    machine.writeValue({rootLocalMachine, u"", std::u16string(sharedDllsKey)}, u"C:\\Other\\x.dll", numberValue(1));
    // Taken after the other product's count is written, so the final equality also shows that the
    // uninstall leaves the register's key and that count alone.
    const auto before = machine.snapshot();
    CommandRun probe{ScriptBuilder{}};
    const std::string base = logBase(probe);
    ScriptBuilder install = nativeScript(base, true);
    installFiles(install, "C:\\App", "6A", payloadFiles, true);
    applyChanges(install, true, false);
    NativeRun(install, machine).run();
    ScriptBuilder removal = nativeScript(base, true);
    applyChanges(removal, false, true);
    NativeRun stopped(removal, machine);
    // Cancels at the third wait check of the removal, so part of the uninstall has been done and
    // the machine differs from the snapshot.
    stopped.workers.cancelAfter = 2;
    stopped.workers.variables = &stopped.command.script.environment->variables;
    stopped.run();
    EXPECT_EQ(stopped.variable(u"RESULT"), u"CANCEL");
    EXPECT_NE(machine.snapshot(), before);
    // The same removal script with no cancel must finish from the remaining log records and reach
    // the snapshot without undoing anything twice.
    NativeRun(removal, machine).run();
    EXPECT_EQ(machine.snapshot(), before);
}

}  // namespace

namespace {

TEST(NativeInstall, ThePermissionOverrideWrapsEachProtectedChangeAndIsPutBack)
{
    FakeMachine machine;
    payload(machine);
    machine.addFile(u"C:\\App\\app.exe", "old", 100);
    // This value makes Software\\Locked an existing key before the run.
    machine.writeValue({rootCurrentUser, u"", u"Software\\Locked"}, u"Old", stringValue(u"x", RegistryKind::string));
    CommandRun probe{ScriptBuilder{}};
    ScriptBuilder script = nativeScript(logBase(probe), false);
    // Not deferred, so each change runs as its statement comes. The expected events therefore
    // follow script order: write, copy, delete.
    script.add("Set Variable", {"NATIVE_OVERRIDE_PERMISSIONS", "true"})
        .add("Set Variable", {"NATIVE_OVERWRITE", "ALWAYS"})
        .add("Write Registry", {"", "1", "Software\\Locked", "New", "y", "TRUE", "FALSE"})
        .add("Write Registry", {"", "1", "Software\\Fresh", "New", "y", "TRUE", "FALSE"});
    installFiles(script, "C:\\App", "6A", {{"OFFLINE\\6A\\F1\\app.exe", ""}});
    script.add("Delete Registry", {"1", "Software\\Locked", "Old", "FALSE"});
    NativeRun run(script, machine);
    run.run();
    const std::vector<std::u16string> expected = {
        u"take Software\\Locked", u"restore Software\\Locked",      // an existing key, written
        u"take C:\\App\\app.exe", u"restore C:\\App\\app.exe",      // an existing file, replaced
        u"take Software\\Locked", u"restore Software\\Locked",      // "Delete Registry"
    };
    EXPECT_EQ(machine.securityEvents, expected) << "a new key or file has no security of its own to take over";
}

TEST(NativeRecording, InstallFilesWithoutATargetFolderIsRejectedBeforeTheRun)
{
    for (const bool withTarget : {true, false}) {
        ScriptBuilder script;
        installFiles(script, withTarget ? "C:\\App" : "", "6A", payloadFiles);
        FakeMachine machine;
        NativeRun run(script, machine);
        // The script is checked with ValidateScript without running it. The NativeRun serves only
        // to build the package and command table.
        const ValidationResult result = ValidateScript(run.command.script.package, run.command.script.commands);
        EXPECT_EQ(result.ok, withTarget);
    }
}

}  // namespace

namespace {

TEST(NativeRecording, AMaintenanceRunAsksForTheOriginalSourcesUntilItFindsThem)
{
    const std::u16string code = u"{5C2A9E41-7B3D-4E8F-A1C6-2D9B4F7E0A35}";
    struct Case {
        bool silent;
        std::vector<std::u16string> answers;  // folders chosen, in order; then the user gives up
        bool installed;
    };
    // The expected number of questions follows from the answers. Case three gives F:\\Nothing and
    // then E:\\, so two questions and the file is installed. Case two gives up at once, so one
    // question, then nothing is installed and LASTERROR is set.
    const Case cases[] = {
        {true, {u"E:\\"}, false},                        // silent: never asked
        {false, {}, false},                               // gives up at once
        {false, {u"F:\\Nothing", u"E:\\"}, true},         // asked again until "data\" holds the marker
    };
    for (const Case& c : cases) {
        FakeMachine machine;
        machine.addFile(u"E:\\data\\" + code, "");
        machine.addFile(u"E:\\data\\OFFLINE\\6A\\F1\\app.exe", "program", 200);
        machine.addFolder(u"F:\\Nothing");
        ScriptBuilder script;
        script.productCode(toUtf8(code))
            .add("Set Variable", {"NATIVE_ENGINE", "TRUE"})
            .add("Set Variable", {"MAINTENANCE", "TRUE"});
        installFiles(script, "C:\\App", "6A", {{"OFFLINE\\6A\\F1\\app.exe", ""}});
        NativeRun run(script, machine, c.silent);
        std::vector<std::u16string> answers = c.answers;
        int asked = 0;
        // Each call counts as one question. When the queue is empty it returns nullopt, which the
        // engine takes as the user giving up.
        run.command.services.chooseFolder = [&](std::u16string_view) -> std::optional<std::u16string> {
            ++asked;
            if (answers.empty())
                return std::nullopt;
            const std::u16string answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
        run.run();
        EXPECT_EQ(machine.hasFile(u"C:\\App\\app.exe"), c.installed);
        EXPECT_EQ(asked, c.silent ? 0 : static_cast<int>(c.answers.size()) + (c.installed ? 0 : 1));
        if (!c.installed) {
            EXPECT_EQ(run.variable(u"LASTERROR"),
                      u"Original setup sources required to complete operation, sources not found");
        }
    }
}

}  // namespace

namespace {

TEST(NativeLogs, ABaseWithoutLogsTakesRecordsFromTheStartAndMakesItsFolderOnlyForThem)
{
    CommandRun probe{ScriptBuilder{}};
    const std::string base = probe.folder + "fresh/sub/product";
    UndoLog log;
    // useBase succeeds on a base whose folders do not exist yet and creates nothing. The folders
    // appear only once add() writes a record.
    ASSERT_TRUE(log.useBase(toUtf16(base)));
    EXPECT_FALSE(std::filesystem::exists(probe.folder + "fresh")) << "no record, no folder";
    ASSERT_TRUE(log.add({u"Delete File", {u"C:\\a b.txt"}, 1024, u"Win32"}));
    ASSERT_TRUE(log.add({u"Delete Folder", {u"C:\\A"}, 1024, u"x64"}));
    // Drops the second record from the files again, so a reader finds only the first. The path
    // with a space comes back as one element.
    log.dropLast();
    const auto set = readLogSet(toUtf16(base), false);
    ASSERT_TRUE(set);
    ASSERT_EQ(set->records.size(), 1u);
    EXPECT_EQ(set->records[0].elements, std::vector<std::u16string>{u"C:\\a b.txt"});
    // The one remaining record is expected to come with two offsets, one more than the record
    // count.
    EXPECT_EQ(set->offsets.size(), 2u);
}

}  // namespace
