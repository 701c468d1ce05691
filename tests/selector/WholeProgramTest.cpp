// The program as a user drives it: mark a folder of WAV and MP3 files in
// the file selector, Next, choose MP3 at 192 kbit/s into "This Folder",
// Convert, and check every output with ffprobe.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

#include "app/desktop/SettingsStore.h"
#include "tests/selector/TempTree.h"
#include "tests/ui/UiFixtures.h"
#include "ui/ProgramWindows.h"
#include "ui/SelectorWindow.h"

namespace kestrov {
namespace {

void Tone(const std::string& path, const char* codec, double seconds = 1) {
    const std::string command =
        "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=700:duration=" + std::to_string(seconds) +
        " -ac 2 -c:a " + std::string(codec) + " '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(WholeProgram, MarkAFolderConvertToMp3AndEnd) {
    test::TempTree tree;
    const std::string music = tree.Folder("music/");
    tree.Folder("music/inner/");
    const std::string out = tree.Folder("out/");
    Tone(music + "one.wav", "pcm_s16le");
    Tone(music + "two.mp3", "libmp3lame");
    Tone(music + "inner/three.wav", "pcm_s16le");
    Tone(music + "inner/four.mp3", "libmp3lame");
    tree.File("music/notes.txt");
    setenv("XDG_CONFIG_HOME", tree.Folder("config/").c_str(), 1);

    test::ScriptedDialogs dialogs;
    SelectorWindow selector;
    ProgramWindows windows([&selector] { selector.ShowAgain(); }, &dialogs);
    selector.AttachWindows(windows);
    selector.show();

    // Open the tree down to the folder, then press its mark until the whole folder is marked.
    selector.MarkHandedOffFile(music + "one.wav");
    const SelectorView::Node folder = selector.SelectedNode();
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(selector.NodePath(folder), music);
    for (int press = 0; press < 5 && selector.NodeMark(folder) != mark::kFolderFully; ++press)
        selector.Selection().FolderMarkPressed(selector, folder);
    ASSERT_EQ(selector.NodeMark(folder), mark::kFolderFully);

    selector.Next();
    ConversionWindow& converter = windows.Converter();
    ASSERT_TRUE(converter.isVisible());
    converter.ChooseTarget(kOutputMp3);
    converter.ChooseMp3Bitrate(2);  // 192 Kbps
    converter.ChooseThisFolder();
    converter.TypeFolder(out);
    converter.Convert();

    EXPECT_EQ(dialogs.informed, std::vector<std::string>{"All files have now been converted."});
    for (const char* name : {"one", "two", "three", "four"}) {
        const std::string file = out + name + ".mp3";
        EXPECT_EQ(test::ProbeAudio(file), "mp3,44100,2") << file;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 4);
    unsetenv("XDG_CONFIG_HOME");
}

// "VBR" at V0: the file's frames vary in size as the audio needs, and its
// first frame is the tag that gives players its length and seek table.
TEST(WholeProgram, Mp3VbrQualityFromTheWindow) {
    test::TempTree tree;
    const std::string music = tree.Folder("music/");
    const std::string out = tree.Folder("out/");
    // A quiet second, then two of noise.
    const std::string make = "sox -R -D -n -r 44100 -b 16 -c 2 ";
    ASSERT_EQ(std::system((make + "'" + music + "quiet.wav' synth 1 sine 440 vol 0.01").c_str()), 0);
    ASSERT_EQ(std::system((make + "'" + music + "noise.wav' synth 2 pinknoise vol 0.5").c_str()), 0);
    ASSERT_EQ(std::system(("sox '" + music + "quiet.wav' '" + music + "noise.wav' '" + music + "song.wav'").c_str()),
              0);
    setenv("XDG_CONFIG_HOME", tree.Folder("config/").c_str(), 1);

    test::ScriptedDialogs dialogs;
    SelectorWindow selector;
    ProgramWindows windows([&selector] { selector.ShowAgain(); }, &dialogs);
    selector.AttachWindows(windows);
    selector.show();
    selector.Selection().singleFiles = {music + "song.wav"};
    selector.Next();
    ConversionWindow& converter = windows.Converter();
    converter.ChooseTarget(kOutputMp3);
    converter.ChooseMp3Vbr(true);
    converter.ChooseMp3VbrQuality(0);
    converter.ChooseThisFolder();
    converter.TypeFolder(out);
    converter.Convert();

    EXPECT_EQ(dialogs.informed, std::vector<std::string>{"All files have now been converted."});
    const std::string file = out + "song.mp3";
    EXPECT_EQ(test::ProbeAudio(file), "mp3,44100,2");
    std::ifstream in(file, std::ios::binary);
    std::string first(40, '\0');
    in.read(first.data(), 40);
    EXPECT_EQ(first.substr(36, 4), "Xing") << "a variable-bitrate tag after the stereo side information";
    const std::string sizes = test::Capture("ffprobe -v error -show_entries packet=size -of csv=p=0 '" + file + "'");
    std::istringstream lines(sizes);
    int least = 1 << 20, most = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        least = std::min(least, std::stoi(line));
        most = std::max(most, std::stoi(line));
    }
    EXPECT_LT(least * 2, most) << "the quiet frames are small, the noise's large";
    unsetenv("XDG_CONFIG_HOME");
}

// "Keep sub-folders": each file keeps its folders below the marked folder that
// brought it in; a file marked alone goes to "This Folder" itself.
TEST(WholeProgram, KeepSubFoldersKeepsTheTreeBelowEachMarkedFolder) {
    test::TempTree tree;
    const std::string music = tree.Folder("music/");
    const std::string notUtf8 = "\xfe live";
    tree.Folder("music/Artist/One/");
    tree.Folder("music/Artist/Two/");
    tree.Folder("music/Artist/" + notUtf8 + "/");
    tree.Folder("music/Links/");
    tree.Folder("music/Single/");
    const std::string out = tree.Folder("out/");
    Tone(music + "Artist/One/01.wav", "pcm_s16le");
    Tone(music + "Artist/Two/01.wav", "pcm_s16le");
    Tone(music + "Artist/" + notUtf8 + "/03.wav", "pcm_s16le");
    Tone(music + "Single/solo.wav", "pcm_s16le");
    // The same album through a second parent: converted once, under the first.
    std::filesystem::create_directory_symlink("../Artist/One", music + "Links/One");
    setenv("XDG_CONFIG_HOME", tree.Folder("config/").c_str(), 1);

    test::ScriptedDialogs dialogs;
    SelectorWindow selector;
    ProgramWindows windows([&selector] { selector.ShowAgain(); }, &dialogs);
    selector.AttachWindows(windows);
    selector.show();
    selector.Selection().foldersWithSubfolders = {music + "Artist/", music + "Links/"};
    selector.Selection().singleFiles = {music + "Single/solo.wav"};

    selector.Next();
    ConversionWindow& converter = windows.Converter();
    ASSERT_TRUE(converter.isVisible());
    converter.ChooseTarget(kOutputMp3);
    converter.ChooseThisFolder();
    converter.TypeFolder(out);
    converter.ChooseKeepTree(true);
    converter.Convert();

    EXPECT_EQ(dialogs.informed, std::vector<std::string>{"All files have now been converted."});
    std::vector<std::string> outputs;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out))
        if (entry.is_regular_file()) outputs.push_back(entry.path().string().substr(out.size()));
    std::sort(outputs.begin(), outputs.end());
    EXPECT_EQ(outputs, (std::vector<std::string>{"One/01.mp3", "Two/01.mp3", "solo.mp3", notUtf8 + "/03.mp3"}));
    for (const std::string& output : outputs) EXPECT_EQ(test::ProbeAudio(out + output), "mp3,44100,2") << output;
    unsetenv("XDG_CONFIG_HOME");
}

// Back from the conversion window (after a report or a cancel), the listed
// folder shows the outputs the run wrote there.
TEST(WholeProgram, TheSelectorListsItsFolderAfreshWhenShownAgain) {
    test::TempTree tree;
    const std::string music = tree.Folder("music/");
    Tone(music + "one.wav", "pcm_s16le");
    SelectorWindow selector;
    selector.show();
    selector.MarkHandedOffFile(music + "one.wav");
    ASSERT_EQ(selector.FileRow("two.wav"), nullptr);
    Tone(music + "two.wav", "pcm_s16le");
    selector.hide();
    selector.ShowAgain();
    EXPECT_NE(selector.FileRow("two.wav"), nullptr);
}

// Presses the default button of every message box that shows, as a user
// would, and records its text; closes the error report, recording its text.
class BoxAnswerer {
public:
    BoxAnswerer() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.push_back(box->text().toStdString());
                QAbstractButton* button = box->defaultButton();
                if (button == nullptr) button = box->buttons().value(0);
                if (button != nullptr) button->click();
            } else if (auto* report = dynamic_cast<ErrorReportWindow*>(QApplication::activeModalWidget())) {
                reports.push_back(report->ReportText());
                report->accept();
            }
        });
        timer_.start();
    }
    std::vector<std::string> texts;
    std::vector<std::string> reports;

private:
    QTimer timer_;
};

// The whole program inside the application's own event loop, with real
// message boxes: the windows as the program creates them, and a user who
// hands files over, presses Next, picks a target and "This Folder", Convert.
class ProgramInItsLoop : public ::testing::Test {
protected:
    ProgramInItsLoop() : windows_([this] { selector_.ShowAgain(); }) {
        selector_.AttachWindows(windows_);
        selector_.show();
    }
    ~ProgramInItsLoop() override { unsetenv("XDG_CONFIG_HOME"); }

    // Once the loop runs: the files handed over, Next, Convert to target
    // (filesAtOnce: as the setting stands when 0); then afterRun.
    void ConvertOnceRunning(std::vector<std::string> sources, OutputFormat target, int filesAtOnce = 0,
                            std::function<void()> afterRun = {}) {
        QTimer::singleShot(0, [this, sources = std::move(sources), target, filesAtOnce, afterRun] {
            for (const std::string& source : sources) selector_.MarkHandedOffFile(source);
            selector_.nextButton->click();
            converter_.ChooseTarget(target);
            converter_.ChooseThisFolder();
            converter_.TypeFolder(out_);
            if (filesAtOnce > 0) converter_.ChooseFilesAtOnce(filesAtOnce);
            converter_.Convert();
            if (afterRun) afterRun();
        });
    }
    // Every caption of the conversion window that starts with prefix.
    std::vector<std::string> Captions(const std::string& prefix) const {
        std::vector<std::string> captions;
        for (const QLabel* label : converter_.findChildren<QLabel*>())
            if (label->text().toStdString().rfind(prefix, 0) == 0) captions.push_back(label->text().toStdString());
        return captions;
    }
    // Temporary outputs left anywhere in the output folder.
    int TemporaryFiles() const {
        int count = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(out_))
            if (entry.path().filename().string().find(".KVT-") != std::string::npos) ++count;
        return count;
    }
    // The loop's status; a program that cannot end is stopped with 99.
    static int RunLoop() {
        QTimer::singleShot(60000, [] { QCoreApplication::exit(99); });
        return QApplication::exec();
    }

    test::TempTree tree_;
    // Before any window exists: the windows read their settings as they are made.
    const bool ownSettings_ = setenv("XDG_CONFIG_HOME", tree_.Folder("config/").c_str(), 1) == 0;
    const std::string music_ = tree_.Folder("music/");
    const std::string out_ = tree_.Folder("out/");
    SelectorWindow selector_;
    ProgramWindows windows_;
    ConversionWindow& converter_ = windows_.Converter();
    BoxAnswerer answerer_;
};

// The end message's OK must end the event loop with status 0.
TEST_F(ProgramInItsLoop, ASuccessfulRunEndsTheEventLoop) {
    Tone(music_ + "one.wav", "pcm_s16le");
    Tone(music_ + "two.mp3", "libmp3lame");
    ConvertOnceRunning({music_ + "one.wav", music_ + "two.mp3"}, kOutputWav);

    EXPECT_EQ(RunLoop(), 0);
    EXPECT_EQ(answerer_.texts, std::vector<std::string>{"All files have now been converted."});
    EXPECT_FALSE(converter_.isVisible());
    EXPECT_EQ(test::ProbeAudio(out_ + "one.wav"), "pcm_s16le,44100,2");
    EXPECT_EQ(test::ProbeAudio(out_ + "two.wav"), "pcm_s16le,44100,2");
}

// Twelve short sources of every reader, four at once: the run ends with
// every output whole, the title at 100 % and the count at twelve, and the
// end message's OK ends the program.
TEST_F(ProgramInItsLoop, FourAtOnceConvertEveryFileAndTheProgramEnds) {
    const char* const kinds[][2] = {
        {".wav", "pcm_s16le"}, {".mp3", "libmp3lame"}, {".wav", "adpcm_ms"}, {".wma", "wmav2"}};
    std::vector<std::string> sources;
    for (int i = 0; i < 12; ++i) {
        const std::string source = music_ + (i < 10 ? "0" : "") + std::to_string(i) + kinds[i % 4][0];
        Tone(source, kinds[i % 4][1], i == 0 ? 4.0 : 0.3 + 0.1 * i);
        sources.push_back(source);
    }
    std::vector<std::string> titles;
    QObject::connect(&converter_, &QWidget::windowTitleChanged,
                     [&](const QString& title) { titles.push_back(title.toStdString()); });
    ConvertOnceRunning(sources, kOutputMp3, 4);

    EXPECT_EQ(RunLoop(), 0);
    EXPECT_EQ(answerer_.texts, std::vector<std::string>{"All files have now been converted."});
    EXPECT_FALSE(converter_.isVisible());
    for (int i = 0; i < 12; ++i) {
        const std::string output = out_ + (i < 10 ? "0" : "") + std::to_string(i) + ".mp3";
        EXPECT_EQ(test::ProbeAudio(output), "mp3,44100,2") << output;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out_), {}), 12);
    ASSERT_GE(titles.size(), 2u);
    EXPECT_EQ(titles[titles.size() - 2], "XRQ 100% Converted");
    EXPECT_EQ(Captions("Converted "), std::vector<std::string>{"Converted 12 of 12"});
}

// Four at once with sources that cannot be read among them, the first one
// long so that later rows end before it: the report holds their lines in
// row order, and the windows go back to the file selector.
TEST_F(ProgramInItsLoop, FourAtOnceReportTheProblemsInRowOrder) {
    std::vector<std::string> sources;
    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i) {
        const std::string source = music_ + (i < 10 ? "0" : "") + std::to_string(i) + ".wav";
        if (i % 4 == 2) {
            std::ofstream(source) << "RIFF, but nothing of a wave file " << i;
            expected.push_back("Unable to read from '" + source + "'.");
        } else {
            Tone(source, "pcm_s16le", i == 0 ? 4.0 : 0.3);
        }
        sources.push_back(source);
    }
    ConvertOnceRunning(sources, kOutputMp3, 4, [] { QCoreApplication::exit(7); });

    EXPECT_EQ(RunLoop(), 7);
    ASSERT_TRUE(converter_.Controller().LastOutcome().has_value());
    EXPECT_EQ(converter_.Controller().LastOutcome()->Problems(), expected);
    ASSERT_EQ(answerer_.reports.size(), 1u);
    std::size_t at = 0;
    for (const std::string& line : expected) {
        at = answerer_.reports[0].find(line, at);
        EXPECT_NE(at, std::string::npos) << line << " in row order in\n" << answerer_.reports[0];
    }
    EXPECT_TRUE(answerer_.texts.empty()) << answerer_.texts.front();
    EXPECT_FALSE(converter_.isVisible());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out_), {}), 9);
}

// Cancel while four long rows write: nothing is left, neither under a
// destination's name nor as a temporary file, and no later row starts.
TEST_F(ProgramInItsLoop, ACancelDuringFourAtOnceLeavesNoOutput) {
    std::vector<std::string> sources;
    Tone(music_ + "00.wav", "pcm_s16le", 120);
    for (int i = 0; i < 8; ++i) {
        const std::string source = music_ + "0" + std::to_string(i) + ".wav";
        if (i > 0) std::filesystem::copy_file(music_ + "00.wav", source);
        sources.push_back(source);
    }
    QTimer during;
    during.setInterval(5);
    bool cancelled = false;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!cancelled && converter_.RunInProgress() && TemporaryFiles() == 4) {
            cancelled = true;
            converter_.RequestProgramEnd();
        }
    });
    during.start();
    ConvertOnceRunning(sources, kOutputMp3, 4);

    EXPECT_EQ(RunLoop(), 0);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(answerer_.texts.empty()) << answerer_.texts.front();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out_), {}), 0);
}

// SIGTERM during a run: the run is cancelled, nothing is asked, and the
// event loop ends with status 0 (the windows save the settings as they go).
TEST_F(ProgramInItsLoop, AProgramEndDuringARunCancelsItAndEnds) {
    Tone(music_ + "one.wav", "pcm_s16le");
    bool endAsked = false;
    QTimer during;
    during.setInterval(1);
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (converter_.RunInProgress() && !endAsked) {
            endAsked = true;
            converter_.RequestProgramEnd();
        }
    });
    during.start();
    ConvertOnceRunning({music_ + "one.wav"}, kOutputMp3);

    EXPECT_EQ(RunLoop(), 0);
    EXPECT_TRUE(endAsked);
    EXPECT_TRUE(answerer_.texts.empty()) << answerer_.texts.front();
    EXPECT_FALSE(converter_.isVisible());
    EXPECT_EQ(ReadSettingNumber(setting::kConvTo), 1u);  // saved as the window hid
}

// Eight rows four at once, two of them unreadable: while the run lasts the
// list shows rows converting with their percent and how many run; at its end
// each row's state is what became of its file, as ffprobe finds the outputs,
// and the failed rows' reasons are the report's lines.
TEST_F(ProgramInItsLoop, EightRowsFourAtOnceEachShowTheirStateToTheEnd) {
    // Rows 0, 1, 3 and 4 decode and encode long enough to be shown converting
    // side by side (progress comes every half second); 2 and 5 cannot be read.
    const std::string longTone = tree_.Folder("long/") + "long.mp3";
    Tone(longTone, "libmp3lame", 300.0);
    std::vector<std::string> sources;
    for (int i = 0; i < 8; ++i) {
        const bool longRow = i == 0 || i == 1 || i == 3 || i == 4;
        const std::string source = music_ + "0" + std::to_string(i) + (longRow ? ".mp3" : ".wav");
        if (i == 2 || i == 5) {
            std::ofstream(source) << "RIFF, but nothing of a wave file";
        } else if (longRow) {
            std::filesystem::copy_file(longTone, source);
        } else {
            Tone(source, "pcm_s16le", 1.0);
        }
        sources.push_back(source);
    }
    // Every state the list is given, as it is given: the list tells each change.
    QTreeWidget* list = nullptr;
    for (QTreeWidget* each : converter_.findChildren<QTreeWidget*>())
        if (each->accessibleName() == QStringLiteral("Files to convert")) list = each;
    ASSERT_NE(list, nullptr);
    std::set<std::string> seenStates;
    std::set<std::string> seenCounts;
    QObject::connect(list->model(), &QAbstractItemModel::dataChanged, [&] {
        if (!converter_.RunInProgress()) return;
        const ConversionWindow::ShownState shown = converter_.Shown();
        for (const std::string& state : shown.rowStates) seenStates.insert(state.substr(0, state.find(' ')));
        seenCounts.insert(shown.runningCount);
    });
    std::vector<std::string> finalStates;
    ConvertOnceRunning(sources, kOutputMp3, 4, [&] {
        finalStates = converter_.Shown().rowStates;
        QCoreApplication::exit(7);
    });

    EXPECT_EQ(RunLoop(), 7);
    EXPECT_TRUE(seenStates.count("Converting")) << "no row was seen converting";
    EXPECT_TRUE(seenCounts.count("4 at once"));
    ASSERT_EQ(finalStates.size(), 8u);
    std::string failedReasons;
    for (int i = 0; i < 8; ++i) {
        const std::string output = out_ + "0" + std::to_string(i) + ".mp3";
        if (i == 2 || i == 5) {
            const std::string reason = "Unable to read from '" + sources[i] + "'.";
            EXPECT_EQ(finalStates[i], "Failed: " + reason);
            failedReasons += (failedReasons.empty() ? "" : "\n") + reason;
            EXPECT_FALSE(std::filesystem::exists(output));
        } else {
            EXPECT_EQ(finalStates[i], "Converted");
            EXPECT_EQ(test::ProbeAudio(output), "mp3,44100,2") << output;
        }
    }
    const auto counts = converter_.Controller().LastRowCounts();
    EXPECT_EQ(counts.converted, 6);
    EXPECT_EQ(counts.skipped, 0);
    EXPECT_EQ(counts.failed, 2);
    // The report that ended the run held the failed rows' reasons in row order and
    // said the counts beside its OK, with the destination a press away.
    ASSERT_EQ(answerer_.reports.size(), 1u);
    EXPECT_EQ(answerer_.reports[0], failedReasons);
    EXPECT_EQ(windows_.Errors().runCounts->text().toStdString(), "6 converted, 0 skipped, 2 failed.");
    EXPECT_FALSE(windows_.Errors().openFolderButton->isHidden());
}

}  // namespace
}  // namespace kestrov
