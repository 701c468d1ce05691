// The PCM that an encoder of the FLAC, Vorbis, Opus and AAC writers takes,
// made from whatever the reader hands on: the format converter changes the
// sample width and rate, and mixes down only past the channels such a target
// keeps; the source's speakers travel on so that each target can put its
// channels in its own order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "acm/WaveFormat.h"
#include "engine/pipeline/FormatConverter.h"

namespace kestrov {

// The speaker bits of a WAVE channel mask that the target layouts name.
enum Speaker : std::uint32_t {
    kFrontLeft = 0x1,
    kFrontRight = 0x2,
    kFrontCentre = 0x4,
    kLowFrequency = 0x8,
    kBackLeft = 0x10,
    kBackRight = 0x20,
    kBackCentre = 0x100,
    kSideLeft = 0x200,
    kSideRight = 0x400,
};

// The most channels these targets keep; a source with more is mixed down to stereo.
constexpr std::uint16_t kMostKeptChannels = 8;

// The speakers of each slot of the Vorbis order, by channel count (Ogg Vorbis
// and Opus's mapping family 1 share it).
inline constexpr std::uint32_t kVorbisSlots[kMostKeptChannels + 1][kMostKeptChannels] = {
    {},
    {kFrontCentre},
    {kFrontLeft, kFrontRight},
    {kFrontLeft, kFrontCentre, kFrontRight},
    {kFrontLeft, kFrontRight, kBackLeft, kBackRight},
    {kFrontLeft, kFrontCentre, kFrontRight, kBackLeft, kBackRight},
    {kFrontLeft, kFrontCentre, kFrontRight, kBackLeft, kBackRight, kLowFrequency},
    {kFrontLeft, kFrontCentre, kFrontRight, kSideLeft, kSideRight, kBackCentre, kLowFrequency},
    {kFrontLeft, kFrontCentre, kFrontRight, kSideLeft, kSideRight, kBackLeft, kBackRight, kLowFrequency},
};

// The channels and speakers a target keeps of a source.
struct KeptLayout {
    std::uint16_t channels = 2;
    std::uint32_t mask = kFrontLeft | kFrontRight;  // in the source's (WAVE) channel order
};

// The source's speakers (an EXTENSIBLE record's mask, else the usual mask
// for its count), or stereo past kMostKeptChannels.
KeptLayout KeepLayout(const WaveFormat* source);

// For each slot of a target layout (slots[i] the speaker of slot i), the
// source channel that fills it, counted in the source's channel order: the
// same speaker, else its side or back twin, else the first one left over.
// matched counts the slots filled by their own speaker or its twin.
std::vector<std::uint16_t> SlotSources(std::uint32_t sourceMask, std::uint16_t channels, const std::uint32_t* slots,
                                       int* matched = nullptr);

// Converts blocks into whole frames of one PCM format and hands them on.
class TargetPcm {
public:
    // Takes `frames` whole frames of the target format; false stops the block.
    using Take = std::function<bool(const std::uint8_t* data, std::uint32_t frames)>;

    // failed is raised when no conversion from `from` to `to` exists.
    TargetPcm(const WaveFormat* from, const WaveFormat& to, bool& failed);

    // False when take refused frames.
    bool Convert(const std::uint8_t* data, std::uint32_t length, const Take& take);
    // Drains the converter at the end of the stream.
    bool Finish(const Take& take);

    const WaveFormat& Format() const { return to_; }

private:
    bool Hand(const std::uint8_t* data, std::uint32_t length, const Take& take);

    WaveFormat to_;
    std::unique_ptr<FormatConverter> converter_;
    std::vector<std::uint8_t> partial_;  // a frame's first bytes, waiting for the rest
};

}  // namespace kestrov
