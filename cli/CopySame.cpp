/*
 * Recognises the option that turns copying on, and words the remark a row gets about its coding.
 * ParseCopySameOption only sets a flag in the settings; CodingNote later inspects the source file
 * and reads that flag together with the target to choose between a copy note, a quality warning
 * and nothing.
 */
#include "cli/CopySame.h"

#include "app/batch/Translation.h"
#include "engine/formats/SourceCoding.h"

namespace kestrov {

const char* const kCopySameUsage = KESTROV_TRANSLATE_NOOP(
    "Usage", R"(      --copy-same        a source already in the target's format is copied, not encoded
                         again, and gets the tags a converted file gets; judged by its
                         content: MP3 with an average bit rate at or below the one
                         asked (--mp3-bitrate, --mp3-abr, or --mp3-vbr's typical mean)
                         (any sample rate; mono only with --mono), Opus, AAC (M4A) and
                         WMA at or below their bit rate (the stream's, else the file's
                         average), FLAC and Ogg Vorbis at any level or quality, WAV in
                         exactly the --wave-format asked. With --normalize every file
                         is converted
)");

namespace {

// The leading space lets the callers append this straight to a format name.
std::string AtKbps(const SourceCoding& coding) {
    return " " + FillArguments(Translate("Plan", "at %1 kbit/s"), {std::to_string(coding.kbps)});
}

// "MP3 at 128 kbit/s", as the note names what the source already is.
std::string AlreadyText(const SourceCoding& coding) {
    // Only the formats that are copied subject to a bit rate name one; Ogg Vorbis and FLAC are
    // accepted at any quality or level.
    switch (coding.coding) {
    case AudioCoding::kMp3: return "MP3" + AtKbps(coding);
    case AudioCoding::kWma: return "WMA" + AtKbps(coding);
    case AudioCoding::kOpus: return "Opus" + AtKbps(coding);
    case AudioCoding::kAac: return "AAC (M4A)" + AtKbps(coding);
    case AudioCoding::kVorbis: return "Ogg Vorbis";
    case AudioCoding::kFlac: return "FLAC";
    case AudioCoding::kWave: return Translate("Plan", "WAV in the format asked");
    default: return Translate("Plan", "in the target's format");
    }
}

}  // namespace

OptionMatch ParseCopySameOption(const std::string& arg, const std::function<bool(bool&)>& flag,
                                ConversionSettings& settings) {
    if (arg != "--copy-same") return OptionMatch::kNotMine;
    bool on = false;
    // A failed check leaves the settings untouched. Otherwise the option's presence is enough,
    // whatever is in on.
    if (!flag(on)) return OptionMatch::kBad;
    settings.copySame = true;
    return OptionMatch::kTaken;
}

std::string CodingNote(const std::string& sourcePath, const ConversionSettings& settings) {
    const SourceCoding coding = InspectSourceCoding(sourcePath);
    // Asked before the lossy test: an MP3 that is copied to an MP3 target is not encoded again, so
    // the warning would be wrong for it.
    if (settings.copySame && CopiesAsTarget(coding, settings))
        return FillArguments(Translate("Plan", "copied: already %1"), {AlreadyText(coding)});
    if (coding.lossy && TargetIsLossy(settings)) return Translate("Plan", "lossy to lossy: quality is lost");
    return {};
}

}  // namespace kestrov
