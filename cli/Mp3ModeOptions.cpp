/*
 * Parses --mp3-vbr and --mp3-abr into the mode and value fields of ConversionSettings, and
 * separately checks that the MP3 bitrate is chosen by one option only. ParseMp3ModeOption sees a
 * single argument, so a clash between options is left to CheckMp3BitrateChoice, which needs the
 * names of all those given.
 */
#include "cli/Mp3ModeOptions.h"

#include "app/batch/Translation.h"

#include <algorithm>
#include <charconv>

namespace kestrov {

const char* const kMp3ModeUsage = KESTROV_TRANSLATE_NOOP(
    "Usage", R"(      --mp3-vbr N        in place of --mp3-bitrate: a variable bit rate at quality N,
                         0 (best, largest) to 9 (smallest); 2 suits most music
      --mp3-abr KBPS     in place of --mp3-bitrate: a bit rate averaging KBPS, 32 to 320
)");

namespace {

// These limits also stand as plain numbers in the help text and the two error messages, so they
// change together.
constexpr std::uint32_t kWorstQuality = 9;
constexpr std::uint32_t kLeastMeanKbps = 32;
constexpr std::uint32_t kMostMeanKbps = 320;

// The options that each choose the MP3 bitrate.
constexpr const char* kBitrateOptions[] = {"--mp3-bitrate", "--mp3-vbr", "--mp3-abr"};

bool ParseWithin(const std::string& text, std::uint32_t least, std::uint32_t most, std::uint32_t& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // The whole text must be digits: "5x" stops before end and "-1" is refused outright. value may
    // already hold an out-of-range number when this returns false, so callers use it only on true.
    return !text.empty() && result.ec == std::errc() && result.ptr == end && value >= least && value <= most;
}

}  // namespace

OptionMatch ParseMp3ModeOption(const std::string& arg, const std::function<bool(std::string&)>& value,
                               ConversionSettings& settings, std::string& error) {
    const bool vbr = arg == "--mp3-vbr";
    if (!vbr && arg != "--mp3-abr") return OptionMatch::kNotMine;
    std::string text;
    if (!value(text)) return OptionMatch::kBad;
    std::uint32_t number = 0;
    if (vbr) {
        if (!ParseWithin(text, 0, kWorstQuality, number)) {
            error = FillArguments(Translate("Options", "invalid MP3 VBR quality '%1' (0 to 9)"), {text});
            return OptionMatch::kBad;
        }
        // Settings change only after the value has passed, mode and number together.
        settings.mp3Mode = kMp3Variable;
        settings.mp3VbrQuality = number;
    } else {
        if (!ParseWithin(text, kLeastMeanKbps, kMostMeanKbps, number)) {
            error = FillArguments(Translate("Options", "invalid MP3 average bit rate '%1' (32 to 320)"), {text});
            return OptionMatch::kBad;
        }
        settings.mp3Mode = kMp3Average;
        settings.mp3AbrBitrate = number;
    }
    return OptionMatch::kTaken;
}

bool CheckMp3BitrateChoice(const std::vector<std::string>& given, std::string& error) {
    const char* first = nullptr;
    for (const std::string& name : given) {
        const auto* option = std::find(std::begin(kBitrateOptions), std::end(kBitrateOptions), name);
        if (option == std::end(kBitrateOptions)) continue;
        // Repeating one option is allowed, the later value having replaced the earlier: "--mp3-vbr
        // 2 --mp3-vbr 4" passes, "--mp3-vbr 2 --mp3-abr 192" does not.
        if (first && name != first) {
            error = FillArguments(Translate("Options", "options '%1' and '%2' both choose the MP3 bit rate; give one"),
                                  {first, name});
            return false;
        }
        first = *option;
    }
    return true;
}

}  // namespace kestrov
