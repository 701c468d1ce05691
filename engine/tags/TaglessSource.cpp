/*
 * Walks the block or chunk headers of a FLAC or WAVE file with positioned reads to see whether a
 * tag or picture could be there. Doubt counts as a tag: a failed read, a length past the end, an
 * unexpected chunk or too many blocks give false. A wrong true would lose tags, while a wrong
 * false costs only time.
 */
#include "engine/tags/TaglessSource.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "support/ByteCursor.h"
#include "support/RegularFile.h"

namespace kestrov {

namespace {

// A real file has a handful of blocks; past this the copy takes a look.
constexpr int kMostBlocks = 64;
constexpr std::uint8_t kStreamInfo = 0;
constexpr std::uint32_t kStreamInfoBytes = 34;
constexpr std::uint8_t kComments = 4;
constexpr std::uint8_t kPicture = 6;
constexpr std::uint8_t kInvalidBlock = 127;

// Reads exactly count bytes or fails; meeting the end of the file early is a failure too. A short
// read goes on from where it stopped, and an interrupted one is repeated.
bool ReadAt(int fd, std::uint64_t at, std::uint8_t* into, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, into + got, count - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// A comment block of the vendor's name and no comment.
bool CommentsEmpty(int fd, std::uint64_t body, std::uint32_t length) {
    std::uint8_t field[4];
    // The two four-byte counts need 8 bytes, and this check keeps length - 8 below from wrapping.
    // With a length of 40 the vendor's name may take up to 32.
    if (length < 8 || !ReadAt(fd, body, field, sizeof field)) return false;
    const std::uint64_t vendor = ByteCursor(field, sizeof field).Le32();
    if (vendor > length - 8 || !ReadAt(fd, body + 4 + vendor, field, sizeof field)) return false;
    return ByteCursor(field, sizeof field).Le32() == 0;
}

// An ID3v1 tag or an APE tag (before an ID3v1 one or alone) at the end.
bool TagAtEnd(int fd, std::uint64_t size) {
    std::uint8_t marker[8];
    if (size >= 128 && (!ReadAt(fd, size - 128, marker, 3) || std::memcmp(marker, "TAG", 3) == 0)) return true;
    // An APE footer is 32 bytes and an ID3v1 tag 128, so the marker sits 32 bytes from the end, or
    // 160 with both.
    for (const std::uint64_t back : {32u, 160u})
        if (size >= back && (!ReadAt(fd, size - back, marker, 8) || std::memcmp(marker, "APETAGEX", 8) == 0))
            return true;
    return false;
}

// A RIFF WAVE file of only the chunks that carry no tag, each whole, the
// last ending at the file's end.
bool WaveHoldsNoTags(int fd, std::uint64_t size) {
    std::uint8_t head[12];
    if (!ReadAt(fd, 0, head, sizeof head) || std::memcmp(head + 8, "WAVE", 4) != 0) return false;
    std::uint64_t at = sizeof head;
    for (int chunks = 0; chunks < kMostBlocks && at < size; ++chunks) {
        if (size - at < 8 || !ReadAt(fd, at, head, 8)) return false;
        ByteCursor chunk(head, 8);
        const std::span<const std::uint8_t> id = chunk.Take(4);
        const std::uint64_t length = chunk.Le32();
        const std::string_view name(reinterpret_cast<const char*>(id.data()), id.size());
        if (name != "fmt " && name != "data" && name != "fact" && name != "JUNK" && name != "PAD ") return false;
        const std::uint64_t body = at + 8;
        if (length > size - body) return false;
        // Chunks are padded to an even size: 5 bytes take up 6. An odd last chunk without its pad
        // byte leaves the position one past the size, and the answer is false.
        at = body + length + (length & 1);
    }
    return at == size;
}

}  // namespace

bool HoldsNoTags(const std::string& sourcePath) {
    const RegularFile file(sourcePath);
    if (!file.IsOpen()) return false;
    const int fd = file.Handle();
    const std::uint64_t size = file.Size();
    std::uint8_t head[4];
    if (!ReadAt(fd, 0, head, sizeof head)) return false;
    if (std::memcmp(head, "RIFF", 4) == 0) return WaveHoldsNoTags(fd, size);
    if (std::memcmp(head, "fLaC", 4) != 0) return false;
    std::uint64_t at = 4;
    for (int blocks = 0; blocks < kMostBlocks; ++blocks) {
        if (!ReadAt(fd, at, head, sizeof head)) return false;
        ByteCursor header(head, sizeof head);
        const std::uint8_t flags = header.U8();
        const std::uint8_t type = flags & 0x7F;
        const std::uint32_t length = header.Be24();
        const std::uint64_t body = at + 4;
        if (length > size - body) return false;
        if (blocks == 0 && (type != kStreamInfo || length != kStreamInfoBytes)) return false;
        if (type == kPicture || type == kInvalidBlock) return false;
        if (type == kComments && !CommentsEmpty(fd, body, length)) return false;
        at = body + length;
        // The top bit marks the last metadata block: 0x84 is a comment block that ends the list.
        // Audio follows it, so the file's end is what remains to check.
        if (flags & 0x80) return !TagAtEnd(fd, size);
    }
    return false;
}

}  // namespace kestrov
