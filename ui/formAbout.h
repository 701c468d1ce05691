// The about box: the program's name and version, the support page, the
// support mail address and the home page. Lives while it is shown.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

namespace kestrov {

class Dialogs;

// "3  r0" for version 3.0.x: the major and minor numbers of the version;
// false when the version has no major number.
bool VersionText(const std::string& version, std::string& text);

class TfrmAbout : public QDialog {
public:
    TfrmAbout(Dialogs& dialogs, QWidget* parent = nullptr, std::string version = KestrovVersion());

    static std::string KestrovVersion();

    QLabel* Label10;  // "K", red
    QLabel* Label1;   // the rest of the name
    QLabel* Label2;   // "Version X" until shown
    QLabel* Label6;
    QLabel* Label8;   // the support page link
    QLabel* Label7;
    QLabel* Label9;   // the mail link
    QLabel* Image3;   // the home page banner
    QLabel* Image1;
    QLabel* Image2;
    QLabel* Image4;
    QLabel* Shape1;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QPushButton* Button1;

    void FormShow();
    void Label8Click();
    void Label9Click();
    void Image3Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Dialogs& dialogs_;
    std::string version_;
};

}  // namespace kestrov
