// kestrov-convert: converts files and folders from the command line through
// the same conversion run as the conversion window.
//
// Thread model: the run works on its own thread; this main thread is its
// host's main thread and carries out the run's hand-overs in the loop below.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "app/ConversionPlan.h"
#include "app/FolderScan.h"
#include "app/RunOutcome.h"
#include "cli/ConsoleHost.h"
#include "cli/Options.h"
#include "cli/WaveFormatNames.h"
#include "engine/ConversionRun.h"
#include "support/Paths.h"
#include "support/SFile.h"

namespace kestrov {
namespace {

volatile std::sig_atomic_t cancelRequested = 0;

void OnInterrupt(int) { cancelRequested = 1; }

int UsageError(const std::string& message) {
    std::fprintf(stderr, "kestrov-convert: %s\nTry 'kestrov-convert --help'.\n", message.c_str());
    return 2;
}

// Relative sources become absolute, so that "beside the source" names a real folder.
std::string Absolute(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

int Run(const CliOptions& options) {
    const auto display = options.quiet                ? ConsoleHost::Display::Quiet
                         : isatty(fileno(stderr)) != 0 ? ConsoleHost::Display::Terminal
                                                       : ConsoleHost::Display::Lines;
    // Notes say what was left alone on purpose; -q keeps them back.
    auto note = [&](const std::string& line) {
        if (!options.quiet) std::fprintf(stderr, "%s\n", line.c_str());
    };
    std::vector<std::string> problems;

    std::vector<std::string> rows;
    FolderScan scan;
    scan.types = options.types;
    scan.addFile = [&](const std::string& path) { rows.push_back(path); };
    for (const std::string& source : options.sources) {
        bool isFolder = false;
        const std::string path = Absolute(source);
        if (!PathExists(path, &isFolder)) {
            // One missing source costs its own line, not the batch.
            problems.push_back("Unable to read from '" + source + "': no such file or folder.");
            continue;
        }
        if (isFolder) {
            std::string folder = path;
            AppendBackslash(folder);
            scan.AddFolderFiles(folder, options.recurse);
        } else {
            rows.push_back(path);  // a named file converts whatever --types says
        }
    }

    DestinationRule rule;
    rule.outputFormat = options.settings.outputFormat;
    if (!options.outputFolder.empty()) {
        rule.toThisFolder = true;
        rule.folder = Absolute(options.outputFolder);
        CreateFolderPath(rule.folder);
        bool isFolder = false;
        if (!PathExists(rule.folder, &isFolder) || !isFolder) {
            std::fprintf(stderr, "kestrov-convert: Unable to create the folder '%s'.\n", rule.folder.c_str());
            return 1;
        }
    }

    // Two rows never share a destination, and no row replaces a source: the
    // later one is numbered. A source is never replaced by its own conversion.
    ConversionPlan plan(rows, rule);
    plan.NumberClashes();
    std::vector<PlannedJob> jobs;
    std::int64_t totalBytes = 0;
    for (int row = 0; row < plan.Size(); ++row) {
        const PlannedJob& job = plan.Job(row);
        if (job.ownSource) {
            note("Skipped '" + job.destination + "': it is its own source.");
            continue;
        }
        if (job.renamed)
            note("'" + job.source + "' converts to '" + job.destination + "': '" +
                 rule.DestinationFor(job.source) + "' is taken by another file of the run.");
        if (!options.overwrite && job.existed) {
            note("Skipped '" + job.destination + "': it exists.");
            continue;
        }
        jobs.push_back(job);
        totalBytes += static_cast<std::int64_t>(PathFileSize(job.source));
    }

    ConsoleHost host(std::move(jobs), options.overwrite, display, stderr);
    for (const std::string& line : problems) host.AddProblemLine(line);
    QueuedDispatcher dispatcher;
    ConversionSetup setup;
    setup.settings = options.settings;
    setup.filesAtOnce = options.jobs > 0 ? options.jobs : DefaultFilesAtOnce();

    // A signal cancels after the current block; the run then removes its temporary file.
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    std::signal(SIGHUP, OnInterrupt);
    bool cancelled = false;
    {
        ConversionRun run(false, totalBytes, host, dispatcher, setup);
        while (run.Running()) {
            dispatcher.WaitAndProcess(25);
            if (cancelRequested && !cancelled) {
                cancelled = true;
                run.Terminate();
            }
        }
        dispatcher.ProcessPending();
    }
    host.EndDisplay();

    const RunOutcome outcome(cancelled, host.Problems());
    if (outcome.Ending() == RunOutcome::End::kCancelled) {
        std::fprintf(stderr, "%s\n", outcome.Text());  // also with -q
    } else {
        note(outcome.Text());
        for (const std::string& line : outcome.Problems()) std::fprintf(stderr, "%s\n", line.c_str());
    }
    return outcome.ExitStatus();
}

}  // namespace
}  // namespace kestrov

int main(int argc, char** argv) {
    using namespace kestrov;
    CliOptions options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) return UsageError(error);
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("kestrov-convert %s\n", KESTROV_VERSION);
        return 0;
    }
    if (options.listWaveFormats) {
        for (const std::string& line : ListWaveFormatNames()) std::printf("%s\n", line.c_str());
        return 0;
    }
    return Run(options);
}
