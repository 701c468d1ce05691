#include "ui/UserLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/batch/Translation.h"
#include "app/desktop/SettingsStore.h"

namespace kestrov {
namespace {

// The shared texts of app/batch, answered from the installed catalogues.
bool TranslateShared(const char* context, const char* source, int count, std::string& text) {
    const QString translated = QCoreApplication::translate(context, source, nullptr, count);
    if (translated == QString::fromUtf8(source)) return false;
    text = translated.toStdString();
    return true;
}

// The first of the locale's languages (in the user's order) that the
// windows' catalogue has in folder; empty for English, which is the source.
QString CatalogueLanguage(const QLocale& locale, const QString& folder) {
    for (QString language : locale.uiLanguages()) {
        language.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (language == QLatin1String("C") || language.startsWith(QLatin1String("en"))) return {};
        // "kestrov_de_AT" is found as kestrov_de.qm where there is no kestrov_de_AT.qm.
        if (QTranslator().load(QStringLiteral("kestrov_") + language, folder)) return language;
    }
    return {};
}

}  // namespace

UserLanguage::UserLanguage(const QLocale& locale, std::string folder) {
    if (folder.empty()) folder = ProgramFolder() + "translations/";
    const QString catalogues = QString::fromStdString(folder);
    const QString language = CatalogueLanguage(locale, catalogues);
    if (language.isEmpty()) return;  // English, or a language the windows do not speak
    translated_ = Install(QStringLiteral("kestrov_") + language, catalogues);
    Install(QStringLiteral("kestrov-convert_") + language, catalogues);
    // Qt's own texts (the standard buttons), where Qt's catalogues are installed.
    Install(QStringLiteral("qtbase_") + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (translated_) UseTranslator(TranslateShared);
}

UserLanguage::~UserLanguage() {
    if (translated_) UseTranslator(nullptr);
    for (const auto& translator : translators_) QCoreApplication::removeTranslator(translator.get());
}

bool UserLanguage::Install(const QString& file, const QString& folder) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(file, folder) || !QCoreApplication::installTranslator(translator.get())) return false;
    translators_.push_back(std::move(translator));
    return true;
}

}  // namespace kestrov
