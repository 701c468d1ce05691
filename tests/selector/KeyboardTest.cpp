// The windows driven by the keyboard alone, inside the program's event loop:
// from the start to a converted file, with the keys sent to whatever widget
// has the focus, as a user without a mouse would press them.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

#include "tests/selector/TempTree.h"
#include "tests/ui/UiFixtures.h"
#include "ui/ProgramWindows.h"
#include "ui/SelectorWindow.h"

namespace kestrov {
namespace {

// What a user would call the focused control: a button's caption, else its accessible name.
std::string ControlName(const QWidget* widget) {
    if (widget == nullptr) return "(none)";
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
        return button->text().remove(QLatin1Char('&')).toStdString();
    return widget->accessibleName().toStdString();
}

// Once a shown window is active: keys go where the focus is.
QWidget* Focus() {
    QWidget* window = QApplication::activeWindow();
    for (int wait = 0; wait < 100 && (window == nullptr || !window->isVisible()); ++wait) {
        QTest::qWait(10);
        window = QApplication::activeWindow();
    }
    return QApplication::focusWidget() ? QApplication::focusWidget() : window;
}

// One thing the user does: a key, a key (Tab, an arrow) until the named
// control has the focus, or typing text.
struct Step {
    enum class Kind { kKey, kMoveTo, kType } kind;
    int key = 0;
    std::string text;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
Step Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return {Step::Kind::kKey, key, {}, modifiers};
}
Step TabTo(std::string name) {
    return {Step::Kind::kMoveTo, Qt::Key_Tab, std::move(name)};
}
// Within a group of exclusive buttons the arrows move, and choose.
Step ArrowTo(std::string name, int arrow = Qt::Key_Right) {
    return {Step::Kind::kMoveTo, arrow, std::move(name)};
}
Step Type(std::string text) {
    return {Step::Kind::kType, 0, std::move(text)};
}

// Carries out the steps; false (with what happened) where a control cannot be reached.
bool Perform(const std::vector<Step>& steps, std::string& trace) {
    for (const Step& step : steps) {
        switch (step.kind) {
        case Step::Kind::kKey: QTest::keyClick(Focus(), static_cast<Qt::Key>(step.key), step.modifiers); break;
        case Step::Kind::kType: QTest::keyClicks(Focus(), QString::fromStdString(step.text)); break;
        case Step::Kind::kMoveTo: {
            int presses = 0;
            std::string passed;
            while (ControlName(Focus()) != step.text) {
                if (++presses > 60) {
                    trace += "The key never reaches '" + step.text + "' in " +
                        ControlName(QApplication::activeWindow()) + "; passed " + passed;
                    return false;
                }
                passed += ControlName(Focus()) + ", ";
                QTest::keyClick(Focus(), static_cast<Qt::Key>(step.key));
            }
            break;
        }
        }
    }
    return true;
}

// Presses the default button of every message box that shows, as a user would.
class BoxPresser {
public:
    BoxPresser() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.push_back(box->text().toStdString());
                QAbstractButton* button = box->defaultButton();
                if (button == nullptr) button = box->buttons().value(0);
                if (button != nullptr) button->click();
            }
        });
        timer_.start();
    }
    std::vector<std::string> texts;

private:
    QTimer timer_;
};

// A home folder with home/music/album/song.wav.
class KeyboardTest : public ::testing::Test {
protected:
    KeyboardTest() {
        if (const char* home = std::getenv("HOME")) savedHome_ = home;
        std::string home = tree_.Folder("home/");
        home.pop_back();
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", tree_.Folder("config/").c_str(), 1);
        album_ = tree_.Folder("home/music/album/");
        const std::string command =
            "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=500:duration=1 -ac 2 -c:a pcm_s16le '" + album_ +
            "song.wav'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    ~KeyboardTest() override {
        unsetenv("XDG_CONFIG_HOME");
        if (savedHome_.empty()) {
            unsetenv("HOME");
        } else {
            setenv("HOME", savedHome_.c_str(), 1);
        }
    }

    test::TempTree tree_;
    std::string album_;

private:
    std::string savedHome_;
};

TEST_F(KeyboardTest, TabGoesThroughTheSelectorAsItReads) {
    SelectorWindow selector;
    selector.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&selector));
    std::vector<std::string> order;
    for (int press = 0; press < 40; ++press) {
        const std::string name = ControlName(Focus());
        if (!order.empty() && name == order.front()) break;
        order.push_back(name);
        QTest::keyClick(Focus(), Qt::Key_Tab);
    }
    std::vector<std::string> expected = {"Exit", "Help", "About"};
    for (const auto& entry : selector.typeSwitches) expected.push_back(entry.second->text().toStdString());
    for (const char* name : {"Folders", "Supported Audio Files", "Next"}) expected.push_back(name);
    EXPECT_EQ(order, expected);
}

// The sizes of a file's audio packets, as ffprobe reads them.
std::set<std::string> PacketSizes(const std::string& path) {
    std::istringstream lines(test::Capture(
        "ffprobe -v error -select_streams a:0 -show_entries packet=size -of csv=p=0 " + test::ShellQuote(path)));
    std::set<std::string> sizes;
    for (std::string line; std::getline(lines, line);) {
        line = line.substr(0, line.find(','));  // a packet with side data ends in a comma
        if (!line.empty()) sizes.insert(line);
    }
    return sizes;
}

// Each row opens the folders with another key, marks with Space (the file or
// its folder), and converts to another target into a folder typed in, some
// with a choice of the target's panel and one of the destination's.
TEST_F(KeyboardTest, KeySequencesFromTheStartToAConvertedFile) {
    struct Row {
        const char* name;
        int openKey;
        bool markFolder;
        const char* targetButton;
        const char* output;
        const char* probed;
        const char* source = "song.wav";
        std::vector<Step> panelSteps = {};   // after the target is chosen
        std::vector<Step> folderSteps = {};  // after the folder is typed
        bool constantPackets = false;        // every packet of the output one size
    };
    const Row rows[] = {
        {"Right, the file marked, MP3", Qt::Key_Right, false, "MP3", "song.mp3", "mp3,44100,2"},
        {"+, the folder marked, FLAC", Qt::Key_Plus, true, "FLAC", "song.flac", "flac,44100,2"},
        {"*, the file marked, OGG", Qt::Key_Asterisk, false, "OGG", "song.ogg", "vorbis,44100,2"},
        {"Return, the folder marked, WAV", Qt::Key_Return, true, "WAV", "song.wav", "pcm_s16le,44100,2"},
        {"Right, the file marked, OPUS in CBR with safe names",
         Qt::Key_Right,
         false,
         "OPUS",
         "Live_ Take_.opus",
         "opus,48000,2",
         "Live: Take?.wav",
         {TabTo("Opus mode"), Press(Qt::Key_End)},
         {TabTo("Safe names (for FAT and phones)"), Press(Qt::Key_Space)},
         true},
    };
    std::string source = "song.wav";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::rename(album_ + source, album_ + row.source);
        source = row.source;
        const std::string out = tree_.Folder(std::string("out-") + row.targetButton + "/");
        // A first start each time: the format buttons start at WAV.
        setenv("XDG_CONFIG_HOME", tree_.Folder(std::string("config-") + row.targetButton + "/").c_str(), 1);
        SelectorWindow selector;
        ProgramWindows windows([&selector] { selector.ShowAgain(); });
        selector.AttachWindows(windows);
        BoxPresser presser;
        selector.show();

        std::vector<Step> steps = {TabTo("Folders"),    Press(Qt::Key_Home), Press(Qt::Key_Down), Press(row.openKey),
                                   Press(Qt::Key_Down), Press(row.openKey),  Press(Qt::Key_Down)};
        if (row.markFolder) {
            steps.push_back(Press(Qt::Key_Space));
        } else {
            for (const Step& step : {TabTo("Supported Audio Files"), Press(Qt::Key_Home), Press(Qt::Key_Space)})
                steps.push_back(step);
        }
        for (const Step& step : {TabTo("Next"), Press(Qt::Key_Space), TabTo("WAV"), ArrowTo(row.targetButton)})
            steps.push_back(step);
        steps.insert(steps.end(), row.panelSteps.begin(), row.panelSteps.end());
        for (const Step& step : {TabTo("Same Folder as Original"), ArrowTo("This Folder", Qt::Key_Down),
                                 TabTo("Destination folder"), Press(Qt::Key_A, Qt::ControlModifier), Type(out)})
            steps.push_back(step);
        steps.insert(steps.end(), row.folderSteps.begin(), row.folderSteps.end());
        steps.push_back(Press(Qt::Key_Return));

        std::string trace;
        bool performed = false;
        QTimer::singleShot(0, [&] {
            performed = Perform(steps, trace);
            if (!performed) QCoreApplication::exit(5);
        });
        QTimer::singleShot(60000, [] { QCoreApplication::exit(99); });
        EXPECT_EQ(QApplication::exec(), 0) << trace;
        EXPECT_TRUE(performed) << trace;
        EXPECT_EQ(presser.texts, std::vector<std::string>{"All files have now been converted."});
        EXPECT_EQ(test::ProbeAudio(out + row.output), row.probed);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 1);
        if (row.constantPackets) {
            EXPECT_EQ(PacketSizes(out + row.output).size(), 1u);
        }
    }
}

}  // namespace
}  // namespace kestrov
