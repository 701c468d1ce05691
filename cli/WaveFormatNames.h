// WAV target formats named on the command line: NAME:RATE:CHANNELS[:BITS].
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrov {

// The record with its extra bytes, or false with a message naming what is wrong.
bool ParseWaveFormatName(const std::string& text, std::vector<std::uint8_t>& record, std::string& error);

// Every name that ParseWaveFormatName takes, each with the format's description.
std::vector<std::string> ListWaveFormatNames();

}  // namespace kestrov
