#include "engine/readers/SourceProbe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>

#include "support/ByteCursor.h"

namespace kestrov {

namespace {

// Reads up to into.size() bytes at offset; the count read.
using ReadAt = std::function<std::size_t(std::uint64_t offset, std::span<std::uint8_t> into)>;

// A tag stacked on a tag on a tag is already odd; a file of nothing but tags is not audio.
constexpr int kMaxTags = 16;

// Whether the bytes hold expected at at.
bool HasBytesAt(std::span<const std::uint8_t> bytes, std::size_t at, std::span<const std::uint8_t> expected) {
    ByteCursor cursor(bytes);
    if (!cursor.SeekTo(at)) return false;
    const std::span<const std::uint8_t> found = cursor.Take(expected.size());
    return !cursor.Failed() && std::equal(found.begin(), found.end(), expected.begin(), expected.end());
}

bool HasAt(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text) {
    ByteCursor cursor(bytes);
    return cursor.SeekTo(at) && cursor.NextIs(text);
}

// The whole length of an ID3v2 tag that starts the bytes (header, body and
// footer); 0 when they do not start with one.
std::uint64_t Id3v2Length(std::span<const std::uint8_t> bytes) {
    ByteCursor cursor(bytes);
    if (!cursor.NextIs("ID3") || !cursor.Skip(3)) return 0;
    const std::uint8_t version = cursor.U8();
    const std::uint8_t revision = cursor.U8();
    const std::uint8_t flags = cursor.U8();
    const std::span<const std::uint8_t> sizeBytes = cursor.Take(4);
    if (cursor.Failed() || version < 2 || version > 4 || revision == 0xFF) return 0;
    std::uint64_t size = 0;
    for (const std::uint8_t b : sizeBytes) {
        if (b & 0x80) return 0;  // a size byte is 7 bits wide
        size = size << 7 | b;
    }
    const bool footer = version == 4 && (flags & 0x10) != 0;
    return 10 + size + (footer ? 10 : 0);
}

// An MPEG audio frame header: sync, a known version and layer, a usable
// bitrate and sample-rate index.
bool IsMpegAudioFrame(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4 || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) return false;
    const int version = (bytes[1] >> 3) & 3;
    const int layer = (bytes[1] >> 1) & 3;
    const int bitrate = bytes[2] >> 4;
    const int sampleRate = (bytes[2] >> 2) & 3;
    return version != 1 && layer != 0 && bitrate != 15 && sampleRate != 3;
}

// ADTS: the sync of an MPEG frame with layer 0, and a known sampling index.
bool IsAdtsFrame(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && bytes[0] == 0xFF && (bytes[1] & 0xF6) == 0xF0 && ((bytes[2] >> 2) & 0x0F) < 13;
}

constexpr std::uint8_t kAsfHeaderGuid[] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                           0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr std::uint8_t kWave64Guid[] = {0x72, 0x69, 0x66, 0x66, 0x2E, 0x91, 0xCF, 0x11,
                                        0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr std::uint8_t kEbml[] = {0x1A, 0x45, 0xDF, 0xA3};
constexpr std::uint8_t kAc3Sync[] = {0x0B, 0x77};
constexpr std::uint8_t kDtsSync[] = {0x7F, 0xFE, 0x80, 0x01};

// Signatures at the start of a file that the demuxing library reads.
constexpr const char* kLibrarySignatures[] = {
    "caff", "MAC ",    "wvpk",    "MPCK", "MP+",  "TTA1", ".snd", "DSD ", "#!AMR", "Creative Voice File\x1A",
    ".RMF", ".ra\xFD", "FLV\x01", "tBaK", "ajkg",
};

// The family of bytes that do not start with an ID3v2 tag.
SourceFamily FamilyOfBytes(std::span<const std::uint8_t> bytes) {
    using enum SourceFamily;
    if (HasAt(bytes, 0, "RIFF") || HasAt(bytes, 0, "RIFX") || HasAt(bytes, 0, "RF64") || HasAt(bytes, 0, "BW64")) {
        if (HasAt(bytes, 8, "WAVE")) return kWave;
        if (HasAt(bytes, 8, "AVI ")) return kLibrary;
        return kUnknown;
    }
    if (HasAt(bytes, 0, "fLaC")) return kFlac;
    if (HasAt(bytes, 0, "OggS")) return kOgg;
    if (HasBytesAt(bytes, 0, kAsfHeaderGuid)) return kAsf;
    if (HasAt(bytes, 4, "ftyp")) return kMp4;
    if (HasAt(bytes, 0, "FORM") && (HasAt(bytes, 8, "AIFF") || HasAt(bytes, 8, "AIFC") || HasAt(bytes, 8, "8SVX")))
        return kIff;
    if (HasAt(bytes, 0, "FRM8") && HasAt(bytes, 12, "DSD ")) return kIff;
    if (HasBytesAt(bytes, 0, kEbml)) return kMatroska;
    if (HasBytesAt(bytes, 0, kWave64Guid)) return kLibrary;
    for (const char* signature : kLibrarySignatures)
        if (HasAt(bytes, 0, signature)) return kLibrary;
    if (HasBytesAt(bytes, 0, kAc3Sync) || HasBytesAt(bytes, 0, kDtsSync)) return kLibrary;
    if (IsMpegAudioFrame(bytes)) return kMpegAudio;
    if (IsAdtsFrame(bytes)) return kAdts;
    return kUnknown;
}

// Steps over the ID3v2 tags at the start, then looks at what follows.
SourceFamily Probe(const ReadAt& read) {
    std::array<std::uint8_t, kProbeBytes> buffer{};
    std::uint64_t offset = 0;
    bool tagged = false;
    std::span<const std::uint8_t> head(buffer.data(), read(offset, buffer));
    for (int tags = 0; tags < kMaxTags; ++tags) {
        const std::uint64_t length = Id3v2Length(head);
        if (length == 0) break;
        tagged = true;
        offset += length;  // at most kMaxTags * (2^28 + 20): no overflow
        head = std::span<const std::uint8_t>(buffer.data(), read(offset, buffer));
    }
    const SourceFamily family = FamilyOfBytes(head);
    // An ID3v2 tag is an MP3's own; what follows it may start with padding.
    if (family == SourceFamily::kUnknown && tagged) return SourceFamily::kMpegAudio;
    return family;
}

}  // namespace

std::uint64_t Id3v2TagLength(std::span<const std::uint8_t> bytes) {
    return Id3v2Length(bytes);
}

SourceFamily FamilyOfHead(std::span<const std::uint8_t> head) {
    return Probe([head](std::uint64_t offset, std::span<std::uint8_t> into) -> std::size_t {
        if (offset >= head.size()) return 0;
        const std::size_t count = std::min<std::size_t>(into.size(), head.size() - static_cast<std::size_t>(offset));
        std::memcpy(into.data(), head.data() + offset, count);
        return count;
    });
}

SourceFamily FamilyOfFile(const std::string& path) {
    // Non-blocking and only a regular file: a FIFO or a device is never waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return SourceFamily::kUnknown;
    struct stat info {};
    SourceFamily family = SourceFamily::kUnknown;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        family = Probe([fd](std::uint64_t offset, std::span<std::uint8_t> into) -> std::size_t {
            if (offset > static_cast<std::uint64_t>(INT64_MAX)) return 0;
            std::size_t done = 0;
            while (done < into.size()) {
                const ssize_t got =
                    ::pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) break;
                done += static_cast<std::size_t>(got);
            }
            return done;
        });
    }
    ::close(fd);
    return family;
}

}  // namespace kestrov
