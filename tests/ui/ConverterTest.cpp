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

// The record is copied to the front of a zeroed buffer, so the bytes behind it are 0. The copy has
// no bounds check of its own: size must be at least sizeof(WaveFormat), which the sizes used
// below, 5095 and up, are meant to satisfy.
std::vector<std::uint8_t> FormatFile(std::size_t size, const WaveFormat& format) {
    std::vector<std::uint8_t> bytes(size, 0);
    std::memcpy(bytes.data(), &format, sizeof format);
    return bytes;
}

// Binary mode keeps the bytes from newline translation, which would change the file's size on some
// platforms. The stream is a temporary, so it is flushed and closed at the end of the statement,
// and the file is complete when the caller goes on to create the form.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The expected text comes from the same acm call that words formats elsewhere, so the tests do not
// fix its wording and can compare labels for different formats.
std::string PcmDescription(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits) {
    const WaveFormat pcm = MakePcmFormat(rate, channels, bits);
    std::string text;
    acm::FormatDescription(&pcm, text);
    return text;
}

// isVisibleTo answers whether the control would appear if the window were shown. Plain isVisible
// would be false for all of them here, because the format button test leaves the form hidden.
bool Shown(QWidget* control, QWidget* window) { return control->isVisibleTo(window); }

TEST(ConverterWindow, CreationWithNothingStoredGivesTheDefaults) {
    WindowsFixture fixture;
    RecordingForm& form = fixture.Form();

    EXPECT_TRUE(form.chkWave->isChecked());
    EXPECT_FALSE(form.chkMp3->isChecked() || form.chkWMA->isChecked());
    EXPECT_TRUE(form.optToDefPath->isChecked());
    // The default folder is the home directory as AppendBackslash ends it, so the expectation has
    // to go through the same helper before the comparison.
    std::string home = QDir::homePath().toStdString();
    AppendBackslash(home);
    EXPECT_EQ(form.txtToFolder->text().toStdString(), home);
    // With optToDefPath checked the folder is not used, so both the text field and its browse
    // button start disabled.
    EXPECT_FALSE(form.txtToFolder->isEnabled());
    EXPECT_FALSE(form.cmdBrowse->isEnabled());
    EXPECT_EQ(form.cmbFreq->currentText().toStdString(), "44.1Khz (CD Quality)");
    EXPECT_EQ(form.cmbBitRate->currentText().toStdString(), "192 Kbps");
    EXPECT_TRUE(form.chkStereo->isChecked());
    EXPECT_EQ(form.cmbWMAQual->currentIndex(), 0);
    EXPECT_EQ(form.Label14->text().toStdString(), "Standard Wave File");
    EXPECT_EQ(form.Label15->text().toStdString(), PcmDescription(44100, 2, 16));
    EXPECT_EQ(form.Label11->text().toStdString(), "Wave (Audio CD's: Standard Wave 44100Khz 16 bit Stereo)");
    EXPECT_EQ(form.windowTitle().toStdString(), "Kestrov Dizaz Oduzorizi");
    const WaveFormat* format = form.Settings().WaveFormatRecord();
    EXPECT_EQ(format->formatTag, kWaveFormatPcm);
    EXPECT_EQ(format->samplesPerSec, 44100u);
    // 44100 samples per second times 4 bytes per block gives 176400. The block is 2 channels of 16
    // bits, that is 2 * 2 = 4 bytes.
    EXPECT_EQ(format->avgBytesPerSec, 176400u);
    EXPECT_EQ(format->blockAlign, 4);
}

// The limit lies at 5096 bytes: one byte less and the file is ignored in favour of 44100 Hz
// stereo, while a longer file is accepted and its surplus does no harm.
TEST(ConverterWindow, WaveFormatFileIsUsedOnlyWhenItHoldsAWholeRecord) {
    struct Case {
        std::size_t size;
        bool used;
    };
    // Rate, channels and sample size all differ from the default, so a form that ignored the file
    // could not pass the accepted cases by accident.
    WaveFormat stored = MakePcmFormat(22050, 1, 8);
    for (const Case c : {Case{5095, false}, Case{5096, true}, Case{6000, true}}) {
        SCOPED_TRACE(c.size);
        // A new fixture for each size, because the file is read when the form is created. It has
        // to be written after the fixture exists and before the first call of Form().
        WindowsFixture fixture;
        WriteBytes(WaveFormatFilePath(), FormatFile(c.size, stored));
        RecordingForm& form = fixture.Form();
        EXPECT_EQ(form.Settings().WaveFormatRecord()->samplesPerSec, c.used ? 22050u : 44100u);
        EXPECT_EQ(form.Label15->text().toStdString(),
                  c.used ? PcmDescription(22050, 1, 8) : PcmDescription(44100, 2, 16));
    }
}

TEST(ConverterWindow, StoredValuesSelectTheControls) {
    struct Case {
        const char* name;
        std::uint32_t value;
        // Turns the state of the controls into one string, so that unlike controls fit into one
        // table and a failure prints what was selected.
        std::function<std::string(RecordingForm&)> shown;
        std::string expected;
    };
    // Row index and row text are joined without a separator: "232Khz" is row 2 with the text
    // "32Khz". With no row selected the text is empty and the result is just "-1".
    auto freq = [](RecordingForm& f) { return std::to_string(f.cmbFreq->currentIndex()) + f.cmbFreq->currentText().toStdString(); };
    auto bit = [](RecordingForm& f) { return std::to_string(f.cmbBitRate->currentIndex()) + f.cmbBitRate->currentText().toStdString(); };
    // The WMA quality is stored as the row itself, not one higher as for the two MP3 boxes: 7
    // selects row 7. Both 8, which is past the end, and 0xFFFFFFFF leave the box without a
    // selection.
    auto wma = [](RecordingForm& f) { return std::to_string(f.cmbWMAQual->currentIndex()); };
    // The label is appended to the button's name, so a case fails if the right button is down but
    // the description was not updated. An unknown target such as 7 is expected to fall back to
    // wave.
    auto target = [](RecordingForm& f) {
        return std::string(f.chkWave->isChecked() ? "wav" : f.chkMp3->isChecked() ? "mp3" : "wma") +
               f.Label11->text().toStdString();
    };
    // The MP3 boxes store row + 1, which leaves 0 free to mean the default. Frequency 3 selects
    // row 2, 0 selects row 1 (44.1Khz), and 4 would be row 3, which does not exist, so nothing is
    // selected. For the bit rate 8 selects row 7 and 0 selects row 2 (192 Kbps).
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
        {setting::kConvMono, 5, [](RecordingForm& f) { return std::string(f.chkMono->isChecked() ? "mono" : "stereo"); }, "mono"},
        {setting::kConvToLocOpt, 3, [](RecordingForm& f) {
             // The stored 3 is neither 0 nor 1: a nonzero value counts as "this folder", as 5
             // counts as mono above. The enabled text field shows that loading also ran the rule
             // for the folder controls.
             return std::string(f.chkToThisFold->isChecked() && f.txtToFolder->isEnabled() ? "this" : "same");
         }, "this"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + std::to_string(c.value));
        WindowsFixture fixture;
        // The value has to be in the store before Form() is called in the next statement, since
        // creation is what reads it.
        WriteRegDword(c.value, c.name);
        EXPECT_EQ(c.shown(fixture.Form()), c.expected);
    }
}

// An empty stored folder is treated like a missing one, so the field does not come up blank.
TEST(ConverterWindow, StoredFolderReplacesTheDefaultUnlessEmpty) {
    for (const std::string stored : {"/srv/converted", ""}) {
        WindowsFixture fixture;
        WriteRegString(stored, setting::kConvToFolder);
        std::string home = QDir::homePath().toStdString();
        AppendBackslash(home);
        EXPECT_EQ(fixture.Form().txtToFolder->text().toStdString(), stored.empty() ? home : stored);
    }
}

TEST(ConverterWindow, DestructionSavesTheControlsAndTheWaveFormat) {
    WindowsFixture fixture;
    RecordingForm& form = fixture.Form();  // never shown
    form.chkWMA->setChecked(true);
    form.chkToThisFold->setChecked(true);
    form.txtToFolder->setText(QStringLiteral("/srv/out é"));
    // No selection is row -1 and is saved as -1 + 1 = 0. As 0 is read back as the default, this
    // state does not survive a restart, unlike that of the WMA box.
    form.cmbFreq->setCurrentIndex(-1);
    form.cmbBitRate->setCurrentIndex(7);
    form.chkMono->setChecked(true);
    // Here -1 is stored without an offset and becomes 0xFFFFFFFF as an unsigned 32-bit value,
    // which the next start turns back into no selection.
    form.cmbWMAQual->setCurrentIndex(-1);
    const WaveFormat chosen = MakePcmFormat(8000, 1, 16);
    // Written straight into the settings buffer, past the chooser, so the test depends on nothing
    // but the saving itself.
    std::memcpy(form.Settings().waveFormat.data(), &chosen, sizeof chosen);
    form.Settings().waveFormat[4000] = 0x5A;  // the whole buffer is kept
    // Destruction does the saving, so the store can be checked from here on. It also ends the life
    // of the object behind form, which must not be used below; the next Form() call supplies a new
    // one.
    fixture.DestroyWindows();

    EXPECT_EQ(ReadRegDword(setting::kConvTo), 2u);
    EXPECT_EQ(ReadRegDword(setting::kConvToLocOpt), 1u);
    EXPECT_EQ(ReadRegString(setting::kConvToFolder), "/srv/out é");
    EXPECT_EQ(ReadRegDword(setting::kConvMp3Freq), 0u);
    EXPECT_EQ(ReadRegDword(setting::kConvMp3Bit), 8u);
    EXPECT_EQ(ReadRegDword(setting::kConvMono), 1u);
    EXPECT_EQ(ReadRegDword(setting::kConvWmaQual), 0xFFFFFFFFu);
    std::ifstream in(WaveFormatFilePath(), std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Must stop the test on a mismatch: the comparison and the read of bytes[4000] below would run
    // past the end of a shorter file.
    ASSERT_EQ(bytes.size(), kWaveFormatBufferSize);
    EXPECT_EQ(std::memcmp(bytes.data(), &chosen, sizeof chosen), 0);
    EXPECT_EQ(bytes[4000], 0x5A);

    // And the next start reads them back.
    RecordingForm& again = fixture.Form();
    EXPECT_TRUE(again.chkWMA->isChecked());
    EXPECT_EQ(again.cmbFreq->currentIndex(), 1);  // no row is stored as 0, the default
    EXPECT_EQ(again.cmbWMAQual->currentIndex(), -1);
    EXPECT_EQ(again.Settings().WaveFormatRecord()->samplesPerSec, 8000u);
}

TEST(ConverterWindow, DestinationFollowsTheChoices) {
    struct Case {
        bool thisFolder;
        std::string folder;
        // A pointer to member lets the table name a button before there is a form; it is applied
        // to the real form inside the loop.
        QToolButton* RecordingForm::*format;
        std::string source;
        std::string expected;
    };
    // The rows cover the path rules. The old extension is dropped whatever its letter case, "/out"
    // and "/out/" both give one separator, and the dot in "/a.b/track" belongs to the folder and
    // is not cut. An empty "this folder" yields the bare file name "Song.wma".
    const std::vector<Case> cases = {
        {true, "/out", &RecordingForm::chkMp3, "/music/Track 01.WAV", "/out/Track 01.mp3"},
        {false, "/out", &RecordingForm::chkMp3, "/music/Track 01.WAV", "/music/Track 01.mp3"},
        {true, "/out/", &RecordingForm::chkWave, "/music/a.MP3", "/out/a.wav"},
        {false, "", &RecordingForm::chkWave, "/a.b/track", "/a.b/track.wav"},
        {true, "", &RecordingForm::chkWMA, "/music/Song.mp3", "Song.wma"},
        {false, "", &RecordingForm::chkWMA, "/music/song.wav", "/music/song.wma"},
        {true, "/x", &RecordingForm::chkWave, "/m/song.wav", "/x/song.wav"},
    };
    // One form serves all rows, because DestinationFor goes by the controls as they are when it is
    // called. Each row therefore sets folder choice, folder text and format again.
    WindowsFixture fixture;
    RecordingForm& form = fixture.Form();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.expected);
        (c.thisFolder ? form.chkToThisFold : form.optToDefPath)->setChecked(true);
        // The text is set even where the source's own folder is used: in the second row "/out" has
        // to be ignored and the result stays in /music.
        form.txtToFolder->setText(QString::fromStdString(c.folder));
        (form.*c.format)->setChecked(true);
        EXPECT_EQ(form.DestinationFor(c.source), c.expected);
    }
}

TEST(ConverterWindow, FormatButtonsShowTheirOwnControls) {
    WindowsFixture fixture;
    RecordingForm& form = fixture.Form();
    struct Case {
        QToolButton* button;
        bool wav, mp3, wma;
    };
    // Wave is the button that is down at the start, so it comes last; this way each click is a
    // real change of format.
    for (const Case c : {Case{form.chkMp3, false, true, false}, Case{form.chkWMA, false, false, true},
                         Case{form.chkWave, true, false, false}}) {
        c.button->click();
        // The casts give the list a single element type. Without them the braces would hold
        // different pointer types and the loop would not compile.
        for (QWidget* w : {static_cast<QWidget*>(form.Label14), static_cast<QWidget*>(form.Label15),
                           static_cast<QWidget*>(form.cmdChangeWaveComp)})
            EXPECT_EQ(Shown(w, &form), c.wav);
        for (QWidget* w : {static_cast<QWidget*>(form.chkStereo), static_cast<QWidget*>(form.chkMono),
                           static_cast<QWidget*>(form.cmbBitRate), static_cast<QWidget*>(form.cmbFreq),
                           static_cast<QWidget*>(form.Image1), static_cast<QWidget*>(form.Image4)})
            EXPECT_EQ(Shown(w, &form), c.mp3);
        EXPECT_EQ(Shown(form.cmbWMAQual, &form), c.wma);
        EXPECT_EQ(Shown(form.Label1, &form), c.wma);
    }
    // Exactly one button is down.
    form.chkMp3->click();
    // A second click on the button that is already down must not release it, or no format would be
    // chosen.
    form.chkMp3->click();
    EXPECT_TRUE(form.chkMp3->isChecked());
    EXPECT_FALSE(form.chkWave->isChecked());
}

TEST(ConverterWindow, DestinationRadioButtonsEnableTheFolderControls) {
    WindowsFixture fixture;
    RecordingForm& form = fixture.Form();
    form.chkToThisFold->click();
    EXPECT_TRUE(form.txtToFolder->isEnabled());
    EXPECT_TRUE(form.cmdBrowse->isEnabled());
    form.optToDefPath->click();
    EXPECT_FALSE(form.txtToFolder->isEnabled());
    EXPECT_FALSE(form.cmdBrowse->isEnabled());
}

TEST(ConverterWindow, BrowseTakesThePickedFolderAndKeepsTheTextOnCancel) {
    WindowsFixture fixture;
    RecordingForm& form = fixture.Form();
    form.txtToFolder->setText(QStringLiteral("/before"));
    // An empty answer from the folder dialog stands for cancel, and the old text has to remain.
    fixture.dialogs.folderAnswer = "";
    // The handler is called directly because the browse button is disabled in the default state,
    // where click() would do nothing.
    form.cmdBrowseClick();
    EXPECT_EQ(form.txtToFolder->text().toStdString(), "/before");
    fixture.dialogs.folderAnswer = "/picked/folder";
    form.cmdBrowseClick();
    EXPECT_EQ(form.txtToFolder->text().toStdString(), "/picked/folder");
    // Two titles show that the dialog was really opened both times, also in the cancelled round,
    // where the unchanged text alone would not prove it.
    EXPECT_EQ(fixture.dialogs.folderTitles, (std::vector<std::string>{"Save converted files in..", "Save converted files in.."}));
}

// A folder whose name is not valid UTF-8: the dialog's text comes back as the
// folder's own bytes, and "This Folder" keeps naming it in the destinations
// and in the stored setting.
TEST(ConverterWindow, BrowseKeepsTheBytesOfAFolderNameThatIsNotUtf8) {
    WindowsFixture fixture;
    // The byte E9 would have to be followed by continuation bytes but is followed by a space, and
    // FF does not occur in UTF-8 at all. A conversion through UTF-8 would replace both and so name
    // a different folder.
    const std::string folder = fixture.Out("caf\xE9 \xFF");
    std::filesystem::create_directories(folder);
    // decodeName makes the kind of text a file dialog hands out; FileSystemPath has to get from it
    // back to the exact bytes. A path with no such folder comes back as its plain text.
    EXPECT_EQ(FileSystemPath(QFile::decodeName(QByteArray::fromStdString(folder))), folder);
    EXPECT_EQ(FileSystemPath(QStringLiteral("/no/such/place")), "/no/such/place");

    RecordingForm& form = fixture.Form();
    form.chkToThisFold->click();
    form.chkMp3->click();
    fixture.dialogs.folderAnswer = folder;
    form.cmdBrowseClick();
    EXPECT_EQ(form.DestinationFor("/music/a.wav"), folder + "/a.mp3");
    fixture.DestroyWindows();
    EXPECT_EQ(ReadRegString(setting::kConvToFolder), folder);
    EXPECT_EQ(fixture.Form().DestinationFor("/music/a.wav"), folder + "/a.mp3");  // read back as it was
    // Text typed later must win over the bytes kept from browsing, otherwise the destination would
    // still point to the old folder.
    fixture.Form().txtToFolder->setText(QStringLiteral("/typed"));
    EXPECT_EQ(fixture.Form().DestinationFor("/music/a.wav"), "/typed/a.mp3");
}

TEST(ConverterWindow, FormatChooserChangesTheRecordOnlyOnOk) {
    WindowsFixture fixture;
    RecordingForm& form = fixture.Form();
    // A copy of the whole buffer, not a reference, so that the later comparison also notices
    // changes behind the record.
    const auto before = form.Settings().waveFormat;

    // Cancel after picking something: nothing changes.
    fixture.dialogs.modal = [](QDialog& dialog) {
        // The cast to a reference throws if some other dialog was opened, so the test fails
        // instead of checking the wrong window.
        auto& chooser = dynamic_cast<WaveFormatChooser&>(dialog);
        EXPECT_EQ(chooser.windowTitle().toStdString(), "Wave Output Format");
        // It starts at the current format.
        EXPECT_EQ(chooser.Chosen()->Format()->formatTag, kWaveFormatPcm);
        EXPECT_EQ(chooser.Chosen()->Format()->samplesPerSec, 44100u);
        EXPECT_EQ(chooser.Chosen()->Format()->channels, 2);
        EXPECT_EQ(chooser.Chosen()->Format()->bitsPerSample, 16);
        // Something different has to be picked before the cancel, or unchanged settings would
        // prove nothing.
        EXPECT_TRUE(chooser.Select(kWaveFormatImaAdpcm, 22050, 1));
        return static_cast<int>(QDialog::Rejected);
    };
    form.cmdChangeWaveCompClick();
    EXPECT_EQ(form.Settings().waveFormat, before);
    EXPECT_EQ(form.Label14->text().toStdString(), "Standard Wave File");

    fixture.dialogs.modal = [](QDialog& dialog) {
        EXPECT_TRUE(dynamic_cast<WaveFormatChooser&>(dialog).Select(kWaveFormatImaAdpcm, 22050, 1));
        return static_cast<int>(QDialog::Accepted);
    };
    form.cmdChangeWaveCompClick();
    const WaveFormat* chosen = form.Settings().WaveFormatRecord();
    EXPECT_EQ(chosen->formatTag, kWaveFormatImaAdpcm);
    EXPECT_EQ(chosen->samplesPerSec, 22050u);
    EXPECT_EQ(chosen->channels, 1);
    std::string name, description;
    ASSERT_TRUE(acm::FormatTagName(kWaveFormatImaAdpcm, name));
    ASSERT_TRUE(acm::FormatDescription(chosen, description));
    EXPECT_EQ(form.Label14->text().toStdString(), name);
    EXPECT_EQ(form.Label15->text().toStdString(), description);
    EXPECT_EQ(form.Label11->text().toStdString(), "Wave (" + name + ": " + description + ")");  // not the CD format

    // Opened again, the chooser starts at the new format.
    fixture.dialogs.modal = [](QDialog& dialog) {
        const acm::FormatChoice* start = dynamic_cast<WaveFormatChooser&>(dialog).Chosen();
        EXPECT_EQ(start->Format()->formatTag, kWaveFormatImaAdpcm);
        EXPECT_EQ(start->Format()->samplesPerSec, 22050u);
        EXPECT_EQ(start->Format()->channels, 1);
        return static_cast<int>(QDialog::Rejected);
    };
    // The expectations on the starting format sit in the function above and run during this call.
    form.cmdChangeWaveCompClick();
}

TEST(ConverterWindow, ListFilesShowsTheFileListUnderItsHeading) {
    WindowsFixture fixture;
    fixture.FileList().AddFileRow("/music/a", QIcon(), "1 KB", "WAV File", ".wav");
    fixture.Form().cmdShowFiles->click();
    EXPECT_TRUE(fixture.FileList().isVisible());
    EXPECT_EQ(fixture.FileList().Label1->text().toStdString(), "Files To Be Converted");
    fixture.FileList().cmdClose->click();
    EXPECT_FALSE(fixture.FileList().isVisible());
    fixture.Form().cmdShowFilesClick();
    EXPECT_TRUE(fixture.FileList().isVisible());
    // Still one row after closing and opening again: the list is neither emptied nor filled a
    // second time.
    EXPECT_EQ(fixture.FileList().lstCoverting->topLevelItemCount(), 1);
}

TEST(ConverterWindow, BackWithoutARunReturnsToTheSelectorWithoutAQuestion) {
    WindowsFixture fixture;
    RecordingForm& form = fixture.Form();
    // The form is shown first so that the later isVisible check proves it was hidden by going
    // back, and not that it had never appeared.
    form.show();
    form.cmdCancel->click();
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
