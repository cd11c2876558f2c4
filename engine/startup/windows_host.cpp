// Windows implementation of the start-up phases' work.

#include "engine/startup/windows_host.h"

#include <windows.h>

#include "common/wide.h"
#include "common/windows_files.h"
#include "engine/commands/builtin_commands.h"
#include "engine/commands/windows_services.h"
#include "engine/install/native/fault_points.h"
#include "engine/install/native/machine_changes.h"
#include "engine/install/native/native_prompts_windows.h"
#include "engine/script/interpreter.h"
#include "engine/script/windows_script_host.h"
#include "engine/startup/package_appendix.h"
#include "engine/startup/support_folder.h"

namespace pellion {

namespace {

constexpr char16_t displayDialog[] = u"Display Dialog";


void copyReplacing(const std::u16string& from, const std::u16string& to)
{
    const std::wstring target = toWide(to);
    // FALSE lets the copy overwrite an existing target. The copy's attributes are then reset to
    // normal, clearing any read-only taken from the source, and a failed copy is ignored.
    if (CopyFileW(toWide(from).c_str(), target.c_str(), FALSE))
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace


WindowsStartupHost::WindowsStartupHost(EngineSettings& settings, Trace& trace, EngineMessages& messages,
                                       std::u16string ownFile, ArchiveExtractor extractor)
    : settings_(settings), trace_(trace), messages_(messages), ownFile_(std::move(ownFile)),
      extractor_(std::move(extractor))
{
}

std::u16string WindowsStartupHost::createSupportFolder(const std::u16string& tempDir)
{
    return pellion::createSupportFolder(tempDir);
}

void WindowsStartupHost::removeSupportFolder(const std::u16string& supportDir)
{
    pellion::removeSupportFolder(supportDir);
}

void WindowsStartupHost::showSplash()
{
    windows_.open(toWide(settings_.exeDir + u"setup.bmp"), toWide(messages_.text(Message::Preparing)),
                  toWide(messages_.text(Message::WizardCaption)));
}

void WindowsStartupHost::closeSplash()
{
    windows_.close();
}

void WindowsStartupHost::showError(const std::u16string& text)
{
    // Before the script runs there is no TITLE yet: the caption is the plain one.
    showEngineError(windows_.owner(), toWide(text), toWide(messageBoxCaption(u"", false)));
}

bool WindowsStartupHost::hasAppendix()
{
    // An unreadable own file is an error, while a missing or empty appendix just answers false.
    const auto bytes = readWholeFile(ownFile_);
    if (!bytes)
        throw StartupError(u"Cannot read the setup program's own file");
    const auto appendix = appendixOf(*bytes);
    return appendix && !appendix->empty();
}

void WindowsStartupHost::copyAppendix(const std::u16string& targetFile)
{
    const auto bytes = readWholeFile(ownFile_);
    const auto appendix = bytes ? appendixOf(*bytes) : std::nullopt;
    // Throws when the own file cannot be read, has no appendix, or the target cannot be written.
    if (!appendix || !writeWholeFile(targetFile, *appendix))
        throw StartupError(u"Cannot copy the script package to " + targetFile);
}

void WindowsStartupHost::loadPackage(const std::u16string& file)
{
    const auto text = readWholeFile(file);
    if (!text)
        throw StartupError(u"Cannot read " + file);
    // The loaded package replaces any earlier one, and the file is deleted once read; a failed
    // read throws before the delete.
    package_ = LoadScriptPackage(*text);
    DeleteFileW(toWide(file).c_str());
}

bool WindowsStartupHost::fileExists(const std::u16string& path)
{
    const DWORD attributes = GetFileAttributesW(toWide(path).c_str());
    // Folders do not count: only an existing non-folder path answers true.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string WindowsStartupHost::extractArchive(const std::u16string& archive, const std::u16string& targetFolder)
{
    return extractor_(archive, targetFolder);
}

void WindowsStartupHost::copyResourceFiles()
{
    for (const char16_t* extension : {u".msi", u".msp"}) {
        const std::u16string name = settings_.exeBase + extension;
        // Copies exeBase.msi and exeBase.msp from the program's folder into the support folder,
        // and a missing one is skipped without notice.
        copyReplacing(settings_.exeDir + name, settings_.supportDir + name);
    }
}

void WindowsStartupHost::loadDialogs()
{
    std::vector<size_t> dialogs;
    // Counts enabled statements named Display Dialog, compared exactly.
    for (size_t i = 0; i < package_.statementCount(); ++i)
        if (!package_.statementDisabled(i) && package_.statementName(i) == displayDialog)
            dialogs.push_back(i);
    // Progress starts at 1 of the count and then steps through 2 to count+1, e.g. three dialogs
    // give 1, 2, 3, 4 over 3.
    windows_.setProgress(1, static_cast<int>(dialogs.size()));
    // The dialog definitions themselves are loaded by the dialog runtime once
    // it exists; the progress still walks through them so the count shows.
    for (size_t done = 0; done < dialogs.size(); ++done)
        windows_.setProgress(static_cast<int>(done + 2), static_cast<int>(dialogs.size()));
}

void WindowsStartupHost::runScript()
{
    // Every command family registers its handlers here as it joins the engine.
    CommandTable commands;
    WindowsBuiltinCommands builtins;
    // machine and prompts are locals that outlive RunScript below, so the raw pointers stored in
    // the services stay valid for the whole script.
    const std::unique_ptr<MachineChanges> machine = makeWindowsMachineChanges();
    WindowsNativePrompts prompts;
    builtins.services.machine = machine.get();
    builtins.services.prompts = &prompts;
    builtins.services.chooseFolder = browseForFolder;
    // The fault-point engine's moments; the shipped engine answers 0 to both.
    if (const int steps = cancelAfterSteps(); steps > 0) {
        // The counter lives in the mutable lambda: the call numbered steps sets QUAV_IsCancelled
        // to TRUE, and later calls do nothing more.
        builtins.services.nativeAfterStep = [steps, done = 0](EngineVariables& variables) mutable {
            if (++done == steps)
                variables.SetVariable(u"QUAV_IsCancelled", u"TRUE", u"Fault Point");
        };
    }
    if (const int passes = endAfterPasses(); passes > 0) {
        // On the pass numbered passes the process ends at once with exit code 99, without running
        // any cleanup.
        builtins.services.nativeAfterPass = [passes, done = 0]() mutable {
            if (++done == passes)
                TerminateProcess(GetCurrentProcess(), 99);
        };
    }
    registerBuiltinCommands(commands, builtins.services);
    WindowsSystemFacts facts;
    WindowsInterpreterHost interpreterHost;
    InterpreterExtensions& extensions = builtins.extensions;
    ScriptEnvironment environment(settings_, trace_, messages_, package_, variables_, facts, interpreterHost,
                                  extensions);
    // Set before RunScript so the script sees the copy that copyResourceFiles placed in the
    // support folder under the same base name.
    environment.msiFile = settings_.supportDir + settings_.exeBase + u".msi";
    RunScript(environment, commands);
    // A run that found another instance at work leaves the instance data to it.
    if (!settings_.singleInstanceExit)
        extensions.cacheInstanceData(environment, true);
}

void WindowsStartupHost::freeTables()
{
    // Resetting to a default package drops the loaded statements.
    package_ = TScriptPackage{};
}

}  // namespace pellion
