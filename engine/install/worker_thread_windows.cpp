// The worker frame's thread on Windows: the work runs on its own thread; the
// interface thread pumps window messages (or only waits in a silent run),
// runs the questions the worker hands over, and asks the waiting hook at
// least every 315 ms whether the worker is to stop.

#include <windows.h>

#include <atomic>
#include <exception>

#include "common/windows_handles.h"
#include "engine/install/worker_frame.h"

namespace pellion {

namespace {

constexpr DWORD pumpInterval = 315;

class ThreadSignals final : public WorkerSignals {
public:
    ThreadSignals() : request_(CreateEventW(nullptr, FALSE, FALSE, nullptr)), answered_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

    bool stopRequested() override { return stop_.load(); }
    void onInterfaceThread(const std::function<void()>& call) override
    {
        pending_ = &call;
        SetEvent(request_.get());
        WaitForSingleObject(answered_.get(), INFINITE);
    }

    // Interface side.
    HANDLE requestEvent() const { return request_.get(); }
    void answer()
    {
        if (pending_) {
            (*pending_)();
            pending_ = nullptr;
        }
        SetEvent(answered_.get());
    }
    void askToStop() { stop_.store(true); }

private:
    std::atomic<bool> stop_{false};
    UniqueHandle request_;
    UniqueHandle answered_;
    const std::function<void()>* pending_ = nullptr;
};

struct ThreadStart {
    const std::function<void(WorkerSignals&)>* work;
    ThreadSignals* signals;
};

DWORD WINAPI workerEntry(LPVOID parameter)
{
    auto* start = static_cast<ThreadStart*>(parameter);
    try {
        (*start->work)(*start->signals);
    } catch (...) {
        // The work reports its own failures; nothing may escape a thread.
    }
    return 0;
}

void pumpMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

class WindowsWorkerHost final : public WorkerHost {
public:
    void run(const std::function<void(WorkerSignals&)>& work, const std::function<bool()>& whileWaiting,
             bool silent) override
    {
        ThreadSignals signals;
        ThreadStart start{&work, &signals};
        UniqueHandle thread(CreateThread(nullptr, 0, workerEntry, &start, 0, nullptr));
        if (!thread.valid()) {
            // Without a thread the work still runs, only the interface waits.
            InlineWorkerHost().run(work, whileWaiting, silent);
            return;
        }
        const HANDLE waits[2] = {thread.get(), signals.requestEvent()};
        while (true) {
            const DWORD woke = silent ? WaitForMultipleObjects(2, waits, FALSE, pumpInterval)
                                      : MsgWaitForMultipleObjects(2, waits, FALSE, pumpInterval, QS_ALLINPUT);
            if (woke == WAIT_OBJECT_0)
                break;
            if (woke == WAIT_OBJECT_0 + 1)
                signals.answer();
            else if (!silent)
                pumpMessages();
            if (whileWaiting && whileWaiting())
                signals.askToStop();
        }
    }
};

}  // namespace

WorkerHost& systemWorkerHost()
{
    static WindowsWorkerHost host;
    return host;
}

}  // namespace pellion
