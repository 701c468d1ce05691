// What a source's audio is coded as, by its content (never its name), and
// whether a run that writes the same coding may take the source's bytes as
// they are instead of encoding them again (--copy-same).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/run/ConversionSettings.h"

namespace kestrov {

enum class AudioCoding : std::uint8_t {
    kUnknown,
    kWave,  // a little-endian RIFF/WAVE file; its record says how its data is coded
    kMp3,   // MPEG-1, 2 or 2.5 Layer III frames, as an MP3 file holds them
    kFlac,  // native FLAC
    kVorbis,
    kOpus,
    kAac,
    kWma,  // WMA 1 or 2, the codings of the WMA writer
    kOtherLossless,
    kOtherLossy,
};

// What the inspection found. A file that is not whole or holds more than one
// stream of audio (plus pictures) is kUnknown for the container it is in,
// so that it is never copied.
struct SourceCoding {
    AudioCoding coding = AudioCoding::kUnknown;
    bool lossy = false;      // known to lose quality when coded (MP3, AAC, ADPCM in WAV, ...)
    bool container = false;  // the file is the container the target writes (Ogg, MP4, ASF, FLAC)
    std::uint32_t kbps = 0;  // average bit rate, rounded to whole kbit/s; 0 when not known
    std::uint16_t channels = 0;
    std::vector<std::uint8_t> waveFormat;  // kWave: the format record with its extra bytes
};

// The FFmpeg side of the inspection (in the module): the file's one audio
// stream. False when the file does not open.
struct AvAudioFacts {
    AudioCoding coding = AudioCoding::kUnknown;
    bool lossy = false;
    std::int64_t bitRate = 0;  // bit/s: the stream's own, else the file's average; 0 unknown
    int audioStreams = 0;
    int otherStreams = 0;  // beyond audio and attached pictures
    int channels = 0;
};
bool ReadAvAudioFacts(const std::string& path, AvAudioFacts& facts);

// Looks at the file's bytes; what is not a regular file or cannot be read is kUnknown.
SourceCoding InspectSourceCoding(const std::string& path);

// The MPEG audio frames of an MP3 file's bytes, after its ID3v2 tags: only
// Layer III frames of one version and sample rate, from the first to a
// trailing tag or the end. False when the bytes are anything else.
struct Mp3Stream {
    std::uint64_t frames = 0;
    std::uint64_t bytes = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t samplesPerFrame = 0;
    bool mono = true;  // every frame is single-channel
    double BitsPerSecond() const;
};

// Whether the settings' target is a lossy coding (MP3, WMA, Vorbis, Opus,
// AAC, a compressed WAV format).
bool TargetIsLossy(const ConversionSettings& settings);

// Whether a source of this coding is already what the settings' target
// writes, so that its bytes may be the output: MP3 at or below the MP3 bit
// rate (mono when --mono), WMA at or below the WMA bit rate, Opus at or below
// the Opus bit rate, AAC in MP4 at or below the AAC bit rate, Ogg Vorbis and
// FLAC at any bit rate, WAV whose record equals the asked one. Never while
// normalising, which changes the audio.
bool CopiesAsTarget(const SourceCoding& source, const ConversionSettings& settings);

}  // namespace kestrov
