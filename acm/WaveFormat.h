// The audio format record shared by every stage: the 18-byte little-endian
// layout of a wave file's fmt chunk, followed by a codec's extra bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kestrov {

#pragma pack(push, 1)
struct WaveFormat {
    std::uint16_t formatTag;
    std::uint16_t channels;
    std::uint32_t samplesPerSec;
    std::uint32_t avgBytesPerSec;
    std::uint16_t blockAlign;
    std::uint16_t bitsPerSample;
    std::uint16_t extraSize;  // bytes that follow this record
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18, "the record is a file format");

// Format tags the manager knows; each has its row in acm/WaveCodecs.h.
enum : std::uint16_t {
    kWaveFormatPcm = 0x0001,
    kWaveFormatMsAdpcm = 0x0002,
    kWaveFormatIeeeFloat = 0x0003,
    kWaveFormatALaw = 0x0006,
    kWaveFormatMuLaw = 0x0007,
    kWaveFormatImaAdpcm = 0x0011,
    kWaveFormatGsm610 = 0x0031,
    kWaveFormatMpegLayer3 = 0x0055,
    kWaveFormatExtensible = 0xFFFE,
};

// The chosen-format buffer of the settings and of the format file.
constexpr std::size_t kWaveFormatBufferSize = 5096;

// A plain PCM record with consistent block align and byte rate.
inline WaveFormat MakePcmFormat(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits) {
    WaveFormat f{};
    f.formatTag = kWaveFormatPcm;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = bits;
    f.blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    f.avgBytesPerSec = f.blockAlign * rate;
    f.extraSize = 0;
    return f;
}

// The extra bytes that follow a record in memory.
inline const std::uint8_t* WaveFormatExtra(const WaveFormat* f) {
    return reinterpret_cast<const std::uint8_t*>(f) + sizeof(WaveFormat);
}

}  // namespace kestrov
