// The one frame every long-running command uses: the work runs on a worker
// (a thread on Windows, inline in tests) while the interface thread keeps
// window messages flowing, or simply waits in a silent run; a cancel request
// from the user reaches the worker as a stop request, and once the worker has
// finished the run's cancel convention is applied: "Setup cancelled" is
// shown, then either the setup is to end (ABORTONERROR) or ABORTEDONERROR is
// set with a text naming the moment. Workers publish progress through the
// thread-progress variables with `ReportProgress`.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pellion {

class EngineVariables;

// What a running worker sees of its frame.
class WorkerSignals {
public:
    virtual ~WorkerSignals() = default;
    // The interface asked the worker to stop; workers check it at every
    // progress step and stop cooperatively.
    virtual bool stopRequested() = 0;
    // Runs `call` on the interface thread and waits for it: questions to
    // the user are asked there, never from the worker.
    virtual void onInterfaceThread(const std::function<void()>& call) = 0;
};

// How work runs. `whileWaiting` is called on the calling (interface) thread
// at least every 315 ms while the work runs, and answers whether the worker
// is to stop.
class WorkerHost {
public:
    virtual ~WorkerHost() = default;
    virtual void run(const std::function<void(WorkerSignals&)>& work, const std::function<bool()>& whileWaiting,
                     bool silent) = 0;
};

// The test double: the work runs inline; every stop check first calls the
// waiting hook, as the interface thread's loop would between two checks.
class InlineWorkerHost final : public WorkerHost {
public:
    void run(const std::function<void(WorkerSignals&)>& work, const std::function<bool()>& whileWaiting,
             bool silent) override;
};

// The worker host of the machine the engine runs on: a thread on Windows
// (pumping messages, or waiting when silent), inline elsewhere.
WorkerHost& systemWorkerHost();

struct WorkerRun {
    std::u16string cancelContext;  // "Cancel at Native Engine Time", ...
    bool silent = false;
    // A rollback is not stopped by a cancel and shows no message.
    bool rollback = false;
    // Called on the interface thread when a stop is first requested (the
    // dialogs start their cancel timer there).
    std::function<void()> stopRequested;
    // Shows "Setup cancelled" (error icon, setup title as caption).
    std::function<void()> showCancelled;
};

enum class WorkerEnd {
    finished,        // no cancel, or a cancel inside a rollback
    cancelled,       // cancelled; ABORTEDONERROR is now "TRUE", the script goes on
    endSetup,        // cancelled with ABORTONERROR "TRUE": the caller fails and the setup ends
};

// Runs the work in the frame and applies the cancel convention afterwards.
// QUAV_thFinished and QUAV_thCancelled tell the dialogs where the worker is.
WorkerEnd runWorker(EngineVariables& variables, WorkerHost& host, const WorkerRun& run,
                    const std::function<void(WorkerSignals&)>& work);

// The thread-progress variables: QUAV_thMin "1", QUAV_thMax the total,
// QUAV_thProgress the position, QUAV_thProgressText the label unless it is
// "$IGNORE$", QUAV_LastDelegateTick the tick.
void ReportProgress(EngineVariables& variables, std::u16string_view label, int64_t position, int64_t total,
                    uint64_t tick);

}  // namespace pellion
