// Sample layouts of linear PCM and float records, and the sample conversions
// that every stream of the manager shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "acm/WaveFormat.h"

namespace kestrov::acm {

enum class SampleType { U8, S16, S24, S32, F32 };

struct PcmLayout {
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    SampleType type = SampleType::S16;
    std::uint16_t bytesPerSample = 0;
    std::uint16_t blockAlign = 0;   // bytes of one frame, as the record gives it
    std::uint32_t channelMask = 0;  // speakers of an EXTENSIBLE record; 0 for the default
};

// Recognises PCM (8/16/24/32-bit), IEEE float (32-bit) and EXTENSIBLE with a
// PCM or float sub-format. False for anything else or an inconsistent record
// (no channels, no rate, a block align smaller than one frame).
bool DescribePcm(const WaveFormat* format, PcmLayout& layout);

// Interleaved samples to float in [-1, 1] and back. FromFloat rounds to the
// nearest value and clips at the type's limits.
void ToFloat(const std::uint8_t* in, SampleType type, std::size_t samples, float* out);
void FromFloat(const float* in, std::size_t samples, SampleType type, std::uint8_t* out);

std::uint16_t BytesPerSample(SampleType type);

// Whole frames of PCM of `layout` as interleaved 16-bit samples, rounded to
// the nearest value and clipped.
void PcmToS16(const std::uint8_t* in, const PcmLayout& layout, std::size_t frames, std::int16_t* out);

// Whole frames of PCM of `layout` as interleaved float.
void PcmToFloat(const std::uint8_t* in, const PcmLayout& layout, std::size_t frames, float* out);

// A plain PCM or float record as EXTENSIBLE with these speakers.
std::vector<std::uint8_t> ExtensibleRecord(const WaveFormat& plain, std::uint32_t mask);

}  // namespace kestrov::acm
