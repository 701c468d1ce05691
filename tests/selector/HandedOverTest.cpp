// Files and folders handed over by a file manager ("Convert To", a drop)
// while the program runs in its event loop: into folders made after the tree
// read their parents, while the conversion window is open, and during a run.
// Every output is judged by ffprobe.
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <gtest/gtest.h>

#include "app/desktop/HandOff.h"
#include "tests/app/desktop/ScratchHome.h"
#include "tests/ui/UiFixtures.h"
#include "ui/OverwriteDialog.h"
#include "ui/ProgramWindows.h"
#include "ui/SelectorWindow.h"

namespace kestrov {
namespace {

class HandedOver : public ::testing::Test {
protected:
    HandedOver() : windows_([this] { selector_.ShowAgain(); }, &dialogs_) {
        selector_.AttachWindows(windows_);
        selector_.show();
    }

    std::string Music(const std::string& name = "") const { return home_.Music() + "/" + name; }
    // As a second start of the program hands it over: through the mailbox,
    // which the selector's timer empties.
    void HandOver(const std::string& path) {
        HandOffMailbox sender;
        ASSERT_TRUE(QTest::qWaitFor([&] { return OfferPath(sender, path); }, 5000)) << path;
    }
    void Drop(const std::string& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        // As a file manager drops: the drag enters, then the drop.
        QDragEnterEvent enters(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&selector_, &enters);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&selector_, &drop);
    }
    bool Marked(const std::string& path) { return selector_.IsMarkedRow(path); }
    // Next, then Convert to MP3 into "out/".
    void NextAndConvert() {
        selector_.nextButton->click();
        converter_.ChooseTarget(kOutputMp3);
        converter_.ChooseThisFolder();
        converter_.TypeFolder(out_);
        converter_.Convert();
    }
    // The steps inside the application's loop; its status (99: it never ended).
    static int RunLoop(const std::function<void()>& steps) {
        QTimer::singleShot(0, steps);
        QTimer::singleShot(60000, [] { QCoreApplication::exit(99); });
        return QApplication::exec();
    }

    test::ScratchHome home_;  // first: settings and the mailbox live in its folders
    const std::string out_ = home_.Root().string() + "/out/";
    HandOffMailbox mailbox_;
    test::ScriptedDialogs dialogs_;
    SelectorWindow selector_{&mailbox_};
    ProgramWindows windows_;
    ConversionWindow& converter_ = windows_.Converter();
};

// The tree has read the music folder; then an album arrives below it, two
// levels deep, and is handed over, dropped, and handed over as a folder.
TEST_F(HandedOver, FilesInFoldersMadeAfterTheTreeReadTheirParentsAreMarked) {
    std::filesystem::create_directories(Music("Old"));
    test::WriteToneWav(Music("first.wav"), 0.3);
    std::filesystem::create_directories(out_);

    const int status = RunLoop([&] {
        HandOver(Music("first.wav"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Marked(Music("first.wav")); }, 5000));

        std::filesystem::create_directories(Music("New/Disc 1"));
        test::WriteToneWav(Music("New/Disc 1/handed.wav"), 0.3);
        HandOver(Music("New/Disc 1/handed.wav"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Marked(Music("New/Disc 1/handed.wav")); }, 5000));

        std::filesystem::create_directories(Music("Dropped"));
        test::WriteToneWav(Music("Dropped/dropped.wav"), 0.3);
        Drop(Music("Dropped/dropped.wav"));
        EXPECT_TRUE(Marked(Music("Dropped/dropped.wav")));

        // "Convert To" on a folder: it is marked with its sub-folders.
        std::filesystem::create_directories(Music("Album/CD2"));
        test::WriteToneWav(Music("Album/a1.wav"), 0.3);
        test::WriteToneWav(Music("Album/CD2/a2.wav"), 0.3);
        HandOver(Music("Album"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const SelectorView::Node node = selector_.SelectedNode();
                return node != nullptr && selector_.NodePath(node) == Music("Album/") &&
                    selector_.NodeMark(node) == mark::kFolderFully;
            },
            5000));
        // Files of the folder the window lists, copied in after it listed them.
        test::WriteToneWav(Music("Album/late.wav"), 0.3);
        Drop(Music("Album/late.wav"));
        EXPECT_TRUE(Marked(Music("Album/late.wav")));

        NextAndConvert();
    });

    EXPECT_EQ(status, 0);
    EXPECT_EQ(dialogs_.informed, std::vector<std::string>{"All files have now been converted."});
    for (const char* name : {"first", "handed", "dropped", "a1", "a2", "late"})
        EXPECT_EQ(test::ProbeAudio(out_ + name + ".mp3"), "mp3,44100,2") << name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out_), {}), 6);
}

// What cannot be marked is said on screen, not only on standard output.
TEST_F(HandedOver, APathThatCannotBeMarkedIsSaidInABox) {
    test::WriteToneWav(Music("good.wav"), 0.3);
    test::WriteText(Music("notes.txt"), "not audio");
    const int status = RunLoop([&] {
        HandOver(Music("notes.txt"));
        Drop(Music("missing.wav"));
        Drop(Music("good.wav"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs_.informed.size() >= 2; }, 5000));
        QCoreApplication::exit(0);
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(Marked(Music("good.wav")));
    EXPECT_EQ(dialogs_.informed,
              (std::vector<std::string>{"'" + Music("missing.wav") +
                                            "' cannot be marked here: it is not a file or folder of audio files of "
                                            "the types switched on.",
                                        "'" + Music("notes.txt") +
                                            "' cannot be marked here: it is not a file or folder of audio files of "
                                            "the types switched on."}));
}

// Handed over while the conversion window is open: the file joins its list
// and converts in the run it starts; one handed over while the overwrite
// question is open, which is declined, joins the list of the next Convert.
TEST_F(HandedOver, FilesHandedOverWhileTheConversionWindowIsOpenJoinItsRun) {
    for (const char* name : {"first.wav", "joined.wav", "asked.wav"}) test::WriteToneWav(Music(name), 0.3);
    std::filesystem::create_directories(out_);
    test::WriteText(out_ + "first.mp3", "there already");
    bool declined = false;
    dialogs_.modal = [&](QDialog& dialog) {
        auto& overwrite = dynamic_cast<OverwriteDialog&>(dialog);
        if (declined) {
            overwrite.yesButton->click();
            return overwrite.result();
        }
        declined = true;
        HandOver(Music("asked.wav"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Marked(Music("asked.wav")); }, 5000));
        return static_cast<int>(QDialog::Rejected);
    };
    const int status = RunLoop([&] {
        HandOver(Music("first.wav"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Marked(Music("first.wav")); }, 5000));
        selector_.nextButton->click();
        ASSERT_TRUE(converter_.isVisible());
        HandOver(Music("joined.wav"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return converter_.Controller().RowCount() == 2; }, 5000));
        converter_.ChooseTarget(kOutputMp3);
        converter_.ChooseThisFolder();
        converter_.TypeFolder(out_);
        converter_.Convert();
        ASSERT_TRUE(declined);
        ASSERT_TRUE(QTest::qWaitFor([&] { return converter_.Controller().RowCount() == 3; }, 5000));
        converter_.Convert();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dialogs_.informed, std::vector<std::string>{"All files have now been converted."});
    for (const char* name : {"first", "joined", "asked"})
        EXPECT_EQ(test::ProbeAudio(out_ + name + ".mp3"), "mp3,44100,2") << name;
}

// Handed over during a run: the end goes back to the selector with the file
// marked, and a second run converts it; after that run the program ends.
TEST_F(HandedOver, AFileHandedOverDuringARunIsConvertedByASecondRun) {
    test::WriteToneWav(Music("first.wav"), 1.0);
    test::WriteToneWav(Music("late.wav"), 0.3);
    // The hand-off at the first title the run shows: the run waits for that
    // hand-over to return, so the late file is taken from the mailbox while
    // the run lasts, however fast or busy the machine.
    bool handedOver = false;
    bool markedDuringRun = false;
    QObject::connect(&converter_, &QWidget::windowTitleChanged, [&] {
        if (handedOver || !converter_.RunInProgress()) return;
        handedOver = true;
        HandOver(Music("late.wav"));
        markedDuringRun = QTest::qWaitFor([&] { return Marked(Music("late.wav")); }, 10000);
    });
    bool backInSelector = false;
    bool lateMarked = false;
    const int status = RunLoop([&] {
        HandOver(Music("first.wav"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Marked(Music("first.wav")); }, 5000));
        NextAndConvert();
        backInSelector = selector_.isVisible() && !converter_.isVisible();
        lateMarked = Marked(Music("late.wav"));
        EXPECT_FALSE(std::filesystem::exists(out_ + "late.mp3"));
        NextAndConvert();
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(handedOver);
    EXPECT_TRUE(markedDuringRun);
    EXPECT_TRUE(backInSelector);
    EXPECT_TRUE(lateMarked);
    EXPECT_EQ(dialogs_.informed,
              (std::vector<std::string>{"All files have now been converted.", "All files have now been converted."}));
    EXPECT_EQ(test::ProbeAudio(out_ + "late.mp3"), "mp3,44100,2");
    EXPECT_EQ(test::ProbeAudio(out_ + "first.mp3"), "mp3,44100,2");
}

}  // namespace
}  // namespace kestrov
