// The machine-readable account of a batch: one JSON object per row, one row
// a line (JSON Lines), written as each row ends.
//
// Names are bytes: a name that is not valid UTF-8 is written with each
// invalid byte as U+FFFD, and its exact bytes beside it in base64
// ("source_base64", "destination_base64").
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/batch/JsonNesting.h"

namespace kestrov {

struct ReportRow {
    std::string source;
    std::string destination;
    const char* status = "failed";  // "converted", "skipped", "failed", "cancelled" or "pruned"
    std::string problem;            // empty: none
    // The first problem's reason (app/batch/RowProblemText.h), kCancelledReason, or null: none.
    const char* reason = nullptr;
    double seconds = 0;
    std::uint64_t bytesIn = 0;
    std::uint64_t bytesOut = 0;
    std::optional<double> loudnessLufs;  // measured (-infinity: silence); none: not measured
};

// The reason of a row the run stopped before it ended.
inline constexpr const char* kCancelledReason = "cancelled";

// The row as its line, without the line end.
std::string ReportLine(const ReportRow& row);
bool IsValidUtf8(const std::string& text);
std::string Base64(const std::string& bytes);

class RunReport {
public:
    // path: a file made anew, "-" for standard output, empty for no report. A
    // symbolic link in the file's place is refused, never followed.
    explicit RunReport(const std::string& path);
    ~RunReport();
    RunReport(const RunReport&) = delete;
    RunReport& operator=(const RunReport&) = delete;

    // False when a report was asked for and its file could not be made.
    bool IsOpen() const { return fd_ >= 0 || !wanted_; }
    // Why the file could not be made, as a line.
    const std::string& Problem() const { return problem_; }
    // Whether lines go anywhere: without a report a row's line is not even made.
    bool Writes() const { return fd_ >= 0; }
    void Add(const ReportRow& row);
    // A line of the file's own making (a plan file's), without its line end.
    void AddLine(const std::string& line);
    // Whether every line reached the file.
    bool Close();

private:
    bool wanted_;
    bool failed_ = false;
    int fd_ = -1;
    bool ownFile_ = false;
    std::string problem_;
};

// The rows of the reports, each source once (a later report's row of a source
// replaces an earlier one, in its place), onto out. False with a message
// naming the file and line that is not a report row; or, after the rows are
// written, with a line for each destination that two converted rows name.
bool MergeReports(const std::vector<std::string>& paths, std::FILE* out, std::string& error);

}  // namespace kestrov
