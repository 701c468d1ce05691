/*
 * Looks up shown texts through one process-wide translator function and puts numbers and arguments
 * into them. Translate asks the installed function and falls back on the source text, so a caller
 * gets a text with or without a catalogue; SystemErrorInUserLanguage sends the English wording of
 * an errno the same way. FillArguments is a separate step on the translated text, so a translation
 * may name %1 and %2 in another order.
 */
#include "app/batch/Translation.h"

#include <atomic>
#include <cstddef>
#include <vector>

#include "support/SystemError.h"

namespace kestrov {

namespace {

std::atomic<TranslatorFunction> installedTranslator{nullptr};

// The causes SystemErrorText words itself, for the catalogue.
[[maybe_unused]] constexpr const char* kSystemErrorTexts[] = {
    KESTROV_TRANSLATE_NOOP("SystemError", "permission denied"),
    KESTROV_TRANSLATE_NOOP("SystemError", "no space left on the device"),
    KESTROV_TRANSLATE_NOOP("SystemError", "read-only file system"),
    KESTROV_TRANSLATE_NOOP("SystemError", "file too large"),
    KESTROV_TRANSLATE_NOOP("SystemError", "disk quota exceeded"),
    KESTROV_TRANSLATE_NOOP("SystemError", "input/output error"),
};

}  // namespace

void UseTranslator(TranslatorFunction translator) {
    installedTranslator.store(translator);
}

std::string Translate(const char* context, const char* source, int count) {
    if (!source) return {};
    std::string text;
    const TranslatorFunction translator = installedTranslator.load();
    // The function may have written into text and still returned false, so source is assigned over
    // whatever it left.
    if (!translator || !translator(context ? context : "", source, count, text) || text.empty()) text = source;
    if (count < 0) return text;
    const std::string number = std::to_string(count);
    // The search goes on behind the number just put in: "%n of %n" with 12 becomes "12 of 12".
    for (std::size_t at = text.find("%n"); at != std::string::npos; at = text.find("%n", at + number.size()))
        text.replace(at, 2, number);
    return text;
}

std::string SystemErrorInUserLanguage(int error) {
    const std::string english = SystemErrorText(error);
    return english.empty() ? english : Translate("SystemError", english.c_str());
}

std::string FillArguments(std::string_view text, std::initializer_list<std::string_view> args) {
    const std::vector<std::string_view> values(args);
    std::string filled;
    filled.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c != '%' || at + 1 == text.size()) {
            filled += c;
            continue;
        }
        const char next = text[at + 1];
        if (next == '%') {
            filled += '%';
            ++at;
        } else if (next >= '1' && next <= '9' && static_cast<std::size_t>(next - '1') < values.size()) {
            filled += values[static_cast<std::size_t>(next - '1')];
            ++at;
        } else {
            // Only the "%" is copied here and the next round copies what follows, so "%3" with two
            // arguments stays "%3".
            filled += c;
        }
    }
    return filled;
}

}  // namespace kestrov
