// The command-line front end as the conversion run's host: the planned
// jobs, and progress on standard error.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "app/ConversionPlan.h"
#include "engine/ConversionHost.h"

namespace kestrov {

class ConsoleHost : public ConversionHost {
public:
    enum class Display { Quiet, Lines, Terminal };

    // jobs: the rows to convert; overwrite: an existing destination may be replaced.
    ConsoleHost(std::vector<PlannedJob> jobs, bool overwrite, Display display, std::FILE* out);

    int RowCount() override { return static_cast<int>(jobs_.size()); }
    std::string RowSourcePath(int row) override;
    void SelectRow(int row) override { currentRow_ = row; }
    std::string DestinationFor(const std::string& sourcePath) override;
    std::string ApplyRename(const std::string& destinationPath) override { return destinationPath; }
    std::string RowDestination(int row) override;
    bool MayReplace(int) override { return overwrite_; }
    void RowFinished(int row, bool converted) override;
    void SetFileBar(int) override {}
    void SetTotalBar(int) override {}
    void SetTitle(const std::string& title) override;
    void SetConvertedCaption(const std::string& caption) override;
    void SetWritingCaption(const std::string& caption) override;
    void SetTimeRemainingCaption(const std::string& caption) override;
    void AddProblemLine(const std::string& line) override { problems_.push_back(line); }
    void SetRunningCount(int count) override;

    const std::vector<std::string>& Problems() const { return problems_; }
    int ConvertedCount() const { return converted_; }
    // Ends the progress display before the summary.
    void EndDisplay();

private:
    void Redraw();

    std::vector<PlannedJob> jobs_;
    bool overwrite_;
    Display display_;
    std::FILE* out_;
    int currentRow_ = -1;
    int converted_ = 0;
    std::string title_;
    std::string convertedCaption_;
    std::string writing_;
    std::string timeRemaining_;
    int running_ = 0;  // shown when several rows convert at once
    std::vector<std::string> problems_;
};

}  // namespace kestrov
