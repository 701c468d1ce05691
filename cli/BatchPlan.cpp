#include "cli/BatchPlan.h"

#include <filesystem>
#include <optional>

#include "app/batch/FolderScan.h"
#include "app/batch/OutputFreshness.h"
#include "app/batch/OwnOutputs.h"
#include "app/batch/RowProblemText.h"
#include "app/batch/Translation.h"
#include "cli/CopySame.h"
#include "engine/formats/TargetFormats.h"
#include "support/Paths.h"

namespace kestrov {

// Works on the text of the path, so the file need not exist: "/a/b/../c.wav" becomes "/a/c.wav".
// If the absolute path cannot be formed, the input comes back unchanged.
std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

namespace {

// Files an earlier run wrote beside their sources, when those sources are rows too.
void LeaveOutEarlierOutputs(SourceListing& listing) {
    const std::vector<std::string> outputs = OutputsOfOtherRows(listing.sources, listing.baseFolders);
    SourceListing kept;
    kept.leftOut = std::move(listing.leftOut);
    for (std::size_t row = 0; row < outputs.size(); ++row) {
        if (!outputs[row].empty()) {
            kept.leftOut.push_back(FillArguments(Translate("Plan", "'%1' is left out: it was converted from '%2'."),
                                                 {listing.sources[row], outputs[row]}));
            continue;
        }
        kept.sources.push_back(std::move(listing.sources[row]));
        kept.baseFolders.push_back(std::move(listing.baseFolders[row]));
        kept.relatives.push_back(std::move(listing.relatives[row]));
    }
    listing = std::move(kept);
}

}  // namespace

SourceListing ListSources(const CliOptions& options, std::vector<std::string>& problems) {
    SourceListing listing;
    std::string base;
    FolderScan scan;
    scan.types = options.types;
    // The run's own outputs are not its sources: -o DIR is not entered from a
    // folder above it (a folder named as SOURCE is scanned as named).
    const OutputFolder output(options.outputFolder.empty() ? std::string() : AbsolutePath(options.outputFolder));
    bool baseInOutput = false;
    scan.skipFolder = [&](const std::string& folder) {
        if (baseInOutput || !output.Holds(folder)) return false;
        listing.leftOut.push_back(
            FillArguments(Translate("Plan", "'%1' is left out: it is the destination folder."), {folder}));
        return true;
    };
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
            problems.push_back(
                FillArguments(Translate("Plan", "Unable to read from '%1': no such file or folder."), {source}));
            continue;
        }
        if (isFolder) {
            base = path;
            AppendSlash(base);
            baseInOutput = output.Holds(base);
            scan.AddFolderFiles(base, options.recurse);
        } else if (scan.FirstSight(path)) {
            // A named file converts whatever --types says; the same path
            // given twice (or also found in a folder given) is one row.
            listing.sources.push_back(path);
            listing.baseFolders.emplace_back();
            listing.relatives.push_back(PathFileName(path));
        }
    }
    LeaveOutEarlierOutputs(listing);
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

// What decides a row's share: its path, or with album gain its folder, so
// that an album is measured whole in one share.
std::string ShardKey(const std::string& relative, const CliOptions& options) {
    if (options.settings.loudness.mode != LoudnessMode::kAlbumTags) return relative;
    const std::size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

// This share's rows of the plan, with what each will do. rule: the one the
// destinations came from, for the notes of numbered rows; null for a plan file.
BatchPlan PlanShare(const ConversionPlan& plan, const std::vector<std::string>& relatives, const DestinationRule* rule,
                    const CliOptions& options) {
    const BatchOptions& batch = options.batch;
    BatchPlan result;
    result.whole.outputFormat = options.settings.outputFormat;
    for (int row = 0; row < plan.Size(); ++row) {
        const PlannedJob& job = plan.Job(row);
        result.whole.rows.push_back(
            {job.source, job.baseFolder, relatives[static_cast<std::size_t>(row)], job.destination});
    }
    FolderCheck folders;
    SpaceTally space;
    for (int row = 0; row < plan.Size(); ++row) {
        const auto at = static_cast<std::size_t>(row);
        if (batch.shardCount > 0 && ShardOf(ShardKey(relatives[at], options), batch.shardCount) != batch.shardIndex)
            continue;
        BatchRow entry;
        entry.job = plan.Job(row);
        const PlannedJob& job = entry.job;
        if (job.renamed && rule != nullptr)
            entry.renaming =
                FillArguments(Translate("Plan", "'%1' converts to '%2': '%3' is taken by another file of the run."),
                              {job.source, job.destination, rule->DestinationFor(job.source, job.baseFolder)});
        if (job.ownSource) {
            entry.fate = BatchRow::Fate::kSkipped;
            entry.reason = Translate("Plan", "it is its own source");
            entry.problem = RowProblemReport(RowProblem::kSkippedOwnSource, job.source, job.destination);
        } else if (const RowProblemReport refusal = plan.Refusal(row); refusal.Found()) {
            // Only a plan file's rows can still clash here: numbering settled the others.
            entry.fate = BatchRow::Fate::kFailed;
            entry.reason = refusal.problem == RowProblem::kReplacesOtherSource
                ? Translate("Plan", "it would replace another source")
                : Translate("Plan", "another file converts to it too");
            entry.problem = refusal;
        } else if (const RowProblem kept = KeptDestination(entry.job, options); kept != RowProblem::kNone) {
            entry.fate = BatchRow::Fate::kSkipped;
            entry.reason = kept == RowProblem::kSkippedUpToDate ? Translate("Plan", "it is up to date")
                                                                : Translate("Plan", "it exists");
            entry.problem = RowProblemReport(kept, job.source, job.destination);
        } else if (const std::string problem = folders.DestinationProblem(job.destination); !problem.empty()) {
            entry.fate = BatchRow::Fate::kFailed;
            entry.reason = problem;
            entry.problem = RowProblemReport(RowProblem::kFolderUnusable, job.source, job.destination);
            entry.problem.other = problem;
        } else {
            space.Add(PathFolder(job.destination), EstimatedOutputBytes(job.source, options.settings));
            if (batch.dryRun) entry.codingNote = CodingNote(job.source, options.settings);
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

}  // namespace

BatchPlan PlanBatch(const SourceListing& listing, const DestinationRule& rule, const CliOptions& options) {
    // The whole batch is planned in every share, so that a numbered name is
    // the same whichever share converts the row.
    ConversionPlan plan(listing.sources, listing.baseFolders, rule);
    plan.NumberClashes();
    return PlanShare(plan, listing.relatives, &rule, options);
}

std::optional<BatchPlan> PlanFromFile(const CliOptions& options, std::string& problem) {
    const std::optional<FrozenPlan> frozen = ReadPlanFile(options.batch.planPath, problem);
    if (!frozen) return std::nullopt;
    if (frozen->outputFormat != options.settings.outputFormat) {
        const TargetFormat* planned = FindTarget(frozen->outputFormat);
        const TargetFormat* asked = FindTarget(options.settings.outputFormat);
        problem = FillArguments(
            Translate("Plan", "The plan '%1' converts to -t %2, not to -t %3."),
            {options.batch.planPath, planned ? planned->commandName : "?", asked ? asked->commandName : "?"});
        return std::nullopt;
    }
    std::vector<PlannedJob> jobs;
    std::vector<std::string> relatives;
    jobs.reserve(frozen->rows.size());
    for (const FrozenRow& row : frozen->rows) {
        PlannedJob job;
        job.source = row.source;
        job.baseFolder = row.baseFolder;
        job.destination = row.destination;
        jobs.push_back(std::move(job));
        relatives.push_back(row.relative);
    }
    return PlanShare(ConversionPlan(std::move(jobs)), relatives, nullptr, options);
}

std::string DryRunLine(const BatchRow& row) {
    std::string line = row.job.source + " -> " + row.job.destination;
    switch (row.fate) {
    case BatchRow::Fate::kConvert:
        if (!row.codingNote.empty()) line += " (" + row.codingNote + ")";
        break;
    case BatchRow::Fate::kSkipped: line += " " + FillArguments(Translate("Plan", "(skipped: %1)"), {row.reason}); break;
    case BatchRow::Fate::kFailed:
        line += " " + FillArguments(Translate("Plan", "(not converted: %1)"), {row.reason});
        break;
    }
    return line;
}

}  // namespace kestrov
