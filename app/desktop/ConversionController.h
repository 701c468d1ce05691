// The conversion controller: the choices of the conversion window and their
// storage, the rows to convert, the plan of jobs, the run and its end. It
// has no widgets; the window forwards the user's actions to it and shows
// what it is told through ConversionView.
//
// Thread model: everything here runs on the main thread. During a run
// Convert stays inside a local event loop, which the run's end quits at once
// (a 25 ms timer passes a cancel on); the run's
// worker reaches the controller only through the ConversionHost calls, which
// the dispatcher carries out on the main thread inside that loop (or inside
// any modal box shown meanwhile).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/batch/ConversionPlan.h"
#include "app/batch/Presets.h"
#include "app/batch/RunOutcome.h"
#include "app/batch/TargetChoices.h"
#include "app/desktop/ConversionView.h"
#include "app/desktop/EventLoopDispatcher.h"
#include "app/desktop/RunCaptions.h"
#include "engine/formats/TargetFormats.h"
#include "engine/run/ConversionHost.h"
#include "engine/run/ConversionSettings.h"

namespace kestrov {

// The conversion window's loudness choices. ReplayGain tags are those of the
// track and, for the files of one source folder, of the album.
inline constexpr int kLoudnessNone = 0;
inline constexpr int kLoudnessTags = 1;
inline constexpr int kLoudnessNormalise = 2;

// The pattern "Name files from tags:" starts with.
inline constexpr char kStandardNamePattern[] = "{albumartist|artist}/{album}/{track:02} - {title}";

// What the user chose in the conversion window, as the settings store keeps it.
struct ConversionChoices {
    std::uint8_t target = kOutputWav;
    bool toThisFolder = false;
    std::string folder;     // the "This Folder" path as the file system's bytes
    bool keepTree = false;  // "Keep sub-folders": the folders below the marked folder are kept
    // "Name files from tags:" below "This Folder", with its pattern (NamePattern).
    bool nameFromTags = false;
    std::string namePattern = kStandardNamePattern;
    int mp3RateRow = -1;  // -1: no row
    int mp3BitrateRow = -1;
    bool mp3Vbr = false;                                  // a VBR quality instead of the bitrate row
    int mp3VbrRow = static_cast<int>(kMp3VbrDefaultRow);  // the quality, 0 to 9
    bool mono = false;
    int wmaQualityRow = -1;
    // The tag copy; only the first has a control.
    bool copyTags = true;
    bool id3v23 = false;
    bool embedFolderArt = false;
    bool noArt = false;
    std::uint32_t maxArtSize = 0;  // pixels a side of a copied picture; 0: any size
    int filesAtOnce = 1;           // rows that convert at once, 1..64
    // Loudness: kLoudness* below; the normalising target in whole LUFS.
    int loudness = 0;
    int loudnessTarget = -16;
    // The value of each target's quality option (TargetFormat::option), by
    // target, within its scale; a target without one has its option's standard.
    std::map<std::uint8_t, int> optionValues;
    int OptionValue(std::uint8_t of) const {
        if (const auto found = optionValues.find(of); found != optionValues.end()) return found->second;
        const TargetFormat* row = FindTarget(of);
        return row && row->option ? row->option->scale.standard : 0;
    }
};

class ConversionController : public ConversionHost {
public:
    // Loads the chosen wave format and the choices.
    explicit ConversionController(ConversionView& view);
    ConversionController(const ConversionController&) = delete;
    ConversionController& operator=(const ConversionController&) = delete;

    // The choices and the run's settings record (the wave format is edited in place).
    const ConversionChoices& Choices() const { return choices_; }
    void SetChoices(const ConversionChoices& choices) { choices_ = choices; }
    ConversionSettings& Settings() { return settings_; }
    const ConversionSettings& Settings() const { return settings_; }
    // Both saved files at once: the wave format file and the settings.
    void SaveChoices() const;
    // A preset's target, quality, tree and cover size become the choices; the
    // choices as a preset of that name.
    void ApplyPreset(const Preset& preset);
    Preset PresetOfChoices(const std::string& name) const;
    // The range of "Files at once" a run accepts.
    static int FewestFilesAtOnce();
    static int MostFilesAtOnce();

    // The conversion list's source paths.
    void ClearRows() {
        sources_.clear();
        baseFolders_.clear();
    }
    // baseFolder: the marked folder that brought the source in; empty for a file marked alone.
    void AddRow(const std::string& sourcePath, const std::string& baseFolder = {}) {
        sources_.push_back(sourcePath);
        baseFolders_.push_back(baseFolder);
    }

    // The checks, the overwrite pass, the run and its end. Nothing happens
    // while a run lasts.
    void Convert();
    // During a run: asks whether to cancel; Yes stops it after the current block.
    void AskToCancel();
    // A new showing of the window: a later run is not cancelled by an earlier request.
    void ForgetCancelRequest() { cancelRequested_ = false; }
    // From Convert's start until it returns: its checks and questions, the
    // run and the run's end.
    bool Converting() const { return converting_; }
    // Files were marked in the selector during Convert: the end of its run
    // goes back there for them rather than ending the program.
    void ReturnToSelectorAfterRun() {
        if (converting_) returnAfterRun_ = true;
    }
    // SIGTERM, SIGHUP or the like: a run is cancelled and the program ends
    // when it has stopped, without asking; otherwise the program ends now.
    void RequestProgramEnd();
    // From the progress panel's showing until the run has ended.
    bool RunInProgress() const { return runInProgress_; }
    // What the run last showed as the application title.
    const std::string& ApplicationTitle() const { return applicationTitle_; }
    // How the last run ended; none before the first.
    const std::optional<RunOutcome>& LastOutcome() const { return lastOutcome_; }
    // The last run's rows by how they ended, and the folder of its first output.
    struct RowCounts {
        int converted = 0;
        int skipped = 0;
        int failed = 0;
    };
    const RowCounts& LastRowCounts() const { return rowCounts_; }
    const std::string& FirstOutputFolder() const { return firstOutputFolder_; }

    // ConversionHost: called on the main thread by the run.
    // The conversion list's rows; during a run, the plan's rows (the list's
    // less the run's own outputs, see RowsToPlan).
    int RowCount() override { return runInProgress_ ? plan_.Size() : static_cast<int>(sources_.size()); }
    std::string RowSourcePath(int row) override;
    void SelectRow(int row) override { view_.SelectRow(ListRow(row)); }
    void RowLoudnessMeasured(int row, double lufs) override { view_.ShowRowLoudness(ListRow(row), lufs); }
    void RowProgress(int row, int percent) override;
    void RowFinished(int row, bool converted) override;
    void SetRunningCount(int count) override { view_.ShowRunningCount(count); }
    std::string DestinationFor(const std::string& sourcePath) override;
    std::string ApplyRename(const std::string& destinationPath) override;
    // The rows as the plan of the last Convert has them.
    std::string RowDestination(int row) override;
    // Also makes the row's destination folder; one that cannot be made refuses the row.
    RowProblemReport RowRefusal(int row) override;
    bool MayReplace(int row) override;
    void SetFileBar(int position) override;
    void SetTotalBar(int position) override;
    void SetTitle(const std::string& title) override;
    void SetConvertedCaption(const std::string& caption) override {
        view_.ShowConvertedCaption(TranslatedRunCaption(caption));
    }
    void SetWritingCaption(const std::string& caption) override {
        view_.ShowWritingCaption(TranslatedRunCaption(caption));
    }
    void SetTimeRemainingCaption(const std::string& caption) override {
        view_.ShowTimeRemainingCaption(TranslatedRunCaption(caption));
    }
    void AddRowProblem(const RowProblemReport& problem) override;
    void AddProblemLine(const std::string& line);

private:
    void LoadWaveFormat();
    void LoadChoices();
    void SaveWaveFormat() const;
    void SaveSettings() const;
    DestinationRule CurrentDestinationRule() const;
    // The list rows the plan takes: a file that a marked folder brought in
    // from inside "This Folder" (when the marked folder is not itself there),
    // or that an earlier run wrote from another row's source, is an output of
    // ours and no source. A file marked alone is always taken.
    std::vector<int> RowsToPlan() const;
    // The list row of a row of the run.
    int ListRow(int row) const;
    // Steps before the run; false when it must not start. The overwrite pass
    // plans the rows: a row that is its own destination is never listed or
    // converted, rows with one destination are listed for a new name.
    bool WmaLibraryCheck();
    bool OverwritePass();
    // "Skip Existing": the plan again without the rows whose existing
    // destination kept its name; false, with a message, when none is left.
    bool SkipExistingRows(std::vector<std::string>& sources, std::vector<std::string>& baseFolders);
    // The planned destinations' folders can be written, and their file systems
    // have room for the outputs or the user goes on without.
    bool FolderCheckPass();
    bool SpaceCheckPass();
    void TakeQualityChoices();
    // The MP3 bitrate choice into settings.
    void TakeMp3BitrateChoice(ConversionSettings& settings) const;
    void TakeTagChoices();
    void RunConversion(std::int64_t totalBytes);
    void ShowRunEnd();

    ConversionView& view_;
    EventLoopDispatcher dispatcher_;
    ConversionChoices choices_;
    ConversionSettings settings_;
    std::vector<std::string> sources_;
    std::vector<std::string> baseFolders_;
    ConversionPlan plan_;
    std::vector<int> planRows_;  // the list row of each row of plan_
    std::vector<std::string> problems_;
    std::optional<RunOutcome> lastOutcome_;
    std::string applicationTitle_;
    bool cancelRequested_ = false;
    bool runInProgress_ = false;
    bool runFinished_ = false;  // the run has ended while its loop had not yet returned
    bool endAfterRun_ = false;
    bool returnAfterRun_ = false;
    bool converting_ = false;
    std::vector<RowProblemReport> rowProblems_;  // those of the row to be reported next
    RowCounts rowCounts_;
    std::string firstOutputFolder_;
};

}  // namespace kestrov
