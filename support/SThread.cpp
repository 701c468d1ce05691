// Lock order: QueuedDispatcher::mutex_ is the only lock; tasks run outside it,
// so a task may itself queue work or show a message box.
#include "support/SThread.h"

#include <chrono>

namespace kestrov {

void QueuedDispatcher::RunOnMainThread(const std::function<void()>& task) {
    // Must not be called on the main thread: it would wait for itself.
    Pending pending{&task};
    std::unique_lock lock(mutex_);
    queue_.push_back(&pending);
    queued_.notify_all();
    finished_.wait(lock, [&] { return pending.done; });
}

int QueuedDispatcher::ProcessPending() {
    int ran = 0;
    std::unique_lock lock(mutex_);
    while (!queue_.empty()) {
        Pending* pending = queue_.front();
        queue_.pop_front();
        lock.unlock();

        // The waiting thread is released even when the task throws; the
        // Pending lives on its stack and must not be touched after done is set.
        struct Release {
            std::unique_lock<std::mutex>& lock;
            Pending* pending;
            std::condition_variable& finished;
            ~Release() {
                lock.lock();
                pending->done = true;
                finished.notify_all();
            }
        };
        {
            Release release{lock, pending, finished_};
            (*pending->task)();
        }
        ++ran;
    }
    return ran;
}

int QueuedDispatcher::WaitAndProcess(int timeoutMs) {
    {
        std::unique_lock lock(mutex_);
        queued_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !queue_.empty() || workerEnded_; });
        workerEnded_ = false;
    }
    return ProcessPending();
}

void QueuedDispatcher::WorkerEnded() {
    const std::lock_guard lock(mutex_);
    workerEnded_ = true;
    queued_.notify_all();
}

SThread::SThread(MainThreadDispatcher& dispatcher) : dispatcher_(dispatcher) {}

SThread::~SThread() {
    WaitFor();
}

void SThread::Start() {
    if (worker_.joinable()) return;  // one run per object
    worker_ = std::thread([this] {
        Execute();
        dispatcher_.WorkerEnded();
    });
}

void SThread::RunHere() {
    if (worker_.joinable() || here_) return;  // one run per object
    here_ = true;
    Execute();
    here_ = false;
}

void SThread::WaitFor() {
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void SThread::Synchronize(const std::function<void()>& task) {
    if (here_) {
        task();
        return;
    }
    dispatcher_.RunOnMainThread(task);
}

}  // namespace kestrov
