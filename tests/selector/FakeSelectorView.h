// A folder tree and file list over real folders, without a window: what the
// main window shows, reduced to data, for tests of the marks.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/SelectionModel.h"
#include "support/Paths.h"
#include "support/SFind.h"

namespace kestrov::test {

// Builds a tree of nodes from folders on disk and a list of rows for the selected one, so that a
// SelectionModel can work on them through the SelectorView interface. Opening a node first selects
// it, which lists its files anew, and then reads its sub-folders if it has no children yet. The
// marks of new rows and child nodes come from the model, which is handed this view to look things
// up in. Node handles are plain pointers to nodes the tree owns, so they hold until Reset.
class FakeSelectorView : public SelectorView {
public:
    struct FakeNode {
        std::string path;
        int mark = mark::kFolderNone;
        // Stays true for a top-level node until OpenNode has read its folder and stores what it
        // found.
        bool hasChildren = true;
        bool expanded = false;
        FakeNode* parent = nullptr;
        // Each child is allocated on its own, so its address, used as the Node handle and as the
        // parent of deeper nodes, stays the same while this vector grows.
        std::vector<std::unique_ptr<FakeNode>> children;
    };
    struct FakeRow {
        std::string caption;
        std::string extension;
        int mark = mark::kFileSkipped;
        bool selected = false;
    };

    // The roots are copied, but the model is held by reference and must outlive the view. Roots
    // need their trailing "/": OpenFrom compares whole paths, and "/m" never equals "/m/".
    FakeSelectorView(SelectionModel& model, const std::vector<std::string>& roots) : model_(model), roots_(roots) {
        Reset();
    }
    // The tree as at start: the top-level nodes alone, nothing selected.
    void Reset() {
        // This frees the nodes, so selected_ must be cleared along with them. The unlistable
        // folders stay as they were set.
        top_.clear();
        selected_ = nullptr;
        rows_.clear();
        for (const std::string& root : roots_) {
            auto node = std::make_unique<FakeNode>();
            node->path = root;
            top_.push_back(std::move(node));
        }
    }

    // The node of folder (ending in "/"), opening the tree down to it from
    // the top-level node that holds it; nullptr when there is none.
    Node Open(const std::string& folder) {
        FakeNode* at = nullptr;
        for (auto& node : top_) {
            // The longest matching root wins: with "/" and "/home/" as roots, "/home/music/" is
            // opened from "/home/".
            if (folder.starts_with(node->path) && (at == nullptr || node->path.size() > at->path.size())) {
                at = node.get();
            }
        }
        return OpenFrom(at, folder);
    }
    // The same, through the top-level node of that index.
    Node OpenThrough(std::size_t top, const std::string& folder) { return OpenFrom(top_[top].get(), folder); }

    // Folders that cannot be listed (a 0711 folder, for another user).
    std::vector<std::string> unlistable;

    // Opens each node on the way, the target included, so the last one opened ends up selected.
    // When the path breaks off, the result is nullptr but the selection stays on the deepest node
    // reached.
    FakeNode* OpenFrom(FakeNode* at, const std::string& folder) {
        while (at != nullptr) {
            OpenNode(at);
            if (at->path == folder) return at;
            FakeNode* next = nullptr;
            for (auto& child : at->children) {
                // Child paths end in "/", so "/m/ab/" matches the child "/m/ab/" but not "/m/a/".
                if (folder.starts_with(child->path)) next = child.get();
            }
            at = next;
        }
        return nullptr;
    }
    // The row of a file name ("a.wav") in the listed folder.
    std::size_t Row(const std::string& name) const {
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            if (rows_[i].caption + rows_[i].extension == name) return i;
        }
        // Not found is one past the last row, equal to RowCount(). The row accessors check no
        // range, so compare before using the result.
        return rows_.size();
    }
    // The listed files, for when a type switch changes.
    void Relist() { SelectNode(selected_); }
    std::vector<FakeRow>& Rows() { return rows_; }
    // Only for handles that came from this view. Null stays null, which lets SelectNode(nullptr)
    // empty the list.
    static FakeNode* AsNode(Node node) { return const_cast<FakeNode*>(static_cast<const FakeNode*>(node)); }
    int Mark(Node node) const { return NodeMark(node); }

    std::size_t ChildCount(Node parent) const override {
        return parent == nullptr ? top_.size() : AsNode(parent)->children.size();
    }
    Node Child(Node parent, std::size_t index) const override {
        return parent == nullptr ? top_[index].get() : AsNode(parent)->children[index].get();
    }
    Node Parent(Node node) const override { return AsNode(node)->parent; }
    std::string NodePath(Node node) const override { return AsNode(node)->path; }
    int NodeMark(Node node) const override { return AsNode(node)->mark; }
    void SetNodeMark(Node node, int value) override { AsNode(node)->mark = value; }
    bool HasChildrenFlag(Node node) const override {
        return AsNode(node)->hasChildren || !AsNode(node)->children.empty();
    }
    Node SelectedNode() const override { return selected_; }
    void SelectNode(Node node) override {
        selected_ = AsNode(node);
        rows_.clear();
        // An unlistable folder stays the selected node, with no rows.
        if (selected_ == nullptr || Unlistable(selected_->path)) return;
        SFind find("*.*", selected_->path);
        while (find.Next()) {
            if (find.IsFolder()) continue;
            const std::string extension = PathExtension(find.FullPath());
            if (!model_.IsConvertibleType(extension)) continue;
            rows_.push_back({PathWithoutExtension(find.EntryName()), extension});
        }
        // Marks are asked for in a second pass because the model gets this view and a row number,
        // so the row has to be in the list already.
        for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i].mark = model_.FileMark(*this, i);
    }
    void OpenNode(Node node) override {
        FakeNode* opened = AsNode(node);
        SelectNode(opened);
        // Children once read are kept with their marks, so a folder made later beside them does
        // not appear. A node without children is read again at each opening.
        if (opened->children.empty() && !Unlistable(opened->path)) {
            SFind find("*.*", opened->path);
            while (find.Next()) {
                if (!find.IsFolder()) continue;
                auto child = std::make_unique<FakeNode>();
                child->path = find.FullPath();
                AppendSlash(child->path);
                child->hasChildren = FolderHasSubFolder(child->path);
                child->parent = opened;
                // The path and parent must be set before this call, as the model can ask the view
                // for both. The child is not yet among its parent's children at this point.
                child->mark = model_.NodeStateFor(*this, child.get());
                opened->children.push_back(std::move(child));
            }
            opened->hasChildren = !opened->children.empty();
        }
        opened->expanded = true;
    }

    std::size_t RowCount() const override { return rows_.size(); }
    std::string RowCaption(std::size_t row) const override { return rows_[row].caption; }
    std::string RowExtension(std::size_t row) const override { return rows_[row].extension; }
    int RowMark(std::size_t row) const override { return rows_[row].mark; }
    void SetRowMark(std::size_t row, int value) override { rows_[row].mark = value; }
    bool IsRowSelected(std::size_t row) const override { return rows_[row].selected; }
    std::size_t SelectedRowCount() const override {
        return static_cast<std::size_t>(
            std::count_if(rows_.begin(), rows_.end(), [](const FakeRow& row) { return row.selected; }));
    }
    // Adds to the selection: rows selected earlier stay selected until the list is rebuilt.
    void SelectAndShowRow(std::size_t row) override { rows_[row].selected = true; }

private:
    bool Unlistable(const std::string& path) const {
        // The whole path is compared, so an entry needs the trailing "/" that node paths have.
        return std::find(unlistable.begin(), unlistable.end(), path) != unlistable.end();
    }

    SelectionModel& model_;
    std::vector<std::string> roots_;
    std::vector<std::unique_ptr<FakeNode>> top_;
    FakeNode* selected_ = nullptr;
    std::vector<FakeRow> rows_;
};

// A list of rows as the expansion leaves it.
class RecordingList : public ConversionListTarget {
public:
    void Clear() override { rows.clear(); }
    void AddRow(const ConversionListRow& row) override { rows.push_back(row); }
    std::size_t RowCount() const override { return rows.size(); }
    // The source paths in row order, duplicates included, for comparing with an expected list.
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const ConversionListRow& row : rows) paths.push_back(row.sourcePath);
        return paths;
    }
    std::vector<ConversionListRow> rows;
};

}  // namespace kestrov::test
