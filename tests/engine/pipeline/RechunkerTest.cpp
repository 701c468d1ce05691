/*
 * Checks how Rechunker turns inputs of any length into blocks of one size. The calls follow a
 * fixed round: SetInput, then NextBlock until it gives null, then the next SetInput, with TakeHeld
 * at the very end for the remainder too short for a block. GiveBack comes right after a block and
 * returns its tail, which then leads the next one. The data are counting bytes, so a lost or
 * repeated stretch shows up as a mismatch.
 */
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "engine/pipeline/Rechunker.h"

namespace kestrov {
namespace {

// The rows fit one rule: unless the size is exact, take as many whole units as fit in 16384, but
// at least one. 3 gives 5461 * 3 = 16383, 4608 gives 3 * 4608 = 13824, and 20000 stays as it is.
TEST(Rechunker, BlockSizes) {
    struct Case {
        std::uint32_t size;
        bool exact;
        std::uint32_t blockSize;
    } const cases[] = {
        {0, false, 16384},     {1, false, 16384},  {3, false, 16383},    {4, false, 16384},
        {20000, false, 20000}, {4608, true, 4608}, {4608, false, 13824},
    };
    for (const Case& c : cases) EXPECT_EQ(Rechunker(c.size, c.exact).BlockSize(), c.blockSize) << c.size;
}

std::vector<std::uint8_t> Counting(std::size_t n, std::uint8_t first = 0) {
    std::vector<std::uint8_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

TEST(Rechunker, PartialInputsJoinIntoOneBlock) {
    Rechunker rechunker(0, false);
    const auto first = Counting(10000);
    // 10000 % 256 is 16, so the second input carries on the count where the first one stopped.
    const auto second = Counting(10000, 16);
    std::uint32_t n = 99;
    rechunker.SetInput(first.data(), 10000);
    EXPECT_EQ(rechunker.NextBlock(n), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(rechunker.Held(), 10000u);

    rechunker.SetInput(second.data(), 10000);
    const std::uint8_t* block = rechunker.NextBlock(n);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(n, 16384u);
    EXPECT_TRUE(std::equal(block, block + 10000, first.begin()));
    EXPECT_TRUE(std::equal(block + 10000, block + 16384, second.begin()));
    EXPECT_EQ(rechunker.NextBlock(n), nullptr);
    // 20000 bytes went in and one block of 16384 came out.
    EXPECT_EQ(rechunker.Held(), 3616u);
}

TEST(Rechunker, GivenBackTailOfABufferedBlockLeadsTheNext) {
    Rechunker rechunker(4608, true);
    const auto first = Counting(3000);
    const auto second = Counting(9000, 100);
    std::uint32_t n = 0;
    rechunker.SetInput(first.data(), 3000);
    EXPECT_EQ(rechunker.NextBlock(n), nullptr);
    rechunker.SetInput(second.data(), 9000);
    const std::uint8_t* block = rechunker.NextBlock(n);  // the buffer: 3000 old + 1608 new
    ASSERT_EQ(n, 4608u);
    // Copied before the tail is given back, because the block lies in the rechunker's own buffer,
    // which the next call may rewrite.
    std::vector<std::uint8_t> tail(block + 4608 - 56, block + 4608);
    rechunker.GiveBack(56);
    block = rechunker.NextBlock(n);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(n, 4608u);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), block));
    EXPECT_EQ(block[56], second[1608]);  // then the input where it was left
}

TEST(Rechunker, GivenBackTailOfAnInputBlockIsHandedOutAgain) {
    Rechunker rechunker(100, true);
    const auto input = Counting(250);
    std::uint32_t n = 0;
    rechunker.SetInput(input.data(), 250);
    ASSERT_NE(rechunker.NextBlock(n), nullptr);
    rechunker.GiveBack(30);
    const std::uint8_t* block = rechunker.NextBlock(n);
    // The same address, not just equal bytes: a block that lies wholly in the input is handed out
    // in place. It starts at 100 - 30 = 70 and ends at 170, which leaves 80 bytes, too few for
    // another.
    EXPECT_EQ(block, input.data() + 70);
    EXPECT_EQ(rechunker.NextBlock(n), nullptr);
    EXPECT_EQ(rechunker.Held(), 80u);
    std::uint32_t held = 0;
    const std::uint8_t* rest = rechunker.TakeHeld(held);
    ASSERT_EQ(held, 80u);
    EXPECT_EQ(rest[0], input[170]);
    EXPECT_EQ(rechunker.Held(), 0u);
}

// Every byte comes out exactly once, in order, whatever the input sizes.
TEST(Rechunker, StreamIsKeptWhole) {
    for (std::uint32_t blockSize : {1u, 7u, 4608u}) {
        Rechunker rechunker(blockSize, true);
        const auto input = Counting(50000);
        std::vector<std::uint8_t> out;
        std::size_t position = 0;
        std::uint32_t step = 1;
        while (position < input.size()) {
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(step, input.size() - position));
            rechunker.SetInput(input.data() + position, n);
            position += n;
            // Steps run from 1 up to at most 9001 (1, 4, 13, 40, ...), so some inputs are shorter
            // than a block of 4608 and others longer.
            step = step * 3 % 9001 + 1;
            std::uint32_t len = 0;
            while (const std::uint8_t* block = rechunker.NextBlock(len)) out.insert(out.end(), block, block + len);
        }
        std::uint32_t held = 0;
        const std::uint8_t* rest = rechunker.TakeHeld(held);
        if (rest) out.insert(out.end(), rest, rest + held);
        EXPECT_EQ(out, input) << blockSize;
    }
}

}  // namespace
}  // namespace kestrov
