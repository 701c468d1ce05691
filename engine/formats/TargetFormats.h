// The target table: one row per format a run can write, with everything the
// front ends, the destination rule, the tag copy and loudness need to know of
// it. Adding a target is a writer file and one row here.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "engine/pipeline/WriterFactory.h"
#include "engine/run/ConversionSettings.h"

namespace kestrov {

// The tag layout of a target's files; kNone: the output gets no tags.
enum class TagContainer : std::uint8_t { kNone, kMp3, kWav, kAsf, kFlac, kVorbis, kOpus, kMp4 };

// How measured loudness is written: ReplayGain 2 fields, Opus's R128 gains, or not at all.
enum class GainTags : std::uint8_t { kNone, kReplayGain, kR128 };

// A whole range of quality values, as kestrov-convert takes them and the settings keep them.
struct EncoderScale {
    std::int32_t least;
    std::int32_t most;
    std::int32_t standard;
    constexpr bool Holds(std::int64_t value) const { return value >= least && value <= most; }
};

// The one quality choice of a target beyond the design's three: a whole
// number in a scale, under one command-line option and one setting.
struct TargetOption {
    const char* commandName;  // "--flac-level"
    const char* helpValue;    // "N", as --help names the value
    const char* helpText;     // the rest of the option's line in --help
    const char* what;         // "FLAC level", as the messages name it
    const char* settingName;  // the stored value: the number plus storedOffset, 0 for none
    std::int32_t storedOffset;
    EncoderScale scale;
    std::int32_t (*get)(const ConversionSettings&);
    void (*set)(ConversionSettings&, std::int32_t);
    // The window's list: its caption, and the values it offers (none: the whole scale).
    const char* listCaption;
    std::span<const std::int32_t> listValues;
    // A value's text in the list: the number, then unit; the ends of the scale add their notes.
    const char* unit;
    const char* leastNote;
    const char* mostNote;
};

struct TargetFormat {
    OutputFormat id;
    std::uint32_t storedNumber;   // the target as the settings keep it
    const char* commandName;      // the -t name
    const char* helpName;         // as the first line of --help names it
    const char* buttonCaption;    // the window's format button
    const char* selectedCaption;  // the window's heading (the WAV target makes its own)
    const char* extension;        // lower case, with its dot
    WriterFactory create;
    TagContainer tags;
    bool pictures;  // the container carries the source's pictures
    GainTags gains;
    const TargetOption* option;  // null for WAV, MP3 and WMA, whose pages are the design's
    // The output's bytes per second, for the plan's space check; null: as a
    // WMA output at the settings' WMA bitrate.
    double (*bytesPerSecond)(const ConversionSettings&);
};

// Every target, in the order the window's buttons and the help list them.
std::span<const TargetFormat> TargetFormats();

// The row of a target; null when none.
const TargetFormat* FindTarget(std::uint8_t id);
const TargetFormat* FindTargetByCommandName(const std::string& name);     // any case
const TargetFormat* FindTargetByExtension(const std::string& extension);  // any case, with its dot
const TargetFormat* FindTargetByStoredNumber(std::uint32_t stored);

// "wav, mp3, wma, flac, ogg, opus or m4a".
std::string TargetCommandNames();
// "WAV, MP3, WMA, FLAC, Ogg Vorbis, Opus or AAC (M4A)".
std::string TargetHelpNames();

}  // namespace kestrov
