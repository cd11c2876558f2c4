// The worker frame's cancel convention, with the work run inline.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/install/worker_frame.h"
#include "script_fixture.h"

using namespace pellion;
using namespace pellion::testing;

namespace {

// Each row sets up one run. cancelDuringWork makes the work set QUAV_IsCancelled to TRUE.
// abortOnError and abortedBefore seed ABORTONERROR and ABORTEDONERROR, while silent and rollback
// go into the WorkerRun. end, messageShown and abortedAfter are what the run must produce.
struct Case {
    const char* name;
    bool cancelDuringWork;
    const char16_t* abortOnError;
    const char16_t* abortedBefore;
    bool silent;
    bool rollback;
    WorkerEnd end;
    bool messageShown;
    const char16_t* abortedAfter;
};

TEST(WorkerFrame, ACancelEndsTheSetupOrMarksItAbortedAndIsShownOnce)
{
    // With ABORTONERROR TRUE, a cancel ends the setup and leaves ABORTEDONERROR FALSE. With FALSE,
    // the run ends cancelled and ABORTEDONERROR becomes TRUE. A silent or already aborted run
    // skips the message. Inside a rollback the stop never reaches the work, so the run counts as
    // finished.
    const Case cases[] = {
        {"no cancel", false, u"TRUE", u"FALSE", false, false, WorkerEnd::finished, false, u"FALSE"},
        {"cancel, abort on error", true, u"TRUE", u"FALSE", false, false, WorkerEnd::endSetup, true, u"FALSE"},
        {"cancel, go on", true, u"FALSE", u"FALSE", false, false, WorkerEnd::cancelled, true, u"TRUE"},
        {"cancel, silent", true, u"FALSE", u"FALSE", true, false, WorkerEnd::cancelled, false, u"TRUE"},
        {"cancel, already aborted", true, u"FALSE", u"TRUE", false, false, WorkerEnd::cancelled, false, u"TRUE"},
        {"cancel inside a rollback", true, u"TRUE", u"FALSE", false, true, WorkerEnd::finished, false, u"FALSE"},
    };
    for (const Case& c : cases) {
        ScriptRun script{ScriptBuilder{}};
        EngineVariables& variables = script.environment->variables;
        variables.SetVariable(u"ABORTONERROR", c.abortOnError, u"Test");
        variables.SetVariable(u"ABORTEDONERROR", c.abortedBefore, u"Test");
        // The flag starts FALSE so that only the work's own write counts as a cancel; a TRUE set
        // before runWorker is no stop, as the next test shows.
        variables.SetVariable(u"QUAV_IsCancelled", u"FALSE", u"Test");
        int shown = 0;
        int stopsRequested = 0;
        bool workerSawStop = false;
        WorkerRun run;
        run.cancelContext = u"Cancel at Test Time";
        run.silent = c.silent;
        run.rollback = c.rollback;
        run.showCancelled = [&]() { ++shown; };
        run.stopRequested = [&]() { ++stopsRequested; };
        InlineWorkerHost host;
        const WorkerEnd end = runWorker(variables, host, run, [&](WorkerSignals& signals) {
            // The work sets the cancel flag before it asks, so the stop check in the same call
            // already sees it.
            if (c.cancelDuringWork)
                variables.SetVariable(u"QUAV_IsCancelled", u"TRUE", u"Test");
            workerSawStop = signals.stopRequested();
        });
        EXPECT_EQ(end, c.end) << c.name;
        EXPECT_EQ(shown, c.messageShown ? 1 : 0) << c.name;
        EXPECT_EQ(variables.GetVariable(u"ABORTEDONERROR"), c.abortedAfter) << c.name;
        // The work sees a stop only after a cancel outside a rollback, and the stopRequested
        // callback fires exactly once in that case.
        EXPECT_EQ(workerSawStop, c.cancelDuringWork && !c.rollback) << c.name;
        EXPECT_EQ(stopsRequested, workerSawStop ? 1 : 0) << c.name;
        // QUAV_thFinished reads TRUE after every row, while QUAV_thCancelled follows whether the
        // work saw the stop.
        EXPECT_EQ(variables.GetVariable(u"QUAV_thFinished"), u"TRUE");
        EXPECT_EQ(variables.GetVariable(u"QUAV_thCancelled"), workerSawStop ? u"TRUE" : u"FALSE") << c.name;
    }
}

TEST(WorkerFrame, AnEarlierCancelDoesNotStopTheNextWorkerAndIsPutBack)
{
    ScriptRun script{ScriptBuilder{}};
    EngineVariables& variables = script.environment->variables;
    variables.SetVariable(u"QUAV_IsCancelled", u"TRUE", u"Test");
    bool stopped = true;
    InlineWorkerHost host;
    // The leftover TRUE does not stop this worker, and once runWorker returns the variable reads
    // TRUE again.
    runWorker(variables, host, WorkerRun{}, [&](WorkerSignals& signals) { stopped = signals.stopRequested(); });
    EXPECT_FALSE(stopped);
    EXPECT_EQ(variables.GetVariable(u"QUAV_IsCancelled"), u"TRUE");
}

TEST(WorkerFrame, ProgressGoesToTheThreadVariablesAndIgnoreKeepsTheLabel)
{
    ScriptRun script{ScriptBuilder{}};
    EngineVariables& variables = script.environment->variables;
    // The arguments are the text, the position, the maximum and a tick. The second call's $IGNORE$
    // text updates the numbers and the tick but keeps the label Copying. QUAV_thMin reads 1
    // although no minimum is passed.
    ReportProgress(variables, u"Copying", 5, 10, 1234);
    ReportProgress(variables, u"$IGNORE$", 7, 10, 1300);
    EXPECT_EQ(variables.GetVariable(u"QUAV_thMin"), u"1");
    EXPECT_EQ(variables.GetVariable(u"QUAV_thMax"), u"10");
    EXPECT_EQ(variables.GetVariable(u"QUAV_thProgress"), u"7");
    EXPECT_EQ(variables.GetVariable(u"QUAV_thProgressText"), u"Copying");
    EXPECT_EQ(variables.GetVariable(u"QUAV_LastDelegateTick"), u"1300");
}

}  // namespace

namespace {

// The system's host: on Windows a real thread, so questions must come back
// to the calling thread and a cancel must reach the worker while it runs.
TEST(WorkerFrame, TheSystemHostAsksOnTheCallingThreadAndDeliversTheStop)
{
    ScriptRun script{ScriptBuilder{}};
    EngineVariables& variables = script.environment->variables;
    variables.SetVariable(u"ABORTONERROR", u"FALSE", u"Test");
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id askedOn;
    bool stopSeen = false;
    WorkerRun run;
    run.silent = true;
    runWorker(variables, systemWorkerHost(), run, [&](WorkerSignals& signals) {
        // askedOn is later compared with caller, so the system host must run this callback on the
        // calling thread.
        signals.onInterfaceThread([&]() { askedOn = std::this_thread::get_id(); });
        variables.SetVariable(u"QUAV_IsCancelled", u"TRUE", u"Test");
        // The deadline turns a stop that never arrives into a failed check instead of a hung test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // The cancel written just above reaches the work from outside it, so the work polls
        // stopRequested and yields until the stop appears.
        while (!(stopSeen = signals.stopRequested()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    });
    EXPECT_EQ(askedOn, caller);
    EXPECT_TRUE(stopSeen);
    // As in the silent row of the first test, ABORTONERROR FALSE makes the cancel mark the run as
    // aborted.
    EXPECT_EQ(variables.GetVariable(u"ABORTEDONERROR"), u"TRUE");
}

}  // namespace
