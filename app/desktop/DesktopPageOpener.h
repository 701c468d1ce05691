// Opens pages in the user's browser. The one part of app/ that needs Qt Gui.
#pragma once

#include "app/desktop/SettingsStore.h"

namespace kestrov {

// With a GUI application object, through the desktop (QDesktopServices);
// without one (no display), a line on standard error names the page.
class DesktopPageOpener : public PageOpener {
public:
    void OpenPage(const std::string& path) override;
};

}  // namespace kestrov
