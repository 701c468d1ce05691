// The options of kestrov-convert that shape a batch as a whole: the folder
// tree, the plan without a run, the report, and a share of a batch split
// over several processes or machines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kestrov {

struct BatchOptions {
    bool flat = false;       // every file of a folder source straight into -o
    bool dryRun = false;     // print the plan, convert nothing
    std::string reportPath;  // JSON Lines, one object per row; "-": standard output
    std::uint64_t shardIndex = 0;
    std::uint64_t shardCount = 0;  // 0: no sharding
    bool mergeReports = false;     // the SOURCE arguments are reports to merge onto standard output
    std::string planOutPath;       // with dryRun: the whole batch's plan is written here
    std::string planPath;          // the rows come from this plan file instead of a scan
};

enum class OptionMatch { kNotMine, kTaken, kBad };

// One option of the batch block: value() takes its value, flag() checks that it has none.
OptionMatch ParseBatchOption(const std::string& arg, const std::function<bool(std::string&)>& value,
                             const std::function<bool(bool&)>& flag, BatchOptions& batch, std::string& error);

// The rules of --plan and --plan-out among the other arguments; false with the message.
bool CheckPlanOptions(const BatchOptions& batch, bool sourcesGiven, bool outputFolderGiven, std::string& error);

// "K/N" with 0 <= K < N.
bool ParseShard(const std::string& text, std::uint64_t& index, std::uint64_t& count);

// The shard a row falls to: FNV-1a (64 bits) of its path's bytes relative to
// the source argument that brought it in, modulo the count.
std::uint64_t ShardOf(const std::string& relativePath, std::uint64_t count);

// The help text of the block.
extern const char* const kBatchUsage;

}  // namespace kestrov
