// The error report shown at the end of a run that met problems: one line
// per problem, in the order the run met them.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kestrov {

class TfrmConvertErr : public QDialog {
public:
    explicit TfrmConvertErr(QWidget* parent = nullptr);

    void Clear();
    void AddProblemLine(const std::string& line);
    bool HoldsText() const;
    std::string ReportText() const;

    QLabel* Image1;
    QLabel* Label1;
    QPlainTextEdit* RichEdit1;
    QPushButton* Button1;  // "&Ok"
};

}  // namespace kestrov
