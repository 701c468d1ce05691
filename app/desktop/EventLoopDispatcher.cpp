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
    QMetaObject::invokeMethod(
        this, [&task] { task(); }, Qt::BlockingQueuedConnection);
}

void EventLoopDispatcher::WorkerEnded() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (onWorkerEnded_) onWorkerEnded_();
        },
        Qt::QueuedConnection);
}

}  // namespace kestrov
