// The native engine's passes and its process-wide state: running a pass on
// the worker frame, the deferred pass, the log base and the undo flush.

#include "engine/install/native/native_engine.h"

#include "common/letter_case.h"
#include "common/numbers.h"
#include "engine/install/native/native_pass.h"
#include "engine/install/worker_frame.h"
#include "engine/script/engine_variables.h"
#include "engine/startup/script_package.h"
#include "engine/startup/trace.h"

namespace pellion {

// The weights added here make up the total that the deferred pass measures its progress against.
void NativeEngine::appendDeferred(ActionRecord record, uint64_t weight)
{
    deferred_.push_back(std::move(record));
    weightTotal_ += weight;
}

bool NativeEngine::rollbackEnabled() const
{
    // Either switch turns rollback off. NATIVE_ROLLBACK is compared without regard to letter case,
    // so "false" also turns it off.
    return !rollbackOff_ && !equalsNoCase(context_.variables.GetVariable(u"NATIVE_ROLLBACK"), u"FALSE");
}

std::u16string NativeEngine::LogBase() const
{
    // Without a log base hook, the base is empty text.
    return context_.logBase ? context_.logBase() : std::u16string();
}

void NativeEngine::FlushUndoRecords()
{
    // Logging is re-read from NATIVE_LOGGING on each flush, so changing the variable takes effect
    // at the next pass.
    undo_.setEnabled(!equalsNoCase(context_.variables.GetVariable(u"NATIVE_LOGGING"), u"FALSE"));
    if (!undo_.enabled())
        return;
    const std::u16string base = LogBase();
    // The base is applied again when it changed, or when records are still held in memory, so that
    // held records reach the base in force.
    if (base != undo_.base() || undo_.holdsRecords())
        undo_.useBase(base);
}

bool NativeEngine::RunNativePass(std::u16string_view command, const ActionRecord& action)
{
    const bool rollback = command == passRollback;
    WorkerRun run;
    run.cancelContext = u"Cancel at Native Engine Time";
    run.silent = context_.silent;
    run.rollback = rollback;
    run.showCancelled = context_.showCancelled;
    const std::u16string name(command);
    // result_ and errorText_ are reset before each pass. A pass that ends the setup then overrides
    // the result with 0 below.
    result_ = 1;
    errorText_.clear();
    const WorkerEnd end = runWorker(context_.variables, context_.workers, run, [&](WorkerSignals& signals) {
        NativePass pass(*this, signals);
        pass.run(name, action);
    });
    // Whatever the pass wrote is in the logs already; this makes sure the
    // base in force holds everything, also after a failed pass.
    FlushUndoRecords();
    if (context_.afterPass)
        context_.afterPass();
    if (end == WorkerEnd::endSetup)
        result_ = 0;
    return result_ != 0;
}

void NativePass::run(std::u16string_view command, const ActionRecord& action)
{
    int result = 0;
    try {
        result = runPass(command, action);
    } catch (const PassAborted&) {
        result = 0;
    } catch (...) {
        result = -1;
    }
    // PassAborted, the stop signal that carryOut and copyGroup throw, gives 0 like any failure.
    // Any other exception gives -1 and the general failure text.
    engine_.result_ = result;
    if (result == -1)
        engine_.errorText_ = u"General setup failure";
}

int NativePass::runPass(std::u16string_view command, const ActionRecord& action)
{
    // Flushing first ensures that undo records written during this pass go to the base that is
    // currently in force.
    engine_.FlushUndoRecords();
    const std::u16string name(command);
    if (command == passRollback || command == passUninstall) {
        logLine(u"      <NATIVE " + name + u">");
        const int result = undoLogs(command == passUninstall);
        logLine(u"      </NATIVE " + name + u">");
        return result;
    }
    if (command == passPin || command == passUnpin) {
        // Shortcut finishing fills these passes; until then they do nothing.
        logLine(u"      <NATIVE " + name + u">");
        logLine(u"      </NATIVE " + name + u">");
        return 1;
    }
    // NATIVE_PROGRESS seeds the running progress; negative or unparsable text gives 0. The
    // deferred pass resets it to 0 below.
    progress_ = static_cast<uint64_t>(std::max<int64_t>(0, parseInt64(variable(u"NATIVE_PROGRESS")).value_or(0)));
    if (command == passDelayedInstall) {
        logLine(u"      <NATIVE DELAYEDINSTALL>");
        total_ = engine_.weightTotal();
        progress_ = 0;
        int result = 1;
        for (const ActionRecord& deferred : engine_.deferredActions()) {
            // The deferred pass stops at the first action that fails, and the pass result is 0.
            if (!carryOut(deferred, true)) {
                result = 0;
                break;
            }
        }
        logLine(u"      </NATIVE DELAYEDINSTALL>");
        return result;
    }
    logLine(u"      <NATIVE INSTALL>");
    // A single action measures its progress against the package's payload size, with a negative
    // size clamped to 0.
    total_ = static_cast<uint64_t>(std::max<int64_t>(0, c_.package.payloadSize));
    const bool done = carryOut(action, false);
    logLine(u"      </NATIVE INSTALL>");
    return done ? 1 : 0;
}

}  // namespace pellion
