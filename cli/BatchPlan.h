// The batch of kestrov-convert before it runs: the rows its SOURCE arguments
// bring in, each with the folder that brought it, and the plan of them with
// what each row will do and the checks of the whole.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/batch/ConversionPlan.h"
#include "app/batch/PlanCheck.h"
#include "cli/FrozenPlan.h"
#include "cli/Options.h"

namespace kestrov {

// Relative paths become absolute, so that "beside the source" names a real folder.
std::string AbsolutePath(const std::string& path);

struct SourceListing {
    std::vector<std::string> sources;
    std::vector<std::string> baseFolders;  // the folder argument that brought each in; empty for a file
    std::vector<std::string> relatives;    // the source below its argument (a file given alone: its name)
    // What the scan left out as this program's own outputs, a line each (shown by --dry-run).
    std::vector<std::string> leftOut;
};

// The rows of the SOURCE arguments, in order; a missing argument is a problem line.
SourceListing ListSources(const CliOptions& options, std::vector<std::string>& problems);

struct BatchRow {
    enum class Fate { kConvert, kSkipped, kFailed };
    PlannedJob job;
    Fate fate = Fate::kConvert;
    std::string reason;        // why not converted, short ("it exists")
    RowProblemReport problem;  // and as its code
    std::string line;          // and as the line a user reads
    std::string renaming;      // the note that the row was numbered, if it was
    std::string codingNote;    // dry run: copied, or lossy to lossy (CodingNote)
};

struct BatchPlan {
    std::vector<BatchRow> rows;  // of this share, in the plan's order
    FrozenPlan whole;            // every row of the batch, as --plan-out writes it
    std::vector<std::string> folderProblems;
    std::vector<SpaceShortfall> shortfalls;
};

// The plan: destinations by the rule (clashes numbered), this share's rows,
// what stands in each row's way, the folders that cannot be written and the
// space the outputs need.
BatchPlan PlanBatch(const SourceListing& listing, const DestinationRule& rule, const CliOptions& options);
// The same from the rows of the plan file of --plan: their destinations as
// planned, what stands in their way found anew. nullopt with the line when
// the file is not a plan of this target.
std::optional<BatchPlan> PlanFromFile(const CliOptions& options, std::string& problem);

// "SOURCE -> DESTINATION", with why the row is not converted.
std::string DryRunLine(const BatchRow& row);

}  // namespace kestrov
