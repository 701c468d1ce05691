// The conversion window without a run: what creation loads, what
// destruction saves, the destination rule and the settings panel.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTreeWidget>
#include <cstring>
#include <set>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <filesystem>
#include <gtest/gtest.h>

#include "acm/Acm.h"
#include "app/desktop/SettingsStore.h"
#include "engine/run/ConversionRun.h"
#include "tests/ui/LayoutChecks.h"
#include "tests/ui/UiFixtures.h"
#include "ui/WaveFormatChooser.h"

namespace kestrov::test {
namespace {

// Zero-fills a buffer of the given size and lays the record over its front. The size must be at
// least sizeof(WaveFormat), since the copy below does not check it.
std::vector<std::uint8_t> FormatFile(std::size_t size, const WaveFormat& format) {
    std::vector<std::uint8_t> bytes(size, 0);
    std::memcpy(bytes.data(), &format, sizeof format);
    return bytes;
}

// The stream is a temporary, so it is flushed and closed at the end of the statement. The file is
// therefore complete when the function returns, and a window created next can read it. An existing
// file is truncated first.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Asks the acm layer for the text instead of spelling it out here, so the tests check that the
// window shows the layer's description of a format and not one particular wording.
std::string PcmDescription(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits) {
    const WaveFormat pcm = MakePcmFormat(rate, channels, bits);
    std::string text;
    acm::FormatDescription(&pcm, text);
    return text;
}

// Reads the state twice, once from the controls and once from the controller, because a default
// could be set in one and missed in the other.
TEST(ConversionWindow, CreationWithNothingStoredGivesTheDefaults) {
    WindowsFixture fixture;
    RecordingConversionWindow& form = fixture.Form();

    const RecordingConversionWindow::ShownState shown = form.Shown();
    EXPECT_EQ(shown.target, kOutputWav);
    EXPECT_FALSE(shown.thisFolder);
    std::string home = QDir::homePath().toStdString();
    // The default folder is the home directory with a closing slash. The expected text needs the
    // same slash, since the comparison is exact.
    AppendSlash(home);
    EXPECT_EQ(shown.folderText, home);
    // The folder text is filled in but locked, because "This Folder" is not the chosen destination
    // at the start.
    EXPECT_FALSE(shown.folderEditable);
    EXPECT_EQ(shown.mp3Rate, "44.1Khz (CD Quality)");
    EXPECT_EQ(shown.mp3Bitrate, "192 Kbps");
    EXPECT_FALSE(shown.mono);
    EXPECT_TRUE(shown.copyTags);
    EXPECT_EQ(shown.wmaQualityRow, 0);
    EXPECT_EQ(shown.waveFormatName, "Standard Wave File");
    EXPECT_EQ(shown.waveFormatDescription, PcmDescription(44100, 2, 16));
    // This is the fixed caption for the CD format. For another format the caption is put together
    // from the format's name and description, as FormatChooserChangesTheRecordOnlyOnOk checks.
    EXPECT_EQ(shown.selectedFormat, "Wave (Audio CD's: Standard Wave 44100Khz 16 bit Stereo)");
    EXPECT_EQ(shown.title, "Kestrov Dizaz Oduzorizi");
    // The controller holds what the controls show.
    const ConversionChoices& choices = form.Controller().Choices();
    EXPECT_EQ(choices.target, kOutputWav);
    EXPECT_EQ(choices.folder, home);
    // Rows count from 0: row 1 of the rate list is "44.1Khz (CD Quality)", and row 2 of the
    // bitrate list, checked next, is "192 Kbps".
    EXPECT_EQ(choices.mp3RateRow, 1);
    EXPECT_EQ(choices.mp3BitrateRow, 2);
    EXPECT_EQ(choices.wmaQualityRow, 0);
    const WaveFormat* format = form.Controller().Settings().WaveFormatRecord();
    EXPECT_EQ(format->formatTag, kWaveFormatPcm);
    EXPECT_EQ(format->samplesPerSec, 44100u);
    // The derived fields must agree with the others: 2 channels of 16 bits make a block of 4
    // bytes, and 44100 blocks a second make 176400 bytes.
    EXPECT_EQ(format->avgBytesPerSec, 176400u);
    EXPECT_EQ(format->blockAlign, 4);
}

// The sizes sit on the boundary. A file of 5095 bytes is one short and is ignored in favour of the
// default format, one of 5096 is used, and a longer one is used as well.
TEST(ConversionWindow, WaveFormatFileIsUsedOnlyWhenItHoldsAWholeRecord) {
    struct Case {
        std::size_t size;
        bool used;
    };
    // Differs from the default in rate, channels and bits, so neither the record nor its
    // description can match by accident when the file was ignored.
    WaveFormat stored = MakePcmFormat(22050, 1, 8);
    for (const Case c : {Case{5095, false}, Case{5096, true}, Case{6000, true}}) {
        SCOPED_TRACE(c.size);
        WindowsFixture fixture;
        // The file has to be in place before Form() is first called, because the window reads it
        // on creation.
        WriteBytes(WaveFormatFilePath(), FormatFile(c.size, stored));
        RecordingConversionWindow& form = fixture.Form();
        EXPECT_EQ(form.Controller().Settings().WaveFormatRecord()->samplesPerSec, c.used ? 22050u : 44100u);
        EXPECT_EQ(form.Shown().waveFormatDescription,
                  c.used ? PcmDescription(22050, 1, 8) : PcmDescription(44100, 2, 16));
    }
}

// Stores one number, creates the window and compares what one control shows. The table covers
// valid values, the default for 0 and numbers past the end of a list.
TEST(ConversionWindow, StoredValuesSelectTheControls) {
    struct Case {
        const char* name;
        std::uint32_t value;
        // Turns the part of the window's state that the case is about into text, so that rows,
        // captions and flags can share one table and one comparison.
        std::function<std::string(RecordingConversionWindow&)> shown;
        std::string expected;
    };
    // Joins the row number and the caption without a separator: "232Khz" is row 2 showing "32Khz",
    // and "048Khz 320kbs" is row 0 showing "48Khz 320kbs". With no row selected the result is "-1"
    // and an empty caption.
    auto freq = [](RecordingConversionWindow& f) { return std::to_string(f.Shown().mp3RateRow) + f.Shown().mp3Rate; };
    // Has the same form as the rate: "0320 Kbps" is row 0 with "320 Kbps". The two blanks in "7
    // 56 Kbps" belong to the caption of row 7.
    auto bit = [](RecordingConversionWindow& f) {
        return std::to_string(f.Shown().mp3BitrateRow) + f.Shown().mp3Bitrate;
    };
    auto wma = [](RecordingConversionWindow& f) { return std::to_string(f.Shown().wmaQualityRow); };
    auto filesAtOnce = [](RecordingConversionWindow& f) { return std::to_string(f.Shown().filesAtOnce); };
    // Puts the target in front of the caption, so a case fails if the chosen button and the
    // selected format shown disagree.
    auto target = [](RecordingConversionWindow& f) {
        const RecordingConversionWindow::ShownState shown = f.Shown();
        return std::string(shown.target == kOutputWav       ? "wav"
                               : shown.target == kOutputMp3 ? "mp3"
                                                            : "wma") +
            shown.selectedFormat;
    };
    // The MP3 lists are stored as row plus one, which leaves 0 for the default row: rate 3 gives
    // row 2, rate 0 gives row 1, and rate 4 is past the end and selects nothing. The WMA quality
    // is stored as the row itself, so 7 gives row 7 and 8 gives none. For the number of files at
    // once, 64 is still taken, while 0 and 65 fall back to DefaultFilesAtOnce().
    const std::vector<Case> cases = {
        {setting::kConvMp3Freq, 3, freq, "232Khz"},
        {setting::kConvMp3Freq, 1, freq, "048Khz 320kbs"},
        {setting::kConvMp3Freq, 0, freq, "144.1Khz (CD Quality)"},
        {setting::kConvMp3Freq, 4, freq, "-1"},
        {setting::kConvMp3Bit, 1, bit, "0320 Kbps"},
        {setting::kConvMp3Bit, 8, bit, "7  56 Kbps"},
        {setting::kConvMp3Bit, 0, bit, "2192 Kbps"},
        {setting::kConvMp3Bit, 9, bit, "-1"},
        {setting::kConvWmaQual, 7, wma, "7"},
        {setting::kConvWmaQual, 8, wma, "-1"},
        {setting::kConvWmaQual, 0xFFFFFFFFu, wma, "-1"},
        {setting::kConvTo, 1, target, "mp3Mpeg 1 Layer 3"},
        {setting::kConvTo, 2, target, "wmaWindows Media Audio 4"},
        {setting::kConvTo, 250, target,
         "wavWave (Audio CD's: Standard Wave 44100Khz 16 bit Stereo)"},  // a number no target stores
        {setting::kConvMono, 5,
         [](RecordingConversionWindow& f) { return std::string(f.Shown().mono ? "mono" : "stereo"); }, "mono"},
        {setting::kConvKeepTree, 1,
         [](RecordingConversionWindow& f) { return std::string(f.Shown().keepTree ? "keep" : "flat"); }, "keep"},
        {setting::kConvKeepTree, 0,
         [](RecordingConversionWindow& f) { return std::string(f.Shown().keepTree ? "keep" : "flat"); }, "flat"},
        {setting::kConvNameFromTags, 1,
         [](RecordingConversionWindow& f) { return f.Shown().nameFromTags ? f.Shown().namePattern : "off"; },
         "{albumartist|artist}/{album}/{track:02} - {title}"},
        {setting::kConvNameFromTags, 0,
         [](RecordingConversionWindow& f) { return f.Shown().nameFromTags ? f.Shown().namePattern : "off"; }, "off"},
        {setting::kConvNoTags, 1,
         [](RecordingConversionWindow& f) { return std::string(f.Shown().copyTags ? "copy" : "none"); }, "none"},
        {setting::kConvToLocOpt, 3,
         [](RecordingConversionWindow& f) {
             // The stored 3 counts as yes, as any-nonzero flags do. Both the choice and the
             // unlocked folder box are required, since loading has to apply the choice to the box
             // too.
             return std::string(f.Shown().thisFolder && f.Shown().folderEditable ? "this" : "same");
         },
         "this"},
        {setting::kFilesAtOnce, 3, filesAtOnce, "3"},
        {setting::kFilesAtOnce, 64, filesAtOnce, "64"},
        {setting::kFilesAtOnce, 0, filesAtOnce, std::to_string(DefaultFilesAtOnce())},
        {setting::kFilesAtOnce, 65, filesAtOnce, std::to_string(DefaultFilesAtOnce())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + std::to_string(c.value));
        // A fixture for each case keeps the value stored by one case from deciding the next. The
        // number is written before Form(), because creation is when it is read.
        WindowsFixture fixture;
        WriteSettingNumber(c.name, c.value);
        EXPECT_EQ(c.shown(fixture.Form()), c.expected);
    }
}

// These three options are loaded into the choices and saved again although the window has no
// control for them. Code that rebuilds the choices from the controls has to carry them over, or a
// user's stored values would be lost on closing.
TEST(ConversionWindow, TagChoicesWithoutControlsSurviveTheWindowsChanges) {
    WindowsFixture fixture;
    WriteSettingNumber(setting::kConvId3v23, 1);
    WriteSettingNumber(setting::kConvFolderArt, 1);
    WriteSettingNumber(setting::kConvNoArt, 1);
    RecordingConversionWindow& form = fixture.Form();
    // Two changes to real controls make the window update its choices, which is the moment at
    // which the three options could be dropped.
    form.ChooseMono(true);
    form.ChooseCopyTags(false);
    const ConversionChoices& choices = form.Controller().Choices();
    EXPECT_TRUE(choices.id3v23 && choices.embedFolderArt && choices.noArt);
    EXPECT_FALSE(choices.copyTags);
    // Destruction writes the settings, so the numbers read below come from the window's save and
    // not merely from the writes above.
    fixture.DestroyWindows();
    EXPECT_EQ(ReadSettingNumber(setting::kConvId3v23), 1u);
    EXPECT_EQ(ReadSettingNumber(setting::kConvFolderArt), 1u);
    EXPECT_EQ(ReadSettingNumber(setting::kConvNoArt), 1u);
}

// An empty stored folder counts as nothing stored. A folder that is stored is shown exactly as it
// is, without the slash that the home default gets.
TEST(ConversionWindow, StoredFolderReplacesTheDefaultUnlessEmpty) {
    for (const std::string stored : {"/srv/converted", ""}) {
        WindowsFixture fixture;
        WriteSettingText(setting::kConvToFolder, stored);
        std::string home = QDir::homePath().toStdString();
        AppendSlash(home);
        EXPECT_EQ(fixture.Form().Shown().folderText, stored.empty() ? home : stored);
    }
}

// Sets the controls to values unlike their defaults, destroys the window, and checks the stored
// form of each value before a second window reads them back.
TEST(ConversionWindow, DestructionSavesTheControlsAndTheWaveFormat) {
    WindowsFixture fixture;
    RecordingConversionWindow& form = fixture.Form();  // never shown
    form.ChooseTarget(kOutputWma);
    form.ChooseThisFolder();
    form.TypeFolder("/srv/out é");
    // Row -1 means that no row is selected. It tests the lower edge of the row-plus-one form: -1
    // is saved as 0.
    form.ChooseMp3Rate(-1);
    form.ChooseMp3Bitrate(7);
    form.ChooseMono(true);
    form.ChooseWmaQuality(-1);
    form.ChooseKeepTree(true);
    form.ChooseNameFromTags(true);
    form.TypeNamePattern("{album}/{title}");
    form.ChooseCopyTags(false);
    form.ChooseFilesAtOnce(5);
    const WaveFormat chosen = MakePcmFormat(8000, 1, 16);
    // Overwrites only the front of the larger buffer, leaving the bytes behind the record for the
    // mark set on the next line.
    std::memcpy(form.Controller().Settings().waveFormat.data(), &chosen, sizeof chosen);
    form.Controller().Settings().waveFormat[4000] = 0x5A;  // the whole buffer is kept
    // From here on the reference form names a destroyed window and must not be used. A later call
    // of Form() gives a new one.
    fixture.DestroyWindows();

    EXPECT_EQ(ReadSettingNumber(setting::kConvTo), 2u);
    EXPECT_EQ(ReadSettingNumber(setting::kConvToLocOpt), 1u);
    EXPECT_EQ(ReadSettingText(setting::kConvToFolder), "/srv/out é");
    EXPECT_EQ(ReadSettingNumber(setting::kConvMp3Freq), 0u);
    // Row 7 is stored as 8, by the same row-plus-one rule that made 0 of the missing rate row.
    EXPECT_EQ(ReadSettingNumber(setting::kConvMp3Bit), 8u);
    EXPECT_EQ(ReadSettingNumber(setting::kConvMono), 1u);
    // This setting holds the row itself, so the missing row -1 becomes the largest 32-bit number.
    // It reads back as -1 below, unlike the MP3 rate, whose missing row returns as the default.
    EXPECT_EQ(ReadSettingNumber(setting::kConvWmaQual), 0xFFFFFFFFu);
    EXPECT_EQ(ReadSettingNumber(setting::kConvKeepTree), 1u);
    EXPECT_EQ(ReadSettingNumber(setting::kConvNameFromTags), 1u);
    EXPECT_EQ(ReadSettingText(setting::kConvNamePattern), "{album}/{title}");
    // The setting has the opposite sense of the control: 1 means that tags are not copied.
    EXPECT_EQ(ReadSettingNumber(setting::kConvNoTags), 1u);
    EXPECT_EQ(ReadSettingNumber(setting::kFilesAtOnce), 5u);
    std::ifstream in(WaveFormatFilePath(), std::ios::binary);
    // The extra parentheses around the first iterator keep the compiler from reading this line as
    // the declaration of a function.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An assertion and not an expectation, because the comparison and the index that follow would
    // read past the end of a shorter file.
    ASSERT_EQ(bytes.size(), kWaveFormatBufferSize);
    EXPECT_EQ(std::memcmp(bytes.data(), &chosen, sizeof chosen), 0);
    EXPECT_EQ(bytes[4000], 0x5A);

    // And the next start reads them back.
    RecordingConversionWindow& again = fixture.Form();
    EXPECT_EQ(again.Shown().target, kOutputWma);
    EXPECT_EQ(again.Shown().mp3RateRow, 1);  // no row is stored as 0, the default
    EXPECT_EQ(again.Shown().wmaQualityRow, -1);
    EXPECT_FALSE(again.Shown().copyTags);
    EXPECT_TRUE(again.Shown().nameFromTags);
    EXPECT_EQ(again.Shown().namePattern, "{album}/{title}");
    EXPECT_EQ(again.Shown().filesAtOnce, 5);
    EXPECT_EQ(again.Controller().Settings().WaveFormatRecord()->samplesPerSec, 8000u);
}

// "VBR" hands the bitrate to its quality list and back; both are kept.
TEST(ConversionWindow, Mp3VbrTakesThePlaceOfTheBitrateList) {
    WindowsFixture fixture;
    RecordingConversionWindow& form = fixture.Form();
    form.ChooseTarget(kOutputMp3);
    // Shown() returns a snapshot. It has to be taken again after each change, as is done below, or
    // the old state would be compared.
    RecordingConversionWindow::ShownState shown = form.Shown();
    EXPECT_TRUE(shown.mp3ControlsShown);
    EXPECT_FALSE(shown.mp3Vbr);
    EXPECT_EQ(shown.mp3VbrQuality, "V2 (recommended)");
    EXPECT_TRUE(shown.mp3BitrateEnabled);
    EXPECT_FALSE(shown.mp3VbrQualityEnabled);

    form.ChooseMp3Vbr(true);
    form.ChooseMp3VbrQuality(0);
    shown = form.Shown();
    // Exactly one of the two lists is enabled at a time, and the tick decides which. The disabled
    // list keeps its row.
    EXPECT_FALSE(shown.mp3BitrateEnabled);
    EXPECT_TRUE(shown.mp3VbrQualityEnabled);
    EXPECT_EQ(shown.mp3VbrQuality, "V0 (best)");
    EXPECT_TRUE(form.Controller().Choices().mp3Vbr);
    EXPECT_EQ(form.Controller().Choices().mp3VbrRow, 0);
    fixture.DestroyWindows();
    EXPECT_EQ(ReadSettingNumber(setting::kConvMp3Vbr), 1u);
    // The quality is stored as row plus one, so row 0, "V0 (best)", is saved as 1.
    EXPECT_EQ(ReadSettingNumber(setting::kConvMp3VbrQual), 1u);
    // The bitrate was never touched: "192 Kbps" is row 2 and is saved as 3, even while VBR is on.
    EXPECT_EQ(ReadSettingNumber(setting::kConvMp3Bit), 3u) << "the bitrate row stays as it was";

    shown = fixture.Form().Shown();
    EXPECT_TRUE(shown.mp3Vbr);
    EXPECT_EQ(shown.mp3VbrRow, 0);
    EXPECT_FALSE(shown.mp3BitrateEnabled);
    EXPECT_EQ(shown.mp3Bitrate, "192 Kbps");
    fixture.Form().ChooseMp3Vbr(false);
    EXPECT_TRUE(fixture.Form().Shown().mp3BitrateEnabled);
    EXPECT_FALSE(fixture.Form().Shown().mp3VbrQualityEnabled);
    fixture.DestroyWindows();
    EXPECT_EQ(ReadSettingNumber(setting::kConvMp3Vbr), 0u);

    // A stored quality past the list reads as V2.
    WriteSettingNumber(setting::kConvMp3VbrQual, 11);
    // The window was destroyed above, so this call creates a new one, which reads the 11 just
    // stored.
    EXPECT_EQ(fixture.Form().Shown().mp3VbrRow, 2);

    // A preset's MP3 quality is a bitrate: choosing one leaves VBR.
    fixture.Form().ChooseMp3Vbr(true);
    // VBR is switched on just before this, so the cleared tick below can only come from the
    // preset.
    fixture.Form().ChoosePreset("car");
    shown = fixture.Form().Shown();
    EXPECT_FALSE(shown.mp3Vbr);
    EXPECT_TRUE(shown.mp3BitrateEnabled);
    EXPECT_EQ(shown.mp3Bitrate, "192 Kbps");
}

TEST(ConversionWindow, EncoderPanelsShowTheirControlsAndKeepTheirValues) {
    WindowsFixture fixture;
    RecordingConversionWindow& form = fixture.Form();
    // Each target with a quality option: its heading, its default, the value
    // chosen below, and the stored setting with the number it keeps for that value.
    struct Case {
        OutputFormat target;
        const char* heading;
        // The value expected when nothing is stored, and again when the stored number is outside
        // the scale.
        int standard;
        int chosen;
        const char* setting;
        // The number on disk need not be the value: FLAC level 0 and Vorbis quality -1 are both
        // kept as 1, while the Opus and AAC bitrates are kept as they are.
        std::uint32_t stored;
        // A stored number that stands for no value of this target, used in the last part of the
        // test.
        std::uint32_t outOfScale;
    } const cases[] = {
        {kOutputFlac, "FLAC (Free Lossless Audio Codec)", 5, 0, "KvConvFLACLevel", 1, 10},
        {kOutputVorbis, "Ogg Vorbis", 5, -1, "KvConvVorbisQual", 1, 13},
        {kOutputOpus, "Opus (Ogg)", 128, 510, "KvConvOpusBit", 510, 5},
        {kOutputAac, "AAC (MPEG-4 Audio, .m4a)", 192, 64, "KvConvAACBit", 64, 0xFFFFFFFFu},
    };
    // Nothing stored: the defaults.
    RecordingConversionWindow::ShownState shown = form.Shown();
    for (const Case& c : cases) EXPECT_EQ(shown.optionValues[c.target], c.standard) << c.heading;
    for (const Case& c : cases) {
        form.ChooseTarget(c.target);
        shown = form.Shown();
        EXPECT_EQ(shown.target, c.target);
        EXPECT_EQ(shown.selectedFormat, c.heading);
        // Comparing addresses makes the expectation true only for the row under test, so one panel
        // is shown and the other three are hidden. Both loops must take the rows by reference,
        // since a copy would have an address of its own.
        for (const Case& other : cases) EXPECT_EQ(shown.optionControlsShown[other.target], &other == &c) << c.heading;
        EXPECT_FALSE(shown.wavControlsShown || shown.mp3ControlsShown || shown.wmaControlsShown);
    }
    // Sets all four values while only the last target's panel is shown, so the values have to be
    // held for hidden panels too.
    for (const Case& c : cases) form.ChooseOptionValue(c.target, c.chosen);
    form.ChooseOptionValue(kOutputAac, 100);  // not in the list: nothing changes
    fixture.DestroyWindows();
    // The first loop ended on AAC, the last row of the table, and choosing option values does not
    // change the target.
    EXPECT_EQ(ReadSettingNumber(setting::kConvTo), 6u);
    for (const Case& c : cases) EXPECT_EQ(ReadSettingNumber(c.setting), c.stored) << c.heading;

    RecordingConversionWindow& again = fixture.Form();
    shown = again.Shown();
    EXPECT_EQ(shown.target, kOutputAac);
    EXPECT_TRUE(shown.optionControlsShown[kOutputAac]);
    for (const Case& c : cases) EXPECT_EQ(shown.optionValues[c.target], c.chosen) << c.heading;
    EXPECT_EQ(again.Controller().Choices().OptionValue(kOutputAac), 64);
    fixture.DestroyWindows();

    // Stored values outside a scale read as its default.
    for (const Case& c : cases) WriteSettingNumber(c.setting, c.outOfScale);
    shown = fixture.Form().Shown();
    for (const Case& c : cases) EXPECT_EQ(shown.optionValues[c.target], c.standard) << c.heading;
}

// The destination is a folder, the source's name without its extension, and the extension of the
// target. The table varies each part.
TEST(ConversionWindow, DestinationFollowsTheChoices) {
    struct Case {
        bool thisFolder;
        std::string folder;
        OutputFormat format;
        std::string source;
        std::string expected;
    };
    // The edge cases: a slash that ends the folder is not doubled, the dot in "/a.b/track" belongs
    // to the folder and is not taken for an extension, and "This Folder" with an empty text gives
    // the bare name "Song.wma". The second row has a folder text that must be ignored, because
    // "Same Folder" is chosen.
    const std::vector<Case> cases = {
        {true, "/out", kOutputMp3, "/music/Track 01.WAV", "/out/Track 01.mp3"},
        {false, "/out", kOutputMp3, "/music/Track 01.WAV", "/music/Track 01.mp3"},
        {true, "/out/", kOutputWav, "/music/a.MP3", "/out/a.wav"},
        {false, "", kOutputWav, "/a.b/track", "/a.b/track.wav"},
        {true, "", kOutputWma, "/music/Song.mp3", "Song.wma"},
        {false, "", kOutputWma, "/music/song.wav", "/music/song.wma"},
        {true, "/x", kOutputWav, "/m/song.wav", "/x/song.wav"},
        {false, "", kOutputFlac, "/m/song.wav", "/m/song.flac"},
        {false, "", kOutputVorbis, "/m/song.wav", "/m/song.ogg"},
        {false, "", kOutputOpus, "/m/song.mp3", "/m/song.opus"},
        {true, "/x", kOutputAac, "/m/song.wma", "/x/song.m4a"},
    };
    WindowsFixture fixture;
    RecordingConversionWindow& form = fixture.Form();
    // One window serves all the cases, so each pass sets the radio button, the folder and the
    // target again and inherits nothing from the pass before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.expected);
        if (c.thisFolder) {
            form.ChooseThisFolder();
        } else {
            form.ChooseSameFolder();
        }
        form.TypeFolder(c.folder);
        form.ChooseTarget(c.format);
        EXPECT_EQ(form.Controller().DestinationFor(c.source), c.expected);
    }
}

TEST(ConversionWindow, FormatButtonsShowTheirOwnControls) {
    WindowsFixture fixture;
    RecordingConversionWindow& form = fixture.Form();
    struct Case {
        OutputFormat target;
        bool wav, mp3, wma;
    };
    // Wave comes last because it is the target at creation. Starting with MP3 makes each choice in
    // the loop a real change of panel.
    for (const Case c : {Case{kOutputMp3, false, true, false}, Case{kOutputWma, false, false, true},
                         Case{kOutputWav, true, false, false}}) {
        form.ChooseTarget(c.target);
        const RecordingConversionWindow::ShownState shown = form.Shown();
        EXPECT_EQ(shown.target, c.target);
        EXPECT_EQ(shown.wavControlsShown, c.wav);
        EXPECT_EQ(shown.mp3ControlsShown, c.mp3);
        EXPECT_EQ(shown.wmaControlsShown, c.wma);
        EXPECT_EQ(form.Controller().Choices().target, c.target);
    }
    // Choosing the same target again keeps it.
    form.ChooseTarget(kOutputMp3);
    // A second click on the chosen button must not switch it off and leave no target.
    form.ChooseTarget(kOutputMp3);
    EXPECT_EQ(form.Shown().target, kOutputMp3);
}

// A widget left in a stack without being one of its pages takes the focus and
// sits behind the page shown.
TEST(ConversionWindow, EveryWidgetInAStackIsOneOfItsPages) {
    WindowsFixture fixture;
    RecordingConversionWindow& form = fixture.Form();
    // The search goes through all levels, so a stack nested inside a page of another is found too.
    // The loops below then look only at the direct children of each.
    const QList<QStackedWidget*> stacks = form.findChildren<QStackedWidget*>();
    ASSERT_GE(stacks.size(), 2);  // the two panels, and the format pages
    for (const QStackedWidget* stack : stacks)
        for (QWidget* child : stack->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_GE(stack->indexOf(child), 0) << child->metaObject()->className();
}

// Two conditions unlock the pattern: "This Folder" must be chosen and the tick must be set. The
// steps add them one by one and then take the first away.
TEST(ConversionWindow, DestinationRadioButtonsEnableTheFolderControls) {
    WindowsFixture fixture;
    RecordingConversionWindow& form = fixture.Form();
    form.ChooseThisFolder();
    EXPECT_TRUE(form.Shown().folderEditable);
    EXPECT_TRUE(form.Controller().Choices().toThisFolder);
    // The pattern is edited only while "Name files from tags:" is ticked.
    EXPECT_TRUE(form.Shown().nameFromTagsEnabled);
    EXPECT_FALSE(form.Shown().namePatternEditable);
    form.ChooseNameFromTags(true);
    EXPECT_TRUE(form.Shown().namePatternEditable);
    // The tick set above is left alone here. The pattern is locked again all the same, because its
    // first condition no longer holds.
    form.ChooseSameFolder();
    EXPECT_FALSE(form.Shown().folderEditable);
    EXPECT_FALSE(form.Controller().Choices().toThisFolder);
    EXPECT_FALSE(form.Shown().nameFromTagsEnabled);
    EXPECT_FALSE(form.Shown().namePatternEditable);
}

TEST(ConversionWindow, BrowseTakesThePickedFolderAndKeepsTheTextOnCancel) {
    WindowsFixture fixture;
    RecordingConversionWindow& form = fixture.Form();
    form.TypeFolder("/before");
    // An empty answer from the folder dialog stands for Cancel.
    fixture.dialogs.folderAnswer = "";
    form.Browse();
    EXPECT_EQ(form.Shown().folderText, "/before");
    fixture.dialogs.folderAnswer = "/picked/folder";
    form.Browse();
    EXPECT_EQ(form.Shown().folderText, "/picked/folder");
    // Picking a folder has to reach the controller as well as the text box, since the destinations
    // are worked out from the controller's choices.
    EXPECT_EQ(form.Controller().Choices().folder, "/picked/folder");
    // Both calls are recorded, the cancelled one included, so the dialog was really opened each
    // time.
    EXPECT_EQ(fixture.dialogs.folderTitles,
              (std::vector<std::string>{"Save converted files in..", "Save converted files in.."}));
}

// A folder whose name is not valid UTF-8: the dialog's text comes back as the
// folder's own bytes, and "This Folder" keeps naming it in the destinations
// and in the stored setting.
TEST(ConversionWindow, BrowseKeepsTheBytesOfAFolderNameThatIsNotUtf8) {
    WindowsFixture fixture;
    // Neither byte forms valid UTF-8 here: 0xE9 would need continuation bytes but a blank follows,
    // and 0xFF does not occur in UTF-8 at all. Going through a QString and back as UTF-8 would
    // therefore change the name.
    const std::string folder = fixture.Out("caf\xE9 \xFF");
    std::filesystem::create_directories(folder);
    EXPECT_EQ(FileSystemPath(QFile::decodeName(QByteArray::fromStdString(folder))), folder);
    // A path that is not on the disk comes back as the plain text it was given.
    EXPECT_EQ(FileSystemPath(QStringLiteral("/no/such/place")), "/no/such/place");

    RecordingConversionWindow& form = fixture.Form();
    form.ChooseThisFolder();
    form.ChooseTarget(kOutputMp3);
    fixture.dialogs.folderAnswer = folder;
    form.Browse();
    EXPECT_EQ(form.Controller().DestinationFor("/music/a.wav"), folder + "/a.mp3");
    fixture.DestroyWindows();
    EXPECT_EQ(ReadSettingText(setting::kConvToFolder), folder);
    EXPECT_EQ(fixture.Form().Controller().DestinationFor("/music/a.wav"), folder + "/a.mp3");  // read back as it was
    // Typing has to replace the bytes kept from the dialog. If they outlived the edit, files would
    // still go to the earlier folder.
    fixture.Form().TypeFolder("/typed");
    EXPECT_EQ(fixture.Form().Controller().DestinationFor("/music/a.wav"), "/typed/a.mp3");
}

TEST(ConversionWindow, FormatChooserChangesTheRecordOnlyOnOk) {
    WindowsFixture fixture;
    RecordingConversionWindow& form = fixture.Form();
    // A copy of the whole buffer, not a reference, so the comparison after Cancel can show a
    // change in any byte.
    const auto before = form.Controller().Settings().waveFormat;

    // Cancel after picking something: nothing changes.
    fixture.dialogs.modal = [](QDialog& dialog) {
        // The hook runs in place of the modal loop, and its return value is the dialog's result.
        // Casting to a reference throws if some other dialog was opened, so the test cannot pass
        // by looking at the wrong one.
        auto& chooser = dynamic_cast<WaveFormatChooser&>(dialog);
        EXPECT_EQ(chooser.windowTitle().toStdString(), "Wave Output Format");
        // It starts at the current format.
        EXPECT_EQ(chooser.Chosen()->Format()->formatTag, kWaveFormatPcm);
        EXPECT_EQ(chooser.Chosen()->Format()->samplesPerSec, 44100u);
        EXPECT_EQ(chooser.Chosen()->Format()->channels, 2);
        EXPECT_EQ(chooser.Chosen()->Format()->bitsPerSample, 16);
        // Makes a real selection before rejecting. Without it, an unchanged record would prove
        // nothing about Cancel.
        EXPECT_TRUE(chooser.Select(kWaveFormatImaAdpcm, 22050, 1));
        return static_cast<int>(QDialog::Rejected);
    };
    form.ChangeWaveFormat();
    EXPECT_EQ(form.Controller().Settings().waveFormat, before);
    EXPECT_EQ(form.Shown().waveFormatName, "Standard Wave File");

    fixture.dialogs.modal = [](QDialog& dialog) {
        EXPECT_TRUE(dynamic_cast<WaveFormatChooser&>(dialog).Select(kWaveFormatImaAdpcm, 22050, 1));
        return static_cast<int>(QDialog::Accepted);
    };
    form.ChangeWaveFormat();
    const WaveFormat* chosen = form.Controller().Settings().WaveFormatRecord();
    EXPECT_EQ(chosen->formatTag, kWaveFormatImaAdpcm);
    EXPECT_EQ(chosen->samplesPerSec, 22050u);
    EXPECT_EQ(chosen->channels, 1);
    std::string name, description;
    // The expected texts come from the acm layer, for the record now in the settings. Assertions
    // are used because the comparisons below mean nothing if either lookup failed.
    ASSERT_TRUE(acm::FormatTagName(kWaveFormatImaAdpcm, name));
    ASSERT_TRUE(acm::FormatDescription(chosen, description));
    EXPECT_EQ(form.Shown().waveFormatName, name);
    EXPECT_EQ(form.Shown().waveFormatDescription, description);
    EXPECT_EQ(form.Shown().selectedFormat, "Wave (" + name + ": " + description + ")");  // not the CD format

    // Opened again, the chooser starts at the new format.
    fixture.dialogs.modal = [](QDialog& dialog) {
        const acm::FormatChoice* start = dynamic_cast<WaveFormatChooser&>(dialog).Chosen();
        EXPECT_EQ(start->Format()->formatTag, kWaveFormatImaAdpcm);
        EXPECT_EQ(start->Format()->samplesPerSec, 22050u);
        EXPECT_EQ(start->Format()->channels, 1);
        return static_cast<int>(QDialog::Rejected);
    };
    form.ChangeWaveFormat();
}

TEST(ConversionWindow, ListFilesShowsTheFileListUnderItsHeading) {
    WindowsFixture fixture;
    fixture.FileList().AddFileRow("/music/a", QIcon(), "1 KB", "WAV File", ".wav");
    fixture.Form().ShowFileList();
    EXPECT_TRUE(fixture.FileList().isVisible());
    EXPECT_EQ(fixture.FileList().listHeading->text().toStdString(), "Files To Be Converted");
    // Closing only hides the list, so showing it again must bring back the same single row and not
    // an empty or doubled list.
    fixture.FileList().closeButton->click();
    EXPECT_FALSE(fixture.FileList().isVisible());
    fixture.Form().ShowFileList();
    EXPECT_TRUE(fixture.FileList().isVisible());
    EXPECT_EQ(fixture.FileList().fileListRows->topLevelItemCount(), 1);
}

TEST(ConversionWindow, BackWithoutARunReturnsToTheSelectorWithoutAQuestion) {
    WindowsFixture fixture;
    RecordingConversionWindow& form = fixture.Form();
    form.show();
    form.Cancel();
    // Counts the returns to the selector. Cancel has to give exactly one, and the close box below
    // brings the total to two.
    EXPECT_EQ(fixture.returnedToSelector, 1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(fixture.dialogs.asked.empty());
    // The close box does the same.
    form.show();
    form.close();
    EXPECT_EQ(fixture.returnedToSelector, 2);
    EXPECT_FALSE(form.isVisible());
}

// The settings panel as a user meets it, with each target's panel, at the
// normal font size and at a large one: every control shown whole, inside its
// window and on none of the others, Tab going from the top down, and no
// letter underlined twice.
TEST(ConversionWindow, TheSettingsPanelIsLaidOutWholeAtEveryFontSize) {
    // The application font is shared by the whole process. It is kept here and put back at the
    // end, so that later tests do not run at the enlarged size.
    const QFont normal = QApplication::font();
    for (const double scale : {1.0, 1.6}) {
        QFont font = normal;
        font.setPointSizeF(normal.pointSizeF() * scale);
        // Set before the fixture creates the windows, so that they are built and measured with
        // this font from the start.
        QApplication::setFont(font);
        WindowsFixture fixture;
        RecordingConversionWindow& form = fixture.Form();
        // Unlocks the folder box, so the layout is checked with the destination controls in use.
        form.ChooseThisFolder();
        form.show();
        QApplication::processEvents();
        for (const OutputFormat target :
             {kOutputWav, kOutputMp3, kOutputWma, kOutputFlac, kOutputVorbis, kOutputOpus, kOutputAac}) {
            form.ChooseTarget(target);
            // Lets pending layout and paint events run. Without this the check would measure the
            // positions of the panel shown before.
            QApplication::processEvents();
            SCOPED_TRACE("scale " + std::to_string(scale) + ", target " + std::to_string(target));
            // Comparing with an empty list, instead of testing for emptiness, makes a failure
            // print the faults that were found.
            EXPECT_EQ(LayoutFaults(form, true, 16), std::vector<std::string>{});
        }
    }
    QApplication::setFont(normal);
}

}  // namespace
}  // namespace kestrov::test
