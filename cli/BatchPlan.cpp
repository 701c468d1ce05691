#include "cli/BatchPlan.h"

#include <filesystem>

#include "app/batch/FolderScan.h"
#include "app/batch/OutputFreshness.h"
#include "app/batch/RowProblemText.h"
#include "support/Paths.h"

namespace kestrov {

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

SourceListing ListSources(const CliOptions& options, std::vector<std::string>& problems) {
    SourceListing listing;
    std::string base;
    FolderScan scan;
    scan.types = options.types;
    scan.addFile = [&](const std::string& path) {
        listing.sources.push_back(path);
        listing.baseFolders.push_back(base);
        listing.relatives.push_back(path.substr(base.size()));
    };
    for (const std::string& source : options.sources) {
        bool isFolder = false;
        const std::string path = AbsolutePath(source);
        if (!PathExists(path, &isFolder)) {
            // One missing source costs its own line, not the batch.
            problems.push_back("Unable to read from '" + source + "': no such file or folder.");
            continue;
        }
        if (isFolder) {
            base = path;
            AppendSlash(base);
            scan.AddFolderFiles(base, options.recurse);
        } else if (scan.FirstSight(path)) {
            // A named file converts whatever --types says; the same path
            // given twice (or also found in a folder given) is one row.
            listing.sources.push_back(path);
            listing.baseFolders.emplace_back();
            listing.relatives.push_back(PathFileName(path));
        }
    }
    return listing;
}

namespace {

// Why a row keeps the file at its destination (it exists, or with --update it
// is up to date); kNone when the row converts. A row that --update converts
// again may replace its destination, as --overwrite would.
RowProblem KeptDestination(PlannedJob& job, const CliOptions& options) {
    if (!job.existed || options.overwrite) return RowProblem::kNone;
    if (!options.update.update) return RowProblem::kSkippedExists;
    switch (JudgeOutput(job.source, job.destination, options.settings)) {
    case Freshness::kUpToDate: return RowProblem::kSkippedUpToDate;
    case Freshness::kNotAFile: return RowProblem::kSkippedExists;
    case Freshness::kOlderThanSource:
    case Freshness::kSourceChanged:
    case Freshness::kSettingsChanged: break;
    }
    job.mayReplace = true;
    return RowProblem::kNone;
}

}  // namespace

BatchPlan PlanBatch(const SourceListing& listing, const DestinationRule& rule, const CliOptions& options) {
    const BatchOptions& batch = options.batch;
    // The whole batch is planned in every share, so that a numbered name is
    // the same whichever share converts the row.
    ConversionPlan plan(listing.sources, listing.baseFolders, rule);
    plan.NumberClashes();

    BatchPlan result;
    FolderCheck folders;
    SpaceTally space;
    for (int row = 0; row < plan.Size(); ++row) {
        const auto at = static_cast<std::size_t>(row);
        if (batch.shardCount > 0 && ShardOf(listing.relatives[at], batch.shardCount) != batch.shardIndex) continue;
        BatchRow entry;
        entry.job = plan.Job(row);
        const PlannedJob& job = entry.job;
        if (job.renamed)
            entry.renaming = "'" + job.source + "' converts to '" + job.destination + "': '" +
                rule.DestinationFor(job.source, job.baseFolder) + "' is taken by another file of the run.";
        if (job.ownSource) {
            entry.fate = BatchRow::Fate::kSkipped;
            entry.reason = "it is its own source";
            entry.problem = RowProblemReport(RowProblem::kSkippedOwnSource, job.source, job.destination);
        } else if (const RowProblem kept = KeptDestination(entry.job, options); kept != RowProblem::kNone) {
            entry.fate = BatchRow::Fate::kSkipped;
            entry.reason = kept == RowProblem::kSkippedUpToDate ? "it is up to date" : "it exists";
            entry.problem = RowProblemReport(kept, job.source, job.destination);
        } else if (const std::string problem = folders.DestinationProblem(job.destination); !problem.empty()) {
            entry.fate = BatchRow::Fate::kFailed;
            entry.reason = problem;
            entry.problem = RowProblemReport(RowProblem::kFolderUnusable, job.source, job.destination);
            entry.problem.other = problem;
        } else {
            space.Add(PathFolder(job.destination), EstimatedOutputBytes(job.source, options.settings));
        }
        if (entry.problem.Found()) entry.line = RowProblemLine(entry.problem);
        result.rows.push_back(std::move(entry));
    }
    std::vector<std::string> failing;
    for (const BatchRow& row : result.rows)
        if (row.fate == BatchRow::Fate::kFailed) failing.push_back(row.job.destination);
    result.folderProblems = FolderProblems(failing, folders);
    result.shortfalls = space.Shortfalls();
    return result;
}

std::string DryRunLine(const BatchRow& row) {
    std::string line = row.job.source + " -> " + row.job.destination;
    switch (row.fate) {
    case BatchRow::Fate::kConvert: break;
    case BatchRow::Fate::kSkipped: line += " (skipped: " + row.reason + ")"; break;
    case BatchRow::Fate::kFailed: line += " (not converted: " + row.reason + ")"; break;
    }
    return line;
}

}  // namespace kestrov
