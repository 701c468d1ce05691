/*
 * Feeds runs of counted bytes to clBlockAlignDataXfer in uneven pieces and checks the blocks that
 * come out. A caller sets an input, calls NextBlock until it returns null, which leaves the short
 * rest held, and then sets the next input. GiveBack returns the tail of the block last handed out,
 * and TakeHeld collects what remains at the end of the stream.
 */
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "engine/BlockAlignDataXfer.h"

namespace kestrov {
namespace {

// Without exact, the expected size is the largest multiple of the unit within 16384: 3 gives 5461
// * 3 = 16383 and 4608 gives 3 * 4608 = 13824. A unit above 16384 stays as it is, and 0 gives
// 16384.
TEST(BlockAlignDataXfer, BlockSizes) {
    struct Case {
        std::uint32_t size;
        bool exact;
        std::uint32_t blockSize;
    } const cases[] = {
        {0, false, 16384}, {1, false, 16384}, {3, false, 16383}, {4, false, 16384},
        {20000, false, 20000}, {4608, true, 4608}, {4608, false, 13824},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clBlockAlignDataXfer(c.size, c.exact).BlockSize(), c.blockSize) << c.size;
}

// The values wrap after 255, so bytes 256 apart are equal.
std::vector<std::uint8_t> Counting(std::size_t n, std::uint8_t first = 0) {
    std::vector<std::uint8_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

TEST(BlockAlignDataXfer, PartialInputsJoinIntoOneBlock) {
    clBlockAlignDataXfer xfer(0, false);
    const auto first = Counting(10000);
    // 10000 is 39 * 256 + 16, so a start at 16 carries on the count where first ends.
    const auto second = Counting(10000, 16);
    // Nonzero, so the 0 expected below must come from NextBlock.
    std::uint32_t n = 99;
    xfer.SetInput(first.data(), 10000);
    EXPECT_EQ(xfer.NextBlock(n), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(xfer.Held(), 10000u);

    xfer.SetInput(second.data(), 10000);
    const std::uint8_t* block = xfer.NextBlock(n);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(n, 16384u);
    EXPECT_TRUE(std::equal(block, block + 10000, first.begin()));
    EXPECT_TRUE(std::equal(block + 10000, block + 16384, second.begin()));
    EXPECT_EQ(xfer.NextBlock(n), nullptr);
    EXPECT_EQ(xfer.Held(), 3616u);
}

TEST(BlockAlignDataXfer, GivenBackTailOfABufferedBlockLeadsTheNext) {
    clBlockAlignDataXfer xfer(4608, true);
    const auto first = Counting(3000);
    const auto second = Counting(9000, 100);
    std::uint32_t n = 0;
    xfer.SetInput(first.data(), 3000);
    EXPECT_EQ(xfer.NextBlock(n), nullptr);
    xfer.SetInput(second.data(), 9000);
    const std::uint8_t* block = xfer.NextBlock(n);  // the buffer: 3000 old + 1608 new
    ASSERT_EQ(n, 4608u);
    // Copied before GiveBack, because the block lies in a buffer that the next NextBlock call may
    // rewrite.
    std::vector<std::uint8_t> tail(block + 4608 - 56, block + 4608);
    xfer.GiveBack(56);
    block = xfer.NextBlock(n);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(n, 4608u);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), block));
    EXPECT_EQ(block[56], second[1608]);  // then the input where it was left
}

TEST(BlockAlignDataXfer, GivenBackTailOfAnInputBlockIsHandedOutAgain) {
    clBlockAlignDataXfer xfer(100, true);
    const auto input = Counting(250);
    std::uint32_t n = 0;
    xfer.SetInput(input.data(), 250);
    ASSERT_NE(xfer.NextBlock(n), nullptr);
    xfer.GiveBack(30);
    const std::uint8_t* block = xfer.NextBlock(n);
    // 100 - 30 = 70, and the address itself is compared: this block is served from the input
    // without a copy.
    EXPECT_EQ(block, input.data() + 70);
    EXPECT_EQ(xfer.NextBlock(n), nullptr);
    EXPECT_EQ(xfer.Held(), 80u);
    std::uint32_t held = 0;
    const std::uint8_t* rest = xfer.TakeHeld(held);
    ASSERT_EQ(held, 80u);
    // The second block ended at 70 + 100 = 170, which leaves 250 - 170 = 80 bytes.
    EXPECT_EQ(rest[0], input[170]);
    EXPECT_EQ(xfer.Held(), 0u);
}

// Every byte comes out exactly once, in order, whatever the input sizes.
TEST(BlockAlignDataXfer, StreamIsKeptWhole) {
    for (std::uint32_t blockSize : {1u, 7u, 4608u}) {
        clBlockAlignDataXfer xfer(blockSize, true);
        const auto input = Counting(50000);
        std::vector<std::uint8_t> out;
        std::size_t position = 0;
        std::uint32_t step = 1;
        while (position < input.size()) {
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(step, input.size() - position));
            xfer.SetInput(input.data() + position, n);
            position += n;
            // Steps go 1, 4, 13, 40 and on, staying within 1 to 9001, so inputs fall both below
            // and above the largest block size.
            step = step * 3 % 9001 + 1;
            std::uint32_t len = 0;
            while (const std::uint8_t* block = xfer.NextBlock(len)) out.insert(out.end(), block, block + len);
        }
        std::uint32_t held = 0;
        const std::uint8_t* rest = xfer.TakeHeld(held);
        if (rest) out.insert(out.end(), rest, rest + held);
        EXPECT_EQ(out, input) << blockSize;
    }
}

}  // namespace
}  // namespace kestrov
