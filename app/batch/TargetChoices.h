// The quality rows of the MP3 and WMA targets: what the conversion window's
// lists show, and the rate and bitrate a row chooses. The window fills its
// lists from these tables, the settings store a row's number, and
// kestrov-convert takes the same values. The other targets keep their one
// scale in their row of engine/formats/TargetFormats.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/run/ConversionSettings.h"

namespace kestrov {

struct QualityRow {
    const char* caption;  // as the window's list shows it
    std::uint32_t rate;   // Hz; 0 where the row chooses no rate
    std::uint32_t kbps;   // kbit/s; 0 where the row chooses no bitrate
};

// The MP3 bitrate list.
constexpr std::array<QualityRow, 8> kMp3BitrateRows = {{
    {"320 Kbps", 0, 320},
    {"256 Kbps", 0, 256},
    {"192 Kbps", 0, 192},
    {"160 Kbps", 0, 160},
    {"128 Kbps", 0, 128},
    {"  96 Kbps", 0, 96},
    {"  64 Kbps", 0, 64},
    {"  56 Kbps", 0, 56},
}};

// The MP3 VBR quality list: row N is the encoder's quality N.
constexpr std::array<const char*, 10> kMp3VbrQualityRows = {{
    "V0 (best)",
    "V1",
    "V2 (recommended)",
    "V3",
    "V4",
    "V5",
    "V6",
    "V7",
    "V8",
    "V9 (smallest)",
}};

// The Opus "Mode:" list, as --opus-mode names its values; the stored number is the row.
struct OpusModeRow {
    const char* caption;
    OpusMode mode;
};
constexpr std::array<OpusModeRow, 3> kOpusModeRows = {{
    {"VBR (default)", OpusMode::kVbr},
    {"Constrained VBR", OpusMode::kConstrainedVbr},
    {"CBR", OpusMode::kCbr},
}};

// The MP3 frequency list.
constexpr std::array<QualityRow, 3> kMp3RateRows = {{
    {"48Khz 320kbs", 48000, 0},
    {"44.1Khz (CD Quality)", 44100, 0},
    {"32Khz", 32000, 0},
}};

// The WMA quality list; every row is stereo.
constexpr std::array<QualityRow, 8> kWmaQualityRows = {{
    {"44100Khz 160Kbps Stereo", 44100, 160},
    {"44100Khz 128Kbps Stereo", 44100, 128},
    {"44100Khz   96Kbps Stereo", 44100, 96},
    {"44100Khz   64Kbps Stereo", 44100, 64},
    {"44100Khz   48Kbps Stereo", 44100, 48},
    {"32000Khz   64Kbps Stereo", 32000, 64},
    {"32000Khz   48Kbps Stereo", 32000, 48},
    {"32000Khz   36Kbps Stereo", 32000, 36},
}};

// The rows chosen where the settings hold none.
constexpr std::size_t kMp3BitrateDefaultRow = 2;  // 192 Kbps
constexpr std::size_t kMp3RateDefaultRow = 1;     // 44.1 kHz
constexpr std::size_t kMp3VbrDefaultRow = 2;      // V2
constexpr std::size_t kWmaQualityDefaultRow = 0;  // 44100 Hz 160 kbit/s

// The row whose `field` is `value`, or null.
template <std::size_t N>
constexpr const QualityRow* FindQualityRow(const std::array<QualityRow, N>& rows, std::uint32_t QualityRow::*field,
                                           std::uint32_t value) {
    for (const QualityRow& row : rows)
        if (row.*field == value) return &row;
    return nullptr;
}

}  // namespace kestrov
