// A worker thread with a blocking hand-over of callables to the main thread.
//
// Thread model: Execute runs on the worker. Synchronize hands a callable to
// the front end's MainThreadDispatcher and waits until the main thread has
// run it. Terminate is called from the main thread; Terminated is polled by
// the worker. The owner destroys the object after the worker has ended.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kestrov {

class MainThreadDispatcher {
public:
    virtual ~MainThreadDispatcher() = default;
    // Runs task on the main thread and returns once it has run. Called from
    // worker threads only: on the main thread it would wait for itself.
    virtual void RunOnMainThread(const std::function<void()>& task) = 0;
    // Called on a worker as its last act, after Execute has returned: a main
    // thread waiting for tasks wakes and sees the worker's end at once.
    virtual void WorkerEnded() {}
};

// A dispatcher for front ends without an event loop (the command line, tests):
// the main thread calls ProcessPending or WaitAndProcess in its own loop.
class QueuedDispatcher : public MainThreadDispatcher {
public:
    void RunOnMainThread(const std::function<void()>& task) override;
    // Runs every queued task; returns how many ran.
    int ProcessPending();
    // Waits up to timeoutMs for a task or a worker's end, then runs what is
    // queued. An end that came while nobody waited cuts the next wait short.
    int WaitAndProcess(int timeoutMs);
    void WorkerEnded() override;

private:
    struct Pending {
        const std::function<void()>* task;
        bool done = false;
    };
    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::deque<Pending*> queue_;
    bool workerEnded_ = false;
};

class SThread {
public:
    explicit SThread(MainThreadDispatcher& dispatcher);
    virtual ~SThread();  // waits for the worker
    SThread(const SThread&) = delete;
    SThread& operator=(const SThread&) = delete;

    void Start();
    // Does the work on the calling thread, the front end's main thread, and
    // returns when it is done; Synchronize then calls its task at once. For
    // a front end with nothing to show meanwhile: a thread start less.
    void RunHere();
    // Lock-free: a signal handler may call it.
    void Terminate() { terminated_.store(true); }
    bool Terminated() const { return terminated_.load(); }
    void WaitFor();

protected:
    virtual void Execute() = 0;
    void Synchronize(const std::function<void()>& task);

private:
    MainThreadDispatcher& dispatcher_;
    std::atomic<bool> terminated_{false};
    std::thread worker_;
    bool here_ = false;  // working in RunHere, on the main thread
};

}  // namespace kestrov
