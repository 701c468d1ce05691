// The marks and the expansion into the conversion list, over real folders
// and a window-free view of them.
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "app/desktop/SelectionModel.h"
#include "tests/selector/FakeSelectorView.h"
#include "tests/selector/TempTree.h"

namespace kestrov {
namespace {

using test::FakeSelectorView;
using test::RecordingList;
using test::TempTree;

TEST(SelectionCompare, IsListedAndRemoveAtOrBelow) {
    struct Case {
        std::string path;
        PathList list;
        bool listed;
    };
    // Paths are compared byte for byte except for a trailing dot, which is ignored on either side.
    // A trailing slash does count, so "/m/" and "/m" are different entries.
    const Case cases[] = {
        {"/m/a.wav", {"/m/b.wav", "/m/a.wav"}, true},
        {"/m/A.wav", {"/m/a.wav"}, false},  // letter case makes another file
        {"/m/a.wav.", {"/m/a.wav"}, true},  // a trailing dot is ignored
        {"/m/a.wav", {"/m/a.wav."}, true},
        {".", {"."}, true},
        {"/m/", {"/m"}, false},
        {"/m/a.wav", {}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsListed(c.path, c.list), c.listed) << c.path;

    // The slash that ends "/mus/" is what keeps "/music/" in the list: without it the two would
    // share a prefix. "/mu" is above the folder and "/MUS/b.wav" differs in case, so both stay,
    // and the survivors keep their order.
    PathList list{"/mus/", "/music/", "/mus/a.wav", "/mus/x/y/", "/MUS/b.wav", "/mu"};
    RemoveAtOrBelow(list, "/mus/");
    EXPECT_EQ(list, (PathList{"/music/", "/MUS/b.wav", "/mu"}));
}

TEST(SelectionCompare, SizeText) {
    // Zero stays 0; any other size is the whole number of kilobytes plus one, so 1023 gives 0 + 1
    // = 1 and 1024 gives 1 + 1 = 2. The number is padded to six places and grows past them when it
    // has to: 5368709120 / 1024 + 1 = 5242881 takes seven.
    const std::pair<std::uint64_t, std::string> cases[] = {
        {0, "     0KB"},    {1, "     1KB"},       {1023, "     1KB"},
        {1024, "     2KB"}, {1048576, "  1025KB"}, {5368709120ULL, "5242881KB"},  // no wrap at 4 GB
    };
    for (const auto& [size, text] : cases) EXPECT_EQ(SizeText(size), text) << size;
}

class SelectionModelTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so tree and model must stay above view,
    // whose initializer uses both. The callback puts "type" before the extension so that a row's
    // description can be recognized. D.WAV is there for upper case in names and extensions,
    // notes.txt for a file that must never become a row.
    SelectionModelTest()
        : model([](const std::string& extension) { return "type" + extension; }), view(model, {tree.Root()}) {
        for (const char* file :
             {"music/a.wav", "music/b.mp3", "music/c.wma", "music/D.WAV", "music/notes.txt", "music/live/x.wav",
              "music/live/y.mp3", "music/live/deep/z.wav", "music/pop/p.mp3", "other/o.wav"}) {
            tree.File(file);
        }
    }

    SelectorView::Node Folder(const std::string& relative) { return view.Open(tree.Path(relative)); }
    // One press moves a folder along 1, 5, 4 and back to 1. Marks 2 and 3, which only reflect
    // choices below the folder or among its files, go to 1.
    void ClickFolder(const std::string& relative) { model.FolderMarkPressed(view, Folder(relative)); }
    // Lists the folder and presses the mark of each named row.
    void ClickFile(const std::string& folder, const std::string& name) {
        // Rows exist only for the selected folder, so it has to be selected before a row can be
        // looked up.
        view.SelectNode(Folder(folder));
        const std::size_t row = view.Row(name);
        // Row() gives RowCount() for a name that is not listed. A failed ASSERT leaves only this
        // helper, and the calling test goes on.
        ASSERT_LT(row, view.RowCount()) << name;
        model.FileMarkPressed(view, row);
    }
    // Looks in the folder that is listed now; the caller must have selected the right one first.
    int RowMark(const std::string& name) { return view.RowMark(view.Row(name)); }

    // The five lists, paths relative to the tree: "F:a/ J: X: S: E:".
    std::string Lists() const {
        // Entries appear in the order they are stored, so the expected strings also check where a
        // new entry is put. Each stored path has to begin with the tree's root, since that many
        // characters are cut off its front.
        std::string text;
        const std::pair<const char*, const PathList*> lists[] = {{"F:", &model.foldersWithSubfolders},
                                                                 {" J:", &model.foldersOwnFilesOnly},
                                                                 {" X:", &model.excludedFolders},
                                                                 {" S:", &model.singleFiles},
                                                                 {" E:", &model.excludedFiles}};
        for (const auto& [name, list] : lists) {
            text += name;
            for (std::size_t i = 0; i < list->size(); ++i) {
                text += (i == 0 ? "" : ",") + (*list)[i].substr(tree.Root().size());
            }
        }
        return text;
    }
    // The callback gets the number of rows so far, and a test that passes counts receives the
    // whole sequence. Both lists must come out with the same paths in the same order.
    std::vector<std::string> Build(std::vector<std::size_t>* counts = nullptr) {
        model.BuildConversionList(convert, coverting, [&](std::size_t rows) {
            if (counts != nullptr) counts->push_back(rows);
        });
        EXPECT_EQ(convert.Paths(), coverting.Paths());
        std::vector<std::string> relative;
        for (const std::string& path : convert.Paths()) relative.push_back(path.substr(tree.Root().size()));
        return relative;
    }

    TempTree tree;
    SelectionModel model;
    FakeSelectorView view;
    RecordingList convert;
    RecordingList coverting;
};

// Folder marks after each of three presses, and what is stored.
TEST_F(SelectionModelTest, ThreePressesOnAFolderMark) {
    struct Step {
        int mark;
        std::string lists;
    };
    struct Case {
        std::string fullyMarkedParent;  // empty: none
        std::string folder;
        Step steps[3];
    };
    // On its own, a folder moves from the fully marked list to the own-files list and then to
    // none. Below a fully marked parent it starts at 5 without an entry of its own: the first
    // press stores it as own files only, the second as excluded, and the third removes the
    // exclusion so that it inherits 5 again. The parent's entry stays the same throughout.
    const Case cases[] = {
        {"", "music/", {{5, "F:music/ J: X: S: E:"}, {4, "F: J:music/ X: S: E:"}, {1, "F: J: X: S: E:"}}},
        {"music/",
         "music/live/",
         {{4, "F:music/ J:music/live/ X: S: E:"}, {1, "F:music/ J: X:music/live/ S: E:"}, {5, "F:music/ J: X: S: E:"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        model.ClearMarksAtOrBelow("");  // every list empty
        view.Reset();
        if (!c.fullyMarkedParent.empty()) ClickFolder(c.fullyMarkedParent);
        for (const Step& step : c.steps) {
            ClickFolder(c.folder);
            EXPECT_EQ(view.Mark(Folder(c.folder)), step.mark);
            EXPECT_EQ(Lists(), step.lists);
        }
    }
}

TEST_F(SelectionModelTest, ThreePressesBringTheMarkBackAndDropWhatLayBelow) {
    ClickFolder("music/");
    ClickFolder("other/");
    ClickFolder("music/live/");  // 5 under a fully marked parent: own files only
    // An own-files mark on live does not reach down to deep, so this file is not included yet and
    // the click stores it as a single file.
    ClickFile("music/live/deep/", "z.wav");
    EXPECT_EQ(Lists(), "F:music/,other/ J:music/live/ X: S:music/live/deep/z.wav E:");
    // The presses go 5, 4, 1, 5. The entries for live and z.wav are lost on the way, and music/ is
    // added again at the end of its list, which is why it now follows other/.
    for (int press = 0; press < 3; ++press) ClickFolder("music/");
    EXPECT_EQ(view.Mark(Folder("music/")), 5);
    EXPECT_EQ(view.Mark(Folder("music/live/")), 5);
    EXPECT_EQ(view.Mark(Folder("music/live/deep/")), 5);
    EXPECT_EQ(Lists(), "F:other/,music/ J: X: S: E:");
}

TEST_F(SelectionModelTest, MarkingAParentDropsTheEntriesBelowIt) {
    ClickFile("music/", "a.wav");
    ClickFolder("music/live/");
    ClickFolder("music/live/deep/");  // 5 -> 4 under live
    ClickFile("music/pop/", "p.mp3");
    // Mark 3 means the folder has a single marked file of its own; mark 2 means that marks exist
    // only further down. Here music/ has both, and 3 wins.
    EXPECT_EQ(view.Mark(Folder("music/")), 3);  // holds a single file
    EXPECT_EQ(view.Mark(Folder("")), 2);        // the top-level node: on the way to marks

    ClickFolder("music/");  // 3 -> 1: every choice below is gone
    EXPECT_EQ(Lists(), "F: J: X: S: E:");
    EXPECT_EQ(view.Mark(Folder("music/live/")), 1);
    ClickFolder("music/");
    EXPECT_EQ(Lists(), "F:music/ J: X: S: E:");
    // Files and sub-folders are taken together in byte order of their names, and a folder is
    // expanded where its name falls. So D.WAV comes before a.wav, and deep/z.wav before x.wav. The
    // unsupported notes.txt gives no row.
    EXPECT_EQ(
        Build(),
        (std::vector<std::string>{"music/D.WAV", "music/a.wav", "music/b.mp3", "music/c.wma", "music/live/deep/z.wav",
                                  "music/live/x.wav", "music/live/y.mp3", "music/pop/p.mp3"}));
}

TEST_F(SelectionModelTest, MarksFollowUpward) {
    const auto root = Folder("");
    ClickFile("music/live/", "x.wav");
    EXPECT_EQ(view.Mark(Folder("music/live/")), 3);
    EXPECT_EQ(view.Mark(Folder("music/")), 2);
    EXPECT_EQ(view.Mark(root), 2);
    ClickFolder("music/live/deep/");
    EXPECT_EQ(view.Mark(Folder("music/live/")), 3);  // keeps 3 with a marked child
    // The second click takes the single file away again. What is left below live is the full mark
    // on deep, so live drops from 3 to 2.
    ClickFile("music/live/", "x.wav");
    EXPECT_EQ(view.Mark(Folder("music/live/")), 2);
    ClickFolder("music/live/deep/");  // 5 -> 4
    ClickFolder("music/live/deep/");  // 4 -> 1
    // With the last choice gone, the folders above return to 1 as well, up to the top-level node.
    EXPECT_EQ(view.Mark(Folder("music/live/")), 1);
    EXPECT_EQ(view.Mark(Folder("music/")), 1);
    EXPECT_EQ(view.Mark(root), 1);
}

TEST_F(SelectionModelTest, FullyMarkedFolderWithAJustFilesSubFolder) {
    ClickFolder("music/");
    ClickFolder("music/live/");
    // The own-files mark on live ends what it would have inherited from music/, so deep is
    // unmarked and z.wav is missing from the list below.
    EXPECT_EQ(view.Mark(Folder("music/live/deep/")), 1);
    // live's files once, after the fully marked pass; deep not at all.
    EXPECT_EQ(Build(),
              (std::vector<std::string>{"music/D.WAV", "music/a.wav", "music/b.mp3", "music/c.wma", "music/pop/p.mp3",
                                        "music/live/x.wav", "music/live/y.mp3"}));
}

TEST_F(SelectionModelTest, AnExcludedFileIsLeftOutAndNotCounted) {
    ClickFolder("music/");
    ClickFile("music/", "b.mp3");
    EXPECT_EQ(Lists(), "F:music/ J: X: S: E:music/b.mp3");
    EXPECT_EQ(RowMark("b.mp3"), 1);
    std::vector<std::size_t> counts;
    const std::vector<std::string> built = Build(&counts);
    EXPECT_EQ(std::count(built.begin(), built.end(), "music/b.mp3"), 0);
    // The callback runs once for each supported file found, also for one that is left out. D.WAV
    // gives 1 and a.wav 2, the excluded b.mp3 repeats 2, and c.wma goes on with 3: eight calls for
    // seven rows.
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2, 2, 3, 4, 5, 6, 7}));

    ClickFile("music/", "b.mp3");  // the exclusion goes, nothing else is stored
    EXPECT_EQ(Lists(), "F:music/ J: X: S: E:");
    EXPECT_EQ(RowMark("b.mp3"), 6);
}

TEST_F(SelectionModelTest, TypeSwitchesFilterScansButNotSingleFiles) {
    ClickFile("music/", "a.wav");
    ClickFolder("music/live/");
    // With WAV switched off, the scan of live/ skips x.wav and deep/z.wav and finds only y.mp3.
    // The entry for a.wav was chosen by name, so it still becomes a row.
    model.typeEnabled.Set(SourceType::kWav, false);
    view.SelectNode(Folder("music/"));
    EXPECT_EQ(view.Row("a.wav"), view.RowCount());  // no longer listed
    EXPECT_EQ(Build(), (std::vector<std::string>{"music/live/y.mp3", "music/a.wav"}));
    model.typeEnabled.Set(SourceType::kWav, true);
    view.Relist();
    EXPECT_EQ(RowMark("a.wav"), 6);  // the mark lives in the lists, not in the row
}

TEST_F(SelectionModelTest, ConversionListOrder) {
    ClickFolder("music/pop/");
    ClickFolder("music/live/deep/");
    ClickFolder("other/");
    ClickFolder("other/");  // 5 -> 4: own files only
    ClickFile("music/", "c.wma");
    ClickFile("music/", "a.wav");
    // Fully marked folders come first, then own-files folders, then single files, each group in
    // the order it was pressed. That puts pop before live/deep and c.wma before a.wav, although
    // sorting by name would turn both pairs round.
    EXPECT_EQ(Build(),
              (std::vector<std::string>{"music/pop/p.mp3", "music/live/deep/z.wav", "other/o.wav", "music/c.wma",
                                        "music/a.wav"}));
    // The last row is a.wav, the file clicked last. Its caption is the full path without the
    // extension, while the extension field keeps its dot.
    const ConversionListRow& row = convert.rows.back();
    EXPECT_EQ(row.caption, tree.Path("music/a"));
    EXPECT_EQ(row.typeDescription, "type.wav");
    EXPECT_EQ(row.extension, ".wav");
    EXPECT_EQ(row.sourcePath, tree.Path("music/a.wav"));
}

// Links inside fully marked folders: each real folder is entered once, each
// name of a file is a row of its own (a link to a file, a hard link), only
// regular files are rows, and the expansion ends.
TEST(SelectionLinkLoops, EachRealFolderIsEnteredOnceAndEachFileNameIsARow) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> links;  // link (relative to the tree) -> target
        std::vector<const char*> marked;                         // folders pressed once (fully)
        std::vector<std::string> rows;
    };
    // A link to a folder that contains the linking one is not entered: following "up" would add
    // top/music/up/other/o.wav, which is missing from the rows. A link sideways is entered, and it
    // uses up its target. "more" reaches other/ while music/ is expanded, so the later mark on
    // top/other/ adds nothing and o.wav appears once, under the link's name.
    const std::vector<Case> cases = {
        {"link to the parent", {{"top/music/up", ".."}}, {"top/music/"}, {"top/music/a.wav"}},
        {"link to itself", {{"top/music/here", "."}}, {"top/music/"}, {"top/music/a.wav"}},
        {"two links", {{"top/music/up", ".."}, {"top/music/here", "."}}, {"top/music/"}, {"top/music/a.wav"}},
        {"link to the root", {{"top/music/z:", "/"}}, {"top/music/"}, {"top/music/a.wav"}},
        {"link to another marked folder",
         {{"top/music/more", "../other"}},
         {"top/music/", "top/other/"},
         {"top/music/a.wav", "top/music/more/o.wav"}},
        {"a linked file beside its target",
         {{"top/music/b.wav", "a.wav"}},
         {"top/music/"},
         {"top/music/a.wav", "top/music/b.wav"}},
        {"a hard link beside its target",
         {{"=top/music/c.wav", "top/music/a.wav"}},
         {"top/music/"},
         {"top/music/a.wav", "top/music/c.wav"}},
        {"a FIFO and a link to one",
         {{"|top/music/b.wav", ""}, {"top/music/c.wav", "b.wav"}},
         {"top/music/"},
         {"top/music/a.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        tree.File("top/music/a.wav");
        tree.File("top/other/o.wav");
        // "=name": a hard link to the target; "|name": a FIFO; else a symbolic link.
        for (const auto& [link, target] : c.links) {
            if (link[0] == '=') {
                // Unlike a symbolic link's target, which is stored as written and resolved from
                // the link's own folder, a hard link's target must be a path that can be found
                // now, so it is given relative to the tree.
                std::filesystem::create_hard_link(tree.Path(target), tree.Path(link + 1));
            } else if (link[0] == '|') {
                // The name ends in .wav and passes the extension test, so only the kind of file
                // can keep it out. Opening a FIFO to read it would normally block until a writer
                // appears.
                ASSERT_EQ(::mkfifo(tree.Path(link + 1).c_str(), 0600), 0);
            } else {
                std::filesystem::create_symlink(target, tree.Path(link));
            }
        }
        SelectionModel model([](const std::string& extension) { return extension; });
        FakeSelectorView view(model, {tree.Root()});
        // The order of the presses matters: it decides which marked folder is expanded first, and
        // so under which name a shared folder's files are listed.
        for (const char* folder : c.marked) model.FolderMarkPressed(view, view.Open(tree.Path(folder)));
        RecordingList convert;
        RecordingList coverting;
        model.BuildConversionList(convert, coverting);
        std::vector<std::string> rows;
        for (const std::string& path : convert.Paths()) rows.push_back(path.substr(tree.Root().size()));
        EXPECT_EQ(rows, c.rows);
    }
}

// One folder under two top-level nodes ("/" and "Home"): its mark and its
// rows are the same wherever it shows, a handed-over file is found from the
// deepest top-level node, and each file is one row.
TEST(SelectionTwoRoots, AFolderIsMarkedTheSameUnderEveryTopLevelNode) {
    enum class Through { kRoot, kHome };
    struct Case {
        const char* name;
        Through markThrough;
        bool lockedAboveHome;  // the folder above Home cannot be listed
        std::size_t singleFiles;
        std::vector<std::string> rows;
    };
    // In the first two cases the folder already includes a.wav, so the hand-over stores no single
    // file and both files become rows. In the last nothing is marked, and a.wav is stored alone.
    // No case may list a file twice, although two top-level nodes lead to it.
    const std::vector<Case> cases = {
        {"mark under Home, hand over", Through::kHome, false, 0, {"locked/u/music/a.wav", "locked/u/music/b.wav"}},
        {"mark through /, hand over", Through::kRoot, false, 0, {"locked/u/music/a.wav", "locked/u/music/b.wav"}},
        {"nothing marked, a 0711 folder above Home", Through::kHome, true, 1, {"locked/u/music/a.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        tree.File("locked/u/music/a.wav");
        tree.File("locked/u/music/b.wav");
        const std::string home = tree.Path("locked/u/");
        const std::string music = tree.Path("locked/u/music/");
        SelectionModel model([](const std::string& extension) { return extension; });
        FakeSelectorView view(model, {tree.Root(), home});
        if (c.lockedAboveHome) {
            // The way down from the tree's root is now blocked at locked/, so the hand-over can
            // succeed only from Home, which lies below it.
            view.unlistable.push_back(tree.Path("locked/"));
        } else {
            // 0 and 1 are positions in the list of top-level nodes given to the view, root first
            // and Home second; 1 - top is therefore the other one.
            const std::size_t top = c.markThrough == Through::kRoot ? 0 : 1;
            model.FolderMarkPressed(view, view.OpenThrough(top, music));
            // The other top-level node's node of the same folder, and its rows.
            const SelectorView::Node other = view.OpenThrough(1 - top, music);
            ASSERT_NE(other, nullptr);
            EXPECT_EQ(view.NodeMark(other), mark::kFolderFully);
            EXPECT_EQ(view.RowMark(view.Row("a.wav")), mark::kFileConverted);
            // The folder opened above must not remain listed, or the checks after the hand-over
            // could pass without it having opened anything.
            view.Reset();
        }
        model.MarkHandedOffFile(view, music + "a.wav");
        ASSERT_NE(view.SelectedNode(), nullptr);
        EXPECT_EQ(view.NodePath(view.SelectedNode()), music);
        EXPECT_EQ(view.RowMark(view.Row("a.wav")), mark::kFileConverted);
        EXPECT_EQ(model.singleFiles.size(), c.singleFiles);

        RecordingList convert;
        RecordingList coverting;
        model.BuildConversionList(convert, coverting);
        std::vector<std::string> rows;
        for (const std::string& path : convert.Paths()) rows.push_back(path.substr(tree.Root().size()));
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(SelectionModelTest, PressOnOneOfSeveralSelectedRowsFlipsEachByItsOwnMark) {
    tree.File("music/d.wav");  // differs from D.WAV only in case: another file
    ClickFile("music/", "a.wav");
    view.SelectNode(Folder("music/"));
    // The pressed row's new mark is not copied to the others. a.wav goes from 6 to 1 while b.mp3
    // and d.wav go from 1 to 6, and D.WAV, not selected, keeps 1.
    for (const char* name : {"a.wav", "b.mp3", "d.wav"}) view.Rows()[view.Row(name)].selected = true;
    model.FileMarkPressed(view, view.Row("b.mp3"));
    EXPECT_EQ(RowMark("a.wav"), 1);
    EXPECT_EQ(RowMark("b.mp3"), 6);
    EXPECT_EQ(RowMark("d.wav"), 6);
    EXPECT_EQ(RowMark("D.WAV"), 1);
    EXPECT_EQ(Lists(), "F: J: X: S:music/b.mp3,music/d.wav E:");
    // A press on a row outside the selection flips that row alone.
    model.FileMarkPressed(view, view.Row("c.wma"));
    EXPECT_EQ(Lists(), "F: J: X: S:music/b.mp3,music/d.wav,music/c.wma E:");
    EXPECT_EQ(RowMark("a.wav"), 1);
}

TEST_F(SelectionModelTest, HoverCursorsShowWhatAPressGives) {
    // These agree with the press order: 1 leads to 5, 5 to 4, and 2, 3 or 4 to no mark. The folder
    // cursor depends on the mark alone, whereas the file cursor has to be asked about a row in a
    // view.
    EXPECT_EQ(SelectionModel::FolderCursor(1), MarkCursor::kFully);
    EXPECT_EQ(SelectionModel::FolderCursor(5), MarkCursor::kJustFiles);
    for (int m : {2, 3, 4}) EXPECT_EQ(SelectionModel::FolderCursor(m), MarkCursor::kEmptyBox);
    ClickFile("music/", "a.wav");
    EXPECT_EQ(model.FileCursor(view, view.Row("a.wav")), MarkCursor::kEmptyBox);
    EXPECT_EQ(model.FileCursor(view, view.Row("b.mp3")), MarkCursor::kTick);
}

class RecordingWindows : public NextStepWindows {
public:
    // Every call adds a word and a space to one string, so a single comparison checks both which
    // windows were called and in what order.
    void PrepareFileListWindow() override { steps += "prepare "; }
    void ShowFileListWindow() override { steps += "showList "; }
    void HideFileListWindow() override { steps += "hideList "; }
    void ShowSelector() override { steps += "showSelector "; }
    void HideSelector() override { steps += "hideSelector "; }
    void ShowConversionWindow() override { steps += "showConversion "; }
    void ShowAddedCount(std::size_t rows) override { steps += std::to_string(rows) + " "; }
    void TellNothingSelected() override { steps += "nothing "; }
    std::string steps;
};

TEST_F(SelectionModelTest, NextMovesToTheConversionWindowOrSaysNothingIsSelected) {
    RecordingWindows windows;
    model.Next(convert, coverting, windows);
    // The list window is shown and the selector hidden before it is known whether there are rows.
    // When there are none, the message comes first, then both steps are undone and the conversion
    // window is never shown.
    EXPECT_EQ(windows.steps, "prepare showList hideSelector nothing hideList showSelector ");

    ClickFolder("other/");
    windows.steps.clear();
    model.Next(convert, coverting, windows);
    // The 1 is the running count for o.wav, reported while the list window is open. The conversion
    // window appears before the list window goes, and the selector stays hidden.
    EXPECT_EQ(windows.steps, "prepare showList hideSelector 1 showConversion hideList ");
    EXPECT_EQ(Lists(), "F:other/ J: X: S: E:");  // unchanged by Next
}

// Hand-off over a tree whose only top-level node is "/", as the window has it.
class HandOffMarkTest : public SelectionModelTest {
protected:
    // The base class is built first, so model is ready when rootView takes it. From "/" a hand-off
    // has to open each folder on the way to the temporary tree.
    HandOffMarkTest() : rootView(model, {"/"}) {}
    FakeSelectorView rootView;
};

TEST_F(HandOffMarkTest, OpensTheTreeDownToTheFileAndMarksIt) {
    model.MarkHandedOffFile(rootView, tree.Path("music/live/x.wav"));
    ASSERT_NE(rootView.SelectedNode(), nullptr);
    EXPECT_EQ(rootView.NodePath(rootView.SelectedNode()), tree.Path("music/live/"));
    const std::size_t row = rootView.Row("x.wav");
    EXPECT_EQ(rootView.RowMark(row), 6);
    EXPECT_TRUE(rootView.IsRowSelected(row));
    EXPECT_EQ(rootView.Mark(rootView.SelectedNode()), 3);
    EXPECT_EQ(model.singleFiles, (PathList{tree.Path("music/live/x.wav")}));

    // Already marked: nothing changes, the row is not selected again.
    rootView.Rows()[row].selected = false;
    model.MarkHandedOffFile(rootView, tree.Path("music/live/x.wav"));
    EXPECT_FALSE(rootView.IsRowSelected(row));
    EXPECT_EQ(model.singleFiles.size(), 1u);
}

TEST_F(HandOffMarkTest, IncludedOrExcludedThroughTheFolder) {
    rootView.Open(tree.Path("music/"));
    model.FolderMarkPressed(rootView, rootView.Open(tree.Path("music/")));
    model.FileMarkPressed(rootView, rootView.Row("b.mp3"));  // excluded by the user
    // Leaves music/, so that the hand-offs below have to go back to it by themselves.
    rootView.Open(tree.Path("other/"));

    model.MarkHandedOffFile(rootView, tree.Path("music/a.wav"));  // included already
    EXPECT_FALSE(rootView.IsRowSelected(rootView.Row("a.wav")));
    // The excluded file is brought back by removing its exclusion. The folder then includes it
    // again, and a single entry besides would name it twice.
    model.MarkHandedOffFile(rootView, tree.Path("music/b.mp3"));
    EXPECT_EQ(rootView.RowMark(rootView.Row("b.mp3")), 6);
    EXPECT_TRUE(model.excludedFiles.empty());
    EXPECT_TRUE(model.singleFiles.empty());  // converted once, through the folder
}

TEST_F(HandOffMarkTest, PathsThatLeadToNoRowMarkNothing) {
    model.typeEnabled.Set(SourceType::kWma, false);
    // In turn: a file that does not exist, an unsupported type, a type switched off, a folder name
    // in the wrong case, and a path that does not start at "/".
    for (const std::string& path : {tree.Path("music/none.wav"), tree.Path("music/notes.txt"), tree.Path("music/c.wma"),
                                    tree.Path("MUSIC/a.wav"), std::string("a.wav")}) {
        model.MarkHandedOffFile(rootView, path);
        EXPECT_TRUE(model.singleFiles.empty()) << path;
        for (const auto& row : rootView.Rows()) EXPECT_EQ(row.mark, 1) << path;
    }
}

}  // namespace
}  // namespace kestrov
