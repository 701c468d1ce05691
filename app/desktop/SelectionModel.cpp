/*
 * Keeps the user's choice of folders and files as path lists, derives the marks of the tree and
 * the file rows from them, and turns them into the rows of a conversion. A press changes the lists
 * and repaints marks through SelectorView; as FileMark reads the folder's mark back from the view,
 * the tree is repainted before the file rows. Dropped folders and handed-off files open the tree
 * at their place and then change the same lists. Next runs BuildConversionList, whose scan hands
 * files back to AddFileToLists. Folder paths end in "/", which the prefix tests rely on.
 */
#include "app/desktop/SelectionModel.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <string_view>
#include <sys/stat.h>

#include "app/desktop/SettingsStore.h"
#include "support/Paths.h"
#include "support/SFile.h"

namespace kestrov {

namespace {

// A text with a trailing "." dropped, when it is longer than one character.
std::string_view WithoutTrailingDot(const std::string& text) {
    std::string_view view(text);
    if (view.size() > 1 && view.back() == '.') view.remove_suffix(1);
    return view;
}

char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

// Trims both sides, so "/a/notes." and "/a/notes" count as the same entry. Case matters, and a
// folder path ending in "/" is compared as it stands.
bool IsListed(const std::string& path, const PathList& list) {
    const std::string_view wanted = WithoutTrailingDot(path);
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& entry) { return WithoutTrailingDot(entry) == wanted; });
}

// A plain prefix test, which suits folders because of their final slash: "/a/b/" takes out "/a/b/"
// and "/a/b/c.txt" but leaves "/a/bc/".
void RemoveAtOrBelow(PathList& list, const std::string& path) {
    std::erase_if(list, [&](const std::string& entry) { return entry.starts_with(path); });
}

// A size above 0 shows at least 1KB, and an exact multiple goes one up: 1 and 1023 bytes give 1,
// 1024 bytes give 2. Blanks pad the number to six places.
std::string SizeText(std::uint64_t size) {
    const unsigned long long kilobytes = size == 0 ? 0ULL : size / 1024 + 1;
    char text[32];
    std::snprintf(text, sizeof text, "%6lluKB", kilobytes);
    return text;
}

std::string FileSizeText(const std::string& path) {
    return SizeText(PathFileSize(path));
}

// Stops at the first sub-folder found. folder must end in "/", as entry names are appended to it
// directly; one that cannot be opened counts as having none.
bool FolderHasSubFolder(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (!found) {
        const dirent* item = readdir(dir);
        if (item == nullptr) break;
        const std::string_view name = item->d_name;
        if (name == "." || name == "..") continue;
        if (item->d_type == DT_DIR) {
            found = true;
        } else if (item->d_type == DT_UNKNOWN || item->d_type == DT_LNK) {
            // Some file systems leave the type unknown, and a link says nothing about its target,
            // so those two go through stat, which follows links.
            struct stat info {};
            found = stat((folder + item->d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
    }
    closedir(dir);
    return found;
}

// Compares without regard to ASCII case, then by length, then byte by byte. The last step keeps
// names such as "Ab" and "ab" from counting as equal; "Ab" comes first.
bool FolderTextLess(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
        const auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

SelectionModel::SelectionModel(TypeDescriber describeType) : describeType_(std::move(describeType)) {
    if (!describeType_) describeType_ = [](const std::string& extension) { return FileTypeDescription(extension); };
}

void SelectionModel::ClearMarksAtOrBelow(const std::string& path) {
    for (PathList* list :
         {&foldersWithSubfolders, &foldersOwnFilesOnly, &excludedFolders, &singleFiles, &excludedFiles}) {
        RemoveAtOrBelow(*list, path);
    }
}

// With path out of both lists, FileMark tells what the folder alone gives the file; ToggleFile and
// MarkHandedOffFile build on that.
void SelectionModel::ForgetFile(const std::string& path) {
    std::erase(singleFiles, path);
    std::erase(excludedFiles, path);
}

bool SelectionModel::FolderHasSingleFile(const std::string& folder) const {
    return std::any_of(singleFiles.begin(), singleFiles.end(), [&](const std::string& file) {
        std::string holder = PathFolder(file);
        AppendSlash(holder);
        return holder == folder;
    });
}

namespace {

// "/a/b/" -> "/a/"; "/" -> "".
std::string ParentFolder(const std::string& folder) {
    if (folder.size() < 2) return {};
    const std::size_t slash = folder.rfind('/', folder.size() - 2);
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

}  // namespace

// The nearest listed folder on the way up decides. With "/a/" marked with sub-folders and "/a/b/"
// excluded, "/a/d/" is included through "/a/", while "/a/b/c/" stops at "/a/b/" and is not. The
// walk ends at "/", whose parent is empty.
bool SelectionModel::IncludedFully(const std::string& folder) const {
    if (IsListed(folder, foldersWithSubfolders)) return true;
    if (IsListed(folder, foldersOwnFilesOnly) || IsListed(folder, excludedFolders)) return false;
    const std::string parent = ParentFolder(folder);
    return !parent.empty() && IncludedFully(parent);
}

// Excluded entries are left out because they add nothing to convert. The length test keeps folder
// from counting as its own descendant.
bool SelectionModel::HoldsMarkBelow(const std::string& folder) const {
    const auto below = [&](const std::string& entry) {
        return entry.size() > folder.size() && entry.starts_with(folder);
    };
    return std::any_of(foldersWithSubfolders.begin(), foldersWithSubfolders.end(), below) ||
        std::any_of(foldersOwnFilesOnly.begin(), foldersOwnFilesOnly.end(), below) ||
        std::any_of(singleFiles.begin(), singleFiles.end(), below);
}

// The order of the tests matters: a folder with a single file directly in it also passes
// HoldsMarkBelow, so kFolderHasFiles has to be tried before kFolderOnPath.
int SelectionModel::FolderMarkFor(const std::string& folder) const {
    if (IncludedFully(folder)) return mark::kFolderFully;
    if (IsListed(folder, foldersOwnFilesOnly)) return mark::kFolderJustFiles;
    if (FolderHasSingleFile(folder)) return mark::kFolderHasFiles;
    if (HoldsMarkBelow(folder)) return mark::kFolderOnPath;
    return mark::kFolderNone;
}

int SelectionModel::NodeStateFor(const SelectorView& view, Node node) const {
    return FolderMarkFor(view.NodePath(node));
}

// A null node stands for the level above the top-level nodes, so passing nullptr repaints the
// whole tree. node itself keeps its mark.
void SelectionModel::RefreshDescendants(SelectorView& view, Node node) const {
    const std::size_t count = view.ChildCount(node);
    for (std::size_t i = 0; i < count; ++i) {
        const Node child = view.Child(node, i);
        view.SetNodeMark(child, NodeStateFor(view, child));
        RefreshDescendants(view, child);
    }
}

void SelectionModel::RefreshUpward(SelectorView& view, Node node) const {
    for (Node at = node; at != nullptr; at = view.Parent(at)) view.SetNodeMark(at, NodeStateFor(view, at));
}

std::string SelectionModel::RowPath(const SelectorView& view, std::size_t row) const {
    const Node selected = view.SelectedNode();
    return (selected != nullptr ? view.NodePath(selected) : std::string()) + view.RowCaption(row) +
        view.RowExtension(row);
}

// Takes the folder's mark from the view and not from the lists, so the selected node must be up to
// date. An entry in excludedFiles outweighs both the folder and singleFiles.
int SelectionModel::FileMark(const SelectorView& view, std::size_t row) const {
    const Node selected = view.SelectedNode();
    if (selected == nullptr) return mark::kFileSkipped;
    const std::string path = RowPath(view, row);
    const int folderMark = view.NodeMark(selected);
    bool included =
        folderMark == mark::kFolderJustFiles || folderMark == mark::kFolderFully || IsListed(path, singleFiles);
    if (included && IsListed(path, excludedFiles)) included = false;
    return included ? mark::kFileConverted : mark::kFileSkipped;
}

void SelectionModel::RefreshFileMarks(SelectorView& view) const {
    for (std::size_t row = view.RowCount(); row-- > 0;) view.SetRowMark(row, FileMark(view, row));
}

void SelectionModel::ToggleFile(SelectorView& view, std::size_t row) {
    const std::string path = RowPath(view, row);
    // Only departures from the folder's mark are stored. In a fully marked folder a converted file
    // still comes out as converted after this line and goes into excludedFiles; the next press
    // drops that entry here and adds none to singleFiles. The row's mark in the view is still the
    // old one, which tells the direction of the flip.
    ForgetFile(path);
    if (view.RowMark(row) == mark::kFileSkipped) {
        if (FileMark(view, row) == mark::kFileSkipped) singleFiles.push_back(path);
        view.SetRowMark(row, mark::kFileConverted);
    } else {
        if (FileMark(view, row) == mark::kFileConverted) excludedFiles.push_back(path);
        view.SetRowMark(row, mark::kFileSkipped);
    }
}

void SelectionModel::FolderMarkPressed(SelectorView& view, Node node) {
    const int before = view.NodeMark(node);
    const std::string path = view.NodePath(node);
    // By path, not by the tree: the same folder may show under two top-level nodes.
    const std::string parentPath = ParentFolder(path);
    const bool parentFully = !parentPath.empty() && IncludedFully(parentPath);

    view.SelectNode(node);
    ClearMarksAtOrBelow(path);
    // Presses cycle through fully, own files only and none. kFolderOnPath and kFolderHasFiles go
    // to none as well, since the marks that caused them were just cleared.
    switch (before) {
    case mark::kFolderFully:
        view.SetNodeMark(node, mark::kFolderJustFiles);
        foldersOwnFilesOnly.push_back(path);
        break;
    case mark::kFolderOnPath:
    case mark::kFolderHasFiles:
    case mark::kFolderJustFiles:
        view.SetNodeMark(node, mark::kFolderNone);
        // Without this entry the folder would count as included again through its parent.
        if (parentFully) excludedFolders.push_back(path);
        break;
    default:  // kFolderNone
        view.SetNodeMark(node, mark::kFolderFully);
        // Under a fully marked parent the folder is included through it.
        if (!parentFully) foldersWithSubfolders.push_back(path);
        break;
    }
    // Every node that shows a folder at or above or below it, under any top-level node.
    RefreshDescendants(view, nullptr);
    RefreshFileMarks(view);
}

void SelectionModel::FileMarkPressed(SelectorView& view, std::size_t row) {
    const bool flipSelection = view.SelectedRowCount() >= 2 && view.IsRowSelected(row);
    if (flipSelection) {
        // Each selected row flips by its own mark.
        const std::size_t count = view.RowCount();
        for (std::size_t r = 0; r < count; ++r) {
            if (view.IsRowSelected(r)) ToggleFile(view, r);
        }
    } else {
        ToggleFile(view, row);
    }
    // A single file gives kFolderHasFiles to its folder and can give kFolderOnPath to those above,
    // so the whole tree is repainted.
    RefreshDescendants(view, nullptr);
}

// Shows what the next press will do, so it must follow the cases in FolderMarkPressed.
MarkCursor SelectionModel::FolderCursor(int folderMark) {
    if (folderMark == mark::kFolderNone) return MarkCursor::kFully;
    if (folderMark == mark::kFolderFully) return MarkCursor::kJustFiles;
    return MarkCursor::kEmptyBox;
}

MarkCursor SelectionModel::FileCursor(const SelectorView& view, std::size_t row) const {
    return FileMark(view, row) == mark::kFileConverted ? MarkCursor::kEmptyBox : MarkCursor::kTick;
}

void SelectionModel::Next(ConversionListTarget& conversionRows, ConversionListTarget& fileListRows,
                          NextStepWindows& windows) {
    fileListRows.Clear();
    windows.PrepareFileListWindow();
    windows.ShowFileListWindow();
    windows.HideSelector();
    BuildConversionList(conversionRows, fileListRows, [&](std::size_t rows) { windows.ShowAddedCount(rows); });
    if (fileListRows.RowCount() >= 1) {
        windows.ShowConversionWindow();
        windows.HideFileListWindow();
        return;
    }
    windows.TellNothingSelected();
    windows.HideFileListWindow();
    windows.ShowSelector();
}

// Must not be started again from afterEachFile: the inner call would null the pointers that the
// outer one still uses.
void SelectionModel::BuildConversionList(ConversionListTarget& conversionRows, ConversionListTarget& fileListRows,
                                         const std::function<void(std::size_t rows)>& afterEachFile) {
    conversionRows.Clear();
    fileListRows.Clear();
    descriptions_.clear();
    conversionRows_ = &conversionRows;
    fileListRows_ = &fileListRows;
    afterEachFile_ = &afterEachFile;
    FolderScan scan;
    scan.types = typeEnabled;
    // A just-files folder adds its own files in its own pass; its sub-folders not at all.
    scan.skipFolder = [this](const std::string& sub) {
        return IsListed(sub, excludedFolders) || IsListed(sub, foldersOwnFilesOnly);
    };
    scan.addFile = [this](const std::string& path) { AddFileToLists(path); };
    scan_ = &scan;

    // By index, and each entry copied: a handed-off file may be appended to
    // singleFiles while afterEachFile lets events run.
    for (std::size_t i = 0; i < foldersWithSubfolders.size(); ++i) {
        const std::string folder = foldersWithSubfolders[i];
        AddFolderFiles(folder, true);
    }
    for (std::size_t i = 0; i < foldersOwnFilesOnly.size(); ++i) {
        const std::string folder = foldersOwnFilesOnly[i];
        AddFolderFiles(folder, false);
    }
    // Single files count whatever the type switches say.
    for (std::size_t i = 0; i < singleFiles.size(); ++i) {
        const std::string file = singleFiles[i];
        if (scan.FirstSight(file)) AddFileToLists(file);
    }
    baseFolder_.clear();

    // These point to the arguments and to the local scan, so they must not outlive the call.
    scan_ = nullptr;
    conversionRows_ = nullptr;
    fileListRows_ = nullptr;
    afterEachFile_ = nullptr;
}

// baseFolder_ is set for the length of the scan, as AddFileToLists puts it into each row; cleared
// afterwards, it leaves the rows of single files with an empty base.
void SelectionModel::AddFolderFiles(const std::string& folder, bool recursive) {
    baseFolder_ = folder;
    AppendSlash(baseFolder_);
    scan_->AddFolderFiles(folder, recursive);
    baseFolder_.clear();
}

void SelectionModel::AddFileToLists(const std::string& path) {
    if (!IsListed(path, excludedFiles)) {
        const std::string extension = PathExtension(path);
        const ConversionListRow row{PathWithoutExtension(path), TypeDescription(extension), extension, path,
                                    baseFolder_};
        conversionRows_->AddRow(row);
        fileListRows_->AddRow(row);
    }
    // Runs for excluded files too, so the same count may be reported twice in a row. The function
    // itself may be empty.
    if (*afterEachFile_) (*afterEachFile_)(fileListRows_->RowCount());
}

// Asks describeType_ once per extension and build, as BuildConversionList empties the cache at its
// start.
const std::string& SelectionModel::TypeDescription(const std::string& extension) {
    auto found = descriptions_.find(extension);
    if (found == descriptions_.end()) found = descriptions_.emplace(extension, describeType_(extension)).first;
    return found->second;
}

namespace {

// Opens the tree down to folder (ending in "/") and selects it; false when no
// node leads there.
bool OpenTreeAt(SelectorView& view, const std::string& folder) {
    using Node = SelectorView::Node;
    Node selected = view.SelectedNode();
    if (selected == nullptr || view.NodePath(selected) != folder) {
        // From the deepest top-level node that holds the folder ("Home (...)"
        // rather than "/", whose way down may cross a folder that cannot be
        // listed), then down one folder level at a time.
        Node at = nullptr;
        std::size_t reached = 0;
        const std::size_t tops = view.ChildCount(nullptr);
        for (std::size_t i = 0; i < tops; ++i) {
            const Node top = view.Child(nullptr, i);
            const std::string topPath = view.NodePath(top);
            if (topPath.size() > reached && folder.starts_with(topPath)) {
                at = top;
                reached = topPath.size();
            }
        }
        if (at == nullptr) return false;
        view.OpenNode(at);
        // Starts behind the part the top node covers: with top "/home/u/" reached is 8, and for
        // "/home/u/m/" the next slash, at 9, gives the prefix "/home/u/m/". When the top node is
        // the folder itself, no slash is left and the loop does not run.
        for (std::size_t slash = folder.find('/', reached); slash != std::string::npos && at != nullptr;
             slash = folder.find('/', slash + 1)) {
            const std::string prefix = folder.substr(0, slash + 1);
            const Node parent = at;
            auto find = [&] {
                const std::size_t count = view.ChildCount(parent);
                for (std::size_t i = 0; i < count; ++i)
                    if (view.NodePath(view.Child(parent, i)) == prefix) return view.Child(parent, i);
                return Node{nullptr};
            };
            at = find();
            // A folder made after its parent was read.
            if (at == nullptr) {
                view.ReadAgain(parent);
                at = find();
            }
            if (at != nullptr) view.OpenNode(at);
        }
        // Relies on OpenNode selecting the node it opens. If a level was missing, the selection is
        // not folder, and the caller gets false.
        selected = view.SelectedNode();
        if (selected == nullptr || view.NodePath(selected) != folder) return false;
    }
    return true;
}

}  // namespace

void SelectionModel::MarkDroppedFolder(SelectorView& view, const std::string& folder) {
    if (!OpenTreeAt(view, folder)) return;
    const Node node = view.SelectedNode();
    // Another press would turn fully into own files only, so a folder dropped twice stays as it
    // is.
    if (view.NodeMark(node) == mark::kFolderFully) return;
    // As a first press on an unmarked folder marks it: with all its sub-folders.
    if (view.NodeMark(node) != mark::kFolderNone) view.SetNodeMark(node, mark::kFolderNone);
    FolderMarkPressed(view, node);
}

void SelectionModel::MarkHandedOffFile(SelectorView& view, const std::string& path) {
    if (!OpenTreeAt(view, PathFolder(path))) return;

    const std::string name = PathFileName(path);
    auto find = [&] {
        std::size_t row = 0;
        while (row < view.RowCount() && view.RowCaption(row) + view.RowExtension(row) != name) ++row;
        return row;
    };
    std::size_t row = find();
    // A file copied into the folder after its files were listed.
    if (row == view.RowCount()) {
        view.ReadAgain(view.SelectedNode());
        row = find();
    }
    if (row == view.RowCount()) return;  // no such file, not supported, or its type switched off

    if (FileMark(view, row) != mark::kFileSkipped) return;
    const std::string rowPath = RowPath(view, row);
    ForgetFile(rowPath);
    // For a file that was merely excluded from a marked folder, dropping the exclusion was enough;
    // only a file its folder does not include needs an entry.
    if (FileMark(view, row) == mark::kFileSkipped) singleFiles.push_back(rowPath);
    view.SetRowMark(row, mark::kFileConverted);
    view.SelectAndShowRow(row);
    RefreshDescendants(view, nullptr);
}

}  // namespace kestrov
