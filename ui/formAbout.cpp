/*
 * Shows the program's name, version and notices, with three labels that open an address when
 * clicked. Those labels are plain QLabels, which have no click signal, so the dialog installs
 * itself as their event filter and turns a left-button release into the matching click method.
 * Each of these passes its address to Dialogs::OpenAddress. The version caption is built as a
 * placeholder and filled in when the program shows the box.
 */
#include "ui/formAbout.h"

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
// Used only when the build has not defined the version itself, so that KestrovVersion compiles
// either way.
#define KESTROV_VERSION ""
#endif

namespace kestrov {
namespace {

// Only looks like a link: the text holds no anchor, so a click does nothing until the dialog's
// event filter is installed on the label. Font and palette are changed as copies and set back,
// because the getters give read-only access.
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

// Reads digits from at and leaves at on the first character not taken. It stops after five digits,
// so value is at most 99999 and cannot overflow: "123456" gives 12345 and leaves the "6". Without
// a digit it returns false, with value 0 and at unmoved.
bool Number(const std::string& text, std::size_t& at, int& value) {
    const std::size_t start = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 5)
        value = value * 10 + (text[at++] - '0');
    return at > start;
}

}  // namespace

// Takes the first two numbers and ignores what follows: "3.2.1" becomes "3  r2" and "4" becomes "4
// r0". On false, text is left as it was.
bool VersionText(const std::string& version, std::string& text) {
    std::size_t at = 0;
    int major = 0;
    int minor = 0;
    if (!Number(version, at, major)) return false;
    if (at < version.size() && version[at] == '.') {
        ++at;
        // The result is not needed, because a dot without digits after it leaves minor at 0: "3.x"
        // gives "3  r0".
        Number(version, at, minor);
    }
    text = std::to_string(major) + "  r" + std::to_string(minor);
    return true;
}

std::string TfrmAbout::KestrovVersion() { return KESTROV_VERSION; }

// dialogs is kept as a reference and used by the click methods, so it must outlive this box.
TfrmAbout::TfrmAbout(Dialogs& dialogs, QWidget* parent, std::string version)
    : QDialog(parent), dialogs_(dialogs), version_(std::move(version)) {
    setWindowTitle(QStringLiteral("About Kestrov"));

    QFont nameFont(QStringLiteral("Times New Roman"));
    nameFont.setPixelSize(24);
    nameFont.setBold(true);
    nameFont.setItalic(true);
    // The first letter is a label of its own so that it can have its own colour; the row's zero
    // spacing joins it to the rest of the name.
    Label10 = new QLabel(QStringLiteral("K"), this);
    Label10->setFont(nameFont);
    QPalette red = Label10->palette();
    red.setColor(QPalette::WindowText, QColor(0xc0, 0x10, 0x10));
    Label10->setPalette(red);
    Label1 = new QLabel(QStringLiteral("estrov Dizaz Oduzorizi"), this);
    Label1->setFont(nameFont);
    Label2 = new QLabel(QStringLiteral("Version X"), this);

    Image2 = new QLabel(this);
    Image2->setPixmap(picture::Logo(32));
    Image4 = new QLabel(this);
    Image4->setPixmap(picture::Rule(200, 2, QColor(0xc0, 0x10, 0x10)));
    Shape1 = new QLabel(this);
    Shape1->setPixmap(picture::Rule(41, 2, Qt::black));

    Label6 = new QLabel(QStringLiteral("Support:"), this);
    Label8 = LinkLabel(QStringLiteral("XRQ Support Page"), this);
    Label7 = new QLabel(QStringLiteral("General:"), this);
    Label9 = LinkLabel(Text(SupportMailAddress()), this);
    Image3 = new QLabel(this);
    Image3->setPixmap(picture::AddressBanner(Text(HomePageAddress()), 203, 26));
    Image3->setCursor(Qt::PointingHandCursor);
    // The banner is a picture, so the tool tip gives the address as text.
    Image3->setToolTip(Text(HomePageAddress()));
    Image1 = new QLabel(this);
    Image1->setPixmap(picture::MainWindowSketch(129, 116));

    Label3 = new QLabel(QStringLiteral("Copyright \u00a9 Ostrana. All rights reserved."), this);
    Label4 = new QLabel(QStringLiteral("This program is provided as it is, without warranty of any kind."), this);
    Label5 = new QLabel(QStringLiteral("MP3 by LAME and libmpg123, WMA by FFmpeg."), this);
    for (QLabel* notice : {Label3, Label4, Label5}) notice->setWordWrap(true);

    Button1 = new QPushButton(QStringLiteral("&Ok"), this);
    Button1->setDefault(true);

    auto* name = new QHBoxLayout;
    name->setSpacing(0);
    name->addWidget(Image2);
    name->addSpacing(8);
    name->addWidget(Label10);
    name->addWidget(Label1);
    name->addStretch(1);
    auto* rules = new QHBoxLayout;
    rules->addWidget(Shape1);
    rules->addWidget(Image4);
    rules->addStretch(1);

    auto* links = new QGridLayout;
    links->addWidget(Label6, 0, 0);
    links->addWidget(Label8, 0, 1);
    links->addWidget(Label7, 1, 0);
    links->addWidget(Label9, 1, 1);
    links->setColumnStretch(1, 1);
    auto* linksColumn = new QVBoxLayout;
    linksColumn->addWidget(Label2);
    linksColumn->addSpacing(6);
    linksColumn->addLayout(links);
    linksColumn->addStretch(1);
    linksColumn->addWidget(Image3);
    auto* middle = new QHBoxLayout;
    middle->addLayout(linksColumn, 1);
    middle->addWidget(Image1, 0, Qt::AlignTop);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(name);
    layout->addLayout(rules);
    layout->addSpacing(6);
    layout->addLayout(middle);
    layout->addSpacing(6);
    layout->addWidget(Label3);
    layout->addWidget(Label4);
    layout->addWidget(Label5);
    layout->addLayout(buttons);
    // The layout fixes the dialog to its size hint, so the user cannot resize it and it follows
    // the font size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(333);

    // The filter goes on the clickable labels alone. They are children of the dialog, so they do
    // not outlive the filter object.
    for (QLabel* clickable : {Label8, Label9, Image3}) clickable->installEventFilter(this);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

// A version without a leading number leaves the placeholder caption in place.
void TfrmAbout::FormShow() {
    std::string text;
    if (VersionText(version_, text)) Label2->setText(Text("Version " + text));
}

void TfrmAbout::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; the caption is already set then.
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

void TfrmAbout::Label8Click() { dialogs_.OpenAddress(SupportPageAddress()); }
// The mailto: scheme makes this address open in a mail program rather than a browser.
void TfrmAbout::Label9Click() { dialogs_.OpenAddress("mailto:" + SupportMailAddress()); }
void TfrmAbout::Image3Click() { dialogs_.OpenAddress(HomePageAddress()); }

// Acts on the release of the left button, and other buttons do nothing. The event is not
// swallowed: it goes on to the base class, so the label still handles it as usual.
bool TfrmAbout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Label8) Label8Click();
        if (watched == Label9) Label9Click();
        if (watched == Image3) Image3Click();
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kestrov
