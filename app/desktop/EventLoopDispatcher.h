// The main-thread dispatcher of a Qt event loop: a worker hands a task to the
// loop of the thread that created the dispatcher through a blocking queued
// call and waits until it has run. The task runs whenever that thread
// processes events: in the conversion controller's loop during a run, and
// inside any modal dialog shown meanwhile.
#pragma once

#include <QObject>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "support/SThread.h"

namespace kestrov {

class EventLoopDispatcher : public QObject, public MainThreadDispatcher {
public:
    // Lives in the thread that creates it, which must be the main thread.
    EventLoopDispatcher();
    // Runs the task at once when called on the main thread itself (a blocking
    // call to oneself would never return).
    void RunOnMainThread(const std::function<void()>& task) override;
    // From a worker: onWorkerEnded runs on the main thread when its loop
    // next processes events.
    void WorkerEnded() override;
    // Main thread; empty for none.
    void OnWorkerEnded(std::function<void()> onWorkerEnded) { onWorkerEnded_ = std::move(onWorkerEnded); }
    // Main thread: while held, a worker's task waits before it is handed to
    // the loop, so that a question can be asked with the run standing still.
    void Hold();
    void Release();

private:
    std::function<void()> onWorkerEnded_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
};

}  // namespace kestrov
