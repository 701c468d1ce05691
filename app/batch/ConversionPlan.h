// The jobs of a run, planned before it starts: for every row its source and
// destination, and what stands in the destination's way: the source itself,
// another row with the same destination, or another row's source.
// Shared by the conversion window and the command-line front end.
#pragma once

#include <string>
#include <vector>

#include "app/batch/Destination.h"
#include "engine/run/RowProblem.h"

namespace kestrov {

struct PlannedJob {
    std::string source;
    std::string baseFolder;  // the folder that brought the source in; empty for a file given alone
    std::string destination;
    bool ownSource = false;   // the destination is the source itself
    int clashesWith = -1;     // the earlier row with this destination, or the row whose source it is
    bool existed = false;     // a file was at the destination when planned
    bool mayReplace = false;  // the user agreed to replace that file
    bool renamed = false;     // the destination is a name the front end chose instead of the rule's
};

class ConversionPlan {
public:
    ConversionPlan() = default;
    // Every source's destination by the rule, with its obstacles.
    ConversionPlan(const std::vector<std::string>& sources, const DestinationRule& rule);
    // The same, each source with the folder that brought it in (as many as sources).
    ConversionPlan(const std::vector<std::string>& sources, const std::vector<std::string>& baseFolders,
                   const DestinationRule& rule);

    // Rows whose destinations were planned before (a plan kept in a file):
    // the obstacles are found anew.
    explicit ConversionPlan(std::vector<PlannedJob> jobs);

    const std::vector<PlannedJob>& Jobs() const { return jobs_; }
    const PlannedJob& Job(int row) const { return jobs_.at(static_cast<std::size_t>(row)); }
    int Size() const { return static_cast<int>(jobs_.size()); }

    // Gives a row a destination of the front end's choice; the obstacles are found anew.
    void Rename(int row, const std::string& destination);
    void AllowReplacing(int row, bool allowed) { jobs_.at(static_cast<std::size_t>(row)).mayReplace = allowed; }
    // The rows that share a destination (or whose destination is another
    // row's source) get "name (N).ext" beside it (N from 2), by the plan's
    // sources alone: a row whose name holds its own earlier output (by the
    // output's record) keeps it, a name holding another source's earlier
    // output is not given to this row, and the others are handed out in row
    // order, free of the other rows' destinations and sources. Any other file
    // at a name is an existing destination, as at a plain name.
    void NumberClashes();

    // Why a row is not converted, as its report line; empty when it may be.
    RowProblemReport Refusal(int row) const;

private:
    void FindObstacles();

    std::vector<PlannedJob> jobs_;
};

}  // namespace kestrov
