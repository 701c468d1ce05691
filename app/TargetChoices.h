// The quality rows of the MP3 and WMA targets: what the conversion window's
// lists show, and the rate and bitrate a row chooses. The window fills its
// lists from these tables, the settings store a row's number, and
// kestrov-convert takes the same values. The scales of the other targets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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
constexpr std::size_t kWmaQualityDefaultRow = 0;  // 44100 Hz 160 kbit/s

// The quality values of the FLAC, Ogg Vorbis, Opus and AAC targets: the
// range kestrov-convert takes and the settings keep, and the default.
struct EncoderScale {
    std::int32_t least;
    std::int32_t most;
    std::int32_t standard;
    constexpr bool Holds(std::int64_t value) const { return value >= least && value <= most; }
};
constexpr EncoderScale kFlacLevels{0, 8, 5};
constexpr EncoderScale kVorbisQualities{-1, 10, 5};
constexpr EncoderScale kOpusBitrates{6, 510, 128};  // kbit/s
constexpr EncoderScale kAacBitrates{64, 320, 192};  // kbit/s

// The bitrates the window's lists offer (kbit/s); the FLAC and Vorbis lists hold their whole range.
constexpr std::array<std::int32_t, 10> kOpusBitrateRows = {32, 48, 64, 96, 128, 160, 192, 256, 320, 510};
constexpr std::array<std::int32_t, 7> kAacBitrateRows = {64, 96, 128, 160, 192, 256, 320};

// The row whose `field` is `value`, or null.
template <std::size_t N>
constexpr const QualityRow* FindQualityRow(const std::array<QualityRow, N>& rows,
                                           std::uint32_t QualityRow::*field, std::uint32_t value) {
    for (const QualityRow& row : rows)
        if (row.*field == value) return &row;
    return nullptr;
}

}  // namespace kestrov
