/*
 * Runs a task on the dispatcher's own thread, directly or through a blocking queued call.
 */
#include "app/EventLoopDispatcher.h"

#include <QMetaObject>
#include <QThread>

namespace kestrov {

EventLoopDispatcher::EventLoopDispatcher() = default;

void EventLoopDispatcher::RunOnMainThread(const std::function<void()>& task) {
    if (QThread::currentThread() == thread()) {
        task();
        return;
    }
    // Capturing task by reference holds because this call blocks until the lambda has run.
    QMetaObject::invokeMethod(this, [&task] { task(); }, Qt::BlockingQueuedConnection);
}

}  // namespace kestrov
