// The worker frame's portable half: the cancel convention and the progress
// variables. The thread itself lives in worker_thread_windows.cpp.

#include "engine/install/worker_frame.h"

#include "common/letter_case.h"
#include "common/numbers.h"
#include "engine/script/engine_variables.h"

namespace pellion {

namespace {

// Every stop check first asks the waiting hook, as the interface thread's loop would between two
// checks; once the hook answers true, stop_ stays true and the hook is not asked again, so a stop,
// once seen, is never taken back.
class InlineSignals final : public WorkerSignals {
public:
    explicit InlineSignals(const std::function<bool()>& whileWaiting) : whileWaiting_(whileWaiting) {}
    bool stopRequested() override
    {
        if (!stop_ && whileWaiting_)
            stop_ = whileWaiting_();
        return stop_;
    }
    // With only one thread, the call runs at once on the caller's stack.
    void onInterfaceThread(const std::function<void()>& call) override { call(); }

private:
    // Holds a reference to the caller's hook, not a copy, so these signals must not outlive the
    // run call that passed it in.
    const std::function<bool()>& whileWaiting_;
    bool stop_ = false;
};


}  // namespace

void InlineWorkerHost::run(const std::function<void(WorkerSignals&)>& work, const std::function<bool()>& whileWaiting,
                           bool)
{
    InlineSignals signals(whileWaiting);
    // The silent flag is unused here: inline work has no messages to pump.
    work(signals);
}

#ifndef _WIN32
WorkerHost& systemWorkerHost()
{
    static InlineWorkerHost host;
    return host;
}
#endif

WorkerEnd runWorker(EngineVariables& variables, WorkerHost& host, const WorkerRun& run,
                    const std::function<void(WorkerSignals&)>& work)
{
    // A cancel left over from an earlier moment must not stop this worker
    // before it starts; it is put back afterwards.
    bool restoreCancel = false;
    // The cancel is cleared only outside a rollback, because a rollback ignores the cancel anyway;
    // while it is cleared, only a cancel set during this run makes whileWaiting ask for a stop.
    if (!run.rollback && isTrue(variables.GetVariable(u"QUAV_IsCancelled"))) {
        variables.SetVariable(u"QUAV_IsCancelled", u"FALSE", u"Native Spooler");
        restoreCancel = true;
    }
    constexpr std::u16string_view frameContext = u"Worker Frame";
    variables.SetVariable(u"QUAV_thFinished", u"FALSE", frameContext);
    variables.SetVariable(u"QUAV_thCancelled", u"FALSE", frameContext);
    bool stopAsked = false;
    // Answers stopAsked until a cancel is seen, then true for good; the first time it sees the
    // cancel it keeps the tick of the last progress report in QUAV_LastActiveTick, marks
    // QUAV_thCancelled and calls stopRequested exactly once.
    const std::function<bool()> whileWaiting = [&]() {
        if (run.rollback || !isTrue(variables.GetVariable(u"QUAV_IsCancelled")))
            return stopAsked;
        if (!stopAsked) {
            variables.SetVariable(u"QUAV_LastActiveTick", variables.GetVariable(u"QUAV_LastDelegateTick"),
                                  u"Native Spooler");
            stopAsked = true;
            variables.SetVariable(u"QUAV_thCancelled", u"TRUE", frameContext);
            if (run.stopRequested)
                run.stopRequested();
        }
        return true;
    };
    host.run(work, whileWaiting, run.silent);
    variables.SetVariable(u"QUAV_thFinished", u"TRUE", frameContext);

    WorkerEnd end = WorkerEnd::finished;
    // A cancel left from before the run was cleared above, so it alone still ends as finished.
    // With ABORTONERROR "TRUE" the result is endSetup and ABORTEDONERROR is left as it is;
    // otherwise ABORTEDONERROR becomes "TRUE" under cancelContext. The message is skipped when
    // ABORTEDONERROR was already "TRUE".
    if (isTrue(variables.GetVariable(u"QUAV_IsCancelled")) && !run.rollback) {
        if (!isTrue(variables.GetVariable(u"ABORTEDONERROR")) && !run.silent && run.showCancelled)
            run.showCancelled();
        if (isTrue(variables.GetVariable(u"ABORTONERROR"))) {
            end = WorkerEnd::endSetup;
        } else {
            variables.SetVariable(u"ABORTEDONERROR", u"TRUE", run.cancelContext);
            end = WorkerEnd::cancelled;
        }
    }
    // Put back only after the result is decided, so the leftover cancel still reaches later steps.
    if (restoreCancel)
        variables.SetVariable(u"QUAV_IsCancelled", u"TRUE", u"Native Spooler");
    return end;
}

void ReportProgress(EngineVariables& variables, std::u16string_view label, int64_t position, int64_t total,
                    uint64_t tick)
{
    constexpr std::u16string_view context = u"Thread Progress";
    variables.SetVariable(u"QUAV_thMin", u"1", context);
    variables.SetVariable(u"QUAV_thMax", formatInt(total), context);
    variables.SetVariable(u"QUAV_thProgress", formatInt(position), context);
    // "$IGNORE$" keeps the previous progress text on screen.
    if (label != u"$IGNORE$")
        variables.SetVariable(u"QUAV_thProgressText", label, context);
    // whileWaiting copies this tick into QUAV_LastActiveTick when a stop is first asked.
    variables.SetVariable(u"QUAV_LastDelegateTick", formatInt(static_cast<int64_t>(tick)), context);
}

}  // namespace pellion
