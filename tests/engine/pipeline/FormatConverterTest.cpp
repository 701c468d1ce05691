/*
 * Runs FormatConverter over whole buffers and checks two things: which route its constructor picks
 * for a pair of formats, and whether the bytes that come out are complete. The constructor reports
 * through its `failed` argument, so the tests look at that before they feed data. ConvertAll then
 * plays the caller: it hands over slices in order, collects what comes back and drains once at the
 * end. Choice fetches a codec format where plain PCM will not do.
 */
#include <vector>

#include <gtest/gtest.h>

#include "acm/Acm.h"
#include "engine/pipeline/FormatConverter.h"
#include "tests/acm/Signals.h"

namespace kestrov {
namespace {

// Converts in blocks of `block` bytes, then drains.
std::vector<std::uint8_t> ConvertAll(FormatConverter& converter, const std::vector<std::uint8_t>& input,
                                     std::size_t block) {
    std::vector<std::uint8_t> out;
    for (std::size_t at = 0; at < input.size(); at += block) {
        const auto n = static_cast<std::uint32_t>(std::min(block, input.size() - at));
        std::uint32_t length = 0;
        auto converted = converter.Convert(input.data() + at, n, length);
        // Null means the converter left the data alone, so the caller's own bytes are the output.
        // Otherwise `length` says how many bytes of the returned buffer count.
        if (converted) {
            out.insert(out.end(), converted.get(), converted.get() + length);
        } else {
            out.insert(out.end(), input.data() + at, input.data() + at + n);
        }
    }
    std::uint32_t length = 0;
    if (auto tail = converter.Finish(length)) out.insert(out.end(), tail.get(), tail.get() + length);
    return out;
}

// Takes the first listed format of the tag that has this rate and channel count. ADD_FAILURE does
// not stop the test, so a default-built choice still has to be returned.
acm::FormatChoice Choice(std::uint16_t tag, std::uint32_t rate, std::uint16_t channels) {
    for (const acm::FormatChoice& choice : acm::FormatsOfTag(tag))
        if (choice.Format()->samplesPerSec == rate && choice.Format()->channels == channels) return choice;
    ADD_FAILURE() << "no format " << tag << " " << rate << " " << channels;
    return {};
}

TEST(FormatConverter, IdenticalFormatsPassThrough) {
    const WaveFormat cd = MakePcmFormat(44100, 2, 16);
    bool failed = true;
    FormatConverter converter(&cd, &cd, failed);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(converter.IsPassThrough());
    EXPECT_FALSE(converter.IsTwoStreamChain());
    const std::vector<std::uint8_t> block(4000, 7);
    std::uint32_t length = 0;
    EXPECT_EQ(converter.Convert(block.data(), 4000, length), nullptr);
    EXPECT_EQ(length, 4000u);
    EXPECT_EQ(converter.Finish(length), nullptr);
    EXPECT_EQ(length, 0u);
}

TEST(FormatConverter, CodecAtAnotherRateAndChannelCountGoesThroughTwoStreams) {
    const WaveFormat cd = MakePcmFormat(44100, 2, 16);
    const acm::FormatChoice ima = Choice(kWaveFormatImaAdpcm, 22050, 1);
    bool failed = true;
    FormatConverter converter(&cd, ima.Format(), failed);
    ASSERT_FALSE(failed);
    ASSERT_TRUE(converter.IsTwoStreamChain());
    const WaveFormat& mid = converter.IntermediateFormat();
    // The middle format has the codec's rate and channels but is still PCM, so the second stream
    // has only to encode. Its sizes follow: 1 channel of 16 bits is 2 bytes a frame, times 22050
    // is 44100 bytes a second.
    EXPECT_EQ(+mid.formatTag, kWaveFormatPcm);
    EXPECT_EQ(+mid.bitsPerSample, 16);
    EXPECT_EQ(+mid.channels, 1);
    EXPECT_EQ(+mid.samplesPerSec, 22050u);
    EXPECT_EQ(+mid.blockAlign, 2);
    EXPECT_EQ(+mid.avgBytesPerSec, 44100u);

    // One second of tone in odd blocks: all of it arrives, as whole codec blocks.
    const auto pcm = test::Pack(test::Sine(1000, 44100, 44100, 2, 0.5), acm::SampleType::S16);
    // 10001 is 2500 frames of 4 bytes and one byte over, so slices end inside a frame and the
    // converter must carry the rest.
    const auto out = ConvertAll(converter, pcm, 10001);
    const std::uint32_t blockAlign = ima.Format()->blockAlign;
    const std::uint16_t samplesPerBlock = *reinterpret_cast<const std::uint16_t*>(WaveFormatExtra(ima.Format()));
    ASSERT_EQ(out.size() % blockAlign, 0u);
    const std::size_t blocks = out.size() / blockAlign;
    // Rounds up, as the last block counts even when the tone does not fill it: with 1017 samples a
    // block, (22050 + 1016) / 1017 is 22.
    EXPECT_EQ(blocks, (22050 + samplesPerBlock - 1) / samplesPerBlock);
}

TEST(FormatConverter, EightBitMonoIntermediateHasBlockAlignOne) {
    const WaveFormat source = MakePcmFormat(44100, 2, 8);
    const acm::FormatChoice ima = Choice(kWaveFormatImaAdpcm, 22050, 1);
    bool failed = true;
    FormatConverter converter(&source, ima.Format(), failed);
    ASSERT_FALSE(failed);
    ASSERT_TRUE(converter.IsTwoStreamChain());
    EXPECT_EQ(+converter.IntermediateFormat().blockAlign, 1);
    EXPECT_EQ(+converter.IntermediateFormat().avgBytesPerSec, 22050u);
}

TEST(FormatConverter, ImpossibleChainFails) {
    // A compressed source cannot be resampled on its own side of the chain.
    const acm::FormatChoice ima = Choice(kWaveFormatImaAdpcm, 22050, 1);
    const WaveFormat cd = MakePcmFormat(44100, 2, 16);
    bool failed = false;
    FormatConverter converter(ima.Format(), &cd, failed);
    EXPECT_TRUE(failed);
}

// Whatever the block sizes, the output is the one-block output: nothing is
// lost at the block edges or at the end, nothing handed out twice.
TEST(FormatConverter, BlockSizesDoNotChangeTheResult) {
    const WaveFormat source = MakePcmFormat(44100, 2, 16);
    const WaveFormat target = MakePcmFormat(48000, 1, 24);
    const auto pcm = test::Pack(test::Noise(44100, 2, 0.5), acm::SampleType::S16);
    std::vector<std::uint8_t> reference;
    // The whole input goes first and sets the reference. 4001 is one byte over a multiple of the
    // 4-byte frame and 6 is a frame and a half, so slices also end inside frames.
    for (std::size_t block : {pcm.size(), std::size_t{16384}, std::size_t{4001}, std::size_t{6}}) {
        bool failed = true;
        FormatConverter converter(&source, &target, failed);
        ASSERT_FALSE(failed);
        const auto out = ConvertAll(converter, pcm, block);
        EXPECT_NEAR(static_cast<double>(out.size() / 3), 48000.0, 2.0) << block;
        if (reference.empty()) {
            reference = out;
        } else {
            EXPECT_EQ(out, reference) << block;
        }
    }
}

TEST(FormatConverter, WidthChangeKeepsEverySample) {
    const WaveFormat source = MakePcmFormat(44100, 2, 16);
    const WaveFormat wide = MakePcmFormat(44100, 2, 24);
    const auto pcm = test::Pack(test::Noise(10000, 2, 0.9), acm::SampleType::S16);
    bool failed = true;
    FormatConverter up(&source, &wide, failed);
    FormatConverter down(&wide, &source, failed);
    ASSERT_FALSE(failed);
    // The bytes must return unchanged from 24 bits. Neither size fits its frames: 999 is 3 over a
    // multiple of 4, 1001 is 5 over a multiple of 6.
    EXPECT_EQ(ConvertAll(down, ConvertAll(up, pcm, 999), 1001), pcm);
}

}  // namespace
}  // namespace kestrov
