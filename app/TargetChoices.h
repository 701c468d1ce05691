// The quality rows of the conversion window as values for the settings.
#pragma once

#include <array>
#include <cstdint>

namespace kestrov {

struct WmaQuality {
    std::uint32_t sampleRate;
    std::uint32_t bitrate;  // kbit/s
};

// Rows 0..7 of the WMA quality list: "44100Khz 160Kbps Stereo" to "32000Khz   36Kbps Stereo".
constexpr std::array<WmaQuality, 8> kWmaQualities = {{
    {44100, 160}, {44100, 128}, {44100, 96}, {44100, 64}, {44100, 48}, {32000, 64}, {32000, 48}, {32000, 36},
}};

// Rows of the MP3 lists.
constexpr std::array<std::uint32_t, 8> kMp3Bitrates = {320, 256, 192, 160, 128, 96, 64, 56};
constexpr std::array<std::uint32_t, 3> kMp3SampleRates = {48000, 44100, 32000};

}  // namespace kestrov
