/*
 * Lists destination files that exist already or clash with one another, and lets the user rename
 * them in place. A caller clears the list, adds the files, shows the dialog and, once it is
 * accepted, asks ApplyRename for the final path of a file. Each item carries its full path,
 * extension and row number as hidden data, while the caption holds the editable part. Button1Click
 * compares the two and fills renameTable_, which both ApplyRename overloads read; cancelling
 * leaves that table as it was.
 */
#include "ui/frmOverwrite.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QFileIconProvider>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/SettingsStore.h"
#include "support/Paths.h"
#include "ui/Dialogs.h"
#include "ui/Pictures.h"

namespace kestrov {
namespace {

// Where an item keeps its extension (sub-item 1) and its computed path (sub-item 2).
constexpr int kExtensionRole = Qt::UserRole;
constexpr int kComputedRole = Qt::UserRole + 1;
// Tells apart items that share one path; -1 makes a rename hold for any row without an entry of
// its own.
constexpr int kRowRole = Qt::UserRole + 2;

constexpr char kOverwriteHeading[] = "Overwrite these existing files?";
// Yes replaces nothing for a clash: such a file converts only under a new name.
constexpr char kClashHeading[] =
    "Overwrite these existing files? A file of the same name as another file converts only when you rename it; "
    "otherwise it is not converted.";

}  // namespace

// Goes by the file name alone, so the file need not exist. The icon theme may lack the exact icon,
// hence the fallback to the generic one and then to the plain file icon.
QIcon FileTypeIcon(const std::string& path) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(Text(path), QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull()) icon = QFileIconProvider().icon(QFileIconProvider::File);
    return icon;
}

TfrmOverWriteFile::TfrmOverWriteFile(Dialogs& dialogs, QWidget* parent) : QDialog(parent), dialogs_(dialogs) {
    setWindowTitle(QStringLiteral("Kestrov Dizaz Oduzorizi - Overwrite Existing File(s)?"));

    Image1 = new QLabel(this);
    Image1->setPixmap(picture::OverwriteQuestion(32));
    Image1->setFixedSize(32, 32);
    Label1 = new QLabel(QString::fromLatin1(kOverwriteHeading), this);
    Label1->setWordWrap(true);

    ListView1 = new QTreeWidget(this);
    ListView1->setRootIsDecorated(false);
    ListView1->setColumnCount(2);
    ListView1->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type")});
    ListView1->header()->setSectionsClickable(false);
    ListView1->header()->setStretchLastSection(true);
    ListView1->setColumnWidth(0, 270);
    ListView1->setColumnWidth(1, 150);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // In-place editing the list view's usual way: a click on the selected
    // item's caption, or F2.
    ListView1->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    ListView1->setMinimumSize(440, 150);
    ListView1->setTextElideMode(Qt::ElideMiddle);  // the file name stays readable
    // Mouse events of an item view arrive at its viewport, so a filter on ListView1 itself would
    // miss the releases.
    ListView1->viewport()->installEventFilter(this);

    Label2 = new QLabel(
        QStringLiteral("Tip: Right click on a file above to give it a new name (existing file will not be overwritten)."),
        this);
    Label2->setWordWrap(true);

    Button1 = new QPushButton(QStringLiteral("&Yes"), this);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("&No, Cancel"), this);

    PopupMenu1 = new QMenu(this);
    Rename1 = PopupMenu1->addAction(QStringLiteral("&Rename"));
    PopupMenu1->setDefaultAction(Rename1);

    auto* top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->addWidget(Label1);
    right->addWidget(ListView1, 1);
    right->addWidget(Label2);
    top->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(533, 243);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Rename1, &QAction::triggered, this, [this] { Rename1Click(); });
}

// Dropping the table too keeps renames from an earlier showing out of ApplyRename.
void TfrmOverWriteFile::ClearOverwriteList() {
    ListView1->clear();
    renameTable_.clear();
    Label1->setText(QString::fromLatin1(kOverwriteHeading));
}

// The caption leaves out the extension, so editing it cannot replace that part; Button1Click joins
// the two again with nothing added between them.
void TfrmOverWriteFile::AddExistingFile(const std::string& path, int row) {
    const std::string extension = PathExtension(path);
    auto* item = new QTreeWidgetItem(ListView1);
    item->setText(0, Text(PathWithoutExtension(path)));
    item->setToolTip(0, Text(path));
    item->setText(1, Text(FileTypeDescription(extension)));
    item->setData(0, kExtensionRole, Bytes(extension));
    item->setData(0, kComputedRole, Bytes(path));
    item->setData(0, kRowRole, row);
    item->setIcon(0, FileTypeIcon(path));
    // Tree items are not editable by default; without this flag neither F2 nor the Rename entry
    // opens an editor.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
}

// Relies on AddExistingFile appending at the end, which makes the last item the new one. The clash
// heading then stays until ClearOverwriteList.
void TfrmOverWriteFile::AddClashingFile(const std::string& path, int row) {
    AddExistingFile(path, row);
    QTreeWidgetItem* item = ListView1->topLevelItem(ItemCount() - 1);
    item->setText(1, QStringLiteral("Same name as another file: rename it"));
    Label1->setText(QString::fromLatin1(kClashHeading));
    item->setToolTip(0, Text(path + " is also the destination of another file in the list; give this one a new name, "
                                    "or it is not converted."));
}

int TfrmOverWriteFile::ItemCount() const { return ListView1->topLevelItemCount(); }

// An open editor holds text the item has not received yet. The commit has to come before the
// close, which would otherwise discard that text.
void TfrmOverWriteFile::CommitOpenEditor() {
    const QModelIndex current = ListView1->currentIndex();
    QWidget* editor = current.isValid() ? ListView1->indexWidget(current) : nullptr;
    if (editor == nullptr) return;
    QAbstractItemDelegate* delegate = ListView1->itemDelegateForIndex(current);
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TfrmOverWriteFile::Button1Click() {
    // "&Yes" by its shortcut (or a click) leaves a rename being typed open.
    CommitOpenEditor();
    // Filled locally, so a name refused halfway leaves renameTable_ untouched and the dialog open,
    // with the captions kept for correction.
    std::vector<RenameEntry> table;
    for (int i = 0; i < ItemCount(); ++i) {
        const QTreeWidgetItem* item = ListView1->topLevelItem(i);
        const std::string computed = FromBytes(item->data(0, kComputedRole).toByteArray());
        // An unchanged caption is no rename, also for a name that is not valid UTF-8.
        if (item->text(0) == Text(PathWithoutExtension(computed))) continue;
        const std::string newPath = Utf8(item->text(0)) + FromBytes(item->data(0, kExtensionRole).toByteArray());
        if (newPath == computed) continue;
        // A name longer than a path may be is refused here, never cut.
        if (PathTooLong(newPath)) {
            dialogs_.Inform(this,
                            "The new name '" + newPath + "' is longer than a path may be (" +
                                std::to_string(kMaxPathLength) + " bytes). Please give a shorter name.",
                            Dialogs::Icon::Error);
            return;
        }
        table.push_back({computed, newPath, item->data(0, kRowRole).toInt()});
    }
    renameTable_ = std::move(table);
    accept();
}

// Ignores rows, so when several renamed items share a path the first in list order decides.
std::string TfrmOverWriteFile::ApplyRename(const std::string& path) const {
    for (const RenameEntry& entry : renameTable_)
        if (entry.computed == path) return entry.newPath;
    return path;
}

// An entry for this very row wins over a -1 entry, whatever their order in the table. With
// /out/a.x renamed to /out/b.x for row 3, row 3 gets /out/b.x, while row 4 keeps /out/a.x unless a
// -1 entry exists for that path.
std::string TfrmOverWriteFile::ApplyRename(const std::string& path, int row) const {
    for (const RenameEntry& entry : renameTable_)
        if (entry.computed == path && entry.row == row) return entry.newPath;
    for (const RenameEntry& entry : renameTable_)
        if (entry.computed == path && entry.row == -1) return entry.newPath;
    return path;
}

void TfrmOverWriteFile::Rename1Click() {
    QTreeWidgetItem* item = ListView1->currentItem();
    if (item != nullptr && item->isSelected()) ListView1->editItem(item, 0);
}

// The press has already selected the item under the pointer, so the menu acts on that one. The
// position is relative to the viewport, while popup wants screen coordinates.
void TfrmOverWriteFile::ListView1MouseUp(Qt::MouseButton button, const QPoint& pos) {
    if (button != Qt::RightButton || ListView1->selectedItems().isEmpty()) return;
    PopupMenu1->popup(ListView1->viewport()->mapToGlobal(pos));
}

bool TfrmOverWriteFile::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListView1->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        ListView1MouseUp(mouse->button(), mouse->position().toPoint());
    }
    // The release is passed on, not swallowed, so the tree still handles it.
    return QDialog::eventFilter(watched, event);
}

}  // namespace kestrov
