// The records of the formats the catalogue offers, as wave files of each
// codec customarily carry them, and the lists of a codec's row built from
// them. FormatTags, FormatsOfTag, FormatTagName and FormatDescription (Acm.h)
// read the rows of WaveCodecs.h.
#pragma once

#include <cstdint>
#include <vector>

#include "acm/Acm.h"
#include "acm/WaveCodecs.h"

namespace kestrov::acm {

// 4-bit IMA ADPCM, blocks of 256 bytes per channel up to 11025 Hz, doubling
// with each doubling of the rate up to 1024 (44100 Hz and above).
FormatChoice ImaAdpcmChoice(std::uint32_t rate, std::uint16_t channels);
// 4-bit Microsoft ADPCM, blocks as IMA ADPCM, the standard seven coefficient pairs.
FormatChoice MsAdpcmChoice(std::uint32_t rate, std::uint16_t channels);
// 8-bit A-Law or u-Law (tag kWaveFormatALaw or kWaveFormatMuLaw).
FormatChoice LawChoice(std::uint16_t tag, std::uint32_t rate, std::uint16_t channels);
// GSM 6.10, mono: blocks of 65 bytes holding 320 samples.
FormatChoice Gsm610Choice(std::uint32_t rate);
// MPEG Layer-3 at a constant bitrate in kbit/s: block align 1, and the
// 12-byte extension with the frame size of that rate and bitrate.
FormatChoice MpegLayer3Choice(std::uint32_t rate, std::uint16_t channels, std::uint32_t kbps);

// Lists for a row (WaveCodec::formats), each in the order of the row's rates,
// then widths, then channel counts.
// Plain records of the row's tag (PCM or IEEE float).
std::vector<FormatChoice> PcmFormats(const WaveCodec& codec);
// One record of each rate and channel count, made by `Make`.
template <FormatChoice (*Make)(std::uint32_t rate, std::uint16_t channels)>
std::vector<FormatChoice> EachRateAndChannels(const WaveCodec& codec) {
    std::vector<FormatChoice> formats;
    for (std::uint32_t rate : codec.rates)
        for (std::uint16_t channels : codec.channels) formats.push_back(Make(rate, channels));
    return formats;
}
// Of each rate and channel count, the bitrates customary at that rate, lowest first.
std::vector<FormatChoice> MpegLayer3Formats(const WaveCodec& codec);

}  // namespace kestrov::acm
