#include "support/SThread.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace kestrov {
namespace {

// Hands one step to the main thread, then runs until told to stop.
class Worker : public SThread {
public:
    using SThread::SThread;

    std::thread::id workerId;
    std::thread::id taskId;
    int sideEffect = 0;
    int seenAfterSynchronize = -1;
    std::atomic<bool> sawTerminate{false};

protected:
    void Execute() override {
        workerId = std::this_thread::get_id();
        Synchronize([this] {
            taskId = std::this_thread::get_id();
            sideEffect = 1;
        });
        seenAfterSynchronize = sideEffect;
        while (!Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sawTerminate = true;
    }
};

TEST(ThreadTest, SynchronizeRunsOnMainThreadAndWaits) {
    QueuedDispatcher dispatcher;
    Worker worker(dispatcher);
    worker.Start();

    int ran = 0;
    // Bounded, so that a broken hand-over fails instead of hanging.
    for (int attempt = 0; attempt < 1000 && ran == 0; ++attempt) ran = dispatcher.WaitAndProcess(10);
    ASSERT_EQ(ran, 1);

    worker.Terminate();
    worker.WaitFor();
    EXPECT_EQ(worker.taskId, std::this_thread::get_id());
    EXPECT_NE(worker.workerId, std::this_thread::get_id());
    EXPECT_EQ(worker.seenAfterSynchronize, 1);
    EXPECT_TRUE(worker.sawTerminate);
    EXPECT_EQ(dispatcher.ProcessPending(), 0);
}

TEST(ThreadTest, ThrowingTaskStillReleasesTheWorker) {
    QueuedDispatcher dispatcher;
    std::thread caller([&] { dispatcher.RunOnMainThread([] { throw std::runtime_error("task failed"); }); });
    bool thrown = false;
    for (int attempt = 0; attempt < 1000 && !thrown; ++attempt) {
        try {
            dispatcher.WaitAndProcess(10);
        } catch (const std::runtime_error&) {
            thrown = true;
        }
    }
    caller.join();  // returns only when the waiting caller was released
    EXPECT_TRUE(thrown);
}

// Ends without a hand-over.
class QuietWorker : public SThread {
public:
    using SThread::SThread;

protected:
    void Execute() override {}
};

// The main thread's wait ends with the worker, not with its timeout; an end
// that came before the wait cuts the next wait short, and only that one.
TEST(ThreadTest, AWorkersEndWakesTheWaitingMainThread) {
    using Clock = std::chrono::steady_clock;
    QueuedDispatcher dispatcher;
    {
        QuietWorker worker(dispatcher);
        const Clock::time_point start = Clock::now();
        worker.Start();
        EXPECT_EQ(dispatcher.WaitAndProcess(60000), 0);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    }
    {
        QuietWorker worker(dispatcher);
        worker.Start();
        worker.WaitFor();
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(dispatcher.WaitAndProcess(60000), 0);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    }
    const Clock::time_point start = Clock::now();
    dispatcher.WaitAndProcess(50);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(50));
}

TEST(ThreadTest, WaitAndProcessWithoutTasksRunsNothing) {
    QueuedDispatcher dispatcher;
    EXPECT_EQ(dispatcher.WaitAndProcess(1), 0);
}

}  // namespace
}  // namespace kestrov
