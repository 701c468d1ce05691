// The program as a user drives it: mark a folder of WAV and MP3 files in
// the file selector, Next, choose MP3 at 192 kbit/s into "This Folder",
// Convert, and check every output with ffprobe.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <filesystem>
#include <gtest/gtest.h>

#include "app/SettingsStore.h"
#include "tests/selector/TempTree.h"
#include "tests/ui/UiFixtures.h"
#include "ui/ProgramWindows.h"
#include "ui/frmSelectFiles.h"

namespace kestrov {
namespace {

void Tone(const std::string& path, const char* codec) {
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=700:duration=1 -ac 2 -c:a " +
                                std::string(codec) + " '" + path + "'";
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
    TfrmFileSelector selector;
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

    selector.cmdNextClick();
    TForm1& converter = windows.Converter();
    ASSERT_TRUE(converter.isVisible());
    converter.chkMp3->click();
    converter.cmbBitRate->setCurrentIndex(2);  // 192 Kbps
    converter.chkToThisFold->click();
    converter.txtToFolder->setText(QString::fromStdString(out));
    converter.cmdConvertClick();

    EXPECT_EQ(dialogs.informed, std::vector<std::string>{"All files have now been converted."});
    for (const char* name : {"one", "two", "three", "four"}) {
        const std::string file = out + name + ".mp3";
        EXPECT_EQ(test::ProbeAudio(file), "mp3,44100,2") << file;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), {}), 4);
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace kestrov
