/*
 * Turns settings into typed reads and writes on one INI file, words file types for display, and
 * decides which help page a start opens. Each read, write or presence test builds its own
 * SettingsKey, so calls share no state but the file itself. Numbers travel as decimal text, and
 * texts as strings or, failing that, raw bytes. The help logic rests on the presence test alone,
 * not on stored values.
 */
#include "app/desktop/SettingsStore.h"

#include <QMimeDatabase>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <cctype>
#include <cstdlib>

#include "app/batch/Translation.h"
#include "support/Library.h"
#include "support/Paths.h"

namespace kestrov {

namespace {

QString ToQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToStdString(const QString& text) {
    return text.toUtf8().toStdString();
}

// One open of the settings file, closed (and written) by its destructor.
class SettingsKey {
public:
    SettingsKey() : settings_(ToQString(SettingsFilePath()), QSettings::IniFormat) {}
    QSettings& operator*() { return settings_; }
    QSettings* operator->() { return &settings_; }

private:
    QSettings settings_;
};

}  // namespace

std::uint32_t ReadSettingNumber(const std::string& valueName) {
    SettingsKey key;
    const QVariant value = key->value(ToQString(valueName));
    if (value.typeId() != QMetaType::QString) return 0;  // missing, a list or a byte array
    bool ok = false;
    const qlonglong number = value.toString().toLongLong(&ok, 10);
    // The range test comes before the narrowing cast: without it 4294967297 would wrap round and
    // read as 1.
    if (!ok || number < -2147483648LL || number > 4294967295LL) return 0;
    return static_cast<std::uint32_t>(number);
}

void WriteSettingNumber(const std::string& valueName, std::uint32_t value) {
    SettingsKey key;
    // Written as text because ReadSettingNumber turns down every variant that is not a QString.
    key->setValue(ToQString(valueName), QString::number(value));
}

std::string ReadSettingText(const std::string& valueName) {
    SettingsKey key;
    const QVariant value = key->value(ToQString(valueName));
    std::string text;
    if (value.typeId() == QMetaType::QByteArray) {
        text = value.toByteArray().toStdString();
    } else if (value.typeId() == QMetaType::QStringList) {
        text = ToStdString(value.toStringList().join(QStringLiteral(", ")));  // a hand-edited a, b
    } else if (value.canConvert<QString>()) {
        text = ToStdString(value.toString());
    }
    if (PathTooLong(text)) text.clear();
    return text;
}

void WriteSettingText(const std::string& valueName, const std::string& text) {
    SettingsKey key;
    const QString unicode = ToQString(text);
    // Decoding replaces invalid bytes, so a lone 0xFF comes back as the three bytes of U+FFFD and
    // the comparison fails. Only text that survives the round trip is stored as a string.
    if (unicode.toUtf8().toStdString() == text) {
        key->setValue(ToQString(valueName), unicode);
    } else {
        // Not UTF-8: stored as raw bytes so that the folder still names itself.
        key->setValue(ToQString(valueName), QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    }
}

bool SettingExists(const std::string& valueName) {
    SettingsKey key;
    return key->contains(ToQString(valueName));
}

std::string FileTypeDescription(const std::string& extension) {
    if (!extension.empty()) {
        const QMimeDatabase database;
        // MatchExtension looks at the name alone, so the made-up file "x.mp3" need not exist.
        const QMimeType type = database.mimeTypeForFile(ToQString("x" + extension), QMimeDatabase::MatchExtension);
        if (type.isValid() && !type.isDefault()) {
            const std::string comment = ToStdString(type.comment());
            if (!comment.empty()) return comment;
        }
    }
    if (extension.size() < 2) return Translate("SettingsStore", "File");
    std::string made = extension.substr(1);
    for (char& c : made) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // With no match, ".xyz" becomes "XYZ" and then "XYZ File"; a lone "." has already returned
    // "File".
    return FillArguments(Translate("SettingsStore", "%1 File"), {made});
}

void ShowFirstRunHelp(PageOpener& opener) {
    if (!SettingExists(setting::kShownConvHelp)) {
        WriteSettingNumber(setting::kShownConvHelp, 0);
        // Setting both markers here keeps a new user from getting the version-changes page on the
        // second start.
        WriteSettingNumber(setting::kShownConvVerChgs, 0);
        opener.OpenPage(ProgramFolder() + kHelpPage);
    } else if (!SettingExists(setting::kShownConvVerChgs)) {
        WriteSettingNumber(setting::kShownConvVerChgs, 0);
        opener.OpenPage(ProgramFolder() + kVersionChangesPage);
    }
}

}  // namespace kestrov
