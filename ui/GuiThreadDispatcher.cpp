/*
 * Runs a task on the thread this object belongs to, directly or by a queued call.
 */
#include "ui/GuiThreadDispatcher.h"

#include <QMetaObject>
#include <QThread>

namespace kestrov {

GuiThreadDispatcher::GuiThreadDispatcher() = default;

void GuiThreadDispatcher::RunOnMainThread(const std::function<void()>& task) {
    if (QThread::currentThread() == thread()) {
        task();
        return;
    }
    // The caller waits here, so the task captured by reference outlives its run.
    QMetaObject::invokeMethod(this, [&task] { task(); }, Qt::BlockingQueuedConnection);
}

}  // namespace kestrov
