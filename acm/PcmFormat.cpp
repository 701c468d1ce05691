#include "acm/PcmFormat.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "support/Bytes.h"

// DescribePcm reads the extension of an EXTENSIBLE record from the bytes that
// follow it in memory: callers guarantee that extraSize bytes follow the
// record (the chosen-format buffer, a file's fmt chunk read whole). Only the
// 22 bytes of the extension are read, whatever extraSize says beyond that.

namespace kestrov::acm {
namespace {

// The extension of an EXTENSIBLE record: valid bits, channel mask, sub-format.
constexpr std::uint16_t kExtensibleSize = 22;

// The sub-format GUIDs differ only in their first four bytes (the format tag
// they stand for); the rest is the base GUID 0000xxxx-0000-0010-8000-00aa00389b71.
constexpr std::uint8_t kSubFormatTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

bool TypeOf(std::uint16_t tag, std::uint16_t bits, SampleType& type) {
    if (tag == kWaveFormatPcm) {
        switch (bits) {
        case 8: type = SampleType::U8; return true;
        case 16: type = SampleType::S16; return true;
        case 24: type = SampleType::S24; return true;
        case 32: type = SampleType::S32; return true;
        default: return false;
        }
    }
    if (tag == kWaveFormatIeeeFloat && bits == 32) {
        type = SampleType::F32;
        return true;
    }
    return false;
}

// Rounds to the nearest integer (ties to even) in the default rounding mode:
// adding and removing 1.5 * 2^52 leaves no fraction bits. Unlike lrint this
// stays inline and vectorises without changing the math flags.
inline double RoundNearest(double v) {
    // The sum lands where doubles are spaced exactly 1 apart, so the addition itself rounds: 2.5
    // becomes 2 and 3.5 becomes 4. This holds for magnitudes up to 2^51, and the callers here stay
    // within 2^31. Flags such as -ffast-math would let the compiler cancel the two steps.
    constexpr double kMagic = 6755399441055744.0;
    return (v + kMagic) - kMagic;
}

template <typename Read>
void ToFloatWith(const std::uint8_t* in, std::size_t samples, std::size_t stride, float* out, Read read) {
    for (std::size_t i = 0; i < samples; ++i) out[i] = read(in + i * stride);
}

// Scales to the integer range [low, high], rounds and clips; NaN becomes 0.
inline std::int64_t Quantise(float v, double scale, double low, double high) {
    double x = static_cast<double>(v) * scale;
    // A negated test, so that NaN, for which both comparisons are false, comes in here and ends as
    // 0.0. It must not reach the integer cast, which is undefined for NaN.
    if (!(x > low)) x = (x <= low) ? low : 0.0;
    if (x > high) x = high;
    // The limits are whole numbers, so rounding after the clip cannot leave the range.
    return static_cast<std::int64_t>(RoundNearest(x));
}

// True when frames follow each other without padding, so many frames can be converted as one run
// of samples.
bool IsPacked(const PcmLayout& layout) {
    return layout.blockAlign == layout.channels * layout.bytesPerSample;
}

std::int16_t ClipToS16(float v) {
    const float scaled = std::nearbyint(v * 32768.0f);
    // The negated test catches NaN, as in Quantise. 1.0 scales to 32768 and clips to 32767, while
    // -1.0 gives exactly -32768.
    if (!(scaled > -32768.0f)) return scaled <= -32768.0f ? std::int16_t{-32768} : std::int16_t{0};
    if (scaled >= 32767.0f) return 32767;
    return static_cast<std::int16_t>(scaled);
}

}  // namespace

std::uint16_t BytesPerSample(SampleType type) {
    switch (type) {
    case SampleType::U8: return 1;
    case SampleType::S16: return 2;
    case SampleType::S24: return 3;
    case SampleType::S32: return 4;
    case SampleType::F32: return 4;
    }
    return 0;
}

bool DescribePcm(const WaveFormat* format, PcmLayout& layout) {
    if (!format) return false;
    std::uint16_t tag = format->formatTag;
    std::uint32_t mask = 0;
    if (tag == kWaveFormatExtensible) {
        if (format->extraSize < kExtensibleSize) return false;
        // Offsets in the extension: 0 valid bits (information only), 2 channel mask, 6 GUID.
        const std::uint8_t* guid = WaveFormatExtra(format) + 6;
        if (std::memcmp(guid + 4, kSubFormatTail, sizeof kSubFormatTail) != 0) return false;
        const std::uint32_t subTag = ReadLe32(guid);
        // Compared at 32 bits before the cast to 16, so a value whose low half happens to equal a
        // known tag is still refused.
        if (subTag != kWaveFormatPcm && subTag != kWaveFormatIeeeFloat) return false;
        tag = static_cast<std::uint16_t>(subTag);
        mask = ReadLe32(WaveFormatExtra(format) + 2);
    }
    SampleType type{};
    if (!TypeOf(tag, format->bitsPerSample, type)) return false;
    // A record of 0 channels would otherwise pass the block align check below, which would then
    // ask for at least 0 bytes.
    if (format->channels == 0 || format->samplesPerSec == 0) return false;
    const std::uint32_t bytes = BytesPerSample(type);
    // A larger value is fine: 24-bit stereo needs 2 * 3 = 6 bytes, and a block align of 8 leaves 2
    // bytes of padding after each frame.
    if (format->blockAlign < format->channels * bytes) return false;
    // Nothing fails from here on, so the caller's layout is either filled completely or not
    // touched.
    layout.rate = format->samplesPerSec;
    layout.channels = format->channels;
    layout.type = type;
    layout.bytesPerSample = static_cast<std::uint16_t>(bytes);
    layout.blockAlign = format->blockAlign;
    layout.channelMask = mask;
    return true;
}

void ToFloat(const std::uint8_t* in, SampleType type, std::size_t samples, float* out) {
    switch (type) {
    case SampleType::U8:
        ToFloatWith(in, samples, 1, out, [](const std::uint8_t* p) {
            return static_cast<float>(static_cast<int>(p[0]) - 128) * (1.0f / 128.0f);
        });
        break;
    case SampleType::S16:
        ToFloatWith(in, samples, 2, out, [](const std::uint8_t* p) {
            const auto v = static_cast<std::int16_t>(ReadLe16(p));
            return static_cast<float>(v) * (1.0f / 32768.0f);
        });
        break;
    case SampleType::S24:
        ToFloatWith(in, samples, 3, out, [](const std::uint8_t* p) {
            // Assemble in the top 24 bits so the sign comes along.
            const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 |
                                                     static_cast<std::uint32_t>(p[1]) << 16 |
                                                     static_cast<std::uint32_t>(p[2]) << 24);
            return static_cast<float>(v >> 8) * (1.0f / 8388608.0f);
        });
        break;
    case SampleType::S32:
        ToFloatWith(in, samples, 4, out, [](const std::uint8_t* p) {
            const auto v = static_cast<std::int32_t>(ReadLe32(p));
            return static_cast<float>(static_cast<double>(v) * (1.0 / 2147483648.0));
        });
        break;
    case SampleType::F32: std::memcpy(out, in, samples * sizeof(float)); break;
    }
}

void FromFloat(const float* in, std::size_t samples, SampleType type, std::uint8_t* out) {
    switch (type) {
    case SampleType::U8:
        for (std::size_t i = 0; i < samples; ++i)
            out[i] = static_cast<std::uint8_t>(Quantise(in[i], 128.0, -128.0, 127.0) + 128);
        break;
    case SampleType::S16:
        for (std::size_t i = 0; i < samples; ++i) {
            const auto v = static_cast<std::uint16_t>(Quantise(in[i], 32768.0, -32768.0, 32767.0));
            out[2 * i] = static_cast<std::uint8_t>(v);
            out[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        }
        break;
    case SampleType::S24:
        for (std::size_t i = 0; i < samples; ++i) {
            const auto v = static_cast<std::uint32_t>(Quantise(in[i], 8388608.0, -8388608.0, 8388607.0));
            out[3 * i] = static_cast<std::uint8_t>(v);
            out[3 * i + 1] = static_cast<std::uint8_t>(v >> 8);
            out[3 * i + 2] = static_cast<std::uint8_t>(v >> 16);
        }
        break;
    case SampleType::S32:
        for (std::size_t i = 0; i < samples; ++i) {
            const auto v = static_cast<std::uint32_t>(Quantise(in[i], 2147483648.0, -2147483648.0, 2147483647.0));
            out[4 * i] = static_cast<std::uint8_t>(v);
            out[4 * i + 1] = static_cast<std::uint8_t>(v >> 8);
            out[4 * i + 2] = static_cast<std::uint8_t>(v >> 16);
            out[4 * i + 3] = static_cast<std::uint8_t>(v >> 24);
        }
        break;
    case SampleType::F32:
        // Float keeps values beyond full scale; nothing to round or clip.
        std::memcpy(out, in, samples * sizeof(float));
        break;
    }
}

void PcmToFloat(const std::uint8_t* in, const PcmLayout& layout, std::size_t frames, float* out) {
    if (IsPacked(layout)) {
        ToFloat(in, layout.type, frames * layout.channels, out);
        return;
    }
    for (std::size_t i = 0; i < frames; ++i)
        ToFloat(in + i * layout.blockAlign, layout.type, layout.channels, out + i * layout.channels);
}

void PcmToS16(const std::uint8_t* in, const PcmLayout& layout, std::size_t frames, std::int16_t* out) {
    const std::size_t channels = layout.channels;
    if (layout.type == SampleType::S16) {
        for (std::size_t i = 0; i < frames; ++i) {
            const std::uint8_t* f = in + i * layout.blockAlign;
            for (std::size_t c = 0; c < channels; ++c)
                out[i * channels + c] = static_cast<std::int16_t>(f[2 * c] | f[2 * c + 1] << 8);
        }
        return;
    }
    std::vector<float> samples(frames * channels);
    PcmToFloat(in, layout, frames, samples.data());
    for (std::size_t i = 0; i < samples.size(); ++i) out[i] = ClipToS16(samples[i]);
}

std::vector<std::uint8_t> ExtensibleRecord(const WaveFormat& plain, std::uint32_t mask) {
    WaveFormat f = plain;
    f.formatTag = kWaveFormatExtensible;
    f.extraSize = 22;
    std::vector<std::uint8_t> record(sizeof f + 22, 0);
    std::memcpy(record.data(), &f, sizeof f);
    std::uint8_t* ext = record.data() + sizeof f;
    WriteLe16(ext, plain.bitsPerSample);  // valid bits
    WriteLe32(ext + 2, mask);
    WriteLe16(ext + 6, plain.formatTag);  // the sub-format's first field
    std::memcpy(ext + 10, kSubFormatTail, sizeof kSubFormatTail);
    return record;
}

}  // namespace kestrov::acm
