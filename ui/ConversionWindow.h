// The conversion window: the target format with its quality, where the
// converted files go, and the progress of a run.
//
// The window holds the widgets and forwards the user's actions to its
// ConversionController, which holds the choices, the plan and the run, and
// tells the window what to show through ConversionView.
//
// Thread model: everything here runs on the GUI thread, also what the run
// shows (the controller's loop carries out the run's hand-overs).
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QIcon>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/ConversionController.h"
#include "app/desktop/ConversionView.h"
#include "engine/formats/TargetFormats.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QTreeWidget;

namespace kestrov {

class Dialogs;
class ElidedLabel;
class FileListWindow;
class ErrorReportWindow;
class OverwriteDialog;

// One row of the conversion list.
struct ConversionRow {
    std::string caption;          // the source path without its extension
    std::string typeDescription;  // sub-item 0
    std::string extension;        // sub-item 1, with its dot
    std::string sourcePath;       // the full source path, kept by the controller
    QIcon icon;
    std::string baseFolder;  // the marked folder that brought the source in; empty for a file marked alone
};

// What the window hands back to the program.
struct ConversionWindowLinks {
    std::function<void()> returnToSelector;  // shows the file selector
    std::function<void()> endProgram;        // empty: QCoreApplication::quit
};

class ConversionWindow : public QDialog, private ConversionView {
    Q_DECLARE_TR_FUNCTIONS(ConversionWindow)

public:
    // The controller loads the chosen wave format and the settings; the
    // controls show them.
    ConversionWindow(OverwriteDialog& overwrite, ErrorReportWindow& errors, FileListWindow& fileList, Dialogs& dialogs,
                     ConversionWindowLinks links, QWidget* parent = nullptr);
    // Saves the chosen wave format and the settings, also when never shown.
    ~ConversionWindow() override;

    // The conversion list, filled by the file selector.
    void ClearConversionList();
    void AddConversionRow(const ConversionRow& row);

    // The run, the plan and the stored choices behind the window.
    ConversionController& Controller() { return controller_; }
    const ConversionController& Controller() const { return controller_; }
    bool RunInProgress() const { return controller_.RunInProgress(); }
    // SIGTERM, SIGHUP or the like: a run is cancelled and the program ends
    // when it has stopped, without asking; otherwise the program ends now.
    void RequestProgramEnd() { controller_.RequestProgramEnd(); }
    // Both saved files at once (also as the window hides).
    void SaveChoices() const { controller_.SaveChoices(); }

    // The user's actions, as the controls carry them out.
    void Convert();
    void Cancel();  // "<< Back": cancels a run (asked), or returns to the selector
    void ChooseTarget(OutputFormat target);
    void ChooseSameFolder();
    void ChooseThisFolder();
    // Text typed into the "This Folder" box.
    void TypeFolder(const std::string& text);
    // "Keep sub-folders" below "This Folder".
    void ChooseKeepTree(bool keep);
    // "Name files from tags:" below "This Folder", and the text of its pattern.
    void ChooseNameFromTags(bool on);
    void TypeNamePattern(const std::string& pattern);
    void ChooseMp3Rate(int row);
    void ChooseMp3Bitrate(int row);
    // "VBR": the quality list chooses the bitrate in place of the bitrate list.
    void ChooseMp3Vbr(bool vbr);
    void ChooseMp3VbrQuality(int row);
    void ChooseMono(bool mono);
    void ChooseWmaQuality(int row);
    void ChooseCopyTags(bool copy);
    void ChooseFilesAtOnce(int count);
    // kLoudnessNone, kLoudnessTags or kLoudnessNormalise; the target in LUFS.
    void ChooseLoudness(int choice);
    void ChooseLoudnessTarget(int lufs);
    // The largest side of a copied picture in pixels; 0: any size.
    void ChooseMaxArtSize(int pixels);
    // "Preset:": the named preset's values into the controls.
    void ChoosePreset(const std::string& name);
    // "Save Preset…": the controls' values under a name the user gives.
    void SaveAsPreset();
    // The value of a target's quality option (the FLAC level, the Vorbis
    // quality, the Opus and AAC bitrates in kbit/s); a value the list does not
    // offer changes nothing.
    void ChooseOptionValue(OutputFormat target, int value);
    void Browse();
    void ChangeWaveFormat();
    void ShowFileList();
    void ReturnToSelector() override;
    // The "This Folder" text as the file system's bytes: those it was given
    // (Browse.., the stored setting) while the text is unchanged, so that a
    // folder name that is not valid UTF-8 keeps naming that folder.
    std::string ThisFolderPath() const;
    void SetThisFolderPath(const std::string& path);

    // What a user sees of the window, for reading.
    struct ShownState {
        OutputFormat target = kOutputWav;  // the format button that is down
        // Whether each format's own controls are shown.
        bool wavControlsShown = false;
        bool mp3ControlsShown = false;
        bool wmaControlsShown = false;
        // The targets with a quality option (TargetFormat::option), by target.
        std::map<std::uint8_t, bool> optionControlsShown;
        std::string selectedFormat;
        std::string waveFormatName;
        std::string waveFormatDescription;
        bool thisFolder = false;
        std::string folderText;
        bool folderEditable = false;  // the box and Browse..
        bool keepTree = false;        // "Keep sub-folders" is ticked
        bool keepTreeEnabled = false;
        bool nameFromTags = false;  // "Name files from tags:" is ticked
        bool nameFromTagsEnabled = false;
        std::string namePattern;
        bool namePatternEditable = false;
        int mp3RateRow = -1;
        std::string mp3Rate;
        int mp3BitrateRow = -1;
        std::string mp3Bitrate;
        bool mp3BitrateEnabled = false;
        bool mp3Vbr = false;  // "VBR" is ticked
        int mp3VbrRow = -1;
        std::string mp3VbrQuality;
        bool mp3VbrQualityEnabled = false;
        bool mono = false;
        int wmaQualityRow = -1;
        bool copyTags = false;
        int filesAtOnce = 0;
        int loudness = 0;
        std::string loudnessText;
        int loudnessTarget = 0;
        bool loudnessTargetEnabled = false;
        std::map<std::uint8_t, int> optionValues;  // each list's value, by target
        int maxArtSize = 0;
        bool id3v23 = false;  // the tag copy's check boxes
        bool embedFolderArt = false;
        bool noArt = false;
        std::vector<std::string> presetNames;  // the "Preset:" list, its blank first row left out
        std::string preset;                    // the one it shows
        bool progressPanelShown = false;
        bool convertEnabled = false;
        std::string title;
        std::vector<std::string> rowCaptions;
        std::vector<std::string> rowStates;  // the list's State column
        std::string runningCount;            // "4 at once" while several run
        int selectedRow = -1;
    };
    ShownState Shown() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Escape does not close the window.
    void reject() override {}

    // ConversionView: what the controller shows.
    void ShowFileBar(int position) override;
    void ShowRowLoudness(int row, double lufs) override;
    void ShowRowState(int row, const std::string& state) override;
    void ShowRunningCount(int count) override;
    void ShowTotalBar(int position) override;
    void ShowTitle(const std::string& title) override;
    void ShowConvertedCaption(const std::string& caption) override;
    void ShowWritingCaption(const std::string& caption) override;
    void ShowTimeRemainingCaption(const std::string& caption) override;
    void SelectRow(int row) override;
    void ClearProblems() override;
    void AddProblemLine(const std::string& line) override;
    void ShowProblemReport() override;
    void Inform(const std::string& text, BoxIcon icon) override;
    bool AskYesNo(const std::string& text, BoxIcon icon) override;
    void OpenDownloadPage() override;
    void InformRunEnd(const std::string& text) override;
    bool ConfirmOverwrites(const std::vector<OverwriteOffer>& offers) override;
    std::string RenamedDestination(const std::string& destination, int row) override;
    bool SkipsExisting() const override;
    void ShowProgressPanel() override;
    void ShowRunStopped() override;
    // "6 converted, 1 skipped, 2 failed."
    std::string RowCountsText() const;
    void EndProgram() override;

private:
    // The controls, panel by panel, in the order they take the focus.
    void BuildTargetButtons();
    void BuildFormatPages();
    void BuildWavPage();
    void BuildMp3Page();
    void BuildWmaPage();
    void BuildDestinationPanel();
    // "Files at once" and the loudness choice, as one row.
    QHBoxLayout* BuildRunChoices();
    void LayOutSettingsPanel(QHBoxLayout* presetRow, QHBoxLayout* runChoices);
    // "Preset:" and "Save Preset…", as one row; the list filled from the presets file.
    QHBoxLayout* BuildPresetRow();
    // "ID3v2.3 tags", "Cover from the folder" and "No pictures", as one row.
    QHBoxLayout* BuildTagChoices();
    void FillPresetList(const std::string& shown);
    void TellPresetProblems(const std::vector<std::string>& problems);
    void BuildProgressPanel();
    void BuildButtonRow();
    // The buttons' actions, and every control's change into the controller's choices.
    void ConnectActions();
    void ConnectChoiceForwarding();

    // The controller's choices into the controls, and the controls' state back.
    void ShowChoices(const ConversionChoices& choices);
    void ForwardChoices();
    void UpdateFolderControls();
    void UpdateFormatPanel();
    // The one of the two MP3 bitrate lists that "VBR" leaves in use is enabled.
    void UpdateMp3BitrateLists();
    void UpdateWaveFormatLabels();
    void ShowSettingsPanel();
    OutputFormat ChosenTarget() const;

    // A target beyond the design's three: a button, and a page that holds the
    // list of its quality option's values when it has one.
    struct TargetControls {
        const TargetFormat* target;
        QToolButton* button;
        QWidget* page;
        QLabel* caption;  // null without an option
        QComboBox* list;  // each item's data is its value; null without an option
    };
    const TargetControls* ControlsOf(std::uint8_t target) const;
    // The value its list shows; for a target with an option only.
    int OptionValue(const TargetControls& controls) const;

    OverwriteDialog& overwrite_;
    ErrorReportWindow& errors_;
    FileListWindow& fileList_;
    Dialogs& dialogs_;
    ConversionWindowLinks links_;
    ConversionController controller_;
    bool showingChoices_ = false;  // the controls are being set from the controller
    bool closeHandled_ = false;
    bool programEnding_ = false;
    std::string thisFolderBytes_;  // what SetThisFolderPath was given
    QString thisFolderShown_;      // and the text it showed for it
    bool centred_ = false;

    // The controls, by their roles.
    QStackedWidget* panels_;  // the settings panel or the progress panel
    QFrame* settingsPanel_;
    QLabel* formatHeading_;
    QToolButton* wavButton_;
    QToolButton* mp3Button_;
    QToolButton* wmaButton_;
    QButtonGroup* formatGroup_;
    QPushButton* listFilesButton_;
    QLabel* selectedFormat_;
    QStackedWidget* formatPages_;
    QWidget* wavPage_;  // the design's own pages
    QWidget* mp3Page_;
    QWidget* wmaPage_;
    QLabel* waveFormatName_;
    QLabel* waveFormatDescription_;
    QPushButton* changeWaveFormatButton_;
    QRadioButton* stereoOption_;
    QRadioButton* monoOption_;
    QLabel* bitrateCaption_;
    QComboBox* bitrateList_;
    QLabel* frequencyCaption_;
    QComboBox* frequencyList_;
    QCheckBox* vbrOption_;
    QComboBox* vbrQualityList_;
    QLabel* stereoPicture_;
    QLabel* monoPicture_;
    QLabel* bitratePicture_;
    QLabel* frequencyPicture_;
    QLabel* wmaQualityCaption_;
    QComboBox* wmaQualityList_;
    std::vector<TargetControls> otherTargets_;
    QFrame* destinationPanel_;
    QLabel* destinationHeading_;
    QRadioButton* sameFolderOption_;
    QRadioButton* thisFolderOption_;
    QLineEdit* folderEdit_;
    QPushButton* browseButton_;
    QCheckBox* keepTreeBox_;
    QCheckBox* nameFromTagsBox_;
    QLineEdit* namePatternEdit_;
    QCheckBox* copyTagsOption_;
    QLabel* filesAtOnceCaption_;
    QSpinBox* filesAtOnceBox_;
    QLabel* loudnessCaption_;
    QComboBox* loudnessList_;
    QSpinBox* loudnessTargetBox_;
    QLabel* coverSizeCaption_;
    QSpinBox* coverSizeBox_;  // 0 shows "any size"
    QCheckBox* id3v23Box_;
    QCheckBox* folderArtBox_;
    QCheckBox* noArtBox_;
    QLabel* presetCaption_;
    QComboBox* presetList_;  // each item's data is its preset's name; the first is blank
    QPushButton* savePresetButton_;
    bool presetProblemsTold_ = false;  // the presets file's problems are told once

    QFrame* progressPanel_;
    QLabel* convertingHeading_;
    QLabel* timeRemaining_;
    QLabel* runningCount_;
    QTreeWidget* conversionRows_;
    QLabel* convertedCount_;
    ElidedLabel* writingLine_;
    QProgressBar* fileBar_;
    QProgressBar* totalBar_;

    QPushButton* backButton_;     // "<< Back"
    QPushButton* convertButton_;  // "&Convert"
};

}  // namespace kestrov
