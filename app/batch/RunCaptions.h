// The run's captions in the user's language. The engine writes them in
// English and in fixed forms ("Converted 3 of 8", "Writing '...'", "Time
// Remaining : 0:01.05", "XRQ 45% Converted", or "45% Converted" without the
// title's prefix); each front end shows them translated in its own wording,
// with the numbers and the path as the engine gave them.
#pragma once

#include <string>

namespace kestrov {

// caption in the user's language, its texts looked up under context ("Writing
// '%1'", "Converted %1 of %2", "Time Remaining : %1", "XRQ %1% Converted",
// "%1% Converted"); a caption of another form stays as it is.
std::string TranslatedRunCaption(const std::string& caption, const char* context);

}  // namespace kestrov
