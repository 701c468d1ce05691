// The program's windows, created at start-up and destroyed at exit: the
// conversion window, the overwrite dialog, the error report and the file
// list window. (The file selector joins them as the main window.)
//
// Destroying the object destroys the conversion window first, which saves
// the settings and the chosen wave format.
#pragma once

#include <functional>
#include <memory>

#include "ui/ConversionWindow.h"
#include "ui/Dialogs.h"
#include "ui/ErrorReportWindow.h"
#include "ui/FileListWindow.h"
#include "ui/OverwriteDialog.h"

namespace kestrov {

class ProgramWindows {
public:
    // dialogs: null gives real message boxes and dialogs. The support
    // library's message boxes are shown as Qt boxes while the object lives.
    explicit ProgramWindows(std::function<void()> returnToSelector = {}, Dialogs* dialogs = nullptr);
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    Dialogs& UserDialogs() { return *dialogs_; }
    ConversionWindow& Converter() { return *converter_; }
    OverwriteDialog& Overwrite() { return *overwrite_; }
    ErrorReportWindow& Errors() { return *errors_; }
    FileListWindow& FileList() { return *fileList_; }

    // Shows the about box modally; it lives while it is shown.
    void ShowAbout(QWidget* owner);

private:
    std::unique_ptr<QtDialogs> ownDialogs_;
    Dialogs* dialogs_;
    std::unique_ptr<OverwriteDialog> overwrite_;
    std::unique_ptr<ErrorReportWindow> errors_;
    std::unique_ptr<FileListWindow> fileList_;
    std::unique_ptr<ConversionWindow> converter_;
};

}  // namespace kestrov
