// kestrov-convert: converts files and folders from the command line through
// the same conversion run as the conversion window.
//
// Thread model: the run works on its own thread; this main thread is its
// host's main thread and carries out the run's hand-overs in the loop below.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <set>
#include <unistd.h>

#include "app/FolderScan.h"
#include "cli/ConsoleHost.h"
#include "cli/Options.h"
#include "cli/WaveFormatNames.h"
#include "engine/Conversion.h"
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

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

int Run(const CliOptions& options) {
    std::vector<std::string> rows;
    FolderScan scan;
    scan.types = options.types;
    scan.addFile = [&](const std::string& path) { rows.push_back(path); };
    for (const std::string& source : options.sources) {
        bool isFolder = false;
        const std::string path = Absolute(source);
        if (!PathExists(path, &isFolder)) return UsageError("no such file or folder: '" + source + "'");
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
        if (!PathExists(rule.folder, &isFolder) || !isFolder)
            return UsageError("cannot use output folder '" + options.outputFolder + "'");
    }

    // Existing destinations are skipped unless asked for; a source is never replaced by its own conversion.
    std::vector<std::string> jobs;
    std::int64_t totalBytes = 0;
    for (const std::string& source : rows) {
        const std::string destination = rule.DestinationFor(source);
        if (SameFile(source, destination)) {
            std::fprintf(stderr, "Skipped '%s': it is its own source.\n", destination.c_str());
            continue;
        }
        if (!options.overwrite && PathExists(destination)) {
            std::fprintf(stderr, "Skipped '%s': it exists.\n", destination.c_str());
            continue;
        }
        jobs.push_back(source);
        totalBytes += static_cast<std::int64_t>(PathFileSize(source));
    }

    const auto display = options.quiet                ? ConsoleHost::Display::Quiet
                         : isatty(fileno(stderr)) != 0 ? ConsoleHost::Display::Terminal
                                                       : ConsoleHost::Display::Lines;
    ConsoleHost host(std::move(jobs), rule, display, stderr);
    QueuedDispatcher dispatcher;
    ConversionSetup setup;
    setup.settings = options.settings;

    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    bool cancelled = false;
    {
        trdConversion run(false, totalBytes, host, dispatcher, setup);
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

    if (cancelled) {
        std::fputs("Conversion was cancelled.\n", stderr);
        return 130;
    }
    if (host.Problems().empty()) {
        std::fputs("All files have now been converted.\n", stderr);
        return 0;
    }
    std::fputs("All files have now been converted, however the following problems were encountered:\n", stderr);
    for (const std::string& line : host.Problems()) std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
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
