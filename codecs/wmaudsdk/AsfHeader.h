// The ASF header object as this library reads it before the demuxer does:
// whether the file is ASF at all, whether it is protected content, and the
// audio streams' wave formats (which a protected file still describes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/wmaudsdk/wmaudsdk.h"

namespace kestrov::wma {

// The fixed start of the header object: GUID, 64-bit size, 32-bit count, two reserved bytes.
inline constexpr std::size_t kAsfHeaderPrefixSize = 30;
// A larger header (metadata, pictures) is refused rather than read into memory.
inline constexpr std::uint64_t kAsfHeaderLimit = 64u << 20;

struct AsfAudioStream {
    std::uint16_t streamNumber = 0;
    WaveFormatRecord format{};
};

struct AsfHeaderInfo {
    bool valid = false;
    // A Content Encryption, Extended Content Encryption or Advanced Content
    // Encryption object, or a stream flagged as encrypted.
    bool isProtected = false;
    std::uint64_t headerSize = 0;
    // The play duration less the preroll, 0 when the file properties do not tell it.
    std::uint64_t durationMs = 0;
    std::vector<AsfAudioStream> audioStreams;
};

// The header object's total size from its first kAsfHeaderPrefixSize bytes,
// or 0 when they do not start an ASF header object.
WMAUDSDK_EXPORT std::uint64_t AsfHeaderSize(const std::uint8_t* data, std::size_t size);

// Reads the header object at the start of data (size bytes, all of it or
// more). Never reads outside data, whatever it holds.
WMAUDSDK_EXPORT AsfHeaderInfo ParseAsfHeader(const std::uint8_t* data, std::size_t size);

}  // namespace kestrov::wma
