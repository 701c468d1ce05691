/*
 * Turns drops of local files and folders on the selector window into marks. The filter accepts a
 * drag that carries at least one local path; the drop then hands each local path to
 * MarkHandedOffPath and the refused ones to TellNotMarked. Events it does not want go on to the
 * window.
 */
#include "ui/SelectorDrop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "app/desktop/CommandLine.h"
#include "ui/SelectorWindow.h"

namespace kestrov {

namespace {

bool HasLocalPaths(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return false;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) return true;
    }
    return false;
}

}  // namespace

SelectorDrop::SelectorDrop(SelectorWindow& window) : QObject(&window), window_(window) {
    window.setAcceptDrops(true);
    window.installEventFilter(this);
}

bool SelectorDrop::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_) return false;
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // QDragEnterEvent derives from QDragMoveEvent, so the one cast serves both types.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!HasLocalPaths(drag->mimeData())) return false;
        drag->setDropAction(Qt::CopyAction);  // nothing is moved: the sources stay where they are
        drag->accept();
        return true;
    }
    if (event->type() != QEvent::Drop) return false;
    auto* drop = static_cast<QDropEvent*>(event);
    if (!HasLocalPaths(drop->mimeData())) return false;
    std::vector<std::string> notMarked;
    // A drop may mix local paths with other addresses; one local path is enough to accept it, and
    // the others are passed over here.
    for (const QUrl& url : drop->mimeData()->urls()) {
        if (!url.isLocalFile()) continue;
        const std::string path = AbsoluteHandOffPath(url.toLocalFile().toStdString());
        if (!window_.MarkHandedOffPath(path)) notMarked.push_back(path);
    }
    window_.TellNotMarked(notMarked);
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    window_.activateWindow();
    return true;
}

}  // namespace kestrov
