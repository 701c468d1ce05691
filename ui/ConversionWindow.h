// The conversion window: the target format with its quality, where the
// converted files go, and the progress of the run it hosts.
//
// Thread model: everything here runs on the GUI thread. During a run the
// window stays inside Convert in a local event loop polled every
// 25 ms; the run's worker reaches the window only through the
// ConversionHost calls, which the dispatcher carries out on the GUI thread
// inside that loop (or inside any modal box shown meanwhile).
#pragma once

#include <QDialog>
#include <QIcon>
#include <functional>
#include <memory>
#include <string>

#include "app/ConversionPlan.h"
#include "engine/ConversionHost.h"
#include "engine/ConversionSettings.h"
#include "ui/GuiThreadDispatcher.h"

class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;

namespace kestrov {

class Dialogs;
class ElidedLabel;
class FileListWindow;
class ErrorReportWindow;
class OverwriteDialog;
class ConversionRun;

// One row of the conversion list.
struct ConversionRow {
    std::string caption;          // the source path without its extension
    std::string typeDescription;  // sub-item 0
    std::string extension;        // sub-item 1, with its dot
    std::string sourcePath;       // sub-item 2, the full source path
    QIcon icon;
};

// What the window hands back to the program.
struct ConversionWindowLinks {
    std::function<void()> returnToSelector;  // shows the file selector
    std::function<void()> endProgram;        // empty: QCoreApplication::quit
};

class ConversionWindow : public QDialog, public ConversionHost {
public:
    // Loads the chosen wave format and the settings.
    ConversionWindow(OverwriteDialog& overwrite, ErrorReportWindow& errors, FileListWindow& fileList, Dialogs& dialogs,
                     ConversionWindowLinks links, QWidget* parent = nullptr);
    // Saves the chosen wave format and the settings, also when never shown.
    ~ConversionWindow() override;

    // The conversion list, filled by the file selector.
    void ClearConversionList();
    void AddConversionRow(const ConversionRow& row);

    ConversionSettings& Settings() { return settings_; }
    const ConversionSettings& Settings() const { return settings_; }
    // What the run last showed as the application title; the window's own
    // title while a run lasts.
    const std::string& ApplicationTitle() const { return applicationTitle_; }
    // From the progress panel's showing until the run has ended.
    bool RunInProgress() const { return runInProgress_; }
    // SIGTERM, SIGHUP or the like: a run is cancelled and the program ends
    // when it has stopped, without asking; otherwise the program ends now.
    void RequestProgramEnd();
    // Both saved files at once (also as the window hides).
    void SaveChoices() const;

    // Handlers.
    void Convert();
    void Cancel();
    void ChooseWav() { UpdateFormatPanel(); }
    void ChooseMp3() { UpdateFormatPanel(); }
    void ChooseWma() { UpdateFormatPanel(); }
    void ChooseSameFolder() { UpdateFolderControls(); }
    void ChooseThisFolder() { UpdateFolderControls(); }
    void Browse();
    void ChangeWaveFormat();
    void ShowFileList();
    void ReturnToSelector();
    // The "This Folder" text as the file system's bytes: those it was given
    // (Browse.., the stored setting) while the text is unchanged, so that a
    // folder name that is not valid UTF-8 keeps naming that folder.
    std::string ThisFolderPath() const;
    void SetThisFolderPath(const std::string& path);

    // ConversionHost: called on the GUI thread by the run.
    int RowCount() override;
    std::string RowSourcePath(int row) override;
    void SelectRow(int row) override;
    std::string DestinationFor(const std::string& sourcePath) override;
    std::string ApplyRename(const std::string& destinationPath) override;
    // The rows as the plan of the last Convert has them.
    std::string RowDestination(int row) override;
    std::string RowRefusal(int row) override;
    bool MayReplace(int row) override;
    void SetFileBar(int position) override;
    void SetTotalBar(int position) override;
    void SetTitle(const std::string& title) override;
    void SetConvertedCaption(const std::string& caption) override;
    void SetWritingCaption(const std::string& caption) override;
    void SetTimeRemainingCaption(const std::string& caption) override;
    void AddProblemLine(const std::string& line) override;

    // The controls, by their roles.
    QStackedWidget* panels;  // the settings panel or the progress panel
    QFrame* settingsPanel;
    QLabel* formatHeading;
    QToolButton* wavButton;
    QToolButton* mp3Button;
    QToolButton* wmaButton;
    QButtonGroup* formatGroup;
    QPushButton* listFilesButton;
    QLabel* selectedFormat;
    QStackedWidget* formatPages;
    QLabel* waveFormatName;
    QLabel* waveFormatDescription;
    QPushButton* changeWaveFormatButton;
    QRadioButton* stereoOption;
    QRadioButton* monoOption;
    QLabel* bitRateCaption;
    QComboBox* bitRateList;
    QLabel* frequencyCaption;
    QComboBox* frequencyList;
    QLabel* stereoPicture;
    QLabel* monoPicture;
    QLabel* bitRatePicture;
    QLabel* frequencyPicture;
    QLabel* wmaQualityCaption;
    QComboBox* wmaQualityList;
    QFrame* destinationPanel;
    QLabel* destinationHeading;
    QRadioButton* sameFolderOption;
    QRadioButton* thisFolderOption;
    QLineEdit* folderEdit;
    QPushButton* browseButton;

    QFrame* progressPanel;
    QLabel* convertingHeading;
    QLabel* timeRemaining;
    QTreeWidget* conversionRows;
    QLabel* convertedCount;
    ElidedLabel* writingLine;
    QProgressBar* fileBar;
    QProgressBar* totalBar;

    QPushButton* backButton;     // "<< Back"
    QPushButton* convertButton;  // "&Convert"

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Escape does not close the window.
    void reject() override {}

private:
    void LoadWaveFormat();
    void LoadSettings();
    void SaveWaveFormat() const;
    void SaveSettings() const;
    void UpdateFolderControls();
    void UpdateFormatPanel();
    void UpdateWaveFormatLabels();
    void ShowSettingsPanel();
    void ShowProgressPanel();
    std::uint8_t ChosenOutputFormat() const;
    // Convert steps 2 and 3; false when the run must not start. The overwrite
    // pass plans the rows: a row that is its own destination is never listed
    // or converted, rows with one destination are listed for a new name.
    bool WmaLibraryCheck();
    bool OverwritePass();
    DestinationRule CurrentDestinationRule() const;
    void RunConversion(std::int64_t totalBytes);
    void EndProgram();

    OverwriteDialog& overwrite_;
    ErrorReportWindow& errors_;
    FileListWindow& fileList_;
    Dialogs& dialogs_;
    ConversionWindowLinks links_;
    GuiThreadDispatcher dispatcher_;
    ConversionSettings settings_;
    ConversionPlan plan_;
    std::string applicationTitle_;
    bool closeHandled_ = false;
    bool cancelRequested_ = false;
    bool runInProgress_ = false;
    bool endAfterRun_ = false;
    bool programEnding_ = false;
    std::string thisFolderBytes_;  // what SetThisFolderPath was given
    QString thisFolderShown_;      // and the text it showed for it
    bool centred_ = false;
};

}  // namespace kestrov
