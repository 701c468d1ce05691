// The choices of one conversion run: written by the front end before the run
// starts and only read while it runs.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "acm/WaveFormat.h"
#include "engine/loudness/LoudnessOptions.h"
#include "engine/tags/TagOptions.h"

namespace kestrov {

enum OutputFormat : std::uint8_t {
    kOutputWav = 0,
    kOutputMp3 = 1,
    kOutputWma = 2,
    kOutputFlac = 3,
    kOutputVorbis = 4,
    kOutputOpus = 5,
    kOutputAac = 6,
};

// How the MP3 writer chooses its bitrate.
enum Mp3Mode : std::uint8_t {
    kMp3Constant = 0,  // mp3Bitrate for every frame
    kMp3Variable = 1,  // as each frame needs at mp3VbrQuality
    kMp3Average = 2,   // around mp3AbrBitrate on average
};

// How the Opus encoder spends its bit rate: unconstrained VBR (the rate is
// an average over the file), constrained VBR (kept near it frame by frame) or CBR.
enum class OpusMode : std::uint8_t { kVbr, kConstrainedVbr, kCbr };

struct ConversionSettings {
    std::uint8_t outputFormat = kOutputMp3;
    // A WaveFormat and its extra bytes, as the format chooser and the format file hold it.
    // Aligned so that the record's fields sit at their natural alignment.
    alignas(8) std::array<std::uint8_t, kWaveFormatBufferSize> waveFormat = StandardWaveFormat();
    std::uint32_t mp3SampleRate = 44100;
    std::uint8_t mp3Stereo = 1;
    std::uint32_t mp3Bitrate = 128;  // kbit/s
    std::uint8_t mp3Mode = kMp3Constant;
    std::uint32_t mp3VbrQuality = 2;    // 0 (best) to 9 (smallest)
    std::uint32_t mp3AbrBitrate = 160;  // kbit/s, 32 to 320
    std::uint32_t wmaSampleRate = 44100;
    std::uint32_t wmaBitrate = 160;  // kbit/s
    std::uint32_t wmaChannels = 2;
    std::uint32_t flacLevel = 5;      // 0 (fastest) to 8 (smallest)
    std::int32_t vorbisQuality = 5;   // -1 to 10
    std::uint32_t opusBitrate = 128;  // kbit/s, 6 to 510
    OpusMode opusMode = OpusMode::kVbr;
    std::uint32_t aacBitrate = 192;  // kbit/s, 64 to 320
    TagOptions tags;
    LoudnessOptions loudness;
    // A source already in the target's coding (and within its bit rate) is
    // copied as it is, its tags rewritten, instead of being encoded again.
    bool copySame = false;

    const WaveFormat* WaveFormatRecord() const { return reinterpret_cast<const WaveFormat*>(waveFormat.data()); }

    // 44100 Hz, 16-bit stereo PCM.
    static std::array<std::uint8_t, kWaveFormatBufferSize> StandardWaveFormat() {
        std::array<std::uint8_t, kWaveFormatBufferSize> buffer{};
        const WaveFormat pcm = MakePcmFormat(44100, 2, 16);
        std::memcpy(buffer.data(), &pcm, sizeof pcm);
        return buffer;
    }
};

// The mean bitrate of an MP3 output of these settings, kbit/s: for a VBR
// quality, the encoder's typical mean on music (V0 245 to V9 65).
inline std::uint32_t Mp3MeanKbps(const ConversionSettings& s) {
    constexpr std::uint32_t kVbrKbps[] = {245, 225, 190, 175, 165, 130, 115, 100, 85, 65};
    if (s.mp3Mode == kMp3Variable) return kVbrKbps[s.mp3VbrQuality < 9 ? s.mp3VbrQuality : 9];
    if (s.mp3Mode == kMp3Average) return s.mp3AbrBitrate;
    return s.mp3Bitrate;
}

}  // namespace kestrov
