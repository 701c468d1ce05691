// kestrov-plan-batch: how long kestrov-convert takes to plan a batch before
// its first row: listing the sources, destinations and clashes, the folder
// checks and the free-space estimate. bench/plan.sh runs it on a large tree.
//
//   kestrov-plan-batch [kestrov-convert options] SOURCE...
#include <chrono>
#include <cstdio>

#include "cli/BatchPlan.h"
#include "support/Paths.h"

int main(int argc, char** argv) {
    using namespace kestrov;
    using Clock = std::chrono::steady_clock;
    CliOptions options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "kestrov-plan-batch: %s\n", error.c_str());
        return 2;
    }
    const auto start = Clock::now();
    std::vector<std::string> problems;
    const SourceListing listing = ListSources(options, problems);
    const auto listed = Clock::now();
    DestinationRule rule;
    rule.outputFormat = options.settings.outputFormat;
    rule.keepTree = !options.batch.flat;
    if (!options.outputFolder.empty()) {
        rule.toThisFolder = true;
        rule.folder = AbsolutePath(options.outputFolder);
    }
    const BatchPlan plan = PlanBatch(listing, rule, options);
    const auto planned = Clock::now();
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::size_t converting = 0;
    for (const BatchRow& row : plan.rows) converting += row.fate == BatchRow::Fate::kConvert ? 1 : 0;
    std::printf("rows %zu (to convert %zu), folder problems %zu, space shortfalls %zu\n", plan.rows.size(), converting,
                plan.folderProblems.size(), plan.shortfalls.size());
    std::printf("listing %.0f ms, plan and checks %.0f ms, total %.0f ms\n", ms(listed - start), ms(planned - listed),
                ms(planned - start));
    return 0;
}
