// Where each source channel lands in a target's own channel order.
#include <gtest/gtest.h>

#include "engine/pipeline/TargetPcm.h"

namespace kestrov {
namespace {

TEST(SlotSources, SpeakersFindTheirSlotsTwinsAndLeftovers) {
    // The Vorbis order for six channels: FL C FR BL BR LFE.
    const std::uint32_t vorbis51[] = {kFrontLeft, kFrontCentre, kFrontRight, kBackLeft, kBackRight, kLowFrequency};
    const std::uint32_t surround[] = {kFrontLeft, kFrontRight, kFrontCentre};
    struct Case {
        const char* name;
        std::uint32_t mask;
        std::uint16_t channels;
        const std::uint32_t* slots;
        std::vector<std::uint16_t> sources;
        int matched;
    } const cases[] = {
        {"5.1 back", 0x3F, 6, vorbis51, {0, 2, 1, 4, 5, 3}, 6},
        // Side speakers stand in for the back ones.
        {"5.1 side", 0x60F, 6, vorbis51, {0, 2, 1, 4, 5, 3}, 6},
        // 2.1 has no centre: the LFE fills the slot left over.
        {"2.1 into 3.0", 0xB, 3, surround, {0, 1, 2}, 2},
        // No speakers known: the channels stay in their order.
        {"no mask", 0, 3, surround, {0, 1, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int matched = -1;
        EXPECT_EQ(SlotSources(c.mask, c.channels, c.slots, &matched), c.sources);
        EXPECT_EQ(matched, c.matched);
    }
}

TEST(KeepLayout, MoreThanEightChannelsBecomeStereo) {
    const WaveFormat ten = MakePcmFormat(48000, 10, 16);
    EXPECT_EQ(KeepLayout(&ten).channels, 2);
    EXPECT_EQ(KeepLayout(&ten).mask, 0x3u);
    const WaveFormat six = MakePcmFormat(48000, 6, 16);
    EXPECT_EQ(KeepLayout(&six).channels, 6);
    EXPECT_EQ(KeepLayout(&six).mask, 0x3Fu);  // the usual speakers of a bare count
}

}  // namespace
}  // namespace kestrov
