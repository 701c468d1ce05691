// The options of kestrov-convert that make MP3 outputs of a variable
// bitrate: --mp3-vbr (a quality) and --mp3-abr (an average bitrate). Each of
// them and --mp3-bitrate chooses the bitrate, so no two go together.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/BatchOptions.h"
#include "engine/run/ConversionSettings.h"

namespace kestrov {

// One option of the block: value() takes its value.
OptionMatch ParseMp3ModeOption(const std::string& arg, const std::function<bool(std::string&)>& value,
                               ConversionSettings& settings, std::string& error);

// True when the given options choose the MP3 bitrate once at most;
// otherwise false with the message.
bool CheckMp3BitrateChoice(const std::vector<std::string>& given, std::string& error);

// The help text of the block.
extern const char* const kMp3ModeUsage;

}  // namespace kestrov
