// The tags of FLAC and Ogg comment headers, from crafted bytes: every length
// is checked against the file, a count that only claims is not taken on
// trust, and the comments are found however the header lies across pages.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/readers/TagCount.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}
void AppendText(Bytes& to, const std::string& text) {
    to.insert(to.end(), text.begin(), text.end());
}
void AppendLe32(Bytes& to, std::uint32_t v) {
    // Lowest byte first, as comment lists store their lengths: 20000 is written 20 4E 00 00.
    for (int i = 0; i < 4; ++i) to.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A Vorbis comment list: vendor, count, and `present` comments really there.
Bytes CommentList(std::uint32_t declared, std::size_t vendorBytes = 4, std::uint32_t present = 2,
                  std::uint32_t claimedVendor = UINT32_MAX) {
    Bytes list;
    // UINT32_MAX stands for an honest length; any other value is written as the claim while the
    // real vendor string stays `vendorBytes` long. `declared` and `present` can differ in the same
    // way.
    AppendLe32(list, claimedVendor == UINT32_MAX ? static_cast<std::uint32_t>(vendorBytes) : claimedVendor);
    list.insert(list.end(), vendorBytes, 'v');
    AppendLe32(list, declared);
    for (std::uint32_t i = 0; i < present; ++i) {
        AppendLe32(list, 3);
        AppendText(list, "A=b");
    }
    return list;
}

Bytes FlacBlock(int type, const Bytes& body, bool last, std::uint32_t claimedLength = UINT32_MAX) {
    // One byte of type, with the top bit marking the last block, then the length in 24 bits,
    // highest byte first. 100000 comments with a 4-byte vendor make 700012 bytes, written 0A AE
    // 6C.
    const std::uint32_t length = claimedLength == UINT32_MAX ? static_cast<std::uint32_t>(body.size()) : claimedLength;
    Bytes block{static_cast<std::uint8_t>(type | (last ? 0x80 : 0)), static_cast<std::uint8_t>(length >> 16),
                static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    Append(block, body);
    return block;
}

Bytes Flac(const std::vector<Bytes>& blocks) {
    Bytes file;
    AppendText(file, "fLaC");
    // STREAMINFO, type 0 with 34 bytes, has to come first. It is marked last only when no block
    // follows; otherwise the caller sets that mark on its own final block.
    Append(file, FlacBlock(0, Bytes(34, 0), blocks.empty()));
    for (const Bytes& block : blocks) Append(file, block);
    return file;
}

// The packets of one Ogg stream, paged with at most `segmentsPerPage`
// lacing values a page (no checksums: the walk does not need them).
Bytes OggStream(std::uint32_t serial, const std::vector<Bytes>& packets, std::size_t segmentsPerPage = 255) {
    std::vector<std::uint8_t> laces;
    Bytes data;
    for (const Bytes& packet : packets) {
        // A packet ends at the first lacing value below 255, so one is added even when it is 0:
        // 600 bytes give 255, 255, 90 and 510 give 255, 255, 0.
        laces.insert(laces.end(), packet.size() / 255, 255);
        laces.push_back(static_cast<std::uint8_t>(packet.size() % 255));
        Append(data, packet);
    }
    Bytes file;
    std::size_t taken = 0;
    bool continued = false;
    for (std::size_t first = 0, page = 0; first < laces.size(); first += segmentsPerPage, ++page) {
        // Pages are cut by lacing values alone, so a page may hold the end of one packet and the
        // start of the next. The count is stored in one byte, hence at most 255.
        const std::size_t count = std::min(segmentsPerPage, laces.size() - first);
        AppendText(file, "OggS");
        file.push_back(0);
        file.push_back(static_cast<std::uint8_t>((page == 0 ? 0x02 : 0) | (continued ? 0x01 : 0)));
        file.insert(file.end(), 8, 0);  // granule position
        AppendLe32(file, serial);
        AppendLe32(file, static_cast<std::uint32_t>(page));
        AppendLe32(file, 0);  // checksum
        file.push_back(static_cast<std::uint8_t>(count));
        std::size_t bytes = 0;
        for (std::size_t i = first; i < first + count; ++i) {
            file.push_back(laces[i]);
            bytes += laces[i];
        }
        file.insert(file.end(), data.begin() + static_cast<std::ptrdiff_t>(taken),
                    data.begin() + static_cast<std::ptrdiff_t>(taken + bytes));
        taken += bytes;
        // A page that ends on 255 leaves its packet open, and the next page must carry the
        // continued flag.
        continued = laces[first + count - 1] == 255;
    }
    return file;
}

Bytes Packet(const std::string& magic, const Bytes& rest = {}) {
    Bytes packet(magic.begin(), magic.end());
    Append(packet, rest);
    return packet;
}

Bytes Opus(std::uint32_t serial, const Bytes& list, std::size_t segmentsPerPage = 255) {
    return OggStream(serial, {Packet("OpusHead", Bytes(11, 1)), Packet("OpusTags", list), Bytes(40, 7)},
                     segmentsPerPage);
}

TEST(DeclaredTagCount, CountsTheCommentsThereUpToJustPastTheLimit) {
    // Counting stops one past the limit, so 20000 and 100000 comments give the same answer, while
    // 13000 are still counted in full.
    constexpr std::uint64_t kPastLimit = kMostTags + 1;
    Bytes id3{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 20};
    id3.insert(id3.end(), 20, 0);
    Append(id3, Flac({FlacBlock(4, CommentList(20, 4, 20), true)}));
    // Two streams one after the other, with serials 7 and 8 and different codecs; their counts add
    // up to 6000 + 7000 = 13000.
    Bytes chained = OggStream(7,
                              {Packet("\x01vorbis", Bytes(23, 0)), Packet("\x03vorbis", CommentList(6000, 4, 6000)),
                               Packet("\x05vorbis", Bytes(9, 0))});
    Append(chained, Opus(8, CommentList(7000, 4, 7000)));
    // Uncut, the tag packet is about 240 kB and spans 15 pages of 64 lacing values. Cut here, the
    // file ends before the declared count, so the answer is 0.
    Bytes cut = Opus(3, CommentList(20000, 100000, 20000), 64);
    cut.resize(50000);  // inside the vendor string

    // What is claimed is set against what is there: two billion declared with two present give 2.
    // A vendor length of 0xFFFFFFF0 would wrap round if added to a 32-bit offset, and a block
    // length of 0xFFFFFF runs past the end of the file; both give 0. Comments in an Ogg stream of
    // an unknown codec do not count.
    const struct {
        const char* name;
        Bytes bytes;
        std::uint64_t count;
    } cases[] = {
        {"FlacComments", Flac({FlacBlock(1, Bytes(8, 0), false), FlacBlock(4, CommentList(100000, 4, 100000), true)}),
         kPastLimit},
        {"FlacClaimsBillionsHoldsTwo", Flac({FlacBlock(4, CommentList(2000000000, 4, 2), true)}), 2},
        {"FlacAfterId3", id3, 20},
        {"FlacEveryCommentBlock",
         Flac({FlacBlock(4, CommentList(6000, 4, 6000), false), FlacBlock(4, CommentList(6000, 4, 6000), true)}),
         12000},
        {"FlacVendorPastTheBlock", Flac({FlacBlock(4, CommentList(100000, 4, 100000, 0xFFFFFFF0u), true)}), 0},
        {"FlacBlockPastTheFile", Flac({FlacBlock(4, CommentList(100000, 4, 100000), true, 0xFFFFFF)}), 0},
        {"OpusHeaderAcrossPages", Opus(3, CommentList(20000, 100000, 20000), 64), kPastLimit},
        {"OpusCutInTheVendor", cut, 0},
        {"ChainedStreams", chained, 13000},
        {"UnknownOggCodec", OggStream(5, {Packet("\x04whatever"), Packet("\x04", CommentList(99999, 4, 99999))}), 0},
        {"NoTagsAtAll", Packet("RIFF....WAVE"), 0},
    };
    test::TestFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path() + "/" + c.name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is opened for reading.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // The count works on an open descriptor, which stays the test's own to close.
        EXPECT_EQ(DeclaredTagCount(fd), c.count);
        ::close(fd);
    }
}

}  // namespace
}  // namespace kestrov
