#include "ui/Dialogs.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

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

QString Text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

QByteArray Bytes(const std::string& path) { return QByteArray(path.data(), static_cast<qsizetype>(path.size())); }

std::string FromBytes(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void QtDialogs::Inform(QWidget* owner, const std::string& text, Icon icon) {
    QMessageBox box(BoxIcon(icon), Text(kApplicationTitle), Text(text), QMessageBox::Ok, owner);
    // The end-of-run messages stay in front even when the window is behind others.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
}

bool QtDialogs::AskYesNo(QWidget* owner, const std::string& text, Icon icon) {
    QMessageBox box(BoxIcon(icon), Text(kApplicationTitle), Text(text), QMessageBox::Yes | QMessageBox::No, owner);
    return box.exec() == QMessageBox::Yes;
}

int QtDialogs::RunModal(QDialog& dialog) { return dialog.exec(); }

std::string QtDialogs::ChooseFolder(QWidget* owner, const std::string& title, const std::string& start) {
    return Utf8(QFileDialog::getExistingDirectory(owner, Text(title), Text(start)));
}

void QtDialogs::OpenAddress(const std::string& address) {
    // A page that cannot be opened fails silently.
    QDesktopServices::openUrl(QUrl(Text(address)));
}

}  // namespace kestrov
