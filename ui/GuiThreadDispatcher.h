// The GUI's main-thread dispatcher: a worker hands a task to the Qt event
// loop of the GUI thread through a blocking queued call and waits until it
// has run. The task runs whenever the GUI thread processes events: in the
// conversion window's loop during a run, and inside any modal dialog shown
// meanwhile.
#pragma once

#include <QObject>

#include "support/SThread.h"

namespace kestrov {

class GuiThreadDispatcher : public QObject, public MainThreadDispatcher {
public:
    // Lives in the thread that creates it, which must be the GUI thread.
    GuiThreadDispatcher();
    // Runs the task at once when called on the GUI thread itself (a blocking
    // call to oneself would never return).
    void RunOnMainThread(const std::function<void()>& task) override;
};

}  // namespace kestrov
