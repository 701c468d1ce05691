// The help pages in a window of our own, for a desktop with no web browser:
// the first-run help and Help show something in any case.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <string>

#include "app/desktop/DesktopPageOpener.h"

class QPushButton;
class QTextBrowser;

namespace kestrov {

// A local page (a path), its links followed in place; a page that is not
// there says so. It lives until it is closed.
class HelpWindow : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(HelpWindow)

public:
    explicit HelpWindow(const std::string& page, QWidget* parent = nullptr);

    QTextBrowser* pageView;
    QPushButton* closeButton;
};

// Opens a local page in the browser when there is one, else in a HelpWindow.
void OpenLocalPage(const std::string& path);

// The first-run help: as OpenLocalPage, or a line on standard error without a display.
class WindowPageOpener : public DesktopPageOpener {
public:
    WindowPageOpener();
};

}  // namespace kestrov
