// What a source is by its first bytes, whatever its name says: the reader
// table's second opinion when the extension names one of our own readers and
// the content is something else (a FLAC named ".mp3", an MP3 named ".wav").
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kestrov {

enum class SourceFamily : std::uint8_t {
    kUnknown,
    kWave,       // RIFF, RIFX, RF64 or BW64 holding WAVE
    kMpegAudio,  // an MPEG audio frame (Layer I to III), or an ID3v2 tag before nothing else known
    kAsf,        // the ASF header object (WMA, WMV)
    kFlac,
    kOgg,
    kMp4,       // an "ftyp" box
    kIff,       // FORM with AIFF, AIFC or 8SVX; FRM8 (DSDIFF)
    kMatroska,  // EBML
    kAdts,      // raw AAC
    kLibrary,   // another signature the demuxing library reads (CAF, WavPack, AVI, AC-3, ...)
};

// How many leading bytes the probe looks at past any ID3v2 tags.
inline constexpr std::size_t kProbeBytes = 64;

// The family of the bytes that begin a file; ID3v2 tags that end inside
// head are stepped over, and one that reaches past it counts as MPEG audio.
SourceFamily FamilyOfHead(std::span<const std::uint8_t> head);

// The whole length of an ID3v2 tag that starts the bytes (header, body and
// footer); 0 when they do not start with one.
std::uint64_t Id3v2TagLength(std::span<const std::uint8_t> bytes);

// The same for the file at path, reading past ID3v2 tags of any length.
// kUnknown for what is not a regular file or cannot be read.
SourceFamily FamilyOfFile(const std::string& path);

}  // namespace kestrov
