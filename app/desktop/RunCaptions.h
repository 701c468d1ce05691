// The run's captions in the user's language. The engine writes them in
// English and in fixed forms ("Converted 3 of 8", "Writing '...'", "Time
// Remaining : 0:01.05", "XRQ 45% Converted"); the windows show them
// translated, with the numbers and the path as the engine gave them.
#pragma once

#include <string>

namespace kestrov {

// caption in the user's language; a caption of another form stays as it is.
std::string TranslatedRunCaption(const std::string& caption);

}  // namespace kestrov
