// The conversion window's presets: "Preset:" sets the window's fields, "Save
// Preset…" writes the presets file that kestrov-convert reads too, a damaged
// file is told and left alone; and a run with the phone preset, its output
// read by ffprobe.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/batch/Presets.h"
#include "tests/support/TestFolder.h"
#include "tests/ui/UiFixtures.h"

namespace kestrov::test {
namespace {

// Drives the window's presets from the choice in the list to the file on disk. One test chooses
// the shipped presets and converts with the last of them, one saves presets through scripted
// answers and reads the file back with PresetBook, and one starts from a file that is not valid
// JSON. The names are compared as whole lists, so the order here counts, and a saved name is
// expected after these.
const std::vector<std::string> kShipped = {"car", "phone", "archive"};

TEST(PresetWindow, ChoosingAPresetSetsTheFieldsAndARunScalesTheCover) {
    WindowsFixture fixture;
    RecordingConversionWindow& form = fixture.Form();
    EXPECT_EQ(form.Shown().presetNames, kShipped);
    EXPECT_EQ(form.Shown().preset, "");

    form.ChoosePreset("archive");
    RecordingConversionWindow::ShownState shown = form.Shown();
    EXPECT_EQ(shown.target, kOutputFlac);
    EXPECT_EQ(shown.optionValues[kOutputFlac], 8);
    EXPECT_EQ(shown.maxArtSize, 0);
    EXPECT_EQ(shown.preset, "archive");

    form.ChoosePreset("car");
    shown = form.Shown();
    EXPECT_EQ(shown.target, kOutputMp3);
    EXPECT_EQ(shown.mp3Bitrate, "192 Kbps");
    EXPECT_TRUE(shown.mp3ControlsShown);

    // Chosen last, since the run below takes its target and cover limit from the fields this
    // preset leaves.
    form.ChoosePreset("phone");
    shown = form.Shown();
    EXPECT_EQ(shown.target, kOutputOpus);
    EXPECT_EQ(shown.optionValues[kOutputOpus], 96);
    EXPECT_EQ(shown.maxArtSize, 500);
    EXPECT_TRUE(shown.keepTree);

    const std::string cover = fixture.Music("cover.png");
    const std::string source = fixture.Music("covered.flac");
    // The first command draws a 1200x800 PNG, the second stores it unchanged as the attached
    // picture of a one-second mono tone; && makes the status nonzero if either fails.
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=1200x800 -frames:v 1 " +
                       ShellQuote(cover) + " && ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=1 -i " +
                       ShellQuote(cover) + " -map 0 -map 1 -c:v copy -disposition:v attached_pic " + ShellQuote(source))
                  .status,
              0);
    form.show();
    fixture.AddSource(source);
    // Only the folder is set here; ToThisFolder would also take a target, and Opus has to come
    // from the preset.
    form.ChooseThisFolder();
    form.TypeFolder(fixture.Out());
    form.Convert();
    EXPECT_EQ(ProbeAudio(fixture.Out("covered.opus")), "opus,48000,1");
    // The longer side shrinks from 1200 to 500, so the height becomes 800 * 500 / 1200 = 333.3,
    // written as 333.
    EXPECT_EQ(Capture("ffprobe -v error -select_streams v -show_entries stream=codec_name,width,height -of csv=p=0 " +
                      ShellQuote(fixture.Out("covered.opus"))),
              "png,500,333\n");
}

TEST(PresetWindow, SavePresetWritesTheFileBothFrontEndsRead) {
    WindowsFixture fixture;
    RecordingConversionWindow& form = fixture.Form();
    form.ChooseTarget(kOutputMp3);
    form.ChooseMp3Bitrate(0);  // 320
    form.ChooseThisFolder();
    form.ChooseKeepTree(false);
    form.ChooseMaxArtSize(300);

    // Cancelled: nothing is written.
    form.SaveAsPreset();
    EXPECT_EQ(fixture.dialogs.textTitles, std::vector<std::string>{"Save Preset"});
    EXPECT_FALSE(std::filesystem::exists(PresetsFilePath()));

    // The spaces around the name are dropped: the list, the file and the question below all have
    // 'stick'.
    fixture.dialogs.textAnswer = "  stick ";
    form.SaveAsPreset();
    std::vector<std::string> names = kShipped;
    names.push_back("stick");
    EXPECT_EQ(form.Shown().presetNames, names);
    EXPECT_EQ(form.Shown().preset, "stick");
    const PresetBook book(PresetsFilePath());
    EXPECT_TRUE(book.Problems().empty());
    ASSERT_NE(book.Find("stick"), nullptr);
    EXPECT_EQ(PresetSummary(*book.Find("stick")), "mp3 320 kbit/s, flat, covers at most 300 px");

    // A second one of that name is asked about; No keeps the first.
    form.ChooseTarget(kOutputFlac);
    // The text answer is still the one for 'stick', so this save meets the preset just written.
    fixture.dialogs.answerYes = false;
    const std::string saved = ReadAll(PresetsFilePath());
    form.SaveAsPreset();
    EXPECT_EQ(fixture.dialogs.asked, std::vector<std::string>{"A preset named 'stick' exists. Replace it?"});
    EXPECT_EQ(ReadAll(PresetsFilePath()), saved);

    // A shipped one's name makes a preset of the file in its place.
    fixture.dialogs.textAnswer = "car";
    // answerYes is still false, so a question here would have kept the shipped car; the FLAC
    // summary below shows that the save went through.
    form.SaveAsPreset();
    const PresetBook again(PresetsFilePath());
    EXPECT_EQ(PresetSummary(*again.Find("car")), "flac level 5, flat, covers at most 300 px");
    EXPECT_NE(again.Find("stick"), nullptr);

    form.ChoosePreset("stick");
    const RecordingConversionWindow::ShownState shown = form.Shown();
    EXPECT_EQ(shown.target, kOutputMp3);
    EXPECT_EQ(shown.mp3Bitrate, "320 Kbps");
    EXPECT_FALSE(shown.keepTree);
    EXPECT_EQ(shown.maxArtSize, 300);
    EXPECT_TRUE(fixture.dialogs.informed.empty());
}

TEST(PresetWindow, ADamagedPresetsFileIsToldOnceAndLeftAlone) {
    WindowsFixture fixture;
    const std::string damaged = "{\"presets\": [{\"name\": ";
    std::filesystem::create_directories(PathFolder(PresetsFilePath()));
    WriteText(PresetsFilePath(), damaged);
    RecordingConversionWindow& form = fixture.Form();
    EXPECT_EQ(form.Shown().presetNames, kShipped);

    form.ChoosePreset("phone");
    form.ChoosePreset("car");
    EXPECT_EQ(form.Shown().target, kOutputMp3);
    // The shipped presets still work, and after two choices there is one message, not two.
    ASSERT_EQ(fixture.dialogs.informed.size(), 1u);
    EXPECT_NE(fixture.dialogs.informed[0].find("is damaged (not JSON at line 1"), std::string::npos)
        << fixture.dialogs.informed[0];

    fixture.dialogs.textAnswer = "mine";
    form.SaveAsPreset();
    ASSERT_EQ(fixture.dialogs.informed.size(), 2u);
    EXPECT_NE(fixture.dialogs.informed[1].find("it is left as it is and the preset is not saved."), std::string::npos)
        << fixture.dialogs.informed[1];
    EXPECT_EQ(ReadAll(PresetsFilePath()), damaged);
    EXPECT_EQ(form.Shown().presetNames, kShipped);
}

}  // namespace
}  // namespace kestrov::test
