// Installation statements: in native mode each becomes an action record that
// the native engine carries out at once, or appends to the deferred action
// list when DELAYUNTIL_APPLYCHANGES is "TRUE"; in Windows Installer mode it
// switches its entry of the setup's database on through public properties.
// "Apply Changes" carries out the deferred list, uninstalls from the native
// logs and rolls back a failed installation.

#include "engine/commands/install_commands.h"

#include <algorithm>

#include "common/comma_text.h"
#include "common/letter_case.h"
#include "common/numbers.h"
#include "engine/commands/command_services.h"
#include "engine/commands/message_commands.h"
#include "engine/install/native/native_engine.h"
#include "engine/install/native/native_paths.h"
#include "engine/script/command_table.h"
#include "engine/script/engine_variables.h"
#include "engine/script/script_environment.h"
#include "engine/script/script_error.h"
#include "engine/script/statement.h"
#include "engine/startup/cache_location.h"

namespace pellion {

namespace {

// headerOf throws this when the package holds no command header for the statement, so nothing is
// recorded without a header.
constexpr std::u16string_view missingHeaders = u"Unable to obtain command headers. Please rebuild your project.";

std::u16string word(bool value)
{
    return value ? u"TRUE" : u"FALSE";
}

// Returns the text after the first "|", or empty text when there is no bar: "4|Software\App" gives
// "Software\App".
std::u16string afterBar(std::u16string_view text)
{
    const size_t bar = text.find(u'|');
    return bar == std::u16string_view::npos ? std::u16string() : std::u16string(text.substr(bar + 1));
}

// Both kinds of bracket become "$", so "[a]b" turns into "$a$b".
std::u16string dollarsForBrackets(std::u16string text)
{
    std::replace(text.begin(), text.end(), u'[', u'$');
    std::replace(text.begin(), text.end(), u']', u'$');
    return text;
}

std::u16string headerOf(const Statement& st)
{
    std::u16string header = st.package().commandHeaderOf(st.index());
    if (header.empty())
        throw ScriptError(std::u16string(missingHeaders));
    return header;
}

std::u16string folderPath(const Statement& st, int k)
{
    return st.pathExpanded(k);
}

// Native mode needs NATIVE_ENGINE to pass isTrue; with any other value the statements take the
// Windows Installer side.
bool nativeMode(const Statement& st)
{
    return isTrue(st.variables().GetVariable(u"NATIVE_ENGINE"));
}

// The Windows Installer side: "A" + header switches the entry on, "P" +
// header + "_n" carry the values the database reads.
void recordInstallerProperties(Statement& st, CommandServices& services)
{
    const std::u16string header = headerOf(st);
    const std::u16string& command = st.name();
    auto& handOver = services.instance.installerProperties;
    // Each property is set as a variable and also appended to the hand-over list as a name
    // followed by its value, so the list alternates names and values.
    auto set = [&](const std::u16string& name, const std::u16string& value) {
        st.variables().SetVariable(name, value, st.actionContext());
        handOver.push_back(name);
        handOver.push_back(value);
    };
    set(u"A" + header, u"TRUE");
    // The values are gathered first and then set in the order they were added, after the A
    // property.
    std::vector<std::pair<int, std::u16string>> values;
    auto value = [&](int ordinal, std::u16string text) { values.emplace_back(ordinal, std::move(text)); };
    if (command == u"Install Files") {
        value(1, folderPath(st, 3));
    } else if (command == u"Write Registry") {
        // Only parameters 3 to 5 whose raw text holds a "$" get a property, numbered k - 2, so
        // gaps can occur: a "$" in parameter 4 alone yields only ordinal 2.
        for (int k = 3; k <= 5; ++k)
            if (st.raw(k).find(u'$') != std::u16string::npos)
                value(k - 2, st.pathExpanded(k));
    } else if (command == u"Create Folder" || command == u"Delete Files") {
        value(1, folderPath(st, 1));
    } else if (command == u"Create Shortcut") {
        // The parts of parameters 3, 1 and 6 before their "|" are expanded with doubled
        // backslashes collapsed; parameter 5 goes through pathExpanded.
        value(1, collapseDoubledBackslashes(st.variables().ExpandText(beforeBar(st.raw(3)))));
        value(2, collapseDoubledBackslashes(st.variables().ExpandText(beforeBar(st.raw(1)))));
        value(3, st.pathExpanded(5));
        value(4, collapseDoubledBackslashes(st.variables().ExpandText(beforeBar(st.raw(6)))));
    } else if (command == u"Create File Type") {
        for (int k = 1; k <= 5; ++k)
            value(k, st.pathExpanded(k));
    } else if (command == u"Copy/Move Local Files") {
        value(1, folderPath(st, 1));
        value(2, folderPath(st, 3));
    } else if (command == u"Edit INI File") {
        value(1, folderPath(st, 1));
        value(2, st.pathExpanded(4));
        value(3, st.pathExpanded(5));
        value(4, st.pathExpanded(6));
    } else if (command == u"Set Environment") {
        value(1, st.pathExpanded(2));
    } else if (command == u"Control Service") {
        value(1, st.pathExpanded(1));
        value(2, st.pathExpanded(2));
    }
    // Install Assembly, Install Service, Create ODBC DSN and Install ODBC Driver gather no values,
    // so they set only the A property.
    for (const auto& [ordinal, text] : values)
        set(u"P" + header + u"_" + formatInt(ordinal), text);
}

// The sizes of the files a "Copy/Move Local Files" statement would take now.
uint64_t matchingSize(CommandServices& services, const std::vector<std::u16string>& items)
{
    if (!services.machine)
        return 0;
    const std::u16string folder = withBackslash(items[0]);
    uint64_t total = 0;
    // The items follow the Copy/Move layout of BuildActionData: the source folder, the pattern and
    // the recursion word sit at 0, 1 and 4. The sizes are those on disk when the statement is
    // deferred, not when Apply Changes runs.
    for (const auto& relative : services.machine->matchingFiles(folder, items[1], items[4] == u"TRUE"))
        total += services.machine->fileFacts(folder + relative).size;
    return total;
}

constexpr std::u16string_view sourcesMissing =
    u"Original setup sources required to complete operation, sources not found";

bool holdsProductFile(MachineChanges& machine, const std::u16string& folder, const std::u16string& productCode)
{
    // The marker is a file named by the product code inside the folder; an empty product code
    // never matches.
    return !productCode.empty() && machine.fileFacts(withBackslash(folder) + productCode).exists;
}

// A maintenance run may start from the cached engine, far from the media the
// files come from: the user is asked for the original sources until a folder
// holding the product's marker file (directly or in its "data" folder) is found.
void acquireSources(Statement& st, CommandServices& services)
{
    ScriptEnvironment& environment = st.environment();
    const std::u16string& productCode = environment.identity.productCode;
    MachineChanges& machine = *services.machine;
    if (holdsProductFile(machine, environment.settings.mediaDir, productCode))
        return;
    // Silent runs, and runs without a folder browser, go straight to the error below.
    while (!environment.settings.silent && services.chooseFolder) {
        const auto chosen = services.chooseFolder(u"Please locate your original setup sources to continue operation");
        if (!chosen)
            break;
        std::u16string media;
        // The chosen folder is tried first and then its data subfolder: choosing "D:\" with the
        // marker in "D:\data" makes "D:\data\" the media; if neither holds the marker, the user is
        // asked again.
        if (holdsProductFile(machine, *chosen, productCode))
            media = withBackslash(*chosen);
        else if (holdsProductFile(machine, withBackslash(*chosen) + u"data", productCode))
            media = withBackslash(*chosen) + u"data\\";
        if (media.empty())
            continue;
        // The settings and the native engine's context both take the new media, so later passes of
        // this run read from it; nativeEngineOf makes the engine if none exists yet.
        environment.settings.mediaDir = media;
        nativeEngineOf(st, services).context().mediaDir = media;
        return;
    }
    st.variables().SetVariable(u"LASTERROR", sourcesMissing, u"Native Engine Source Acquisition");
    throw ScriptError(std::u16string(sourcesMissing));
}

bool installsFiles(std::u16string_view command)
{
    // These are the commands for which a maintenance run first makes sure the original sources are
    // at hand.
    return command == u"Install Files" || command == u"Install Assembly" || command == u"Install Service" ||
           command == u"Install ODBC Driver";
}

void recordInstallation(Statement& st, CommandServices& services)
{
    if (!nativeMode(st)) {
        recordInstallerProperties(st, services);
        return;
    }
    const std::u16string& command = st.name();
    const bool deferred = isTrue(st.variables().GetVariable(u"DELAYUNTIL_APPLYCHANGES"));
    // Sources are sought only for statements that run now rather than deferred, only in
    // maintenance runs, and only when the package's mediaMode is not 2.
    if (!deferred && installsFiles(command) && isTrue(st.variables().GetVariable(u"MAINTENANCE")) &&
        st.package().mediaMode != 2)
        acquireSources(st, services);
    std::vector<std::u16string> items = BuildActionData(st, services);
    NativeEngine& engine = nativeEngineOf(st, services);
    // The items are joined into one comma text; the record also carries the statement's index and
    // the environment's bitness mode.
    ActionRecord record{command, st.index(), joinCommaText(items), st.environment().bitnessMode};
    if (deferred) {
        // Copy/Move Local Files weighs the bytes of the files it matches now; every other command
        // takes the weight actionWeight gives for its name.
        const uint64_t weight = command == u"Copy/Move Local Files" ? matchingSize(services, items) : actionWeight(command);
        engine.appendDeferred(std::move(record), weight);
        return;
    }
    // Success needs both a true return from the pass and a result of 1; anything else goes on to
    // the rollback and the error.
    if (engine.RunNativePass(command, record) && engine.result() == 1)
        return;
    if (engine.rollbackEnabled()) {
        // The error is read before the rollback pass, so LASTERROR names the installation's
        // failure; an empty text leaves LASTERROR as it was.
        const std::u16string error = engine.errorText();
        engine.RunNativePass(passRollback, {});
        if (!error.empty())
            st.variables().SetVariable(u"LASTERROR", error, st.actionContext());
    }
    // The thrown text reads the engine's error again, after any rollback, and falls back to "Setup
    // cancelled" when that text is empty.
    const std::u16string text = engine.errorText().empty() ? u"Setup cancelled" : engine.errorText();
    throw ScriptError(command + u": " + text);
}

bool usableLogging(const std::u16string& logging)
{
    return !logging.empty() && !equalsNoCase(logging, u"FALSE");
}

void applyChanges(Statement& st, CommandServices& services)
{
    EngineVariables& variables = st.variables();
    // Parameter 2 names the result variable, flag 3 asks for installation and flag 4 for
    // uninstallation.
    const std::u16string resultVariable = st.resultName(2);
    const bool install = st.flag(3);
    const bool uninstall = st.flag(4);
    const std::u16string context = st.actionContext();
    if (!nativeMode(st)) {
        // The Windows Installer session is not part of this engine yet: the
        // script is told plainly instead of being handed a silent success.
        variables.SetVariable(u"LASTERROR", u"Windows Installer mode is not available; set NATIVE_ENGINE to TRUE",
                              context);
        st.store(resultVariable, u"ERROR");
        return;
    }
    NativeEngine& engine = nativeEngineOf(st, services);
    // 1. Settings the passes may change ("to all" answers) are put back afterwards.
    const std::u16string_view remembered[] = {u"NATIVE_ERROR", u"NATIVE_OVERWRITE", u"NATIVE_OVERWRITE_OLDER",
                                              u"NATIVE_OVERRIDE_PERMISSIONS",
                                              u"NATIVE_OVERRIDE_NON_RESTORABLE_PERMISSIONS"};
    std::vector<std::u16string> saved;
    // The values are saved in the order of remembered, so saved[i] belongs to remembered[i] when
    // they are put back.
    for (const auto name : remembered)
        saved.push_back(variables.GetVariable(name));
    // This is read before any pass, so the log clean-up uses the location in force when Apply
    // Changes began.
    const std::u16string logging = variables.GetVariable(u"NATIVE_LOGGING");
    // Without this, a restart scheduled before this call would turn this call's COMPLETE into
    // REBOOT.
    engine.clearRestart();
    // With neither flag the result stays 1 and the script gets COMPLETE; an installation does too
    // when DELAYUNTIL_APPLYCHANGES is not TRUE.
    int result = 1;
    std::u16string error;
    // 2. Unpinning.
    if (!uninstall || !usableLogging(logging))
        engine.RunNativePass(passUnpin, {});
    // 3. Uninstalling.
    if (uninstall) {
        engine.RunNativePass(passUninstall, {});
        result = engine.result();
        error = engine.errorText();
    }
    // 4. The deferred pass, rolled back when it fails.
    if (install && result != 0 && isTrue(variables.GetVariable(u"DELAYUNTIL_APPLYCHANGES"))) {
        // The deferred pass runs only with flag 3, a true DELAYUNTIL_APPLYCHANGES and an uninstall
        // result other than 0: an uninstall ending in -1 (ERROR) still lets the deferred list run,
        // but a cancelled one does not.
        engine.RunNativePass(passDelayedInstall, {});
        result = engine.result();
        error = engine.errorText();
        // A failed deferred pass is rolled back only when the engine has rollback enabled; the
        // result and the error stay those of the failed pass.
        if (result != 1 && engine.rollbackEnabled())
            engine.RunNativePass(passRollback, {});
    }
    // 5. and 6. The result.
    if (result == 1 && engine.restartScheduled())
        result = 2;
    // A cancel without text reads "Setup cancelled"; otherwise LASTERROR takes the error text of
    // the pass, which replaces any earlier value even when it is empty.
    variables.SetVariable(u"LASTERROR", result == 0 && error.empty() ? u"Setup cancelled" : error, context);
    static constexpr std::u16string_view words[] = {u"ERROR", u"CANCEL", u"COMPLETE", u"REBOOT"};
    // result + 1 picks the word: -1 gives ERROR, 0 CANCEL, 1 COMPLETE and 2 REBOOT.
    st.store(resultVariable, words[result + 1]);
    if (result == 2)
        variables.SetVariable(u"REBOOTCOMPUTER", u"TRUE", context);
    // 7. A removed product's own logs go; a folder is only removed once empty,
    // since NATIVE_LOGGING may point into a folder that holds other files.
    if (uninstall && result >= 1 && usableLogging(logging) && nativeLogsExist(services.files, logging)) {
        if (services.machine) {
            // Each of the logFileCount log names built from NATIVE_LOGGING is deleted.
            for (size_t i = 0; i < logFileCount; ++i)
                services.machine->deleteFile(logFileName(logging, i));
            const std::u16string folder = folderOf(logging);
            const std::u16string oldLog = variables.GetVariable(u"NATIVE_OLDLOG");
            // The folder is kept while it still holds files, or when NATIVE_OLDLOG lies in it,
            // with the folders compared without regard to letter case.
            if (!equalsNoCase(folderOf(oldLog), folder) && services.machine->folderIsEmpty(folder))
                services.machine->removeEmptyFolder(folder);
        }
    }
    // 8. The remembered settings.
    for (size_t i = 0; i < saved.size(); ++i)
        variables.SetVariable(remembered[i], saved[i], u"Native Foreign Log Processor");
    // 9. Pinning after an installation, and everything recorded flushed.
    if (install && result >= 1)
        engine.RunNativePass(passPin, {});
    // The flush happens on every path that reaches here, including after a failed or cancelled
    // pass.
    engine.FlushUndoRecords();
}

}  // namespace

NativeEngine& nativeEngineOf(const Statement& st, CommandServices& services)
{
    // There is one engine per run: it is made on first use and kept in services until forgetRun
    // resets it.
    if (!services.native) {
        if (!services.machine)
            throw ScriptError(u"The native installation engine is not available in this build");
        ScriptEnvironment& environment = st.environment();
        MessageCenter* messages = services.messages;
        // The message center pointer is copied now and the environment is held by reference;
        // without a message center the cancel notice shows nothing.
        auto showCancelled = [messages, &environment]() {
            if (!messages)
                return;
            MessageForm form = messageForm(3, 0);
            form.caption = form.title = environment.messageBoxCaption();
            form.text = u"Setup cancelled";
            messages->show(form);
        };
        // services and environment are captured by reference, so both must outlive the engine; the
        // log base is worked out anew from the current instance context on each call.
        NativeRunContext context{environment.variables,
                                 environment.trace,
                                 environment.package,
                                 *services.machine,
                                 *services.workers,
                                 *services.prompts,
                                 environment.settings.mediaDir,
                                 environment.productCacheFolder,
                                 environment.identity.productCode,
                                 environment.settings.silent,
                                 showCancelled,
                                 [&services, &environment]() {
                                     return services.instanceContext(environment).nativeLogBase();
                                 },
                                 services.nativeAfterStep,
                                 services.nativeAfterPass};
        services.native = std::make_unique<NativeEngine>(std::move(context));
    }
    return *services.native;
}

std::vector<std::u16string> BuildActionData(const Statement& st, CommandServices& services)
{
    const std::u16string& command = st.name();
    const EngineVariables& variables = st.variables();
    auto exp = [&](int k) { return st.expanded(k); };
    auto path = [&](int k) { return st.pathExpanded(k); };
    auto pathOf = [&](std::u16string_view raw) {
        return collapseDoubledBackslashes(variables.ExpandText(raw));
    };
    auto flagWord = [&](int k) { return word(st.flag(k)); };
    // prefix refers to the engine's own header prefix, so whatever a command assigns stays on the
    // engine after this call; commands that assign nothing leave the previous prefix in place and
    // never read it.
    std::vector<std::u16string>& prefix = nativeEngineOf(st, services).headerPrefix();
    std::vector<std::u16string> items;
    if (command == u"Write Registry") {
        const std::u16string& rootParameter = st.raw(2);
        std::u16string code = beforeBar(rootParameter);
        // Root code 4 follows ALLUSERS: "4|Software\App" becomes "2|Software\App" when ALLUSERS is
        // true and "1|Software\App" otherwise, with the part after "|" expanded.
        if (code == u"4")
            code = isTrue(variables.GetVariable(u"ALLUSERS")) ? u"2" : u"1";
        // Flag 6 wins over flag 7; with neither set, the raw text of parameter 7 is the type.
        const std::u16string type = st.flag(6) ? u"STRING" : st.flag(7) ? u"INTEGER" : st.raw(7);
        items = {word(st.raw(1) == u"10"), code + u"|" + variables.ExpandText(afterBar(rootParameter)), path(3),
                 path(4), path(5), type};
    } else if (command == u"Install Files") {
        prefix = {headerOf(st)};
        // The flags come from parameters 4 to 7 and 9 to 12; parameter 8 is not passed.
        items = {path(3), flagWord(4), flagWord(5), flagWord(6), flagWord(7), flagWord(9), flagWord(10), flagWord(11),
                 flagWord(12)};
    } else if (command == u"Create Folder") {
        items = {path(1)};
    } else if (command == u"Install Assembly") {
        prefix = {headerOf(st)};
        items = {path(3), st.raw(2)};
    } else if (command == u"Install Service") {
        prefix = {headerOf(st)};
        int ordinal = 1;
        // Parameters 4, 5, 6, 9 and 10 are translated with ordinals 1 to 5 in that order and join
        // the prefix after the header.
        for (const int k : {4, 5, 6, 9, 10})
            prefix.push_back(st.translatedExpanded(k, ordinal++));
        items = {path(2), st.raw(7), st.raw(8), st.raw(11), st.raw(12), exp(13), exp(14), exp(15)};
    } else if (command == u"Control Service") {
        prefix = {exp(1)};
        items = {path(2), st.raw(3), st.raw(5), st.raw(4)};
    } else if (command == u"Delete Files") {
        items = {path(1), exp(2)};
    } else if (command == u"Set Environment") {
        items = {exp(1), exp(2), st.raw(3), st.raw(4), st.raw(5), st.raw(6)};
    } else if (command == u"Edit INI File") {
        // The INI file's full path is the folder from parameter 1, a backslash and the name from
        // parameter 2; parameter 3 goes last.
        items = {withBackslash(path(1)) + exp(2), exp(4), exp(5), exp(6), exp(3)};
    } else if (command == u"Create ODBC DSN") {
        items = {exp(1), exp(2), st.raw(3), dollarsForBrackets(exp(4))};
    } else if (command == u"Copy/Move Local Files") {
        const std::u16string recursive = afterBar(st.raw(6));
        // The recursion word is whatever follows "|" in parameter 6, or FALSE when nothing does.
        items = {path(1), exp(2), path(3), st.raw(5), recursive.empty() ? u"FALSE" : recursive, path(4)};
    } else if (command == u"Create Shortcut") {
        // Parameters 3, 1 and 6 are cut before their "|" and expanded as paths, as
        // recordInstallerProperties does for the same command.
        prefix = {exp(2), exp(4), pathOf(beforeBar(st.raw(3))), pathOf(beforeBar(st.raw(1))), path(5),
                  pathOf(beforeBar(st.raw(6)))};
        items = {pathOf(beforeBar(st.raw(7))), beforeBar(st.raw(8)), beforeBar(st.raw(9))};
    } else if (command == u"Create File Type") {
        prefix = {exp(1), path(2), exp(3), path(4), exp(5)};
        items = {exp(6), exp(7)};
    } else if (command == u"Install ODBC Driver") {
        prefix = {headerOf(st)};
        items = {exp(1), path(4), dollarsForBrackets(exp(6))};
    }
    const bool usesPrefix = command == u"Install Files" || command == u"Install Assembly" ||
                            command == u"Install Service" || command == u"Install ODBC Driver" ||
                            command == u"Control Service" || command == u"Create Shortcut" ||
                            command == u"Create File Type";
    // The prefix goes in front: an Install Files record holds the header followed by its nine
    // items, ten in all.
    if (usesPrefix)
        items.insert(items.begin(), prefix.begin(), prefix.end());
    return items;
}

void registerInstallCommands(CommandTable& commands, CommandServices& services)
{
    // Every installation command shares one handler, which picks its layout by the statement's
    // name; only Install Files gets a check, which needs parameter 3 to be non-empty.
    for (const char16_t* name : {u"Write Registry", u"Install Files", u"Create Folder", u"Install Assembly",
                                 u"Install Service", u"Control Service", u"Delete Files", u"Set Environment",
                                 u"Edit INI File", u"Create ODBC DSN", u"Copy/Move Local Files", u"Create Shortcut",
                                 u"Create File Type", u"Install ODBC Driver"})
        commands.add(name, [&services](Statement& st) { recordInstallation(st, services); },
                     name == std::u16string_view(u"Install Files")
                         ? CommandCheck([](const StatementView& st) { return !st.param(3).empty(); })
                         : CommandCheck());
    commands.add(u"Apply Changes", [&services](Statement& st) { applyChanges(st, services); });
}

}  // namespace pellion
