#include "ui/ProgramWindows.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include "support/MessageBox.h"
#include "ui/AboutBox.h"

namespace kestrov {
namespace {

// The support library may show a box from the run's worker: the box itself
// is always shown on the GUI thread.
void ShowSupportBox(const std::string& text, const std::string& caption) {
    QApplication* application = qApp;
    if (application == nullptr) return;
    auto show = [&] {
        QMessageBox::warning(QApplication::activeWindow(), Text(caption.empty() ? kApplicationTitle : caption),
                             Text(text));
    };
    if (QThread::currentThread() == application->thread()) {
        show();
    } else {
        QMetaObject::invokeMethod(application, show, Qt::BlockingQueuedConnection);
    }
}

}  // namespace

ProgramWindows::ProgramWindows(std::function<void()> returnToSelector, Dialogs* dialogs) {
    if (dialogs == nullptr) {
        ownDialogs_ = std::make_unique<QtDialogs>();
        dialogs = ownDialogs_.get();
    }
    dialogs_ = dialogs;
    SetMessageBoxHandler(ShowSupportBox);
    // The conversion window uses the other three; they are made first.
    overwrite_ = std::make_unique<OverwriteDialog>(*dialogs_);
    errors_ = std::make_unique<ErrorReportWindow>();
    fileList_ = std::make_unique<FileListWindow>();
    ConversionWindowLinks links;
    links.returnToSelector = std::move(returnToSelector);
    converter_ = std::make_unique<ConversionWindow>(*overwrite_, *errors_, *fileList_, *dialogs_, std::move(links));
}

ProgramWindows::~ProgramWindows() {
    converter_.reset();  // saves the settings
    fileList_.reset();
    errors_.reset();
    overwrite_.reset();
    SetMessageBoxHandler({});
}

void ProgramWindows::ShowAbout(QWidget* owner) {
    AboutBox about(*dialogs_, owner);
    dialogs_->RunModal(about);
}

}  // namespace kestrov
