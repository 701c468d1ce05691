#include "acm/CodecFormat.h"

#include <limits>

#include "acm/Acm.h"
#include "acm/WaveCodecs.h"
#include "support/Bytes.h"

namespace kestrov::acm {

const std::int16_t kMsAdpcmCoefficientPairs[kMsAdpcmCoefficients][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                                                        {240, 0}, {460, -208}, {392, -232}};

namespace {

// The encoders of libavcodec take block sizes that are powers of two in this range.
constexpr std::uint32_t kMinEncodeBlock = 32;
constexpr std::uint32_t kMaxEncodeBlock = 8192;
constexpr std::uint16_t kMaxAdpcmChannels = 2;
constexpr std::uint16_t kMaxLawChannels = 8;

bool IsEncodableBlock(std::uint32_t blockAlign) {
    return blockAlign >= kMinEncodeBlock && blockAlign <= kMaxEncodeBlock && (blockAlign & (blockAlign - 1)) == 0;
}

}  // namespace

int ReadImaAdpcmRecord(const WaveFormat* f, CodecUse use, CodecFormat& codec) {
    if (f->extraSize < kImaAdpcmExtraSize) return kAcmBadFormat;
    if (f->blockAlign <= 4u * f->channels) return kAcmBadFormat;
    if (f->channels > kMaxAdpcmChannels) return kAcmNotPossible;
    // 3-bit and 5-bit variants exist; only the common 4-bit one is handled.
    if (f->bitsPerSample != 4) return use == CodecUse::Encode ? kAcmBadFormat : kAcmNotPossible;
    codec.samplesPerBlock = ImaAdpcmSamplesPerBlock(f->blockAlign, f->channels);
    if (use == CodecUse::Encode) {
        const std::uint16_t recorded = ReadLe16(WaveFormatExtra(f));
        if (!IsEncodableBlock(f->blockAlign) || (f->blockAlign % (4u * f->channels)) != 0 ||
            recorded != codec.samplesPerBlock)
            return kAcmBadFormat;
    }
    return kAcmOk;
}

int ReadMsAdpcmRecord(const WaveFormat* f, CodecUse use, CodecFormat& codec) {
    if (f->extraSize < 4) return kAcmBadFormat;
    const std::uint8_t* extra = WaveFormatExtra(f);
    const std::uint16_t coefficients = ReadLe16(extra + 2);
    if (coefficients < kMsAdpcmCoefficients || f->extraSize < 4u + 4u * coefficients) return kAcmBadFormat;
    if (f->blockAlign <= 7u * f->channels) return kAcmBadFormat;
    if (f->channels > kMaxAdpcmChannels) return kAcmNotPossible;
    // The decoder knows only the standard predictors; a file with its own
    // table would decode to noise.
    for (std::uint16_t i = 0; i < kMsAdpcmCoefficients; ++i) {
        const auto c1 = static_cast<std::int16_t>(ReadLe16(extra + 4 + 4 * i));
        const auto c2 = static_cast<std::int16_t>(ReadLe16(extra + 6 + 4 * i));
        if (c1 != kMsAdpcmCoefficientPairs[i][0] || c2 != kMsAdpcmCoefficientPairs[i][1])
            return use == CodecUse::Encode ? kAcmBadFormat : kAcmNotPossible;
    }
    codec.samplesPerBlock = MsAdpcmSamplesPerBlock(f->blockAlign, f->channels);
    if (use == CodecUse::Encode) {
        if (f->bitsPerSample != 4 || coefficients != kMsAdpcmCoefficients || !IsEncodableBlock(f->blockAlign) ||
            ReadLe16(extra) != codec.samplesPerBlock)
            return kAcmBadFormat;
    }
    return kAcmOk;
}

int ReadLawRecord(const WaveFormat* f, CodecUse use, CodecFormat& codec) {
    if (f->blockAlign != f->channels) return kAcmBadFormat;
    if (use == CodecUse::Encode && f->bitsPerSample != 8) return kAcmBadFormat;
    if (f->channels > kMaxLawChannels) return kAcmNotPossible;
    codec.samplesPerBlock = 1;
    return kAcmOk;
}

int ReadGsm610Record(const WaveFormat* f, CodecUse, CodecFormat& codec) {
    if (f->blockAlign != kGsm610BlockAlign || f->extraSize < kGsm610ExtraSize ||
        ReadLe16(WaveFormatExtra(f)) != kGsm610SamplesPerBlock)
        return kAcmBadFormat;
    if (f->channels != 1) return kAcmNotPossible;
    codec.samplesPerBlock = kGsm610SamplesPerBlock;
    return kAcmOk;
}

// The record's block align may be anything: the frames ignore it.
int ReadMpegLayer3Record(const WaveFormat* f, CodecUse use, CodecFormat& codec) {
    if (f->extraSize < kMpegLayer3ExtraSize) return kAcmBadFormat;
    if (!MpegFramesPerFrame(f->samplesPerSec, codec.samplesPerBlock)) return kAcmBadFormat;
    if (f->channels > 2) return kAcmBadFormat;
    // The byte stream is parsed into frames; the record's block align says nothing we need.
    codec.blockAlign = 1;
    codec.bitrate = f->avgBytesPerSec * 8;
    if (use == CodecUse::Encode) {
        const std::uint16_t id = ReadLe16(WaveFormatExtra(f));
        if (id != kMpegLayer3Id || codec.bitrate % 1000 != 0 ||
            !IsMpegLayer3Bitrate(f->samplesPerSec, codec.bitrate / 1000))
            return kAcmBadFormat;
    }
    return kAcmOk;
}

int StoreSize(std::uint64_t value, std::uint32_t& size) {
    if (value > std::numeric_limits<std::uint32_t>::max()) return kAcmError;
    size = static_cast<std::uint32_t>(value);
    return kAcmOk;
}

// A header of one sample and step index per channel, then 4-bit codes in
// groups of four bytes per channel (eight samples each).
std::uint32_t ImaAdpcmSamplesPerBlock(std::uint32_t blockAlign, std::uint16_t channels) {
    if (channels == 0 || blockAlign <= 4u * channels) return 0;
    return 1 + (blockAlign - 4u * channels) / (4u * channels) * 8u;
}

// A header of seven bytes per channel holding two samples, then 4-bit codes
// interleaved by channel.
std::uint32_t MsAdpcmSamplesPerBlock(std::uint32_t blockAlign, std::uint16_t channels) {
    if (channels == 0 || blockAlign <= 7u * channels) return 0;
    return 2 + (blockAlign - 7u * channels) * 2u / channels;
}

bool MpegFramesPerFrame(std::uint32_t rate, std::uint32_t& samplesPerFrame) {
    switch (rate) {
    case 32000:
    case 44100:
    case 48000: samplesPerFrame = 1152; return true;
    case 8000:
    case 11025:
    case 12000:
    case 16000:
    case 22050:
    case 24000: samplesPerFrame = 576; return true;
    default: return false;
    }
}

bool IsMpegLayer3Bitrate(std::uint32_t rate, std::uint32_t kbps) {
    static constexpr std::uint32_t kMpeg1[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static constexpr std::uint32_t kMpeg2[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    std::uint32_t samplesPerFrame = 0;
    if (!MpegFramesPerFrame(rate, samplesPerFrame)) return false;
    const auto& table = samplesPerFrame == 1152 ? kMpeg1 : kMpeg2;
    for (std::uint32_t b : table)
        if (b == kbps) return true;
    return false;
}

int ReadCodecFormat(const WaveFormat* f, CodecUse use, CodecFormat& codec) {
    if (!f) return kAcmBadFormat;
    codec = CodecFormat{};
    codec.rate = f->samplesPerSec;
    codec.channels = f->channels;
    codec.blockAlign = f->blockAlign;
    codec.codec = FindWaveCodec(f->formatTag);
    // The PCM family has no codec row of its own: its records are DescribePcm's.
    if (!codec.codec || !codec.codec->readRecord) return kAcmNotPossible;
    if (f->channels == 0 || f->samplesPerSec == 0) return kAcmBadFormat;
    return codec.codec->readRecord(f, use, codec);
}

}  // namespace kestrov::acm
