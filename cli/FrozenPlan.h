// A batch's plan as a file, so that every share of a batch split with
// --shard converts from the same rows: written by --dry-run --plan-out FILE,
// read by --plan FILE in place of a scan of the SOURCE arguments.
//
// JSON Lines: a head {"kestrov_plan":1,"target":"mp3","rows":N}, then one
// object per row: source, folder (the folder that brought it in; "" for a
// file given alone), relative (its path below that folder, which --shard
// hashes) and destination. A name that is not valid UTF-8 has its exact bytes
// beside it in base64 ("source_base64" and so on), as in a report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrov {

struct FrozenRow {
    std::string source;
    std::string baseFolder;
    std::string relative;
    std::string destination;
};

struct FrozenPlan {
    std::uint8_t outputFormat = 0;
    std::vector<FrozenRow> rows;
};

// What a plan file may hold; a larger one is refused as damaged.
inline constexpr std::size_t kMostPlanLineBytes = 256 * 1024;
inline constexpr std::size_t kMostPlanRows = 1'000'000;

// The file made anew (never through a link in its place, as a report);
// false with the line to print.
bool WritePlanFile(const std::string& path, const FrozenPlan& plan, std::string& problem);

// The plan in the file, checked: a damaged, cut or hostile file is refused
// with the line that names it and where.
std::optional<FrozenPlan> ReadPlanFile(const std::string& path, std::string& problem);

}  // namespace kestrov
