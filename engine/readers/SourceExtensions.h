// The one list of source extensions: every extension a reader of this build
// takes, with the "Convert [From]" switch it belongs to. The reader table,
// the folder scan, the file lists and the shell verbs all read it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kestrov {

enum class SourceType : std::uint8_t {
    kWav,
    kMp3,
    kWma,
    kFlac,
    kOgg,    // Ogg containers: Vorbis, Opus, Speex, FLAC in Ogg
    kAac,    // the MP4 family and raw AAC
    kOther,  // the other files the demuxing library reads
    // Read when named, never taken by a folder scan nor offered to the shell:
    // a ".WAX" is a playlist that only the WMA library follows.
    kNamedOnly,
};

struct SourceExtension {
    const char* extension;  // upper case, with its dot
    SourceType type;
};

// In a fixed order: the design's three first, then the library's.
std::span<const SourceExtension> SourceExtensions();

// The entry of an extension (any case, with its dot); null when none.
const SourceExtension* FindSourceExtension(const std::string& extension);

}  // namespace kestrov
