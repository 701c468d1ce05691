/*
 * Builds the wave format records that a chooser can offer, and the texts that name and describe a
 * record. A choice is one byte buffer, the WaveFormat header with the codec's extra bytes right
 * behind it, as ReadCodecFormat reads it. Functions for single records fill in the sizes and
 * rates; the list functions run them over a codec row's rates and channels. Listing is limited to
 * targets whose encoder is present, while names and descriptions answer for any tag that
 * FindWaveCodec knows.
 */
#include "acm/FormatCatalog.h"

#include <cstring>
#include <initializer_list>

#include "acm/CodecFormat.h"
#include "support/Bytes.h"

namespace kestrov::acm {
namespace {

// The bitrates offered at each MPEG rate.
struct MpegRate {
    std::uint32_t rate;
    std::initializer_list<std::uint32_t> kbps;
};
// Each bitrate must also stand in IsMpegLayer3Bitrate's table for its rate, or ReadCodecFormat
// refuses the offered record for encoding.
const MpegRate kMpegLayer3Bitrates[] = {
    {8000, {8, 16, 24, 32}},
    {11025, {8, 16, 24, 32}},
    {12000, {8, 16, 24, 32}},
    {16000, {24, 32, 48, 56, 64}},
    {22050, {32, 48, 56, 64, 96}},
    {24000, {32, 48, 56, 64, 96}},
    {32000, {48, 64, 96, 128, 160}},
    {44100, {64, 96, 128, 160, 192, 256, 320}},
    {48000, {64, 96, 128, 160, 192, 256, 320}},
};

// A row the chooser offers: a target whose encoder this build has.
bool IsTarget(const WaveCodec* codec) {
    return codec && codec->chooserTarget && (!codec->encoderPresent || codec->encoderPresent());
}

// Only the header is copied; the extra bytes start as zeros for the caller to fill. extraSize must
// be final by now, since it sizes the buffer.
FormatChoice MakeChoice(const WaveFormat& format) {
    FormatChoice choice;
    choice.bytes.resize(sizeof(WaveFormat) + format.extraSize);
    std::memcpy(choice.bytes.data(), &format, sizeof format);
    return choice;
}

std::uint8_t* Extra(FormatChoice& choice) {
    return choice.bytes.data() + sizeof(WaveFormat);
}

// 256 bytes per channel, times the rate's multiple of 11025 Hz (1, 2 or 4).
std::uint16_t AdpcmBlockAlign(std::uint32_t rate, std::uint16_t channels) {
    // 44100 Hz stereo gives 4, so 2048 bytes; 8000 Hz divides to 0 and is raised to 1. Taking 3
    // down to 2 keeps the block a power of two for one or two channels, as the encoders need.
    std::uint32_t multiple = rate / 11025;
    multiple = multiple >= 4 ? 4 : multiple >= 2 ? 2 : 1;
    return static_cast<std::uint16_t>(256 * channels * multiple);
}

WaveFormat AdpcmRecord(std::uint16_t tag, std::uint32_t rate, std::uint16_t channels, std::uint32_t samplesPerBlock,
                       std::uint16_t extraSize) {
    WaveFormat f{};
    f.formatTag = tag;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.blockAlign = AdpcmBlockAlign(rate, channels);
    // Rounded down: IMA at 44100 Hz stereo is 44100 * 2048 / 2041 = 44251. samplesPerBlock must
    // not be 0, which the block formulas return for no channels.
    f.avgBytesPerSec = rate * f.blockAlign / samplesPerBlock;
    f.bitsPerSample = 4;
    f.extraSize = extraSize;
    return f;
}

// "44,100": digits in groups of three.
std::string Grouped(std::uint32_t value) {
    std::string digits = std::to_string(value);
    // Works from the right, so the offsets still to come do not shift: 1234567 becomes 1234,567,
    // then 1,234,567.
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

std::string ChannelsText(std::uint16_t channels) {
    if (channels == 1) return "Mono";
    if (channels == 2) return "Stereo";
    return std::to_string(channels) + " Channels";
}

}  // namespace

FormatChoice ImaAdpcmChoice(std::uint32_t rate, std::uint16_t channels) {
    // ReadImaAdpcmRecord recomputes this count and refuses to encode on a mismatch, so both use
    // one formula: 512 bytes mono hold 1 + 508 / 4 * 8 = 1017.
    const std::uint32_t perBlock = ImaAdpcmSamplesPerBlock(AdpcmBlockAlign(rate, channels), channels);
    FormatChoice choice = MakeChoice(AdpcmRecord(kWaveFormatImaAdpcm, rate, channels, perBlock, kImaAdpcmExtraSize));
    WriteLe16(Extra(choice), perBlock);
    return choice;
}

FormatChoice MsAdpcmChoice(std::uint32_t rate, std::uint16_t channels) {
    const std::uint32_t perBlock = MsAdpcmSamplesPerBlock(AdpcmBlockAlign(rate, channels), channels);
    FormatChoice choice = MakeChoice(AdpcmRecord(kWaveFormatMsAdpcm, rate, channels, perBlock, kMsAdpcmExtraSize));
    std::uint8_t* extra = Extra(choice);
    WriteLe16(extra, perBlock);
    WriteLe16(extra + 2, kMsAdpcmCoefficients);
    for (std::size_t i = 0; i < kMsAdpcmCoefficients; ++i) {
        // The cast keeps the two's complement bits: -256 is stored as 0xFF00 and reads back as
        // -256.
        WriteLe16(extra + 4 + 4 * i, static_cast<std::uint16_t>(kMsAdpcmCoefficientPairs[i][0]));
        WriteLe16(extra + 6 + 4 * i, static_cast<std::uint16_t>(kMsAdpcmCoefficientPairs[i][1]));
    }
    return choice;
}

FormatChoice LawChoice(std::uint16_t tag, std::uint32_t rate, std::uint16_t channels) {
    WaveFormat f{};
    f.formatTag = tag;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.blockAlign = channels;
    f.avgBytesPerSec = rate * channels;
    f.bitsPerSample = 8;
    return MakeChoice(f);
}

FormatChoice Gsm610Choice(std::uint32_t rate) {
    WaveFormat f{};
    f.formatTag = kWaveFormatGsm610;
    f.channels = 1;
    f.samplesPerSec = rate;
    f.blockAlign = kGsm610BlockAlign;
    // At 8000 Hz this is 8000 * 65 / 320 = 1625.
    f.avgBytesPerSec = rate * kGsm610BlockAlign / kGsm610SamplesPerBlock;
    f.bitsPerSample = 0;
    f.extraSize = kGsm610ExtraSize;
    FormatChoice choice = MakeChoice(f);
    WriteLe16(Extra(choice), kGsm610SamplesPerBlock);
    return choice;
}

FormatChoice MpegLayer3Choice(std::uint32_t rate, std::uint16_t channels, std::uint32_t kbps) {
    std::uint32_t perFrame = 1152;
    MpegFramesPerFrame(rate, perFrame);
    WaveFormat f{};
    f.formatTag = kWaveFormatMpegLayer3;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.avgBytesPerSec = kbps * 1000 / 8;
    f.blockAlign = 1;
    f.bitsPerSample = 0;
    f.extraSize = kMpegLayer3ExtraSize;
    FormatChoice choice = MakeChoice(f);
    std::uint8_t* extra = Extra(choice);
    WriteLe16(extra, kMpegLayer3Id);
    WriteLe32(extra + 2, kMpegLayer3PaddingOff);
    // Multiplying before the division by the rate keeps the precision: 144 * 128 * 1000 / 44100 =
    // 417, rounded down.
    WriteLe16(extra + 6, perFrame / 8 * kbps * 1000 / rate);  // nBlockSize: bytes of one frame
    WriteLe16(extra + 8, 1);                                  // nFramesPerBlock
    WriteLe16(extra + 10, kMpegLayer3CodecDelay);
    return choice;
}

std::vector<FormatChoice> PcmFormats(const WaveCodec& codec) {
    std::vector<FormatChoice> formats;
    for (std::uint32_t rate : codec.rates)
        for (std::uint16_t bits : codec.widths)
            for (std::uint16_t channels : codec.channels) {
                WaveFormat format = MakePcmFormat(rate, channels, bits);
                format.formatTag = codec.tag;
                formats.push_back(MakeChoice(format));
            }
    return formats;
}

std::vector<FormatChoice> MpegLayer3Formats(const WaveCodec& codec) {
    std::vector<FormatChoice> formats;
    // A rate without a row in the bitrate table adds no formats.
    for (std::uint32_t rate : codec.rates)
        for (const MpegRate& r : kMpegLayer3Bitrates)
            if (r.rate == rate)
                for (std::uint16_t channels : codec.channels)
                    for (std::uint32_t kbps : r.kbps) formats.push_back(MpegLayer3Choice(rate, channels, kbps));
    return formats;
}

std::vector<FormatTagInfo> FormatTags() {
    std::vector<FormatTagInfo> tags;
    for (const WaveCodec& codec : WaveCodecs())
        if (IsTarget(&codec)) tags.push_back({codec.tag, codec.name});
    return tags;
}

std::vector<FormatChoice> FormatsOfTag(std::uint16_t tag) {
    const WaveCodec* codec = FindWaveCodec(tag);
    if (!IsTarget(codec)) return {};
    return WritableFormats(*codec);
}

bool FormatTagName(std::uint16_t tag, std::string& name) {
    // No IsTarget check here: a codec that is not offered as a target still has a name.
    const WaveCodec* codec = FindWaveCodec(tag);
    if (!codec) return false;
    name = codec->name;
    return true;
}

bool FormatDescription(const WaveFormat* format, std::string& description) {
    const WaveCodec* codec = format ? FindWaveCodec(format->formatTag) : nullptr;
    if (!codec) return false;
    if (format->channels == 0 || format->samplesPerSec == 0) return false;
    std::string text;
    // For a row that asks for the bitrate, 16000 bytes per second at 44100 Hz stereo reads "128
    // kbit/s, 44,100 Hz, Stereo" when the record's bits are 0.
    if (codec->bitrateInDescription && format->avgBytesPerSec != 0)
        text = std::to_string(format->avgBytesPerSec * 8 / 1000) + " kbit/s, ";
    text += Grouped(format->samplesPerSec) + " Hz, ";
    if (format->bitsPerSample != 0) text += std::to_string(format->bitsPerSample) + " Bit, ";
    text += ChannelsText(format->channels);
    description = std::move(text);
    return true;
}

}  // namespace kestrov::acm
