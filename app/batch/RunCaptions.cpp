/*
 * Recognises the engine's English captions by their form, takes out the numbers or the path and
 * puts them into the translated pattern. The expressions are built on the first call and must
 * match the whole caption, so changed engine wording falls through untranslated.
 */
#include "app/batch/RunCaptions.h"

#include <regex>

#include "app/batch/Translation.h"

namespace kestrov {

std::string TranslatedRunCaption(const std::string& caption, const char* context) {
    static const std::regex converted("Converted ([0-9]+) of ([0-9]+)");
    static const std::regex remaining("Time Remaining : ([0-9]+:[0-9]{2}\\.[0-9]{2})");
    static const std::regex title("XRQ ([0-9]+)% Converted");
    static const std::regex share("([0-9]+)% Converted");
    std::smatch parts;
    // The opening takes 9 characters and the closing quote 1, hence size - 10 for the path;
    // "Writing ''" is exactly 10 long and passes unchanged.
    if (caption.rfind("Writing '", 0) == 0 && caption.size() > 10 && caption.back() == '\'')
        return FillArguments(Translate(context, "Writing '%1'"), {caption.substr(9, caption.size() - 10)});
    if (std::regex_match(caption, parts, converted))
        return FillArguments(Translate(context, "Converted %1 of %2"), {parts.str(1), parts.str(2)});
    if (std::regex_match(caption, parts, remaining))
        return FillArguments(Translate(context, "Time Remaining : %1"), {parts.str(1)});
    if (std::regex_match(caption, parts, title))
        return FillArguments(Translate(context, "XRQ %1% Converted"), {parts.str(1)});
    if (std::regex_match(caption, parts, share))
        return FillArguments(Translate(context, "%1% Converted"), {parts.str(1)});
    return caption;
}

}  // namespace kestrov
