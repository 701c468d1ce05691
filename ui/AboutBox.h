// The about box: the program's name and version, the support page, the
// support mail address, the licence and the home page. Lives while it is shown.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

namespace kestrov {

class Dialogs;

// "3  r0" for version 3.0.x: the major and minor numbers of the version;
// false when the version has no major number.
bool VersionText(const std::string& version, std::string& text);

class AboutBox : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(AboutBox)

public:
    AboutBox(Dialogs& dialogs, QWidget* parent = nullptr, std::string version = KestrovVersion());

    static std::string KestrovVersion();

    QLabel* nameInitial;  // "K", red
    QLabel* nameRest;     // the rest of the name
    QLabel* versionLine;  // "Version X" until shown
    QLabel* supportCaption;
    QLabel* supportLink;  // the support page link
    QLabel* generalCaption;
    QLabel* mailLink;  // the mail link
    QLabel* licenceCaption;
    QLabel* licence;         // the programs' licence, as LICENSE and the package's copyright file
    QLabel* homePageBanner;  // the home page banner
    QLabel* windowSketch;
    QLabel* logo;
    QLabel* redRule;
    QLabel* blackRule;
    QLabel* copyright;
    QLabel* warranty;
    QLabel* credits;
    QPushButton* okButton;

    void ShowVersion();
    void OpenSupportPage();
    void WriteSupportMail();
    void OpenHomePage();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Dialogs& dialogs_;
    std::string version_;
};

}  // namespace kestrov
