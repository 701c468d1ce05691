/*
 * Runs the file selector: a folder tree and a file list whose marks say what is converted, with
 * switches for the source types. The two widgets turn mouse and keys into calls on SelectorWindow,
 * which passes presses on marks to selection_; that model works on nodes and rows through the
 * SelectorView methods at the end. Marks live as item data, which MarkDelegate paints. Choosing a
 * folder refills the list, and a folder's children are read when it first opens. A timer takes in
 * paths handed over through the mailbox. Next works only after AttachWindows has made links_.
 */
#include "ui/SelectorWindow.h"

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

#include "app/batch/Translation.h"
#include "app/desktop/HandOff.h"
#include "app/desktop/SettingsStore.h"
#include "engine/formats/SourceFormats.h"
#include "support/Paths.h"
#include "support/SFind.h"
#include "ui/Dialogs.h"
#include "ui/ElidedLabel.h"
#include "ui/OverwriteDialog.h"
#include "ui/ProgramWindows.h"
#include "ui/SelectorDrop.h"
#include "ui/SelectorPictures.h"

namespace kestrov {

namespace {

constexpr char kCaption[] = "Kestrov Derid Avizuzezu";
constexpr char kNothingSelected[] = QT_TRANSLATE_NOOP("SelectorWindow", "No files are selected to be converted.");

// Item data: a node's path, a row's caption and extension as bytes (names
// need not be UTF-8), and the mark of either.
constexpr int kPathRole = Qt::UserRole;
constexpr int kMarkRole = Qt::UserRole + 1;
constexpr int kCaptionRole = Qt::UserRole + 2;
constexpr int kExtensionRole = Qt::UserRole + 3;

// The mark picture stands before the icon, with a gap of 2.
constexpr int kMarkWidth = picture::kMarkSize + 3;

// One pixel in from the cell's left and centred in its height: a row 18 high puts the mark 1 below
// the top. Painting and hit tests both use this rectangle, so a press lands on what is seen.
QRect MarkRectIn(const QRect& cell) {
    return QRect(cell.left() + 1, cell.top() + (cell.height() - picture::kMarkSize) / 2, picture::kMarkSize,
                 picture::kMarkSize);
}

// What a screen reader says of a mark: ticked where the folder's or file's
// files are converted, partly where a mark lies below it.
Qt::CheckState MarkCheckState(int value) {
    switch (value) {
    case mark::kFolderOnPath:
    case mark::kFolderHasFiles: return Qt::PartiallyChecked;
    case mark::kFolderJustFiles:
    case mark::kFolderFully:
    case mark::kFileConverted: return Qt::Checked;
    default: return Qt::Unchecked;
    }
}

// The key's words for each mark.
constexpr std::pair<int, const char*> kMarkMeanings[6] = {
    {mark::kFolderOnPath, QT_TRANSLATE_NOOP("SelectorWindow", "To Selected Files and Folders")},
    {mark::kFolderHasFiles, QT_TRANSLATE_NOOP("SelectorWindow", "Contains Files to be Converted")},
    {mark::kFolderFully, QT_TRANSLATE_NOOP("SelectorWindow", "Convert All Files in Folder (inc Sub-folders)")},
    {mark::kFolderJustFiles, QT_TRANSLATE_NOOP("SelectorWindow", "Convert All Files in Folder (exc sub-folders)")},
    {mark::kFileConverted, QT_TRANSLATE_NOOP("SelectorWindow", "This File will be Converted")},
    {mark::kFileSkipped, QT_TRANSLATE_NOOP("SelectorWindow", "File Will not be Converted")}};

// The source types' switch captions, for the catalogue.
[[maybe_unused]] constexpr const char* kSwitchCaptions[] = {
    QT_TRANSLATE_NOOP("SelectorWindow", "Wave File(s)"), QT_TRANSLATE_NOOP("SelectorWindow", "Mp3 File(s)"),
    QT_TRANSLATE_NOOP("SelectorWindow", "WMA File(s)"), QT_TRANSLATE_NOOP("SelectorWindow", "Other")};

// The mark's picture, its check state and its meaning, which a screen
// reader says after the name (an unmarked folder has none).
void SetMark(QTreeWidgetItem* item, int value, bool folder) {
    item->setData(0, kMarkRole, value);
    item->setData(0, Qt::CheckStateRole, MarkCheckState(value));
    QString meaning;
    // A mark that is absent from kMarkMeanings leaves the description empty, which also clears the
    // words of an earlier mark.
    for (const auto& [shown, words] : kMarkMeanings)
        if (shown == value && !(folder && value == mark::kFolderNone)) meaning = SelectorWindow::tr(words);
    item->setData(0, Qt::AccessibleDescriptionRole, meaning);
}

// Draws column 0's mark picture, and the rest of the cell after it. The
// items' check state is there for screen readers; the picture shows it.
class MarkDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Presses on a mark go to the window's handlers, never to a check box of the delegate.
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override {
        return false;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.column() != 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        painter->drawPixmap(MarkRectIn(option.rect), picture::MarkPicture(index.data(kMarkRole).toInt()));
        // The rest of the cell begins 19 to the right: 1 before the mark, 16 for it and a gap of
        // 2. sizeHint adds the same 19, so the text still has its room.
        QStyleOptionViewItem rest = option;
        rest.rect.setLeft(option.rect.left() + kMarkWidth);
        QStyledItemDelegate::paint(painter, rest, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (index.column() == 0) size.rwidth() += kMarkWidth;
        // At least 18 high, so that the mark has 1 free above and below.
        size.setHeight(std::max(size.height(), picture::kMarkSize + 2));
        return size;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // With this flag cleared, the base class neither draws a check box nor keeps room for one,
        // in paint and in sizeHint.
        option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
    }
};

// The hourglass while the window reads folders.
class BusyCursor {
public:
    // Qt keeps override cursors on a stack, so these may nest. The destructor takes one off on
    // every way out of a block; a copy would take off one too many, hence the deleted copies.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// File systems that hold no user files, left out of the tree's top level.
bool IsPseudoFileSystem(const QByteArray& type) {
    static const std::set<QByteArray> pseudo = {
        "autofs", "binfmt_misc", "bpf",      "cgroup",      "cgroup2",        "configfs", "debugfs",
        "devpts", "devtmpfs",    "efivarfs", "fusectl",     "hugetlbfs",      "mqueue",   "nsfs",
        "proc",   "pstore",      "ramfs",    "rpc_pipefs",  "securityfs",     "squashfs", "sysfs",
        "tmpfs",  "tracefs",     "overlay",  "fuse.portal", "fuse.gvfsd-fuse"};
    return pseudo.count(type) != 0;
}

bool UnderSystemFolder(const QString& root) {
    for (const char* system : {"/proc", "/sys", "/dev", "/run", "/var/run", "/var/lock", "/boot", "/snap"}) {
        const QString folder = QString::fromLatin1(system);
        // The added slash keeps a folder such as /runner from counting as one under /run.
        if (root == folder || root.startsWith(folder + QLatin1Char('/'))) {
            // Removable media are mounted under /run/media/USER.
            if (!root.startsWith(QStringLiteral("/run/media/"))) return true;
        }
    }
    return false;
}

struct TopLevelFolder {
    QString text;
    std::string path;
    QIcon icon;
};

// "/", the home folder, and each mounted volume the user can reach.
std::vector<TopLevelFolder> TopLevelFolders() {
    QFileIconProvider icons;
    std::vector<TopLevelFolder> folders;
    folders.push_back({SelectorWindow::tr("File System (/)"), "/", icons.icon(QFileIconProvider::Computer)});
    std::string home = QDir::homePath().toStdString();
    AppendSlash(home);
    // A home of / is already in the list.
    if (home != "/") {
        folders.push_back({SelectorWindow::tr("Home (%1)").arg(QDir::homePath()), home,
                           QIcon::fromTheme(QStringLiteral("user-home"), icons.icon(QFileIconProvider::Folder))});
    }
    QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    std::sort(volumes.begin(), volumes.end(),
              [](const QStorageInfo& a, const QStorageInfo& b) { return a.rootPath() < b.rootPath(); });
    for (const QStorageInfo& volume : volumes) {
        const QString root = volume.rootPath();
        std::string path = root.toStdString();
        AppendSlash(path);
        const QFileInfo info(root);
        // A volume is passed over when it is already listed as / or home, holds system files, or
        // cannot be opened: a folder must be readable to be listed and executable to be entered.
        if (!volume.isValid() || path == "/" || path == home || IsPseudoFileSystem(volume.fileSystemType()) ||
            UnderSystemFolder(root) || !info.isDir() || !info.isReadable() || !info.isExecutable()) {
            continue;
        }
        const QString name = volume.displayName();
        // displayName falls back to the root path, which is then shown only once. A named volume
        // reads like Music (/mnt/music). The two-argument form of arg puts both in at once, so a
        // %2 within a volume's name is not taken for a place marker.
        const QString text = name.isEmpty() || name == root ? root : QStringLiteral("%1 (%2)").arg(name, root);
        folders.push_back({text, path, icons.icon(QFileIconProvider::Drive)});
    }
    return folders;
}

const QIcon& FolderIcon() {
    static const QIcon icon = QFileIconProvider().icon(QFileIconProvider::Folder);
    return icon;
}

// The small icon of a file's type, asked once for each extension: a folder
// of many files lists quickly.
QIcon TypeIcon(const std::string& path) {
    // The key is the extension with A to Z made small, so .MP3 and .mp3 share one icon. The icon
    // is asked for a made-up name such as x.mp3, not for the file itself.
    static std::map<std::string, QIcon> icons;
    std::string extension = PathExtension(path);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    auto found = icons.find(extension);
    if (found == icons.end()) found = icons.emplace(extension, FileTypeIcon("x" + extension)).first;
    return found->second;
}

}  // namespace

// ---------------------------------------------------------------- the tree

FolderTree::FolderTree(SelectorWindow& owner) : owner_(owner) {
    setHeaderHidden(true);
    setIndentation(19);
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(false);  // the window decides (ExpandFolderNode)
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    // Parented to the tree, since setItemDelegate does not take ownership.
    setItemDelegate(new MarkDelegate(this));
    setIconSize(QSize(16, 16));
}

QRect FolderTree::MarkRect(const QTreeWidgetItem* item) const {
    return MarkRectIn(visualItemRect(item));
}

// Splits a row from left to right. With the cell starting at x = 100, 81 to 99 is the button, 100
// to 118 the mark with its gaps, 119 to 138 the icon, and 139 on the label, which ends 6 past its
// text; what follows is kRightOfLabel. A node without a button gives kNone left of the cell.
TreeHitPart FolderTree::HitTest(const QTreeWidgetItem* item, const QPoint& point) const {
    if (item == nullptr) return TreeHitPart::kNone;
    const QRect cell = visualItemRect(item);
    if (point.y() < cell.top() || point.y() > cell.bottom()) return TreeHitPart::kNone;
    if (point.x() < cell.left()) {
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

// The window sees the press first. When it says handled, a mark or a button was pressed and Qt's
// own handling, which would select the row, is skipped. The cursor is set anew afterwards, because
// the press may have changed the mark and with it what the next press gives.
void FolderTree::mousePressEvent(QMouseEvent* event) {
    bool handled = false;
    owner_.FolderTreePressed(event, &handled);
    if (!handled) QTreeWidget::mousePressEvent(event);
    owner_.FolderTreeHovered(event->position().toPoint());
}

// Qt sends a double-click in place of the second press. On a mark or a button it must count as a
// press, or two quick clicks would toggle only once. On the label it opens or closes the folder. A
// null item gives kNone, so the label branch always has an item.
void FolderTree::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(point);
    const TreeHitPart part = HitTest(item, point);
    if (part == TreeHitPart::kStateImage || part == TreeHitPart::kButton) {
        mousePressEvent(event);  // the second press of a double-click
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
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
    owner_.FolderTreeHovered(event->position().toPoint());
}

void FolderTree::keyPressEvent(QKeyEvent* event) {
    QTreeWidgetItem* item = currentItem();
    switch (event->key()) {
    case Qt::Key_Space: owner_.ToggleFocusedFolder(); return;
    case Qt::Key_Right:
    case Qt::Key_Plus:
    case Qt::Key_Asterisk:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The focused folder opens wherever the pointer is; Right on an open one goes to its first child.
        if (item != nullptr && !item->isExpanded()) {
            owner_.OpenNode(item);
            return;
        }
        // All but Right stop here on an open folder: passed on, * would make Qt open every level
        // below.
        if (event->key() != Qt::Key_Right) return;
        break;
    default: break;
    }
    QTreeWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- the file list

FileList::FileList(SelectorWindow& owner) : owner_(owner) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setItemDelegate(new MarkDelegate(this));
    setIconSize(QSize(16, 16));
    setAllColumnsShowFocus(true);
    setColumnCount(3);
    setHeaderLabels({tr("Name"), tr("Size"), tr("Type")});
    headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    setColumnWidth(0, 150 + kMarkWidth);
    setColumnWidth(1, 75);
    setColumnWidth(2, TypeColumnWidth(fontMetrics()));
    // The name takes the room the window has, so that long names are not cut.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(0, Qt::AscendingOrder);
}

QRect FileList::MarkRect(const QTreeWidgetItem* item) const {
    return MarkRectIn(visualRect(indexFromItem(item, 0)));
}

// One wider than the mark on each side, which takes in the cell's left edge.
bool FileList::InMarkZone(const QTreeWidgetItem* item, const QPoint& point) const {
    return item != nullptr && MarkRect(item).adjusted(-1, 0, 1, 0).contains(point);
}

// A press in the mark zone goes to the model and not to Qt, whose handling would select the
// pressed row alone and drop a selection of several rows.
void FileList::mousePressEvent(QMouseEvent* event) {
    bool handled = false;
    owner_.FileListPressed(event, &handled);
    if (!handled) QTreeWidget::mousePressEvent(event);
}

void FileList::mouseDoubleClickEvent(QMouseEvent* event) {
    if (InMarkZone(itemAt(event->position().toPoint()), event->position().toPoint())) {
        mousePressEvent(event);  // the second press of a double-click
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void FileList::mouseMoveEvent(QMouseEvent* event) {
    QTreeWidget::mouseMoveEvent(event);
    owner_.FileListHovered(event->position().toPoint());
}

void FileList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        owner_.ToggleFocusedRow();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- the windows Next goes through

struct SelectorWindow::Links {
    // Both list adapters let the selection model fill a window through ConversionListTarget alone.
    // This one feeds the conversion window, adding the icon, and counts rows through its
    // controller.
    class ConverterList : public ConversionListTarget {
    public:
        explicit ConverterList(ConversionWindow& form) : form_(form) {}
        void Clear() override { form_.ClearConversionList(); }
        void AddRow(const ConversionListRow& row) override {
            form_.AddConversionRow({row.caption, row.typeDescription, row.extension, row.sourcePath,
                                    TypeIcon(row.sourcePath), row.baseFolder});
        }
        std::size_t RowCount() const override { return static_cast<std::size_t>(form_.Controller().RowCount()); }

    private:
        ConversionWindow& form_;
    };

    // Feeds the file list window from the same kind of row; the size text is looked up here, when
    // the row is added.
    class ShownList : public ConversionListTarget {
    public:
        explicit ShownList(FileListWindow& form) : form_(form) {}
        void Clear() override { form_.ClearRows(); }
        void AddRow(const ConversionListRow& row) override {
            form_.AddFileRow(row.caption, TypeIcon(row.sourcePath), FileSizeText(row.sourcePath), row.typeDescription,
                             row.extension);
        }
        std::size_t RowCount() const override {
            return static_cast<std::size_t>(form_.fileListRows->topLevelItemCount());
        }

    private:
        FileListWindow& form_;
    };

    // The window changes that selection_.Next can ask for. The order is the model's affair; each
    // method here does one step when it is called.
    class Steps : public NextStepWindows {
    public:
        Steps(SelectorWindow& selector, ProgramWindows& windows) : selector_(selector), windows_(windows) {}
        void PrepareFileListWindow() override {
            windows_.FileList().SetCountCaption("");
            windows_.FileList().SetHeading(SelectorWindow::tr("Adding Selected Files").toStdString());
        }
        void ShowFileListWindow() override { windows_.FileList().show(); }
        void HideFileListWindow() override { windows_.FileList().hide(); }
        void ShowSelector() override { selector_.ShowAgain(); }
        void HideSelector() override { selector_.hide(); }
        void ShowConversionWindow() override { windows_.Converter().show(); }
        // The count after every file; the windows' events at most every
        // 50 ms, since each repaint of a long list lays out all its rows.
        void ShowAddedCount(std::size_t rows) override {
            windows_.FileList().SetCountCaption(
                SelectorWindow::tr("%n Files", nullptr, static_cast<int>(rows)).toStdString());
            const auto now = std::chrono::steady_clock::now();
            // The time is taken again after the events have run, so 50 ms of adding lie between
            // two rounds even when a round itself is slow.
            if (now - lastPump_ >= std::chrono::milliseconds(50)) {
                QCoreApplication::processEvents();
                lastPump_ = std::chrono::steady_clock::now();
            }
        }
        void TellNothingSelected() override {
            windows_.UserDialogs().Inform(nullptr, SelectorWindow::tr(kNothingSelected).toStdString(),
                                          Dialogs::Icon::Information);
        }

    private:
        SelectorWindow& selector_;
        ProgramWindows& windows_;
        std::chrono::steady_clock::time_point lastPump_{};
    };

    Links(SelectorWindow& selector, ProgramWindows& programWindows)
        : windows(programWindows), convert(programWindows.Converter()), shown(programWindows.FileList()),
          steps(selector, programWindows) {}

    // The adapters hold references to windows that ProgramWindows owns, so that object must
    // outlive their use.
    ProgramWindows& windows;
    ConverterList convert;
    ShownList shown;
    Steps steps;
};

// ---------------------------------------------------------------- the window

SelectorWindow::SelectorWindow(HandOffMailbox* mailbox, QWidget* parent) : QWidget(parent), mailbox_(mailbox) {
    setWindowTitle(QString::fromLatin1(kCaption));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The order matters: the button bar reads the type switches into selection_, which
    // FillFileList asks; the panes must exist before their signals are connected and the tab order
    // is set; the tree is filled after that. Without a mailbox the timer still runs, but
    // TakeHandedOffFiles returns at once.
    BuildButtonBar();
    layout->addWidget(buttonBar);
    BuildBrowsingPanes();
    layout->addWidget(divider, 1);
    BuildKey();
    layout->addWidget(keyPanel);
    ConnectActions();
    SetTabOrder();

    AddTopLevelNodes();
    FillFileList();  // nothing selected: an empty list, the caption ends in two apostrophes

    handOffTimer = new QTimer(this);
    handOffTimer->setInterval(100);
    QObject::connect(handOffTimer, &QTimer::timeout, this, [this] { TakeHandedOffFiles(); });
    handOffTimer->start();
    new SelectorDrop(*this);  // files and folders dropped from a file manager are marked

    setWindowState(Qt::WindowMaximized);
}

// The buttons, and the switches of the source types.
void SelectorWindow::BuildButtonBar() {
    buttonBar = new QFrame(this);
    buttonBar->setMinimumHeight(56);
    auto* bar = new QHBoxLayout(buttonBar);
    bar->setContentsMargins(10, 2, 6, 2);
    auto makeButton = [this](picture::SelectorButton kind, const QString& name) {
        auto* button = new QToolButton(buttonBar);
        button->setAutoRaise(true);
        button->setIcon(picture::SelectorButtonPicture(kind));
        button->setIconSize(QSize(picture::kButtonPictureWidth, picture::kButtonPictureHeight));
        // The caption is text in the theme's colours, under the picture.
        button->setText(name);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setMinimumSize(57, 52);
        button->setToolTip(name);
        button->setAccessibleName(name);
        return button;
    };
    exitButton = makeButton(picture::SelectorButton::Exit, tr("Exit"));
    helpButton = makeButton(picture::SelectorButton::Help, tr("Help"));
    aboutButton = makeButton(picture::SelectorButton::About, tr("About"));
    nextButton = makeButton(picture::SelectorButton::Next, tr("Next"));
    bar->addWidget(exitButton);
    bar->addWidget(helpButton);
    bar->addWidget(aboutButton);
    bar->addSpacing(12);
    typeFilters = new QGroupBox(tr("Convert [From]"), buttonBar);
    // Two rows of switches, so that the bar fits a window in any language and font size.
    auto* types = new QGridLayout(typeFilters);
    types->setContentsMargins(8, 2, 8, 2);
    types->setVerticalSpacing(0);
    // Fills four to a row: with four switches already there, the fifth goes to row 1, column 0.
    const auto addSwitch = [types](QCheckBox* box) {
        const int at = types->count();
        types->addWidget(box, at / 4, at % 4);
    };
    // Records each box in typeSwitches in the order they are made. SetTabOrder, TakeTypeSwitches
    // and TypeSwitch go through that list, so a switch made in another way would be left out by
    // all three.
    const auto typeSwitch = [this](SourceType type) {
        auto* box = new QCheckBox(tr(SourceFormatOf(type).switchCaption), typeFilters);
        typeSwitches.emplace_back(type, box);
        return box;
    };
    mp3Files = typeSwitch(SourceType::kMp3);
    wavFiles = typeSwitch(SourceType::kWav);
    wmaFiles = typeSwitch(SourceType::kWma);
    // These three are on at each start; the switches made in the loop below take their state from
    // the settings.
    for (QCheckBox* box : {mp3Files, wavFiles, wmaFiles}) {
        box->setChecked(true);
        addSwitch(box);
    }
    for (const SourceFormat& source : SourceFormats()) {
        if (!source.skipSetting) continue;
        QCheckBox* box = typeSwitch(source.type);
        // The setting says skip and the switch says convert, so they are opposites: 0 is on, and
        // switching off writes 1.
        box->setChecked(ReadSettingNumber(source.skipSetting) == 0);
        addSwitch(box);
        // clicked is not sent by setChecked, so setting a box from code writes nothing back. The
        // lambda keeps the setting's name itself, because the reference source ends with the loop.
        QObject::connect(box, &QCheckBox::clicked, this, [this, name = source.skipSetting](bool on) {
            WriteSettingNumber(name, on ? 0 : 1);
            TypeSwitched();
        });
    }
    TakeTypeSwitches();
    bar->addWidget(typeFilters);
    bar->addStretch(1);
    bar->addWidget(nextButton);
}

// The folder tree and the file list, with the divider between them.
void SelectorWindow::BuildBrowsingPanes() {
    divider = new QSplitter(Qt::Horizontal, this);
    divider->setHandleWidth(8);
    divider->setChildrenCollapsible(false);
    auto* left = new QWidget(divider);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(6, 4, 0, 6);
    leftLayout->setSpacing(2);
    foldersHeading = new QLabel(tr(" Folders"), left);
    foldersHeading->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The tree and the list start without a Qt parent; adding them to the layout gives them one,
    // and with it an owner.
    folderTree = new FolderTree(*this);
    folderTree->setAccessibleName(tr("Folders"));
    leftLayout->addWidget(foldersHeading);
    leftLayout->addWidget(folderTree, 1);
    auto* right = new QWidget(divider);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 4, 6, 6);
    rightLayout->setSpacing(2);
    locationLine = new ElidedLabel(QString(), right);
    locationLine->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    fileList = new FileList(*this);
    fileList->setAccessibleName(tr("Supported Audio Files"));
    rightLayout->addWidget(locationLine);
    rightLayout->addWidget(fileList, 1);
    // The divider stops 50 pixels from either edge.
    left->setMinimumWidth(50);
    right->setMinimumWidth(50);
    divider->addWidget(left);
    divider->addWidget(right);
    // Extra width goes to the file list; the tree keeps its own.
    divider->setStretchFactor(1, 1);
    divider->setSizes({320, 700});
}

// What each mark in the tree and the list means.
void SelectorWindow::BuildKey() {
    keyPanel = new QFrame(this);
    keyPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* key = new QGridLayout(keyPanel);
    key->setContentsMargins(8, 3, 8, 3);
    key->setVerticalSpacing(1);
    key->addWidget(new QLabel(tr("Key:"), keyPanel), 0, 0, 2, 1, Qt::AlignTop);
    const auto& entries = kMarkMeanings;
    for (int i = 0; i < 6; ++i) {
        auto* image = new QLabel(keyPanel);
        image->setPixmap(picture::MarkPicture(entries[i].first));
        image->setFixedSize(picture::kMarkSize, picture::kMarkSize);
        // Entries run down two rows and then across: entry 3 has its picture in row 1, column 3,
        // and its words in column 4. Column 0 holds the heading.
        const int row = i % 2;
        const int column = 1 + (i / 2) * 2;
        key->addWidget(image, row, column);
        auto* meaning = new QLabel(tr(entries[i].second), keyPanel);
        meaning->setWordWrap(true);  // longer words in other languages
        key->addWidget(meaning, row, column + 1);
    }
    // The words take the room there is before they wrap.
    for (int column : {2, 4, 6}) key->setColumnStretch(column, 2);
    key->setColumnStretch(7, 1);
}

// The buttons, the type switches, the tree and the list as they read, and
// Next last: the step after choosing.
void SelectorWindow::SetTabOrder() {
    std::vector<QWidget*> order = {exitButton, helpButton, aboutButton};
    for (const auto& entry : typeSwitches) order.push_back(entry.second);
    for (QWidget* widget :
         {static_cast<QWidget*>(folderTree), static_cast<QWidget*>(fileList), static_cast<QWidget*>(nextButton)})
        order.push_back(widget);
    // setTabOrder links one pair at a time, so each widget is tied to the one before it.
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

// The buttons' actions and the tree's and list's own.
void SelectorWindow::ConnectActions() {
    QObject::connect(exitButton, &QToolButton::clicked, this, [this] { ExitProgram(); });
    QObject::connect(helpButton, &QToolButton::clicked, this, [this] { ShowHelp(); });
    QObject::connect(aboutButton, &QToolButton::clicked, this, [this] { ShowAboutBox(); });
    QObject::connect(nextButton, &QToolButton::clicked, this, [this] { Next(); });
    QObject::connect(wavFiles, &QCheckBox::clicked, this, [this] { ToggleWavFiles(); });
    QObject::connect(mp3Files, &QCheckBox::clicked, this, [this] { ToggleMp3Files(); });
    QObject::connect(wmaFiles, &QCheckBox::clicked, this, [this] { ToggleWmaFiles(); });
    QObject::connect(folderTree, &QTreeWidget::currentItemChanged, this, [this] { FolderChanged(); });
    // Every way of opening goes through ExpandFolderNode; this only makes
    // sure an opened folder has its sub-folders.
    QObject::connect(folderTree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (item->childCount() == 0) ReadSubFolders(item);
    });
    QObject::connect(fileList->header(), &QHeaderView::sectionClicked, this,
                     [this](int column) { SortByColumn(column); });
}
// Defined here, where Links is a complete type, as the unique_ptr to it needs.
SelectorWindow::~SelectorWindow() = default;

// Until this is called links_ is null: Next, Help and About do nothing, and paths that could not
// be marked are kept in notMarked_ until there is a window to tell them.
void SelectorWindow::AttachWindows(ProgramWindows& windows) {
    links_ = std::make_unique<Links>(*this, windows);
}

void SelectorWindow::ShowAgain() {
    // A conversion may have added files or changed sizes in the listed folder.
    FillFileList();
    showMaximized();
}

void SelectorWindow::AddTopLevelNodes() {
    // Painting is held back while the tree is rebuilt, so that no half-filled tree is shown.
    folderTree->setUpdatesEnabled(false);
    folderTree->clear();
    for (const TopLevelFolder& folder : TopLevelFolders()) {
        auto* node = new QTreeWidgetItem(folderTree, QStringList{folder.text});
        node->setData(0, kPathRole, Bytes(folder.path));
        SetMark(node, mark::kFolderNone, true);
        node->setIcon(0, folder.icon);
        // The expand button shows before anything is read.
        node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    folderTree->setUpdatesEnabled(true);
}

std::string SelectorWindow::ItemPath(const QTreeWidgetItem* item) const {
    return item == nullptr ? std::string() : FromBytes(item->data(0, kPathRole).toByteArray());
}

// Caption and extension joined are the whole file name, so the two stored parts are compared with
// it as bytes and case counts. Null means that the file is not listed, for example because its
// type is switched off.
QTreeWidgetItem* SelectorWindow::FileRow(const std::string& fileName) const {
    for (int i = 0; i < fileList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = fileList->topLevelItem(i);
        if (FromBytes(row->data(0, kCaptionRole).toByteArray()) +
                FromBytes(row->data(0, kExtensionRole).toByteArray()) ==
            fileName) {
            return row;
        }
    }
    return nullptr;
}

bool SelectorWindow::ExpandFolderNode(QTreeWidgetItem* node, const QPoint& point) {
    if (node == nullptr) return false;
    // The pointer must be on the button or the label, so a press on a mark or the icon does not
    // open a folder. OpenNode sets expandByProgram_ to skip this test, since it has no point to
    // give.
    if (!expandByProgram_) {
        const TreeHitPart part = folderTree->HitTest(node, point);
        if (part != TreeHitPart::kButton && part != TreeHitPart::kLabel) return false;
    }
    // The opened folder becomes the selected one, so the list shows its files.
    SelectNode(node);
    // A folder's sub-folders are read the first time it opens.
    if (node->childCount() == 0) ReadSubFolders(node);
    folderTree->expandItem(node);
    return true;
}

namespace {

struct FolderEntry {
    std::string name;
    std::string path;  // ending in "/"
};

// The sub-folders of folder, in the tree's order.
std::vector<FolderEntry> SubFolders(const std::string& folder) {
    std::vector<FolderEntry> entries;
    SFind find("*.*", folder);
    while (find.Next()) {
        if (!find.IsFolder()) continue;  // hidden folders count like any other; files never show here
        std::string path = find.FullPath();
        AppendSlash(path);
        entries.push_back({find.EntryName(), std::move(path)});
    }
    // ReadAgain compares with FolderTextLess too when it merges new folders in, so both must use
    // the same order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FolderEntry& a, const FolderEntry& b) { return FolderTextLess(a.name, b.name); });
    return entries;
}

QTreeWidgetItem* NewFolderNode(const FolderEntry& entry) {
    // Made without a parent: the caller puts the node into the tree, which then owns it.
    auto* child = new QTreeWidgetItem(
        QStringList{QString::fromUtf8(entry.name.data(), static_cast<qsizetype>(entry.name.size()))});
    child->setData(0, kPathRole, Bytes(entry.path));
    child->setIcon(0, FolderIcon());
    // Looks into the folder only to learn whether it has a sub-folder; the children themselves are
    // not read until it opens.
    child->setChildIndicatorPolicy(FolderHasSubFolder(entry.path) ? QTreeWidgetItem::ShowIndicator
                                                                  : QTreeWidgetItem::DontShowIndicator);
    return child;
}

}  // namespace

void SelectorWindow::ReadSubFolders(QTreeWidgetItem* node) {
    BusyCursor busy;
    QList<QTreeWidgetItem*> children;
    for (const FolderEntry& entry : SubFolders(ItemPath(node))) children.push_back(NewFolderNode(entry));
    folderTree->setUpdatesEnabled(false);
    // The children go into the tree before their marks are asked for, so that the model can reach
    // the parent of each through the view. The marks come from the model, since a new node has
    // none of its own.
    node->addChildren(children);
    for (QTreeWidgetItem* child : children) SetMark(child, selection_.NodeStateFor(*this, child), true);
    // A folder found to hold no sub-folders loses its button.
    node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    folderTree->setUpdatesEnabled(true);
}

// Brings the tree and the list up to date with the disk for one folder. One with children gets the
// missing ones merged in; one without is only given its button back, so that opening it calls
// ReadSubFolders. The file list is refilled only when this folder is the selected one.
void SelectorWindow::ReadAgain(Node node) {
    QTreeWidgetItem* item = Item(node);
    if (item == nullptr) return;
    if (item->childCount() > 0) {
        BusyCursor busy;
        auto childName = [this, item](int at) {
            const std::string path = ItemPath(item->child(at));
            // The stored path ends in a slash, which is cut off so that the folder's name comes
            // last.
            return PathFileName(path.substr(0, path.size() - 1));
        };
        int at = 0;  // the nodes already there keep their state; new ones go in the tree's order
        for (const FolderEntry& entry : SubFolders(ItemPath(item))) {
            // Steps over the nodes that sort before this entry. With nodes a and c, and folders a,
            // b and c on disk: a matches and at becomes 1; b finds c, which is not less, and is
            // inserted at 1, so at becomes 2; c then matches at 2.
            while (at < item->childCount() && ItemPath(item->child(at)) != entry.path &&
                   FolderTextLess(childName(at), entry.name))
                ++at;
            if (at < item->childCount() && ItemPath(item->child(at)) == entry.path) {
                ++at;
                continue;
            }
            QTreeWidgetItem* child = NewFolderNode(entry);
            item->insertChild(at++, child);
            child->setData(0, kMarkRole, selection_.NodeStateFor(*this, child));
        }
    } else {
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);  // read when it opens
    }
    if (item == folderTree->currentItem()) FillFileList();
}

const std::string& SelectorWindow::TypeDescription(const std::string& extension) {
    // Each extension's description is looked up once and kept, since a folder often holds many
    // files of one type.
    auto found = descriptions_.find(extension);
    if (found == descriptions_.end()) found = descriptions_.emplace(extension, FileTypeDescription(extension)).first;
    return found->second;
}

// Rebuilds the list from the disk for the selected folder; with none selected it ends up empty.
// Rows are gathered first and added in one go. The old rows' marks go with them, so
// RefreshFileMarks sets new ones from the model, and it needs the rows in place for that. The sort
// comes last and carries the marks along, since they are item data.
void SelectorWindow::FillFileList() {
    fileList->setUpdatesEnabled(false);
    fileList->clear();
    QString folderShown;
    const QTreeWidgetItem* selected = folderTree->currentItem();
    QList<QTreeWidgetItem*> rows;
    if (selected != nullptr) {
        const std::string folder = ItemPath(selected);
        folderShown = QString::fromUtf8(folder.data(), static_cast<qsizetype>(folder.size()));
        BusyCursor busy;
        SFind find("*.*", folder);
        while (find.Next()) {
            if (find.IsFolder()) continue;
            const std::string& path = find.FullPath();
            const std::string extension = PathExtension(path);
            // Types switched off are left out, so a change of a type switch must refill the list.
            if (!selection_.IsConvertibleType(extension)) continue;
            const std::string name = PathWithoutExtension(find.EntryName());
            auto* row = new QTreeWidgetItem(QStringList{
                QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                QString::fromStdString(FileSizeText(path)), QString::fromStdString(TypeDescription(extension))});
            // The bytes are kept beside the shown text, because decoding a name that is not UTF-8
            // loses the original.
            row->setData(0, kCaptionRole, Bytes(name));
            row->setData(0, kExtensionRole, Bytes(extension));
            row->setIcon(0, TypeIcon(path));
            row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            rows.push_back(row);
        }
    }
    locationLine->setText(tr(" Supported Audio Files in '%1'").arg(folderShown));
    fileList->addTopLevelItems(rows);
    selection_.RefreshFileMarks(*this);
    fileList->setUpdatesEnabled(true);
    // SortFileList counts columns from 1; a sortColumn other than 1 or 2 means the name.
    SortFileList(sortColumn == 1 || sortColumn == 2 ? sortColumn + 1 : 1);
}

// Takes the rows out, orders them by a key worked out once for each, and puts them back. Names
// compare without regard to case for a to z: alpha and Beta become ALPHA and BETA. Other letters
// stay as their bytes and sort after the plain ones. The other two columns compare by their shown
// text.
void SelectorWindow::SortFileList(int key) {
    const int column = key - 1;
    const bool descending = sortDescending[column];
    auto text = [column](const QTreeWidgetItem* row) {
        if (column == 0) {
            QByteArray caption = row->data(0, kCaptionRole).toByteArray();
            for (char& c : caption) {
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            }
            return caption;
        }
        return row->text(column).toUtf8();
    };
    // takeChildren hands the rows over without deleting them, so they must go back into the list
    // below.
    QList<QTreeWidgetItem*> rows = fileList->invisibleRootItem()->takeChildren();
    std::vector<std::pair<QByteArray, QTreeWidgetItem*>> keyed;
    keyed.reserve(static_cast<std::size_t>(rows.size()));
    for (QTreeWidgetItem* row : rows) keyed.emplace_back(text(row), row);
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
        const int order = std::string_view(a.first.constData(), static_cast<std::size_t>(a.first.size()))
                              .compare(std::string_view(b.first.constData(), static_cast<std::size_t>(b.first.size())));
        // Strict in both directions: equal keys give false either way, so the stable sort keeps
        // their order.
        return descending ? order > 0 : order < 0;
    });
    rows.clear();
    for (const auto& entry : keyed) rows.push_back(entry.second);
    fileList->addTopLevelItems(rows);
    fileList->header()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// Each column keeps its own direction, and a click turns it round, also when the list was last
// sorted by another column. sortColumn is remembered so that the next FillFileList sorts the same
// way.
void SelectorWindow::SortByColumn(int column) {
    if (column < 0 || column > 2) return;
    sortDescending[column] = !sortDescending[column];
    sortColumn = column;
    SortFileList(column + 1);
}

// Sets handled only for a mark or a button. For the icon, the label or empty space it stays as it
// was, and the tree lets Qt deal with the press.
void SelectorWindow::FolderTreePressed(QMouseEvent* event, bool* handled) {
    const QPoint point = event->position().toPoint();
    QTreeWidgetItem* node = folderTree->itemAt(point);
    if (node == nullptr) return;
    const TreeHitPart part = folderTree->HitTest(node, point);
    if (part == TreeHitPart::kStateImage) {
        selection_.FolderMarkPressed(*this, node);
        folderTree->setFocus(Qt::MouseFocusReason);
        *handled = true;
    } else if (part == TreeHitPart::kButton) {
        if (node->isExpanded()) {
            folderTree->collapseItem(node);
        } else {
            ExpandFolderNode(node, point);
        }
        *handled = true;
    }
}

void SelectorWindow::FolderTreeHovered(const QPoint& point) {
    QTreeWidgetItem* node = folderTree->itemAt(point);
    if (node != nullptr && folderTree->HitTest(node, point) == TreeHitPart::kStateImage) {
        // The cursor shows the mark that a press would give, worked out from the mark the folder
        // has now.
        folderTree->viewport()->setCursor(picture::MarkCursorShape(SelectionModel::FolderCursor(NodeMark(node))));
    } else {
        folderTree->viewport()->unsetCursor();
    }
}

void SelectorWindow::FileListPressed(QMouseEvent* event, bool* handled) {
    const QPoint point = event->position().toPoint();
    QTreeWidgetItem* row = fileList->itemAt(point);
    if (!fileList->InMarkZone(row, point)) return;
    *handled = true;
    // The hourglass is made only when two or more rows are selected; the pointer keeps it until
    // the method returns.
    std::unique_ptr<BusyCursor> busy;
    if (SelectedRowCount() >= 2) busy = std::make_unique<BusyCursor>();
    selection_.FileMarkPressed(*this, static_cast<std::size_t>(fileList->indexOfTopLevelItem(row)));
}

void SelectorWindow::FileListHovered(const QPoint& point) {
    if (SelectedRowCount() > 1) return;
    QTreeWidgetItem* row = fileList->itemAt(point);
    if (fileList->InMarkZone(row, point)) {
        const auto index = static_cast<std::size_t>(fileList->indexOfTopLevelItem(row));
        fileList->viewport()->setCursor(picture::MarkCursorShape(selection_.FileCursor(*this, index)));
    } else {
        fileList->viewport()->unsetCursor();
    }
}

// Space takes the same way as a press on the mark, for the focused folder; with none focused
// nothing happens.
void SelectorWindow::ToggleFocusedFolder() {
    if (QTreeWidgetItem* node = folderTree->currentItem()) selection_.FolderMarkPressed(*this, node);
}

void SelectorWindow::ToggleFocusedRow() {
    if (QTreeWidgetItem* row = fileList->currentItem()) {
        selection_.FileMarkPressed(*this, static_cast<std::size_t>(fileList->indexOfTopLevelItem(row)));
    }
}

void SelectorWindow::TakeTypeSwitches() {
    for (const auto& [type, box] : typeSwitches) selection_.typeEnabled.Set(type, box->isChecked());
}

QCheckBox* SelectorWindow::TypeSwitch(SourceType type) const {
    for (const auto& [switchType, box] : typeSwitches)
        if (switchType == type) return box;
    return nullptr;
}

// The order counts: FillFileList filters by what TakeTypeSwitches has just stored.
void SelectorWindow::TypeSwitched() {
    TakeTypeSwitches();
    FillFileList();
}

void SelectorWindow::ToggleWavFiles() {
    TypeSwitched();
}
void SelectorWindow::ToggleMp3Files() {
    TypeSwitched();
}
void SelectorWindow::ToggleWmaFiles() {
    TypeSwitched();
}

// Hands the model both lists to fill and the window steps to call; nothing happens before
// AttachWindows.
void SelectorWindow::Next() {
    if (links_ == nullptr) return;
    selection_.Next(links_->convert, links_->shown, links_->steps);
}

void SelectorWindow::ShowHelp() {
    if (links_ != nullptr) links_->windows.UserDialogs().OpenHelpPage(ProgramFolder() + kHelpPage);
}

void SelectorWindow::ShowAboutBox() {
    if (links_ != nullptr) links_->windows.ShowAbout(nullptr);
}

void SelectorWindow::ExitProgram() {
    QCoreApplication::quit();
}

void SelectorWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    QCoreApplication::quit();  // closing the main window ends the program
}

// Called by handOffTimer every 100 ms. TellNotMarked is called even with nothing new, so paths
// kept from before AttachWindows are told at the next tick after it.
void SelectorWindow::TakeHandedOffFiles() {
    if (mailbox_ == nullptr) return;
    std::vector<std::string> notMarked;
    bool marked = false;
    for (const std::string& path : TakeHandedOffPaths(*mailbox_)) {
        if (path.empty()) {
            RaiseShownWindow();  // a second start of the program
            continue;
        }
        // Started from a terminal, the program says what became of each file handed to it.
        if (MarkHandedOffPath(path)) {
            std::printf("Marked '%s' for conversion.\n", path.c_str());
            marked = true;
        } else {
            std::printf("Received '%s', which is not a file that can be marked here.\n", path.c_str());
            notMarked.push_back(path);
        }
    }
    // Standard output may be buffered, as when it goes to a pipe, so the lines are pushed out at
    // once.
    std::fflush(stdout);
    if (marked) PassNewMarksOn();
    TellNotMarked(notMarked);  // a file manager shows no standard output
}

// True only if the mark can be seen afterwards: a folder must be the selected node and marked
// kFolderFully, a file must be a listed row marked as converted. A path that does not exist takes
// the file branch.
bool SelectorWindow::MarkHandedOffPath(const std::string& path) {
    bool isFolder = false;
    if (PathExists(path, &isFolder) && isFolder) {
        std::string folder = path;
        // Node paths end in a slash, so the folder needs one too to compare equal.
        AppendSlash(folder);
        selection_.MarkDroppedFolder(*this, folder);
        const Node node = SelectedNode();
        return node != nullptr && NodePath(node) == folder && NodeMark(node) == mark::kFolderFully;
    }
    MarkHandedOffFile(path);
    return IsMarkedRow(path);
}

void SelectorWindow::TellNotMarked(const std::vector<std::string>& paths) {
    notMarked_.insert(notMarked_.end(), paths.begin(), paths.end());
    if (notMarked_.empty() || links_ == nullptr) return;
    // Later, from the loop: a drop's source is not kept waiting, and a box
    // already open takes the next paths after it.
    QTimer::singleShot(0, this, [this] {
        // While a box is open its event loop can run this lambda again; that call leaves at once,
        // and the loop below finds the new paths when the box closes. notMarked_ is cleared before
        // Inform for the same reason: cleared afterwards, it would lose paths that came in
        // meanwhile.
        if (telling_) return;
        telling_ = true;
        while (!notMarked_.empty()) {
            std::string text;
            for (const std::string& path : notMarked_)
                text += (text.empty() ? "" : "\n") +
                    FillArguments(tr("'%1' cannot be marked here: it is not a file or folder of audio files of "
                                     "the types switched on.")
                                      .toStdString(),
                                  {path});
            notMarked_.clear();
            links_->windows.UserDialogs().Inform(isVisible() ? this : nullptr, text, Dialogs::Icon::Information);
        }
        telling_ = false;
    });
}

// New marks go one of three ways. While the controller is converting, it is asked to come back to
// the selector after the run; with the conversion window merely open, its list is built again;
// otherwise the marks wait here for Next.
void SelectorWindow::PassNewMarksOn() {
    if (links_ == nullptr) return;
    ConversionWindow& converter = links_->windows.Converter();
    ConversionController& controller = converter.Controller();
    if (controller.Converting()) {
        controller.ReturnToSelectorAfterRun();
        // A Convert that starts no run (declined, refused) leaves the window
        // open: its list takes the marks once Convert has returned.
        if (!controller.RunInProgress()) QTimer::singleShot(100, this, [this] { PassNewMarksOn(); });
    } else if (converter.isVisible()) {
        selection_.BuildConversionList(links_->convert, links_->shown);
    }
}

// Raises the conversion window when the selector is hidden and that window is shown, and this
// window in the other cases. A minimised window is restored first, since raising alone leaves it
// minimised.
void SelectorWindow::RaiseShownWindow() {
    QWidget* shown = this;
    if (!isVisible() && links_ != nullptr && links_->windows.Converter().isVisible())
        shown = &links_->windows.Converter();
    if (shown->isMinimized()) shown->showNormal();
    shown->raise();
    shown->activateWindow();
}

// Only the selected folder's rows can be asked, so a file in another folder gives false. The name
// is compared with caption and extension joined, as FillFileList split them.
bool SelectorWindow::IsMarkedRow(const std::string& path) const {
    const Node node = SelectedNode();
    if (node == nullptr || NodePath(node) != PathFolder(path)) return false;
    const std::string name = PathFileName(path);
    for (std::size_t row = 0; row < RowCount(); ++row)
        if (RowCaption(row) + RowExtension(row) == name) return RowMark(row) == mark::kFileConverted;
    return false;
}

// ---------------------------------------------------------------- SelectorView

std::size_t SelectorWindow::ChildCount(Node parent) const {
    // A null parent stands for the tree's top level, here and in Child.
    return static_cast<std::size_t>(parent == nullptr ? folderTree->topLevelItemCount() : Item(parent)->childCount());
}

SelectorView::Node SelectorWindow::Child(Node parent, std::size_t index) const {
    const int at = static_cast<int>(index);
    return parent == nullptr ? folderTree->topLevelItem(at) : Item(parent)->child(at);
}

SelectorView::Node SelectorWindow::Parent(Node node) const {
    // Null for a top-level node, which matches the null that ChildCount and Child take.
    return Item(node)->parent();
}
std::string SelectorWindow::NodePath(Node node) const {
    return ItemPath(Item(node));
}
int SelectorWindow::NodeMark(Node node) const {
    return Item(node)->data(0, kMarkRole).toInt();
}
void SelectorWindow::SetNodeMark(Node node, int value) {
    SetMark(Item(node), value, true);
}

bool SelectorWindow::HasChildrenFlag(Node node) const {
    const QTreeWidgetItem* item = Item(node);
    // Counts a folder as having children before they are read: the button policy stands for them.
    // Once ReadSubFolders finds none, the policy has changed and this gives false.
    return item->childCount() > 0 || item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
}

SelectorView::Node SelectorWindow::SelectedNode() const {
    return folderTree->currentItem();
}

void SelectorWindow::SelectNode(Node node) {
    QTreeWidgetItem* item = Item(node);
    if (folderTree->currentItem() != item) {
        folderTree->setCurrentItem(item);  // lists its files
    } else if (item != nullptr) {
        // In Qt an item can be current without being selected, and no change signal comes then;
        // the node only needs its highlight back.
        item->setSelected(true);
    }
}

void SelectorWindow::OpenNode(Node node) {
    expandByProgram_ = true;
    // The empty point is not looked at, since expandByProgram_ skips the hit test.
    ExpandFolderNode(Item(node), QPoint());
    expandByProgram_ = false;
}

// Row numbers are positions in the list as it is now sorted, so they do not outlast a sort or a
// refill.
std::size_t SelectorWindow::RowCount() const {
    return static_cast<std::size_t>(fileList->topLevelItemCount());
}

std::string SelectorWindow::RowCaption(std::size_t row) const {
    return FromBytes(fileList->topLevelItem(static_cast<int>(row))->data(0, kCaptionRole).toByteArray());
}

std::string SelectorWindow::RowExtension(std::size_t row) const {
    return FromBytes(fileList->topLevelItem(static_cast<int>(row))->data(0, kExtensionRole).toByteArray());
}

int SelectorWindow::RowMark(std::size_t row) const {
    return fileList->topLevelItem(static_cast<int>(row))->data(0, kMarkRole).toInt();
}

void SelectorWindow::SetRowMark(std::size_t row, int value) {
    SetMark(fileList->topLevelItem(static_cast<int>(row)), value, false);
}

bool SelectorWindow::IsRowSelected(std::size_t row) const {
    return fileList->topLevelItem(static_cast<int>(row))->isSelected();
}

std::size_t SelectorWindow::SelectedRowCount() const {
    // Counts rows, not cells: a selected row of three columns is one.
    return static_cast<std::size_t>(fileList->selectionModel()->selectedRows().size());
}

// Adds the row to the selection; other selected rows stay selected.
void SelectorWindow::SelectAndShowRow(std::size_t row) {
    QTreeWidgetItem* item = fileList->topLevelItem(static_cast<int>(row));
    item->setSelected(true);
    fileList->scrollToItem(item);
}

}  // namespace kestrov
