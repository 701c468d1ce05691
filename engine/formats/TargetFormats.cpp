/*
 * Describes each output format in one constant row and finds rows by id, command name, extension
 * or stored number. A row links to its writer's factory, its tag and gain layout and, for four of
 * the formats, a TargetOption through which front ends can read and change one quality value
 * without knowing its settings field. The lookups return pointers into the table, or null when
 * nothing matches. The name lists for messages and help are built from the same rows, so they
 * follow the table's order.
 */
#include "engine/formats/TargetFormats.h"

#include "engine/writers/AacWriter.h"
#include "engine/writers/FlacWriter.h"
#include "engine/writers/Mp3Writer.h"
#include "engine/writers/OpusWriter.h"
#include "engine/writers/VorbisWriter.h"
#include "engine/writers/WavWriter.h"
#include "engine/writers/WmaWriter.h"
#include "support/Paths.h"

namespace kestrov {

namespace {

// The bitrates the window's lists offer (kbit/s); the FLAC and Vorbis lists hold their whole scale.
constexpr std::int32_t kOpusListValues[] = {32, 48, 64, 96, 128, 160, 192, 256, 320, 510};
// Each value offered must lie inside the scale of kAacBitrate. The scale takes more than the list
// shows: 100 is valid there but not offered.
constexpr std::int32_t kAacListValues[] = {64, 96, 128, 160, 192, 256, 320};

// The offset of 1 keeps a stored 0 free to mean that nothing is stored: level 0 is kept as 1 and
// level 8 as 9. The get and set functions convert between the signed value used here and the
// unsigned settings field, so a value should be checked with the scale before it is set. helpText
// repeats the scale's numbers in words, and the two have to change together.
constexpr TargetOption kFlacLevel{
    .commandName = "--flac-level",
    .helpValue = "N",
    .helpText = "0 (fastest) to 8 (smallest) (default 5)",
    .what = "FLAC level",
    .settingName = "KvConvFLACLevel",
    .storedOffset = 1,
    .scale = {0, 8, 5},
    .get = [](const ConversionSettings& s) { return static_cast<std::int32_t>(s.flacLevel); },
    .set = [](ConversionSettings& s, std::int32_t v) { s.flacLevel = static_cast<std::uint32_t>(v); },
    .listCaption = "Compression Level",
    .listValues = {},
    .unit = "",
    .leastNote = " (fastest)",
    .mostNote = " (smallest)"};
// The scale starts at -1, so an offset of 2 is needed to keep every stored number above 0: -1 is
// kept as 1, the default 5 as 7 and 10 as 12. The settings field is signed, and no cast is needed.
constexpr TargetOption kVorbisQuality{.commandName = "--vorbis-quality",
                                      .helpValue = "Q",
                                      .helpText = "-1 to 10 (default 5)",
                                      .what = "Vorbis quality",
                                      .settingName = "KvConvVorbisQual",
                                      .storedOffset = 2,
                                      .scale = {-1, 10, 5},
                                      .get = [](const ConversionSettings& s) { return s.vorbisQuality; },
                                      .set = [](ConversionSettings& s, std::int32_t v) { s.vorbisQuality = v; },
                                      .listCaption = "Quality",
                                      .listValues = {},
                                      .unit = "",
                                      .leastNote = "",
                                      .mostNote = ""};
// No offset is needed, as the least value is 6 and a stored 0 cannot be mistaken for a bit rate.
// The list holds only ten of the values; a rate such as 100 lies in the scale without being in the
// list.
constexpr TargetOption kOpusBitrate{
    .commandName = "--opus-bitrate",
    .helpValue = "KBPS",
    .helpText = "6 to 510 (default 128), spent as --opus-mode says",
    .what = "Opus bit rate",
    .settingName = "KvConvOpusBit",
    .storedOffset = 0,
    .scale = {6, 510, 128},
    .get = [](const ConversionSettings& s) { return static_cast<std::int32_t>(s.opusBitrate); },
    .set = [](ConversionSettings& s, std::int32_t v) { s.opusBitrate = static_cast<std::uint32_t>(v); },
    .listCaption = "Bit Rate",
    .listValues = kOpusListValues,
    .unit = " Kbps",
    .leastNote = "",
    .mostNote = ""};
// The least value of 64 leaves 0 free here too, so the number is stored as it is.
constexpr TargetOption kAacBitrate{
    .commandName = "--aac-bitrate",
    .helpValue = "KBPS",
    .helpText = "64 to 320 (default 192)",
    .what = "AAC bit rate",
    .settingName = "KvConvAACBit",
    .storedOffset = 0,
    .scale = {64, 320, 192},
    .get = [](const ConversionSettings& s) { return static_cast<std::int32_t>(s.aacBitrate); },
    .set = [](ConversionSettings& s, std::int32_t v) { s.aacBitrate = static_cast<std::uint32_t>(v); },
    .listCaption = "Bit Rate",
    .listValues = kAacListValues,
    .unit = " Kbps",
    .leastNote = "",
    .mostNote = ""};

// Takes the average from the format record itself, which also covers compressed WAV formats, where
// rate times sample size would be wrong.
double WaveBytesPerSecond(const ConversionSettings& s) {
    return s.WaveFormatRecord()->avgBytesPerSec;
}
// One kbit/s is 1000 / 8 = 125 bytes per second, so a mean of 128 gives 16000.
double Mp3BytesPerSecond(const ConversionSettings& s) {
    return Mp3MeanKbps(s) * 125.0;
}
double WmaBytesPerSecond(const ConversionSettings& s) {
    return s.wmaBitrate * 125.0;
}

using enum TagContainer;
// GainTags gets single aliases because a second using enum would clash with TagContainer over
// kNone.
constexpr GainTags kReplayGain = GainTags::kReplayGain;
constexpr GainTags kR128 = GainTags::kR128;

// The stored numbers are the settings' own and never change; the order is
// that of the window's buttons and the help.
const TargetFormat kTargets[] = {
    {.id = kOutputWav,
     .storedNumber = 0,
     .commandName = "wav",
     .helpName = "WAV",
     .buttonCaption = "WAV",
     .selectedCaption = "",
     .extension = ".wav",
     .create = CreateWaveWriter,
     .tags = kWav,
     .pictures = true,
     .gains = kReplayGain,
     .option = nullptr,
     .bytesPerSecond = WaveBytesPerSecond},
    {.id = kOutputMp3,
     .storedNumber = 1,
     .commandName = "mp3",
     .helpName = "MP3",
     .buttonCaption = "MP3",
     .selectedCaption = "Mpeg 1 Layer 3",
     .extension = ".mp3",
     .create = CreateMp3Writer,
     .tags = kMp3,
     .pictures = true,
     .gains = kReplayGain,
     .option = nullptr,
     .bytesPerSecond = Mp3BytesPerSecond},
    {.id = kOutputWma,
     .storedNumber = 2,
     .commandName = "wma",
     .helpName = "WMA",
     .buttonCaption = "WMA",
     .selectedCaption = "Windows Media Audio 4",
     .extension = ".wma",
     .create = CreateWmaWriter,
     .tags = kAsf,
     .pictures = true,
     .gains = kReplayGain,
     .option = nullptr,
     .bytesPerSecond = WmaBytesPerSecond},
    {.id = kOutputFlac,
     .storedNumber = 3,
     .commandName = "flac",
     .helpName = "FLAC",
     .buttonCaption = "FLAC",
     .selectedCaption = "FLAC (Free Lossless Audio Codec)",
     .extension = ".flac",
     .create = CreateFlacWriter,
     .tags = kFlac,
     .pictures = true,
     .gains = kReplayGain,
     .option = &kFlacLevel,
     .bytesPerSecond = nullptr},
    {.id = kOutputVorbis,
     .storedNumber = 4,
     .commandName = "ogg",
     .helpName = "Ogg Vorbis",
     .buttonCaption = "OGG",
     .selectedCaption = "Ogg Vorbis",
     .extension = ".ogg",
     .create = CreateVorbisWriter,
     .tags = kVorbis,
     .pictures = true,
     .gains = kReplayGain,
     .option = &kVorbisQuality,
     .bytesPerSecond = nullptr},
    {.id = kOutputOpus,
     .storedNumber = 5,
     .commandName = "opus",
     .helpName = "Opus",
     .buttonCaption = "OPUS",
     .selectedCaption = "Opus (Ogg)",
     .extension = ".opus",
     .create = CreateOpusWriter,
     .tags = kOpus,
     .pictures = true,
     .gains = kR128,
     .option = &kOpusBitrate,
     .bytesPerSecond = nullptr},
    {.id = kOutputAac,
     .storedNumber = 6,
     .commandName = "m4a",
     .helpName = "AAC (M4A)",
     .buttonCaption = "M4A",
     .selectedCaption = "AAC (MPEG-4 Audio, .m4a)",
     .extension = ".m4a",
     .create = CreateAacWriter,
     .tags = kMp4,
     .pictures = true,
     .gains = kReplayGain,
     .option = &kAacBitrate,
     .bytesPerSecond = nullptr},
};

}  // namespace

// The span views a table with static storage, so it may be kept for as long as the program runs.
std::span<const TargetFormat> TargetFormats() {
    return kTargets;
}

// Takes a plain number, so a value that is no target is possible and gives null; callers have to
// check before using the row.
const TargetFormat* FindTarget(std::uint8_t id) {
    for (const TargetFormat& target : kTargets)
        if (target.id == id) return &target;
    return nullptr;
}

// Matches the command name alone, so Ogg Vorbis is found as "ogg" and AAC as "m4a", while "vorbis"
// and "aac" give null.
const TargetFormat* FindTargetByCommandName(const std::string& name) {
    for (const TargetFormat& target : kTargets)
        if (EqualsNoCase(name, target.commandName)) return &target;
    return nullptr;
}

// The dot is part of the comparison: ".OGG" finds the Vorbis row and "ogg" finds nothing.
const TargetFormat* FindTargetByExtension(const std::string& extension) {
    for (const TargetFormat& target : kTargets)
        if (EqualsNoCase(extension, target.extension)) return &target;
    return nullptr;
}

// Compares the row's own storedNumber, not its position, so rows can be moved without changing
// what saved settings mean. A number that no row has gives null.
const TargetFormat* FindTargetByStoredNumber(std::uint32_t stored) {
    for (const TargetFormat& target : kTargets)
        if (target.storedNumber == stored) return &target;
    return nullptr;
}

namespace {

// "a, b or c" of one name of each row.
std::string NamesOfRows(const char* TargetFormat::*name) {
    std::string text;
    const std::size_t count = std::size(kTargets);
    for (std::size_t i = 0; i < count; ++i) {
        // The separator goes in front of each name but the first. With seven rows, indexes 1 to 5
        // get a comma and index 6, the last, gets " or ".
        if (i > 0) text += i + 1 == count ? " or " : ", ";
        // The member pointer selects which text of the row is used, so one loop serves both lists.
        text += kTargets[i].*name;
    }
    return text;
}

}  // namespace

// Built anew on each call from the rows, so a new target appears in the text without a change
// here.
std::string TargetCommandNames() {
    return NamesOfRows(&TargetFormat::commandName);
}

std::string TargetHelpNames() {
    return NamesOfRows(&TargetFormat::helpName);
}

}  // namespace kestrov
