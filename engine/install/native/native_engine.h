// The native installation engine: the run's deferred action list and weight
// total, its undo records, and the passes that carry actions out, roll them
// back or uninstall a product by replaying its logs. A pass runs on the
// worker frame; everything it does to the machine goes through
// `MachineChanges`, every question to the user through `NativePrompts`.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/install/native/machine_changes.h"
#include "engine/install/native/undo_log.h"

namespace pellion {

class EngineVariables;
class Trace;
class WorkerHost;
class WorkerSignals;
class TScriptPackage;

// The answers of the overwrite and error questions, by button.
enum class PromptAnswer { yes, no, cancel, yesToAll, noToAll };

// The questions of a pass. Always called on the interface thread.
class NativePrompts {
public:
    virtual ~NativePrompts() = default;
    // Buttons Yes, No, Cancel, Yes to All, No to All; Yes is the default.
    virtual PromptAnswer ask(std::u16string_view caption, std::u16string_view text, bool errorIcon) = 0;
};

// A prompt for runs without any window: the default button.
class DefaultAnswerPrompts final : public NativePrompts {
public:
    PromptAnswer ask(std::u16string_view, std::u16string_view, bool) override { return PromptAnswer::yes; }
};

// What the engine reads of the run around it.
struct NativeRunContext {
    EngineVariables& variables;
    Trace& log;
    const TScriptPackage& package;
    MachineChanges& machine;
    WorkerHost& workers;
    NativePrompts& prompts;
    std::u16string mediaDir;     // the setup's media folder, trailing "\"
    std::u16string cacheFolder;  // the product's cache folder, trailing "\" (restart placeholders)
    std::u16string productCode;
    bool silent = false;
    // Shows "Setup cancelled" after a cancelled pass.
    std::function<void()> showCancelled;
    // The log base in force: NATIVE_LOGGING when its log set is usable,
    // else the product's cache folder and product code.
    std::function<std::u16string()> logBase;
    // Test hooks of the fault-point engine: after each progress step (on
    // the worker) and after each pass (on the interface thread).
    std::function<void(EngineVariables&)> afterStep;
    std::function<void()> afterPass;
};

// An action record as the deferred action list keeps it.
struct ActionRecord {
    std::u16string command;
    size_t statement = 0;
    std::u16string data;  // comma text
    std::u16string bitness = u"Win32";
};

// The pass names besides the recorded commands.
inline constexpr std::u16string_view passDelayedInstall = u"DELAYEDINSTALL";
inline constexpr std::u16string_view passRollback = u"ROLLBACK";
inline constexpr std::u16string_view passUninstall = u"UNINSTALL";
inline constexpr std::u16string_view passPin = u"PIN";
inline constexpr std::u16string_view passUnpin = u"UNPIN";

class NativeEngine {
public:
    explicit NativeEngine(NativeRunContext context) : context_(std::move(context)) {}

    NativeRunContext& context() { return context_; }

    // ---- recording
    void appendDeferred(ActionRecord record, uint64_t weight);
    const std::vector<ActionRecord>& deferredActions() const { return deferred_; }
    uint64_t weightTotal() const { return weightTotal_; }
    std::vector<std::u16string>& headerPrefix() { return headerPrefix_; }

    // ---- passes
    // Runs one pass on the worker frame and waits for it: a recorded command
    // (a single action), or one of the pass names above. True unless the
    // pass result is 0 (a result of -1, an unexpected failure, counts as
    // true here as it does for the caller's rollback decision; see result()).
    bool RunNativePass(std::u16string_view command, const ActionRecord& action);
    // 1 success, 0 failure or cancel, -1 unexpected failure.
    int result() const { return result_; }
    const std::u16string& errorText() const { return errorText_; }
    bool restartScheduled() const { return restartScheduled_; }
    void clearRestart() { restartScheduled_ = false; }

    // Rollback is enabled: NATIVE_ROLLBACK not "FALSE" and not switched off
    // for the run (a registration switches it off).
    bool rollbackEnabled() const;
    void switchRollbackOff() { rollbackOff_ = true; }

    // ---- undo records
    UndoLog& undoLog() { return undo_; }
    // The log base in force (NATIVE_LOGGING when usable, else the default).
    std::u16string LogBase() const;
    // Brings the undo log to the base in force; records held in memory move there.
    void FlushUndoRecords();
    void DropLastUndoRecord() { undo_.dropLast(); }

private:
    friend class NativePass;
    NativeRunContext context_;
    std::vector<ActionRecord> deferred_;
    uint64_t weightTotal_ = 0;
    std::vector<std::u16string> headerPrefix_;
    UndoLog undo_;
    int result_ = 1;
    std::u16string errorText_;
    bool restartScheduled_ = false;
    bool rollbackOff_ = false;
};

}  // namespace pellion
