/*
 * Describes every output format in one constant table: its writer, names, extension, tag style,
 * adjustable option and size estimate. An option bundles its range and default with a getter and
 * setter on ConversionSettings, so generic code can show, parse and store it without knowing the
 * format. The Find functions search the table by a different key each and return a pointer into
 * it, or null when no row matches.
 */
#include "engine/TargetFormats.h"

#include "engine/AacWriter.h"
#include "engine/FlacWriter.h"
#include "engine/Mp3Writer.h"
#include "engine/OpusWriter.h"
#include "engine/VorbisWriter.h"
#include "engine/WavWriter.h"
#include "engine/WmaWriter.h"
#include "support/Paths.h"

namespace kestrov {

namespace {

// The bit rates the window's lists offer (kbit/s); the FLAC and Vorbis lists hold their whole scale.
constexpr std::int32_t kOpusListValues[] = {32, 48, 64, 96, 128, 160, 192, 256, 320, 510};
constexpr std::int32_t kAacListValues[] = {64, 96, 128, 160, 192, 256, 320};

// The braces hold lowest, highest and default value, here 0, 8 and 5. The setter casts to unsigned
// without checking, so the value must be held to that range beforehand.
constexpr TargetOption kFlacLevel{
    "--flac-level", "N", "0 (fastest) to 8 (smallest) (default 5)", "FLAC level", "KvConvFLACLevel", 1, {0, 8, 5},
    [](const ConversionSettings& s) { return static_cast<std::int32_t>(s.flacLevel); },
    [](ConversionSettings& s, std::int32_t v) { s.flacLevel = static_cast<std::uint32_t>(v); },
    "Compression Level", {}, "", " (fastest)", " (smallest)"};
// The scale starts at -1, so this setting is signed and passes through without a cast.
constexpr TargetOption kVorbisQuality{
    "--vorbis-quality", "Q", "-1 to 10 (default 5)", "Vorbis quality", "KvConvVorbisQual", 2, {-1, 10, 5},
    [](const ConversionSettings& s) { return s.vorbisQuality; },
    [](ConversionSettings& s, std::int32_t v) { s.vorbisQuality = v; },
    "Quality", {}, "", "", ""};
// The range is wider than the list: 6 is a legal bit rate although the list starts at 32. A stored
// value may therefore match no list entry.
constexpr TargetOption kOpusBitRate{
    "--opus-bitrate", "KBPS", "6 to 510, VBR (default 128)", "Opus bit rate", "KvConvOpusBit", 0, {6, 510, 128},
    [](const ConversionSettings& s) { return static_cast<std::int32_t>(s.opusBitrate); },
    [](ConversionSettings& s, std::int32_t v) { s.opusBitrate = static_cast<std::uint32_t>(v); },
    "Bit Rate (VBR)", kOpusListValues, " Kbps", "", ""};
constexpr TargetOption kAacBitRate{
    "--aac-bitrate", "KBPS", "64 to 320 (default 192)", "AAC bit rate", "KvConvAACBit", 0, {64, 320, 192},
    [](const ConversionSettings& s) { return static_cast<std::int32_t>(s.aacBitrate); },
    [](ConversionSettings& s, std::int32_t v) { s.aacBitrate = static_cast<std::uint32_t>(v); },
    "Bit Rate", kAacListValues, " Kbps", "", ""};

// Estimates of output bytes per second. The FLAC, Vorbis, Opus and AAC rows have none, so callers
// must test the pointer for null.
double WaveBytesPerSecond(const ConversionSettings& s) { return s.WaveFormatRecord()->avgBytesPerSec; }
// 1000 bits over 8 gives 125 bytes per kbit, so 128 kbit/s comes to 16000 bytes per second.
double Mp3BytesPerSecond(const ConversionSettings& s) { return s.mp3Bitrate * 125.0; }
double WmaBytesPerSecond(const ConversionSettings& s) { return s.wmaBitrate * 125.0; }

using enum TagContainer;
constexpr GainTags kReplayGain = GainTags::kReplayGain;
constexpr GainTags kR128 = GainTags::kR128;

// The stored numbers are the settings' own and never change; the order is
// that of the window's buttons and the help.
const TargetFormat kTargets[] = {
    {kOutputWav, 0, "wav", "WAV", "", ".wav", CreateWaveWriter, kWav, true, kReplayGain, nullptr,
     WaveBytesPerSecond},
    {kOutputMp3, 1, "mp3", "MP3", "Mpeg 1 Layer 3", ".mp3", CreateMp3Writer, kMp3, true, kReplayGain, nullptr,
     Mp3BytesPerSecond},
    {kOutputWma, 2, "wma", "WMA", "Windows Media Audio 4", ".wma", CreateWmaWriter, kAsf, true, kReplayGain,
     nullptr, WmaBytesPerSecond},
    {kOutputFlac, 3, "flac", "FLAC", "FLAC (Free Lossless Audio Codec)", ".flac", CreateFlacWriter, kFlac, true,
     kReplayGain, &kFlacLevel, nullptr},
    {kOutputVorbis, 4, "ogg", "OGG", "Ogg Vorbis", ".ogg", CreateVorbisWriter, kVorbis, true, kReplayGain,
     &kVorbisQuality, nullptr},
    {kOutputOpus, 5, "opus", "OPUS", "Opus (Ogg)", ".opus", CreateOpusWriter, kOpus, true, kR128, &kOpusBitRate, nullptr},
    {kOutputAac, 6, "m4a", "M4A", "AAC (MPEG-4 Audio, .m4a)", ".m4a", CreateAacWriter, kMp4, true, kReplayGain,
     &kAacBitRate, nullptr},
};

}  // namespace

std::span<const TargetFormat> TargetFormats() { return kTargets; }

const TargetFormat* FindTarget(std::uint8_t id) {
    for (const TargetFormat& target : kTargets)
        if (target.id == id) return &target;
    return nullptr;
}

// The command name is not always the codec's: Vorbis answers to "ogg" and AAC to "m4a", so "aac"
// finds nothing.
const TargetFormat* FindTargetByCommandName(const std::string& name) {
    for (const TargetFormat& target : kTargets)
        if (EqualsNoCase(name, target.commandName)) return &target;
    return nullptr;
}

// The stored extensions begin with a dot, so ".mp3" matches and "mp3" does not.
const TargetFormat* FindTargetByExtension(const std::string& extension) {
    for (const TargetFormat& target : kTargets)
        if (EqualsNoCase(extension, target.extension)) return &target;
    return nullptr;
}

// Takes the full 32-bit number, so an out-of-range setting yields null instead of being cut down
// to some valid id.
const TargetFormat* FindTargetByStoredNumber(std::uint32_t stored) {
    for (const TargetFormat& target : kTargets)
        if (target.storedNumber == stored) return &target;
    return nullptr;
}

std::string TargetCommandNames() {
    std::string text;
    const std::size_t count = std::size(kTargets);
    for (std::size_t i = 0; i < count; ++i) {
        // The last name is joined with "or", the earlier ones with commas: "wav, mp3, wma, flac,
        // ogg, opus or m4a".
        if (i > 0) text += i + 1 == count ? " or " : ", ";
        text += kTargets[i].commandName;
    }
    return text;
}

}  // namespace kestrov
