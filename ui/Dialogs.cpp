/*
 * Asks and informs the user through Qt's ready-made dialogs, and converts text and paths between
 * std::string and Qt's types. Displayed text passes through Text() and Utf8(), while Bytes() and
 * FromBytes() copy path bytes undecoded. The message boxes run their own event loop, so the caller
 * waits for the answer while other events are still handled. A chosen folder goes through
 * FileSystemPath() before it is returned.
 */
#include "ui/Dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

#include "app/batch/Translation.h"
#include "app/desktop/SettingsStore.h"
#include "ui/HelpWindow.h"

namespace kestrov {
namespace {

QMessageBox::Icon BoxIcon(Dialogs::Icon icon) {
    switch (icon) {
    case Dialogs::Icon::Question: return QMessageBox::Question;
    case Dialogs::Icon::Error: return QMessageBox::Critical;
    default: return QMessageBox::Information;
    }
}

}  // namespace

QString Text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

QByteArray Bytes(const std::string& path) {
    return QByteArray(path.data(), static_cast<qsizetype>(path.size()));
}

std::string FromBytes(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Decoding a name that is not valid UTF-8 loses its bytes, so encoding the shown text again names
// nothing on disk. Such a path is rebuilt part by part: for /music/X, "music" passes stat as it
// is, and only X is searched for in /music/.
std::string FileSystemPath(const QString& shown) {
    std::string direct = QFile::encodeName(shown).toStdString();
    struct stat info {};
    // Empty text returns here, which keeps a cancelled folder choice empty instead of turning it
    // into "/".
    if (direct.empty() || direct[0] != '/' || stat(direct.c_str(), &info) == 0) return direct;
    std::string resolved;
    for (const QString& part : shown.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        std::string bytes = QFile::encodeName(part).toStdString();
        const std::string folder = resolved.empty() ? "/" : resolved + "/";
        if (stat((folder + bytes).c_str(), &info) != 0) {
            if (DIR* dir = opendir(folder.c_str())) {
                while (const dirent* entry = readdir(dir)) {
                    // The first entry that decodes to the same text wins. Without a match the
                    // encoded bytes stay, so a folder that does not exist yet keeps its name.
                    if (QFile::decodeName(entry->d_name) == part) {
                        bytes = entry->d_name;
                        break;
                    }
                }
                closedir(dir);
            }
        }
        resolved += "/" + bytes;
    }
    return resolved.empty() ? "/" : resolved;
}

int TypeColumnWidth(const QFontMetrics& metrics) {
    int width = 110;
    // A widest description of 120 pixels gives 144; one of 80 gives 104, and the minimum of 110
    // holds.
    for (const char* extension : {".wav", ".mp3", ".wma", ".flac", ".ogg", ".opus", ".m4a", ".aiff"})
        width = std::max(width, metrics.horizontalAdvance(Text(FileTypeDescription(extension))) + 24);
    return width;
}

void QtDialogs::Inform(QWidget* owner, const std::string& text, Icon icon) {
    QMessageBox box(BoxIcon(icon), Text(kApplicationTitle), Text(text), QMessageBox::Ok, owner);
    // The end-of-run messages stay in front even when the window is behind others.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
}

bool QtDialogs::InformRunEnd(QWidget* owner, const std::string& text, const std::string& counts, bool offerFolder) {
    QMessageBox box(QMessageBox::Information, Text(kApplicationTitle), Text(text), QMessageBox::Ok, owner);
    box.setInformativeText(Text(counts));
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QPushButton* openFolder = offerFolder ? box.addButton(tr("Open Folder"), QMessageBox::ActionRole) : nullptr;
    // Enter dismisses the message; opening the folder takes a deliberate choice.
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    // The null test comes first because clickedButton() can be null too, and two nulls would
    // compare equal.
    return openFolder != nullptr && box.clickedButton() == openFolder;
}

bool QtDialogs::AskYesNo(QWidget* owner, const std::string& text, Icon icon) {
    QMessageBox box(BoxIcon(icon), Text(kApplicationTitle), Text(text), QMessageBox::Yes | QMessageBox::No, owner);
    // Escape counts as No, since that is the box's only rejecting button.
    return box.exec() == QMessageBox::Yes;
}

int QtDialogs::RunModal(QDialog& dialog) {
    return dialog.exec();
}

std::string QtDialogs::ChooseFolder(QWidget* owner, const std::string& title, const std::string& start) {
    return FileSystemPath(QFileDialog::getExistingDirectory(owner, Text(title), Text(start)));
}

void QtDialogs::OpenAddress(const std::string& address) {
    if (QDesktopServices::openUrl(QUrl(Text(address)))) return;
    Inform(QApplication::activeWindow(),
           FillArguments(Utf8(tr("No web browser or mail program could be started to open '%1'.")), {address}),
           Icon::Error);
}

void QtDialogs::OpenHelpPage(const std::string& path) {
    OpenLocalPage(path);
}

std::string QtDialogs::AskText(QWidget* owner, const std::string& title, const std::string& label,
                               const std::string& start) {
    bool accepted = false;
    const QString text =
        QInputDialog::getText(owner, Text(title), Text(label), QLineEdit::Normal, Text(start), &accepted);
    // Cancelling and accepting an empty field both return an empty string, so callers cannot tell
    // them apart.
    return accepted ? Utf8(text) : std::string();
}

}  // namespace kestrov
