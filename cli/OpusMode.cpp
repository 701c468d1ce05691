/*
 * Turns the text of --opus-mode into an OpusMode and holds the option's help lines; the match is
 * exact and case-sensitive, so "VBR" is refused.
 */
#include "cli/OpusMode.h"

#include "app/batch/Translation.h"

namespace kestrov {

bool ParseOpusMode(const std::string& text, OpusMode& mode, std::string& error) {
    if (text == "vbr") {
        mode = OpusMode::kVbr;
    } else if (text == "cvbr") {
        mode = OpusMode::kConstrainedVbr;
    } else if (text == "cbr") {
        mode = OpusMode::kCbr;
    } else {
        // mode is left as it was, so a value set before the call outlives a refused text.
        error =
            FillArguments(Translate("Options", "invalid Opus mode '%1' for --opus-mode (vbr, cvbr or cbr)"), {text});
        return false;
    }
    return true;
}

const char* const kOpusModeUsage =
    KESTROV_TRANSLATE_NOOP("Usage",
                           "      --opus-mode MODE   vbr: the bit rate is the file's average (default); cvbr: kept\n"
                           "                         near it in every frame; cbr: exactly it\n");

}  // namespace kestrov
