/*
 * Shows a help page in a text browser, or a message in its place when the path names no file.
 * OpenLocalPage goes through WindowPageOpener, whose base class receives ShowInOwnWindow as the
 * function that opens this window.
 */
#include "ui/HelpWindow.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "app/batch/Translation.h"
#include "app/desktop/ConversionView.h"
#include "ui/Dialogs.h"

namespace kestrov {

HelpWindow::HelpWindow(const std::string& page, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("%1 - Help").arg(Text(kApplicationTitle)));
    // The window deletes itself when closed, so it must be created with new and not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    pageView = new QTextBrowser(this);
    pageView->setOpenExternalLinks(true);  // web and mail addresses go to the desktop
    const QString path = Text(page);
    if (QFileInfo(path).isFile()) {
        pageView->setSource(QUrl::fromLocalFile(path));
    } else {
        pageView->setPlainText(Text(FillArguments(Utf8(tr("The help page '%1' is not installed.")), {page})));
    }
    closeButton = new QPushButton(tr("&Close"), this);
    closeButton->setDefault(true);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pageView, 1);
    layout->addLayout(buttons);
    resize(720, 560);
}

namespace {

void ShowInOwnWindow(const std::string& path) {
    // Without a parent to delete it, a window still open at the end is deleted on aboutToQuit. It
    // is also the connection's context object, so Qt removes the connection if the window is
    // closed first.
    auto* window = new HelpWindow(path);
    // Shown before the program's other windows exist, it has no owner to go with.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, window, [window] { delete window; });
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

void OpenLocalPage(const std::string& path) {
    WindowPageOpener().OpenPage(path);
}

WindowPageOpener::WindowPageOpener() : DesktopPageOpener(ShowInOwnWindow) {}

}  // namespace kestrov
