// How a source's speakers reach each container: moved by name into its
// order, or mixed to the nearest layout it carries.
#include <gtest/gtest.h>

#include "acm/ChannelMix.h"
#include "acm/PcmFormat.h"
#include "engine/pipeline/TargetPcm.h"

namespace kestrov {
namespace {

// One bit a speaker, in WAVE order from the lowest bit: 0xB is 1 + 2 + 8, front left, front right
// and LFE. The number of set bits is the number of channels.
constexpr std::uint32_t kQuad = 0x33, k21 = 0xB, k40 = 0x107, k41 = 0x10F, k51 = 0x3F, k51Side = 0x60F;
constexpr std::uint32_t k61 = 0x70F, k71 = 0x63F;

std::vector<std::uint8_t> Source(std::uint16_t channels, std::uint32_t mask) {
    const WaveFormat plain = MakePcmFormat(48000, channels, 16);
    // The record travels as bytes because the extensible form is longer than a WaveFormat. Without
    // a mask the bytes are the plain record itself, copied out before `plain` goes away.
    if (mask == 0)
        return {reinterpret_cast<const std::uint8_t*>(&plain),
                reinterpret_cast<const std::uint8_t*>(&plain) + sizeof plain};
    return acm::ExtensibleRecord(plain, mask);
}

TEST(PlanChannels, EachContainerTakesTheSpeakersByName) {
    struct Case {
        const char* name;
        std::uint16_t channels;
        std::uint32_t sourceMask;  // 0: a record without one
        const ChannelTable& table;
        std::uint32_t mask;                // the target's speakers
        // Entry i names the source channel that goes to place i of the container. For 5.1 into
        // Vorbis, place 1 takes source channel 2, the centre, and place 5 takes channel 3, the
        // LFE.
        std::vector<std::uint16_t> order;  // empty: mixed
    };
    const Case cases[] = {
        {"5.1 into Vorbis: FL C FR BL BR LFE", 6, k51, OggChannels(), k51, {0, 2, 1, 4, 5, 3}},
        {"7.1 into Vorbis", 8, k71, OggChannels(), k71, {0, 2, 1, 6, 7, 4, 5, 3}},
        {"3 channels without a mask are L R C everywhere", 3, 0, OggChannels(), 0x7, {0, 2, 1}},
        {"... and in FLAC", 3, 0, FlacChannels(), 0x7, {0, 1, 2}},
        {"FLAC keeps any layout of up to 8", 4, k40, FlacChannels(), k40, {0, 1, 2, 3}},
        {"AAC's 4.0 is its configuration 4", 4, k40, AacChannels(), k40, {0, 1, 2, 3}},
        {"Ogg carries 12 channels as they are",
         12,
         0x2D63F,
         OggChannels(),
         0x2D63F,
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        // Layouts of no table entry: mixed to the nearest that keeps every speaker.
        {"2.1 into Vorbis becomes 5.1", 3, k21, OggChannels(), k51, {}},
        {"4.0 into Vorbis becomes 6.1", 4, k40, OggChannels(), k61, {}},
        {"4.1 into Vorbis becomes 6.1", 5, k41, OggChannels(), k61, {}},
        {"5.1(side) into Vorbis is 5.1, the sides on the backs", 6, k51Side, OggChannels(), k51, {}},
        {"quad into AAC becomes 5.0", 4, kQuad, AacChannels(), 0x37, {}},
        {"4.1 into AAC becomes 5.1, not 4.0 without its LFE", 5, k41, AacChannels(), k51, {}},
        {"6.1 into AAC becomes 5.1, the sides on the backs", 7, k61, AacChannels(), k51, {}},
        {"7.1.4 into FLAC becomes 7.1", 12, 0x2D63F, FlacChannels(), k71, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = Source(c.channels, c.sourceMask);
        const ChannelPlan plan = PlanChannels(reinterpret_cast<const WaveFormat*>(record.data()), c.table);
        EXPECT_EQ(plan.mask, c.mask);
        EXPECT_EQ(plan.channels, __builtin_popcount(c.mask));
        EXPECT_EQ(plan.order, c.order);
        // A plan either moves channels or mixes them: exactly one of `order` and `mix` is filled.
        EXPECT_EQ(plan.mix.empty(), !c.order.empty());
    }
}

// The gain of source speaker `in` on target speaker `out` (WAVE bits).
double Gain(const std::vector<double>& gain, std::uint32_t source, std::uint32_t target, std::uint32_t in,
            std::uint32_t out) {
    const int from = __builtin_popcount(source);
    // A speaker's place is the number of mask bits below its own. Back right (0x20) in 7.1 has 5
    // below it, so row 5; 0x20000 in 0x2D63F has 11, so column 11. With 12 source channels a row,
    // that is gain[5 * 12 + 11]. Both bits must be set in their masks, or the gain read belongs to
    // another speaker.
    const int row = __builtin_popcount(target & (out - 1)), column = __builtin_popcount(source & (in - 1));
    return gain[static_cast<std::size_t>(row) * from + column];
}

TEST(SpeakerMix, UnpairedAndHeightSpeakersGoByName) {
    // An unpaired side left and a top front right, into stereo and 7.1.
    const std::uint32_t odd = kFrontLeft | kFrontRight | kFrontCentre | kLowFrequency | kBackLeft | kBackRight |
        kSideLeft | 0x40 | 0x80 | 0x4000;
    std::vector<double> gain;
    ASSERT_TRUE(acm::SpeakerMix(odd, 0x3, gain));
    // Side left has no partner here, yet it must still land on the left only; the top front right
    // likewise goes right only.
    EXPECT_GT(Gain(gain, odd, 0x3, kSideLeft, kFrontLeft), 0.1);
    EXPECT_EQ(Gain(gain, odd, 0x3, kSideLeft, kFrontRight), 0.0);
    EXPECT_EQ(Gain(gain, odd, 0x3, 0x4000, kFrontLeft), 0.0);
    EXPECT_GT(Gain(gain, odd, 0x3, 0x4000, kFrontRight), 0.1);
    EXPECT_EQ(Gain(gain, odd, 0x3, kLowFrequency, kFrontLeft), 0.0);
    double row = 0;
    // Adds up the front left row over the speakers present. At a sum of 1 or less, full-scale
    // input on all of them at once cannot clip; the 1e-9 allows for rounding in the additions.
    for (std::uint32_t bit = 1; bit < (1u << 18); bit <<= 1)
        if (odd & bit) row += Gain(gain, odd, 0x3, bit, kFrontLeft);
    EXPECT_LE(row, 1.0 + 1e-9);  // no sum passes full scale

    // The same vector is passed again, so its stereo gains must give way to a matrix of 8 rows by
    // 12 columns.
    ASSERT_TRUE(acm::SpeakerMix(0x2D63F, k71, gain));  // 7.1.4: the heights onto the floor below them
    EXPECT_GT(Gain(gain, 0x2D63F, k71, 0x1000, kFrontLeft), 0.1);
    EXPECT_GT(Gain(gain, 0x2D63F, k71, 0x20000, kBackRight), 0.1);
    EXPECT_EQ(Gain(gain, 0x2D63F, k71, 0x20000, kBackLeft), 0.0);
}

}  // namespace
}  // namespace kestrov
