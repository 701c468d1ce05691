// What the codec streams need to know of a compressed record: the codec, its
// block size in bytes and in decoded frames, and the checks that make a
// record usable for decoding or for encoding. Each codec's check is its row's
// readRecord (WaveCodecs.h).
#pragma once

#include <cstdint>

#include "acm/WaveFormat.h"

namespace kestrov::acm {

struct WaveCodec;

struct CodecFormat {
    const WaveCodec* codec = nullptr;  // the row of the record's tag
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    // Bytes of one coded block; 1 for the law codecs per channel group and
    // for the MPEG byte stream, whose frames ignore the record's block align.
    std::uint16_t blockAlign = 0;
    // Frames of one decoded block (an MPEG frame: 1152 or 576).
    std::uint32_t samplesPerBlock = 0;
    // MPEG Layer-3 only: the constant bitrate in bits per second (0 unknown).
    std::uint32_t bitrate = 0;
};

// Byte sizes of the extra data that the records carry.
constexpr std::uint16_t kImaAdpcmExtraSize = 2;  // samplesPerBlock
constexpr std::uint16_t kGsm610ExtraSize = 2;    // samplesPerBlock
constexpr std::uint16_t kMpegLayer3ExtraSize = 12;
constexpr std::uint16_t kMsAdpcmCoefficients = 7;
constexpr std::uint16_t kMsAdpcmExtraSize = 4 + 4 * kMsAdpcmCoefficients;  // 32

constexpr std::uint16_t kGsm610BlockAlign = 65;
constexpr std::uint16_t kGsm610SamplesPerBlock = 320;
constexpr std::uint16_t kMpegLayer3Id = 1;             // MPEGLAYER3_ID_MPEG
constexpr std::uint32_t kMpegLayer3PaddingOff = 2;     // MPEGLAYER3_FLAG_PADDING_OFF
constexpr std::uint16_t kMpegLayer3CodecDelay = 1393;  // what such records customarily say

// The standard coefficient pairs of Microsoft ADPCM, as the record stores them.
extern const std::int16_t kMsAdpcmCoefficientPairs[kMsAdpcmCoefficients][2];

// Decoded frames of one block, from the block's size as the decoders count them.
std::uint32_t ImaAdpcmSamplesPerBlock(std::uint32_t blockAlign, std::uint16_t channels);
std::uint32_t MsAdpcmSamplesPerBlock(std::uint32_t blockAlign, std::uint16_t channels);

// MPEG audio facts for a sample rate: false for a rate that MPEG-1, 2 or 2.5 lacks.
bool MpegFramesPerFrame(std::uint32_t rate, std::uint32_t& samplesPerFrame);
// True when `kbps` is a bitrate of the MPEG version that `rate` belongs to.
bool IsMpegLayer3Bitrate(std::uint32_t rate, std::uint32_t kbps);

enum class CodecUse { Decode, Encode };

// Reads a compressed record followed by its extra bytes. kAcmOk and `codec`;
// kAcmBadFormat for a record that is broken or, for encoding, that the codec
// cannot produce; kAcmNotPossible for a tag or variant we have no codec for.
int ReadCodecFormat(const WaveFormat* format, CodecUse use, CodecFormat& codec);

// The checks of one codec's records, called by ReadCodecFormat with a record
// of the codec's tag, some channels and a rate; the same results. Each fills
// what its codec adds to `codec` (samplesPerBlock; for MPEG the bitrate), and
// a block codec's check refuses a block align of 0 as kAcmBadFormat.
int ReadImaAdpcmRecord(const WaveFormat* format, CodecUse use, CodecFormat& codec);
int ReadMsAdpcmRecord(const WaveFormat* format, CodecUse use, CodecFormat& codec);
int ReadLawRecord(const WaveFormat* format, CodecUse use, CodecFormat& codec);
int ReadGsm610Record(const WaveFormat* format, CodecUse use, CodecFormat& codec);
int ReadMpegLayer3Record(const WaveFormat* format, CodecUse use, CodecFormat& codec);

// A stream's Size answer: kAcmOk and `size`, or kAcmError when it overflows 32 bits.
int StoreSize(std::uint64_t value, std::uint32_t& size);

}  // namespace kestrov::acm
