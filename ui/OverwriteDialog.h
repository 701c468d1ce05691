// The overwrite confirmation: the destinations that exist already, each of
// which the user may rename in place before confirming.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <string>
#include <vector>

class QIcon;
class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kestrov {

class Dialogs;

struct RenameEntry {
    std::string computed;  // the destination as computed
    std::string newPath;   // the caption the user gave it, with the extension
    int row = -1;          // the conversion list's row the item stands for; -1: any row with that destination
};

class OverwriteDialog : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(OverwriteDialog)

public:
    explicit OverwriteDialog(Dialogs& dialogs, QWidget* parent = nullptr);

    // Empties the list and forgets the rename table.
    void ClearOverwriteList();
    // One item for an existing destination, of one row of the conversion list or of any.
    void AddExistingFile(const std::string& path, int row = -1);
    // One item for a row whose destination another row of the list has too,
    // or which is another row's source: it needs a new name to be converted.
    void AddClashingFile(const std::string& path, int row);
    // The new path for a computed destination, or the path itself. Paths
    // compare exactly, as the file system does.
    std::string ApplyRename(const std::string& path) const;
    // The same for one row: its own item's new name first.
    std::string ApplyRename(const std::string& path, int row) const;

    const std::vector<RenameEntry>& RenameTable() const { return renameTable_; }
    // "Skip Existing" confirmed the list: the files that keep their names are
    // left as they are and their rows are not converted.
    bool SkipsExisting() const { return skipsExisting_; }
    int ItemCount() const;

    // The controls.
    QLabel* questionIcon;
    QLabel* question;
    QTreeWidget* existingFiles;
    QLabel* renameHint;
    QPushButton* yesButton;   // "&Yes"
    QPushButton* noButton;    // "&No, Cancel"
    QPushButton* skipButton;  // "&Skip Existing"
    QMenu* renameMenu;
    QAction* renameAction;

    // Handlers.
    void Confirm();
    void SkipExisting();
    void RenameSelected();
    // A mouse button released over the list at pos (the list's viewport).
    void ListMouseUp(Qt::MouseButton button, const QPoint& pos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The caption being edited, if any, is written to its item.
    void CommitOpenEditor();
    // Yes and Skip Existing: the renames are taken, or the dialog stays for a refused name.
    void Accept(bool skipExisting);

    Dialogs& dialogs_;
    std::vector<RenameEntry> renameTable_;
    bool skipsExisting_ = false;
};

// The small icon of files with that path's type (the file is not opened).
QIcon FileTypeIcon(const std::string& path);

}  // namespace kestrov
