// The PCM that an encoder of the FLAC, Vorbis, Opus and AAC writers takes,
// made from whatever the reader hands on: the format converter changes the
// sample width and rate, and the channels go by speaker name into the
// container's own order. A layout the container does not carry is mixed to
// the nearest one it does (the standard down-mix, else by name), never
// placed by position.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "acm/WaveFormat.h"
#include "engine/pipeline/FormatConverter.h"

namespace kestrov {

// The speaker bits of a WAVE channel mask that the container tables name.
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

// The most channels FLAC and the speaker tables of Vorbis, Opus and AAC name.
constexpr std::uint16_t kMostNamedChannels = 8;
// The most channels an Ogg Vorbis or Opus stream carries.
constexpr std::uint16_t kMostOggChannels = 255;

// What one container carries: the layouts its table names, each as its
// speakers in the container's channel order, and any other layout of
// anyFrom to anyUpTo channels as it is, in the WAVE order.
struct ChannelTable {
    std::span<const std::vector<std::uint32_t>> layouts;
    std::uint16_t anyFrom = 0;
    std::uint16_t anyUpTo = 0;
};

// FLAC: its own layouts of 1 to 8 channels, and any other of up to 8 (named by a mask comment).
const ChannelTable& FlacChannels();
// Ogg Vorbis and Opus: the Vorbis order of 1 to 8 channels (Opus's mapping
// family 1), and 9 to 255 channels of any layout in the WAVE order.
const ChannelTable& OggChannels();
// AAC: the layouts of its channel configurations (1 to 6 and 8 channels), in the WAVE order.
const ChannelTable& AacChannels();

// The source's speakers: an EXTENSIBLE record's mask, else the usual mask for
// its count (acm::DefaultChannelMask); 0 when none is known.
std::uint32_t SourceSpeakers(const WaveFormat* source);

// How a source's channels reach a container.
struct ChannelPlan {
    std::uint16_t channels = 2;
    std::uint32_t mask = kFrontLeft | kFrontRight;  // the target's speakers (WAVE bits); 0 when unnamed
    // The source channel of each target channel, when the channels only move.
    std::vector<std::uint16_t> order;
    // Else the gains of each target channel: mix[out * sourceChannels + in].
    std::vector<double> mix;
};

ChannelPlan PlanChannels(const WaveFormat* source, const ChannelTable& table);

// Converts blocks into whole frames of one PCM format, its channels placed as
// a plan says, and hands them on.
class TargetPcm {
public:
    // Takes `frames` whole frames of the target format; false stops the block.
    using Take = std::function<bool(const std::uint8_t* data, std::uint32_t frames)>;

    // to has plan.channels channels; failed is raised when no conversion
    // from `from` to `to` exists.
    TargetPcm(const WaveFormat* from, const WaveFormat& to, const ChannelPlan& plan, bool& failed);

    // False when take refused frames.
    bool Convert(const std::uint8_t* data, std::uint32_t length, const Take& take);
    // Drains the converter at the end of the stream.
    bool Finish(const Take& take);

    const WaveFormat& Format() const { return to_; }

private:
    // Joins bytes into whole frames of frameBytes and hands them to take.
    static bool Join(std::vector<std::uint8_t>& partial, std::uint32_t frameBytes, const std::uint8_t* data,
                     std::uint32_t length, const Take& take);
    // Frames of the converter's output: placed by the plan, then handed on.
    bool Place(const std::uint8_t* data, std::uint32_t frames, const Take& take);
    bool Mixed(const std::uint8_t* data, std::uint32_t length, const Take& take);

    WaveFormat to_;
    WaveFormat mid_;  // the converter's output: the target's rate, the source's channels
    ChannelPlan plan_;
    std::unique_ptr<FormatConverter> converter_;
    std::unique_ptr<FormatConverter> after_;  // the mixed float to the target's width
    std::vector<std::uint8_t> partial_;       // a frame's first bytes, waiting for the rest
    std::vector<std::uint8_t> afterPartial_;
    std::vector<std::uint8_t> placed_;
};

}  // namespace kestrov
