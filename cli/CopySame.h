// --copy-same: a source already in the target's format is copied instead of
// encoded again; and what --dry-run says of a row's coding.
#pragma once

#include <functional>
#include <string>

#include "cli/BatchOptions.h"
#include "engine/run/ConversionSettings.h"

namespace kestrov {

// The option, when arg is it; flag() checks that it has no value.
OptionMatch ParseCopySameOption(const std::string& arg, const std::function<bool(bool&)>& flag,
                                ConversionSettings& settings);

// What a dry run adds to the line of a row that converts, without the
// brackets: "copied: already MP3 at 128 kbit/s", "lossy to lossy: quality is
// lost", or nothing.
std::string CodingNote(const std::string& sourcePath, const ConversionSettings& settings);

// The help text of the option.
extern const char* const kCopySameUsage;

}  // namespace kestrov
