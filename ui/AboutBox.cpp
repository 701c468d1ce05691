/*
 * Builds the about dialog once, in the constructor, and writes the version number into it each
 * time the program shows it. The links are ordinary labels: the dialog is their event filter and
 * turns a left button release into a call that hands an address to Dialogs. The addresses come
 * from the functions of ui/Addresses.h. The mail label, the banner and its tooltip take theirs at
 * construction, while a click asks for the address again.
 */
#include "ui/AboutBox.h"

#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "ui/Addresses.h"
#include "ui/Dialogs.h"
#include "ui/Pictures.h"

#ifndef KESTROV_VERSION
#define KESTROV_VERSION ""
#endif

namespace kestrov {
namespace {

// Gives a label the look of a link and nothing more. The click comes from the event filter that
// the constructor installs, so a new link needs an entry there and a case in eventFilter as well.
QLabel* LinkLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(palette);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

// Reads decimal digits from at onward and leaves at behind the last digit taken. It stops after
// five digits, so value is at most 99999 and cannot overflow: "123456" gives 12345 with at on the
// 6. Without a digit it returns false, with value 0 and at unmoved.
bool Number(const std::string& text, std::size_t& at, int& value) {
    const std::size_t start = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 5)
        value = value * 10 + (text[at++] - '0');
    return at > start;
}

}  // namespace

// "3.12.7" gives "3  r12": what follows the minor number is not looked at. On false, text keeps
// what it held.
bool VersionText(const std::string& version, std::string& text) {
    std::size_t at = 0;
    int major = 0;
    int minor = 0;
    if (!Number(version, at, major)) return false;
    if (at < version.size() && version[at] == '.') {
        ++at;
        // The result can be ignored because Number sets minor to 0 when no digit follows, so "3."
        // reads as "3  r0", the same as "3".
        Number(version, at, minor);
    }
    text = std::to_string(major) + "  r" + std::to_string(minor);
    return true;
}

std::string AboutBox::KestrovVersion() {
    return KESTROV_VERSION;
}

// The dialogs object is kept by reference and must outlive the box. The widgets have the box as
// parent, so Qt deletes them with it.
AboutBox::AboutBox(Dialogs& dialogs, QWidget* parent, std::string version)
    : QDialog(parent), dialogs_(dialogs), version_(std::move(version)) {
    setWindowTitle(tr("About Kestrov"));

    QFont nameFont(QStringLiteral("Times New Roman"));
    nameFont.setPixelSize(24);
    nameFont.setBold(true);
    nameFont.setItalic(true);
    // The name is split over two labels so that its first letter can have a colour of its own; the
    // zero spacing of their row lets them read as one word.
    nameInitial = new QLabel(QStringLiteral("K"), this);
    nameInitial->setFont(nameFont);
    QPalette red = nameInitial->palette();
    red.setColor(QPalette::WindowText, QColor(0xc0, 0x10, 0x10));
    nameInitial->setPalette(red);
    nameRest = new QLabel(QStringLiteral("estrov Dizaz Oduzorizi"), this);
    nameRest->setFont(nameFont);
    versionLine = new QLabel(tr("Version X"), this);

    logo = new QLabel(this);
    logo->setPixmap(picture::Logo(32));
    redRule = new QLabel(this);
    redRule->setPixmap(picture::Rule(200, 2, QColor(0xc0, 0x10, 0x10)));
    blackRule = new QLabel(this);
    blackRule->setPixmap(picture::Rule(41, 2, Qt::black));

    supportCaption = new QLabel(tr("Support:"), this);
    supportLink = LinkLabel(tr("XRQ Support Page"), this);
    generalCaption = new QLabel(tr("General:"), this);
    mailLink = LinkLabel(Text(SupportMailAddress()), this);
    licenceCaption = new QLabel(tr("Licence:"), this);
    licence = new QLabel(tr("GNU GPL version 3 or later"), this);
    homePageBanner = new QLabel(this);
    homePageBanner->setPixmap(picture::AddressBanner(Text(HomePageAddress()), 203, 26));
    homePageBanner->setCursor(Qt::PointingHandCursor);
    homePageBanner->setToolTip(Text(HomePageAddress()));
    windowSketch = new QLabel(this);
    windowSketch->setPixmap(picture::MainWindowSketch(129, 116));

    copyright = new QLabel(tr("Copyright \u00a9 Ostrana. All rights reserved."), this);
    warranty = new QLabel(tr("This program is provided as it is, without warranty of any kind."), this);
    credits = new QLabel(tr("MP3 by LAME and libmpg123, WMA by FFmpeg."), this);
    for (QLabel* notice : {copyright, warranty, credits}) notice->setWordWrap(true);

    okButton = new QPushButton(tr("&Ok"), this);
    okButton->setDefault(true);

    auto* name = new QHBoxLayout;
    name->setSpacing(0);
    name->addWidget(logo);
    name->addSpacing(8);
    name->addWidget(nameInitial);
    name->addWidget(nameRest);
    name->addStretch(1);
    auto* rules = new QHBoxLayout;
    rules->addWidget(blackRule);
    rules->addWidget(redRule);
    rules->addStretch(1);

    auto* links = new QGridLayout;
    links->addWidget(supportCaption, 0, 0);
    links->addWidget(supportLink, 0, 1);
    links->addWidget(generalCaption, 1, 0);
    links->addWidget(mailLink, 1, 1);
    links->addWidget(licenceCaption, 2, 0);
    links->addWidget(licence, 2, 1);
    links->setColumnStretch(1, 1);
    auto* linksColumn = new QVBoxLayout;
    linksColumn->addWidget(versionLine);
    linksColumn->addSpacing(6);
    linksColumn->addLayout(links);
    linksColumn->addStretch(1);
    linksColumn->addWidget(homePageBanner);
    auto* middle = new QHBoxLayout;
    middle->addLayout(linksColumn, 1);
    middle->addWidget(windowSketch, 0, Qt::AlignTop);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(name);
    layout->addLayout(rules);
    layout->addSpacing(6);
    layout->addLayout(middle);
    layout->addSpacing(6);
    layout->addWidget(copyright);
    layout->addWidget(warranty);
    layout->addWidget(credits);
    layout->addLayout(buttons);
    // The dialog takes the size its layout asks for, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(333);

    for (QLabel* clickable : {supportLink, mailLink, homePageBanner}) clickable->installEventFilter(this);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
}

// When the version has no leading number the label keeps the text it had.
void AboutBox::ShowVersion() {
    std::string text;
    if (VersionText(version_, text)) versionLine->setText(tr("Version %1").arg(Text(text)));
}

void AboutBox::showEvent(QShowEvent* event) {
    // A spontaneous show event comes from the window system, for example when a minimised window
    // is restored; the text is already in place then.
    if (!event->spontaneous()) ShowVersion();
    QDialog::showEvent(event);
}

void AboutBox::OpenSupportPage() {
    dialogs_.OpenAddress(SupportPageAddress());
}
void AboutBox::WriteSupportMail() {
    dialogs_.OpenAddress("mailto:" + SupportMailAddress());
}
void AboutBox::OpenHomePage() {
    dialogs_.OpenAddress(HomePageAddress());
}

// The type is tested before the cast, since just the mouse events are QMouseEvent objects. The
// event then goes on to the base class, so the label's own handling is not cut off by a click.
bool AboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == supportLink) OpenSupportPage();
        if (watched == mailLink) WriteSupportMail();
        if (watched == homePageBanner) OpenHomePage();
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kestrov
