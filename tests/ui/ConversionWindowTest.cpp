// The conversion window without a run: what creation loads, what
// destruction saves, the destination rule and the settings panel.
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <cstring>

#include <QFile>
#include <filesystem>
#include <gtest/gtest.h>

#include "acm/Acm.h"
#include "app/SettingsStore.h"
#include "tests/ui/UiFixtures.h"
#include "ui/WaveFormatChooser.h"

namespace kestrov::test {
namespace {

std::vector<std::uint8_t> FormatFile(std::size_t size, const WaveFormat& format) {
    std::vector<std::uint8_t> bytes(size, 0);
    std::memcpy(bytes.data(), &format, sizeof format);
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string PcmDescription(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits) {
    const WaveFormat pcm = MakePcmFormat(rate, channels, bits);
    std::string text;
    acm::FormatDescription(&pcm, text);
    return text;
}

bool Shown(QWidget* control, QWidget* window) { return control->isVisibleTo(window); }

TEST(ConversionWindow, CreationWithNothingStoredGivesTheDefaults) {
    WindowsFixture fixture;
    RecordingConversionWindow& form = fixture.Form();

    EXPECT_TRUE(form.wavButton->isChecked());
    EXPECT_FALSE(form.mp3Button->isChecked() || form.wmaButton->isChecked());
    EXPECT_TRUE(form.sameFolderOption->isChecked());
    std::string home = QDir::homePath().toStdString();
    AppendBackslash(home);
    EXPECT_EQ(form.folderEdit->text().toStdString(), home);
    EXPECT_FALSE(form.folderEdit->isEnabled());
    EXPECT_FALSE(form.browseButton->isEnabled());
    EXPECT_EQ(form.frequencyList->currentText().toStdString(), "44.1Khz (CD Quality)");
    EXPECT_EQ(form.bitRateList->currentText().toStdString(), "192 Kbps");
    EXPECT_TRUE(form.stereoOption->isChecked());
    EXPECT_EQ(form.wmaQualityList->currentIndex(), 0);
    EXPECT_EQ(form.waveFormatName->text().toStdString(), "Standard Wave File");
    EXPECT_EQ(form.waveFormatDescription->text().toStdString(), PcmDescription(44100, 2, 16));
    EXPECT_EQ(form.selectedFormat->text().toStdString(), "Wave (Audio CD's: Standard Wave 44100Khz 16 bit Stereo)");
    EXPECT_EQ(form.windowTitle().toStdString(), "Kestrov Dizaz Oduzorizi");
    const WaveFormat* format = form.Settings().WaveFormatRecord();
    EXPECT_EQ(format->formatTag, kWaveFormatPcm);
    EXPECT_EQ(format->samplesPerSec, 44100u);
    EXPECT_EQ(format->avgBytesPerSec, 176400u);
    EXPECT_EQ(format->blockAlign, 4);
}

TEST(ConversionWindow, WaveFormatFileIsUsedOnlyWhenItHoldsAWholeRecord) {
    struct Case {
        std::size_t size;
        bool used;
    };
    WaveFormat stored = MakePcmFormat(22050, 1, 8);
    for (const Case c : {Case{5095, false}, Case{5096, true}, Case{6000, true}}) {
        SCOPED_TRACE(c.size);
        WindowsFixture fixture;
        WriteBytes(WaveFormatFilePath(), FormatFile(c.size, stored));
        RecordingConversionWindow& form = fixture.Form();
        EXPECT_EQ(form.Settings().WaveFormatRecord()->samplesPerSec, c.used ? 22050u : 44100u);
        EXPECT_EQ(form.waveFormatDescription->text().toStdString(),
                  c.used ? PcmDescription(22050, 1, 8) : PcmDescription(44100, 2, 16));
    }
}

TEST(ConversionWindow, StoredValuesSelectTheControls) {
    struct Case {
        const char* name;
        std::uint32_t value;
        std::function<std::string(RecordingConversionWindow&)> shown;
        std::string expected;
    };
    auto freq = [](RecordingConversionWindow& f) { return std::to_string(f.frequencyList->currentIndex()) + f.frequencyList->currentText().toStdString(); };
    auto bit = [](RecordingConversionWindow& f) { return std::to_string(f.bitRateList->currentIndex()) + f.bitRateList->currentText().toStdString(); };
    auto wma = [](RecordingConversionWindow& f) { return std::to_string(f.wmaQualityList->currentIndex()); };
    auto target = [](RecordingConversionWindow& f) {
        return std::string(f.wavButton->isChecked() ? "wav" : f.mp3Button->isChecked() ? "mp3" : "wma") +
               f.selectedFormat->text().toStdString();
    };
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
        {setting::kConvTo, 7, target, "wavWave (Audio CD's: Standard Wave 44100Khz 16 bit Stereo)"},
        {setting::kConvMono, 5, [](RecordingConversionWindow& f) { return std::string(f.monoOption->isChecked() ? "mono" : "stereo"); }, "mono"},
        {setting::kConvToLocOpt, 3, [](RecordingConversionWindow& f) {
             return std::string(f.thisFolderOption->isChecked() && f.folderEdit->isEnabled() ? "this" : "same");
         }, "this"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + std::to_string(c.value));
        WindowsFixture fixture;
        WriteSettingNumber(c.name, c.value);
        EXPECT_EQ(c.shown(fixture.Form()), c.expected);
    }
}

TEST(ConversionWindow, StoredFolderReplacesTheDefaultUnlessEmpty) {
    for (const std::string stored : {"/srv/converted", ""}) {
        WindowsFixture fixture;
        WriteSettingText(setting::kConvToFolder, stored);
        std::string home = QDir::homePath().toStdString();
        AppendBackslash(home);
        EXPECT_EQ(fixture.Form().folderEdit->text().toStdString(), stored.empty() ? home : stored);
    }
}

TEST(ConversionWindow, DestructionSavesTheControlsAndTheWaveFormat) {
    WindowsFixture fixture;
    RecordingConversionWindow& form = fixture.Form();  // never shown
    form.wmaButton->setChecked(true);
    form.thisFolderOption->setChecked(true);
    form.folderEdit->setText(QStringLiteral("/srv/out é"));
    form.frequencyList->setCurrentIndex(-1);
    form.bitRateList->setCurrentIndex(7);
    form.monoOption->setChecked(true);
    form.wmaQualityList->setCurrentIndex(-1);
    const WaveFormat chosen = MakePcmFormat(8000, 1, 16);
    std::memcpy(form.Settings().waveFormat.data(), &chosen, sizeof chosen);
    form.Settings().waveFormat[4000] = 0x5A;  // the whole buffer is kept
    fixture.DestroyWindows();

    EXPECT_EQ(ReadSettingNumber(setting::kConvTo), 2u);
    EXPECT_EQ(ReadSettingNumber(setting::kConvToLocOpt), 1u);
    EXPECT_EQ(ReadSettingText(setting::kConvToFolder), "/srv/out é");
    EXPECT_EQ(ReadSettingNumber(setting::kConvMp3Freq), 0u);
    EXPECT_EQ(ReadSettingNumber(setting::kConvMp3Bit), 8u);
    EXPECT_EQ(ReadSettingNumber(setting::kConvMono), 1u);
    EXPECT_EQ(ReadSettingNumber(setting::kConvWmaQual), 0xFFFFFFFFu);
    std::ifstream in(WaveFormatFilePath(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), kWaveFormatBufferSize);
    EXPECT_EQ(std::memcmp(bytes.data(), &chosen, sizeof chosen), 0);
    EXPECT_EQ(bytes[4000], 0x5A);

    // And the next start reads them back.
    RecordingConversionWindow& again = fixture.Form();
    EXPECT_TRUE(again.wmaButton->isChecked());
    EXPECT_EQ(again.frequencyList->currentIndex(), 1);  // no row is stored as 0, the default
    EXPECT_EQ(again.wmaQualityList->currentIndex(), -1);
    EXPECT_EQ(again.Settings().WaveFormatRecord()->samplesPerSec, 8000u);
}

TEST(ConversionWindow, DestinationFollowsTheChoices) {
    struct Case {
        bool thisFolder;
        std::string folder;
        QToolButton* RecordingConversionWindow::*format;
        std::string source;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {true, "/out", &RecordingConversionWindow::mp3Button, "/music/Track 01.WAV", "/out/Track 01.mp3"},
        {false, "/out", &RecordingConversionWindow::mp3Button, "/music/Track 01.WAV", "/music/Track 01.mp3"},
        {true, "/out/", &RecordingConversionWindow::wavButton, "/music/a.MP3", "/out/a.wav"},
        {false, "", &RecordingConversionWindow::wavButton, "/a.b/track", "/a.b/track.wav"},
        {true, "", &RecordingConversionWindow::wmaButton, "/music/Song.mp3", "Song.wma"},
        {false, "", &RecordingConversionWindow::wmaButton, "/music/song.wav", "/music/song.wma"},
        {true, "/x", &RecordingConversionWindow::wavButton, "/m/song.wav", "/x/song.wav"},
    };
    WindowsFixture fixture;
    RecordingConversionWindow& form = fixture.Form();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.expected);
        (c.thisFolder ? form.thisFolderOption : form.sameFolderOption)->setChecked(true);
        form.folderEdit->setText(QString::fromStdString(c.folder));
        (form.*c.format)->setChecked(true);
        EXPECT_EQ(form.DestinationFor(c.source), c.expected);
    }
}

TEST(ConversionWindow, FormatButtonsShowTheirOwnControls) {
    WindowsFixture fixture;
    RecordingConversionWindow& form = fixture.Form();
    struct Case {
        QToolButton* button;
        bool wav, mp3, wma;
    };
    for (const Case c : {Case{form.mp3Button, false, true, false}, Case{form.wmaButton, false, false, true},
                         Case{form.wavButton, true, false, false}}) {
        c.button->click();
        for (QWidget* w : {static_cast<QWidget*>(form.waveFormatName), static_cast<QWidget*>(form.waveFormatDescription),
                           static_cast<QWidget*>(form.changeWaveFormatButton)})
            EXPECT_EQ(Shown(w, &form), c.wav);
        for (QWidget* w : {static_cast<QWidget*>(form.stereoOption), static_cast<QWidget*>(form.monoOption),
                           static_cast<QWidget*>(form.bitRateList), static_cast<QWidget*>(form.frequencyList),
                           static_cast<QWidget*>(form.stereoPicture), static_cast<QWidget*>(form.frequencyPicture)})
            EXPECT_EQ(Shown(w, &form), c.mp3);
        EXPECT_EQ(Shown(form.wmaQualityList, &form), c.wma);
        EXPECT_EQ(Shown(form.wmaQualityCaption, &form), c.wma);
    }
    // Exactly one button is down.
    form.mp3Button->click();
    form.mp3Button->click();
    EXPECT_TRUE(form.mp3Button->isChecked());
    EXPECT_FALSE(form.wavButton->isChecked());
}

TEST(ConversionWindow, DestinationRadioButtonsEnableTheFolderControls) {
    WindowsFixture fixture;
    RecordingConversionWindow& form = fixture.Form();
    form.thisFolderOption->click();
    EXPECT_TRUE(form.folderEdit->isEnabled());
    EXPECT_TRUE(form.browseButton->isEnabled());
    form.sameFolderOption->click();
    EXPECT_FALSE(form.folderEdit->isEnabled());
    EXPECT_FALSE(form.browseButton->isEnabled());
}

TEST(ConversionWindow, BrowseTakesThePickedFolderAndKeepsTheTextOnCancel) {
    WindowsFixture fixture;
    RecordingConversionWindow& form = fixture.Form();
    form.folderEdit->setText(QStringLiteral("/before"));
    fixture.dialogs.folderAnswer = "";
    form.Browse();
    EXPECT_EQ(form.folderEdit->text().toStdString(), "/before");
    fixture.dialogs.folderAnswer = "/picked/folder";
    form.Browse();
    EXPECT_EQ(form.folderEdit->text().toStdString(), "/picked/folder");
    EXPECT_EQ(fixture.dialogs.folderTitles, (std::vector<std::string>{"Save converted files in..", "Save converted files in.."}));
}

// A folder whose name is not valid UTF-8: the dialog's text comes back as the
// folder's own bytes, and "This Folder" keeps naming it in the destinations
// and in the stored setting.
TEST(ConversionWindow, BrowseKeepsTheBytesOfAFolderNameThatIsNotUtf8) {
    WindowsFixture fixture;
    const std::string folder = fixture.Out("caf\xE9 \xFF");
    std::filesystem::create_directories(folder);
    EXPECT_EQ(FileSystemPath(QFile::decodeName(QByteArray::fromStdString(folder))), folder);
    EXPECT_EQ(FileSystemPath(QStringLiteral("/no/such/place")), "/no/such/place");

    RecordingConversionWindow& form = fixture.Form();
    form.thisFolderOption->click();
    form.mp3Button->click();
    fixture.dialogs.folderAnswer = folder;
    form.Browse();
    EXPECT_EQ(form.DestinationFor("/music/a.wav"), folder + "/a.mp3");
    fixture.DestroyWindows();
    EXPECT_EQ(ReadSettingText(setting::kConvToFolder), folder);
    EXPECT_EQ(fixture.Form().DestinationFor("/music/a.wav"), folder + "/a.mp3");  // read back as it was
    fixture.Form().folderEdit->setText(QStringLiteral("/typed"));
    EXPECT_EQ(fixture.Form().DestinationFor("/music/a.wav"), "/typed/a.mp3");
}

TEST(ConversionWindow, FormatChooserChangesTheRecordOnlyOnOk) {
    WindowsFixture fixture;
    RecordingConversionWindow& form = fixture.Form();
    const auto before = form.Settings().waveFormat;

    // Cancel after picking something: nothing changes.
    fixture.dialogs.modal = [](QDialog& dialog) {
        auto& chooser = dynamic_cast<WaveFormatChooser&>(dialog);
        EXPECT_EQ(chooser.windowTitle().toStdString(), "Wave Output Format");
        // It starts at the current format.
        EXPECT_EQ(chooser.Chosen()->Format()->formatTag, kWaveFormatPcm);
        EXPECT_EQ(chooser.Chosen()->Format()->samplesPerSec, 44100u);
        EXPECT_EQ(chooser.Chosen()->Format()->channels, 2);
        EXPECT_EQ(chooser.Chosen()->Format()->bitsPerSample, 16);
        EXPECT_TRUE(chooser.Select(kWaveFormatImaAdpcm, 22050, 1));
        return static_cast<int>(QDialog::Rejected);
    };
    form.ChangeWaveFormat();
    EXPECT_EQ(form.Settings().waveFormat, before);
    EXPECT_EQ(form.waveFormatName->text().toStdString(), "Standard Wave File");

    fixture.dialogs.modal = [](QDialog& dialog) {
        EXPECT_TRUE(dynamic_cast<WaveFormatChooser&>(dialog).Select(kWaveFormatImaAdpcm, 22050, 1));
        return static_cast<int>(QDialog::Accepted);
    };
    form.ChangeWaveFormat();
    const WaveFormat* chosen = form.Settings().WaveFormatRecord();
    EXPECT_EQ(chosen->formatTag, kWaveFormatImaAdpcm);
    EXPECT_EQ(chosen->samplesPerSec, 22050u);
    EXPECT_EQ(chosen->channels, 1);
    std::string name, description;
    ASSERT_TRUE(acm::FormatTagName(kWaveFormatImaAdpcm, name));
    ASSERT_TRUE(acm::FormatDescription(chosen, description));
    EXPECT_EQ(form.waveFormatName->text().toStdString(), name);
    EXPECT_EQ(form.waveFormatDescription->text().toStdString(), description);
    EXPECT_EQ(form.selectedFormat->text().toStdString(), "Wave (" + name + ": " + description + ")");  // not the CD format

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
    fixture.Form().listFilesButton->click();
    EXPECT_TRUE(fixture.FileList().isVisible());
    EXPECT_EQ(fixture.FileList().listHeading->text().toStdString(), "Files To Be Converted");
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
    form.backButton->click();
    EXPECT_EQ(fixture.returnedToSelector, 1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(fixture.dialogs.asked.empty());
    // The close box does the same.
    form.show();
    form.close();
    EXPECT_EQ(fixture.returnedToSelector, 2);
    EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace kestrov::test
