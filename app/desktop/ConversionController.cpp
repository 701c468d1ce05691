/*
 * Carries out the conversion window's work behind a ConversionView: it loads and saves the
 * choices, checks and plans a conversion, runs it and reports its end. Convert leads through
 * WmaLibraryCheck and OverwritePass, which builds plan_, then copies choices_ into settings_ and
 * starts the run. The run calls back here with row numbers of plan_, which planRows_ turns into
 * rows of the window's list. A cancel only sets a flag, which a timer in RunConversion passes on
 * to the run.
 */
#include "app/desktop/ConversionController.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <memory>

#include "app/batch/OwnOutputs.h"
#include "app/batch/PlanCheck.h"
#include "app/batch/RowProblemText.h"
#include "app/batch/TargetChoices.h"
#include "app/batch/Translation.h"
#include "app/desktop/SettingsStore.h"
#include "engine/bindings/WmaBinding.h"
#include "engine/run/ConversionRun.h"
#include "support/Paths.h"
#include "support/SFile.h"

namespace kestrov {
namespace {

// The highest position of both bars; SetFileBar and SetTotalBar clamp to it.
constexpr int kProgressScale = 259;
// How often RunConversion's timer looks for a cancel and for the run's end.
constexpr int kPollMilliseconds = 25;

// A stored row number (already shifted to 0-based) as a list's selection:
// a number outside the list leaves no row selected.
int StoredRow(std::int64_t row, std::size_t rowCount) {
    return row >= 0 && row < static_cast<std::int64_t>(rowCount) ? static_cast<int>(row) : -1;
}

// A stored option value less its offset (0 stands for none), or the scale's
// default when none is stored or it falls outside the scale.
int StoredValue(const TargetOption& option) {
    const std::uint32_t stored = ReadSettingNumber(option.settingName);
    // Done in 64 bits, so a stored number below the offset becomes negative and fails the scale's
    // test instead of wrapping round. With an offset of 1, a stored 6 is the value 5.
    const std::int64_t value = std::int64_t{stored} - option.storedOffset;
    return stored != 0 && option.scale.Holds(value) ? static_cast<int>(value) : option.scale.standard;
}

}  // namespace

// The view is only kept here and nothing in the loading calls it, so it need not be ready to show
// anything yet.
ConversionController::ConversionController(ConversionView& view) : view_(view), applicationTitle_(kApplicationTitle) {
    LoadWaveFormat();
    LoadChoices();
}

// The stored choices.

void ConversionController::LoadWaveFormat() {
    SFile file(WaveFormatFilePath(), SFile::kRead, SFile::kOpenExisting, false);
    // Stays 0 when the file cannot be opened, so a missing file takes the same PCM format (44.1
    // kHz, stereo, 16 bits) as a short one.
    std::uint32_t got = 0;
    if (file.IsOpen())
        got = file.Read(settings_.waveFormat.data(), static_cast<std::uint32_t>(kWaveFormatBufferSize), kSeekStart);
    // A shorter file is not used; of a longer one the first 5096 bytes are.
    if (got != kWaveFormatBufferSize) {
        const WaveFormat pcm = MakePcmFormat(44100, 2, 16);
        std::memcpy(settings_.waveFormat.data(), &pcm, sizeof pcm);
    }
}

// Fills choices_ from the settings. A number outside its range becomes a default or no selection
// (-1), so a row that is not negative may index its table. Most lists store the row plus one,
// because 0 stands for nothing stored. SaveSettings writes the same encodings, so a change here
// needs its counterpart there.
void ConversionController::LoadChoices() {
    // A stored number no target has is WAV.
    const TargetFormat* stored = FindTargetByStoredNumber(ReadSettingNumber(setting::kConvTo));
    choices_.target = stored ? stored->id : kOutputWav;
    choices_.toThisFolder = ReadSettingNumber(setting::kConvToLocOpt) != 0;
    choices_.folder = ReadSettingText(setting::kConvToFolder);
    choices_.keepTree = ReadSettingNumber(setting::kConvKeepTree) != 0;
    choices_.nameFromTags = ReadSettingNumber(setting::kConvNameFromTags) != 0;
    choices_.namePattern = ReadSettingText(setting::kConvNamePattern);
    if (choices_.namePattern.empty()) choices_.namePattern = kStandardNamePattern;
    if (choices_.folder.empty()) {
        // The home folder, as a folder path.
        choices_.folder = QDir::homePath().toStdString();
        AppendSlash(choices_.folder);
    }
    // Stored 1 to 3 are rows 0 to 2: 2 is 44.1 kHz, and 0 gives that row as the default. A 9
    // becomes row 8, which the list does not have, and leaves nothing selected.
    const std::uint32_t freq = ReadSettingNumber(setting::kConvMp3Freq);
    choices_.mp3RateRow =
        StoredRow(freq != 0 ? std::int64_t{freq} - 1 : std::int64_t{kMp3RateDefaultRow}, kMp3RateRows.size());
    const std::uint32_t bit = ReadSettingNumber(setting::kConvMp3Bit);
    choices_.mp3BitrateRow =
        StoredRow(bit != 0 ? std::int64_t{bit} - 1 : std::int64_t{kMp3BitrateDefaultRow}, kMp3BitrateRows.size());
    choices_.mono = ReadSettingNumber(setting::kConvMono) != 0;
    choices_.mp3Vbr = ReadSettingNumber(setting::kConvMp3Vbr) != 0;
    // Unlike the two lists above, a number past the end gives the default row and not an empty
    // selection: 3 is V2, and 11 is V2 as well.
    const std::uint32_t vbrRow = ReadSettingNumber(setting::kConvMp3VbrQual);
    choices_.mp3VbrRow = vbrRow != 0 && vbrRow <= kMp3VbrQualityRows.size() ? static_cast<int>(vbrRow) - 1
                                                                            : static_cast<int>(kMp3VbrDefaultRow);
    // Stored without the plus one, so 0 is the first row, which is also the default. A saved -1
    // comes back as 4294967295, which lies outside the list, and so stays "no row".
    choices_.wmaQualityRow = StoredRow(ReadSettingNumber(setting::kConvWmaQual), kWmaQualityRows.size());
    // Stored the other way round, so that 0 means tags are copied.
    choices_.copyTags = ReadSettingNumber(setting::kConvNoTags) == 0;
    choices_.id3v23 = ReadSettingNumber(setting::kConvId3v23) != 0;
    choices_.embedFolderArt = ReadSettingNumber(setting::kConvFolderArt) != 0;
    choices_.noArt = ReadSettingNumber(setting::kConvNoArt) != 0;
    const std::uint32_t maxArt = ReadSettingNumber(setting::kConvMaxArt);
    choices_.maxArtSize = maxArt >= kLeastArtSize && maxArt <= kMostArtSize ? maxArt : 0;
    const std::uint32_t filesAtOnce = ReadSettingNumber(setting::kFilesAtOnce);
    choices_.filesAtOnce = filesAtOnce >= static_cast<std::uint32_t>(kMinFilesAtOnce) &&
            filesAtOnce <= static_cast<std::uint32_t>(kMaxFilesAtOnce)
        ? static_cast<int>(filesAtOnce)
        : DefaultFilesAtOnce();
    const std::uint32_t loudness = ReadSettingNumber(setting::kConvLoudness);
    choices_.loudness = loudness <= kLoudnessNormalise ? static_cast<int>(loudness) : kLoudnessNone;
    // The target is a negative level stored without its sign: 16 stands for -16. The sign change
    // also swaps the limits, so -kMaxTargetLufs is the lowest number taken and -kMinTargetLufs the
    // highest.
    const std::uint32_t target = ReadSettingNumber(setting::kConvLoudTarget);
    choices_.loudnessTarget =
        target >= static_cast<std::uint32_t>(-kMaxTargetLufs) && target <= static_cast<std::uint32_t>(-kMinTargetLufs)
        ? -static_cast<int>(target)
        : -16;
    // Each target with a scale has a value of its own, so choosing another target does not disturb
    // the values of the rest.
    for (const TargetFormat& row : TargetFormats())
        if (row.option) choices_.optionValues[row.id] = StoredValue(*row.option);
}

int ConversionController::FewestFilesAtOnce() {
    return kMinFilesAtOnce;
}
int ConversionController::MostFilesAtOnce() {
    return kMaxFilesAtOnce;
}

void ConversionController::SaveChoices() const {
    SaveWaveFormat();
    SaveSettings();
}

void ConversionController::SaveWaveFormat() const {
    // Writes the buffer at its full size whatever format it holds, because LoadWaveFormat does not
    // use a shorter file.
    SFile file(WaveFormatFilePath(), SFile::kWrite, SFile::kCreateAlways, false);
    if (file.IsOpen())
        file.Write(settings_.waveFormat.data(), static_cast<std::uint32_t>(kWaveFormatBufferSize), kSeekStart);
}

// The counterpart of LoadChoices: each number is written in the form that method reads.
void ConversionController::SaveSettings() const {
    const TargetFormat* target = FindTarget(choices_.target);
    WriteSettingNumber(setting::kConvTo, target ? target->storedNumber : 0);
    WriteSettingNumber(setting::kConvToLocOpt, choices_.toThisFolder ? 1 : 0);
    WriteSettingText(setting::kConvToFolder, choices_.folder);
    WriteSettingNumber(setting::kConvKeepTree, choices_.keepTree ? 1 : 0);
    WriteSettingNumber(setting::kConvNameFromTags, choices_.nameFromTags ? 1 : 0);
    WriteSettingText(setting::kConvNamePattern, choices_.namePattern);
    // No selection (-1) is stored as 0 in the MP3 lists, which the next LoadChoices takes for the
    // default row.
    WriteSettingNumber(setting::kConvMp3Freq, static_cast<std::uint32_t>(choices_.mp3RateRow + 1));
    WriteSettingNumber(setting::kConvMp3Bit, static_cast<std::uint32_t>(choices_.mp3BitrateRow + 1));
    WriteSettingNumber(setting::kConvMono, choices_.mono ? 1 : 0);
    WriteSettingNumber(setting::kConvMp3Vbr, choices_.mp3Vbr ? 1 : 0);
    WriteSettingNumber(setting::kConvMp3VbrQual, static_cast<std::uint32_t>(choices_.mp3VbrRow + 1));
    // No row is -1, stored as its 32-bit two's complement.
    WriteSettingNumber(setting::kConvWmaQual, static_cast<std::uint32_t>(choices_.wmaQualityRow));
    WriteSettingNumber(setting::kConvNoTags, choices_.copyTags ? 0 : 1);
    WriteSettingNumber(setting::kConvId3v23, choices_.id3v23 ? 1 : 0);
    WriteSettingNumber(setting::kConvFolderArt, choices_.embedFolderArt ? 1 : 0);
    WriteSettingNumber(setting::kConvNoArt, choices_.noArt ? 1 : 0);
    WriteSettingNumber(setting::kConvMaxArt, choices_.maxArtSize);
    WriteSettingNumber(setting::kFilesAtOnce, static_cast<std::uint32_t>(choices_.filesAtOnce));
    WriteSettingNumber(setting::kConvLoudness, static_cast<std::uint32_t>(choices_.loudness));
    WriteSettingNumber(setting::kConvLoudTarget, static_cast<std::uint32_t>(-choices_.loudnessTarget));
    // Adds the offset that StoredValue takes off: the value 5 with an offset of 1 is stored as 6.
    for (const TargetFormat& row : TargetFormats())
        if (const TargetOption* option = row.option)
            WriteSettingNumber(option->settingName,
                               static_cast<std::uint32_t>(choices_.OptionValue(row.id) + option->storedOffset));
}

// Presets.

void ConversionController::ApplyPreset(const Preset& preset) {
    // What preset.quality counts depends on the target: kbit/s for MP3 (192 selects row 2), a row
    // for WMA, a value on the scale for the others. A quality that fits nothing keeps the former
    // choice, except for WMA, where no row stays selected.
    choices_.target = preset.target;
    if (preset.target == kOutputMp3) {
        choices_.mp3Vbr = false;  // a preset's MP3 quality is a bitrate
        for (std::size_t row = 0; row < kMp3BitrateRows.size(); ++row)
            if (kMp3BitrateRows[row].kbps == static_cast<std::uint32_t>(preset.quality))
                choices_.mp3BitrateRow = static_cast<int>(row);
    } else if (preset.target == kOutputWma) {
        choices_.wmaQualityRow = StoredRow(preset.quality, kWmaQualityRows.size());
    } else if (const TargetFormat* target = FindTarget(preset.target); target && target->option) {
        if (target->option->scale.Holds(preset.quality)) choices_.optionValues[preset.target] = preset.quality;
    }
    choices_.keepTree = preset.keepTree;
    choices_.maxArtSize = preset.maxArtSize;
    // A preset without a pattern names files like their sources.
    choices_.nameFromTags = !preset.namePattern.empty();
    if (choices_.nameFromTags) choices_.namePattern = preset.namePattern;
}

// The reverse of ApplyPreset. A list without a selection gives the quality of its default row, so
// that the preset holds a number ApplyPreset can find again. Of the MP3 choices only the bitrate
// is kept: ApplyPreset switches VBR off.
Preset ConversionController::PresetOfChoices(const std::string& name) const {
    Preset preset;
    preset.name = name;
    preset.target = choices_.target;
    if (choices_.target == kOutputMp3) {
        const int row = choices_.mp3BitrateRow >= 0 ? choices_.mp3BitrateRow : static_cast<int>(kMp3BitrateDefaultRow);
        preset.quality = static_cast<std::int32_t>(kMp3BitrateRows[static_cast<std::size_t>(row)].kbps);
    } else if (choices_.target == kOutputWma) {
        preset.quality = choices_.wmaQualityRow >= 0 ? choices_.wmaQualityRow : static_cast<int>(kWmaQualityDefaultRow);
    } else {
        preset.quality = choices_.OptionValue(choices_.target);
    }
    preset.keepTree = choices_.keepTree;
    preset.maxArtSize = choices_.maxArtSize;
    // Left empty otherwise, which ApplyPreset reads as naming files like their sources.
    if (choices_.nameFromTags) preset.namePattern = choices_.namePattern;
    return preset;
}

// The rows and the plan.

std::string ConversionController::RowSourcePath(int row) {
    if (row < 0 || row >= RowCount()) return {};
    // The same number means a row of plan_ during a run and a row of the list at other times; the
    // two differ as soon as a row was left out of the plan.
    return runInProgress_ ? plan_.Job(row).source : sources_[static_cast<std::size_t>(row)];
}

// Turns a run's row into the list's row, for what the view shows. With list rows 0, 2 and 3
// planned, the run's row 1 is list row 2. Outside a run the number is returned as it is.
int ConversionController::ListRow(int row) const {
    return runInProgress_ && row >= 0 && row < static_cast<int>(planRows_.size())
        ? planRows_[static_cast<std::size_t>(row)]
        : row;
}

// Picks the list rows to convert, in list order. Left out are rows for which OutputsOfOtherRows
// has an entry, and rows whose source lies in the chosen folder while their base folder does not.
// With /m/out/ chosen and the base /m/, /m/out/a.wav is left out; with the base /m/out/ it stays.
std::vector<int> ConversionController::RowsToPlan() const {
    const std::vector<std::string> outputs = OutputsOfOtherRows(sources_, baseFolders_);
    std::optional<OutputFolder> chosen;
    if (choices_.toThisFolder) chosen.emplace(choices_.folder);
    // Rows share folders: each is examined once.
    std::map<std::string, bool> inChosen;
    auto holds = [&](const std::string& folder) {
        // emplace changes nothing when the folder is known already. The false it puts in for a new
        // one is replaced at once by the real answer.
        const auto [at, fresh] = inChosen.emplace(folder, false);
        if (fresh) at->second = chosen->Holds(folder);
        return at->second;
    };
    std::vector<int> rows;
    for (std::size_t row = 0; row < sources_.size(); ++row) {
        if (!outputs[row].empty()) continue;
        const std::string& base = baseFolders_[row];
        // chosen must be tested first: holds() goes through it, and it is empty when the files do
        // not go to one folder.
        if (chosen && !base.empty() && holds(PathFolder(sources_[row])) && !holds(base)) continue;
        rows.push_back(static_cast<int>(row));
    }
    return rows;
}

// Made anew from choices_ at each call. The length check in OverwritePass and the plan both take
// their rule from here, so they work out the same paths as long as choices_ does not change in
// between.
DestinationRule ConversionController::CurrentDestinationRule() const {
    DestinationRule rule;
    rule.toThisFolder = choices_.toThisFolder;
    rule.folder = choices_.folder;
    rule.outputFormat = choices_.target;
    rule.keepTree = choices_.keepTree;
    // A pattern that does not parse names nothing; Convert says what is wrong with it first.
    if (choices_.toThisFolder && choices_.nameFromTags) {
        auto pattern = std::make_shared<NamePattern>();
        std::string problem;
        if (pattern->Parse(choices_.namePattern, problem)) rule.namePattern = std::move(pattern);
    }
    return rule;
}

std::string ConversionController::DestinationFor(const std::string& sourcePath) {
    return CurrentDestinationRule().DestinationFor(sourcePath);
}

std::string ConversionController::ApplyRename(const std::string& destinationPath) {
    // -1 stands for no list row: the path is asked about on its own.
    return view_.RenamedDestination(destinationPath, -1);
}

std::string ConversionController::RowDestination(int row) {
    // A planned row already has the name OverwritePass gave it, so the view is not asked for a
    // rename a second time.
    if (row < plan_.Size()) return plan_.Job(row).destination;
    return ApplyRename(DestinationFor(RowSourcePath(row)));
}

// An empty report lets the row go ahead. The plan's own refusals come first, so no folder is made
// for a row that will not be converted.
RowProblemReport ConversionController::RowRefusal(int row) {
    if (row >= plan_.Size()) return {};
    if (RowProblemReport refusal = plan_.Refusal(row); refusal.Found()) return refusal;
    // A kept sub-folder is made as its first row starts.
    const std::string folder = PathFolder(plan_.Job(row).destination);
    bool isFolder = false;
    if (folder.empty() || (PathExists(folder, &isFolder) && isFolder)) return {};
    // The call's own result is not relied on; the folder is looked for again instead, so one that
    // something else made in the meantime counts as well.
    CreateFolderPath(folder);
    if (PathExists(folder, &isFolder) && isFolder) return {};
    RowProblemReport refusal(RowProblem::kCannotCreateFolder, plan_.Job(row).source, plan_.Job(row).destination);
    refusal.folder = folder;
    return refusal;
}

// A row beyond the plan may not replace anything; for the others OverwritePass has set the answer.
bool ConversionController::MayReplace(int row) {
    return row < plan_.Size() && plan_.Job(row).mayReplace;
}

// What the run shows.

void ConversionController::SetFileBar(int position) {
    view_.ShowFileBar(std::clamp(position, 0, kProgressScale));
}

void ConversionController::SetTotalBar(int position) {
    view_.ShowTotalBar(std::clamp(position, 0, kProgressScale));
}

void ConversionController::SetTitle(const std::string& title) {
    applicationTitle_ = TranslatedRunCaption(title);
    view_.ShowTitle(applicationTitle_);
}

void ConversionController::AddRowProblem(const RowProblemReport& problem) {
    // Kept until RowFinished words the row's state from it and clears the list. The entries carry
    // no run row, so a row's problems must arrive directly before its RowFinished, with no other
    // row finishing in between.
    rowProblems_.push_back(problem);
    AddProblemLine(RowProblemLine(problem));
}

void ConversionController::RowProgress(int row, int percent) {
    view_.ShowRowState(ListRow(row),
                       FillArguments(Translate("ConversionController", "Converting %1 %"),
                                     {std::to_string(std::clamp(percent, 0, 100))}));
}

// A row not converted is skipped when its destination was kept, failed otherwise; the last problem says why.
void ConversionController::RowFinished(int row, bool converted) {
    std::string state;
    if (converted) {
        state = Translate("ConversionController", "Converted");
        ++rowCounts_.converted;
        // The first row to finish sets this, which need not be the first in the list when several
        // files are converted at once.
        if (firstOutputFolder_.empty() && row < plan_.Size())
            firstOutputFolder_ = PathFolder(plan_.Job(row).destination);
    } else {
        bool skipped = false;
        std::string reason;
        // One problem of a skipping kind is enough to make the row skipped, while reason is
        // overwritten each time and ends as the last line.
        for (const RowProblemReport& problem : rowProblems_) {
            const RowProblem kind = problem.problem;
            skipped = skipped || kind == RowProblem::kExists || kind == RowProblem::kAppeared ||
                kind == RowProblem::kSkippedExists || kind == RowProblem::kSkippedOwnSource ||
                kind == RowProblem::kSkippedUpToDate;
            reason = RowProblemLine(problem);
        }
        // Only a row that no problem explains counts as cancelled. One that failed by itself is
        // still counted as failed, even after a cancel was asked for.
        if (!skipped && reason.empty() && cancelRequested_) {
            state = Translate("ConversionController", "Cancelled");  // stopped on its way; counted with none
        } else {
            state = FillArguments(skipped ? Translate("ConversionController", "Skipped: %1")
                                          : Translate("ConversionController", "Failed: %1"),
                                  {reason});
            ++(skipped ? rowCounts_.skipped : rowCounts_.failed);
        }
    }
    // Without this the next row would take over these problems as its own.
    rowProblems_.clear();
    view_.ShowRowState(ListRow(row), state);
}

void ConversionController::AddProblemLine(const std::string& line) {
    problems_.push_back(line);
    view_.AddProblemLine(line);
}

// Cancelling and the program's end.

void ConversionController::AskToCancel() {
    if (!runInProgress_) return;
    // While the question is open the run stands still: no row starts, and the
    // rows in flight wait at their next hand-over; No lets it go on.
    dispatcher_.Hold();
    const bool yes = view_.AskYesNo(Translate("ConversionController", "Cancel Conversion and Quit?"),
                                    ConversionView::BoxIcon::kQuestion);
    // Comes before the answer is looked at, so neither Yes nor No leaves the run held.
    dispatcher_.Release();
    // A Yes given after the last file was finished cancels nothing: the run is reported as it went.
    if (yes && !runFinished_) cancelRequested_ = true;
}

void ConversionController::RequestProgramEnd() {
    // The run works with this object, so the program cannot end under it. The run is cancelled
    // without a question, and ShowRunEnd ends the program once it has stopped.
    if (runInProgress_) {
        cancelRequested_ = true;
        endAfterRun_ = true;
        return;
    }
    view_.EndProgram();
}

// Convert.

bool ConversionController::WmaLibraryCheck() {
    // True lets the conversion go on: the library is there, or neither the target nor a source
    // needs it. One source with the extension .WMA, in any case, holds back the whole conversion
    // and not just its own row.
    if (WmaLibraryPresent()) return true;
    std::string text;
    if (choices_.target == kOutputWma) {
        text = Translate("ConversionController",
                         "Unable to convert to a Microsoft Audio 4 file as the correct components are not installed. "
                         "To install the correct components, download and install the 'Windows Media Audio 4 Codec' "
                         "from the Kestrov Download page.\r\n\r\nJump to Kestrov's Download Page?");
    } else {
        for (int row = 0; row < RowCount() && text.empty(); ++row)
            if (EqualsNoCase(PathExtension(RowSourcePath(row)), ".WMA"))
                text = Translate(
                    "ConversionController",
                    "Unable to convert from a Microsoft Audio 4 file as the correct components are not installed. "
                    "To install the correct components, download and install the 'Windows Media Audio 4 Codec' "
                    "from the Kestrov Download page.\r\n\r\nJump to Kestrov's Download Page?");
    }
    if (text.empty()) return true;
    // Yes only opens the page; the conversion does not start with either answer.
    if (view_.AskYesNo(text, ConversionView::BoxIcon::kError)) view_.OpenDownloadPage();
    return false;
}

// Goes through what can stop a conversion before it starts: path lengths, the name pattern, the
// chosen folder, the plan, its folders, the questions about existing files, the renames and the
// free space. The order matters, as later steps use the plan that earlier ones built or changed.
// After false nothing is converted, but the chosen folder may have been made and plan_ replaced.
bool ConversionController::OverwritePass() {
    // Paths longer than the platform takes are refused before anything starts.
    const std::string& folder = choices_.folder;
    if (choices_.toThisFolder && PathTooLong(folder)) {
        view_.Inform(FillArguments(Translate("ConversionController",
                                             "The folder '%1' is longer than a path may be "
                                             "(%2 bytes). Please choose another folder."),
                                   {folder, std::to_string(kMaxPathLength)}),
                     ConversionView::BoxIcon::kError);
        return false;
    }
    if (choices_.toThisFolder && choices_.nameFromTags) {
        NamePattern pattern;
        std::string problem;
        if (!pattern.Parse(choices_.namePattern, problem)) {
            view_.Inform(FillArguments(Translate("ConversionController",
                                                 "Unable to name the files from their tags: %1. Please correct the "
                                                 "pattern."),
                                       {problem}),
                         ConversionView::BoxIcon::kError);
            return false;
        }
    }
    const DestinationRule rule = CurrentDestinationRule();
    // Looks at the whole list, including rows that RowsToPlan leaves out afterwards, and comes
    // before the chosen folder is made. One path that is too long stops the conversion.
    for (std::size_t row = 0; row < sources_.size(); ++row) {
        const std::string& source = sources_[row];
        if (PathTooLong(rule.DestinationFor(source, baseFolders_[row]))) {
            view_.Inform(FillArguments(Translate("ConversionController",
                                                 "The converted file of '%1' would have a path longer than a path "
                                                 "may be (%2 bytes). Please choose a shorter folder."),
                                       {source, std::to_string(kMaxPathLength)}),
                         ConversionView::BoxIcon::kError);
            return false;
        }
    }
    // A missing "This Folder" is made now, or named before anything starts.
    if (choices_.toThisFolder) {
        bool isFolder = false;
        if (!PathExists(folder, &isFolder)) CreateFolderPath(folder);
        // Asked again after the attempt, which also catches a plain file that has the folder's
        // name.
        if (!PathExists(folder, &isFolder) || !isFolder) {
            view_.Inform(FillArguments(Translate("ConversionController",
                                                 "Unable to create the folder '%1'. Please choose another folder."),
                                       {folder}),
                         ConversionView::BoxIcon::kError);
            return false;
        }
    }
    // From here on, row N of plan_ is list row planRows_[N]. Both lists below are filled in that
    // order, and whatever changes one of them must change the others too.
    planRows_ = RowsToPlan();
    std::vector<std::string> sources, baseFolders;
    for (const int row : planRows_) {
        sources.push_back(sources_[static_cast<std::size_t>(row)]);
        baseFolders.push_back(baseFolders_[static_cast<std::size_t>(row)]);
    }
    plan_ = ConversionPlan(sources, baseFolders, CurrentDestinationRule());
    if (!FolderCheckPass()) return false;

    std::vector<OverwriteOffer> offers;
    for (int row = 0; row < plan_.Size(); ++row) {
        const PlannedJob& job = plan_.Job(row);
        // A source never replaces itself: such a row is not offered, and the run reports it.
        if (job.ownSource) continue;
        const int listRow = planRows_[static_cast<std::size_t>(row)];
        // The last field tells the view which case it is: true for a destination shared with
        // another planned row, false for a file that exists already. A row that is both is offered
        // once, as a clash.
        if (job.clashesWith >= 0) {
            offers.push_back({job.destination, listRow, true});
        } else if (job.existed) {
            offers.push_back({job.destination, listRow, false});
        }
    }
    // Also called when there is nothing to offer; false ends the conversion here.
    if (!view_.ConfirmOverwrites(offers)) return false;
    // Must come before the renames and permissions below, because it may put a new plan in place
    // of plan_, and they would be lost with the old one.
    if (view_.SkipsExisting() && !SkipExistingRows(sources, baseFolders)) return false;

    for (int row = 0; row < plan_.Size(); ++row) {
        const std::string& destination = plan_.Job(row).destination;
        // Asked with the list row as well as the path, so two rows that clash on one path can be
        // given different names.
        const std::string renamed = view_.RenamedDestination(destination, planRows_[static_cast<std::size_t>(row)]);
        if (renamed != destination) plan_.Rename(row, renamed);
    }
    // Replacing is agreed for the listed existing files that kept their names;
    // a clash left unrenamed is not converted, with its line.
    for (int row = 0; row < plan_.Size(); ++row) {
        // A loop of its own, so the marks read here are those left after the last rename.
        const PlannedJob& job = plan_.Job(row);
        plan_.AllowReplacing(row, job.existed && !job.renamed && !job.ownSource && job.clashesWith < 0);
    }
    return SpaceCheckPass();
}

// Takes the rows whose file exists already out of the plan. sources and baseFolders must be the
// lists plan_ was made from; they are replaced in place together with planRows_ and plan_, so the
// four stay in step. When row 1 of four is skipped, the former rows 2 and 3 become 1 and 2.
bool ConversionController::SkipExistingRows(std::vector<std::string>& sources, std::vector<std::string>& baseFolders) {
    std::vector<int> kept;
    std::vector<std::string> keptSources, keptBaseFolders;
    for (int row = 0; row < plan_.Size(); ++row) {
        const PlannedJob& job = plan_.Job(row);
        const int listRow = planRows_[static_cast<std::size_t>(row)];
        // A clash or a source that is its own destination stays: the run gives its line.
        const bool skipped = job.existed && !job.ownSource && job.clashesWith < 0 &&
            view_.RenamedDestination(job.destination, listRow) == job.destination;
        if (skipped) continue;
        kept.push_back(listRow);
        keptSources.push_back(sources[static_cast<std::size_t>(row)]);
        keptBaseFolders.push_back(baseFolders[static_cast<std::size_t>(row)]);
    }
    if (kept.empty()) {
        view_.Inform(Translate("ConversionController", "Every converted file exists already; nothing was converted."),
                     ConversionView::BoxIcon::kInformation);
        return false;
    }
    planRows_ = std::move(kept);
    sources = std::move(keptSources);
    baseFolders = std::move(keptBaseFolders);
    // Made anew because the old plan's row numbers, among them those in clashesWith, count the
    // rows just taken out.
    plan_ = ConversionPlan(sources, baseFolders, CurrentDestinationRule());
    return true;
}

// Comes before the questions about existing files, so nobody answers them for folders that cannot
// be written to. Rows that are their own source are left out, as the run does not write them. A
// single problem stops the whole conversion.
bool ConversionController::FolderCheckPass() {
    std::vector<std::string> destinations;
    for (const PlannedJob& job : plan_.Jobs())
        if (!job.ownSource) destinations.push_back(job.destination);
    FolderCheck check;
    const std::vector<std::string> lines = FolderProblems(destinations, check);
    if (lines.empty()) return true;
    std::string list;
    for (const std::string& line : lines) list += "\r\n" + line;
    view_.Inform(
        FillArguments(Translate("ConversionController",
                                "The converted files cannot be written:%1\r\n\r\nPlease choose another folder."),
                      {list}),
        ConversionView::BoxIcon::kError);
    return false;
}

bool ConversionController::SpaceCheckPass() {
    // The outputs as the run will write them: the chosen target at its chosen bitrate.
    ConversionSettings target = settings_;
    target.outputFormat = choices_.target;
    TakeMp3BitrateChoice(target);
    if (choices_.wmaQualityRow >= 0)
        target.wmaBitrate = kWmaQualityRows[static_cast<std::size_t>(choices_.wmaQualityRow)].kbps;
    SpaceTally space;
    for (int row = 0; row < plan_.Size(); ++row) {
        const PlannedJob& job = plan_.Job(row);
        // Counts only what will be written: no refused row, and no existing file that may not be
        // replaced. That needs the marks of AllowReplacing, so this check is the last step of
        // OverwritePass.
        if (plan_.Refusal(row).Found() || (job.existed && !job.mayReplace)) continue;
        space.Add(PathFolder(job.destination), EstimatedOutputBytes(job.source, target));
    }
    const std::vector<SpaceShortfall> shortfalls = space.Shortfalls();
    if (shortfalls.empty()) return true;
    std::string text;
    for (const SpaceShortfall& shortfall : shortfalls) text += ShortfallLine(shortfall) + "\r\n";
    // The sizes are estimates, so a shortfall asks the user and does not refuse.
    return view_.AskYesNo(text + "\r\n" + Translate("ConversionController", "Convert anyway?"),
                          ConversionView::BoxIcon::kQuestion);
}

void ConversionController::TakeQualityChoices() {
    // Copies the quality choices into settings_. outputFormat must be set before, as it decides
    // whether the MP3 or the WMA part applies; the scale values are copied for each target that
    // has one. A list without a selection leaves the rate or bitrate that settings_ already holds.
    for (const TargetFormat& target : TargetFormats())
        if (target.option) target.option->set(settings_, choices_.OptionValue(target.id));
    if (settings_.outputFormat == kOutputMp3) {
        settings_.mp3Stereo = choices_.mono ? 0 : 1;
        if (choices_.mp3RateRow >= 0)
            settings_.mp3SampleRate = kMp3RateRows[static_cast<std::size_t>(choices_.mp3RateRow)].rate;
        TakeMp3BitrateChoice(settings_);
    }
    if (settings_.outputFormat == kOutputWma && choices_.wmaQualityRow >= 0) {
        const QualityRow& quality = kWmaQualityRows[static_cast<std::size_t>(choices_.wmaQualityRow)];
        settings_.wmaSampleRate = quality.rate;
        settings_.wmaBitrate = quality.kbps;
    }
}

// Used for the space estimate and for the run itself, so both reckon with the same bitrate and
// mode. The bitrate is set with VBR too; a VBR row outside the list gives constant bitrate.
void ConversionController::TakeMp3BitrateChoice(ConversionSettings& settings) const {
    if (choices_.mp3BitrateRow >= 0)
        settings.mp3Bitrate = kMp3BitrateRows[static_cast<std::size_t>(choices_.mp3BitrateRow)].kbps;
    const bool vbr =
        choices_.mp3Vbr && choices_.mp3VbrRow >= 0 && choices_.mp3VbrRow < static_cast<int>(kMp3VbrQualityRows.size());
    settings.mp3Mode = vbr ? kMp3Variable : kMp3Constant;
    if (vbr) settings.mp3VbrQuality = static_cast<std::uint32_t>(choices_.mp3VbrRow);
}

void ConversionController::TakeTagChoices() {
    settings_.tags.copyTags = choices_.copyTags;
    settings_.tags.id3v23 = choices_.id3v23;
    settings_.tags.embedFolderArt = choices_.embedFolderArt;
    settings_.tags.noArt = choices_.noArt;
    settings_.tags.maxArtSize = choices_.maxArtSize;
    settings_.loudness.mode = choices_.loudness == kLoudnessTags ? LoudnessMode::kAlbumTags
        : choices_.loudness == kLoudnessNormalise                ? LoudnessMode::kNormalise
                                                                 : LoudnessMode::kNone;
    settings_.loudness.targetLufs =
        std::clamp(choices_.loudnessTarget, static_cast<int>(kMinTargetLufs), static_cast<int>(kMaxTargetLufs));
}

// Takes one conversion from its checks to its closing message and returns only then. Message boxes
// and the nested event loop let further events in meanwhile, so a second call can arrive:
// converting_ turns it away during the checks and the closing message too, when runInProgress_ is
// false.
void ConversionController::Convert() {
    if (runInProgress_ || converting_) return;
    // Marks that arrive meanwhile belong to this Convert only.
    struct Converting {
        explicit Converting(ConversionController& controller) : controller_(controller) {
            controller_.converting_ = true;
        }
        // Runs at each way out, including the early returns after a failed check. returnAfterRun_
        // is cleared only here, after ShowRunEnd has read it.
        ~Converting() {
            controller_.converting_ = false;
            controller_.returnAfterRun_ = false;
        }
        ConversionController& controller_;
    } converting(*this);
    problems_.clear();
    view_.ClearProblems();
    if (!WmaLibraryCheck()) return;
    if (!OverwritePass()) return;

    // Switches the meaning of row numbers from the list to plan_ for ListRow and RowSourcePath, so
    // it is set once the plan is final and before the first row state is shown.
    runInProgress_ = true;
    view_.ShowProgressPanel();
    rowProblems_.clear();
    rowCounts_ = {};
    firstOutputFolder_.clear();
    for (int row = 0; row < plan_.Size(); ++row)
        view_.ShowRowState(ListRow(row), Translate("ConversionController", "Waiting"));
    settings_.outputFormat = choices_.target;
    view_.ShowWritingCaption(Translate("ConversionController", "Preparing to convert..."));
    // Lets the window draw the panel and caption first, since the sizes are read on this same
    // thread.
    QCoreApplication::processEvents();

    std::int64_t totalBytes = 0;
    for (int row = 0; row < RowCount(); ++row) {
        totalBytes += static_cast<std::int64_t>(PathFileSize(RowSourcePath(row)));
        // Keeps the window responsive with a long list, without the cost of handling events at
        // each row.
        if (row % 100 == 0) QCoreApplication::processEvents();
    }
    // Keeps the total handed to the run above 0 when the sources add up to nothing.
    if (totalBytes == 0) totalBytes = 1;

    TakeQualityChoices();
    TakeTagChoices();
    view_.ShowTimeRemainingCaption(std::string());

    RunConversion(totalBytes);
    SetTitle(kApplicationTitle);
    ShowRunEnd();
}

void ConversionController::RunConversion(std::int64_t totalBytes) {
    // Starts the run and waits for it in a nested event loop. Waiting without one would block the
    // hand-overs, which are carried out on this thread. loop and poll are declared after run and
    // so are destroyed before it, which keeps the timer's handler from outliving the run it refers
    // to.
    ConversionSetup setup;
    setup.settings = settings_;
    setup.filesAtOnce = choices_.filesAtOnce;
    ConversionRun run(false, totalBytes, *this, dispatcher_, setup);

    // The run's hand-overs are carried out while this loop processes events.
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMilliseconds);
    // The timer goes on ticking after a cancel; this makes sure Terminate is called once.
    bool terminateSent = false;
    runFinished_ = false;
    auto quitWhenEnded = [&] {
        if (!run.Running()) {
            // Set before the loop is left, as AskToCancel reads it when its question is answered,
            // perhaps after the last file.
            runFinished_ = true;
            loop.quit();
        }
    };
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cancelRequested_ && !terminateSent) {
            terminateSent = true;
            run.Terminate();
        }
        quitWhenEnded();
    });
    // The run's end quits the loop at once; the timer is for a cancel.
    dispatcher_.OnWorkerEnded(quitWhenEnded);
    // The loop is entered only while the run goes on, and again if something else quits it. A quit
    // that comes before exec has no effect, but the next tick of the timer repeats it.
    poll.start();
    while (run.Running()) loop.exec();
    // The handler refers to run and loop, which end with this method, so it is taken off before
    // they go.
    dispatcher_.OnWorkerEnded({});
    // A failure of ours stopped the run: it is reported as the cancel it was.
    if (run.HostFailed()) cancelRequested_ = true;
    // The run's last act was clearing its flag; its thread ends without
    // touching the controller again.
    runInProgress_ = false;
}

void ConversionController::ShowRunEnd() {
    // Fixes how the run ended, from the cancel flag and the problem lines, before any message is
    // shown; the text and the choice below both come from this one record.
    lastOutcome_.emplace(cancelRequested_, problems_);
    view_.ShowRunStopped();
    // A program end asked for during the run ends it without a word.
    if (endAfterRun_) {
        view_.EndProgram();
        return;
    }
    // Only a run that converted everything may end the program, and only when no return was asked
    // for. After a cancel or with problems the user goes back to the selector.
    switch (lastOutcome_->Ending()) {
    case RunOutcome::End::kCancelled:
        view_.InformRunEnd(lastOutcome_->Text());
        view_.ReturnToSelector();
        break;
    case RunOutcome::End::kProblems:
        view_.ShowProblemReport();
        view_.ReturnToSelector();
        break;
    case RunOutcome::End::kAllConverted:
        view_.InformRunEnd(lastOutcome_->Text());
        // Also for marks made while this message was open.
        if (returnAfterRun_) {
            view_.ReturnToSelector();
        } else {
            view_.EndProgram();
        }
        break;
    }
}

}  // namespace kestrov
