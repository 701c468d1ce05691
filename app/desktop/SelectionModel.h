// The user's marks in the file selector: five ordered path lists, the marks
// shown on folders and files derived from them, what a click on a mark does,
// and the expansion of the lists into the conversion list.
//
// The model holds no window. The folder tree and the file list it marks are
// reached through SelectorView, which the main window implements (and the
// tests, over plain data); the conversion list it fills through
// ConversionListTarget, which the conversion window and the file list window
// implement. Everything runs on the main thread.
//
// Comparisons: paths are compared exactly (two files that differ only in
// letter case are two files), extensions case-blind. A path that ends in "."
// matches the same path without that dot in IsListed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/batch/FolderScan.h"

namespace kestrov {

// The marks: a folder node's or a file row's state picture. Mark N shows
// picture N of the eight mark pictures.
namespace mark {
inline constexpr int kBlank = 0;            // picture only, never assigned
inline constexpr int kFolderNone = 1;       // empty box
inline constexpr int kFolderOnPath = 2;     // green arrow: a child folder carries a mark
inline constexpr int kFolderHasFiles = 3;   // holds single files of singleFiles
inline constexpr int kFolderJustFiles = 4;  // its own files are converted
inline constexpr int kFolderFully = 5;      // its files and all sub-folders are converted
inline constexpr int kFileSkipped = 1;      // empty box
inline constexpr int kFileConverted = 6;    // blue tick
inline constexpr int kCross = 7;            // picture only, never assigned
inline constexpr int kPictureCount = 8;
}  // namespace mark

// The five mark cursors: the arrow with a box showing the mark a click gives.
enum class MarkCursor { kEmptyBox = 0, kJustFiles = 1, kFully = 2, kTick = 3, kCross = 4, kDefault = 5 };
inline constexpr int kMarkCursorCount = 5;

using PathList = std::vector<std::string>;

// True when some entry equals path, a trailing "." of either ignored (of a
// text longer than one character).
bool IsListed(const std::string& path, const PathList& list);
// Deletes path and every entry below it (every entry that begins with path).
void RemoveAtOrBelow(PathList& list, const std::string& path);

// The size column's text: "%6dKB" of size / 1024 + 1, or of 0 for an empty
// or unreadable file.
std::string SizeText(std::uint64_t size);
std::string FileSizeText(const std::string& path);

// True when the folder (ending in "/") holds at least one sub-folder; stops
// at the first one. An unreadable folder holds none.
bool FolderHasSubFolder(const std::string& folder);

// The tree nodes' order among siblings: texts compared upper-cased (ASCII),
// byte by byte, a text that begins the other first; equal ones by their bytes.
bool FolderTextLess(const std::string& a, const std::string& b);

// The tree and the file list of the main window, as the marks see them.
class SelectorView {
public:
    using Node = const void*;  // nullptr: no node

    virtual ~SelectorView() = default;

    // The tree. A nullptr parent stands for the top level.
    virtual std::size_t ChildCount(Node parent) const = 0;
    virtual Node Child(Node parent, std::size_t index) const = 0;
    virtual Node Parent(Node node) const = 0;
    // The folder's path, ending in "/".
    virtual std::string NodePath(Node node) const = 0;
    virtual int NodeMark(Node node) const = 0;
    virtual void SetNodeMark(Node node, int value) = 0;
    // Whether the node shows an expand button (it may have no child nodes yet).
    virtual bool HasChildrenFlag(Node node) const = 0;
    virtual Node SelectedNode() const = 0;
    // Makes node the selected node, which lists its files.
    virtual void SelectNode(Node node) = 0;
    // Opens node as the tree's expansion does (it becomes the selected node,
    // its sub-folders are read when it has no child nodes yet) and shows it
    // expanded; no test of where the mouse is.
    virtual void OpenNode(Node node) = 0;
    // Reads the node's folder again, for a folder or file made after it was
    // read: new sub-folders join its child nodes (the others stay as they
    // are), and a selected node lists its files afresh.
    virtual void ReadAgain(Node node) { (void)node; }

    // The file list of the selected folder.
    virtual std::size_t RowCount() const = 0;
    // The row's caption (the name without extension) and its extension with
    // the dot, in the letter case of the file name.
    virtual std::string RowCaption(std::size_t row) const = 0;
    virtual std::string RowExtension(std::size_t row) const = 0;
    virtual int RowMark(std::size_t row) const = 0;
    virtual void SetRowMark(std::size_t row, int value) = 0;
    virtual bool IsRowSelected(std::size_t row) const = 0;
    virtual std::size_t SelectedRowCount() const = 0;
    // Adds the row to the selection and scrolls it into view.
    virtual void SelectAndShowRow(std::size_t row) = 0;
};

// One row of the conversion list, for a source file with full path P.
struct ConversionListRow {
    std::string caption;          // P without its extension
    std::string typeDescription;  // the description of P's extension
    std::string extension;        // P's extension, dot included
    std::string sourcePath;       // P
    std::string baseFolder;       // the marked folder that brought P in; empty for a file marked alone
};

// A list the expansion fills: the conversion window's list (showing caption
// and type) and the file list window's list (showing caption, size, type and
// extension; the size it takes from the source path).
class ConversionListTarget {
public:
    virtual ~ConversionListTarget() = default;
    virtual void Clear() = 0;
    virtual void AddRow(const ConversionListRow& row) = 0;
    virtual std::size_t RowCount() const = 0;
};

// The windows that Next moves between.
class NextStepWindows {
public:
    virtual ~NextStepWindows() = default;
    // The file list window: its count text empty, its heading "Adding Selected Files".
    virtual void PrepareFileListWindow() = 0;
    virtual void ShowFileListWindow() = 0;
    virtual void HideFileListWindow() = 0;
    virtual void ShowSelector() = 0;
    virtual void HideSelector() = 0;
    virtual void ShowConversionWindow() = 0;
    // After each file considered: the count text ("12 Files"), then the
    // windows' pending events, so that the list is seen growing.
    virtual void ShowAddedCount(std::size_t rows) = 0;
    // "No files are selected to be converted." in an information box.
    virtual void TellNothingSelected() = 0;
};

class SelectionModel {
public:
    using Node = SelectorView::Node;
    using TypeDescriber = std::function<std::string(const std::string& extension)>;

    // describeType: the file type description of an extension; the settings
    // store's FileTypeDescription unless a test gives another.
    explicit SelectionModel(TypeDescriber describeType = {});

    // The user's choices, in the order they were made.
    PathList foldersWithSubfolders;  // "Fully": a folder with all its sub-folders
    PathList foldersOwnFilesOnly;    // "Just files": a folder's own files
    PathList excludedFolders;        // "Exclude": a sub-folder of a fully marked folder left out
    PathList singleFiles;            // "Single files"
    PathList excludedFiles;          // "Files to exclude": unmarked inside an including folder

    // The "Convert [From]" switches; they filter folder scans and the file
    // list, never the single files.
    ConvertibleTypes typeEnabled;

    bool IsConvertibleType(const std::string& extension) const { return typeEnabled.IsConvertibleType(extension); }
    void ClearMarksAtOrBelow(const std::string& path);
    void ForgetFile(const std::string& path);
    bool FolderHasSingleFile(const std::string& folder) const;

    // A folder's mark (ending in "/"), from the lists alone: the same
    // wherever the folder shows. Fully when listed so, or when its parent
    // folder is fully included and it is neither excluded nor just-files.
    int FolderMarkFor(const std::string& folder) const;
    bool IncludedFully(const std::string& folder) const;

    // The marks over the view: each node shows FolderMarkFor of its path.
    // RefreshDescendants with a null node refreshes the whole tree.
    int NodeStateFor(const SelectorView& view, Node node) const;
    void RefreshDescendants(SelectorView& view, Node node) const;
    void RefreshUpward(SelectorView& view, Node node) const;
    // The selected folder's path + the row's caption + its extension.
    std::string RowPath(const SelectorView& view, std::size_t row) const;
    int FileMark(const SelectorView& view, std::size_t row) const;
    void RefreshFileMarks(SelectorView& view) const;
    void ToggleFile(SelectorView& view, std::size_t row);

    // A press on a folder's mark picture.
    void FolderMarkPressed(SelectorView& view, Node node);
    // A press on a row's mark picture: flips it, or every selected row when
    // it is one of two or more selected rows.
    void FileMarkPressed(SelectorView& view, std::size_t row);
    // The cursor over a folder's or a row's mark picture: the mark a click gives.
    static MarkCursor FolderCursor(int folderMark);
    MarkCursor FileCursor(const SelectorView& view, std::size_t row) const;

    // Next: the conversion list, then the conversion window; or, when
    // nothing comes of the marks, a message and back to the selector.
    void Next(ConversionListTarget& conversionRows, ConversionListTarget& fileListRows, NextStepWindows& windows);
    // Fills both lists from the five lists: fully marked folders, then
    // just-files folders, then single files, each in the order marked.
    void BuildConversionList(ConversionListTarget& conversionRows, ConversionListTarget& fileListRows,
                             const std::function<void(std::size_t rows)>& afterEachFile = {});

    // A file handed over by another process: opens the tree down to its
    // folder, reading again the levels made after they were read, and marks
    // its row. A path that leads to no row marks nothing.
    void MarkHandedOffFile(SelectorView& view, const std::string& path);
    // A folder dropped on the window (ending in "/"): opens the tree down to
    // it and marks it with all its sub-folders, unless it is marked so already.
    void MarkDroppedFolder(SelectorView& view, const std::string& folder);

private:
    // Some folder or single-file entry lies below folder.
    bool HoldsMarkBelow(const std::string& folder) const;
    void AddFolderFiles(const std::string& folder, bool recursive);
    void AddFileToLists(const std::string& path);
    const std::string& TypeDescription(const std::string& extension);

    TypeDescriber describeType_;
    std::map<std::string, std::string> descriptions_;  // per extension, for one expansion
    // Where the expansion in progress puts its rows.
    const FolderScan* scan_ = nullptr;  // one for the whole expansion: each path one row
    ConversionListTarget* conversionRows_ = nullptr;
    ConversionListTarget* fileListRows_ = nullptr;
    const std::function<void(std::size_t)>* afterEachFile_ = nullptr;
    std::string baseFolder_;  // the marked folder being expanded
};

}  // namespace kestrov
