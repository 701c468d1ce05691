// What an output remembers of how it was made: its source (path, size and
// modification time) and the settings it was made with, kept in an extended
// attribute of the output itself. A later run tells by it its own earlier
// outputs from the user's files, which outputs are up to date, and which lost
// their source. A file system without such attributes keeps no record; the
// output is written all the same.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/run/ConversionSettings.h"

namespace kestrov {

struct OutputRecord {
    std::string source;                 // the source's path as the run named it (absolute)
    std::uint64_t sourceSize = 0;       // bytes
    std::int64_t sourceModifiedNs = 0;  // the source's modification time, ns since the epoch
    std::string settings;               // SettingsFingerprint() of the run that wrote it

    bool operator==(const OutputRecord&) const = default;
};

// The attribute's name.
inline constexpr char kOutputRecordAttribute[] = "user.kestrov.output";
// The longest record read back; a longer attribute is not one of ours.
inline constexpr std::size_t kMostOutputRecordBytes = 8192;

// The choices that shape an output of settings' target: its format, that
// format's quality, the tag and loudness options. Two runs whose outputs would
// differ give different texts.
std::string SettingsFingerprint(const ConversionSettings& settings);

// The record of a conversion of sourcePath with settings, from the source as
// it is now; nullopt when the source cannot be examined.
std::optional<OutputRecord> RecordOfSource(const std::string& sourcePath, const ConversionSettings& settings);

// Sets the record on the file at path (following links: the path may be a
// /proc/self/fd name). False where the file system keeps no such attribute.
bool WriteOutputRecord(const std::string& path, const OutputRecord& record);
// The same on the open file fd: no path to look up.
bool WriteOutputRecord(int fd, const OutputRecord& record);

// The record on the file at path; nullopt when it has none, or one that is
// not a well-formed record of ours.
std::optional<OutputRecord> ReadOutputRecord(const std::string& path);

// The attribute's text and back; Parse refuses anything not made by Format.
std::string FormatOutputRecord(const OutputRecord& record);
std::optional<OutputRecord> ParseOutputRecord(const std::string& text);

}  // namespace kestrov
