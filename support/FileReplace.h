// Puts a finished file in the place of an existing one.
#pragma once

#include <string>

namespace kestrov {

// Replaces destination with a copy of source. The copy is written beside the
// destination and renamed over it, so a failed copy leaves the destination as
// it was. The destination keeps its permissions; a link is followed to the
// file it names. False when the destination could not be replaced.
bool ReplaceFile(const std::string& source, const std::string& destination);

}  // namespace kestrov
