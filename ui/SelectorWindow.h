// The main window: the folder tree with its marks, the convertible files of
// the selected folder, the key to the marks and the button bar. The marks
// and what a click on them does live in SelectionModel; this window shows
// them and routes the presses, the Next button and the hand-off timer there.
//
// Thread model: everything runs on the GUI thread; the 100 ms timer is a
// message of its loop and also runs inside Next's message pumps.
#pragma once

#include <QCoreApplication>
#include <QTreeWidget>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/desktop/SelectionModel.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QSplitter;
class QTimer;
class QToolButton;

namespace kestrov {

class ElidedLabel;
class HandOffMailbox;
class ProgramWindows;
class SelectorWindow;

// The part of a row a point falls on.
enum class TreeHitPart { kNone, kButton, kStateImage, kIcon, kLabel, kRightOfLabel };

// folderTree: mouse and keys go to the window's handlers, so that a folder
// opens only as the window allows.
class FolderTree : public QTreeWidget {
    Q_DECLARE_TR_FUNCTIONS(FolderTree)

public:
    explicit FolderTree(SelectorWindow& owner);
    // point in the viewport's coordinates.
    TreeHitPart HitTest(const QTreeWidgetItem* item, const QPoint& point) const;
    // Where the item's mark picture is drawn, in the viewport.
    QRect MarkRect(const QTreeWidgetItem* item) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    SelectorWindow& owner_;
};

// fileList.
class FileList : public QTreeWidget {
    Q_DECLARE_TR_FUNCTIONS(FileList)

public:
    explicit FileList(SelectorWindow& owner);
    QRect MarkRect(const QTreeWidgetItem* item) const;
    // The zone a press on the mark acts in.
    bool InMarkZone(const QTreeWidgetItem* item, const QPoint& point) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    SelectorWindow& owner_;
};

class SelectorWindow : public QWidget, public SelectorView {
    Q_DECLARE_TR_FUNCTIONS(SelectorWindow)

public:
    // mailbox: where files handed over by other processes arrive; null for none.
    explicit SelectorWindow(HandOffMailbox* mailbox = nullptr, QWidget* parent = nullptr);
    ~SelectorWindow() override;

    // The windows Next, About and the message box go through; until they
    // are attached, Next and About do nothing.
    void AttachWindows(ProgramWindows& windows);
    // Shown again by the conversion window's Back.
    void ShowAgain();

    SelectionModel& Selection() { return selection_; }
    static QTreeWidgetItem* Item(Node node) {
        return const_cast<QTreeWidgetItem*>(static_cast<const QTreeWidgetItem*>(node));
    }
    std::string ItemPath(const QTreeWidgetItem* item) const;
    // The file row of a file name ("song.mp3"), or null.
    QTreeWidgetItem* FileRow(const std::string& fileName) const;

    // Handlers.
    void FolderChanged() { FillFileList(); }
    // The tree asks to open node; point is where the mouse is, in the tree's viewport.
    bool ExpandFolderNode(QTreeWidgetItem* node, const QPoint& point);
    void FolderTreePressed(QMouseEvent* event, bool* handled);
    void FolderTreeHovered(const QPoint& point);
    void FileListPressed(QMouseEvent* event, bool* handled);
    void FileListHovered(const QPoint& point);
    void SortByColumn(int column);
    void ToggleWavFiles();
    void ToggleMp3Files();
    void ToggleWmaFiles();
    void Next();
    void ShowHelp();
    void ShowAboutBox();
    void ExitProgram();
    void TakeHandedOffFiles();
    // Brings the window the user works in to the front.
    void RaiseShownWindow();
    // Keyboard: space changes the mark of the focused folder or row.
    void ToggleFocusedFolder();
    void ToggleFocusedRow();

    void FillFileList();
    void SortFileList(int key);
    void MarkHandedOffFile(const std::string& path) { selection_.MarkHandedOffFile(*this, path); }
    // A file or a folder from another program (a hand-off or a drop): a file
    // is marked alone, a folder with its sub-folders. True when it is marked.
    bool MarkHandedOffPath(const std::string& path);
    // Says on screen, once the event loop runs, which paths could not be marked.
    void TellNotMarked(const std::vector<std::string>& paths);
    // The path's row is in the file list and will be converted, whether marked
    // by itself or through its folder.
    bool IsMarkedRow(const std::string& path) const;

    // SelectorView.
    std::size_t ChildCount(Node parent) const override;
    Node Child(Node parent, std::size_t index) const override;
    Node Parent(Node node) const override;
    std::string NodePath(Node node) const override;
    int NodeMark(Node node) const override;
    void SetNodeMark(Node node, int value) override;
    bool HasChildrenFlag(Node node) const override;
    Node SelectedNode() const override;
    void SelectNode(Node node) override;
    void OpenNode(Node node) override;
    void ReadAgain(Node node) override;
    std::size_t RowCount() const override;
    std::string RowCaption(std::size_t row) const override;
    std::string RowExtension(std::size_t row) const override;
    int RowMark(std::size_t row) const override;
    void SetRowMark(std::size_t row, int value) override;
    bool IsRowSelected(std::size_t row) const override;
    std::size_t SelectedRowCount() const override;
    void SelectAndShowRow(std::size_t row) override;

    QFrame* buttonBar;
    QToolButton* exitButton;
    QToolButton* helpButton;
    QToolButton* aboutButton;
    QGroupBox* typeFilters;
    QCheckBox* mp3Files;
    QCheckBox* wavFiles;
    QCheckBox* wmaFiles;
    // Every type's switch, the three above first; those of the library-read
    // types are saved in the settings as they change.
    std::vector<std::pair<SourceType, QCheckBox*>> typeSwitches;
    QCheckBox* TypeSwitch(SourceType type) const;
    QToolButton* nextButton;
    QSplitter* divider;  // tree and list with the divider between them
    QLabel* foldersHeading;
    FolderTree* folderTree;
    ElidedLabel* locationLine;
    FileList* fileList;
    QFrame* keyPanel;  // the key
    QTimer* handOffTimer;

    int sortColumn = 0;  // 0 name, 1 size, 2 type
    bool sortDescending[3] = {false, false, false};

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Links;
    // The window's parts, top to bottom, in the order they take the focus.
    void BuildButtonBar();
    void BuildBrowsingPanes();
    void BuildKey();
    void ConnectActions();
    void SetTabOrder();
    void AddTopLevelNodes();
    void ReadSubFolders(QTreeWidgetItem* node);
    void TypeSwitched();
    // The model's type switches from the check boxes.
    void TakeTypeSwitches();
    const std::string& TypeDescription(const std::string& extension);
    // Marks made while the conversion window is open join its list, or, during
    // a run, bring the selector back when it ends.
    void PassNewMarksOn();

    SelectionModel selection_;
    HandOffMailbox* mailbox_;
    std::unique_ptr<Links> links_;
    bool expandByProgram_ = false;
    std::map<std::string, std::string> descriptions_;
    std::vector<std::string> notMarked_;  // waiting to be told
    bool telling_ = false;
};

}  // namespace kestrov
