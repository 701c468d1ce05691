/*
 * Lists destinations that are already taken and turns the captions the user edits into a table of
 * renames. The caller clears the list, adds files, runs the dialog and then asks ApplyRename for
 * the path to use. Each item carries its computed path, extension and row number as hidden data;
 * Accept compares the caption with them to find what was renamed. Yes and Skip Existing both go
 * through Accept and differ only in the flag they leave. No rejects the dialog without touching
 * the table.
 */
#include "ui/OverwriteDialog.h"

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

#include "app/batch/Translation.h"
#include "app/desktop/SettingsStore.h"
#include "support/Paths.h"
#include "ui/Dialogs.h"
#include "ui/Pictures.h"

namespace kestrov {
namespace {

// Where an item keeps its extension (sub-item 1) and its computed path (sub-item 2).
constexpr int kExtensionRole = Qt::UserRole;
// Stored as bytes, because this path is later the key that ApplyRename compares exactly.
constexpr int kComputedRole = Qt::UserRole + 1;
constexpr int kRowRole = Qt::UserRole + 2;

// The macro only marks the text for the translators; tr() looks the translation up where the
// heading is set.
constexpr char kOverwriteHeading[] = QT_TRANSLATE_NOOP("OverwriteDialog", "Overwrite these existing files?");
// Yes replaces nothing for a clash: such a file converts only under a new name.
constexpr char kClashHeading[] = QT_TRANSLATE_NOOP(
    "OverwriteDialog",
    "Overwrite these existing files? A file of the same name as another file converts only when you rename it; "
    "otherwise it is not converted.");

}  // namespace

// Tries the theme's icon for the exact type, then the one for its general kind, then a plain file
// icon, so a theme with few icons still gives the row a picture. The type is found from the name
// alone, which also works for a path that does not exist yet.
QIcon FileTypeIcon(const std::string& path) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(Text(path), QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull()) icon = QFileIconProvider().icon(QFileIconProvider::File);
    return icon;
}

OverwriteDialog::OverwriteDialog(Dialogs& dialogs, QWidget* parent) : QDialog(parent), dialogs_(dialogs) {
    setWindowTitle(tr("Kestrov Dizaz Oduzorizi - Overwrite Existing File(s)?"));

    questionIcon = new QLabel(this);
    questionIcon->setPixmap(picture::OverwriteQuestion(32));
    questionIcon->setFixedSize(32, 32);
    question = new QLabel(tr(kOverwriteHeading), this);
    question->setWordWrap(true);

    existingFiles = new QTreeWidget(this);
    existingFiles->setRootIsDecorated(false);
    existingFiles->setColumnCount(2);
    existingFiles->setHeaderLabels({tr("Name"), tr("Type")});
    existingFiles->header()->setSectionsClickable(false);
    existingFiles->header()->setStretchLastSection(true);
    existingFiles->setColumnWidth(0, 270);
    existingFiles->setColumnWidth(1, 150);
    existingFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    // In-place editing the list view's usual way: a click on the selected
    // item's caption, or F2.
    existingFiles->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    existingFiles->setMinimumSize(440, 150);
    existingFiles->setTextElideMode(Qt::ElideMiddle);  // the file name stays readable
    // Mouse events over the rows go to the viewport, not to the tree widget itself, so the filter
    // must sit there.
    existingFiles->viewport()->installEventFilter(this);

    renameHint = new QLabel(
        tr("Tip: Right click on a file above to give it a new name (existing file will not be overwritten)."), this);
    renameHint->setWordWrap(true);

    yesButton = new QPushButton(tr("&Yes"), this);
    yesButton->setDefault(true);
    noButton = new QPushButton(tr("&No, Cancel"), this);
    // Adding new albums to a converted library: only what is not there yet converts.
    skipButton = new QPushButton(tr("&Skip Existing"), this);

    renameMenu = new QMenu(this);
    renameAction = renameMenu->addAction(tr("&Rename"));
    renameMenu->setDefaultAction(renameAction);

    auto* top = new QHBoxLayout;
    top->addWidget(questionIcon, 0, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->addWidget(question);
    right->addWidget(existingFiles, 1);
    right->addWidget(renameHint);
    top->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(yesButton);
    buttons->addWidget(skipButton);
    buttons->addWidget(noButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(533, 243);

    connect(yesButton, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(skipButton, &QPushButton::clicked, this, [this] { SkipExisting(); });
    connect(noButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(renameAction, &QAction::triggered, this, [this] { RenameSelected(); });
}

void OverwriteDialog::ClearOverwriteList() {
    existingFiles->clear();
    renameTable_.clear();
    skipsExisting_ = false;
    // AddClashingFile may have changed the heading, and it would otherwise stay for the next list.
    question->setText(tr(kOverwriteHeading));
}

void OverwriteDialog::AddExistingFile(const std::string& path, int row) {
    const std::string extension = PathExtension(path);
    auto* item = new QTreeWidgetItem(existingFiles);
    // The caption is the file's name: a rename gives a new name in the same folder.
    item->setText(0, Text(PathWithoutExtension(PathFileName(path))));
    item->setToolTip(0, Text(path));
    item->setText(1, Text(FileTypeDescription(extension)));
    // The extension is kept out of the editable caption, so a rename cannot change the file type:
    // for "/m/a.mp3" the user edits "a", and Accept puts ".mp3" back.
    item->setData(0, kExtensionRole, Bytes(extension));
    item->setData(0, kComputedRole, Bytes(path));
    item->setData(0, kRowRole, row);
    item->setIcon(0, FileTypeIcon(path));
    // Tree items are not editable by default; without this flag neither F2, a click nor the Rename
    // menu would open an editor.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
}

void OverwriteDialog::AddClashingFile(const std::string& path, int row) {
    AddExistingFile(path, row);
    // AddExistingFile has just appended the item, so it is the last one. Its type text and tool
    // tip are then replaced by the reason it needs a new name.
    QTreeWidgetItem* item = existingFiles->topLevelItem(ItemCount() - 1);
    item->setText(1, tr("Same name as another file: rename it"));
    question->setText(tr(kClashHeading));
    item->setToolTip(0,
                     Text(FillArguments(Utf8(tr("%1 is also the destination of another file in the list; give this "
                                                "one a new name, or it is not converted.")),
                                        {path})));
}

int OverwriteDialog::ItemCount() const {
    return existingFiles->topLevelItemCount();
}

// Ends an edit in progress the way the delegate itself would, through the signals the view listens
// to. commitData must come before closeEditor, or the typed text would be lost with the editor.
// NoHint keeps the view from opening another editor afterwards.
void OverwriteDialog::CommitOpenEditor() {
    const QModelIndex current = existingFiles->currentIndex();
    QWidget* editor = current.isValid() ? existingFiles->indexWidget(current) : nullptr;
    if (editor == nullptr) return;
    QAbstractItemDelegate* delegate = existingFiles->itemDelegateForIndex(current);
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void OverwriteDialog::Confirm() {
    Accept(false);
}

void OverwriteDialog::SkipExisting() {
    Accept(true);
}

// Collects the renames in a local table and stores it only once the whole list has passed. A
// refused name returns early: the dialog stays open, and renameTable_ and skipsExisting_ keep
// their former values.
void OverwriteDialog::Accept(bool skipExisting) {
    // "&Yes" by its shortcut (or a click) leaves a rename being typed open.
    CommitOpenEditor();
    std::vector<RenameEntry> table;
    for (int i = 0; i < ItemCount(); ++i) {
        const QTreeWidgetItem* item = existingFiles->topLevelItem(i);
        const std::string computed = FromBytes(item->data(0, kComputedRole).toByteArray());
        // An unchanged caption is no rename, also for a name that is not valid UTF-8.
        if (item->text(0) == Text(PathWithoutExtension(PathFileName(computed)))) continue;
        const std::string name = Utf8(item->text(0));
        if (name.empty() || name.find('/') != std::string::npos) {
            // Makes the refused item current, so that the user sees which one the message means.
            existingFiles->setCurrentItem(existingFiles->topLevelItem(i));
            dialogs_.Inform(this,
                            FillArguments(Utf8(tr("The new name '%1' is not a file name. Please give a name "
                                                  "without '/'; the file stays in its folder.")),
                                          {name}),
                            Dialogs::Icon::Error);
            return;
        }
        // The parts are joined without separators: "/m/a.mp3" with the caption "b" gives "/m/" +
        // "b" + ".mp3", that is "/m/b.mp3".
        const std::string newPath =
            PathFolder(computed) + name + FromBytes(item->data(0, kExtensionRole).toByteArray());
        if (newPath == computed) continue;
        // A name longer than a path may be is refused here, never cut.
        if (PathTooLong(newPath)) {
            dialogs_.Inform(this,
                            FillArguments(Utf8(tr("The new name '%1' is longer than a path may be (%2 bytes). "
                                                  "Please give a shorter name.")),
                                          {newPath, std::to_string(kMaxPathLength)}),
                            Dialogs::Icon::Error);
            return;
        }
        // A row of -1 is carried over as it is and makes the entry hold for any row with that
        // destination.
        table.push_back({computed, newPath, item->data(0, kRowRole).toInt()});
    }
    renameTable_ = std::move(table);
    skipsExisting_ = skipExisting;
    accept();
}

// Ignores the entries' row numbers: with several entries for one path, the first in list order
// wins.
std::string OverwriteDialog::ApplyRename(const std::string& path) const {
    for (const RenameEntry& entry : renameTable_)
        if (entry.computed == path) return entry.newPath;
    return path;
}

// Two passes, so that an entry for this very row wins over a general one wherever they stand in
// the table. With "/m/a.mp3" renamed to "/m/b.mp3" for row 3 and to "/m/c.mp3" for row -1, row 3
// gets b and row 5 gets c. Without the general entry, row 5 would keep "/m/a.mp3".
std::string OverwriteDialog::ApplyRename(const std::string& path, int row) const {
    for (const RenameEntry& entry : renameTable_)
        if (entry.computed == path && entry.row == row) return entry.newPath;
    for (const RenameEntry& entry : renameTable_)
        if (entry.computed == path && entry.row == -1) return entry.newPath;
    return path;
}

void OverwriteDialog::RenameSelected() {
    QTreeWidgetItem* item = existingFiles->currentItem();
    // An item can be current without being selected, so both are checked before the editor opens.
    if (item != nullptr && item->isSelected()) existingFiles->editItem(item, 0);
}

void OverwriteDialog::ListMouseUp(Qt::MouseButton button, const QPoint& pos) {
    if (button != Qt::RightButton || existingFiles->selectedItems().isEmpty()) return;
    // popup returns at once; the rename starts later, when renameAction fires and calls
    // RenameSelected. It applies to the selected item, and pos only places the menu.
    renameMenu->popup(existingFiles->viewport()->mapToGlobal(pos));
}

bool OverwriteDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == existingFiles->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        ListMouseUp(mouse->button(), mouse->position().toPoint());
    }
    // The release is only observed here and still passed on, so the list handles it as usual.
    return QDialog::eventFilter(watched, event);
}

}  // namespace kestrov
