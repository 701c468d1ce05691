// The list of files to be converted: shows the list growing while the
// selection is expanded, and again from the conversion window. Never modal;
// closing only hides it.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QIcon>
#include <string>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace kestrov {

class FileListWindow : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(FileListWindow)

public:
    explicit FileListWindow(QWidget* parent = nullptr);

    // One row: caption = the full path without its extension.
    void AddFileRow(const std::string& caption, const QIcon& icon, const std::string& sizeText,
                    const std::string& typeDescription, const std::string& extension);
    void ClearRows();
    // The row's measured loudness, as the run found it ("-14.2 LUFS").
    void SetRowLoudness(int row, const std::string& text);
    void SetHeading(const std::string& text);
    void SetCountCaption(const std::string& text);

    QLabel* listHeading;
    QTreeWidget* fileListRows;
    QLabel* fileCount;
    QPushButton* closeButton;

    void Close() { hide(); }
};

}  // namespace kestrov
