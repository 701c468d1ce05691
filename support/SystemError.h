// The words for what the system said when a call failed (an errno value),
// as they end a problem line: "permission denied".
#pragma once

#include <string>

namespace kestrov {

// Lower case, no full stop; empty for 0.
std::string SystemErrorText(int error);

}  // namespace kestrov
