// The windows in the user's language: the catalogue of the windows, the one
// of the texts both front ends share and Qt's own (standard buttons), chosen
// from the locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG as Qt reads them).
#pragma once

#include <QLocale>
#include <memory>
#include <string>
#include <vector>

class QTranslator;

namespace kestrov {

class UserLanguage {
public:
    // Installs the catalogues of locale found in folder (ProgramFolder()'s
    // translations/ when empty) and hands the shared texts to the same
    // catalogues; English, or a language without a catalogue, installs none.
    explicit UserLanguage(const QLocale& locale = QLocale(), std::string folder = std::string());
    // Removes them again: the texts are English from then on.
    ~UserLanguage();
    UserLanguage(const UserLanguage&) = delete;
    UserLanguage& operator=(const UserLanguage&) = delete;

    // Whether the windows' own catalogue was found for the locale.
    bool Translated() const { return translated_; }

private:
    bool Install(const QString& file, const QString& folder);

    std::vector<std::unique_ptr<QTranslator>> translators_;
    bool translated_ = false;
};

}  // namespace kestrov
