#include "engine/readers/SourceExtensions.h"

#include "support/Paths.h"

namespace kestrov {

namespace {

using enum SourceType;

// Only extensions whose demuxer this system's FFmpeg has; a video container
// gives its audio. The MPEG program stream (".mpg") and Ogg video (".ogv")
// stay out: their video types would bring the shell verb to every film.
constexpr SourceExtension kSourceExtensions[] = {
    {".WAV", kWav},
    {".MP3", kMp3},
    {".WMA", kWma},
    {".WAX", kNamedOnly},
    {".FLAC", kFlac},
    {".OGG", kOgg},
    {".OGA", kOgg},
    {".OPUS", kOgg},
    {".M4A", kAac},
    {".M4B", kAac},
    {".MP4", kAac},
    {".AAC", kAac},
    {".AIF", kOther},
    {".AIFF", kOther},
    {".AIFC", kOther},
    {".CAF", kOther},
    {".APE", kOther},
    {".WV", kOther},
    {".MPC", kOther},
    {".AC3", kOther},
    {".DTS", kOther},
    {".TTA", kOther},
    {".MKA", kOther},
    {".WEBM", kOther},
    {".AU", kOther},
    {".SND", kOther},
    {".VOC", kOther},
    {".W64", kOther},
    {".MP2", kOther},
    // Ogg and MP4 relatives.
    {".SPX", kOgg},
    {".MOV", kAac},
    {".M4V", kAac},
    {".3GP", kAac},
    {".3G2", kAac},
    // The other containers and raw streams.
    {".MKV", kOther},
    {".TAK", kOther},
    {".SHN", kOther},
    {".EAC3", kOther},
    {".ASF", kOther},
    {".WMV", kOther},
    {".MPA", kOther},
    {".M2A", kOther},
    {".DSF", kOther},
    {".DFF", kOther},
    {".AMR", kOther},
    {".AWB", kOther},
    {".GSM", kOther},
    {".RA", kOther},
    {".RM", kOther},
    {".FLV", kOther},
    {".AVI", kOther},
    {".XWMA", kOther},
    {".MLP", kOther},
    {".THD", kOther},
    {".MTS", kOther},
    {".M2TS", kOther},
};

}  // namespace

std::span<const SourceExtension> SourceExtensions() {
    return kSourceExtensions;
}

const SourceExtension* FindSourceExtension(const std::string& extension) {
    for (const SourceExtension& entry : kSourceExtensions)
        if (EqualsNoCase(entry.extension, extension)) return &entry;
    return nullptr;
}

}  // namespace kestrov
