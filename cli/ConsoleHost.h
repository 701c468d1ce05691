// The command-line front end as the conversion run's host: the list of
// sources, the destination rule, and progress on standard error.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "app/Destination.h"
#include "engine/ConversionHost.h"

namespace kestrov {

class ConsoleHost : public ConversionHost {
public:
    enum class Display { Quiet, Lines, Terminal };

    ConsoleHost(std::vector<std::string> sources, DestinationRule rule, Display display, std::FILE* out);

    int RowCount() override { return static_cast<int>(sources_.size()); }
    std::string RowSourcePath(int row) override;
    void SelectRow(int row) override { currentRow_ = row; }
    std::string DestinationFor(const std::string& sourcePath) override { return rule_.DestinationFor(sourcePath); }
    std::string ApplyRename(const std::string& destinationPath) override { return destinationPath; }
    void SetFileBar(int) override {}
    void SetTotalBar(int) override {}
    void SetTitle(const std::string& title) override;
    void SetConvertedCaption(const std::string& caption) override;
    void SetWritingCaption(const std::string& caption) override;
    void SetTimeRemainingCaption(const std::string& caption) override;
    void AddProblemLine(const std::string& line) override { problems_.push_back(line); }

    const std::vector<std::string>& Problems() const { return problems_; }
    // Ends the progress display before the summary.
    void EndDisplay();

private:
    void Redraw();

    std::vector<std::string> sources_;
    DestinationRule rule_;
    Display display_;
    std::FILE* out_;
    int currentRow_ = -1;
    int lastReportedRow_ = -1;
    std::string title_;
    std::string converted_;
    std::string writing_;
    std::string writingDestination_;
    std::string timeRemaining_;
    std::vector<std::string> problems_;
};

}  // namespace kestrov
