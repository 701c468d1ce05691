// The file selector window over folders made by the tests: the tree's first
// level, lazy opening, the file list, and marks set by presses on the mark
// pictures, found through the window's own hit tests.
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

#include "app/desktop/HandOff.h"
#include "tests/selector/TempTree.h"
#include "tests/ui/UiFixtures.h"
#include "ui/ElidedLabel.h"
#include "ui/ProgramWindows.h"
#include "ui/SelectorPictures.h"
#include "ui/SelectorWindow.h"

namespace kestrov {
namespace {

using test::TempTree;

// Builds one mouse event and delivers it with sendEvent, which returns after the handlers have
// run, so a test can check the result on the next line. The point is in the target's own
// coordinates; for the tree and the list that means their viewports.
void Send(QWidget* target, QEvent::Type type, const QPoint& point, Qt::MouseButton button = Qt::LeftButton) {
    // Qt's buttons() tells what is held after the event: a press includes its own button, a
    // release no longer does, and a move without dragging has none.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : button;
    // The global position is derived from the same point, so a handler that reads either position
    // finds the same place. Qt gives a move no button of its own.
    QMouseEvent event(type, QPointF(point), target->mapToGlobal(QPointF(point)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}
void Click(QWidget* target, const QPoint& point, Qt::MouseButton button = Qt::LeftButton) {
    Send(target, QEvent::MouseButtonPress, point, button);
    Send(target, QEvent::MouseButtonRelease, point, button);
}
// Qt sends a quick second press as MouseButtonDblClick instead of another MouseButtonPress. The
// sequence is press, release, double-click, release, so a widget must handle the third event if it
// is to count two presses.
void DoubleClick(QWidget* target, const QPoint& point) {
    Click(target, point);
    Send(target, QEvent::MouseButtonDblClick, point);
    Send(target, QEvent::MouseButtonRelease, point);
}
// Sends the press straight to the widget, so keyboard focus is not needed. No release follows.
void Key(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

class SelectorWindowTest : public ::testing::Test {
protected:
    // HOME must point into the temporary tree before a window exists, which holds because Window()
    // creates it on first use. HOME is set without the last slash, while homePath keeps it, so
    // that tests can append "music/" and compare with the folder paths the window gives.
    SelectorWindowTest() {
        const char* home = std::getenv("HOME");
        // An empty savedHome_ stands for a HOME that was not set; the destructor then unsets it
        // again.
        if (home != nullptr) savedHome_ = home;
        homePath = tree.Folder("home/");
        homePath.pop_back();
        setenv("HOME", homePath.c_str(), 1);
        homePath += "/";
        // The missing parents are made too, so this one call yields music, live and deep.
        tree.Folder("home/music/live/deep/");
        tree.Folder("home/empty/");
        tree.Folder("home/.hidden/");
        tree.Folder("home/Beta/");
        tree.Folder("home/alpha/");
        // The three sizes differ so that sorting by size has one definite order: 3000, 100, 0.
        tree.File("home/music/a.wav", 3000);
        tree.File("home/music/B.mp3", 100);
        tree.File("home/music/c.wma", 0);
        tree.File("home/music/notes.txt");
        tree.File("home/music/live/x.wav");
        tree.File("home/music/live/deep/z.mp3");
    }
    // The window goes while HOME still names the test's folder. The folder itself is removed
    // later, when the member tree is destroyed after this body.
    ~SelectorWindowTest() override {
        window.reset();
        if (savedHome_.empty()) {
            unsetenv("HOME");
        } else {
            setenv("HOME", savedHome_.c_str(), 1);
        }
    }

    // Creates and shows the window on first use. A test can therefore add files, change the
    // environment or assign a window of its own beforehand, and after window.reset() the next call
    // builds a new one.
    SelectorWindow& Window() {
        if (!window) {
            window = std::make_unique<SelectorWindow>();
            window->show();
        }
        return *window;
    }
    // Entry 0 is the root "/" and entry 1 the home folder; FirstLevelOfTheTree checks both.
    QTreeWidgetItem* HomeNode() { return Window().folderTree->topLevelItem(1); }
    // Sees just the nodes already loaded, so the parent must have been opened first; otherwise the
    // result is null. The comparison is case-sensitive.
    QTreeWidgetItem* ChildNamed(QTreeWidgetItem* node, const QString& name) {
        for (int i = 0; i < node->childCount(); ++i) {
            if (node->child(i)->text(0) == name) return node->child(i);
        }
        return nullptr;
    }
    QPoint MarkPoint(QTreeWidgetItem* node) { return Window().folderTree->MarkRect(node).center(); }
    // Walks from the left along the middle of the cell until the tree's own hit test reports the
    // label, so the test needs no fixed widths. Without a hit it records a failure and returns the
    // point (0, 0).
    QPoint LabelPoint(QTreeWidgetItem* node) {
        const QRect cell = Window().folderTree->visualItemRect(node);
        for (int x = cell.left(); x < cell.right(); ++x) {
            const QPoint point(x, cell.center().y());
            if (Window().folderTree->HitTest(node, point) == TreeHitPart::kLabel) return point;
        }
        ADD_FAILURE() << "no label";
        return {};
    }
    // The cell starts to the right of the indentation, and the opening button sits in the
    // indentation step just before it. Half a step back is its centre: with a cell at 40 and a
    // step of 20, x is 30.
    QPoint ButtonPoint(QTreeWidgetItem* node) {
        const QRect cell = Window().folderTree->visualItemRect(node);
        return QPoint(cell.left() - Window().folderTree->indentation() / 2, cell.center().y());
    }
    // Mouse events of a Qt item view arrive at its viewport, so clicks go there, while keys go to
    // the view itself.
    QWidget* TreeViewport() { return Window().folderTree->viewport(); }
    QWidget* ListViewport() { return Window().fileList->viewport(); }
    int Mark(QTreeWidgetItem* node) { return Window().NodeMark(node); }
    // Opens home/music through the tree as a user does.
    QTreeWidgetItem* OpenMusic() {
        // This press toggles, so home must still be closed when OpenMusic is called. It also loads
        // home's children, without which music could not be found. The press on the name then
        // makes music the current folder and fills the file list.
        Click(TreeViewport(), ButtonPoint(HomeNode()));
        QTreeWidgetItem* music = ChildNamed(HomeNode(), QStringLiteral("music"));
        Click(TreeViewport(), LabelPoint(music));
        return music;
    }
    // Joins caption and extension in the order shown, for example "a" and ".wav" to "a.wav",
    // because the name column leaves the extension out.
    std::vector<std::string> ListedNames() {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < Window().RowCount(); ++i) {
            names.push_back(Window().RowCaption(i) + Window().RowExtension(i));
        }
        return names;
    }
    // Null when the list has no such row, so the helpers below may be used only with names that
    // are listed.
    QTreeWidgetItem* Row(const std::string& name) { return Window().FileRow(name); }
    QPoint RowMarkPoint(const std::string& name) { return Window().fileList->MarkRect(Row(name)).center(); }
    // The mark is stored as item data in the first column: in these tests 6 is a file that will be
    // converted and 1 a file that will not.
    int RowMark(const std::string& name) { return Row(name)->data(0, Qt::UserRole + 1).toInt(); }
    // Copies of a pixmap share one cache key, so equal keys mean the same picture without
    // comparing pixels. This relies on MarkCursorShape handing out the same pixmap each time.
    qint64 CursorKey(QWidget* viewport) { return viewport->cursor().pixmap().cacheKey(); }
    qint64 ShapeKey(MarkCursor cursor) { return picture::MarkCursorShape(cursor).pixmap().cacheKey(); }

    // Declared before the window, so it is destroyed after it.
    TempTree tree;
    std::string homePath;
    std::unique_ptr<SelectorWindow> window;

private:
    std::string savedHome_;
};

TEST_F(SelectorWindowTest, FirstLevelOfTheTree) {
    SelectorWindow& w = Window();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Kestrov Derid Avizuzezu"));
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    // An assertion that stops the test, since HomeNode() reads entry 1 without checking that it
    // exists.
    ASSERT_GE(w.folderTree->topLevelItemCount(), 2);
    EXPECT_EQ(w.ItemPath(w.folderTree->topLevelItem(0)), "/");
    EXPECT_EQ(w.ItemPath(HomeNode()), homePath);
    // More entries than the first two may appear, depending on the machine, so the loop checks
    // rules that hold for each of them instead of names.
    for (int i = 0; i < w.folderTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = w.folderTree->topLevelItem(i);
        const std::string path = w.ItemPath(node);
        EXPECT_TRUE(std::filesystem::is_directory(path)) << path;
        EXPECT_EQ(path.back(), '/');
        for (const char* pseudo : {"/proc", "/sys", "/dev"}) EXPECT_FALSE(path.starts_with(pseudo)) << path;
        EXPECT_EQ(node->childCount(), 0);  // nothing read before it opens
        // The node has no children yet, and by default Qt draws no opening button for such a node.
        // Without this policy the folder could not be opened with the mouse.
        EXPECT_EQ(node->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        EXPECT_EQ(Mark(node), 1);
    }
    EXPECT_EQ(w.folderTree->currentItem(), nullptr);
    EXPECT_EQ(w.fileList->topLevelItemCount(), 0);
    EXPECT_EQ(w.locationLine->text(), QStringLiteral(" Supported Audio Files in ''"));
}

TEST_F(SelectorWindowTest, OpeningReadsSubFoldersOnceSortedWithTheirButtons) {
    Click(TreeViewport(), ButtonPoint(HomeNode()));
    QTreeWidgetItem* home = HomeNode();
    EXPECT_TRUE(home->isExpanded());
    EXPECT_EQ(Window().folderTree->currentItem(), home);
    QStringList names;
    for (int i = 0; i < home->childCount(); ++i) names << home->child(i)->text(0);
    // Case is ignored: "alpha" comes before "Beta", although a byte comparison would put the
    // capital first. Hidden folders are listed too.
    EXPECT_EQ(names, (QStringList{".hidden", "alpha", "Beta", "empty", "music"}));
    // Opening home also finds out whether each child has sub-folders, to decide on its button, but
    // does not load them: music has a button and still no children.
    EXPECT_EQ(ChildNamed(home, "music")->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(ChildNamed(home, "empty")->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    EXPECT_EQ(ChildNamed(home, "music")->childCount(), 0);

    // Read once: a folder made later shows only at the next start.
    tree.Folder("home/later/");
    Click(TreeViewport(), ButtonPoint(home));  // closes
    EXPECT_FALSE(home->isExpanded());
    Click(TreeViewport(), ButtonPoint(home));
    EXPECT_TRUE(home->isExpanded());
    EXPECT_EQ(ChildNamed(home, "later"), nullptr);
}

TEST_F(SelectorWindowTest, AMouseOpensAFolderOnlyFromItsButtonOrName) {
    Click(TreeViewport(), ButtonPoint(HomeNode()));
    QTreeWidgetItem* music = ChildNamed(HomeNode(), "music");

    // The double-click event counts as a second press on the mark and must not open the folder as
    // it would on the name.
    DoubleClick(TreeViewport(), MarkPoint(music));  // two presses on the mark: 1 -> 5 -> 4
    EXPECT_EQ(Mark(music), 4);
    EXPECT_FALSE(music->isExpanded());

    // The keyboard opens the focused folder wherever the pointer rests.
    Window().folderTree->setCurrentItem(music);
    QCursor::setPos(Window().folderTree->viewport()->mapToGlobal(QPoint(-100, -100)));
    Key(Window().folderTree, Qt::Key_Right);
    EXPECT_TRUE(music->isExpanded());
    // Closed again, as a double-click on an open folder would close it and the next check would
    // prove nothing.
    Window().folderTree->collapseItem(music);

    // Moves the current item away, so that finding music current afterwards shows that the
    // double-click selected it.
    Window().folderTree->setCurrentItem(HomeNode());
    DoubleClick(TreeViewport(), LabelPoint(music));
    EXPECT_TRUE(music->isExpanded());
    EXPECT_EQ(Window().folderTree->currentItem(), music);
    ASSERT_NE(ChildNamed(music, "live"), nullptr);
    EXPECT_EQ(Mark(ChildNamed(music, "live")), 1);  // under a folder marked 4
}

// Runs on one window from start to end: each step depends on the column and direction that the
// step before left behind.
TEST_F(SelectorWindowTest, FileListSortingAndTypeSwitches) {
    OpenMusic();
    EXPECT_EQ(Window().locationLine->text(),
              QString::fromStdString(" Supported Audio Files in '" + homePath + "music/'"));
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"a.wav", "B.mp3", "c.wma"}));
    EXPECT_EQ(Row("a.wav")->text(1), QStringLiteral("     3KB"));
    EXPECT_EQ(Row("c.wma")->text(1), QStringLiteral("     0KB"));
    EXPECT_EQ(Row("a.wav")->text(0), QStringLiteral("a"));

    struct Step {
        int column;
        std::vector<std::string> order;
    };
    // Each column remembers its own direction. Size starts with 3000, 100, 0 and then turns round.
    // Name was ascending when the list was filled, so its first click gives c, B, a.
    const Step steps[] = {
        {1, {"a.wav", "B.mp3", "c.wma"}},  // Size, first click: largest first
        {1, {"c.wma", "B.mp3", "a.wav"}},
        {0, {"c.wma", "B.mp3", "a.wav"}},  // Name, first click: descending
        {0, {"a.wav", "B.mp3", "c.wma"}},
    };
    for (const Step& step : steps) {
        const QHeaderView* header = Window().fileList->header();
        // Ten pixels into the section keeps the click off its edge, where a header takes it as the
        // start of a resize.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(step.column) + 10, header->height() / 2));
        EXPECT_EQ(ListedNames(), step.order) << step.column;
    }
    Window().SortByColumn(1);  // Size keeps its own direction: descending again
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"a.wav", "B.mp3", "c.wma"}));

    Click(ListViewport(), RowMarkPoint("a.wav"));
    EXPECT_EQ(RowMark("a.wav"), 6);
    // Switching the type off takes the row out of the list. Its mark and the sort order have to
    // outlive that, which the second click checks.
    QTest::mouseClick(Window().wavFiles, Qt::LeftButton);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"B.mp3", "c.wma"}));
    QTest::mouseClick(Window().wavFiles, Qt::LeftButton);
    EXPECT_EQ(RowMark("a.wav"), 6);  // back, with its mark
    EXPECT_EQ(Window().sortColumn, 1);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"a.wav", "B.mp3", "c.wma"}));
}

// The switches of the library-read types filter the list as the first three
// do, and a new window starts with them as the user left them.
TEST_F(SelectorWindowTest, LibraryTypeSwitchesFilterTheListAndAreKept) {
    // Copied into a string at once, because a later setenv may invalidate the pointer getenv
    // returned.
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string oldConfig = savedConfig ? savedConfig : "";
    // Set before the first call of Window(), because a window reads its switches from the settings
    // as it is made.
    setenv("XDG_CONFIG_HOME", tree.Folder("config/").c_str(), 1);
    for (const char* name : {"a.flac", "b.opus", "c.M4A", "d.aiff", "e.wav", "f.ogg", "g.wv"})
        tree.File(std::string("home/kinds/") + name);
    // Used once per window: on a window whose home is already open, the first click would close
    // it.
    const auto openKinds = [this] {
        Click(TreeViewport(), ButtonPoint(HomeNode()));
        Click(TreeViewport(), LabelPoint(ChildNamed(HomeNode(), QStringLiteral("kinds"))));
    };
    openKinds();
    EXPECT_EQ(ListedNames(),
              (std::vector<std::string>{"a.flac", "b.opus", "c.M4A", "d.aiff", "e.wav", "f.ogg", "g.wv"}));
    // FLAC takes out a.flac, and the switch for other types takes out both d.aiff and g.wv. The
    // capitals in "c.M4A" do not keep it from being recognised.
    QTest::mouseClick(Window().TypeSwitch(SourceType::kFlac), Qt::LeftButton);
    QTest::mouseClick(Window().TypeSwitch(SourceType::kOther), Qt::LeftButton);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"b.opus", "c.M4A", "e.wav", "f.ogg"}));
    // Ogg covers b.opus as well as f.ogg, and AAC covers c.M4A. The third click brings d.aiff and
    // g.wv back.
    QTest::mouseClick(Window().TypeSwitch(SourceType::kOgg), Qt::LeftButton);
    QTest::mouseClick(Window().TypeSwitch(SourceType::kAac), Qt::LeftButton);
    QTest::mouseClick(Window().TypeSwitch(SourceType::kOther), Qt::LeftButton);
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"d.aiff", "e.wav", "g.wv"}));

    // The next Window() builds a second window, which can know the switches only from what the
    // first one saved.
    window.reset();
    EXPECT_FALSE(Window().TypeSwitch(SourceType::kFlac)->isChecked());
    EXPECT_FALSE(Window().TypeSwitch(SourceType::kOgg)->isChecked());
    EXPECT_FALSE(Window().TypeSwitch(SourceType::kAac)->isChecked());
    EXPECT_TRUE(Window().TypeSwitch(SourceType::kOther)->isChecked());
    openKinds();
    EXPECT_EQ(ListedNames(), (std::vector<std::string>{"d.aiff", "e.wav", "g.wv"}));
    window.reset();
    // An empty XDG_CONFIG_HOME means the same as an unset one, so the two need not be told apart.
    if (oldConfig.empty()) {
        unsetenv("XDG_CONFIG_HOME");
    } else {
        setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    }
}

TEST_F(SelectorWindowTest, PressesOnMarkPicturesAndTheHoverCursors) {
    QTreeWidgetItem* music = OpenMusic();
    // The cursor over a mark shows what the next press would do, so a move comes before the press.
    // On an unmarked folder the press marks it fully.
    Send(TreeViewport(), QEvent::MouseMove, MarkPoint(music));
    EXPECT_EQ(CursorKey(TreeViewport()), ShapeKey(MarkCursor::kFully));
    Click(TreeViewport(), MarkPoint(music));
    EXPECT_EQ(Mark(music), 5);
    // The parent was not pressed; its mark changes because something below it is now marked.
    EXPECT_EQ(Mark(HomeNode()), 2);
    EXPECT_EQ(CursorKey(TreeViewport()), ShapeKey(MarkCursor::kJustFiles));  // set again after the press
    Send(TreeViewport(), QEvent::MouseMove, LabelPoint(music));
    EXPECT_EQ(TreeViewport()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(Window().Selection().foldersWithSubfolders, (PathList{homePath + "music/"}));
    // The rows show as marked through their folder, although none was pressed.
    for (const char* name : {"a.wav", "B.mp3", "c.wma"}) EXPECT_EQ(RowMark(name), 6) << name;

    Send(ListViewport(), QEvent::MouseMove, RowMarkPoint("B.mp3"));
    EXPECT_EQ(CursorKey(ListViewport()), ShapeKey(MarkCursor::kEmptyBox));
    Click(ListViewport(), RowMarkPoint("B.mp3"));
    EXPECT_EQ(RowMark("B.mp3"), 1);
    // The folder stays marked with its sub-folders, and the single file is kept as an exception to
    // it.
    EXPECT_EQ(Window().Selection().excludedFiles, (PathList{homePath + "music/B.mp3"}));
    EXPECT_FALSE(Row("B.mp3")->isSelected());  // a press on the mark leaves the selection
    Send(ListViewport(), QEvent::MouseMove, RowMarkPoint("B.mp3"));
    EXPECT_EQ(CursorKey(ListViewport()), ShapeKey(MarkCursor::kTick));

    // A press beside the mark selects the row as usual and marks nothing.
    const QRect cell = Window().fileList->visualItemRect(Row("c.wma"));
    Click(ListViewport(), QPoint(cell.left() + 60, cell.center().y()));
    EXPECT_TRUE(Row("c.wma")->isSelected());
    EXPECT_EQ(RowMark("c.wma"), 6);
}

TEST_F(SelectorWindowTest, OneOfSeveralSelectedRowsFlipsThemAll) {
    OpenMusic();
    Click(ListViewport(), RowMarkPoint("a.wav"));  // a single file
    Row("a.wav")->setSelected(true);
    Row("c.wma")->setSelected(true);
    const qint64 before = CursorKey(ListViewport());
    // Hovers over a row outside the selection, where a lone selected row would have let the cursor
    // change.
    Send(ListViewport(), QEvent::MouseMove, RowMarkPoint("B.mp3"));
    EXPECT_EQ(CursorKey(ListViewport()), before);  // unchanged while several rows are selected
    // Each selected row flips its own mark instead of taking over that of the pressed one: a.wav
    // goes from 6 to 1 and c.wma from 1 to 6. B.mp3 is not selected and stays at 1.
    Click(ListViewport(), RowMarkPoint("c.wma"));
    EXPECT_EQ(RowMark("a.wav"), 1);
    EXPECT_EQ(RowMark("B.mp3"), 1);
    EXPECT_EQ(RowMark("c.wma"), 6);
    EXPECT_EQ(Window().Selection().singleFiles, (PathList{homePath + "music/c.wma"}));
    EXPECT_EQ(Window().SelectedRowCount(), 2u);
}

TEST_F(SelectorWindowTest, SpaceChangesTheMarkOfTheFocusedFolderOrRow) {
    QTreeWidgetItem* music = OpenMusic();
    // OpenMusic left music as the current folder, so Space acts like one press on its mark, from 1
    // to 5. B.mp3 then counts as marked through the folder, and Space on its row leaves it out.
    Key(Window().folderTree, Qt::Key_Space);
    EXPECT_EQ(Mark(music), 5);
    Window().fileList->setCurrentItem(Row("B.mp3"));
    Key(Window().fileList, Qt::Key_Space);
    EXPECT_EQ(RowMark("B.mp3"), 1);
}

TEST_F(SelectorWindowTest, HandedOffFileOpensTheTreeAndIsMarked) {
    test::ScratchHome scratch;  // the mailbox's runtime folder
    HandOffMailbox mailbox;
    // Assigned before any call of Window(), so the helpers use this window with its mailbox
    // instead of making one without.
    window = std::make_unique<SelectorWindow>(&mailbox);
    window->show();
    const std::string file = homePath + "music/live/x.wav";
    ASSERT_TRUE(OfferPath(mailbox, file));
    QTreeWidgetItem* row = nullptr;
    // The window takes the path from the mailbox while the event loop runs, so the test lets it
    // run in steps of 20 ms, for 50 steps at most, until the row appears.
    for (int i = 0; i < 50 && row == nullptr; ++i) {
        QTest::qWait(20);
        row = Window().FileRow("x.wav");
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(Window().ItemPath(Window().folderTree->currentItem()), homePath + "music/live/");
    EXPECT_TRUE(Window().folderTree->currentItem()->parent()->isExpanded());
    EXPECT_EQ(RowMark("x.wav"), 6);
    EXPECT_TRUE(row->isSelected());
    // A folder in which one file is marked shows 3, unlike the 5 of a folder marked as a whole.
    EXPECT_EQ(Mark(Window().folderTree->currentItem()), 3);

    // Cleared so that a renewed selection would be noticed. The count of one below shows that the
    // file was neither unmarked nor added twice.
    row->setSelected(false);
    Window().MarkHandedOffFile(file);  // already marked: nothing changes
    EXPECT_FALSE(row->isSelected());
    EXPECT_EQ(Window().Selection().singleFiles.size(), 1u);
}

TEST_F(SelectorWindowTest, AHandedOffFileAlreadyIncludedIsReportedAsMarked) {
    test::ScratchHome scratch;
    HandOffMailbox mailbox;
    window = std::make_unique<SelectorWindow>(&mailbox);
    window->show();
    const std::string inMarkedFolder = homePath + "music/live/x.wav";
    const std::string markedTwice = homePath + "music/a.wav";
    QTreeWidgetItem* music = OpenMusic();
    Window().fileList->setCurrentItem(Row("a.wav"));
    Key(Window().fileList, Qt::Key_Space);
    Row("a.wav")->setSelected(false);
    // Opens music to load its children; until then there is no node for live.
    Click(TreeViewport(), ButtonPoint(music));
    QTreeWidgetItem* live = ChildNamed(music, QStringLiteral("live"));
    ASSERT_NE(live, nullptr);
    Window().folderTree->setCurrentItem(live);
    Key(Window().folderTree, Qt::Key_Space);
    ASSERT_EQ(Mark(live), 5);

    // Capturing starts after the marks were set by keyboard, so the text holds what the hand-offs
    // print.
    testing::internal::CaptureStdout();
    // One through its folder's mark, one marked by itself and no longer selected.
    for (const std::string& path : {inMarkedFolder, markedTwice}) {
        bool offered = false;
        // An offer that is not accepted is repeated after the event loop has run, which gives the
        // window time to take the path before it.
        for (int i = 0; i < 50 && !offered; ++i) {
            offered = OfferPath(mailbox, path);
            if (!offered) QTest::qWait(20);
        }
        EXPECT_TRUE(offered) << path;
    }
    // The last path is also taken in the event loop, so its message may not be printed yet when
    // the offer returns.
    QTest::qWait(300);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "Marked '" + inMarkedFolder + "' for conversion.\nMarked '" + markedTwice + "' for conversion.\n");
}

// Dropped from a file manager, through the window's event loop: a folder is
// marked with its sub-folders, a file as a hand-off marks it, and what is no
// local file (a web address, a file of no convertible type) marks nothing.
TEST_F(SelectorWindowTest, DroppedFoldersAndFilesAreMarked) {
    Window();
    const std::string live = homePath + "music/live/";
    QMimeData textOnly;
    textOnly.setText(QStringLiteral("not a file"));
    // Qt's drag events start out ignored, so isAccepted() tells whether the window itself agreed.
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &textOnly, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Window(), &refused);
    EXPECT_FALSE(refused.isAccepted());

    auto* dropped = new QMimeData;  // outlives the posted events
    // The folder is given without a final slash, as file managers do, yet the selection must hold
    // it with one.
    dropped->setUrls({QUrl::fromLocalFile(QString::fromStdString(homePath + "music/live")),
                      QUrl::fromLocalFile(QString::fromStdString(homePath + "music/a.wav")),
                      QUrl::fromLocalFile(QString::fromStdString(homePath + "music/notes.txt")),
                      QUrl(QStringLiteral("https://example.com/b.mp3"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Window(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The drag offers copy and move. The window must settle on copy, because after a move the
    // source may delete its files.
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    // The event queue takes ownership of the event but not of the mime data, which the test
    // deletes itself.
    QCoreApplication::postEvent(
        &Window(),
        new QDropEvent(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, dropped, Qt::LeftButton, Qt::NoModifier));
    for (int i = 0; i < 100 && Window().Selection().singleFiles.empty(); ++i) QTest::qWait(10);

    EXPECT_EQ(Window().Selection().foldersWithSubfolders, PathList{live});
    EXPECT_EQ(Window().Selection().singleFiles, PathList{homePath + "music/a.wav"});
    // The list shows music although the test never opened it: marking the dropped file did. Its
    // neighbour B.mp3 stays unmarked.
    EXPECT_EQ(RowMark("a.wav"), 6);
    EXPECT_EQ(RowMark("B.mp3"), 1);
    QTreeWidgetItem* music = ChildNamed(HomeNode(), QStringLiteral("music"));
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(Mark(ChildNamed(music, QStringLiteral("live"))), 5);

    // Dropped again: already marked so, nothing changes.
    QDropEvent again(QPointF(10, 10), Qt::CopyAction, dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Window(), &again);
    EXPECT_EQ(Window().Selection().foldersWithSubfolders, PathList{live});
    EXPECT_EQ(Window().Selection().singleFiles.size(), 1u);
    delete dropped;
}

// What cannot be marked is left alone: a drop of web addresses only is refused,
// and paths that vanished between the drag and the drop (a file, a folder, a
// file in a folder that went, another machine's file) mark nothing.
TEST_F(SelectorWindowTest, DropsOfNoLocalFileOrOfVanishedPathsMarkNothing) {
    tree.Folder("home/gone/");
    tree.File("home/gone/g.wav");
    tree.File("home/music/went.wav");
    Window();
    // The mime data outlive the posted events.
    auto* web = new QMimeData;
    web->setUrls({QUrl(QStringLiteral("https://example.com/b.mp3")), QUrl(QStringLiteral("sftp://host/music/a.wav"))});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Window(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    // As a file manager drops: the drag enters, then the drop comes through the event loop.
    auto drop = [&](QMimeData* data) {
        QDragEnterEvent enters(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&Window(), &enters);
        QCoreApplication::postEvent(
            &Window(), new QDropEvent(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier));
    };
    // Sent although the drag was refused, so that the drop handler is tested by itself.
    drop(web);
    QTest::qWait(50);

    auto* vanished = new QMimeData;
    // QUrl counts a "file:" address as local even with a foreign host, so the last entry gets past
    // a check for local files and fails only as a path.
    vanished->setUrls({QUrl::fromLocalFile(QString::fromStdString(homePath + "music/went.wav")),
                       QUrl::fromLocalFile(QString::fromStdString(homePath + "gone")),
                       QUrl::fromLocalFile(QString::fromStdString(homePath + "gone/g.wav")),
                       QUrl(QStringLiteral("file://otherhost/music/a.wav"))});
    // Sent here instead of through drop(), so that the files can be deleted after the drag was
    // accepted and before the drop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, vanished, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Window(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    std::filesystem::remove(homePath + "music/went.wav");
    std::filesystem::remove_all(homePath + "gone");
    QCoreApplication::postEvent(
        &Window(), new QDropEvent(QPointF(10, 10), Qt::CopyAction, vanished, Qt::LeftButton, Qt::NoModifier));
    // There is no change to poll for when nothing should happen, so the wait is fixed.
    QTest::qWait(200);
    EXPECT_TRUE(Window().Selection().foldersWithSubfolders.empty());
    EXPECT_TRUE(Window().Selection().singleFiles.empty());

    // The window still marks what a later drop brings.
    auto* later = new QMimeData;
    later->setUrls({QUrl::fromLocalFile(QString::fromStdString(homePath + "music/a.wav"))});
    drop(later);
    for (int i = 0; i < 100 && Window().Selection().singleFiles.empty(); ++i) QTest::qWait(10);
    EXPECT_EQ(Window().Selection().singleFiles, PathList{homePath + "music/a.wav"});
    delete web;
    delete vanished;
    delete later;
}

TEST_F(SelectorWindowTest, NextFillsBothListsAndShowsTheConversionWindow) {
    test::ScratchHome scratch;
    test::ScriptedDialogs dialogs;
    int returned = 0;
    ProgramWindows windows([&] { ++returned; }, &dialogs);
    Window().AttachWindows(windows);

    // With nothing marked, Next gives a message and leaves the selector in place.
    Window().Next();
    EXPECT_EQ(dialogs.informed, (std::vector<std::string>{"No files are selected to be converted."}));
    EXPECT_TRUE(Window().isVisible());
    EXPECT_FALSE(windows.FileList().isVisible());

    QTreeWidgetItem* music = OpenMusic();
    // The first press would bring in live and deep as well; the second narrows the mark to music's
    // own files. With c.wma left out, B.mp3 and a.wav remain.
    Click(TreeViewport(), MarkPoint(music));
    Click(TreeViewport(), MarkPoint(music));       // own files only
    Click(ListViewport(), RowMarkPoint("c.wma"));  // left out
    Window().Next();
    EXPECT_FALSE(Window().isVisible());
    EXPECT_TRUE(windows.Converter().isVisible());
    EXPECT_FALSE(windows.FileList().isVisible());
    // "B" comes before "a" here, the reverse of the selector's list, where case is ignored. Row 1
    // is therefore a.wav in the checks that follow.
    EXPECT_EQ(windows.Converter().Shown().rowCaptions,
              (std::vector<std::string>{homePath + "music/B", homePath + "music/a"}));
    EXPECT_EQ(windows.Converter().Controller().RowCount(), 2);
    EXPECT_EQ(windows.Converter().Controller().RowSourcePath(1), homePath + "music/a.wav");
    // The file list window is filled although it stays hidden, with its rows in the same order as
    // the conversion window's.
    QTreeWidget* shown = windows.FileList().fileListRows;
    ASSERT_EQ(shown->topLevelItemCount(), 2);
    EXPECT_EQ(shown->topLevelItem(1)->text(1), QStringLiteral("     3KB"));
    EXPECT_EQ(windows.FileList().fileCount->text(), QStringLiteral("2 Files"));
}

}  // namespace
}  // namespace kestrov
