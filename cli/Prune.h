// Dropping the outputs whose source is gone from a destination folder, after
// a run: only files that carry this program's record of their source count,
// and only those made from a file below one of the run's SOURCE folders, so
// that a folder of sources that is not there (an unmounted disk) prunes nothing.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "cli/RunReport.h"
#include "cli/UpdateOptions.h"

namespace kestrov {

struct OrphanedOutput {
    std::string output;  // the file below the destination folder
    std::string source;  // the source its record names, gone
    dev_t device = 0;    // the file as found, so that another file put in its place is left alone
    ino_t inode = 0;
};

// The folders among the SOURCE arguments, absolute and ending in "/".
std::vector<std::string> PruneScopes(const std::vector<std::string>& sourceArguments);

// The outputs below folder (ending in "/") whose recorded source lies below
// one of scopes and no longer exists, in name order. Links are never
// followed, neither to a folder nor to a file; only regular files count.
std::vector<OrphanedOutput> FindOrphanedOutputs(const std::string& folder, const std::vector<std::string>& scopes);

struct PruneResult {
    bool done = false;
    std::string line;  // what became of the output, or why nothing did
};

// Moves the output to the Trash or deletes it, then removes the folders that
// it leaves empty, up to but not including folder.
PruneResult PruneOutput(const OrphanedOutput& output, PruneMode mode, const std::string& folder);

// What PruneOutput would do, for a dry run.
std::string WouldPruneLine(const OrphanedOutput& output, PruneMode mode);

// The report's reason of an output that could not be pruned.
inline constexpr const char* kNotPrunedReason = "not_pruned";

// The report's row of a pruned output: status "pruned", or "failed" with the line.
ReportRow PruneReportRow(const OrphanedOutput& output, const PruneResult& result);

}  // namespace kestrov
