// The user's language for the texts both front ends show. The windows and
// kestrov-convert install a translator at start; until then, and for a text a
// catalogue does not hold, the English source text is the text.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Marks a text for the catalogue where it is written (a table's row) and
// leaves it as it is; Translate() looks it up where it is shown.
#define KESTROV_TRANSLATE_NOOP(context, text) text
// The same for a text with plural forms, shown with a count ("%n").
#define KESTROV_TRANSLATE_N_NOOP(context, text) text

namespace kestrov {

// Puts the text of (context, source) in the user's language, UTF-8, into
// text; false when the catalogue holds none. count picks a plural form (-1:
// none) and stands for "%n" in the text.
using TranslatorFunction = bool (*)(const char* context, const char* source, int count, std::string& text);

// Installs the translator for the process (null: English). Called once at
// start, before any thread that shows text runs.
void UseTranslator(TranslatorFunction translator);

// The text in the user's language, or source itself; with a count, "%n" in
// either is the count.
std::string Translate(const char* context, const char* source, int count = -1);

// What the system said of an errno value ("permission denied"), in the
// user's language where the catalogue has it.
std::string SystemErrorInUserLanguage(int error);

// text with %1…%9 replaced by args in order; "%%" stays one "%". A number
// without an argument is left as it stands.
std::string FillArguments(std::string_view text, std::initializer_list<std::string_view> args);

}  // namespace kestrov
