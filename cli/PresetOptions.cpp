/*
 * Reads the preset options, applies a named preset to the run's options, and prints the presets.
 * ParsePresetOption only notes the preset's name; ApplyPreset later looks it up in a PresetBook
 * and writes its values straight over those in CliOptions. An option that is to beat the preset
 * must therefore be stored after ApplyPreset has run.
 */
#include "cli/PresetOptions.h"

#include <charconv>
#include <memory>

#include "app/batch/CoverScaler.h"
#include "app/batch/NamePattern.h"
#include "app/batch/Presets.h"
#include "app/batch/TargetChoices.h"
#include "app/batch/Translation.h"
#include "cli/Options.h"
#include "engine/formats/TargetFormats.h"

namespace kestrov {

const char* const kPresetUsage = KESTROV_TRANSLATE_NOOP(
    "Usage", R"(      --preset NAME      start from a named preset: its target, quality, tree and cover
                         size; any option given beats the preset's value. Shipped: car
                         (mp3 192 kbit/s), phone (opus 96 kbit/s, covers at most 500 px),
                         archive (flac level 8); yours in ~/.config/Ostrana/presets.json
      --list-presets     print the presets, one per line with what each holds, and exit
      --max-art-size PX  pictures larger than PX pixels on either side are scaled down
                         (aspect ratio kept; PNG stays PNG, others become JPEG), 1 to 16384
)");

namespace {

// Sets the limit and the function that scales to it as a pair, for both --max-art-size and a
// preset's own limit.
void LimitArtSize(CliOptions& options, std::uint32_t most) {
    options.settings.tags.maxArtSize = most;
    options.settings.tags.scalePicture = ScaleCoverPicture;
}

}  // namespace

OptionMatch ParsePresetOption(const std::string& arg, const std::function<bool(std::string&)>& value,
                              const std::function<bool(bool&)>& flag, CliOptions& options, std::string& error) {
    bool ok = true;
    if (arg == "--preset") {
        ok = value(options.preset.name);
        // An empty name stands for "no preset" in PresetChoice, so taking it would drop the option
        // without a word.
        if (ok && options.preset.name.empty()) {
            error = FillArguments(Translate("Options", "empty name for %1"), {"--preset"});
            ok = false;
        }
    } else if (arg == "--list-presets") {
        ok = flag(options.preset.list);
    } else if (arg == "--max-art-size") {
        std::string text;
        ok = value(text);
        std::uint32_t most = 0;
        const char* end = text.data() + text.size();
        const auto result = std::from_chars(text.data(), end, most);
        // The whole text must be one number in range: "500px" stops at the "p" and leaves ptr
        // short of end, and a number too large for 32 bits sets ec. ok is tested first, so a
        // failure of value() keeps the message it has.
        if (ok &&
            (text.empty() || result.ec != std::errc() || result.ptr != end || most < kLeastArtSize ||
             most > kMostArtSize)) {
            error =
                FillArguments(Translate("Options", "invalid picture size '%1' for --max-art-size (%2 to %3 pixels)"),
                              {text, std::to_string(kLeastArtSize), std::to_string(kMostArtSize)});
            ok = false;
        }
        if (ok) LimitArtSize(options, most);
    } else {
        // Neither options nor error has been touched, so the caller can offer the argument to
        // another block.
        return OptionMatch::kNotMine;
    }
    return ok ? OptionMatch::kTaken : OptionMatch::kBad;
}

bool ApplyPreset(const std::string& name, CliOptions& options, std::string& error) {
    const PresetBook book(PresetsFilePath());
    // Copied before the lookup, so that the lines about a damaged file are there even when the
    // name is not found.
    options.preset.problems = book.Problems();
    const Preset* preset = book.Find(name);
    if (!preset) {
        error = FillArguments(Translate("Options", "unknown preset '%1' (%2)"), {name, book.NamesText()});
        return false;
    }
    ConversionSettings& settings = options.settings;
    settings.outputFormat = preset->target;
    // What quality means depends on the target: for MP3 it is the bit rate itself, for WMA the
    // index of a row that gives sample rate and bit rate together, and for others a value handed
    // to the target's own option. A target without an option ignores it.
    if (preset->target == kOutputMp3) {
        settings.mp3Bitrate = static_cast<std::uint32_t>(preset->quality);
    } else if (preset->target == kOutputWma) {
        const QualityRow& row = kWmaQualityRows[static_cast<std::size_t>(preset->quality)];
        settings.wmaSampleRate = row.rate;
        settings.wmaBitrate = row.kbps;
    } else if (const TargetFormat* target = FindTarget(preset->target); target && target->option) {
        target->option->set(settings, preset->quality);
    }
    // Set in both directions, unlike the size limit and the name pattern below, which keep their
    // earlier values when the preset has none.
    options.batch.flat = !preset->keepTree;
    if (preset->maxArtSize > 0) LimitArtSize(options, preset->maxArtSize);
    if (!preset->namePattern.empty()) {
        auto pattern = std::make_shared<NamePattern>();
        std::string problem;
        // The settings above are already changed when this fails, so after false the options are a
        // mixture and not fit for a run.
        if (!pattern->Parse(preset->namePattern, problem)) {
            error =
                FillArguments(Translate("Options", "the preset '%1' names files by a pattern that does not parse: %2"),
                              {preset->name, problem});
            return false;
        }
        options.names.pattern = std::move(pattern);
    }
    return true;
}

int ListPresets(std::FILE* out, std::FILE* errors) {
    const PresetBook book(PresetsFilePath());
    for (const Preset& preset : book.Presets()) {
        const std::string line = preset.shipped
            ? FillArguments(Translate("Presets", "%1: %2 (shipped)"), {preset.name, PresetSummary(preset)})
            : FillArguments(Translate("Presets", "%1: %2"), {preset.name, PresetSummary(preset)});
        std::fprintf(out, "%s\n", line.c_str());
    }
    // Flushed first, so that the presets come before the problems when both streams end in one
    // place.
    std::fflush(out);
    for (const std::string& line : book.Problems()) std::fprintf(errors, "kestrov-convert: %s\n", line.c_str());
    return book.Problems().empty() ? 0 : 1;
}

}  // namespace kestrov
