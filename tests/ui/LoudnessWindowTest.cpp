// The conversion window's Loudness choice on real files: ReplayGain tags,
// a normalised output, the file list's loudness column and the settings.
#include <QComboBox>
#include <QSpinBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <regex>

#include "app/desktop/SettingsStore.h"
#include "tests/ui/UiFixtures.h"

namespace kestrov::test {
namespace {

// Takes one three-second tone through the conversion window twice, first to have it tagged and
// then to have it normalised to -20 LUFS, and judges the outputs with ffprobe and ffmpeg. The
// windows are then destroyed and made anew to show that the choice outlives them. The list is
// found by one of its English entries, so the test needs the English texts.
QComboBox* LoudnessList(QWidget& form) {
    for (QComboBox* list : form.findChildren<QComboBox*>())
        if (list->findText("Write ReplayGain tags") >= 0) return list;
    return nullptr;
}

// ffmpeg writes its log to the error stream, hence 2>&1. The ebur128 filter also logs a running I:
// value while it reads, so the search starts at the summary, where the final one stands. Without a
// match the answer is NAN, which fails the caller's EXPECT_NEAR.
double IntegratedLoudness(const std::string& path) {
    const std::string out = Capture("ffmpeg -nostdin -nostats -i '" + path + "' -af ebur128 -f null - 2>&1");
    std::smatch match;
    const std::string summary = out.substr(out.find("Summary:") == std::string::npos ? 0 : out.find("Summary:"));
    return std::regex_search(summary, match, std::regex(R"(I:\s+(-?[0-9.]+) LUFS)")) ? std::stod(match[1]) : NAN;
}

TEST(LoudnessWindow, TagsOrNormalisesAsChosenAndKeepsTheChoice) {
    WindowsFixture fixture;
    WriteToneWav(fixture.Music("tone.wav"), 3.0);
    RecordingConversionWindow& form = fixture.Form();
    form.show();
    fixture.AddSource(fixture.Music("tone.wav"));
    fixture.FileList().AddFileRow(fixture.Music("tone"), {}, "1 KB", "Wave", ".wav");
    form.ToThisFolder(fixture.Out(), kOutputFlac);
    QComboBox* list = LoudnessList(form);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(form.Shown().loudness, kLoudnessNone);

    // The constants serve as list indexes, so the list's entries must keep their order.
    list->setCurrentIndex(kLoudnessTags);
    EXPECT_FALSE(form.Shown().loudnessTargetEnabled);
    form.Convert();
    const std::string tags = Capture("ffprobe -v error -show_entries format_tags=REPLAYGAIN_TRACK_GAIN -of csv=p=0 '" +
                                     fixture.Out("tone.flac") + "'");
    EXPECT_TRUE(std::regex_search(tags, std::regex(R"(^-?[0-9]+\.[0-9]{2} dB)"))) << tags;
    ASSERT_EQ(fixture.FileList().fileListRows->topLevelItemCount(), 1);
    const std::string shown = fixture.FileList().fileListRows->topLevelItem(0)->text(3).toStdString();
    EXPECT_TRUE(std::regex_match(shown, std::regex(R"(-[0-9]+\.[0-9] LUFS)"))) << shown;

    form.show();
    // With the first run's output gone, the loudness measured below can only be the second run's.
    std::filesystem::remove(fixture.Out("tone.flac"));
    list->setCurrentIndex(kLoudnessNormalise);
    EXPECT_TRUE(form.Shown().loudnessTargetEnabled);
    form.ChooseLoudnessTarget(-20);
    form.Convert();
    EXPECT_NEAR(IntegratedLoudness(fixture.Out("tone.flac")), -20.0, 0.2);
    // Its gain tag says what it is now: -20 LUFS is +2 dB against -18.
    const std::string normalised = Capture(
        "ffprobe -v error -show_entries format_tags=REPLAYGAIN_TRACK_GAIN -of "
        "csv=p=0 '" +
        fixture.Out("tone.flac") + "'");
    EXPECT_NEAR(std::atof(normalised.c_str()), 2.0, 0.05) << normalised;

    fixture.DestroyWindows();
    EXPECT_EQ(ReadSettingNumber(setting::kConvLoudness), 2u);
    // The target is stored without its sign: -20 LUFS is kept as 20 and comes back as -20 below.
    EXPECT_EQ(ReadSettingNumber(setting::kConvLoudTarget), 20u);
    RecordingConversionWindow& again = fixture.Form();
    EXPECT_EQ(again.Shown().loudness, kLoudnessNormalise);
    EXPECT_EQ(again.Shown().loudnessText, "Normalise to");
    EXPECT_EQ(again.Shown().loudnessTarget, -20);
    EXPECT_TRUE(again.Shown().loudnessTargetEnabled);
}

}  // namespace
}  // namespace kestrov::test
