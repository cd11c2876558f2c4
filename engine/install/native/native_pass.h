// One pass of the native engine on the worker: carrying out actions with
// their undo records, the progress accounting, the error processor and the
// overwrite question, copying one file, and replaying undo records. Used by
// NativeEngine only; split from it so the worker's state lives in one place.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/install/native/native_engine.h"

namespace pellion {

// An abort ends the action and the pass.
struct PassAborted {};

enum class ErrorAnswer { retry, giveUp, abort };

class NativePass {
public:
    NativePass(NativeEngine& engine, WorkerSignals& signals) : engine_(engine), c_(engine.context()), signals_(signals) {}

    // The pass's whole work; sets the engine's result.
    void run(std::u16string_view command, const ActionRecord& action);

private:
    // ---- framework
    int runPass(std::u16string_view command, const ActionRecord& action);
    bool carryOut(const ActionRecord& action, bool deferredPass);
    void logLine(std::u16string_view text);
    // The progress step: label and weight; checks the stop request.
    void step(std::u16string_view label, uint64_t weight);
    void publishProgress(std::u16string_view label);
    // Repeats `change` while the error processor says retry; false when given up.
    bool attempt(const std::function<uint32_t()>& change, std::u16string_view objects);
    ErrorAnswer processError(std::u16string_view text, uint32_t code);
    PromptAnswer ask(std::u16string_view caption, std::u16string_view text, bool errorIcon);
    bool addUndo(std::u16string action, std::vector<std::u16string> elements, uint64_t weight);
    void useBitness(std::u16string_view bitness);
    std::u16string variable(std::u16string_view name) const;
    void setVariable(std::u16string_view name, std::u16string_view value, std::u16string_view context);

    // ---- files and folders
    bool createFolderPath(std::u16string_view folder, bool record);
    enum class CopyOutcome { copied, skipped, failed };
    // `targetFacts`: what the caller already knows of the target.
    CopyOutcome copyOneFile(std::u16string_view source, std::u16string_view target, bool recordDelete,
                            const FileFacts& targetFacts);
    bool sourceIsNewer(std::u16string_view source, std::u16string_view target, const FileFacts& sourceFacts,
                       const FileFacts& targetFacts);
    // The overwrite rules: true to replace an existing target.
    bool replaceExisting(std::u16string_view source, std::u16string_view target, const FileFacts& sourceFacts,
                         const FileFacts& targetFacts);
    // Frees an existing target; the path to copy to (the target, or a
    // restart placeholder); nothing on failure.
    std::optional<std::u16string> freeTarget(std::u16string_view target, bool exists);
    bool onSameVolume(std::u16string_view source, std::u16string_view target);
    // Renames a file in use to the first free "file.n" and schedules that
    // name's deletion at restart; false when it cannot be renamed.
    bool moveAside(const std::u16string& path);
    void registerFile(std::u16string_view file, bool restartCopy);
    void countSharedFile(std::u16string_view file, bool existedBefore, bool permanent, bool selfRegistered);

    // ---- actions
    bool writeRegistry(const std::vector<std::u16string>& items, bool nested);
    bool writeRegistryValue(const RegistryKeyPath& key, std::u16string_view name, std::u16string_view data,
                            std::u16string_view kind, bool permanent, std::u16string_view rootText);
    bool installFiles(const std::vector<std::u16string>& items);
    bool copyGroup(std::u16string_view header, std::u16string_view targetFolder, uint32_t attributes,
                   bool stopAtFirstSkip, bool selfRegister, bool shared, bool permanent, bool keepExisting,
                   std::u16string* lastFile);
    bool createFolder(const std::vector<std::u16string>& items);
    bool deleteFiles(const std::vector<std::u16string>& items);
    bool copyMoveLocalFiles(const std::vector<std::u16string>& items, bool deferredPass);
    bool setEnvironment(const std::vector<std::u16string>& items);
    bool editIniFile(const std::vector<std::u16string>& items);
    bool createShortcut(const std::vector<std::u16string>& items);
    bool createFileType(const std::vector<std::u16string>& items);
    bool controlService(const std::vector<std::u16string>& items);
    bool installService(const std::vector<std::u16string>& items);
    bool createOdbcDsn(const std::vector<std::u16string>& items);
    bool installOdbcDriver(const std::vector<std::u16string>& items);
    bool installAssembly(const std::vector<std::u16string>& items);

    // ---- undo
    int undoLogs(bool uninstall);
    bool undoRecord(const UndoRecord& record);
    bool deleteFileForUndo(std::u16string_view file);
    bool unregisterFile(std::u16string_view file);

    NativeEngine& engine_;
    NativeRunContext& c_;
    WorkerSignals& signals_;
    std::u16string bitness_ = u"Win32";
    uint64_t progress_ = 0;
    uint64_t total_ = 0;
    bool backwards_ = false;
    bool stopped_ = false;
    // A failure no one chose to ignore (a silent run, an aborted setup): the
    // action fails rather than report an incomplete change as done.
    bool failedUnattended_ = false;
    // Folders this pass saw or made (upper case), so a payload of many files
    // does not walk its folder chain once per file.
    std::set<std::u16string> knownFolders_;
    std::map<std::u16string, bool> sameVolume_;
};

// The file names of a header group: (media path, target subfolder) pairs.
std::vector<std::pair<std::u16string, std::u16string>> headerGroup(const TScriptPackage& package,
                                                                    std::u16string_view header);

// Version "a.b.c.d" or "<no version information>".
std::u16string versionText(const std::optional<std::array<uint16_t, 4>>& version);

}  // namespace pellion
