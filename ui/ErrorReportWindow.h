// The error report shown at the end of a run that met problems: one line
// per problem, in the order the run met them.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kestrov {

class ErrorReportWindow : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(ErrorReportWindow)

public:
    explicit ErrorReportWindow(QWidget* parent = nullptr);

    void Clear();
    void AddProblemLine(const std::string& line);
    bool HoldsText() const;
    std::string ReportText() const;
    // Beside OK: the run's counts, and "Open Folder" when open is given.
    void ShowRunEnd(const std::string& counts, std::function<void()> open);

    QLabel* warningIcon;
    QLabel* explanation;
    QPlainTextEdit* report;
    QPushButton* okButton;  // "&Ok"
    QLabel* runCounts;
    QPushButton* openFolderButton;

private:
    std::function<void()> openFolder_;
};

}  // namespace kestrov
