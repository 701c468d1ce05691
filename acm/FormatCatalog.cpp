#include "acm/FormatCatalog.h"

#include <cstring>
#include <initializer_list>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "acm/CodecFormat.h"
#include "support/Bytes.h"

namespace kestrov::acm {
namespace {

struct TagName {
    std::uint16_t tag;
    const char* name;
    bool target;  // offered as a target of a conversion
};

// Targets in the order the chooser lists them, PCM first; then the tags that
// are only ever read.
constexpr TagName kTagNames[] = {
    {kWaveFormatPcm, "PCM", true},
    {kWaveFormatImaAdpcm, "IMA ADPCM", true},
    {kWaveFormatMsAdpcm, "Microsoft ADPCM", true},
    {kWaveFormatALaw, "CCITT A-Law", true},
    {kWaveFormatMuLaw, "CCITT u-Law", true},
    {kWaveFormatGsm610, "GSM 6.10", true},
    {kWaveFormatMpegLayer3, "MPEG Layer-3", true},
    {kWaveFormatIeeeFloat, "IEEE Float", false},
    {kWaveFormatExtensible, "Extensible", false},
};

constexpr std::uint32_t kPcmRates[] = {8000,  11025, 16000, 22050, 32000,
                                       44100, 48000, 88200, 96000};
constexpr std::uint16_t kPcmBits[] = {8, 16, 24, 32};
constexpr std::uint16_t kChannelCounts[] = {1, 2};
constexpr std::uint32_t kCodecRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
constexpr std::uint32_t kGsm610Rates[] = {8000, 11025, 22050, 44100};

struct MpegRate {
    std::uint32_t rate;
    std::initializer_list<std::uint32_t> kbps;
};
const MpegRate kMpegLayer3Rates[] = {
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

// GSM encoding comes from libgsm, which libavcodec may have been built without.
bool CanEncodeGsm610() { return avcodec_find_encoder_by_name("libgsm_ms") != nullptr; }

bool IsTarget(std::uint16_t tag) {
    for (const TagName& t : kTagNames)
        if (t.tag == tag) return t.target && (tag != kWaveFormatGsm610 || CanEncodeGsm610());
    return false;
}

FormatChoice MakeChoice(const WaveFormat& format) {
    FormatChoice choice;
    choice.bytes.resize(sizeof(WaveFormat) + format.extraSize);
    std::memcpy(choice.bytes.data(), &format, sizeof format);
    return choice;
}

std::uint8_t* Extra(FormatChoice& choice) { return choice.bytes.data() + sizeof(WaveFormat); }

// 256 bytes per channel, times the rate's multiple of 11025 Hz (1, 2 or 4).
std::uint16_t AdpcmBlockAlign(std::uint32_t rate, std::uint16_t channels) {
    std::uint32_t multiple = rate / 11025;
    multiple = multiple >= 4 ? 4 : multiple >= 2 ? 2 : 1;
    return static_cast<std::uint16_t>(256 * channels * multiple);
}

WaveFormat AdpcmRecord(std::uint16_t tag, std::uint32_t rate, std::uint16_t channels,
                       std::uint32_t samplesPerBlock, std::uint16_t extraSize) {
    WaveFormat f{};
    f.formatTag = tag;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.blockAlign = AdpcmBlockAlign(rate, channels);
    f.avgBytesPerSec = rate * f.blockAlign / samplesPerBlock;
    f.bitsPerSample = 4;
    f.extraSize = extraSize;
    return f;
}

// "44,100": digits in groups of three.
std::string Grouped(std::uint32_t value) {
    std::string digits = std::to_string(value);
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
    const std::uint32_t perBlock =
        ImaAdpcmSamplesPerBlock(AdpcmBlockAlign(rate, channels), channels);
    FormatChoice choice =
        MakeChoice(AdpcmRecord(kWaveFormatImaAdpcm, rate, channels, perBlock, kImaAdpcmExtraSize));
    WriteLe16(Extra(choice), perBlock);
    return choice;
}

FormatChoice MsAdpcmChoice(std::uint32_t rate, std::uint16_t channels) {
    const std::uint32_t perBlock =
        MsAdpcmSamplesPerBlock(AdpcmBlockAlign(rate, channels), channels);
    FormatChoice choice =
        MakeChoice(AdpcmRecord(kWaveFormatMsAdpcm, rate, channels, perBlock, kMsAdpcmExtraSize));
    std::uint8_t* extra = Extra(choice);
    WriteLe16(extra, perBlock);
    WriteLe16(extra + 2, kMsAdpcmCoefficients);
    for (std::size_t i = 0; i < kMsAdpcmCoefficients; ++i) {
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
    WriteLe16(extra + 6, perFrame / 8 * kbps * 1000 / rate);  // nBlockSize: bytes of one frame
    WriteLe16(extra + 8, 1);                                  // nFramesPerBlock
    WriteLe16(extra + 10, kMpegLayer3CodecDelay);
    return choice;
}

std::vector<FormatTagInfo> FormatTags() {
    std::vector<FormatTagInfo> tags;
    for (const TagName& t : kTagNames)
        if (IsTarget(t.tag)) tags.push_back({t.tag, t.name});
    return tags;
}

std::vector<FormatChoice> FormatsOfTag(std::uint16_t tag) {
    std::vector<FormatChoice> formats;
    if (!IsTarget(tag)) return formats;
    switch (tag) {
        case kWaveFormatPcm:
            for (std::uint32_t rate : kPcmRates)
                for (std::uint16_t bits : kPcmBits)
                    for (std::uint16_t channels : kChannelCounts)
                        formats.push_back(MakeChoice(MakePcmFormat(rate, channels, bits)));
            break;
        case kWaveFormatImaAdpcm:
        case kWaveFormatMsAdpcm:
        case kWaveFormatALaw:
        case kWaveFormatMuLaw:
            for (std::uint32_t rate : kCodecRates)
                for (std::uint16_t channels : kChannelCounts)
                    formats.push_back(tag == kWaveFormatImaAdpcm  ? ImaAdpcmChoice(rate, channels)
                                      : tag == kWaveFormatMsAdpcm ? MsAdpcmChoice(rate, channels)
                                                                  : LawChoice(tag, rate, channels));
            break;
        case kWaveFormatGsm610:
            for (std::uint32_t rate : kGsm610Rates) formats.push_back(Gsm610Choice(rate));
            break;
        case kWaveFormatMpegLayer3:
            for (const MpegRate& r : kMpegLayer3Rates)
                for (std::uint16_t channels : kChannelCounts)
                    for (std::uint32_t kbps : r.kbps)
                        formats.push_back(MpegLayer3Choice(r.rate, channels, kbps));
            break;
        default: break;
    }
    return formats;
}

bool FormatTagName(std::uint16_t tag, std::string& name) {
    for (const TagName& t : kTagNames) {
        if (t.tag == tag) {
            name = t.name;
            return true;
        }
    }
    return false;
}

bool FormatDescription(const WaveFormat* format, std::string& description) {
    std::string tagName;
    if (!format || !FormatTagName(format->formatTag, tagName)) return false;
    if (format->channels == 0 || format->samplesPerSec == 0) return false;
    std::string text;
    if (format->formatTag == kWaveFormatMpegLayer3 && format->avgBytesPerSec != 0)
        text = std::to_string(format->avgBytesPerSec * 8 / 1000) + " kbit/s, ";
    text += Grouped(format->samplesPerSec) + " Hz, ";
    if (format->bitsPerSample != 0) text += std::to_string(format->bitsPerSample) + " Bit, ";
    text += ChannelsText(format->channels);
    description = std::move(text);
    return true;
}

}  // namespace kestrov::acm
