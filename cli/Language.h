// The language kestrov-convert speaks: the user's, found as gettext finds it,
// when a catalogue of it is installed; English otherwise, which needs no Qt.
#pragma once

#include <string>
#include <vector>

namespace kestrov {

// The environment's say: LANGUAGE, LC_ALL, LC_MESSAGES and LANG.
struct LocaleVariables {
    std::string language;
    std::string all;
    std::string messages;
    std::string lang;
};

LocaleVariables LocaleFromEnvironment();

// The catalogue names to try, best first ("de_DE", "de", "fr"); empty when
// the user reads English ("C", "POSIX", "en_GB" come first). LANGUAGE's list
// counts only when the locale is not C, as with gettext.
std::vector<std::string> WantedLanguages(const LocaleVariables& locale);

// The first of folder + "kestrov-convert_<name>.qm" that exists for the wanted
// languages; empty for English or when none is installed.
std::string CatalogueFile(const LocaleVariables& locale, const std::string& folder);

// Where the catalogues are: beside the program in the build tree,
// PREFIX/share/kestrov/translations/ when installed. Ends in "/".
std::string CatalogueFolder();

// Installs the translator of the user's language for the process. Only when
// its catalogue exists does this load the Qt module; false when it could not.
bool SpeakUserLanguage();

}  // namespace kestrov
