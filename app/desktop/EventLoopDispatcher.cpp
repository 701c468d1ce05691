/*
 * Worker tasks wait out a hold, then block the worker until the main thread has run them; the
 * worker's end is merely queued.
 */
#include "app/desktop/EventLoopDispatcher.h"

#include <QMetaObject>
#include <QThread>

namespace kestrov {

EventLoopDispatcher::EventLoopDispatcher() = default;

void EventLoopDispatcher::RunOnMainThread(const std::function<void()>& task) {
    if (QThread::currentThread() == thread()) {
        task();
        return;
    }
    {
        // The lock ends before the blocking call: kept, it would deadlock with a main thread
        // entering Hold.
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return !held_; });
    }
    QMetaObject::invokeMethod(
        this, [&task] { task(); }, Qt::BlockingQueuedConnection);
}

void EventLoopDispatcher::Hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void EventLoopDispatcher::Release() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    released_.notify_all();
}

void EventLoopDispatcher::WorkerEnded() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Read when the event runs, so a callback emptied meanwhile is not called.
            if (onWorkerEnded_) onWorkerEnded_();
        },
        Qt::QueuedConnection);
}

}  // namespace kestrov
