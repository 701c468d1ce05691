// The program's windows, created at start-up and destroyed at exit: the
// conversion window, the overwrite dialog, the error report and the file
// list window. (The file selector joins them as the main window.)
//
// Destroying the object destroys the conversion window first, which saves
// the settings and the chosen wave format.
#pragma once

#include <functional>
#include <memory>

#include "ui/Dialogs.h"
#include "ui/frmConverter.h"
#include "ui/frmErrors.h"
#include "ui/frmOverwrite.h"
#include "ui/frmShowList.h"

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
    TForm1& Converter() { return *converter_; }
    TfrmOverWriteFile& Overwrite() { return *overwrite_; }
    TfrmConvertErr& Errors() { return *errors_; }
    TForm2& FileList() { return *fileList_; }

    // Shows the about box modally; it lives while it is shown.
    void ShowAbout(QWidget* owner);

private:
    std::unique_ptr<QtDialogs> ownDialogs_;
    Dialogs* dialogs_;
    std::unique_ptr<TfrmOverWriteFile> overwrite_;
    std::unique_ptr<TfrmConvertErr> errors_;
    std::unique_ptr<TForm2> fileList_;
    std::unique_ptr<TForm1> converter_;
};

}  // namespace kestrov
