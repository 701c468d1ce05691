/*
 * Builds a dialog that gathers a run's problem lines in a text box, with the run's counts and an
 * optional folder button below. The window can serve one run after another: Clear empties it,
 * AddProblemLine appends, and ShowRunEnd sets the counts and the folder action together. Strings
 * arrive and leave as UTF-8 and are converted here.
 */
#include "ui/ErrorReportWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/batch/RunOutcome.h"
#include "app/batch/Translation.h"
#include "ui/Dialogs.h"
#include "ui/Pictures.h"

namespace kestrov {

ErrorReportWindow::ErrorReportWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Kestrov Dizaz Oduzorizi - Conversion Complete"));
    warningIcon = new QLabel(this);
    warningIcon->setPixmap(picture::WarningTriangle(32));
    warningIcon->setFixedSize(32, 32);
    explanation = new QLabel(Text(Translate("RunOutcome", kProblemsHeadingText)), this);
    explanation->setWordWrap(true);
    report = new QPlainTextEdit(this);
    report->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    report->setMinimumSize(441, 153);
    okButton = new QPushButton(tr("&Ok"), this);
    okButton->setDefault(true);
    runCounts = new QLabel(this);
    openFolderButton = new QPushButton(tr("Open Folder"), this);
    openFolderButton->hide();

    auto* top = new QHBoxLayout;
    top->addWidget(warningIcon, 0, Qt::AlignTop);
    top->addWidget(explanation, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(runCounts);
    buttons->addStretch(1);
    buttons->addWidget(openFolderButton);
    buttons->addWidget(okButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(report, 1);
    layout->addLayout(buttons);
    resize(524, 261);

    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    // openFolder_ is read at the moment of the click, so this one connection serves whatever
    // function ShowRunEnd stored last. The button itself does not close the dialog.
    connect(openFolderButton, &QPushButton::clicked, this, [this] {
        if (openFolder_) openFolder_();
    });
}

void ErrorReportWindow::Clear() {
    report->clear();
    // The empty function also drops the previous run's callback and hides its button.
    ShowRunEnd({}, {});
}

void ErrorReportWindow::ShowRunEnd(const std::string& counts, std::function<void()> open) {
    runCounts->setText(Text(counts));
    openFolder_ = std::move(open);
    openFolderButton->setVisible(static_cast<bool>(openFolder_));
}

void ErrorReportWindow::AddProblemLine(const std::string& line) {
    // appendPlainText starts a new paragraph, so line needs no newline at its end.
    report->appendPlainText(Text(line));
}

bool ErrorReportWindow::HoldsText() const {
    return !report->document()->isEmpty();
}

std::string ErrorReportWindow::ReportText() const {
    return Utf8(report->toPlainText());
}

}  // namespace kestrov
