// The cursor's bounds: a read fits whole or reads nothing, lengths that would
// wrap a sum are refused, and a failure stays.
#include "support/ByteCursor.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kestrov {
namespace {

// Added to a nonzero position this wraps to a small number: 2 + kMost gives 1, which a check
// written as position + length <= size would accept. The rows that use it prove that such a length
// is refused.
constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();

// One row of the bounds table. The callback gets a cursor already moved to start, and fits is
// compared with both its answer and the cursor's failure state, so a row that expects false must
// also leave the cursor failed.
struct BoundCase {
    const char* name;
    std::size_t size;                       // bytes under the cursor
    std::size_t start;                      // skipped before the read
    std::function<bool(ByteCursor&)> read;  // the read; true when it says it fit
    bool fits;
};

std::vector<BoundCase> BoundCases() {
    // The reads that return a value ignore it and ask Failed(), because zero is also a legal
    // value. In SkipThatWouldWrap, 4 + (kMost - 2) wraps to 1, which would look inside the 8
    // bytes. HasExactlyTheRest expects true although two of its questions are answered no, so Has
    // only asks and never fails the cursor. SlicePastTheEnd needs both the returned slice and its
    // parent to be failed.
    return {
        {"Be32EndingAtTheEnd", 8, 4,
         [](ByteCursor& c) {
             c.Be32();
             return !c.Failed();
         },
         true},
        {"Be32OnePastTheEnd", 8, 5,
         [](ByteCursor& c) {
             // Bytes 5 to 7 are left, so a four-byte read would end at 9, one past the size.
             c.Be32();
             return !c.Failed();
         },
         false},
        {"Le64EndingAtTheEnd", 8, 0,
         [](ByteCursor& c) {
             c.Le64();
             return !c.Failed();
         },
         true},
        {"Le64OnePastTheEnd", 7, 0,
         [](ByteCursor& c) {
             c.Le64();
             return !c.Failed();
         },
         false},
        {"Be24OnePastTheEnd", 4, 2,
         [](ByteCursor& c) {
             c.Be24();
             return !c.Failed();
         },
         false},
        {"U8OnEmpty", 0, 0,
         [](ByteCursor& c) {
             c.U8();
             return !c.Failed();
         },
         false},
        {"SkipToTheEnd", 8, 3, [](ByteCursor& c) { return c.Skip(5) && c.AtEnd(); }, true},
        {"SkipOnePast", 8, 3, [](ByteCursor& c) { return c.Skip(6); }, false},
        {"SkipThatWouldWrap", 8, 4, [](ByteCursor& c) { return c.Skip(kMost - 2); }, false},
        {"SkipOfTheLargestSize", 8, 1, [](ByteCursor& c) { return c.Skip(std::numeric_limits<std::size_t>::max()); },
         false},
        {"SkipOfLengthWithPadWrapping", 8, 4, [](ByteCursor& c) { return c.Skip(std::uint64_t{0xFFFFFFFF} + 1 + 8); },
         false},
        {"TakeEndingAtTheEnd", 8, 2, [](ByteCursor& c) { return c.Take(6).size() == 6; }, true},
        {"TakeThatWouldWrap", 8, 2, [](ByteCursor& c) { return !c.Take(kMost).empty(); }, false},
        {"SliceEndingAtTheEnd", 8, 2, [](ByteCursor& c) { return c.Slice(6).Size() == 6 && !c.Failed(); }, true},
        {"SlicePastTheEnd", 8, 2, [](ByteCursor& c) { return !c.Slice(7).Failed(); }, false},
        {"SeekToTheEnd", 8, 0, [](ByteCursor& c) { return c.SeekTo(8) && c.AtEnd(); }, true},
        {"SeekPastTheEnd", 8, 0, [](ByteCursor& c) { return c.SeekTo(9); }, false},
        {"SeekFarPast", 8, 0, [](ByteCursor& c) { return c.SeekTo(kMost); }, false},
        {"HasExactlyTheRest", 8, 3, [](ByteCursor& c) { return c.Has(5) && !c.Has(6) && !c.Has(kMost); }, true},
    };
}

class CursorBounds : public testing::TestWithParam<BoundCase> {};

TEST_P(CursorBounds, ReadFitsWholeOrFailsWithoutMoving) {
    const BoundCase& c = GetParam();
    std::vector<std::uint8_t> bytes(c.size, 0xAB);
    ByteCursor cursor(bytes);
    // A wrong start would make the later checks meaningless, so the test stops here. For U8OnEmpty
    // this is Skip(0) on no bytes, which must succeed.
    ASSERT_TRUE(cursor.Skip(c.start));
    EXPECT_EQ(c.read(cursor), c.fits);
    EXPECT_EQ(cursor.Failed(), !c.fits);
    if (!c.fits) {
        EXPECT_EQ(cursor.Position(), c.start);  // a read that does not fit moves nothing
        // After a failure Remaining() is not size minus position: Be32OnePastTheEnd stays at 5 of
        // 8, yet reports 0 left.
        EXPECT_EQ(cursor.Remaining(), 0u);
    }
}

// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Edges, CursorBounds, testing::ValuesIn(BoundCases()),
                         [](const testing::TestParamInfo<BoundCase>& param) { return std::string(param.param.name); });

TEST(ByteCursor, ReadsEachOrderAndSize) {
    const std::uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x7F, 0x7F, 0x7F, 0x7F};
    // The reads share one cursor and use up 2 + 3 + 1 + 2 + 4 = 12 bytes, so each expected value
    // also proves how far the read before it moved.
    ByteCursor be(bytes, sizeof bytes);
    EXPECT_EQ(be.Be16(), 0x0102u);
    EXPECT_EQ(be.Be24(), 0x030405u);
    EXPECT_EQ(be.U8(), 0x06u);
    EXPECT_EQ(be.Be16(), 0x0708u);
    // Each byte gives its low seven bits, so four bytes of 0x7F make 28 set bits.
    EXPECT_EQ(be.SyncSafe32(), 0x0FFFFFFFu);
    EXPECT_TRUE(be.AtEnd());
    EXPECT_FALSE(be.Failed());

    ByteCursor le(bytes, sizeof bytes);
    EXPECT_EQ(le.Le64(), 0x0807060504030201u);
    EXPECT_EQ(le.Le32(), 0x7F7F7F7Fu);

    ByteCursor wide(bytes, sizeof bytes);
    EXPECT_EQ(wide.Be64(), 0x0102030405060708u);
    ByteCursor quad(bytes, sizeof bytes);
    EXPECT_EQ(quad.Be32(), 0x01020304u);
    EXPECT_EQ(quad.Le16(), 0x0605u);
}

TEST(ByteCursor, FailureStaysAndReadsGiveZero) {
    const std::uint8_t bytes[] = {'R', 'I', 'F', 'F', 1, 2, 3};
    ByteCursor cursor(bytes, sizeof bytes);
    EXPECT_TRUE(cursor.NextIs("RIFF"));
    EXPECT_FALSE(cursor.NextIs("RIFFX"));  // longer than the bytes: no, and no failure
    EXPECT_FALSE(cursor.Failed());
    // NextIs looked without moving, so the tag is still to be passed; 7 - 4 leaves three bytes,
    // one too few for Le32.
    cursor.Skip(4);
    EXPECT_EQ(cursor.Le32(), 0u);  // three bytes left
    EXPECT_TRUE(cursor.Failed());
    // Bytes that would fit on their own are not read after a failure.
    EXPECT_EQ(cursor.U8(), 0u);
    // Even a request for no bytes is refused once the cursor has failed, so a caller may run a
    // chain of reads and check only at the end.
    EXPECT_FALSE(cursor.Skip(0));
    EXPECT_TRUE(cursor.Take(1).empty());
    EXPECT_TRUE(cursor.Rest().empty());
    EXPECT_FALSE(cursor.NextIs(""));
}

TEST(ByteCursor, SliceIsBoundedByItsOwnLength) {
    const std::uint8_t bytes[] = {0, 0, 0, 2, 0xAA, 0xBB, 0xCC, 0xDD};
    ByteCursor file(bytes, sizeof bytes);
    // Be32 runs first, gives 2 and moves the file to offset 4. The slice then covers offsets 4 and
    // 5, and the file moves on to 6, where the last read finds 0xCC.
    ByteCursor chunk = file.Slice(file.Be32());
    EXPECT_EQ(chunk.Size(), 2u);
    EXPECT_EQ(chunk.Be16(), 0xAABBu);
    EXPECT_EQ(chunk.U8(), 0u);  // the parent's next byte is not the chunk's
    EXPECT_TRUE(chunk.Failed());
    EXPECT_FALSE(file.Failed());
    EXPECT_EQ(file.U8(), 0xCCu);
}

}  // namespace
}  // namespace kestrov
