// --opus-mode of kestrov-convert: how the Opus encoder spends its bit rate.
#pragma once

#include <string>

#include "engine/run/ConversionSettings.h"

namespace kestrov {

// "vbr", "cvbr" or "cbr"; false with a message otherwise.
bool ParseOpusMode(const std::string& text, OpusMode& mode, std::string& error);

// The option's lines of the help.
extern const char* const kOpusModeUsage;

}  // namespace kestrov
