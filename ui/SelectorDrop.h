// Files and folders dropped on the main window from a file manager: each
// file is marked as a hand-off marks it, each folder with all its
// sub-folders. Installed on the window as an event filter, so that the
// window's own handlers stay as they are.
#pragma once

#include <QObject>

namespace kestrov {

class SelectorWindow;

class SelectorDrop : public QObject {
public:
    // Makes window accept drops; the filter is a child of window.
    explicit SelectorDrop(SelectorWindow& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SelectorWindow& window_;
};

}  // namespace kestrov
