/*
 * Chooses a translation catalogue from the locale variables and connects it to the program's
 * texts. WantedLanguages orders the languages, CatalogueFile takes the first that has a file, and
 * SpeakUserLanguage loads that file through the Qt module. Texts then pass through
 * TranslateFromCatalogue to the module's function, so SpeakUserLanguage has to run before any text
 * that should appear translated.
 */
#include "cli/Language.h"

#include <algorithm>
#include <cstdlib>

#include "app/batch/QtModule.h"
#include "app/batch/Translation.h"
#include "app/desktop/SettingsStore.h"
#include "support/Paths.h"

namespace kestrov {

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    // A variable that is not set and one set to nothing are treated alike.
    return value ? value : "";
}

// "de_DE.UTF-8@euro" is "de_DE".
std::string WithoutCodeSet(const std::string& name) {
    return name.substr(0, name.find_first_of(".@"));
}

bool IsEnglish(const std::string& name) {
    return name == "C" || name == "POSIX" || name == "en" || name.rfind("en_", 0) == 0;
}

using CatalogueTranslator = bool (*)(const char*, const char*, int, std::string*);
// Set by SpeakUserLanguage after a catalogue has loaded; while it is null, TranslateFromCatalogue
// reports that it has no translation.
CatalogueTranslator catalogueTranslator = nullptr;

bool TranslateFromCatalogue(const char* context, const char* source, int count, std::string& text) {
    return catalogueTranslator && catalogueTranslator(context, source, count, &text);
}

}  // namespace

LocaleVariables LocaleFromEnvironment() {
    return {Variable("LANGUAGE"), Variable("LC_ALL"), Variable("LC_MESSAGES"), Variable("LANG")};
}

// The first non-empty of all, messages and lang decides. If it is empty, "C" or "POSIX", the
// language list is ignored as well.
std::vector<std::string> WantedLanguages(const LocaleVariables& locale) {
    const std::string& chosen = !locale.all.empty() ? locale.all
        : !locale.messages.empty()                  ? locale.messages
                                                    : locale.lang;
    const std::string messages = WithoutCodeSet(chosen);
    std::vector<std::string> names;
    if (messages.empty() || messages == "C" || messages == "POSIX") return names;
    std::vector<std::string> candidates;
    for (std::size_t start = 0; start < locale.language.size();) {
        // Without a further colon the entry runs to the end of the text, and start then lands past
        // it and ends the loop. Empty entries are dropped.
        const std::size_t colon = std::min(locale.language.find(':', start), locale.language.size());
        if (colon > start) candidates.push_back(WithoutCodeSet(locale.language.substr(start, colon - start)));
        start = colon + 1;
    }
    candidates.push_back(messages);
    for (const std::string& candidate : candidates) {
        if (candidate.empty()) continue;
        // English is the program's own: a later language does not replace it.
        if (IsEnglish(candidate)) break;
        names.push_back(candidate);
        const std::size_t territory = candidate.find('_');
        // The territory form is tried first: "pt_BR" gives "pt_BR", then "pt".
        if (territory != std::string::npos) names.push_back(candidate.substr(0, territory));
    }
    return names;
}

std::string CatalogueFile(const LocaleVariables& locale, const std::string& folder) {
    for (const std::string& name : WantedLanguages(locale)) {
        const std::string path = folder + "kestrov-convert_" + name + ".qm";
        bool isFolder = false;
        if (PathExists(path, &isFolder) && !isFolder) return path;
    }
    return {};
}

std::string CatalogueFolder() {
    return ProgramFolder() + "translations/";
}

bool SpeakUserLanguage() {
    const LocaleVariables locale = LocaleFromEnvironment();
    // English is the program's own: no catalogue to look for, nor the program's folder.
    if (WantedLanguages(locale).empty()) return true;
    const std::string catalogue = CatalogueFile(locale, CatalogueFolder());
    // Having no catalogue for the language is no failure; false is kept for one that was found but
    // could not be put to use.
    if (catalogue.empty()) return true;
    using LoadEntry = bool (*)(const char* path);
    const auto load = reinterpret_cast<LoadEntry>(QtModuleEntry("KestrovLoadCatalogue"));
    const auto translate = reinterpret_cast<CatalogueTranslator>(QtModuleEntry("KestrovTranslate"));
    if (!load || !translate || !load(catalogue.c_str())) return false;
    // Stored before UseTranslator, so that the function installed there already has something to
    // call.
    catalogueTranslator = translate;
    UseTranslator(TranslateFromCatalogue);
    return true;
}

}  // namespace kestrov
