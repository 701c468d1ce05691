// The error report shown at the end of a run that met problems: one line
// per problem, in the order the run met them.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kestrov {

class ErrorReportWindow : public QDialog {
public:
    explicit ErrorReportWindow(QWidget* parent = nullptr);

    void Clear();
    void AddProblemLine(const std::string& line);
    bool HoldsText() const;
    std::string ReportText() const;

    QLabel* warningIcon;
    QLabel* explanation;
    QPlainTextEdit* report;
    QPushButton* okButton;  // "&Ok"
};

}  // namespace kestrov
