// The main-thread dispatcher of a Qt event loop: a worker hands a task to the
// loop of the thread that created the dispatcher through a blocking queued
// call and waits until it has run. The task runs whenever that thread
// processes events: in the conversion controller's loop during a run, and
// inside any modal dialog shown meanwhile.
#pragma once

#include <QObject>

#include "support/SThread.h"

namespace kestrov {

class EventLoopDispatcher : public QObject, public MainThreadDispatcher {
public:
    // Lives in the thread that creates it, which must be the main thread.
    EventLoopDispatcher();
    // Runs the task at once when called on the main thread itself (a blocking
    // call to oneself would never return).
    void RunOnMainThread(const std::function<void()>& task) override;
};

}  // namespace kestrov
