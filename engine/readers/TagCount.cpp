#include "engine/readers/TagCount.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "support/Bytes.h"

namespace kestrov {

namespace {

// The most FLAC metadata blocks looked at; a real file has a handful.
constexpr int kMostFlacBlocks = 4096;
// How often, in pages, the Ogg walk asks whether it was cancelled.
constexpr unsigned kPagesBetweenCancelChecks = 1024;

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

// Whole reads of [at, at + count) inside a file of `size` bytes.
class FileBytes {
public:
    FileBytes(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

    std::uint64_t Size() const { return size_; }

    bool Read(std::uint64_t at, std::uint8_t* into, std::size_t count) const {
        if (count > size_ || at > size_ - count) return false;
        std::size_t got = 0;
        while (got < count) {
            const ssize_t n = ::pread(fd_, into + got, count - got, static_cast<off_t>(at + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int fd_;
    std::uint64_t size_;
};

// Where an ID3v2 tag in front of the audio ends (the demuxer steps over
// them); 0 when none.
std::uint64_t AfterId3(const FileBytes& file) {
    std::uint64_t at = 0;
    std::uint8_t head[10];
    for (int tags = 0; tags < 16 && file.Read(at, head, sizeof head) && std::memcmp(head, "ID3", 3) == 0; ++tags) {
        if ((head[6] | head[7] | head[8] | head[9]) & 0x80) break;  // not a synchsafe size
        const std::uint64_t body =
            std::uint64_t{head[6]} << 21 | std::uint64_t{head[7]} << 14 | std::uint64_t{head[8]} << 7 | head[9];
        at += 10 + body + ((head[5] & 0x10) ? 10 : 0);
    }
    return at;
}

// A walk over a Vorbis comment list (vendor length, vendor, count, then each
// comment's length and bytes) that can go on as more of it arrives. It counts
// the comments that are really there, as the demuxer's own loop would meet
// them, and stops past kMostTags: a count that only claims billions costs
// nothing.
struct CommentWalk {
    bool started = false;
    std::uint64_t declared = 0;
    std::uint64_t next = 0;  // where the next comment's length lies
    std::uint64_t found = 0;

    // read(at, four bytes) reads the list's bytes, which end at `end` for
    // now; true once settled (every comment seen, past the limit, or the list
    // cut short by the end of a complete header).
    template <typename Read>
    bool Step(Read read, std::uint64_t listAt, std::uint64_t end, bool complete) {
        std::uint8_t field[4];
        if (!started) {
            if (end < listAt || end - listAt < 8 || !read(listAt, field)) return complete;
            const std::uint64_t vendor = ReadLe32(field);
            if (vendor > end - listAt - 8 || !read(listAt + 4 + vendor, field)) return complete;
            declared = ReadLe32(field);
            next = listAt + 8 + vendor;
            started = true;
        }
        while (found < declared && found <= kMostTags) {
            if (end - next < 4 || !read(next, field)) return complete;
            const std::uint64_t length = ReadLe32(field);
            if (length > end - next - 4) return complete;
            next += 4 + length;
            ++found;
        }
        return true;
    }
};

std::uint64_t FlacTagCount(const FileBytes& file, std::uint64_t at) {
    std::uint64_t total = 0;
    at += 4;  // "fLaC"
    for (int blocks = 0; blocks < kMostFlacBlocks; ++blocks) {
        std::uint8_t head[4];
        if (!file.Read(at, head, sizeof head)) break;
        const std::uint64_t length = std::uint64_t{head[1]} << 16 | std::uint64_t{head[2]} << 8 | head[3];
        const std::uint64_t body = at + 4;
        if (length > file.Size() - body) break;
        if ((head[0] & 0x7F) == 4) {
            CommentWalk walk;
            walk.Step([&file](std::uint64_t from, std::uint8_t* into) { return file.Read(from, into, 4); }, body,
                      body + length, true);
            total = SaturatingAdd(total, walk.found);
        }
        if (head[0] & 0x80) break;  // the last block
        at = body + length;
    }
    return total;
}

// One Ogg stream from its first page on: where its second packet, the
// comment header, lies in the file.
struct OggStream {
    std::uint32_t serial = 0;
    std::uint64_t listAt = 0;  // where the comment list starts in the comment header
    int packet = 0;            // the packet the next segment belongs to
    bool done = false;         // counted, or a stream whose comments are not read
    struct Span {
        std::uint64_t at;
        std::uint64_t length;
    };
    std::vector<Span> header;  // the comment header's pieces so far
    std::uint64_t headerBytes = 0;
    CommentWalk walk;
};

// The codecs whose comment header the demuxer reads as a Vorbis comment list,
// known by the start of the first packet: that start, and where the list
// begins in the comment header.
struct CommentedCodec {
    const char* magic;
    std::size_t magicBytes;
    std::uint64_t listAt;
};
constexpr CommentedCodec kCommentedCodecs[] = {
    {"\x01vorbis", 7, 7},  // after "\x03vorbis"
    {"OpusHead", 8, 8},    // after "OpusTags"
    {"\x7F"
     "FLAC",
     5, 4},  // a VORBIS_COMMENT metadata block, after its block header
    {"Speex   ", 8, 0},
    {"\x80theora", 7, 7},  // after "\x81theora"
};

// Sets what the stream's first packet, at `at`, says of its comment header.
void KnowCodec(const FileBytes& file, std::uint64_t at, OggStream& stream) {
    std::uint8_t magic[8] = {};
    stream.done = true;
    if (!file.Read(at, magic, sizeof magic)) return;
    for (const CommentedCodec& codec : kCommentedCodecs) {
        if (std::memcmp(magic, codec.magic, codec.magicBytes) != 0) continue;
        stream.listAt = codec.listAt;
        stream.done = false;
        return;
    }
}

// Reads `count` bytes at `offset` of a packet made of spans.
bool ReadPacket(const FileBytes& file, const std::vector<OggStream::Span>& spans, std::uint64_t offset,
                std::uint8_t* into, std::size_t count) {
    for (const OggStream::Span& span : spans) {
        if (count == 0) return true;
        if (offset >= span.length) {
            offset -= span.length;
            continue;
        }
        const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(span.length - offset, count));
        if (!file.Read(span.at + offset, into, part)) return false;
        into += part;
        count -= part;
        offset = 0;
    }
    return count == 0;
}

// Walks on through the comment header as far as its bytes are in; true once settled.
bool StepCommentHeader(const FileBytes& file, OggStream& stream, bool packetEnded) {
    const auto read = [&file, &stream](std::uint64_t at, std::uint8_t* into) {
        return ReadPacket(file, stream.header, at, into, 4);
    };
    return stream.walk.Step(read, stream.listAt, stream.headerBytes, packetEnded);
}

std::uint64_t OggTagCount(const FileBytes& file, const std::function<bool()>& cancelled) {
    std::uint64_t total = 0;
    std::vector<OggStream> streams;
    std::uint64_t at = 0;
    std::uint8_t head[27 + 255];
    for (unsigned pages = 0;; ++pages) {
        if (pages % kPagesBetweenCancelChecks == 0 && pages != 0 && cancelled && cancelled()) break;
        if (!file.Read(at, head, 27) || std::memcmp(head, "OggS", 4) != 0) break;
        const std::size_t segments = head[26];
        if (!file.Read(at + 27, head + 27, segments)) break;
        const std::uint32_t serial = ReadLe32(head + 14);
        OggStream* stream = nullptr;
        for (OggStream& known : streams)
            if (known.serial == serial) stream = &known;
        if (head[5] & 0x02) {  // a stream's first page, also of a later chain
            if (!stream) stream = &streams.emplace_back();
            *stream = OggStream{};
            stream->serial = serial;
            KnowCodec(file, at + 27 + segments, *stream);
        }
        std::uint64_t body = at + 27 + segments;
        std::uint64_t pageBytes = 27 + segments;
        for (std::size_t i = 0; i < segments; ++i) pageBytes += head[27 + i];
        if (pageBytes > file.Size() - at) break;
        if (stream && !stream->done) {
            for (std::size_t i = 0; i < segments && !stream->done; ++i) {
                const std::uint8_t lace = head[27 + i];
                if (stream->packet == 1 && lace > 0) {
                    // Segments of one page lie one after another: one piece per page.
                    if (!stream->header.empty() && stream->header.back().at + stream->header.back().length == body)
                        stream->header.back().length += lace;
                    else
                        stream->header.push_back({body, lace});
                    stream->headerBytes += lace;
                }
                body += lace;
                if (lace == 255) continue;
                if (stream->packet == 1) {
                    StepCommentHeader(file, *stream, true);
                    total = SaturatingAdd(total, stream->walk.found);
                    stream->done = true;
                }
                ++stream->packet;
            }
            if (!stream->done && stream->packet == 1 && !stream->header.empty()) {
                // A long header across pages: settled as soon as the walk is.
                if (StepCommentHeader(file, *stream, false)) {
                    total = SaturatingAdd(total, stream->walk.found);
                    stream->done = true;
                }
            }
        }
        at += pageBytes;
    }
    return total;
}

}  // namespace

std::uint64_t DeclaredTagCount(int fd, const std::function<bool()>& cancelled) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_size <= 0) return 0;
    const FileBytes file(fd, static_cast<std::uint64_t>(info.st_size));
    const std::uint64_t start = AfterId3(file);
    std::uint8_t magic[4];
    if (!file.Read(start, magic, sizeof magic)) return 0;
    if (std::memcmp(magic, "fLaC", 4) == 0) return FlacTagCount(file, start);
    if (start == 0 && std::memcmp(magic, "OggS", 4) == 0) return OggTagCount(file, cancelled);
    return 0;
}

}  // namespace kestrov
