// Everything a window asks of the user or hands to the desktop: message
// boxes, modal dialogs, the folder browser and opening addresses. The windows
// reach the user only through this interface, so that tests can answer in
// place of a user.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <string>

#include "app/desktop/ConversionView.h"

class QDialog;
class QFontMetrics;
class QWidget;

namespace kestrov {

class Dialogs {
public:
    enum class Icon { Information, Question, Error };

    virtual ~Dialogs() = default;
    // A message with an OK button.
    virtual void Inform(QWidget* owner, const std::string& text, Icon icon) = 0;
    // The end of a run: its message, the rows' counts below it, and beside OK
    // "Open Folder" where offered; true when the user chose that.
    virtual bool InformRunEnd(QWidget* owner, const std::string& text, const std::string& counts, bool offerFolder) {
        (void)counts;
        (void)offerFolder;
        Inform(owner, text, Icon::Information);
        return false;
    }
    // A Yes/No question; true on Yes.
    virtual bool AskYesNo(QWidget* owner, const std::string& text, Icon icon) = 0;
    // Shows the dialog modally; its result (QDialog::Accepted or Rejected).
    virtual int RunModal(QDialog& dialog) = 0;
    // A folder picked by the user, or empty when cancelled.
    virtual std::string ChooseFolder(QWidget* owner, const std::string& title, const std::string& start) = 0;
    // A web page or a "mailto:" address, opened by the desktop.
    virtual void OpenAddress(const std::string& address) = 0;
    // A help page (a local path): in the browser, else in a window of our own.
    virtual void OpenHelpPage(const std::string& path) { OpenAddress(path); }
    // A line the user typed into a box that first holds start; empty when
    // cancelled, as it is where no user can answer.
    virtual std::string AskText(QWidget* owner, const std::string& title, const std::string& label,
                                const std::string& start) {
        (void)owner;
        (void)title;
        (void)label;
        (void)start;
        return {};
    }
};

// Real boxes and dialogs.
class QtDialogs : public Dialogs {
    Q_DECLARE_TR_FUNCTIONS(QtDialogs)

public:
    void Inform(QWidget* owner, const std::string& text, Icon icon) override;
    bool InformRunEnd(QWidget* owner, const std::string& text, const std::string& counts, bool offerFolder) override;
    bool AskYesNo(QWidget* owner, const std::string& text, Icon icon) override;
    int RunModal(QDialog& dialog) override;
    std::string ChooseFolder(QWidget* owner, const std::string& title, const std::string& start) override;
    void OpenAddress(const std::string& address) override;
    void OpenHelpPage(const std::string& path) override;
    std::string AskText(QWidget* owner, const std::string& title, const std::string& label,
                        const std::string& start) override;
};

// Texts: our strings are UTF-8 bytes.
QString Text(const std::string& utf8);
std::string Utf8(const QString& text);
// Paths kept in a control's data as the file system's own bytes, so that a
// name that is not valid UTF-8 comes back unchanged.
QByteArray Bytes(const std::string& path);
std::string FromBytes(const QByteArray& bytes);
// A path as a Qt dialog shows it, back as the file system's bytes: a name
// that is not valid UTF-8 comes back from Qt with replacement characters, so
// such a part is looked up among its folder's entries.
std::string FileSystemPath(const QString& shown);
// Wide enough for the desktop's type names of the three source types
// ("WMA audio file" or longer), at least 110 pixels.
int TypeColumnWidth(const QFontMetrics& metrics);

}  // namespace kestrov
