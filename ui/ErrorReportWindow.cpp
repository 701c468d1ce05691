#include "ui/ErrorReportWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/batch/RunOutcome.h"
#include "ui/Dialogs.h"
#include "ui/Pictures.h"

namespace kestrov {

ErrorReportWindow::ErrorReportWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Kestrov Dizaz Oduzorizi - Conversion Complete"));
    warningIcon = new QLabel(this);
    warningIcon->setPixmap(picture::WarningTriangle(32));
    warningIcon->setFixedSize(32, 32);
    explanation = new QLabel(Text(kProblemsHeadingText), this);
    explanation->setWordWrap(true);
    report = new QPlainTextEdit(this);
    report->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    report->setMinimumSize(441, 153);
    okButton = new QPushButton(QStringLiteral("&Ok"), this);
    okButton->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(warningIcon, 0, Qt::AlignTop);
    top->addWidget(explanation, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(report, 1);
    layout->addLayout(buttons);
    resize(524, 261);

    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
}

void ErrorReportWindow::Clear() {
    report->clear();
}

void ErrorReportWindow::AddProblemLine(const std::string& line) {
    report->appendPlainText(Text(line));
}

bool ErrorReportWindow::HoldsText() const {
    return !report->document()->isEmpty();
}

std::string ErrorReportWindow::ReportText() const {
    return Utf8(report->toPlainText());
}

}  // namespace kestrov
