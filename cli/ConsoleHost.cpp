/*
 * Holds the planned rows of a run and turns the run's calls into printed lines, a progress line
 * and report rows. StartRow opens a row when it is selected, checked for refusal or ended; problem
 * lines gather in shared fields until RowFinished moves them into that row's report line and
 * clears them. The caption setters only store text and set lineChanged_; drawing waits for
 * ShowProgressLine. lineShown_ records whether the terminal's last line holds progress text, which
 * PrintFileLine has to erase and EndDisplay has to finish with a newline.
 */
#include "cli/ConsoleHost.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <string_view>

#include "app/batch/RowProblemText.h"
#include "app/batch/RunCaptions.h"
#include "app/batch/Translation.h"
#include "cli/RunReport.h"
#include "support/Paths.h"
#include "support/SFile.h"

namespace kestrov {
namespace {

// ShowProgressLine passes this same constant to Translate, so the text marked for the catalogue
// and the text looked up cannot differ.
constexpr char kRunningCount[] = KESTROV_TRANSLATE_N_NOOP("Convert", "%n running");

// The first columns characters of a UTF-8 line, one column a character: a
// cut never splits a character's bytes.
void CutToColumns(std::string& line, std::size_t columns) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < line.size(); ++at) {
        // Bytes of the form 10xxxxxx continue a character: "é" is C3 A9, where C3 is counted and
        // A9 is skipped.
        const bool continues = (static_cast<unsigned char>(line[at]) & 0xC0u) == 0x80u;
        if (continues) continue;
        // The cut falls on the first byte of the character that no longer fits: with 3 columns
        // "naïve" is cut at byte 4 and leaves "naï".
        if (characters == columns) {
            line.resize(at);
            return;
        }
        ++characters;
    }
}

// The terminal's wording of the run's captions, for the catalogue;
// TranslatedRunCaption looks them up.
[[maybe_unused]] constexpr const char* kTerminalRunCaptions[] = {
    KESTROV_TRANSLATE_NOOP("Convert", "Writing '%1'"),
    KESTROV_TRANSLATE_NOOP("Convert", "Time Remaining : %1"),
    KESTROV_TRANSLATE_NOOP("Convert", "Converted %1 of %2"),
    KESTROV_TRANSLATE_NOOP("Convert", "%1% Converted"),
};

std::string CaptionInUserLanguage(const std::string& caption) {
    return TranslatedRunCaption(caption, "Convert");
}

}  // namespace

// The two flag vectors take their size from jobs_, since the parameter has been moved from by
// then. This relies on jobs_ being declared before them in the class.
ConsoleHost::ConsoleHost(std::vector<PlannedJob> jobs, bool overwrite, Display display, std::FILE* out)
    : jobs_(std::move(jobs)), overwrite_(overwrite), display_(display), out_(out), started_(jobs_.size(), false),
      finished_(jobs_.size(), false) {
    // The default title is English text, so it needs the same lookup that SetTitle gives later
    // ones.
    title_ = CaptionInUserLanguage(title_);
}

// Several calls may open the same row; started_ makes openRows_ count it once. A row number out of
// range is ignored.
void ConsoleHost::StartRow(int row) {
    if (row < 0 || row >= RowCount() || started_[static_cast<std::size_t>(row)]) return;
    started_[static_cast<std::size_t>(row)] = true;
    ++openRows_;
}

RowProblemReport ConsoleHost::RowRefusal(int row) {
    StartRow(row);
    const std::string folder = PathFolder(RowDestination(row));
    bool isFolder = false;
    // A destination without a folder part has nothing to create.
    if (folder.empty() || (PathExists(folder, &isFolder) && isFolder)) return {};
    CreateFolderPath(folder);
    // Success is judged by looking again, so a folder that something else made in the meantime
    // counts, and a plain file of that name does not.
    if (PathExists(folder, &isFolder) && isFolder) return {};
    RowProblemReport refusal(RowProblem::kCannotCreateFolder, RowSourcePath(row), RowDestination(row));
    refusal.folder = folder;
    return refusal;
}

std::string ConsoleHost::RowSourcePath(int row) {
    return row >= 0 && row < RowCount() ? jobs_[static_cast<std::size_t>(row)].source : std::string();
}

// When a source is planned twice, the first row's destination is returned; an unknown source gives
// an empty string.
std::string ConsoleHost::DestinationFor(const std::string& sourcePath) {
    for (const PlannedJob& job : jobs_)
        if (job.source == sourcePath) return job.destination;
    return {};
}

std::string ConsoleHost::RowDestination(int row) {
    return row >= 0 && row < RowCount() ? jobs_[static_cast<std::size_t>(row)].destination : std::string();
}

void ConsoleHost::RowFinished(int row, bool converted) {
    // RowCopied has to come before this call, and a copy that failed is not counted as one.
    const bool copied = converted && row == copiedRow_;
    if (row >= 0 && row < RowCount()) {
        const auto at = static_cast<std::size_t>(row);
        // A row can end without having been selected; opening it first keeps the decrement below
        // balanced. Each row should end once, as a second call would lower openRows_ again.
        StartRow(row);
        finished_[at] = true;
        --openRows_;
        if (report_ != nullptr && report_->Writes()) {
            ReportRow line;
            line.source = jobs_[at].source;
            line.destination = jobs_[at].destination;
            // A row with a problem line failed on its own, also when the run was
            // cancelled before its end was reported.
            line.status = copied                     ? "copied"
                : converted                          ? "converted"
                : cancelled_ && rowProblems_.empty() ? "cancelled"
                                                     : "failed";
            line.problem = rowProblems_;
            // The status is compared as text, not as a pointer. A cancelled row has no problem of
            // its own, so it gets the fixed reason.
            line.reason = line.status == std::string_view("cancelled") ? kCancelledReason : rowReason_;
            line.seconds = rowSeconds_;
            line.bytesIn = PathFileSize(line.source);
            line.bytesOut = converted ? PathFileSize(line.destination) : 0;
            // Only the last measurement is kept, so it is used only if it belongs to this row.
            if (loudness_.first == row) line.loudnessLufs = loudness_.second;
            report_->Add(line);
        }
        // Cleared even without a report, or these problems would be charged to the next row that
        // ends.
        rowProblems_.clear();
        rowReason_ = nullptr;
        rowSeconds_ = 0;
    }
    if (!converted) return;
    ++converted_;
    if (copied) ++copied_;
    // Printed after the counters have moved, because the line shows converted_: the third finished
    // file of ten reads "Converted 3 of 10".
    PrintFileLine(row, copied);
}

void ConsoleHost::PrintFileLine(int row, bool copied) {
    if (display_ == Display::Quiet) return;
    // On a terminal the line takes the progress line's place, which is drawn again below it.
    if (lineShown_) std::fputs("\r\033[K", out_);
    lineShown_ = false;
    const std::string line = FillArguments(
        copied ? Translate("Convert", "Copied %1 of %2: '%3'") : Translate("Convert", "Converted %1 of %2: '%3'"),
        {std::to_string(converted_), std::to_string(RowCount()), RowDestination(row)});
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
    // This only marks the line as changed; the next ShowProgressLine draws it.
    if (display_ == Display::Terminal) Redraw();
}

void ConsoleHost::AddRowProblem(const RowProblemReport& problem) {
    // Of a folder, not of the row that happens to end next.
    if (problem.problem == RowProblem::kAlbumGainLeftOpen) {
        albumsLeftOpen_.push_back(RowProblemLine(problem));
        return;
    }
    // The first problem of an open row sets the reason; later ones add only their text.
    if (openRows_ > 0 && rowReason_ == nullptr) rowReason_ = RowProblemReason(problem.problem);
    AddProblemLine(RowProblemLine(problem));
}

void ConsoleHost::AddProblemLine(const std::string& line) {
    problems_.push_back(line);
    // With no row open the line stays in problems_ alone. Several problems of one row are joined
    // by a space.
    if (openRows_ > 0) rowProblems_ += rowProblems_.empty() ? line : " " + line;
}

// Meant for one call after the last RowFinished: rows written here are not marked as finished, so
// a second call would report them again.
void ConsoleHost::ReportUnfinishedRows() {
    if (report_ == nullptr || !report_->Writes()) return;
    for (std::size_t row = 0; row < jobs_.size(); ++row) {
        if (finished_[row]) continue;
        ReportRow line;
        line.source = jobs_[row].source;
        line.destination = jobs_[row].destination;
        line.status = "cancelled";
        line.reason = kCancelledReason;
        line.bytesIn = PathFileSize(line.source);
        report_->Add(line);
    }
}

void ConsoleHost::SetTitle(const std::string& title) {
    // After a cancel the run's last bars may still arrive: the line keeps the share reached.
    if (cancelled_ && !title_.empty()) return;
    // "XRQ 42% Converted": the run's title, shown without its prefix.
    title_ = CaptionInUserLanguage(title.rfind("XRQ ", 0) == 0 ? title.substr(4) : title);
    Redraw();
}

void ConsoleHost::SetConvertedCaption(const std::string& caption) {
    convertedCaption_ = CaptionInUserLanguage(caption);
    Redraw();
}

void ConsoleHost::SetWritingCaption(const std::string& caption) {
    writing_ = CaptionInUserLanguage(caption);
    Redraw();
}

void ConsoleHost::SetTimeRemainingCaption(const std::string& caption) {
    timeRemaining_ = CaptionInUserLanguage(caption);
    Redraw();
}

void ConsoleHost::SetRunningCount(int count) {
    running_ = count;
    Redraw();
}

void ConsoleHost::ShowProgressLine() {
    // Every file skipped or refused by the plan: no run to show.
    if (display_ != Display::Terminal || !lineChanged_ || jobs_.empty()) return;
    lineChanged_ = false;
    std::string line = title_ + "  " + convertedCaption_;
    if (running_ > 0) line += "  " + Translate("Convert", kRunningCount, running_);
    if (!timeRemaining_.empty()) line += "  " + timeRemaining_;
    if (!writing_.empty()) line += "  " + writing_;
    // One line that updates in place: never wider than the terminal, or it would wrap.
    winsize size{};
    // An 80-column terminal gets at most 79 characters. A width of 0 or 1 is passed over, as 0
    // minus 1u would wrap to a huge number.
    if (ioctl(fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 1) CutToColumns(line, size.ws_col - 1u);
    // Back to the first column and erase to the end, so a shorter line leaves nothing of a longer
    // one. The captions contain '%', so they go in as an argument and not as the format; without a
    // newline the flush is needed.
    std::fprintf(out_, "\r\033[K%s", line.c_str());
    std::fflush(out_);
    lineShown_ = true;
}

// Draws a change still pending, so that the final state stays on screen, then moves below it.
void ConsoleHost::EndDisplay() {
    ShowProgressLine();
    if (lineShown_) {
        lineShown_ = false;
        std::fputs("\n", out_);
        std::fflush(out_);
    }
}

}  // namespace kestrov
