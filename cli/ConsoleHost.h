// The command-line front end as the conversion run's host: the planned
// jobs, and progress on standard error.
#pragma once

#include <atomic>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/batch/ConversionPlan.h"
#include "engine/run/ConversionHost.h"

namespace kestrov {

class RunReport;

class ConsoleHost : public ConversionHost {
public:
    enum class Display { Quiet, Lines, Terminal };

    // jobs: the rows to convert; overwrite: an existing destination may be replaced.
    ConsoleHost(std::vector<PlannedJob> jobs, bool overwrite, Display display, std::FILE* out);

    int RowCount() override { return static_cast<int>(jobs_.size()); }
    std::string RowSourcePath(int row) override;
    void SelectRow(int row) override {
        currentRow_ = row;
        StartRow(row);
    }
    std::string DestinationFor(const std::string& sourcePath) override;
    std::string ApplyRename(const std::string& destinationPath) override { return destinationPath; }
    std::string RowDestination(int row) override;
    // Makes the row's destination folder as the row starts; a folder that cannot be made refuses it.
    RowProblemReport RowRefusal(int row) override;
    // The plan's rows that keep their destination, for album gain.
    void SetKeptOutputs(std::vector<KeptOutput> kept) { kept_ = std::move(kept); }
    std::vector<KeptOutput> KeptOutputs() override { return kept_; }
    // --overwrite, or a row that --update converts again.
    bool MayReplace(int row) override { return overwrite_ || jobs_.at(static_cast<std::size_t>(row)).mayReplace; }
    void RowSeconds(int, double seconds) override { rowSeconds_ = seconds; }
    void RowCopied(int row) override { copiedRow_ = row; }
    void RowFinished(int row, bool converted) override;
    void RowLoudnessMeasured(int row, double lufs) override { loudness_ = {row, lufs}; }
    void SetFileBar(int) override {}
    void SetTotalBar(int) override {}
    void SetTitle(const std::string& title) override;
    void SetConvertedCaption(const std::string& caption) override;
    void SetWritingCaption(const std::string& caption) override;
    void SetTimeRemainingCaption(const std::string& caption) override;
    void AddRowProblem(const RowProblemReport& problem) override;
    // A line of the run that belongs to no row's reason (a source that is missing).
    void AddProblemLine(const std::string& line);
    void SetRunningCount(int count) override;

    const std::vector<std::string>& Problems() const { return problems_; }
    // The albums a cancel left without their album gain: told after the cancel's line.
    const std::vector<std::string>& AlbumsLeftOpen() const { return albumsLeftOpen_; }
    // Rows whose output is in place, copies among them.
    int ConvertedCount() const { return converted_; }
    int CopiedCount() const { return copied_; }
    // On a terminal: draws the progress line when a hand-over changed it. The
    // front end calls it once the hand-overs queued so far have run, so that
    // the line never shows a count from one moment beside one from another.
    void ShowProgressLine();
    // Ends the progress display before the summary.
    void EndDisplay();

    // Each row goes into the report as it ends; rows that end after this is
    // called are cancelled ones.
    void SetReport(RunReport* report) { report_ = report; }
    // Lock-free: a signal handler may call it.
    void MarkCancelled() { cancelled_.store(true); }
    // The rows the run never reached, into the report as cancelled.
    void ReportUnfinishedRows();

private:
    std::vector<KeptOutput> kept_;
    void Redraw() { lineChanged_ = true; }
    void StartRow(int row);
    // One line per converted file: above the progress line on a terminal.
    void PrintFileLine(int row, bool copied);

    std::vector<PlannedJob> jobs_;
    bool overwrite_;
    Display display_;
    std::FILE* out_;
    int currentRow_ = -1;
    int converted_ = 0;
    int copied_ = 0;
    int copiedRow_ = -1;  // the last row told copied
    std::string title_ = "0% Converted";
    std::string convertedCaption_;
    std::string writing_;
    std::string timeRemaining_;
    int running_ = 0;  // shown when several rows convert at once
    bool lineChanged_ = false;
    bool lineShown_ = false;  // the progress line is on the terminal's last line
    std::vector<std::string> problems_;
    std::vector<std::string> albumsLeftOpen_;

    // The report's view of the rows: whether each was fetched and has ended, the
    // problem lines since the last row ended (they belong to the next row to end).
    RunReport* report_ = nullptr;
    std::atomic<bool> cancelled_{false};
    std::vector<bool> started_;
    std::vector<bool> finished_;
    int openRows_ = 0;
    std::string rowProblems_;
    const char* rowReason_ = nullptr;         // of the first of those problems
    std::pair<int, double> loudness_{-1, 0};  // the last row measured
    double rowSeconds_ = 0;                   // of the row being reported
};

}  // namespace kestrov
