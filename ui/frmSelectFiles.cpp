/*
 * Shows a folder tree beside a list of audio files and lets the user mark what is to be converted.
 * The two widgets pass presses on marks to the window, which hands them to selection_; selection_
 * reads and changes the widgets through the SelectorView methods at the end, and the marks live in
 * item data. Sub-folders are read when a folder is opened, and filling the list puts the rows in,
 * refreshes their marks and then sorts. Next passes the choice on through the adapters in Links,
 * so AttachWindows has to run before it can do anything. A timer collects files handed over
 * through the mailbox.
 */
#include "ui/frmSelectFiles.h"

#include <cstdio>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStorageInfo>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <set>

#include "app/HandOff.h"
#include "app/SettingsStore.h"
#include "support/Paths.h"
#include "support/SFind.h"
#include "ui/Dialogs.h"
#include "ui/ElidedLabel.h"
#include "ui/ProgramWindows.h"
#include "ui/frmOverwrite.h"
#include "ui/SelectorPictures.h"

namespace kestrov {

namespace {

constexpr char kCaption[] = "Kestrov Derid Avizuzezu";
constexpr char kNothingSelected[] = "No files are selected to be converted.";

// Item data: a node's path, a row's caption and extension as bytes (names
// need not be UTF-8), and the mark of either.
constexpr int kPathRole = Qt::UserRole;
constexpr int kMarkRole = Qt::UserRole + 1;
// Caption and extension joined give the file name back: "song" and ".mp3" for song.mp3. FileRow
// and IsMarkedRow depend on that, so the two must be cut from the name at the same place.
constexpr int kCaptionRole = Qt::UserRole + 2;
constexpr int kExtensionRole = Qt::UserRole + 3;

// The mark picture stands before the icon, with a gap of 2.
constexpr int kMarkWidth = picture::kMarkSize + 3;

// Painting and hit testing both take the mark's place from here, so a press lands on the picture
// that was drawn. The mark is centred in height: a mark 4 pixels lower than its cell starts 2
// below the cell's top.
QRect MarkRectIn(const QRect& cell) {
    return QRect(cell.left() + 1, cell.top() + (cell.height() - picture::kMarkSize) / 2, picture::kMarkSize,
                 picture::kMarkSize);
}

// Draws column 0's mark picture, and the rest of the cell after it.
class MarkDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.column() != 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        painter->drawPixmap(MarkRectIn(option.rect), picture::MarkPicture(index.data(kMarkRole).toInt()));
        // The option is const, so a copy is narrowed from the left. The base class then lays out
        // icon and text in what remains and cannot draw over the mark.
        QStyleOptionViewItem rest = option;
        rest.rect.setLeft(option.rect.left() + kMarkWidth);
        QStyledItemDelegate::paint(painter, rest, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Adds the width that paint takes away, or the text of column 0 would be cut short by that
        // much.
        if (index.column() == 0) size.rwidth() += kMarkWidth;
        // At least one pixel stays free above and below the mark, whatever the font's height.
        size.setHeight(std::max(size.height(), picture::kMarkSize + 2));
        return size;
    }
};

// The hourglass while the window reads folders.
class BusyCursor {
public:
    // Qt keeps override cursors on a stack, so these objects may be nested as long as each one
    // made is destroyed once. Tying the restore to the destructor covers early returns too.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time for a single push and upset the stack.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// File systems that hold no user files, left out of the tree's top level.
bool IsPseudoFileSystem(const QByteArray& type) {
    // Built at the first call and kept. The type must match in full: "fuse.portal" is left out,
    // while another type that starts with "fuse." still passes.
    static const std::set<QByteArray> pseudo = {
        "autofs", "binfmt_misc", "bpf", "cgroup", "cgroup2", "configfs", "debugfs", "devpts", "devtmpfs",
        "efivarfs", "fusectl", "hugetlbfs", "mqueue", "nsfs", "proc", "pstore", "ramfs", "rpc_pipefs",
        "securityfs", "squashfs", "sysfs", "tmpfs", "tracefs", "overlay", "fuse.portal", "fuse.gvfsd-fuse"};
    return pseudo.count(type) != 0;
}

// Compares whole path parts by adding the slash: "/dev" and "/dev/shm" match "/dev", but
// "/devices" does not. "/run/media/USER/DISK" matches "/run" and is let through by the inner test.
bool UnderSystemFolder(const QString& root) {
    for (const char* system : {"/proc", "/sys", "/dev", "/run", "/var/run", "/var/lock", "/boot", "/snap"}) {
        const QString folder = QString::fromLatin1(system);
        if (root == folder || root.startsWith(folder + QLatin1Char('/'))) {
            // Removable media are mounted under /run/media/USER.
            if (!root.startsWith(QStringLiteral("/run/media/"))) return true;
        }
    }
    return false;
}

// One entry of the tree's top level. The text is only for display; the path is what reading
// folders and comparing them go by.
struct TopLevelFolder {
    QString text;
    std::string path;
    QIcon icon;
};

// "/", the home folder, and each mounted volume the user can reach.
std::vector<TopLevelFolder> TopLevelFolders() {
    QFileIconProvider icons;
    std::vector<TopLevelFolder> folders;
    folders.push_back({QStringLiteral("File System (/)"), "/", icons.icon(QFileIconProvider::Computer)});
    // Home and volume paths both go through AppendBackslash before they are compared, so the same
    // folder has the same spelling in each test below.
    std::string home = QDir::homePath().toStdString();
    AppendBackslash(home);
    // With "/" as home folder the entry would only repeat the one above it.
    if (home != "/") {
        folders.push_back({QStringLiteral("Home (%1)").arg(QDir::homePath()), home,
                           QIcon::fromTheme(QStringLiteral("user-home"), icons.icon(QFileIconProvider::Folder))});
    }
    QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    // Sorting by mount point gives the same order at each start, whatever order the system reports
    // its volumes in.
    std::sort(volumes.begin(), volumes.end(),
              [](const QStorageInfo& a, const QStorageInfo& b) { return a.rootPath() < b.rootPath(); });
    for (const QStorageInfo& volume : volumes) {
        const QString root = volume.rootPath();
        std::string path = root.toStdString();
        AppendBackslash(path);
        const QFileInfo info(root);
        // "/" and home are already listed. A folder needs the execute right as well as the read
        // right: without it the names could be listed but the entries not reached.
        if (!volume.isValid() || path == "/" || path == home || IsPseudoFileSystem(volume.fileSystemType()) ||
            UnderSystemFolder(root) || !info.isDir() || !info.isReadable() || !info.isExecutable()) {
            continue;
        }
        const QString name = volume.displayName();
        // A volume named "Music" at /mnt/music reads "Music (/mnt/music)". Without a name, or when
        // the name is the path itself, the path stands alone and is not shown twice.
        const QString text = name.isEmpty() || name == root ? root : QStringLiteral("%1 (%2)").arg(name, root);
        folders.push_back({text, path, icons.icon(QFileIconProvider::Drive)});
    }
    return folders;
}

const QIcon& FolderIcon() {
    // One icon serves all the folder nodes. It is made at the first call, which has to come after
    // the QApplication exists.
    static const QIcon icon = QFileIconProvider().icon(QFileIconProvider::Folder);
    return icon;
}

// The small icon of a file's type, asked once for each extension: a folder
// of many files lists quickly.
QIcon TypeIcon(const std::string& path) {
    // Kept for the life of the program and shared by the file list and both windows filled through
    // Links.
    static std::map<std::string, QIcon> icons;
    std::string extension = PathExtension(path);
    // Folds A to Z only, independent of the locale, so ".MP3" and ".mp3" share an entry while
    // other bytes stay as they are.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    auto found = icons.find(extension);
    // The type is asked for through a made-up name, "x.mp3" for ".mp3". A file without an
    // extension asks once for "x".
    if (found == icons.end()) found = icons.emplace(extension, FileTypeIcon("x" + extension)).first;
    return found->second;
}

}  // namespace

// ---------------------------------------------------------------- the tree

FolderTree::FolderTree(TfrmFileSelector& owner) : owner_(owner) {
    setHeaderHidden(true);
    setIndentation(19);
    // Lets Qt measure one row and use its height for all, which keeps big folders quick. It holds
    // because the delegate gives the rows equal heights.
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(false);  // the window decides (ExpandFolderNode)
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Move events must arrive with no button held, or the pointer's shape could not follow the
    // marks.
    setMouseTracking(true);
    // A view does not own its delegate; the parent given here is what gets it deleted.
    setItemDelegate(new MarkDelegate(this));
    setIconSize(QSize(16, 16));
}

QRect FolderTree::MarkRect(const QTreeWidgetItem* item) const {
    return MarkRectIn(visualItemRect(item));
}

// Walks the row from left to right, so the order of the tests matters. With a cell starting at 38,
// the button takes 19 to 37; then come the mark and its gap, the icon of 16 plus 4, and the name
// with 6 pixels of slack. A name 60 wide therefore ends 66 after its start. A null item gives
// kNone, so callers may pass what itemAt returns.
TreeHitPart FolderTree::HitTest(const QTreeWidgetItem* item, const QPoint& point) const {
    if (item == nullptr) return TreeHitPart::kNone;
    const QRect cell = visualItemRect(item);
    if (point.y() < cell.top() || point.y() > cell.bottom()) return TreeHitPart::kNone;
    if (point.x() < cell.left()) {
        // The strip of one indentation beside the cell counts as a button only where a button can
        // be drawn. Top-level nodes show one before they have any children.
        const bool button = item->childCount() > 0 || item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
        return button && point.x() >= cell.left() - indentation() ? TreeHitPart::kButton : TreeHitPart::kNone;
    }
    if (MarkRect(item).contains(point)) return TreeHitPart::kStateImage;
    const int iconLeft = cell.left() + kMarkWidth;
    const int textLeft = iconLeft + iconSize().width() + 4;
    if (point.x() < iconLeft) return TreeHitPart::kStateImage;  // the gap belongs to the mark
    if (point.x() < textLeft) return TreeHitPart::kIcon;
    if (point.x() < textLeft + fontMetrics().horizontalAdvance(item->text(0)) + 6) return TreeHitPart::kLabel;
    return TreeHitPart::kRightOfLabel;
}

// The window sees the press first. When it takes it, the base class does not, so a press on a mark
// or button does not also select the folder.
void FolderTree::mousePressEvent(QMouseEvent* event) {
    bool handled = false;
    owner_.treeFoldersMouseDown(event, &handled);
    if (!handled) QTreeWidget::mousePressEvent(event);
    // The press may have changed the mark under a pointer that has not moved, so its shape is
    // worked out again.
    owner_.treeFoldersMouseMove(event->position().toPoint());
}

void FolderTree::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(point);
    const TreeHitPart part = HitTest(item, point);
    // Qt sends the second of two quick presses as a double-click and not as a press. Passing it on
    // makes two fast clicks on a mark count as two.
    if (part == TreeHitPart::kStateImage || part == TreeHitPart::kButton) {
        mousePressEvent(event);  // the second press of a double-click
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
    // Part is kLabel only for a real item, so item needs no null test here. Other mouse buttons
    // leave the folder as it is.
    if (part == TreeHitPart::kLabel && event->button() == Qt::LeftButton) {
        if (item->isExpanded()) {
            collapseItem(item);
        } else {
            owner_.ExpandFolderNode(item, point);
        }
    }
}

void FolderTree::mouseMoveEvent(QMouseEvent* event) {
    QTreeWidget::mouseMoveEvent(event);
    owner_.treeFoldersMouseMove(event->position().toPoint());
}

void FolderTree::keyPressEvent(QKeyEvent* event) {
    QTreeWidgetItem* item = currentItem();
    switch (event->key()) {
    case Qt::Key_Space:
        // Returning keeps Space from the base class, which has its own use for the key.
        owner_.ToggleFocusedFolder();
        return;
    case Qt::Key_Right:
    case Qt::Key_Plus:
    case Qt::Key_Asterisk:
        if (item != nullptr && !item->isExpanded()) {
            // Opens only when the pointer happens to rest on the node's button or name.
            owner_.ExpandFolderNode(item, viewport()->mapFromGlobal(QCursor::pos()));
            return;
        }
        // Reached with an open folder or none. Plus and Asterisk end here, which also keeps Qt
        // from opening the whole branch on Asterisk; Right goes on and moves to the first
        // sub-folder.
        if (event->key() != Qt::Key_Right) return;
        break;
    default:
        break;
    }
    QTreeWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- the file list

FileList::FileList(TfrmFileSelector& owner) : owner_(owner) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    // Several rows can be selected together, which is why the mouse handlers below ask for
    // SelectedRowCount.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setItemDelegate(new MarkDelegate(this));
    setIconSize(QSize(16, 16));
    setAllColumnsShowFocus(true);
    setColumnCount(3);
    setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type")});
    headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    setColumnWidth(0, 150 + kMarkWidth);
    setColumnWidth(1, 75);
    setColumnWidth(2, TypeColumnWidth(fontMetrics()));
    // The name takes the room the window has, so that long names are not cut.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Without this the header would not emit sectionClicked. Qt's own sorting stays off;
    // SortFileList orders the rows and the header only shows the arrow.
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(0, Qt::AscendingOrder);
}

QRect FileList::MarkRect(const QTreeWidgetItem* item) const {
    // Takes the cell of column 0 and not the whole row, since the mark is drawn in that cell
    // alone.
    return MarkRectIn(visualRect(indexFromItem(item, 0)));
}

// One pixel wider than the picture on either side, so a near miss still counts. A null item gives
// false, and callers rely on that for presses below the last row.
bool FileList::InMarkZone(const QTreeWidgetItem* item, const QPoint& point) const {
    return item != nullptr && MarkRect(item).adjusted(-1, 0, 1, 0).contains(point);
}

void FileList::mousePressEvent(QMouseEvent* event) {
    bool handled = false;
    owner_.lstFilesMouseDown(event, &handled);
    if (!handled) QTreeWidget::mousePressEvent(event);
}

void FileList::mouseDoubleClickEvent(QMouseEvent* event) {
    // As in the tree, the second of two fast presses on a mark has to count as a press of its own.
    if (InMarkZone(itemAt(event->position().toPoint()), event->position().toPoint())) {
        mousePressEvent(event);  // the second press of a double-click
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void FileList::mouseMoveEvent(QMouseEvent* event) {
    QTreeWidget::mouseMoveEvent(event);
    owner_.lstFilesMouseMove(event->position().toPoint());
}

void FileList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        // Kept from the base class, where Space would act on the selection of the rows instead of
        // on their marks.
        owner_.ToggleFocusedRow();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- the windows Next goes through

struct TfrmFileSelector::Links {
    // Lets the selection code fill the conversion window's list without knowing that window. The
    // icon is looked up here from the source path, as the row itself carries none.
    class ConverterList : public ConversionListTarget {
    public:
        explicit ConverterList(TForm1& form) : form_(form) {}
        void Clear() override { form_.ClearConversionList(); }
        void AddRow(const ConversionListRow& row) override {
            form_.AddConversionRow(
                {row.caption, row.typeDescription, row.extension, row.sourcePath, TypeIcon(row.sourcePath)});
        }
        std::size_t RowCount() const override { return static_cast<std::size_t>(form_.RowCount()); }

    private:
        TForm1& form_;
    };

    // Fills the list the user sees in the file list window. Size and icon are derived from the
    // source path for each row added; the other texts come with the row.
    class ShownList : public ConversionListTarget {
    public:
        explicit ShownList(TForm2& form) : form_(form) {}
        void Clear() override { form_.ClearRows(); }
        void AddRow(const ConversionListRow& row) override {
            form_.AddFileRow(row.caption, TypeIcon(row.sourcePath), FileSizeText(row.sourcePath),
                             row.typeDescription, row.extension);
        }
        std::size_t RowCount() const override { return static_cast<std::size_t>(form_.lstCoverting->topLevelItemCount()); }

    private:
        TForm2& form_;
    };

    // Carries out the window changes that NextClick asks for. The order of the steps is decided
    // there; each method here does one step and keeps no record of which window is showing.
    class Steps : public NextStepWindows {
    public:
        Steps(TfrmFileSelector& selector, ProgramWindows& windows) : selector_(selector), windows_(windows) {}
        void PrepareFileListWindow() override {
            windows_.FileList().SetCountCaption("");
            windows_.FileList().SetHeading("Adding Selected Files");
        }
        void ShowFileListWindow() override { windows_.FileList().show(); }
        void HideFileListWindow() override { windows_.FileList().hide(); }
        void ShowSelector() override { selector_.ShowAgain(); }
        void HideSelector() override { selector_.hide(); }
        void ShowConversionWindow() override { windows_.Converter().show(); }
        // The count after every file; the windows' events at most every
        // 50 ms, since each repaint of a long list lays out all its rows.
        void ShowAddedCount(std::size_t rows) override {
            windows_.FileList().SetCountCaption(std::to_string(rows) + " Files");
            const auto now = std::chrono::steady_clock::now();
            if (now - lastPump_ >= std::chrono::milliseconds(50)) {
                // Other handlers, Timer1Timer among them, can run inside this call while rows are
                // still being added. Code reached from them must not count on a finished list.
                QCoreApplication::processEvents();
                // Taken again after the events, so the time spent repainting does not use up the
                // next 50 ms. With calls at 0, 20, 40 and 60 ms and quick repaints, events run at
                // 0 and 60.
                lastPump_ = std::chrono::steady_clock::now();
            }
        }
        void TellNothingSelected() override {
            windows_.UserDialogs().Inform(nullptr, kNothingSelected, Dialogs::Icon::Information);
        }

    private:
        TfrmFileSelector& selector_;
        ProgramWindows& windows_;
        std::chrono::steady_clock::time_point lastPump_{};
    };

    // Keeps references only. The selector and the program's windows must therefore outlive this
    // object.
    Links(TfrmFileSelector& selector, ProgramWindows& programWindows)
        : windows(programWindows),
          convert(programWindows.Converter()),
          shown(programWindows.FileList()),
          steps(selector, programWindows) {}

    ProgramWindows& windows;
    ConverterList convert;
    ShownList shown;
    Steps steps;
};

// ---------------------------------------------------------------- the window

TfrmFileSelector::TfrmFileSelector(HandOffMailbox* mailbox, QWidget* parent)
    : QWidget(parent), mailbox_(mailbox) {
    setWindowTitle(QString::fromLatin1(kCaption));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The button bar.
    Panel1 = new QFrame(this);
    Panel1->setMinimumHeight(56);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(10, 2, 6, 2);
    auto makeButton = [this](picture::SelectorButton kind, const char* name) {
        auto* button = new QToolButton(Panel1);
        button->setAutoRaise(true);
        button->setIcon(picture::SelectorButtonPicture(kind));
        button->setIconSize(QSize(picture::kButtonPictureWidth, picture::kButtonPictureHeight));
        button->setFixedSize(57, 52);
        button->setToolTip(QString::fromLatin1(name));
        // The buttons show a picture and no text, so a screen reader needs the name given here.
        button->setAccessibleName(QString::fromLatin1(name));
        return button;
    };
    cmdExit = makeButton(picture::SelectorButton::Exit, "Exit");
    cmdHelp = makeButton(picture::SelectorButton::Help, "Help");
    cmdAbout = makeButton(picture::SelectorButton::About, "About");
    cmdNext = makeButton(picture::SelectorButton::Next, "Next");
    bar->addWidget(cmdExit);
    bar->addWidget(cmdHelp);
    bar->addWidget(cmdAbout);
    bar->addSpacing(12);
    GroupBox1 = new QGroupBox(QStringLiteral("Convert [From]"), Panel1);
    auto* types = new QHBoxLayout(GroupBox1);
    types->setContentsMargins(8, 2, 8, 2);
    chkMp3 = new QCheckBox(QStringLiteral("Mp3 File(s)"), GroupBox1);
    chkWave = new QCheckBox(QStringLiteral("Wave File(s)"), GroupBox1);
    chkWMA = new QCheckBox(QStringLiteral("WMA File(s)"), GroupBox1);
    // All three types start switched on. Nothing is connected yet, and setChecked does not emit
    // clicked in any case.
    for (QCheckBox* box : {chkMp3, chkWave, chkWMA}) {
        box->setChecked(true);
        types->addWidget(box);
    }
    bar->addWidget(GroupBox1);
    bar->addStretch(1);
    bar->addWidget(cmdNext);
    layout->addWidget(Panel1);

    // The tree and the list, with the divider.
    Panel2 = new QSplitter(Qt::Horizontal, this);
    Panel2->setHandleWidth(8);
    Panel2->setChildrenCollapsible(false);
    auto* left = new QWidget(Panel2);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(6, 4, 0, 6);
    leftLayout->setSpacing(2);
    panAboveFileList = new QLabel(QStringLiteral(" Folders"), left);
    panAboveFileList->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Made without a parent; adding it to the layout below gives it to the left pane, which then
    // deletes it. The file list works the same way.
    treeFolders = new FolderTree(*this);
    leftLayout->addWidget(panAboveFileList);
    leftLayout->addWidget(treeFolders, 1);
    auto* right = new QWidget(Panel2);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 4, 6, 6);
    rightLayout->setSpacing(2);
    panLocation = new ElidedLabel(QString(), right);
    panLocation->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lstFiles = new FileList(*this);
    rightLayout->addWidget(panLocation);
    rightLayout->addWidget(lstFiles, 1);
    // The divider stops 50 pixels from either edge.
    left->setMinimumWidth(50);
    right->setMinimumWidth(50);
    Panel2->addWidget(left);
    Panel2->addWidget(right);
    // Extra width goes to the file list when the window grows, while the tree keeps its size.
    Panel2->setStretchFactor(1, 1);
    Panel2->setSizes({320, 700});
    layout->addWidget(Panel2, 1);

    // The key.
    Panel3 = new QFrame(this);
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* key = new QGridLayout(Panel3);
    key->setContentsMargins(8, 3, 8, 3);
    key->setVerticalSpacing(1);
    // Spans both rows, beside the two rows of entries.
    key->addWidget(new QLabel(QStringLiteral("Key:"), Panel3), 0, 0, 2, 1, Qt::AlignTop);
    const std::pair<int, const char*> entries[6] = {
        {mark::kFolderOnPath, "To Selected Files and Folders"},
        {mark::kFolderHasFiles, "Contains Files to be Converted"},
        {mark::kFolderFully, "Convert All Files in Folder (inc Sub-folders)"},
        {mark::kFolderJustFiles, "Convert All Files in Folder (exc sub-folders)"},
        {mark::kFileConverted, "This File will be Converted"},
        {mark::kFileSkipped, "File Will not be Converted"}};
    for (int i = 0; i < 6; ++i) {
        auto* image = new QLabel(Panel3);
        image->setPixmap(picture::MarkPicture(entries[i].first));
        image->setFixedSize(picture::kMarkSize, picture::kMarkSize);
        // Fills two rows, column by column, with a picture and a text for each entry. Entry 3 gets
        // row 1, picture in column 3 and text in 4; entry 5 gets row 1 with columns 5 and 6.
        const int row = i % 2;
        const int column = 1 + (i / 2) * 2;
        key->addWidget(image, row, column);
        key->addWidget(new QLabel(QString::fromLatin1(entries[i].second), Panel3), row, column + 1);
    }
    // Column 7 is empty and takes the spare width, which keeps the entries together at the left.
    key->setColumnStretch(7, 1);
    layout->addWidget(Panel3);

    QObject::connect(cmdExit, &QToolButton::clicked, this, [this] { cmdExitClick(); });
    QObject::connect(cmdHelp, &QToolButton::clicked, this, [this] { cmdHelpClick(); });
    QObject::connect(cmdAbout, &QToolButton::clicked, this, [this] { cmdAboutClick(); });
    QObject::connect(cmdNext, &QToolButton::clicked, this, [this] { cmdNextClick(); });
    // The clicked signal comes from the user's action and not from setChecked, so code may set the
    // boxes without refilling the list.
    QObject::connect(chkWave, &QCheckBox::clicked, this, [this] { chkWaveClick(); });
    QObject::connect(chkMp3, &QCheckBox::clicked, this, [this] { chkMp3Click(); });
    QObject::connect(chkWMA, &QCheckBox::clicked, this, [this] { chkWMAClick(); });
    QObject::connect(treeFolders, &QTreeWidget::currentItemChanged, this, [this] { treeFoldersChange(); });
    // Every way of opening goes through ExpandFolderNode; this only makes
    // sure an opened folder has its sub-folders.
    QObject::connect(treeFolders, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (item->childCount() == 0) ReadSubFolders(item);
    });
    QObject::connect(lstFiles->header(), &QHeaderView::sectionClicked, this,
                     [this](int column) { lstFilesColumnClick(column); });

    AddTopLevelNodes();
    FillFileList();  // nothing selected: an empty list, the caption ends in two apostrophes

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    QObject::connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();

    // Sets the state without showing the window; it applies once the window is shown.
    setWindowState(Qt::WindowMaximized);
}

// Defined here because the unique_ptr to Links needs the complete type to delete it, and Links is
// complete only from its definition above.
TfrmFileSelector::~TfrmFileSelector() = default;

// Until this has run, links_ is null and Next, Help and About have no effect. The windows passed
// in are not owned.
void TfrmFileSelector::AttachWindows(ProgramWindows& windows) { links_ = std::make_unique<Links>(*this, windows); }

void TfrmFileSelector::ShowAgain() {
    // A conversion may have added files or changed sizes in the listed folder.
    FillFileList();
    showMaximized();
}

void TfrmFileSelector::AddTopLevelNodes() {
    // Updates are held back so that the tree is painted once, after all nodes are in.
    treeFolders->setUpdatesEnabled(false);
    treeFolders->clear();
    for (const TopLevelFolder& folder : TopLevelFolders()) {
        auto* node = new QTreeWidgetItem(treeFolders, QStringList{folder.text});
        node->setData(0, kPathRole, Bytes(folder.path));
        node->setData(0, kMarkRole, mark::kFolderNone);
        node->setIcon(0, folder.icon);
        // The expand button shows before anything is read.
        node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    treeFolders->setUpdatesEnabled(true);
}

std::string TfrmFileSelector::ItemPath(const QTreeWidgetItem* item) const {
    // The path comes back as the bytes that were stored, never from the displayed text. No item
    // gives an empty path.
    return item == nullptr ? std::string() : FromBytes(item->data(0, kPathRole).toByteArray());
}

QTreeWidgetItem* TfrmFileSelector::FileRow(const std::string& fileName) const {
    for (int i = 0; i < lstFiles->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lstFiles->topLevelItem(i);
        // An exact comparison of bytes, upper and lower case being different; the first match is
        // returned and null if there is none.
        if (FromBytes(row->data(0, kCaptionRole).toByteArray()) + FromBytes(row->data(0, kExtensionRole).toByteArray()) ==
            fileName) {
            return row;
        }
    }
    return nullptr;
}

// The point is in viewport coordinates and counts only for the user's own actions; OpenNode sets
// expandByProgram_ to skip the test. The result tells whether the folder was accepted for opening,
// and is true even if it turns out to have no sub-folders.
bool TfrmFileSelector::ExpandFolderNode(QTreeWidgetItem* node, const QPoint& point) {
    if (node == nullptr) return false;
    if (!expandByProgram_) {
        const TreeHitPart part = treeFolders->HitTest(node, point);
        if (part != TreeHitPart::kButton && part != TreeHitPart::kLabel) return false;
    }
    // Opening also makes the folder current, so the file list changes with it.
    SelectNode(node);
    // A folder's sub-folders are read the first time it opens.
    if (node->childCount() == 0) ReadSubFolders(node);
    treeFolders->expandItem(node);
    return true;
}

// Collects the entries, sorts them and only then builds nodes, which go into the tree in one step.
// It appends without looking for existing children, so callers check childCount first or folders
// would appear twice.
void TfrmFileSelector::ReadSubFolders(QTreeWidgetItem* node) {
    BusyCursor busy;
    struct Entry {
        std::string name;
        std::string path;
    };
    std::vector<Entry> entries;
    SFind find("*.*", ItemPath(node));
    while (find.Next()) {
        if (!find.IsFolder()) continue;  // hidden folders count like any other; files never show here
        std::string path = find.FullPath();
        AppendBackslash(path);
        entries.push_back({find.EntryName(), std::move(path)});
    }
    // Names that compare as equal keep the order in which they were found.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return FolderTextLess(a.name, b.name); });
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<qsizetype>(entries.size()));
    for (const Entry& entry : entries) {
        // For display only: bytes that are not UTF-8 turn into replacement characters here, so the
        // true path is stored separately below.
        auto* child = new QTreeWidgetItem(QStringList{QString::fromUtf8(entry.name.data(), static_cast<qsizetype>(entry.name.size()))});
        child->setData(0, kPathRole, Bytes(entry.path));
        child->setIcon(0, FolderIcon());
        // Looks one level ahead, so a button appears only where there is something to open, while
        // the deeper folders stay unread.
        child->setChildIndicatorPolicy(FolderHasSubFolder(entry.path) ? QTreeWidgetItem::ShowIndicator
                                                                       : QTreeWidgetItem::DontShowIndicator);
        children.push_back(child);
    }
    treeFolders->setUpdatesEnabled(false);
    node->addChildren(children);
    // Has to follow addChildren: before that a child has no parent, and NodeStateFor works on the
    // tree through this view.
    for (QTreeWidgetItem* child : children) child->setData(0, kMarkRole, selection_.NodeStateFor(*this, child));
    // A folder found to hold no sub-folders loses its button.
    node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    treeFolders->setUpdatesEnabled(true);
}

// Each extension is looked up once and remembered as written, so ".MP3" and ".mp3" have separate
// entries, unlike in TypeIcon. The reference stays valid when more entries are added.
const std::string& TfrmFileSelector::TypeDescription(const std::string& extension) {
    auto found = descriptions_.find(extension);
    if (found == descriptions_.end()) found = descriptions_.emplace(extension, FileTypeDescription(extension)).first;
    return found->second;
}

void TfrmFileSelector::FillFileList() {
    lstFiles->setUpdatesEnabled(false);
    lstFiles->clear();
    QString caption = QStringLiteral(" Supported Audio Files in '");
    // Goes by the current folder. With none, no folder is read and the list stays empty.
    const QTreeWidgetItem* selected = treeFolders->currentItem();
    QList<QTreeWidgetItem*> rows;
    if (selected != nullptr) {
        const std::string folder = ItemPath(selected);
        caption += QString::fromUtf8(folder.data(), static_cast<qsizetype>(folder.size()));
        BusyCursor busy;
        SFind find("*.*", folder);
        while (find.Next()) {
            if (find.IsFolder()) continue;
            const std::string& path = find.FullPath();
            const std::string extension = PathExtension(path);
            // Other files are dropped before size, description and icon are looked up for them.
            if (!selection_.IsConvertibleType(extension)) continue;
            const std::string name = PathWithoutExtension(find.EntryName());
            auto* row = new QTreeWidgetItem(QStringList{
                QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                QString::fromStdString(FileSizeText(path)), QString::fromStdString(TypeDescription(extension))});
            // The caption column may show replacement characters and no column shows the
            // extension, so both are kept as bytes for comparing and sorting.
            row->setData(0, kCaptionRole, Bytes(name));
            row->setData(0, kExtensionRole, Bytes(extension));
            row->setIcon(0, TypeIcon(path));
            row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            rows.push_back(row);
        }
    }
    caption += QLatin1Char('\'');
    panLocation->setText(caption);
    lstFiles->addTopLevelItems(rows);
    // Needs the rows in the list, since it reaches them through this view. The marks are stored in
    // the items and move with them in the sort that follows.
    selection_.RefreshFileMarks(*this);
    lstFiles->setUpdatesEnabled(true);
    // SortFileList counts its keys from 1: column 1 becomes key 2, column 2 becomes key 3, and
    // anything else falls back to key 1, the name.
    SortFileList(sortColumn == 1 || sortColumn == 2 ? sortColumn + 1 : 1);
}

// The key must be 1, 2 or 3, as it is used less one to index sortDescending without a check. The
// direction is read from there and not changed.
void TfrmFileSelector::SortFileList(int key) {
    const int column = key - 1;
    const bool descending = sortDescending[column];
    auto text = [column](const QTreeWidgetItem* row) {
        if (column == 0) {
            QByteArray caption = row->data(0, kCaptionRole).toByteArray();
            // Names are folded to upper case for A to Z only, so "abc" and "ABC" count as equal.
            // Folding upwards also puts "_" after the letters.
            for (char& c : caption) {
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            }
            return caption;
        }
        return row->text(column).toUtf8();
    };
    // Takes the rows out without deleting them, which clear() would do. They are put back below in
    // their new order.
    QList<QTreeWidgetItem*> rows = lstFiles->invisibleRootItem()->takeChildren();
    std::vector<std::pair<QByteArray, QTreeWidgetItem*>> keyed;
    keyed.reserve(static_cast<std::size_t>(rows.size()));
    // Each key is made once for its row, not again in every comparison.
    for (QTreeWidgetItem* row : rows) keyed.emplace_back(text(row), row);
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
        const int order = std::string_view(a.first.constData(), static_cast<std::size_t>(a.first.size()))
                              .compare(std::string_view(b.first.constData(), static_cast<std::size_t>(b.first.size())));
        // Descending turns the comparison round and not the finished list, so rows with equal keys
        // keep their earlier order in both directions.
        return descending ? order > 0 : order < 0;
    });
    rows.clear();
    for (const auto& entry : keyed) rows.push_back(entry.second);
    lstFiles->addTopLevelItems(rows);
    // Only moves the arrow; with Qt's sorting off, this does not order the rows again.
    lstFiles->header()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TfrmFileSelector::lstFilesColumnClick(int column) {
    if (column < 0 || column > 2) return;
    // Each column remembers its own direction, and a click turns it round even if another column
    // was sorting until then. FillFileList later sorts by the same column and direction.
    sortDescending[column] = !sortDescending[column];
    sortColumn = column;
    SortFileList(column + 1);
}

// Sets handled only for a press on the mark or the button; for the rest of the row it stays false
// and the tree selects as usual. A press on a mark does not make that folder current here.
void TfrmFileSelector::treeFoldersMouseDown(QMouseEvent* event, bool* handled) {
    const QPoint point = event->position().toPoint();
    QTreeWidgetItem* node = treeFolders->itemAt(point);
    if (node == nullptr) return;
    const TreeHitPart part = treeFolders->HitTest(node, point);
    if (part == TreeHitPart::kStateImage) {
        selection_.FolderMarkPressed(*this, node);
        // The keyboard follows the press, so the next Space or arrow key goes to the tree.
        treeFolders->setFocus(Qt::MouseFocusReason);
        *handled = true;
    } else if (part == TreeHitPart::kButton) {
        if (node->isExpanded()) {
            treeFolders->collapseItem(node);
        } else {
            ExpandFolderNode(node, point);
        }
        *handled = true;
    }
}

void TfrmFileSelector::treeFoldersMouseMove(const QPoint& point) {
    QTreeWidgetItem* node = treeFolders->itemAt(point);
    if (node != nullptr && treeFolders->HitTest(node, point) == TreeHitPart::kStateImage) {
        // The shape depends on the node's present mark alone, so it hints at what a press would
        // do.
        treeFolders->viewport()->setCursor(picture::MarkCursorShape(SelectionModel::FolderCursor(NodeMark(node))));
    } else {
        treeFolders->viewport()->unsetCursor();
    }
}

void TfrmFileSelector::lstFilesMouseDown(QMouseEvent* event, bool* handled) {
    const QPoint point = event->position().toPoint();
    QTreeWidgetItem* row = lstFiles->itemAt(point);
    if (!lstFiles->InMarkZone(row, point)) return;
    *handled = true;
    std::unique_ptr<BusyCursor> busy;
    // With two or more rows selected the hourglass stays until the method returns. Otherwise the
    // pointer remains empty and the cursor is left alone.
    if (SelectedRowCount() >= 2) busy = std::make_unique<BusyCursor>();
    selection_.FileMarkPressed(*this, static_cast<std::size_t>(lstFiles->indexOfTopLevelItem(row)));
}

void TfrmFileSelector::lstFilesMouseMove(const QPoint& point) {
    // With several rows selected the cursor is neither set nor reset and keeps the shape it had.
    if (SelectedRowCount() > 1) return;
    QTreeWidgetItem* row = lstFiles->itemAt(point);
    if (lstFiles->InMarkZone(row, point)) {
        const auto index = static_cast<std::size_t>(lstFiles->indexOfTopLevelItem(row));
        lstFiles->viewport()->setCursor(picture::MarkCursorShape(selection_.FileCursor(*this, index)));
    } else {
        lstFiles->viewport()->unsetCursor();
    }
}

void TfrmFileSelector::ToggleFocusedFolder() {
    // Does nothing until a folder is current. It takes the same path as a press on the mark, so
    // key and mouse give the same result.
    if (QTreeWidgetItem* node = treeFolders->currentItem()) selection_.FolderMarkPressed(*this, node);
}

void TfrmFileSelector::ToggleFocusedRow() {
    if (QTreeWidgetItem* row = lstFiles->currentItem()) {
        selection_.FileMarkPressed(*this, static_cast<std::size_t>(lstFiles->indexOfTopLevelItem(row)));
    }
}

// Copies all three boxes whichever was clicked, so the switches match what is shown. The refill
// has to come last, as it lists files by the new settings.
void TfrmFileSelector::TypeSwitched() {
    selection_.typeEnabled.wav = chkWave->isChecked();
    selection_.typeEnabled.mp3 = chkMp3->isChecked();
    selection_.typeEnabled.wma = chkWMA->isChecked();
    FillFileList();
}

void TfrmFileSelector::chkWaveClick() { TypeSwitched(); }
void TfrmFileSelector::chkMp3Click() { TypeSwitched(); }
void TfrmFileSelector::chkWMAClick() { TypeSwitched(); }

void TfrmFileSelector::cmdNextClick() {
    if (links_ == nullptr) return;
    selection_.NextClick(links_->convert, links_->shown, links_->steps);
}

void TfrmFileSelector::cmdHelpClick() {
    const std::string page = ProgramFolder() + kHelpPage;
    const std::string address = QUrl::fromLocalFile(QString::fromStdString(page)).toString().toStdString();
    if (links_ != nullptr) links_->windows.UserDialogs().OpenAddress(address);
}

void TfrmFileSelector::cmdAboutClick() {
    if (links_ != nullptr) links_->windows.ShowAbout(nullptr);
}

void TfrmFileSelector::cmdExitClick() { QCoreApplication::quit(); }

void TfrmFileSelector::closeEvent(QCloseEvent* event) {
    event->accept();
    // Quitting outright matters because other windows of the program may still be open, and Qt
    // would otherwise keep running for them.
    QCoreApplication::quit();  // closing the main window ends the program
}

// Runs ten times a second. Without a mailbox there is nothing to collect.
void TfrmFileSelector::Timer1Timer() {
    if (mailbox_ == nullptr) return;
    for (const std::string& path : TakeHandedOffPaths(*mailbox_)) {
        if (path.empty()) {
            RaiseShownWindow();  // a second start of the program
            continue;
        }
        // Has to come before the test below, which looks only at the folder now listed and reports
        // what really happened to the file.
        MarkHandedOffFile(path);
        // Started from a terminal, the program says what became of each file handed to it.
        if (IsMarkedRow(path)) {
            std::printf("Marked '%s' for conversion.\n", path.c_str());
        } else {
            std::printf("Received '%s', which is not a file that can be marked here.\n", path.c_str());
        }
    }
    // The program keeps running, and output sent to a pipe or file would otherwise sit in the
    // buffer until much later.
    std::fflush(stdout);
}

void TfrmFileSelector::RaiseShownWindow() {
    QWidget* shown = this;
    // The selector is hidden while the conversion window is in use, so that window is brought up
    // instead. If neither is visible, the selector is chosen.
    if (!isVisible() && links_ != nullptr && links_->windows.Converter().isVisible()) shown = &links_->windows.Converter();
    if (shown->isMinimized()) shown->showNormal();
    shown->raise();
    shown->activateWindow();
}

bool TfrmFileSelector::IsMarkedRow(const std::string& path) const {
    const Node node = SelectedNode();
    // Only the listed folder is searched, so a file marked in any other folder gives false. The
    // folder paths must be equal byte for byte.
    if (node == nullptr || NodePath(node) != PathFolder(path)) return false;
    const std::string name = PathFileName(path);
    for (std::size_t row = 0; row < RowCount(); ++row)
        if (RowCaption(row) + RowExtension(row) == name)
            return RowMark(row) == mark::kFileConverted;
    return false;
}

// ---------------------------------------------------------------- SelectorView

std::size_t TfrmFileSelector::ChildCount(Node parent) const {
    // A null parent stands for the level above the top-level folders, here and in Child. Only
    // children already read are counted, so an unopened folder gives 0.
    return static_cast<std::size_t>(parent == nullptr ? treeFolders->topLevelItemCount() : Item(parent)->childCount());
}

SelectorView::Node TfrmFileSelector::Child(Node parent, std::size_t index) const {
    const int at = static_cast<int>(index);
    return parent == nullptr ? treeFolders->topLevelItem(at) : Item(parent)->child(at);
}

// Null for a top-level folder, which ends a walk upwards. The node itself must not be null, and
// the same goes for the two mark methods below.
SelectorView::Node TfrmFileSelector::Parent(Node node) const { return Item(node)->parent(); }
std::string TfrmFileSelector::NodePath(Node node) const { return ItemPath(Item(node)); }
int TfrmFileSelector::NodeMark(Node node) const { return Item(node)->data(0, kMarkRole).toInt(); }
void TfrmFileSelector::SetNodeMark(Node node, int value) { Item(node)->setData(0, kMarkRole, value); }

bool TfrmFileSelector::HasChildrenFlag(Node node) const {
    const QTreeWidgetItem* item = Item(node);
    // True also for a folder that is still unread but shows a button, so it can differ from
    // ChildCount being above 0. HitTest uses the same rule for its button.
    return item->childCount() > 0 || item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
}

SelectorView::Node TfrmFileSelector::SelectedNode() const { return treeFolders->currentItem(); }

void TfrmFileSelector::SelectNode(Node node) {
    QTreeWidgetItem* item = Item(node);
    if (treeFolders->currentItem() != item) {
        treeFolders->setCurrentItem(item);  // lists its files
    } else if (item != nullptr) {
        // No change signal comes for the folder that is already current, so its files are not read
        // again; only the highlight is made sure of.
        item->setSelected(true);
    }
}

void TfrmFileSelector::OpenNode(Node node) {
    // The flag is up just for this one call, which is why the empty point passed next does no
    // harm. Left on, it would let later presses anywhere in a row open a folder.
    expandByProgram_ = true;
    ExpandFolderNode(Item(node), QPoint());
    expandByProgram_ = false;
}

std::size_t TfrmFileSelector::RowCount() const { return static_cast<std::size_t>(lstFiles->topLevelItemCount()); }

std::string TfrmFileSelector::RowCaption(std::size_t row) const {
    // The number is a position in the list and must be below RowCount. It stands for another file
    // after each FillFileList or SortFileList, so it should not be kept across them.
    return FromBytes(lstFiles->topLevelItem(static_cast<int>(row))->data(0, kCaptionRole).toByteArray());
}

std::string TfrmFileSelector::RowExtension(std::size_t row) const {
    return FromBytes(lstFiles->topLevelItem(static_cast<int>(row))->data(0, kExtensionRole).toByteArray());
}

int TfrmFileSelector::RowMark(std::size_t row) const {
    return lstFiles->topLevelItem(static_cast<int>(row))->data(0, kMarkRole).toInt();
}

void TfrmFileSelector::SetRowMark(std::size_t row, int value) {
    lstFiles->topLevelItem(static_cast<int>(row))->setData(0, kMarkRole, value);
}

bool TfrmFileSelector::IsRowSelected(std::size_t row) const {
    return lstFiles->topLevelItem(static_cast<int>(row))->isSelected();
}

std::size_t TfrmFileSelector::SelectedRowCount() const {
    // Counts rows and not cells, so one selected row gives 1 although it has three columns.
    return static_cast<std::size_t>(lstFiles->selectionModel()->selectedRows().size());
}

void TfrmFileSelector::SelectAndShowRow(std::size_t row) {
    QTreeWidgetItem* item = lstFiles->topLevelItem(static_cast<int>(row));
    // Adds the row to the selection and leaves the others selected; the current row does not
    // change.
    item->setSelected(true);
    lstFiles->scrollToItem(item);
}

}  // namespace kestrov
