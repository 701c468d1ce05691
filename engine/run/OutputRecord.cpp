/*
 * Converts a record of how an output was made to text and back, and keeps that text in an extended
 * attribute of the output. RecordOfSource takes the source's size and time from stat and the
 * settings from SettingsFingerprint; WriteOutputRecord sends the record through
 * FormatOutputRecord, and ReadOutputRecord sends the attribute through ParseOutputRecord.
 * Fingerprints are plain text, so a change of wording, order or number format here makes records
 * already stored differ from new ones.
 */
#include "engine/run/OutputRecord.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace kestrov {

namespace {

// ParseOutputRecord spells this text again as its first key; change both together, or it refuses
// what FormatOutputRecord writes.
constexpr std::string_view kVersionLine = "kestrov-output 1";

// The whole text must be one number that fits: 12x stops before the end, and too many digits give
// an error. A minus sign passes only for a signed Number, so a time before 1970 parses while a
// negative size does not.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

std::string QualityOf(const ConversionSettings& settings) {
    switch (settings.outputFormat) {
    case kOutputWav: {
        // The wave format record and its extra bytes, as far as they are used.
        const WaveFormat* format = settings.WaveFormatRecord();
        std::size_t used = sizeof(WaveFormat) + format->extraSize;
        // extraSize is read out of the buffer itself and may claim more than the array holds; the
        // cap keeps the loop below within it.
        if (used > settings.waveFormat.size()) used = settings.waveFormat.size();
        static constexpr char kHex[] = "0123456789abcdef";
        std::string text = "format=";
        for (std::size_t i = 0; i < used; ++i) {
            text += kHex[settings.waveFormat[i] >> 4];
            text += kHex[settings.waveFormat[i] & 0xF];
        }
        return text;
    }
    case kOutputMp3: {
        // A constant-bitrate output keeps the text it always had.
        const std::string common =
            "rate=" + std::to_string(settings.mp3SampleRate) + " stereo=" + std::to_string(settings.mp3Stereo);
        // Just the chosen mode's own number goes in, so altering the VBR quality leaves the
        // fingerprint of a constant-bitrate run unchanged. The default settings give rate=44100
        // stereo=1 kbps=128.
        switch (settings.mp3Mode) {
        case kMp3Constant: return common + " kbps=" + std::to_string(settings.mp3Bitrate);
        case kMp3Variable: return common + " vbr=" + std::to_string(settings.mp3VbrQuality);
        case kMp3Average: return common + " abr=" + std::to_string(settings.mp3AbrBitrate);
        default: return common + " mode=" + std::to_string(settings.mp3Mode);
        }
    }
    case kOutputWma:
        return "rate=" + std::to_string(settings.wmaSampleRate) + " kbps=" + std::to_string(settings.wmaBitrate) +
            " channels=" + std::to_string(settings.wmaChannels);
    case kOutputFlac: return "level=" + std::to_string(settings.flacLevel);
    case kOutputVorbis: return "quality=" + std::to_string(settings.vorbisQuality);
    case kOutputOpus: {
        // The mode is named always: outputs of before it, constrained VBR, convert again.
        static constexpr const char* kModes[] = {"vbr", "cvbr", "cbr"};
        const auto mode = static_cast<std::size_t>(settings.opusMode);
        // An enum value beyond the three names prints as ? instead of indexing past kModes.
        return "kbps=" + std::to_string(settings.opusBitrate) + " mode=" + (mode < 3 ? kModes[mode] : "?");
    }
    case kOutputAac: return "kbps=" + std::to_string(settings.aacBitrate);
    default: return {};
    }
}

}  // namespace

std::string SettingsFingerprint(const ConversionSettings& settings) {
    const TagOptions& tags = settings.tags;
    const LoudnessOptions& loudness = settings.loudness;
    std::string text = "target=" + std::to_string(settings.outputFormat) + " " + QualityOf(settings);
    text += " tags=";
    text += tags.copyTags ? '1' : '0';
    text += tags.id3v23 ? '1' : '0';
    text += tags.embedFolderArt ? '1' : '0';
    text += tags.noArt ? '1' : '0';
    if (tags.maxArtSize != 0) text += " art=" + std::to_string(tags.maxArtSize);
    text += " loudness=" + std::to_string(static_cast<int>(loudness.mode));
    if (loudness.mode == LoudnessMode::kNormalise)
        text += ":" + std::to_string(static_cast<long long>(std::lround(loudness.targetLufs * 100)));
    return text;
}

std::optional<OutputRecord> RecordOfSource(const std::string& sourcePath, const ConversionSettings& settings) {
    struct stat info {};
    // stat follows links, so size and time are those of the file behind a link, while source keeps
    // the path as given.
    if (::stat(sourcePath.c_str(), &info) != 0) return std::nullopt;
    OutputRecord record;
    record.source = sourcePath;
    record.sourceSize = static_cast<std::uint64_t>(info.st_size);
    // Widened before multiplying, so the product is computed in 64 bits: 2 s and 5 ns become
    // 2000000005.
    record.sourceModifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
        static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    record.settings = SettingsFingerprint(settings);
    return record;
}

std::string FormatOutputRecord(const OutputRecord& record) {
    std::string text(kVersionLine);
    text += "\nsize=" + std::to_string(record.sourceSize);
    text += "\nmodified=" + std::to_string(record.sourceModifiedNs);
    text += "\nsettings=" + record.settings;
    // Last, as a path may hold any byte but NUL, newlines too.
    text += "\nsource=" + record.source;
    return text;
}

std::optional<OutputRecord> ParseOutputRecord(const std::string& text) {
    if (text.size() > kMostOutputRecordBytes || text.find('\0') != std::string::npos) return std::nullopt;
    std::string_view rest(text);
    // The fixed lines, in their order.
    constexpr std::string_view kKeys[] = {"kestrov-output 1", "size=", "modified=", "settings="};
    std::string_view values[4];
    // Each pass takes one line off rest and keeps what follows its key; after four passes rest
    // starts at the source line.
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view line = rest.substr(0, end);
        if (!line.starts_with(kKeys[i])) return std::nullopt;
        values[i] = line.substr(kKeys[i].size());
        rest.remove_prefix(end + 1);
    }
    constexpr std::string_view kSource = "source=";
    // starts_with alone would accept a first line such as kestrov-output 12; the empty remainder
    // demands the exact version.
    if (!values[0].empty() || !rest.starts_with(kSource)) return std::nullopt;
    OutputRecord record;
    if (!ParseNumber(values[1], record.sourceSize) || !ParseNumber(values[2], record.sourceModifiedNs))
        return std::nullopt;
    record.settings = std::string(values[3]);
    record.source = std::string(rest.substr(kSource.size()));
    if (record.source.empty() || record.source.front() != '/') return std::nullopt;
    return record;
}

bool WriteOutputRecord(const std::string& path, const OutputRecord& record) {
    const std::string text = FormatOutputRecord(record);
    // Refused before the write, since ReadOutputRecord's buffer could not take it back.
    if (text.size() > kMostOutputRecordBytes) return false;
    // Flags 0 create the attribute or replace an existing one.
    return ::setxattr(path.c_str(), kOutputRecordAttribute, text.data(), text.size(), 0) == 0;
}

bool WriteOutputRecord(int fd, const OutputRecord& record) {
    const std::string text = FormatOutputRecord(record);
    if (text.size() > kMostOutputRecordBytes) return false;
    return ::fsetxattr(fd, kOutputRecordAttribute, text.data(), text.size(), 0) == 0;
}

std::optional<OutputRecord> ReadOutputRecord(const std::string& path) {
    std::vector<char> buffer(kMostOutputRecordBytes);
    const ssize_t length = ::getxattr(path.c_str(), kOutputRecordAttribute, buffer.data(), buffer.size());
    // A longer attribute fails with ERANGE: not one of ours either.
    if (length <= 0) return std::nullopt;
    return ParseOutputRecord(std::string(buffer.data(), static_cast<std::size_t>(length)));
}

}  // namespace kestrov
