/*
 * Collects problem lines in a text area and hands them back as one string. The text area is the
 * only store: appending writes to it, and both the emptiness test and the report read from it.
 * Showing or closing the dialog does not empty it, so a caller that reuses it clears it first.
 */
#include "ui/frmErrors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Dialogs.h"
#include "ui/Pictures.h"

namespace kestrov {

TfrmConvertErr::TfrmConvertErr(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Kestrov Dizaz Oduzorizi - Conversion Complete"));
    Image1 = new QLabel(this);
    Image1->setPixmap(picture::WarningTriangle(32));
    Image1->setFixedSize(32, 32);
    Label1 = new QLabel(
        QStringLiteral("All files have now been converted, however the following problems were encountered:"), this);
    Label1->setWordWrap(true);
    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    RichEdit1->setMinimumSize(441, 153);
    Button1 = new QPushButton(QStringLiteral("&Ok"), this);
    Button1->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addWidget(Label1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(RichEdit1, 1);
    layout->addLayout(buttons);
    resize(524, 261);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmConvertErr::Clear() { RichEdit1->clear(); }

// Each call starts a new paragraph, so the line needs no newline at its end.
void TfrmConvertErr::AddProblemLine(const std::string& line) { RichEdit1->appendPlainText(Text(line)); }

bool TfrmConvertErr::HoldsText() const { return !RichEdit1->document()->isEmpty(); }

// Paragraphs come back joined by a newline, with none after the last.
std::string TfrmConvertErr::ReportText() const { return Utf8(RichEdit1->toPlainText()); }

}  // namespace kestrov
