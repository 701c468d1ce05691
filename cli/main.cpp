// kestrov-convert: converts files and folders from the command line through
// the same conversion run as the conversion window.
//
// Thread model: the run works on its own thread; this main thread is its
// host's main thread and carries out the run's hand-overs in the loop below.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "app/batch/ConversionPlan.h"
#include "app/batch/RowProblemText.h"
#include "app/batch/RunOutcome.h"
#include "app/batch/Translation.h"
#include "cli/BatchPlan.h"
#include "cli/ConsoleHost.h"
#include "cli/Language.h"
#include "cli/Options.h"
#include "cli/Prune.h"
#include "cli/RunReport.h"
#include "cli/WaveFormatNames.h"
#include "engine/run/ConversionRun.h"
#include "support/Paths.h"
#include "support/SFile.h"

namespace kestrov {
#if defined(__SANITIZE_ADDRESS__)
// The leak check at exit faults in the sanitizer's own tracer once modules
// with thread-local data were loaded (it reads their blocks wrongly), which
// would fail a sound run. The suites check the engine's leaks in-process;
// the program's exit is not checked.
extern "C" int __lsan_is_turned_off() {
    return 1;
}
#endif

namespace {

volatile std::sig_atomic_t cancelRequested = 0;
// A quiet run works on this thread, with no loop to see the flag: the
// handler cancels it itself (both calls are lock-free stores).
std::atomic<ConsoleHost*> quietHost{nullptr};
std::atomic<ConversionRun*> quietRun{nullptr};

void OnInterrupt(int) {
    cancelRequested = 1;
    ConsoleHost* const host = quietHost.load();
    ConversionRun* const run = quietRun.load();
    if (host != nullptr && run != nullptr) {
        host->MarkCancelled();
        run->Terminate();
    }
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "kestrov-convert: %s\n%s\n", message.c_str(),
                 Translate("Convert", "Try 'kestrov-convert --help'.").c_str());
    return 2;
}

int Run(const CliOptions& options) {
    const auto display = options.quiet ? ConsoleHost::Display::Quiet
        : isatty(fileno(stderr)) != 0  ? ConsoleHost::Display::Terminal
                                       : ConsoleHost::Display::Lines;
    // Notes say what was left alone on purpose; -q keeps them back.
    auto note = [&](const std::string& line) {
        if (!options.quiet) std::fprintf(stderr, "%s\n", line.c_str());
    };
    std::vector<std::string> problems;

    // With --plan the rows come from the plan file, not from a scan.
    const bool fromPlanFile = !options.batch.planPath.empty();
    const SourceListing listing = fromPlanFile ? SourceListing() : ListSources(options, problems);
    const std::size_t listingProblems = problems.size();

    DestinationRule rule;
    rule.outputFormat = options.settings.outputFormat;
    rule.keepTree = !options.batch.flat;
    rule.namePattern = options.names.pattern;
    rule.safeNames = options.names.safeNames;
    if (!options.outputFolder.empty()) {
        rule.toThisFolder = true;
        rule.folder = AbsolutePath(options.outputFolder);
        // A folder that is there already is only looked at, not made again.
        bool isFolder = false;
        if (!options.batch.dryRun && !(PathExists(rule.folder, &isFolder) && isFolder)) {
            CreateFolderPath(rule.folder);
            if (!PathExists(rule.folder, &isFolder) || !isFolder) {
                const std::string line =
                    FillArguments(Translate("Convert", "Unable to create the folder '%1'."), {rule.folder});
                std::fprintf(stderr, "kestrov-convert: %s\n", line.c_str());
                return 1;
            }
        }
    }

    // Two rows never share a destination, and no row replaces a source: the
    // later one is numbered. A source is never replaced by its own conversion.
    // The whole plan is checked before the first row starts.
    std::string planProblem;
    const std::optional<BatchPlan> planned =
        fromPlanFile ? PlanFromFile(options, planProblem) : PlanBatch(listing, rule, options);
    if (!planned) {
        std::fprintf(stderr, "kestrov-convert: %s\n", planProblem.c_str());
        return 1;
    }
    const BatchPlan& batch = *planned;
    // A dry run writes no report: nothing in it would be true of files on disk.
    RunReport report(options.batch.dryRun ? std::string() : options.batch.reportPath);
    if (!report.IsOpen()) {
        std::fprintf(stderr, "kestrov-convert: %s\n", report.Problem().c_str());
        return 1;
    }
    std::vector<PlannedJob> jobs;
    std::int64_t totalBytes = 0;
    // The rows the plan keeps out of the run; the run's own rows are counted as they end.
    RunCounts counts;
    std::vector<KeptOutput> keptOutputs;
    for (const BatchRow& row : batch.rows) {
        if (!row.renaming.empty()) note(row.renaming);
        if (row.fate == BatchRow::Fate::kConvert) {
            jobs.push_back(row.job);
            if (!options.batch.dryRun) totalBytes += static_cast<std::int64_t>(PathFileSize(row.job.source));
            continue;
        }
        const bool upToDate = row.problem.problem == RowProblem::kSkippedUpToDate;
        if (upToDate || row.problem.problem == RowProblem::kSkippedExists)
            keptOutputs.push_back({row.job.source, row.job.destination});
        // Up to date is the usual state of a library's rows: counted, not listed.
        ++(upToDate ? counts.upToDate : row.fate == BatchRow::Fate::kSkipped ? counts.skipped : counts.failed);
        if (row.fate == BatchRow::Fate::kSkipped && !upToDate) note(row.line);
        if (options.batch.dryRun) continue;
        ReportRow line;
        line.source = row.job.source;
        line.destination = row.job.destination;
        line.status = row.fate == BatchRow::Fate::kSkipped ? "skipped" : "failed";
        line.problem = row.line;
        line.reason = RowProblemReason(row.problem.problem);
        line.bytesIn = PathFileSize(row.job.source);
        report.Add(line);
    }
    for (const std::string& line : batch.folderProblems) {
        std::fprintf(stderr, "%s\n", line.c_str());
        problems.push_back(line);
    }
    // Short of space the run still goes on: each file that does not fit fails alone and leaves nothing.
    for (const SpaceShortfall& shortfall : batch.shortfalls)
        std::fprintf(stderr, "kestrov-convert: %s\n",
                     FillArguments(Translate("Convert", "warning: %1"), {ShortfallLine(shortfall)}).c_str());
    // One share prunes for all; the outputs of sources that are gone belong to no share.
    const bool prunes = options.update.prune != PruneMode::kOff && options.batch.shardIndex == 0;
    std::string pruneFolder = rule.folder;
    AppendSlash(pruneFolder);
    if (options.batch.dryRun) {
        for (const std::string& line : listing.leftOut) note(line);
        if (!options.batch.planOutPath.empty() && !WritePlanFile(options.batch.planOutPath, batch.whole, planProblem)) {
            std::fprintf(stderr, "kestrov-convert: %s\n", planProblem.c_str());
            return 1;
        }
        for (const BatchRow& row : batch.rows) std::printf("%s\n", DryRunLine(row).c_str());
        if (prunes)
            for (const OrphanedOutput& output : FindOrphanedOutputs(pruneFolder, PruneScopes(options.sources)))
                std::printf("%s\n", WouldPruneLine(output, options.update.prune).c_str());
        for (std::size_t i = 0; i < listingProblems; ++i) std::fprintf(stderr, "%s\n", problems[i].c_str());
        std::fflush(stdout);
        return problems.empty() ? 0 : 1;
    }

    ConsoleHost host(std::move(jobs), options.overwrite, display, stderr);
    host.SetReport(&report);
    host.SetKeptOutputs(std::move(keptOutputs));
    for (const std::string& line : problems) host.AddProblemLine(line);
    QueuedDispatcher dispatcher;
    ConversionSetup setup;
    setup.settings = options.settings;
    setup.filesAtOnce = options.jobs > 0 ? options.jobs : DefaultFilesAtOnce();
    setup.progressWatched = display != ConsoleHost::Display::Quiet;

    // A signal cancels after the current block; the run then removes its temporary file.
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    std::signal(SIGHUP, OnInterrupt);
    // A file past the size limit (ulimit -f) fails its row as a write, not the whole run.
    std::signal(SIGXFSZ, SIG_IGN);
    bool cancelled = false;
    {
        // Quiet, there is no progress line to keep up: the run works on this
        // thread, which spares a one-file process its thread starts and wake-ups.
        const bool quiet = display == ConsoleHost::Display::Quiet;
        ConversionRun run(quiet, totalBytes, host, dispatcher, setup);
        if (quiet) {
            quietHost.store(&host);
            quietRun.store(&run);
            if (cancelRequested) OnInterrupt(SIGINT);
            run.RunHere();
            cancelled = cancelRequested != 0;
            quietRun.store(nullptr);
            quietHost.store(nullptr);
        }
        while (run.Running()) {
            dispatcher.WaitAndProcess(25);
            host.ShowProgressLine();
            if (cancelRequested && !cancelled) {
                cancelled = true;
                host.MarkCancelled();
                run.Terminate();
            }
        }
        dispatcher.ProcessPending();
        if (run.HostFailed()) {
            std::fprintf(stderr, "kestrov-convert: %s\n",
                         Translate("Convert", "the run stopped on an internal error.").c_str());
            cancelled = true;
        }
    }
    host.EndDisplay();
    host.ReportUnfinishedRows();
    // After the conversions, which a cancel also stops short of pruning.
    if (prunes && !cancelled) {
        for (const OrphanedOutput& output : FindOrphanedOutputs(pruneFolder, PruneScopes(options.sources))) {
            const PruneResult result = PruneOutput(output, options.update.prune, pruneFolder);
            if (result.done)
                note(result.line);
            else
                host.AddProblemLine(result.line);
            report.Add(PruneReportRow(output, result));
        }
    }
    const bool reportWritten = report.Close();
    if (!reportWritten)
        std::fprintf(stderr, "kestrov-convert: %s\n",
                     FillArguments(Translate("Convert", "Unable to write the report '%1'."), {options.batch.reportPath})
                         .c_str());

    const RunOutcome outcome(cancelled, host.Problems());
    if (outcome.Ending() == RunOutcome::End::kCancelled) {
        std::fprintf(stderr, "%s\n", outcome.Text().c_str());  // also with -q
        for (const std::string& line : host.AlbumsLeftOpen()) std::fprintf(stderr, "%s\n", line.c_str());
    } else {
        counts.converted = host.ConvertedCount() - host.CopiedCount();
        counts.copied = host.CopiedCount();
        counts.failed += host.RowCount() - host.ConvertedCount();
        // Not every file converted: the counts say what happened instead of the windows' text.
        note(counts.AllConverted() ? outcome.Text() : RunCountsText(counts, !outcome.Problems().empty()));
        for (const std::string& line : outcome.Problems()) std::fprintf(stderr, "%s\n", line.c_str());
    }
    // A report that lost rows fails the run: a script reading it would miss files.
    if (!reportWritten && outcome.ExitStatus() == 0) return 1;
    return outcome.ExitStatus();
}

}  // namespace
}  // namespace kestrov

int main(int argc, char** argv) {
    using namespace kestrov;
    // Before the first text is made; English, the texts' own language, loads no Qt.
    SpeakUserLanguage();
    CliOptions options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) return UsageError(error);
    if (options.help) {
        std::fputs(UsageInUserLanguage().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("kestrov-convert %s\n", KESTROV_VERSION);
        return 0;
    }
    if (options.batch.mergeReports) {
        std::string problem;
        if (MergeReports(options.sources, stdout, problem)) return 0;
        for (std::size_t start = 0; start <= problem.size();) {
            const std::size_t end = std::min(problem.find('\n', start), problem.size());
            std::fprintf(stderr, "kestrov-convert: %s\n", problem.substr(start, end - start).c_str());
            start = end + 1;
        }
        return 1;
    }
    if (options.preset.list) return ListPresets(stdout, stderr);
    for (const std::string& line : options.preset.problems) std::fprintf(stderr, "kestrov-convert: %s\n", line.c_str());
    if (options.listWaveFormats) {
        for (const std::string& line : ListWaveFormatNames()) std::printf("%s\n", line.c_str());
        return 0;
    }
    return Run(options);
}
