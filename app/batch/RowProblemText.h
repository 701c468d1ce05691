// The one table of a row's failures: for each code its stable reason (the
// report's "reason") and the line a user reads, with the row's names and
// counts put in.
#pragma once

#include <string>

#include "engine/run/RowProblem.h"

namespace kestrov {

// The line of the problem, as the windows and the command line show it.
std::string RowProblemLine(const RowProblemReport& report);
// The problem's reason, a lower-case word a program can act on; null for kNone.
const char* RowProblemReason(RowProblem problem);

}  // namespace kestrov
