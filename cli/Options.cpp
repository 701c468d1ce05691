/*
 * Turns the command line into a CliOptions or an error message, and builds the help text.
 * ParseOptions sets starting values, has ParseArguments walk the arguments, and walks them again
 * on top of a preset when one is named. ParseArguments handles many options itself, offers the
 * rest to helper parsers in turn, and notes quality options with their targets. Checks that span
 * several options wait until the walk is over, because options may come in any order. UsageText
 * fills a translated template, drawing value lists and defaults from the tables the parser uses.
 */
#include "cli/Options.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "acm/WaveCodecs.h"
#include "app/batch/TargetChoices.h"
#include "app/batch/Translation.h"
#include "cli/CopySame.h"
#include "cli/Mp3ModeOptions.h"
#include "cli/OpusMode.h"
#include "cli/WaveFormatNames.h"
#include "engine/formats/SourceFormats.h"
#include "engine/formats/TargetFormats.h"
#include "engine/run/ConversionRun.h"
#include "support/Paths.h"

namespace kestrov {

namespace {

// The continuation lines of an option's text start here.
constexpr char kIndent[] = "                         ";

// "a, b or c" in the user's language.
std::string ListOf(const std::vector<std::string>& items) {
    // Everything but the last item is joined by commas, and the last by the translated "or": 320,
    // 256, 56 gives the head "320, 256" and then "320, 256 or 56". Writing the bound as i + 1 <
    // size keeps an empty list from wrapping below zero.
    std::string head;
    for (std::size_t i = 0; i + 1 < items.size(); ++i) head += (i > 0 ? ", " : "") + items[i];
    if (items.size() < 2) return items.empty() ? std::string() : items.front();
    return FillArguments(Translate("Options", "%1 or %2"), {head, items.back()});
}

// An English list of the tables ("wav, mp3 or m4a") in the user's language.
std::string ListInUserLanguage(const std::string& english) {
    // Splits at the last " or ", four characters long: "wav, mp3 or m4a" becomes "wav, mp3" and
    // "m4a", joined again by the translated pattern. A text without it, such as a single name, is
    // returned as it is.
    const std::size_t last = english.rfind(" or ");
    if (last == std::string::npos) return english;
    return FillArguments(Translate("Options", "%1 or %2"), {english.substr(0, last), english.substr(last + 4)});
}

// "320, 256, 192 or 56": a row's values as the help and the messages list them.
template <std::size_t N>
std::string ValuesOf(const std::array<QualityRow, N>& rows, std::uint32_t QualityRow::*field) {
    // The member pointer picks the column, so one function lists bit rates (kbps) as well as
    // sample rates (rate).
    std::vector<std::string> values;
    for (const QualityRow& row : rows) values.push_back(std::to_string(row.*field));
    return ListOf(values);
}

// The texts of the targets' quality options, which the engine's table holds in
// English: here for the catalogue, and looked up by their English text.
[[maybe_unused]] constexpr const char* kTargetOptionTexts[] = {
    KESTROV_TRANSLATE_NOOP("TargetOptions", "0 (fastest) to 8 (smallest) (default 5)"),
    KESTROV_TRANSLATE_NOOP("TargetOptions", "-1 to 10 (default 5)"),
    KESTROV_TRANSLATE_NOOP("TargetOptions", "6 to 510 (default 128), spent as --opus-mode says"),
    KESTROV_TRANSLATE_NOOP("TargetOptions", "64 to 320 (default 192)"),
    KESTROV_TRANSLATE_NOOP("TargetOptions", "FLAC level"),
    KESTROV_TRANSLATE_NOOP("TargetOptions", "Vorbis quality"),
    KESTROV_TRANSLATE_NOOP("TargetOptions", "Opus bit rate"),
    KESTROV_TRANSLATE_NOOP("TargetOptions", "AAC bit rate"),
};

std::string WaveFormatNamesText() {
    std::string text;
    for (const acm::WaveCodec& codec : acm::WaveCodecs()) {
        // Codecs without a command name are left out. The comma therefore depends on whether text
        // is still empty, not on the position in the table.
        if (!codec.commandName) continue;
        if (!text.empty()) text += ", ";
        text += codec.commandName;
    }
    return text;
}

// "0 44100 Hz 160 kbit/s, 1 44100/128, ...", four rows a line.
std::string WmaRowsText() {
    std::string text;
    for (std::size_t i = 0; i < kWmaQualityRows.size(); ++i) {
        const QualityRow& row = kWmaQualityRows[i];
        // Row 0 opens the first line, and rows 4, 8 and so on close the line before with a comma
        // and open a new one. The last line gets no line break, since the template has one behind
        // {wma-rows}.
        text += i == 0 ? kIndent : i % 4 == 0 ? std::string(",\n") + kIndent : std::string(", ");
        text += std::to_string(i) + " " + std::to_string(row.rate) +
            (i == 0 ? " Hz " + std::to_string(row.kbps) + " kbit/s" : "/" + std::to_string(row.kbps));
    }
    return text;
}

// The quality option of each target that has one, a line each.
std::string TargetOptionsText() {
    std::string text;
    for (const TargetFormat& target : TargetFormats()) {
        // Targets without a quality option have a null option and get no line.
        if (!target.option) continue;
        std::string line = std::string("      ") + target.option->commandName + " " + target.option->helpValue;
        // Pads to the column where kIndent ends; the - 1 drops the terminating zero that std::size
        // counts. A name that already reaches that column gets two spaces instead, which also
        // keeps the unsigned subtraction from wrapping.
        line += line.size() < std::size(kIndent) - 1 ? std::string(std::size(kIndent) - 1 - line.size(), ' ') : "  ";
        text += line + Translate("TargetOptions", target.option->helpText) + "\n";
    }
    return text;
}

// The help, with the lists that the tables hold filled in.
constexpr char kUsageTemplate[] = KESTROV_TRANSLATE_NOOP("Usage", R"(Usage: kestrov-convert [OPTIONS] SOURCE...
Converts audio files to {target-names}.

  SOURCE                 a file, or a folder (its convertible files, with all sub-folders)
  -t, --to FORMAT        {targets} (default mp3)
  -o, --output-dir DIR   write into DIR, a folder SOURCE's files in its folders below DIR
                         (made as needed); default: beside each source
{name-options}      --wave-format F    the WAV target format, NAME:RATE:CHANNELS[:BITS], NAME one of
                         {wave-names};
                         BITS for pcm only (8, 16, 24, 32); default pcm:44100:2:16
      --list-wave-formats  print the formats that F may name, one per line, and exit
      --mp3-bitrate KBPS {mp3-bitrates} (default {mp3-bitrate})
{mp3-mode-options}      --mp3-rate HZ      {mp3-rates} (default {mp3-rate})
      --mono             one channel (MP3)
      --wma-quality ROW  0 to {wma-last} (default {wma-row}):
{wma-rows}
{target-options}{opus-mode}      --no-tags          leave out the source's tags and pictures (copied by default)
      --id3v2.3          MP3 and WAV tags as ID3v2.3, for older players (default 2.4)
      --embed-folder-art a source without a picture gets cover.jpg, folder.jpg or
                         front.png of its folder
      --no-art           leave out pictures
      --replaygain track|album
                         measure each output's audio as it converts (EBU R128) and write
                         its ReplayGain 2 gain and sample peak as tags, in place of the
                         source's (Opus: R128_TRACK_GAIN); album: all the files of one
                         source folder are an album (also those kept because they exist
                         and those not given, measured from their sources), whose gain
                         and peak go into each of its outputs
      --normalize LUFS   bring each output to LUFS (-40 to -5, e.g. -16), its true peak
                         kept under -1 dBTP; reads each source twice; its gain tags then
                         describe the output. The last of --replaygain and --normalize
                         counts
{copy-same}      --overwrite        replace existing destinations; without it they are skipped
                         (a file that appears during the run is never replaced)
{update-options}      --no-recurse       a folder's own files only
  -j, --jobs N           convert N files at once, 1 to 64 (default: the cores this
                         process may use, here {jobs})
      --types LIST       which source types a folder scan takes: any of wav,mp3,wma,flac,
                         ogg (with opus),aac (m4a, mp4),other (aiff, wv, ape, ...) (default all)
{batch-options}{preset-options}  -q, --quiet            print nothing but problems
  -h, --help             this text
      --version          the program's version

A destination is written under a hidden temporary name (.KVT-XXXXXX) beside it and
takes its name only when complete: a failed or cancelled file leaves nothing behind,
and a replaced file is untouched until then. A source is never replaced by its own
conversion. When two sources convert to one name (song.wav and song.wma to
song.mp3), or a name is that of another source, the later one is numbered:
"song (2).mp3", with a note. A number comes from the batch's sources alone: each
output records its source, so a run again gives every source its earlier name, and
a source added later takes a new number. A folder scan leaves out the -o folder
(and what lies below it) and the files an earlier run wrote from the batch's other
sources; --dry-run names them.

Channels go to each target by speaker name: FLAC keeps any layout of up to 8
channels, Ogg Vorbis and Opus their 1 to 8-channel layouts and up to 255 channels of
any other (the speakers in a WAVEFORMATEXTENSIBLE_CHANNEL_MASK comment), M4A its
channel configurations; another layout, and more than 8 channels in FLAC and M4A,
is mixed down to the nearest layout the target has. WAV takes --wave-format's count,
MP3 stereo or mono, WMA stereo: more channels are mixed down to those.

Before the first file converts the whole plan is checked: a destination folder that
cannot be made or written is named once and its files are not converted (the others
are); when the estimated outputs need more space than a file system has free, a
warning gives the figures and the run goes on.

The report (--report) holds one JSON object per line and file: source, destination,
status (converted, copied, skipped, failed, cancelled or pruned), problem (null or the line),
reason (null or the first problem as one word, listed in kestrov-convert(1)),
seconds, bytes_in, bytes_out, and loudness_lufs (the source's measured loudness,
null for silence) when --replaygain or --normalize measured it. A name that is not valid UTF-8 is written with U+FFFD
for each invalid byte, and its exact bytes in base64 in source_base64 or
destination_base64.

--shard K/N takes the files whose path below their SOURCE argument (a file given
alone: its name) has a 64-bit FNV-1a hash that is K modulo N; K counts from 0, as
SLURM_ARRAY_TASK_ID of an array 0-(N-1) and JOB_COMPLETION_INDEX do. Every share
plans the whole batch, so numbered names are the same in every share. For files
that may arrive while the shares run, freeze the plan first:
  kestrov-convert --dry-run --plan-out plan.jsonl -t mp3 -o DIR SOURCE...
and give every share --plan plan.jsonl with the same -t and quality options
(--flat, --no-recurse and --types count when the plan is written).

Standard error gets a line for each converted file ("Converted 3 of 44: 'DEST'"); on
a terminal they stand above one progress line, redrawn below them. Problems follow at
the end, and a run that did not convert every file ends with its counts
("3 converted, 40 skipped, 1 failed."); -q keeps back all but the problems.

The texts are in the language that LANGUAGE, LC_ALL, LC_MESSAGES or LANG names (German,
French, else English); option names, file names, the report's keys and its status and
reason words stay the same in every language.

Exit status: 0 when every file converted, 1 when any problem was reported (a missing
source is one problem, the others still convert), 2 for bad usage, 130 when cancelled
(Ctrl-C, SIGTERM or SIGHUP).
)");

std::string UsageText() {
    // Each key includes its closing brace, which keeps "{mp3-bitrate}" from matching inside
    // "{mp3-bitrates}".
    const std::pair<const char*, std::string> fields[] = {
        {"{target-names}", ListInUserLanguage(TargetHelpNames())},
        {"{targets}", ListInUserLanguage(TargetCommandNames())},
        {"{target-options}", TargetOptionsText()},
        {"{wave-names}", WaveFormatNamesText()},
        {"{mp3-bitrates}", ValuesOf(kMp3BitrateRows, &QualityRow::kbps)},
        {"{mp3-bitrate}", std::to_string(kMp3BitrateRows[kMp3BitrateDefaultRow].kbps)},
        {"{mp3-rates}", ValuesOf(kMp3RateRows, &QualityRow::rate)},
        {"{mp3-rate}", std::to_string(kMp3RateRows[kMp3RateDefaultRow].rate)},
        {"{wma-last}", std::to_string(kWmaQualityRows.size() - 1)},
        {"{wma-row}", std::to_string(kWmaQualityDefaultRow)},
        {"{wma-rows}", WmaRowsText()},
        {"{batch-options}", Translate("Usage", kBatchUsage)},
        {"{mp3-mode-options}", Translate("Usage", kMp3ModeUsage)},
        {"{opus-mode}", Translate("Usage", kOpusModeUsage)},
        {"{update-options}", Translate("Usage", kUpdateUsage)},
        {"{preset-options}", Translate("Usage", kPresetUsage)},
        {"{copy-same}", Translate("Usage", kCopySameUsage)},
        {"{name-options}", Translate("Usage", kNameUsage)},
        {"{jobs}", std::to_string(DefaultFilesAtOnce())},
    };
    // Translated before it is filled, because the catalogue looks the template up by its text with
    // the fields still in it.
    std::string text = Translate("Usage", kUsageTemplate);
    for (const auto& [field, value] : fields) {
        // Only the first occurrence is replaced, so a field may stand once in the template. A
        // field that a translation leaves out is passed over. The search also runs over values
        // already put in, so an inserted text must not contain the name of a later field.
        const std::size_t at = text.find(field);
        if (at != std::string::npos) text.replace(at, std::strlen(field), value);
    }
    return text;
}

const std::string& Usage() {
    // Built at the first call and kept for the life of the process, so EnglishUsage can hand out a
    // pointer into it. Whatever Translate returned at that first call stays, even if the language
    // changes afterwards.
    static const std::string text = UsageText();
    return text;
}

// Accepts a text only when all of it is a decimal number that fits 32 bits: "", "+4", " 4", "-4"
// and "4x" all fail. For "4x" value is still set to 4, so it counts only when the result is true.
// Ranges are the caller's to check.
bool ParseUnsigned(const std::string& text, std::uint32_t& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// Replaces the whole selection instead of adding to it, so the last --types counts. An unknown
// name ends the walk with the names before it already set, which is why the caller gives up on
// false.
bool ParseTypes(const std::string& list, ConvertibleTypes& types) {
    types = ConvertibleTypes::None();
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        // For "wav,flac" the first round takes 3 characters from 0, the second starts at 4 and
        // finds no comma; the huge length that results is cut by substr to the rest of the text.
        // After a trailing comma start equals the size, which substr still accepts, and the name
        // looked up is empty.
        const SourceFormat* source = FindSourceFormatByTypeName(list.substr(start, comma - start));
        if (!source) return false;
        types.Set(source->type, true);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

// The target whose quality option arg is; null when none is.
const TargetFormat* TargetOfOption(const std::string& arg) {
    // option is null for targets without a quality option, so it is tested before its name is
    // read.
    for (const TargetFormat& target : TargetFormats())
        if (target.option && arg == target.option->commandName) return &target;
    return nullptr;
}

// A whole number within the option's scale.
bool ParseTargetOption(const TargetOption& option, const std::string& text, ConversionSettings& settings,
                       std::string& error) {
    // Signed, unlike the other numbers here, because a scale may begin below zero: Vorbis quality
    // runs from -1 to 10.
    std::int32_t number = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, number);
    if (text.empty() || result.ec != std::errc() || result.ptr != end || !option.scale.Holds(number)) {
        error = FillArguments(Translate("Options", "invalid %1 '%2' (%3 to %4)"),
                              {Translate("TargetOptions", option.what), text, std::to_string(option.scale.least),
                               std::to_string(option.scale.most)});
        return false;
    }
    // The option's own set function knows which settings field to write, so this code needs no
    // case for each target.
    option.set(settings, number);
    return true;
}

// Called for the plain options and again for the set a preset is applied to, so both begin alike.
// The help quotes the same default rows. The WMA sample rate and bit rate must come from one row,
// as --wma-quality also picks them in pairs.
void SetStartingValues(CliOptions& options) {
    options.settings.mp3Bitrate = kMp3BitrateRows[kMp3BitrateDefaultRow].kbps;
    options.settings.mp3SampleRate = kMp3RateRows[kMp3RateDefaultRow].rate;
    options.settings.wmaSampleRate = kWmaQualityRows[kWmaQualityDefaultRow].rate;
    options.settings.wmaBitrate = kWmaQualityRows[kWmaQualityDefaultRow].kbps;
}

// The quality options given, each with the target it belongs to, checked once the target is known.
using QualityOptions = std::vector<std::pair<std::string, std::uint8_t>>;

// Stops at the first bad argument with error set, leaving options partly filled. It adds to
// options.sources and qualityOptions without emptying them, so a second walk needs fresh ones. It
// checks arguments singly; what depends on the final target or on other options is for
// ParseOptions.
bool ParseArguments(int argc, char** argv, CliOptions& options, QualityOptions& qualityOptions, std::string& error) {
    bool onlySources = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" and an empty argument count as sources, as does everything after "--", which
        // lets a file name begin with a hyphen.
        if (onlySources || arg.empty() || arg[0] != '-' || arg == "-") {
            options.sources.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlySources = true;
            continue;
        }
        // "--name=value" and "--name value" are the same.
        std::string inlineValue;
        bool hasInline = false;
        // Cut at the first "=", so a value may contain more of them: "--name=a=b" gives the value
        // "a=b". arg shrinks to the bare name for the comparisons below. Only long options are
        // split this way; "-t=mp3" stays whole and matches no -t.
        if (arg.rfind("--", 0) == 0) {
            const std::size_t equals = arg.find('=');
            if (equals != std::string::npos) {
                inlineValue = arg.substr(equals + 1);
                arg.resize(equals);
                hasInline = true;
            }
        } else if (arg.rfind("-j", 0) == 0 && arg.size() > 2) {
            // "-j4" is "-j 4".
            inlineValue = arg.substr(2);
            arg.resize(2);
            hasInline = true;
        }
        // Taking the next argument moves the loop's own i, so an option must call this once only,
        // or it would swallow a further argument. The next argument is taken even when it begins
        // with a hyphen, which "--normalize -16" relies on. An inline value may be empty, as in
        // "--to=".
        auto value = [&](std::string& out) {
            if (hasInline) {
                out = inlineValue;
                return true;
            }
            if (i + 1 >= argc) {
                error = FillArguments(Translate("Options", "option '%1' needs a value"), {arg});
                return false;
            }
            out = argv[++i];
            return true;
        };
        // Can only switch something on. Options that mean "off" pass a local variable and then
        // write the opposite into their setting. A value written inline, as in "--quiet=1", is
        // refused.
        auto flag = [&](bool& out) {
            if (hasInline) {
                error = FillArguments(Translate("Options", "option '%1' takes no value"), {arg});
                return false;
            }
            out = true;
            return true;
        };
        std::string v;
        std::uint32_t number = 0;
        if (arg == "-t" || arg == "--to") {
            if (!value(v)) return false;
            const TargetFormat* target = FindTargetByCommandName(v);
            if (!target) {
                error = FillArguments(Translate("Options", "unknown target format '%1' for %2 (%3)"),
                                      {v, arg, ListInUserLanguage(TargetCommandNames())});
                return false;
            }
            options.settings.outputFormat = target->id;
        } else if (arg == "-o" || arg == "--output-dir") {
            if (!value(options.outputFolder)) return false;
            // An empty outputFolder means that -o was not given, so "-o ''" is refused here
            // instead of passing for the default.
            if (options.outputFolder.empty()) {
                error = FillArguments(Translate("Options", "empty folder for %1"), {arg});
                return false;
            }
        } else if (arg == "--wave-format") {
            if (!value(v)) return false;
            std::vector<std::uint8_t> record;
            if (!ParseWaveFormatName(v, record, error)) return false;
            // Records may differ in length; clearing first leaves no bytes of a longer earlier
            // one, from a previous --wave-format or a preset, behind the new one.
            options.settings.waveFormat.fill(0);
            std::copy(record.begin(), record.end(), options.settings.waveFormat.begin());
        } else if (arg == "--list-wave-formats") {
            if (!flag(options.listWaveFormats)) return false;
        } else if (arg == "--mp3-bitrate") {
            qualityOptions.emplace_back(arg, kOutputMp3);
            if (!value(v)) return false;
            // Being a number is not enough: it has to be one of the table's rows, the same ones
            // the message lists.
            if (!ParseUnsigned(v, number) || !FindQualityRow(kMp3BitrateRows, &QualityRow::kbps, number)) {
                error = FillArguments(Translate("Options", "invalid MP3 bit rate '%1' (%2)"),
                                      {v, ValuesOf(kMp3BitrateRows, &QualityRow::kbps)});
                return false;
            }
            options.settings.mp3Bitrate = number;
            options.settings.mp3Mode = kMp3Constant;  // over a preset's mode too
        } else if (arg == "--mp3-rate") {
            qualityOptions.emplace_back(arg, kOutputMp3);
            if (!value(v)) return false;
            if (!ParseUnsigned(v, number) || !FindQualityRow(kMp3RateRows, &QualityRow::rate, number)) {
                error = FillArguments(Translate("Options", "invalid MP3 sample rate '%1' (%2)"),
                                      {v, ValuesOf(kMp3RateRows, &QualityRow::rate)});
                return false;
            }
            options.settings.mp3SampleRate = number;
        } else if (arg == "--mono") {
            qualityOptions.emplace_back(arg, kOutputMp3);
            bool mono = false;
            if (!flag(mono)) return false;
            // The setting is stored as stereo, the reverse of the option, hence the local that
            // flag fills.
            options.settings.mp3Stereo = 0;
        } else if (arg == "--wma-quality") {
            qualityOptions.emplace_back(arg, kOutputWma);
            if (!value(v)) return false;
            // The value is a row index counted from 0, so the row count itself is already too
            // large. A negative index fails in ParseUnsigned.
            if (!ParseUnsigned(v, number) || number >= kWmaQualityRows.size()) {
                error = FillArguments(Translate("Options", "invalid WMA quality '%1' (0 to %2)"),
                                      {v, std::to_string(kWmaQualityRows.size() - 1)});
                return false;
            }
            options.settings.wmaSampleRate = kWmaQualityRows[number].rate;
            options.settings.wmaBitrate = kWmaQualityRows[number].kbps;
        } else if (arg == "--no-tags" || arg == "--id3v2.3" || arg == "--embed-folder-art" || arg == "--no-art") {
            // The tag copy's choices.
            bool on = false;
            // The local only serves to have "=value" refused; which setting changes is decided by
            // name below, two of them being switched on by leaving something out.
            if (!flag(on)) return false;
            TagOptions& tags = options.settings.tags;
            if (arg == "--no-tags") tags.copyTags = false;
            if (arg == "--id3v2.3") tags.id3v23 = true;
            if (arg == "--embed-folder-art") tags.embedFolderArt = true;
            if (arg == "--no-art") tags.noArt = true;
        } else if (arg == "--replaygain") {
            if (!value(v)) return false;
            // Shares loudness.mode with --normalize, which is how the last of the two wins. After
            // "--normalize -16 --replaygain track" the mode is kTrackTags, and targetLufs still
            // holds -16.
            if (v == "track") {
                options.settings.loudness.mode = LoudnessMode::kTrackTags;
            } else if (v == "album") {
                options.settings.loudness.mode = LoudnessMode::kAlbumTags;
            } else {
                error = FillArguments(Translate("Options", "invalid ReplayGain mode '%1' (track or album)"), {v});
                return false;
            }
        } else if (arg == "--normalize") {
            if (!value(v)) return false;
            double lufs = 0;
            const char* end = v.data() + v.size();
            const auto result = std::from_chars(v.data(), end, lufs);
            // The comparisons are negated on purpose: from_chars accepts "nan", for which every
            // comparison is false, so lufs < kMinTargetLufs would let it through. from_chars
            // ignores the locale, so "-16,5" stops at the comma and is refused in every language.
            if (v.empty() || result.ec != std::errc() || result.ptr != end || !(lufs >= kMinTargetLufs) ||
                !(lufs <= kMaxTargetLufs)) {
                error =
                    FillArguments(Translate("Options", "invalid loudness '%1' for --normalize (-40 to -5 LUFS)"), {v});
                return false;
            }
            options.settings.loudness.mode = LoudnessMode::kNormalise;
            options.settings.loudness.targetLufs = lufs;
        } else if (arg == "--opus-mode") {
            qualityOptions.emplace_back(arg, kOutputOpus);
            if (!value(v) || !ParseOpusMode(v, options.settings.opusMode, error)) return false;
        } else if (const TargetFormat* target = TargetOfOption(arg)) {
            // Options found in the target table bring their target's id along, so the later check
            // against -t covers them without a list here.
            qualityOptions.emplace_back(arg, target->id);
            if (!value(v) || !ParseTargetOption(*target->option, v, options.settings, error)) return false;
        } else if (arg == "--overwrite") {
            if (!flag(options.overwrite)) return false;
        } else if (arg == "--no-recurse") {
            bool noRecurse = false;
            if (!flag(noRecurse)) return false;
            options.recurse = false;
        } else if (arg == "--types") {
            if (!value(v)) return false;
            if (!ParseTypes(v, options.types)) {
                error = FillArguments(
                    Translate("Options", "invalid type list '%1' for --types (any of wav,mp3,wma,flac,ogg,aac,other)"),
                    {v});
                return false;
            }
        } else if (const OptionMatch mp3Mode = ParseMp3ModeOption(arg, value, options.settings, error);
                   mp3Mode != OptionMatch::kNotMine) {
            // Helpers answer kNotMine for an option that is not theirs, and the chain moves on to
            // the next. Any other answer ends the search, and kBad also ends the walk. The name is
            // noted here for both MP3 modes, which is what lets CheckMp3BitrateChoice see them
            // beside --mp3-bitrate.
            qualityOptions.emplace_back(arg, kOutputMp3);
            if (mp3Mode == OptionMatch::kBad) return false;
        } else if (const UpdateOptionMatch update =
                       ParseUpdateOption(arg, hasInline ? &inlineValue : nullptr, options.update, error);
                   update != UpdateOptionMatch::kNotMine) {
            // This helper gets the inline value or null, not the value function, so it cannot
            // reach the next argument: its options take a value only after "=".
            if (update == UpdateOptionMatch::kBad) return false;
        } else if (const OptionMatch copy = ParseCopySameOption(arg, flag, options.settings);
                   copy != OptionMatch::kNotMine) {
            // No error is handed over, because flag already writes its message to the same error.
            if (copy == OptionMatch::kBad) return false;
        } else if (const OptionMatch batch = ParseBatchOption(arg, value, flag, options.batch, error);
                   batch != OptionMatch::kNotMine) {
            if (batch == OptionMatch::kBad) return false;
        } else if (const OptionMatch preset = ParsePresetOption(arg, value, flag, options, error);
                   preset != OptionMatch::kNotMine) {
            if (preset == OptionMatch::kBad) return false;
        } else if (const OptionMatch names = ParseNameOption(arg, value, flag, options.names, error);
                   names != OptionMatch::kNotMine) {
            if (names == OptionMatch::kBad) return false;
        } else if (arg == "-j" || arg == "--jobs") {
            if (!value(v)) return false;
            // The lower bound stands as a plain 1 in the message, while the upper one comes from
            // the constant. Within these bounds the number fits the int it is cast to.
            if (!ParseUnsigned(v, number) || number < kMinFilesAtOnce || number > kMaxFilesAtOnce) {
                error = FillArguments(Translate("Options", "invalid number of files at once '%1' for %2 (1 to %3)"),
                                      {v, arg, std::to_string(kMaxFilesAtOnce)});
                return false;
            }
            options.jobs = static_cast<int>(number);
        } else if (arg == "-q" || arg == "--quiet") {
            if (!flag(options.quiet)) return false;
        } else if (arg == "-h" || arg == "--help") {
            // Only notes the wish; the walk goes on, so a bad argument after --help still fails.
            if (!flag(options.help)) return false;
        } else if (arg == "--version") {
            if (!flag(options.version)) return false;
        } else {
            // Short options written together, such as "-qh", are not taken apart and end up here
            // as one unknown name.
            error = FillArguments(Translate("Options", "unknown option '%1'"), {arg});
            return false;
        }
    }
    return true;
}

}  // namespace

// The pointer stays valid until the process ends, as it points into the text that Usage keeps.
const char* EnglishUsage() {
    return Usage().c_str();
}

// Built anew at each call, so it follows a translator installed after EnglishUsage was first used.
std::string UsageInUserLanguage() {
    return UsageText();
}

// Works in a fixed order: walk the arguments, lay them over a preset if one is named, then check
// combinations. The checks need the final target, folder and sources, so they must stay behind the
// preset step. On false, error holds the message and options may be half filled.
bool ParseOptions(int argc, char** argv, CliOptions& options, std::string& error) {
    SetStartingValues(options);
    QualityOptions qualityOptions;
    if (!ParseArguments(argc, argv, options, qualityOptions, error)) return false;
    if (!options.preset.name.empty()) {
        // The preset gives the starting values: every option given beats it, wherever it stands.
        CliOptions onPreset;
        // Built in layers: starting values, then the preset, then the arguments again. A fresh
        // object is needed because the first walk, which had to run to find the preset's name, has
        // already added the sources; walking onto options would list each of them twice.
        SetStartingValues(onPreset);
        if (!ApplyPreset(options.preset.name, onPreset, error)) return false;
        // Refilled by the second walk from the command line alone. Quality values that come from
        // the preset are therefore not in the list, and a different -t beside that preset is not
        // refused because of them.
        qualityOptions.clear();
        if (!ParseArguments(argc, argv, onPreset, qualityOptions, error)) return false;
        options = std::move(onPreset);
    }
    // A quality option of another target would be ignored without a word.
    for (const auto& [name, format] : qualityOptions) {
        // Compares with the final target, so the position of -t does not matter. "--mono -t wma"
        // fails, since --mono was noted with kOutputMp3.
        if (format == options.settings.outputFormat) continue;
        const TargetFormat* wanted = FindTarget(format);
        const TargetFormat* chosen = FindTarget(options.settings.outputFormat);
        error = FillArguments(Translate("Options", "option '%1' applies to -t %2 only, not to -t %3"),
                              {name, wanted ? wanted->commandName : "?", chosen ? chosen->commandName : "?"});
        return false;
    }
    // Past the loop above, what is left belongs to the chosen target. Two clashing MP3 options
    // beside another target are thus reported for the wrong target first, not for the clash.
    std::vector<std::string> given;
    for (const auto& quality : qualityOptions) given.push_back(quality.first);
    if (!CheckMp3BitrateChoice(given, error)) return false;
    // Help and version output involve no conversion, so a bad combination of update options does
    // not stand in their way.
    if (!options.help && !options.version && !CheckUpdateOptions(options.update, options.outputFolder, error))
        return false;
    // Told only whether sources and a folder were given, not which ones. Merging reports skips
    // these rules.
    if (!options.batch.mergeReports &&
        !CheckPlanOptions(options.batch, !options.sources.empty(), !options.outputFolder.empty(), error))
        return false;
    // Sources may be missing when the run only prints something, or when a plan file is named in
    // their place. mergeReports is not among the exceptions, so it still needs at least one
    // argument that is not an option, or a plan.
    if (!options.help && !options.version && !options.listWaveFormats && !options.preset.list &&
        options.sources.empty() && options.batch.planPath.empty()) {
        error = Translate("Options", "no SOURCE given");
        return false;
    }
    return true;
}

}  // namespace kestrov
