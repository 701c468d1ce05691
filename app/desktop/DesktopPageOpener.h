// Opens pages in the user's browser. The one part of app/ that needs Qt Gui.
#pragma once

#include <functional>
#include <string>

#include "app/desktop/SettingsStore.h"

namespace kestrov {

// Whether the desktop names a program that opens web pages: $BROWSER, or
// xdg-open with a default application for HTML.
bool DesktopHasBrowser();

// With a GUI application object, through the desktop (QDesktopServices) when
// it has a browser; else the page goes to noBrowser (the windows show it in
// their own), and without that, or without a GUI (no display), a line on
// standard error names the page.
class DesktopPageOpener : public PageOpener {
public:
    explicit DesktopPageOpener(std::function<void(const std::string& path)> noBrowser = {})
        : noBrowser_(std::move(noBrowser)) {}
    void OpenPage(const std::string& path) override;

private:
    std::function<void(const std::string& path)> noBrowser_;
};

}  // namespace kestrov
