#include <gmock/gmock.h>

#include <csignal>
#include <functional>
#include <latch>

#include "platform/threads/critical_section.h"
#include "platform/threads/last_error.h"
#include "platform/threads/runnable_thread.h"
#include "tests/support/eventually.h"

namespace vyrdax {
namespace {

using test::Eventually;

struct Worker : OThread {
    explicit Worker(std::function<void(Worker&)> work, uint32_t stop_polls = 3000)
        : OThread("worker", stop_polls), body(std::move(work)) {}
    ~Worker() override { StopAndJoin(); }
    void Run() override { body(*this); }

    std::function<void(Worker&)> body;
};

struct Step : OIThreadRunnable {
    virtual ~Step() = default;
    void Run() override { body(++count); }

    std::atomic<int> count = 0;
    std::function<void(int)> body = [](int) {};
};

TEST(Event, AnAutomaticOneEndsOneWaitAndAManualOneAll) {
    OEvent automatic;
    OManualEvent manual;
    const std::jthread setter([&] {
        automatic.Set();
        manual.Set();
    });
    EXPECT_TRUE(automatic.Wait(kForever));
    EXPECT_EQ(automatic.WaitResult(1ms), WaitOutcome::TimedOut);
    EXPECT_TRUE(manual.Wait(30s));
    EXPECT_TRUE(manual.Wait(0ms));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(0ms));
}

TEST(CriticalSection, IsFreeOnlyWhenLeftAsOftenAsEntered) {
    OCountedCriticalSection section;
    const auto free_for_others = [&] {
        bool entered = false;
        std::jthread([&] {
            entered = section.TryEnter();
            if (entered) section.Leave();
        }).join();
        return entered;
    };
    section.Enter();
    section.Enter();
    section.Leave();
    EXPECT_EQ(section.Count(), 1);
    EXPECT_FALSE(free_for_others());
    section.Leave();
    EXPECT_TRUE(free_for_others());
}

TEST(Thread, StartsOnceAndAfreshAfterAStop) {
    std::atomic<int> fresh_runs = 0;
    Worker worker([&](Worker& self) {
        if (!self.IsStopRequested()) ++fresh_runs;
        self.IsStopRequested(kForever);
    });
    worker.Stop();
    for (int run = 1; run <= 2; ++run) {
        ASSERT_TRUE(worker.Start(ThreadPriority::TimeCritical) && worker.Start());
        ASSERT_TRUE(Eventually([&] { return fresh_runs >= run; }));
        worker.Stop();
        EXPECT_FALSE(worker.IsRunning());
        EXPECT_EQ(fresh_runs, run);
    }
}

TEST(Thread, OneThatOutlastsStopIsReportedAndStillJoined) {
    setenv("VYRDAX_DEBUG", "1", 1);
    OEvent release;
    bool finished = false;
    {
        Worker worker([&](Worker&) { finished = release.Wait(kForever); }, 1);
        worker.Start();
        testing::internal::CaptureStderr();
        worker.Stop();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Thread worker is still running!\n");
        release.Set();
    }
    EXPECT_TRUE(finished);
    unsetenv("VYRDAX_DEBUG");
}

TEST(Thread, TakesNoneOfTheHostsSignalsAndDoesNotThrowIntoIt) {
    sigset_t blocked;
    Worker worker([&](Worker& self) {
        pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
        self.StopAndJoin();
        throw std::bad_alloc();
    });
    worker.Start();
    worker.Join();
    EXPECT_TRUE(sigismember(&blocked, SIGINT));
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    EXPECT_FALSE(sigismember(&blocked, SIGINT));
}

TEST(RunnableThread, NeverStepsUnlessResumed) {
    Step step;
    { const ORunnableThread thread(step, "loop"); }
    EXPECT_EQ(step.count, 0);
}

TEST(RunnableThread, AResumeWhileSteppingCancelsOnlyTheNextPause) {
    Step step;
    {
        ORunnableThread thread(step, "loop");
        step.body = [&](int count) {
            if (count == 1) thread.Resume();
            if (count == 2 || count == 4) thread.Pause();
        };
        thread.SetBusy(true);
        thread.Resume();
        ASSERT_TRUE(Eventually([&] { return step.count >= 4; }));
        SleepFor(20ms);  // time for a loop that has not paused to show it
        EXPECT_EQ(step.count, 4);
        thread.Pause();
        thread.Resume();
        EXPECT_TRUE(Eventually([&] { return step.count > 10; }));
    }
}

TEST(LastError, TheLatestCodeIsReadOnce) {
    CLastErrorMgr errors;
    errors.SetLastError(5);
    errors.SetLastError(0);
    EXPECT_EQ(errors.GetLastError(), 0);
    EXPECT_EQ(errors.GetLastError(), std::nullopt);
    errors.SetLastError(-1);
    EXPECT_EQ(errors.GetLastError(), std::nullopt);
}

TEST(LastError, AHundredThreadsKeepTheirOwnCodesAndTheNextMustWait) {
    CLastErrorMgr errors;
    std::latch stored(100);
    OManualEvent read;
    std::vector<std::jthread> threads;
    for (int code = 0; code < 100; ++code) {
        threads.emplace_back([&, code] {
            EXPECT_TRUE(errors.SetLastError(code));
            stored.count_down();
            read.Wait(kForever);
            EXPECT_EQ(errors.GetLastError(), code);
        });
    }
    stored.wait();
    EXPECT_FALSE(errors.SetLastError(500));
    EXPECT_EQ(errors.GetLastError(), std::nullopt);
    read.Set();
    threads.clear();
    EXPECT_TRUE(errors.SetLastError(500));
}

}  // namespace
}  // namespace vyrdax
