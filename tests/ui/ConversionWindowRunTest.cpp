// Convert on real files: the checks before the run, the overwrite dialog
// with a rename, the progress panel, the three ends of a run and cancelling.
#include <sys/mount.h>
#include <unistd.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "engine/bindings/WmaBinding.h"
#include "support/Paths.h"
#include "tests/ui/UiFixtures.h"
#include "ui/Addresses.h"
#include "ui/OverwriteDialog.h"
#include "ui/WaveFormatChooser.h"

namespace kestrov::test {
namespace {

constexpr char kAllConverted[] = "All files have now been converted.";
constexpr char kCancelled[] = "Conversion was cancelled.";

// The test framework builds a new object of this class for each test, so windows, folders and
// recorded dialogs start afresh. Convert returns when the run is over, which is why the tests
// check files and messages right after it and do their work during a run through callbacks.
class ConvertRun : public testing::Test {
protected:
    // Sends the output to the fixture's Out folder, apart from the sources in Music. Tests about
    // files converted beside their source leave this call out.
    void ToThisFolder(OutputFormat target) { fixture.Form().ToThisFolder(fixture.Out(), target); }

    WindowsFixture fixture;
};

TEST_F(ConvertRun, ConvertsRenamesAnExistingDestinationAndEndsTheProgram) {
    WriteToneWav(fixture.Music("first.wav"), 1.0);
    WriteToneWav(fixture.Music("second.wav"), 1.0);
    // Plain text in place of an MP3: if the run wrote here, the comparison with "keep me" below
    // would fail.
    WriteText(fixture.Out("second.mp3"), "keep me");
    RecordingConversionWindow& form = fixture.Form();
    form.show();
    fixture.AddSource(fixture.Music("first.wav"));
    fixture.AddSource(fixture.Music("second.wav"));
    ToThisFolder(kOutputMp3);

    std::vector<std::string> listed;
    // The callback takes the place of the dialog's event loop: it works the widgets and returns
    // the result Convert acts on. The cast to a reference throws when another kind of dialog turns
    // up, so an unexpected error report cannot pass unnoticed.
    fixture.dialogs.modal = [&](QDialog& dialog) {
        auto& overwrite = dynamic_cast<OverwriteDialog&>(dialog);
        for (int i = 0; i < overwrite.ItemCount(); ++i)
            listed.push_back(overwrite.existingFiles->topLevelItem(i)->text(0).toStdString());
        // The list shows names without folder or extension, so the new text "second renamed" leads
        // to "second renamed.mp3" in the same folder.
        overwrite.existingFiles->topLevelItem(0)->setText(0, QStringLiteral("second renamed"));
        overwrite.yesButton->click();
        return overwrite.result();
    };
    // Closing from the title bar during the run asks; on No the window stays and the run goes on.
    bool stayedOpen = false;
    // Called with the progress caption while the run is under way. The answer must be set before
    // close, because close asks its question and has dealt with the answer by the time it returns;
    // the visibility read on the next line is therefore the outcome of that No.
    form.onFetch = [&](const std::string& caption) {
        if (caption == "Converted 0 of 2") {
            fixture.dialogs.answerYes = false;
            form.close();
            stayedOpen = form.isVisible();
        }
    };
    form.Convert();

    EXPECT_EQ(listed, std::vector<std::string>{"second"});
    EXPECT_EQ(ReadWholeFile(fixture.Out("second.mp3")), "keep me");
    // The probe gives codec, sample rate and channel count, so this also shows that the tone's
    // 44100 Hz stereo was kept.
    EXPECT_EQ(ProbeAudio(fixture.Out("first.mp3")), "mp3,44100,2");
    EXPECT_EQ(ProbeAudio(fixture.Out("second renamed.mp3")), "mp3,44100,2");

    ASSERT_FALSE(form.converted.empty());
    EXPECT_EQ(form.converted.front(), "Converted 0 of 2");
    EXPECT_EQ(form.converted.back(), "Converted 2 of 2");
    EXPECT_TRUE(form.onGuiThread);
    EXPECT_TRUE(form.progressPanelShown);
    EXPECT_EQ(form.Shown().selectedRow, 1);  // the run's last row
    EXPECT_EQ(fixture.dialogs.asked, std::vector<std::string>{"Cancel Conversion and Quit?"});
    EXPECT_TRUE(stayedOpen);
    ASSERT_FALSE(form.titles.empty());
    // The entry before the last is compared, because one more title is set after the one that
    // reports 100%.
    EXPECT_EQ(form.titles[form.titles.size() - 2], "XRQ 100% Converted");
    EXPECT_EQ(form.windowTitles[form.windowTitles.size() - 2], "XRQ 100% Converted");
    EXPECT_EQ(form.windowTitle().toStdString(), "Kestrov Dizaz Oduzorizi");  // after the run

    EXPECT_EQ(fixture.dialogs.informed, std::vector<std::string>{kAllConverted});
    // A run without problems ends the program; it does not go back to the file selector, as runs
    // with problems and cancelled runs do.
    EXPECT_EQ(fixture.programEnded, 1);
    EXPECT_EQ(fixture.returnedToSelector, 0);
    EXPECT_FALSE(fixture.Errors().HoldsText());
}

// "Skip Existing": the rows whose destination exists are left out, a listed
// file given a new name converts under it, the others convert as always;
// with every destination there, nothing starts.
TEST_F(ConvertRun, SkipExistingConvertsOnlyWhatIsNotThereYet) {
    for (const char* name : {"old.wav", "renamed.wav", "new.wav"}) WriteToneWav(fixture.Music(name), 0.3);
    WriteText(fixture.Out("old.mp3"), "keep me");
    WriteText(fixture.Out("renamed.mp3"), "keep me too");
    RecordingConversionWindow& form = fixture.Form();
    form.show();
    for (const char* name : {"old.wav", "renamed.wav", "new.wav"}) fixture.AddSource(fixture.Music(name));
    ToThisFolder(kOutputMp3);
    fixture.dialogs.modal = [&](QDialog& dialog) {
        auto& overwrite = dynamic_cast<OverwriteDialog&>(dialog);
        EXPECT_EQ(overwrite.ItemCount(), 2);
        // Items stand in the order of the rows, so item 1 is renamed.wav and item 0, old.wav,
        // keeps its name. No "renamed (2).mp3" exists, so after the edit this row has nothing to
        // skip.
        overwrite.existingFiles->topLevelItem(1)->setText(0, QStringLiteral("renamed (2)"));
        overwrite.skipButton->click();
        return overwrite.result();
    };
    form.Convert();
    EXPECT_EQ(fixture.dialogs.informed, std::vector<std::string>{kAllConverted});
    EXPECT_EQ(ReadWholeFile(fixture.Out("old.mp3")), "keep me");
    EXPECT_EQ(ReadWholeFile(fixture.Out("renamed.mp3")), "keep me too");
    EXPECT_EQ(ProbeAudio(fixture.Out("renamed (2).mp3")), "mp3,44100,2");
    EXPECT_EQ(ProbeAudio(fixture.Out("new.mp3")), "mp3,44100,2");
    // The four are old.mp3, renamed.mp3, renamed (2).mp3 and new.mp3; a temporary file left behind
    // would raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fixture.Out()), {}), 4);
    EXPECT_FALSE(fixture.Errors().HoldsText());
    // The total counts the rows that take part: three were added, old.wav was skipped, so two
    // remain.
    EXPECT_EQ(form.converted.back(), "Converted 2 of 2");

    // Everything there already: said, and the window stays for another choice.
    fixture.dialogs.informed.clear();
    // By now old.mp3, renamed.mp3 and new.mp3 are all in the folder, so skipping takes out all
    // three rows and leaves nothing to run.
    fixture.dialogs.modal = [](QDialog& dialog) {
        dynamic_cast<OverwriteDialog&>(dialog).skipButton->click();
        return dialog.result();
    };
    form.hide();  // as the program's end left it; shown anew
    form.show();
    form.Convert();
    EXPECT_EQ(fixture.dialogs.informed,
              std::vector<std::string>{"Every converted file exists already; nothing was converted."});
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.Shown().progressPanelShown);
    EXPECT_EQ(ReadWholeFile(fixture.Out("old.mp3")), "keep me");
}

// A refusal has to leave no trace: the old file intact, no progress caption, no closing message,
// and the Convert button ready for another try.
TEST_F(ConvertRun, DecliningTheOverwriteDialogStartsNothing) {
    WriteToneWav(fixture.Music("song.wav"), 0.2);
    WriteText(fixture.Music("song.mp3"), "old");
    RecordingConversionWindow& form = fixture.Form();
    fixture.AddSource(fixture.Music("song.wav"));
    // Choosing just the target keeps the output beside its source, so song.wav leads to the
    // song.mp3 already standing in Music.
    form.ChooseTarget(kOutputMp3);
    fixture.dialogs.modal = [](QDialog&) { return static_cast<int>(QDialog::Rejected); };
    form.Convert();
    EXPECT_EQ(ReadWholeFile(fixture.Music("song.mp3")), "old");
    EXPECT_TRUE(form.converted.empty());
    EXPECT_FALSE(form.Shown().progressPanelShown);
    EXPECT_TRUE(form.Shown().convertEnabled);
    // An outcome belongs to a run, and a declined dialog comes before one, so there is no value
    // here, not even a cancelled one.
    EXPECT_FALSE(form.Controller().LastOutcome().has_value());
    EXPECT_TRUE(fixture.dialogs.informed.empty());
}

TEST_F(ConvertRun, NamesThatAreNotUtf8ConvertAndAreListedUnchanged) {
    // In UTF-8 the byte E9 would have to be followed by continuation bytes, but a space follows,
    // and FF cannot occur at all. A name passed through Unicode text without care would come back
    // with other bytes and point to no file.
    const std::string latin1 = "caf\xe9 \xff.wav";  // bytes a Latin-1 system wrote
    WriteToneWav(fixture.Music(latin1), 0.3);
    // The text is no audio, so the probe at the end succeeds only if this very name, byte for
    // byte, was overwritten.
    WriteText(fixture.Out("caf\xe9 \xff.mp3"), "older");
    fixture.AddSource(fixture.Music(latin1));
    ToThisFolder(kOutputMp3);

    fixture.Form().Convert();

    // The existing destination was listed and confirmed as it was, not renamed.
    EXPECT_EQ(fixture.dialogs.informed, std::vector<std::string>{kAllConverted});
    EXPECT_EQ(ProbeAudio(fixture.Out("caf\xe9 \xff.mp3")), "mp3,44100,2");
}

// The windows' default settings (WAV, "Same Folder as Original") on a folder
// of WAV and MP3 files, then MP3 on the same folder: the overwrite dialog,
// run for real in its event loop and confirmed by its default button, lists
// no source, and every source keeps its bytes.
TEST_F(ConvertRun, DefaultSettingsLeaveEverySourceAsItWas) {
    const std::string music = fixture.Music();
    // Makes a half-second stereo tone with the given codec options. The assertion inside leaves
    // just the lambda, so a failing ffmpeg is reported with its command while the test itself
    // carries on.
    const auto tone = [&](const std::string& name, const std::string& codec) {
        const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=500:duration=0.5 -ac 2 " +
            codec + " " + ShellQuote(music + name);
        ASSERT_EQ(RunShell(command).status, 0) << command;
    };
    tone("hi-res.wav", "-ar 48000 -c:a pcm_s24le");
    tone("plain.wav", "-c:a pcm_s16le");
    tone("cut.wav", "-c:a pcm_s16le");
    // Sixty bytes are far less than half a second of audio, so this source is damaged; it too must
    // come through unchanged.
    std::filesystem::resize_file(music + "cut.wav", 60);
    tone("one.mp3", "-c:a libmp3lame");
    tone("two.mp3", "-c:a libmp3lame");
    // These two get in each other's way for either target: as WAV, song.mp3 would land on
    // song.wav, and as MP3, song.wav would land on song.mp3.
    tone("song.wav", "-c:a pcm_s16le");
    tone("song.mp3", "-c:a libmp3lame");
    const std::vector<std::string> names = {"hi-res.wav", "plain.wav", "cut.wav", "one.mp3",
                                            "two.mp3",    "song.wav",  "song.mp3"};
    std::map<std::string, std::string> sums;
    for (const std::string& name : names) {
        // Reading from standard input keeps the file name out of the checksum's text.
        sums[name] = Capture("sha256sum < " + ShellQuote(music + name));
        fixture.AddSource(music + name);
    }

    std::vector<std::vector<std::string>> listed;
    fixture.dialogs.modal = [&](QDialog& dialog) {
        auto* overwrite = dynamic_cast<OverwriteDialog*>(&dialog);
        // The cast is to a pointer here, because the error report comes through the same callback
        // and must be told apart from the overwrite dialog without an exception.
        if (overwrite == nullptr) return static_cast<int>(QDialog::Accepted);  // the error report
        listed.emplace_back();
        for (int i = 0; i < overwrite->ItemCount(); ++i)
            listed.back().push_back(PathFileName(overwrite->existingFiles->topLevelItem(i)->text(0).toStdString()) +
                                    " | " + overwrite->existingFiles->topLevelItem(i)->text(1).toStdString());
        // What a user pressing Enter does: the default button, inside the dialog's own loop.
        QTimer::singleShot(0, overwrite, [overwrite] {
            for (QPushButton* button : overwrite->findChildren<QPushButton*>())
                if (button->isDefault()) button->click();
        });
        // Blocks until the dialog closes, so the click has to be queued beforehand; the timer
        // fires once this loop is running.
        return dialog.exec();
    };
    RecordingConversionWindow& form = fixture.Form();
    // The test is about the defaults, so it stops if the window comes up with another target or
    // folder choice.
    ASSERT_EQ(form.Shown().target, kOutputWav);
    ASSERT_FALSE(form.Shown().thisFolder);
    form.Convert();
    // The text is taken now because the next run starts its report anew in the same window.
    const std::string wavReport = fixture.Errors().ReportText();
    form.show();  // back from the file selector
    form.ChooseTarget(kOutputMp3);
    form.Convert();
    const std::string mp3Report = fixture.Errors().ReportText();

    for (const std::string& name : names)
        EXPECT_EQ(Capture("sha256sum < " + ShellQuote(music + name)), sums[name]) << name << " was changed";
    // Only the row that would replace another row's source is listed, for a new name; left as it is, it is not converted.
    ASSERT_EQ(listed.size(), 2u);
    const std::vector<std::string> clash = {"song | Same name as another file: rename it"};
    // Both runs show the same line, though for different rows: song.mp3 on its way to song.wav in
    // the first, song.wav on its way to song.mp3 in the second. Names are listed without their
    // extension, so each reads "song".
    EXPECT_EQ(listed[0], clash);
    EXPECT_EQ(listed[1], clash);
    // A WAV source converted to WAV in its own folder has itself as destination. Such a row is not
    // offered in the dialog; it turns up in the report instead.
    for (const char* name : {"hi-res.wav", "plain.wav", "cut.wav"})
        EXPECT_NE(wavReport.find("'" + music + name + "' was not converted: it would replace itself."),
                  std::string::npos)
            << wavReport;
    EXPECT_NE(wavReport.find("'" + music + "song.mp3' was not converted: it would replace '" + music + "song.wav'"),
              std::string::npos)
        << wavReport;
    // The rows whose destination was free did convert, so refusing some rows does not hold up the
    // others.
    EXPECT_EQ(ProbeAudio(music + "one.wav"), "pcm_s16le,44100,2");
    EXPECT_EQ(ProbeAudio(music + "two.wav"), "pcm_s16le,44100,2");
    EXPECT_NE(mp3Report.find("'" + music + "one.mp3' was not converted: it would replace itself."), std::string::npos)
        << mp3Report;
    EXPECT_NE(mp3Report.find("'" + music + "song.wav' was not converted: it would replace '" + music + "song.mp3'"),
              std::string::npos)
        << mp3Report;
    // With MP3 as target the WAV sources have free destinations, so the rows refused in the first
    // run convert in this one.
    EXPECT_EQ(ProbeAudio(music + "plain.mp3"), "mp3,44100,2");
    EXPECT_EQ(ProbeAudio(music + "hi-res.mp3"), "mp3,44100,2");
}

// Two rows with one destination: the later is listed; renamed there, both convert.
TEST_F(ConvertRun, ClashingRowRenamedInTheDialogConvertsToo) {
    WriteToneWav(fixture.Music("song.wav"), 2.0);
    std::filesystem::create_directories(fixture.Music("other"));
    // A quarter of the other file's length, so that the sizes of the outputs tell which source
    // each was made from.
    WriteToneWav(fixture.Music("other/song.wav"), 0.5);
    fixture.AddSource(fixture.Music("song.wav"));
    fixture.AddSource(fixture.Music("other/song.wav"));
    ToThisFolder(kOutputMp3);
    int items = 0;
    std::string heading;
    fixture.dialogs.modal = [&](QDialog& dialog) {
        auto& overwrite = dynamic_cast<OverwriteDialog&>(dialog);
        items = overwrite.ItemCount();
        heading = overwrite.question->text().toStdString();
        // The one item is the later row, other/song.wav; the earlier row holds on to the name
        // "song" and needs no answer.
        overwrite.existingFiles->topLevelItem(0)->setText(0, QStringLiteral("song short"));
        overwrite.yesButton->click();
        return overwrite.result();
    };
    fixture.Form().Convert();
    EXPECT_EQ(items, 1);
    EXPECT_EQ(heading,
              "Overwrite these existing files? A file of the same name as another file converts only when "
              "you rename it; otherwise it is not converted.");
    EXPECT_EQ(fixture.dialogs.informed, std::vector<std::string>{kAllConverted});
    EXPECT_EQ(ProbeAudio(fixture.Out("song.mp3")), "mp3,44100,2");
    EXPECT_EQ(ProbeAudio(fixture.Out("song short.mp3")), "mp3,44100,2");
    // Two seconds against half a second should come out at roughly four times the size; asking for
    // more than twice leaves room for headers and for varying frame sizes.
    EXPECT_GT(std::filesystem::file_size(fixture.Out("song.mp3")),
              2 * std::filesystem::file_size(fixture.Out("song short.mp3")))
        << "the longer source kept the name";
}

// A new name that is another row's destination: the row that kept its name converts.
TEST_F(ConvertRun, RenamingOntoAnotherRowsDestinationRefusesTheRenamedRow) {
    WriteToneWav(fixture.Music("song.wav"), 2.0);
    std::filesystem::create_directories(fixture.Music("other"));
    WriteToneWav(fixture.Music("other/song.wav"), 0.5);
    // The three sources last 2.0, 0.5 and 1.0 seconds, so the duration of an output identifies its
    // source.
    WriteToneWav(fixture.Music("take.wav"), 1.0);
    for (const char* name : {"song.wav", "other/song.wav", "take.wav"}) fixture.AddSource(fixture.Music(name));
    ToThisFolder(kOutputMp3);
    fixture.dialogs.modal = [&](QDialog& dialog) {
        auto* overwrite = dynamic_cast<OverwriteDialog*>(&dialog);
        if (overwrite == nullptr) return static_cast<int>(QDialog::Accepted);  // the error report
        // No take.mp3 exists on disk at this point. The clash is with the destination planned for
        // the third row, so a check for existing files alone would miss it.
        overwrite->existingFiles->topLevelItem(0)->setText(0, QStringLiteral("take"));
        overwrite->yesButton->click();
        return overwrite->result();
    };
    fixture.Form().Convert();
    EXPECT_EQ(fixture.Errors().ReportText(),
              "'" + fixture.Music("other/song.wav") + "' was not converted: '" + fixture.Music("take.wav") +
                  "' converts to '" + fixture.Out("take.mp3") + "' too.");
    const auto seconds = [](const std::string& path) {
        return std::stod(Capture("ffprobe -v error -show_entries format=duration -of csv=p=0 " + ShellQuote(path)));
    };
    // MP3 stores whole frames of 1152 samples, about 26 ms each at 44100 Hz, and encoders add
    // padding, so the duration is compared within a tenth of a second. Had the renamed row won, it
    // would be near 0.5.
    EXPECT_NEAR(seconds(fixture.Out("take.mp3")), 1.0, 0.1);
    EXPECT_NEAR(seconds(fixture.Out("song.mp3")), 2.0, 0.1);
}

TEST_F(ConvertRun, MissingThisFolderIsCreatedOrNamedBeforeTheRun) {
    WriteToneWav(fixture.Music("a.wav"), 0.3);
    // A folder cannot be made below a plain file, whatever rights the user running the test has,
    // so the first attempt fails on any machine.
    WriteText(fixture.Out("file"), "a file, not a folder");
    fixture.AddSource(fixture.Music("a.wav"));
    RecordingConversionWindow& form = fixture.Form();
    form.ChooseThisFolder();
    form.TypeFolder(fixture.Out("file/sub"));
    form.Convert();
    EXPECT_EQ(fixture.dialogs.informed,
              std::vector<std::string>{"Unable to create the folder '" + fixture.Out("file/sub") +
                                       "'. Please choose another folder."});
    // The folder is tried before the first row starts, so no progress caption was recorded.
    EXPECT_TRUE(form.converted.empty());

    fixture.dialogs.informed.clear();
    // Two levels are missing here, and both have to be made.
    form.TypeFolder(fixture.Out("new/deeper"));
    form.Convert();
    EXPECT_EQ(fixture.dialogs.informed, std::vector<std::string>{kAllConverted});
    EXPECT_EQ(ProbeAudio(fixture.Out("new/deeper/a.wav")), "pcm_s16le,44100,2");
}

// With "Keep sub-folders" the folders are made as their rows start; one that
// cannot be made is named before anything converts.
TEST_F(ConvertRun, KeptSubFoldersAreMadeOrNamedBeforeTheRun) {
    std::filesystem::create_directories(fixture.Music("A"));
    std::filesystem::create_directories(fixture.Music("B/deep"));
    WriteToneWav(fixture.Music("A/x.wav"), 0.3);
    WriteToneWav(fixture.Music("B/deep/y.wav"), 0.3);
    WriteToneWav(fixture.Music("alone.wav"), 0.3);
    // The second argument is the folder the kept tree starts from: A/x.wav taken relative to Music
    // becomes A/x.wav below Out. The file added without it goes straight into Out.
    fixture.AddSource(fixture.Music("A/x.wav"), fixture.Music());
    fixture.AddSource(fixture.Music("B/deep/y.wav"), fixture.Music());
    fixture.AddSource(fixture.Music("alone.wav"));
    // The file blocks the folder B, and with it B/deep, while A could be made without trouble.
    WriteText(fixture.Out("B"), "a file where a folder would go");
    RecordingConversionWindow& form = fixture.Form();
    ToThisFolder(kOutputWav);
    form.ChooseKeepTree(true);
    form.Convert();
    EXPECT_EQ(fixture.dialogs.informed,
              std::vector<std::string>{"The converted files cannot be written:\r\nUnable to create the folder '" +
                                       fixture.Out("B/deep/") + "': '" + fixture.Out("B") +
                                       "' is a file.\r\n\r\nPlease choose another folder."});
    EXPECT_TRUE(form.converted.empty());
    // Folder A belongs to the first row and could have been made, yet it is not there: the check
    // looks ahead over the rows without creating anything.
    EXPECT_FALSE(std::filesystem::exists(fixture.Out("A")));

    fixture.dialogs.informed.clear();
    // With the obstacle gone the same window and settings go through, so the refusal left no state
    // behind.
    std::filesystem::remove(fixture.Out("B"));
    form.Convert();
    EXPECT_EQ(fixture.dialogs.informed, std::vector<std::string>{kAllConverted});
    EXPECT_EQ(ProbeAudio(fixture.Out("A/x.wav")), "pcm_s16le,44100,2");
    EXPECT_EQ(ProbeAudio(fixture.Out("B/deep/y.wav")), "pcm_s16le,44100,2");
    EXPECT_EQ(ProbeAudio(fixture.Out("alone.wav")), "pcm_s16le,44100,2");
}

// "Name files from tags:" names the outputs below "This Folder" by the
// sources' tags; a pattern that does not parse is named and nothing starts.
TEST_F(ConvertRun, NamesFromTagsBelowThisFolder) {
    // The tags are awkward on purpose: the artist holds a slash, which would otherwise split the
    // name into two folders, and the track number comes with its total.
    const auto made = RunShell("cd " + ShellQuote(fixture.Music()) +
                               " && ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.3 -metadata artist=AC/DC"
                               " -metadata title=Song -metadata track=2/9 tagged.flac 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    WriteToneWav(fixture.Music("untagged.wav"), 0.3);
    fixture.AddSource(fixture.Music("tagged.flac"));
    fixture.AddSource(fixture.Music("untagged.wav"));
    RecordingConversionWindow& form = fixture.Form();
    ToThisFolder(kOutputMp3);
    form.ChooseNameFromTags(true);
    // The last field lacks its closing brace, so the pattern cannot be parsed and the run must not
    // start with a guess.
    form.TypeNamePattern("{artist}/{track:02} {title");
    form.Convert();
    ASSERT_EQ(fixture.dialogs.informed.size(), 1u);
    EXPECT_TRUE(fixture.dialogs.informed[0].starts_with(
        "Unable to name the files from their tags: a '{' without its '}' in the name pattern"))
        << fixture.dialogs.informed[0];
    EXPECT_TRUE(form.converted.empty());

    fixture.dialogs.informed.clear();
    form.TypeNamePattern("{artist}/{track:02} {title}");
    form.Convert();
    EXPECT_EQ(fixture.dialogs.informed, std::vector<std::string>{kAllConverted});
    // The slash in the pattern makes a folder, while the slash in the tag turns into an
    // underscore. Track "2/9" with the format 02 gives "02", without the total.
    EXPECT_EQ(ProbeAudio(fixture.Out("AC_DC/02 Song.mp3")), "mp3,44100,2");
    // A source without tags has nothing to fill the pattern with and keeps its own name, directly
    // below the chosen folder.
    EXPECT_EQ(ProbeAudio(fixture.Out("untagged.mp3")), "mp3,44100,2");
}

TEST_F(ConvertRun, AShortfallOfSpaceIsAskedAboutWithItsFiguresBeforeTheRun) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    const std::string small = fixture.Out("small");
    std::filesystem::create_directories(small);
    // A file system of its own gives a known amount of free space, which no other program on the
    // machine uses up.
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1M") != 0) GTEST_SKIP() << "cannot mount a small tmpfs here";
    WriteToneWav(fixture.Music("long.wav"), 8.0);  // 1.4 MB of CD audio
    fixture.AddSource(fixture.Music("long.wav"));
    RecordingConversionWindow& form = fixture.Form();
    form.ToThisFolder(small, kOutputWav);
    fixture.dialogs.answerYes = false;
    form.Convert();
    // Eight seconds of 44100 frames at 4 bytes each make 1,411,200 bytes, shown as 1.4 MB, against
    // the 1,048,576 bytes of the mount, shown as 1.0 MB.
    const std::string question = "Not enough free space for the converted files in '" + small +
        "/': about 1.4 MB are needed, 1.0 MB is free.\r\n\r\nConvert anyway?";
    EXPECT_EQ(fixture.dialogs.asked, std::vector<std::string>{question});
    EXPECT_TRUE(form.converted.empty()) << "No starts nothing";

    // Yes goes on: the file that does not fit fails and leaves nothing.
    fixture.dialogs.answerYes = true;
    form.Convert();
    EXPECT_FALSE(form.converted.empty());
    EXPECT_EQ(fixture.Errors().ReportText(),
              "Unable to write to '" + small + "/long.wav': no space left on the device.");
    // The part that was written before the space ran out has been removed, so the failed file
    // takes up no room.
    EXPECT_TRUE(std::filesystem::is_empty(small));
    ::umount(small.c_str());
}

TEST_F(ConvertRun, ProblemsGoToTheErrorReportAndBackToTheSelector) {
    WriteToneWav(fixture.Music("good.wav"), 0.3);
    // Three thousand letters without a WAV header: the extension is supported, so this fails when
    // the file is read, whereas tune.mid is turned away for its type.
    WriteText(fixture.Music("broken.wav"), std::string(3000, 'x'));
    WriteText(fixture.Music("tune.mid"), "not audio we read");
    fixture.AddSource(fixture.Music("broken.wav"));
    // The good file stands between the two bad ones, so its output shows that a failure does not
    // stop the rows after it.
    fixture.AddSource(fixture.Music("good.wav"));
    fixture.AddSource(fixture.Music("tune.mid"));
    ToThisFolder(kOutputWav);
    // This line must be missing from the report compared below, which shows that a run clears what
    // an earlier one left.
    fixture.Errors().AddProblemLine("left over from an earlier run");

    fixture.Form().Convert();

    ASSERT_EQ(fixture.dialogs.shownModally, std::vector<QDialog*>{&fixture.Errors()});
    // The problems appear in the order of the rows, joined by a line feed, with nothing about the
    // file that converted.
    EXPECT_EQ(fixture.Errors().ReportText(),
              "Unable to read from '" + fixture.Music("broken.wav") +
                  "'.\n'.mid' file type is not supported. "
                  "Error whilst converting '" +
                  fixture.Music("tune.mid") + "'.");
    EXPECT_EQ(ProbeAudio(fixture.Out("good.wav")), "pcm_s16le,44100,2");
    // The closing message is left out when there were problems; the report is shown in its place.
    EXPECT_TRUE(fixture.dialogs.informed.empty());
    EXPECT_EQ(fixture.returnedToSelector, 1);
    EXPECT_EQ(fixture.programEnded, 0);
    EXPECT_FALSE(fixture.Form().isVisible());
    ASSERT_TRUE(fixture.Form().Controller().LastOutcome().has_value());
    EXPECT_EQ(fixture.Form().Controller().LastOutcome()->Ending(), RunOutcome::End::kProblems);
    EXPECT_EQ(fixture.Form().Controller().LastOutcome()->Problems().size(), 2u);
}

TEST_F(ConvertRun, CancelStopsTheRunAndASecondConvertIsNotCancelled) {
    // Thirty seconds of audio keep the first row busy long enough for the cancel to arrive while
    // it is still being converted.
    WriteToneWav(fixture.Music("long.wav"), 30.0);
    WriteToneWav(fixture.Music("next.wav"), 0.5);
    WriteText(fixture.Out("long.mp3"), "existing");
    RecordingConversionWindow& form = fixture.Form();
    form.show();
    fixture.AddSource(fixture.Music("long.wav"));
    fixture.AddSource(fixture.Music("next.wav"));
    ToThisFolder(kOutputMp3);
    form.ChooseFilesAtOnce(1);  // so that the second row waits for the first

    // "<< Back" during the first row, answered Yes.
    form.onFetch = [&](const std::string& caption) {
        // The zero timer puts the cancel into the event queue, so it runs after this callback has
        // returned and not in the middle of the caption's update.
        if (caption == "Converted 0 of 2") QTimer::singleShot(0, &form, [&] { form.Cancel(); });
    };
    form.Convert();

    EXPECT_EQ(fixture.dialogs.asked, std::vector<std::string>{"Cancel Conversion and Quit?"});
    EXPECT_EQ(fixture.dialogs.informed, std::vector<std::string>{kCancelled});
    EXPECT_EQ(fixture.returnedToSelector, 1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(ReadWholeFile(fixture.Out("long.mp3")), "existing");  // the temporary output was dropped
    EXPECT_FALSE(std::filesystem::exists(fixture.Out("next.mp3")));
    EXPECT_EQ(form.converted.back(), "Converted 0 of 2");  // no second row started
    // The total bar shows how far the run came, not full beside "Converted 0 of 2".
    const QList<QProgressBar*> bars = form.findChildren<QProgressBar*>();
    ASSERT_EQ(bars.size(), 2);
    // Below half, because not even the first of two rows was finished.
    EXPECT_LT(bars[1]->value(), bars[1]->maximum() / 2);

    // Back again from the selector: the next run is not cancelled.
    form.onFetch = nullptr;
    fixture.dialogs.informed.clear();
    // Without the old file there is no destination to confirm, so the second run starts without
    // the overwrite dialog.
    std::filesystem::remove(fixture.Out("long.mp3"));
    form.show();
    EXPECT_FALSE(form.Shown().progressPanelShown);
    form.Convert();
    EXPECT_EQ(fixture.dialogs.informed, std::vector<std::string>{kAllConverted});
    EXPECT_EQ(ProbeAudio(fixture.Out("next.mp3")), "mp3,44100,2");
    EXPECT_EQ(ProbeAudio(fixture.Out("long.mp3")), "mp3,44100,2");
}

// While "Cancel Conversion and Quit?" is open the run stands still (no row
// starts, the bars do not move); No lets it go on to its end.
TEST_F(ConvertRun, TheCancelQuestionHoldsTheRunAndNoGoesOn) {
    WriteToneWav(fixture.Music("first.wav"), 0.5);
    WriteToneWav(fixture.Music("second.wav"), 0.5);
    RecordingConversionWindow& form = fixture.Form();
    form.show();
    fixture.AddSource(fixture.Music("first.wav"));
    fixture.AddSource(fixture.Music("second.wav"));
    ToThisFolder(kOutputMp3);
    // With one file at a time, second.wav cannot have started before the question opens, so its
    // output appearing meanwhile would mean the run had gone on.
    form.ChooseFilesAtOnce(1);

    std::vector<std::string> convertedWhileAsked;
    std::vector<int> barsWhileAsked;
    fixture.dialogs.answerYes = false;
    // Runs while the question is open. It notes how many captions there were, lets time pass, and
    // keeps those that were added; a run that stands still adds none.
    fixture.dialogs.whileAsking = [&] {
        const std::size_t before = form.converted.size();
        QList<QProgressBar*> bars = form.findChildren<QProgressBar*>();
        // This wait keeps handling events, unlike a plain sleep, so a run that was not held would
        // be free to move its bars and start the next row.
        QTest::qWait(2500);  // far longer than both files take
        convertedWhileAsked.assign(form.converted.begin() + static_cast<std::ptrdiff_t>(before), form.converted.end());
        for (const QProgressBar* bar : bars) barsWhileAsked.push_back(bar->value());
        QTest::qWait(300);
        // The first reading minus the second: each bar that did not move in the 300 ms between
        // them leaves zero.
        for (int i = 0; i < bars.size(); ++i) barsWhileAsked[static_cast<std::size_t>(i)] -= bars[i]->value();
        EXPECT_FALSE(std::filesystem::exists(fixture.Out("second.mp3")));
    };
    form.onFetch = [&](const std::string& caption) {
        if (caption == "Converted 0 of 2") QTimer::singleShot(0, &form, [&] { form.Cancel(); });
    };
    form.Convert();

    EXPECT_EQ(fixture.dialogs.asked, std::vector<std::string>{"Cancel Conversion and Quit?"});
    // The message is evaluated only when the check fails, and then the list has a first element.
    EXPECT_TRUE(convertedWhileAsked.empty()) << convertedWhileAsked.front();
    // The expected list takes its length from the readings, so the check holds for any number of
    // bars.
    EXPECT_EQ(barsWhileAsked, std::vector<int>(barsWhileAsked.size(), 0));
    EXPECT_EQ(fixture.dialogs.informed, std::vector<std::string>{kAllConverted});
    EXPECT_EQ(fixture.programEnded, 1);
    EXPECT_EQ(ProbeAudio(fixture.Out("first.mp3")), "mp3,44100,2");
    EXPECT_EQ(ProbeAudio(fixture.Out("second.mp3")), "mp3,44100,2");
}

TEST_F(ConvertRun, MissingWmaLibraryShowsItsMessageAndStartsNothing) {
    struct Case {
        OutputFormat target;
        std::string source;
        std::string expectedStart;  // empty: no message, the run goes ahead
        bool answerYes;
    };
    const std::vector<Case> cases = {
        {kOutputWma, "a.wav", "Unable to convert to a Microsoft Audio 4 file", true},
        {kOutputMp3, "x.Wma", "Unable to convert from a Microsoft Audio 4 file", false},
        {kOutputMp3, "a.wav", "", false},
    };
    // Loading by a name that does not exist gives the state of a machine without the library, even
    // where it is installed. The setting outlives the fixtures, so the real name is put back after
    // the loop.
    SetWmaLibraryForTesting("libkestrov-no-such-wma.so");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " " + c.expectedStart);
        // A fixture for each case, because questions and opened pages add up in it and the checks
        // count them from zero.
        WindowsFixture local;
        WriteToneWav(local.Music("a.wav"), 0.2);
        // The content is no real WMA, which does not matter: the check goes by the extension, here
        // in mixed case, and stops before the file would be read.
        WriteText(local.Music("x.Wma"), "wma");
        local.AddSource(local.Music("a.wav"));
        // The row that needs the library comes second, so the check has to look through the list
        // before the first row starts.
        local.AddSource(local.Music(c.source));
        local.Form().ToThisFolder(local.Out(), c.target);
        local.dialogs.answerYes = c.answerYes;
        local.Form().Convert();
        if (c.expectedStart.empty()) {
            EXPECT_TRUE(local.dialogs.asked.empty());
            EXPECT_FALSE(local.Form().converted.empty());
            continue;
        }
        ASSERT_EQ(local.dialogs.asked.size(), 1u);
        const std::string& text = local.dialogs.asked[0];
        // Searching backwards from position 0 can match nowhere but at the start, so this compares
        // the beginning of the text.
        EXPECT_EQ(text.rfind(c.expectedStart, 0), 0u);
        EXPECT_NE(text.find("installed. To install the correct components, download and install the 'Windows Media "
                            "Audio 4 Codec' from the Kestrov Download page.\r\n\r\nJump to Kestrov's Download Page?"),
                  std::string::npos);
        // Yes opens the download page and No opens nothing; neither answer starts the run, as the
        // checks after this one show.
        EXPECT_EQ(local.dialogs.opened,
                  c.answerYes ? std::vector<std::string>{DownloadPageAddress()} : std::vector<std::string>{});
        EXPECT_TRUE(local.Form().converted.empty());
        EXPECT_FALSE(local.Form().Shown().progressPanelShown);
        EXPECT_TRUE(std::filesystem::is_empty(local.Out()));
    }
    SetWmaLibraryForTesting(kWmaLibraryName);
}

TEST_F(ConvertRun, PathsLongerThanThePlatformTakesAreRefusedBeforeTheRun) {
    WriteToneWav(fixture.Music("a.wav"), 0.2);
    fixture.AddSource(fixture.Music("a.wav"));
    RecordingConversionWindow& form = fixture.Form();
    form.ChooseThisFolder();
    // The first folder is too long by itself. The second fits, but "/a.wav" adds six characters
    // and brings the whole path to three above the limit, so the check has to take in the file's
    // name as well.
    for (const std::size_t length : {kMaxPathLength + 1, kMaxPathLength - 3}) {
        fixture.dialogs.informed.clear();
        // The slash counts too, so one letter fewer gives exactly the wanted length.
        form.TypeFolder("/" + std::string(length - 1, 'd'));
        form.Convert();
        ASSERT_EQ(fixture.dialogs.informed.size(), 1u);
        EXPECT_NE(fixture.dialogs.informed[0].find("longer than a path may be"), std::string::npos);
        EXPECT_TRUE(form.converted.empty());
        EXPECT_TRUE(form.Shown().convertEnabled);
    }
}

TEST_F(ConvertRun, ChosenWaveFormatShapesTheNextRunsOutput) {
    WriteToneWav(fixture.Music("tone.wav"), 1.0);
    fixture.AddSource(fixture.Music("tone.wav"));
    ToThisFolder(kOutputWav);
    fixture.dialogs.modal = [](QDialog& dialog) {
        // Select reports whether the combination is on offer. Rate and channels both differ from
        // the tone's 44100 Hz stereo, so the output cannot match by accident.
        EXPECT_TRUE(dynamic_cast<WaveFormatChooser&>(dialog).Select(kWaveFormatImaAdpcm, 22050, 1));
        return static_cast<int>(QDialog::Accepted);
    };
    fixture.Form().ChangeWaveFormat();
    // Taken away before the run, because this handler expects the format chooser and its cast
    // would throw on any other dialog.
    fixture.dialogs.modal = nullptr;
    fixture.Form().Convert();
    EXPECT_EQ(fixture.dialogs.informed, std::vector<std::string>{kAllConverted});
    EXPECT_EQ(ProbeAudio(fixture.Out("tone.wav")), "adpcm_ima_wav,22050,1");
}

// IEEE float, which kestrov-convert offers too, is in the chooser and writes float WAV.
TEST_F(ConvertRun, TheChooserOffersIeeeFloat) {
    WriteToneWav(fixture.Music("tone.wav"), 1.0);
    fixture.AddSource(fixture.Music("tone.wav"));
    ToThisFolder(kOutputWav);
    fixture.dialogs.modal = [](QDialog& dialog) {
        EXPECT_TRUE(dynamic_cast<WaveFormatChooser&>(dialog).Select(kWaveFormatIeeeFloat, 48000, 2));
        return static_cast<int>(QDialog::Accepted);
    };
    fixture.Form().ChangeWaveFormat();
    fixture.dialogs.modal = nullptr;
    fixture.Form().Convert();
    EXPECT_EQ(fixture.dialogs.informed, std::vector<std::string>{kAllConverted});
    // Both the sample type and the rate have changed, so the choice reached the resampling as well
    // as the writer.
    EXPECT_EQ(ProbeAudio(fixture.Out("tone.wav")), "pcm_f32le,48000,2");
}

// Each encoder panel's value reaches the run: the lowest and highest of a
// list give a smaller and a larger file of the chosen format.
TEST_F(ConvertRun, EncoderPanelsChooseTheFormatAndItsQuality) {
    WriteToneWav(fixture.Music("tone.wav"), 2.0);
    fixture.AddSource(fixture.Music("tone.wav"));
    RecordingConversionWindow& form = fixture.Form();
    struct Case {
        OutputFormat target;
        const char* file;
        const char* probe;
        // Sets the panel's value for the format of this case; low and high are the two ends of its
        // list.
        std::function<void(int)> choose;
        int low, high;
    } const cases[] = {
        {kOutputVorbis, "tone.ogg", "vorbis,44100,2", [&](int v) { form.ChooseOptionValue(kOutputVorbis, v); }, -1, 10},
        {kOutputOpus, "tone.opus", "opus,48000,2", [&](int v) { form.ChooseOptionValue(kOutputOpus, v); }, 32, 510},
        {kOutputAac, "tone.m4a", "aac,44100,2", [&](int v) { form.ChooseOptionValue(kOutputAac, v); }, 64, 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::uintmax_t sizes[2] = {};
        for (int i = 0; i < 2; ++i) {
            // Clears the earlier output, so that no overwrite dialog comes up and the size
            // measured belongs to this run.
            std::filesystem::remove(fixture.Out(c.file));
            ToThisFolder(c.target);
            c.choose(i == 0 ? c.low : c.high);
            fixture.dialogs.informed.clear();
            form.Convert();
            EXPECT_EQ(fixture.dialogs.informed, std::vector<std::string>{kAllConverted});
            // Opus reports 48000 Hz although the tone has 44100, because the format decodes at 48
            // kHz whatever went in.
            EXPECT_EQ(ProbeAudio(fixture.Out(c.file)), c.probe);
            sizes[i] = std::filesystem::file_size(fixture.Out(c.file));
            form.show();  // the run's end hid the window
        }
        EXPECT_GT(sizes[1], sizes[0]);
    }
    // FLAC is lossless, so its level changes size and effort but not the sound; the format is
    // checked at one level and no sizes are compared.
    ToThisFolder(kOutputFlac);
    form.ChooseOptionValue(kOutputFlac, 8);
    form.Convert();
    EXPECT_EQ(ProbeAudio(fixture.Out("tone.flac")), "flac,44100,2");
}

// The Opus panel's "Mode:" reaches the encoder: unconstrained VBR gives a
// sine and noise of one length sizes far apart, constrained VBR and CBR keep
// both near the bit rate.
TEST_F(ConvertRun, TheOpusModeDecidesHowTheBitRateIsSpent) {
    // A pure tone is easy to encode and noise is hard, so an encoder free to choose spends very
    // different amounts on them. Both last four seconds at Opus's own rate.
    for (const auto& [name, synth] : {std::pair{"sine.wav", "sine 1000"}, std::pair{"noise.wav", "pinknoise"}}) {
        const auto made = RunShell("sox -n -r 48000 -b 16 -c 2 " + ShellQuote(fixture.Music(name)) + " synth 4 " +
                                   synth + " gain -6 2>&1");
        ASSERT_EQ(made.status, 0) << made.output;
        fixture.AddSource(fixture.Music(name));
    }
    RecordingConversionWindow& form = fixture.Form();
    struct Case {
        OpusMode mode;
        const char* shown;
        double least, most;  // the difference of the two sizes, relative to the larger
    } const cases[] = {
        {OpusMode::kVbr, "VBR (default)", 0.2, 1.0},
        {OpusMode::kConstrainedVbr, "Constrained VBR", 0.0, 0.05},
        {OpusMode::kCbr, "CBR", 0.0, 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // Both outputs go before each mode, or the next run would stop to ask about overwriting
        // them.
        for (const char* name : {"sine.opus", "noise.opus"}) std::filesystem::remove(fixture.Out(name));
        ToThisFolder(kOutputOpus);
        form.ChooseOptionValue(kOutputOpus, 128);
        form.ChooseOpusMode(c.mode);
        EXPECT_EQ(form.Shown().opusModeText, c.shown);
        fixture.dialogs.informed.clear();
        form.Convert();
        EXPECT_EQ(fixture.dialogs.informed, std::vector<std::string>{kAllConverted});
        EXPECT_EQ(ProbeAudio(fixture.Out("sine.opus")), "opus,48000,2");
        EXPECT_EQ(ProbeAudio(fixture.Out("noise.opus")), "opus,48000,2");
        const auto sine = static_cast<double>(std::filesystem::file_size(fixture.Out("sine.opus")));
        const auto noise = static_cast<double>(std::filesystem::file_size(fixture.Out("noise.opus")));
        // At 128 kbit/s four seconds come to about 64,000 bytes. If the sine took 40,000 of them,
        // the result would be 24,000 / 64,000 = 0.375, enough for the unconstrained mode and far
        // too much for the other two.
        const double apart = std::abs(sine - noise) / std::max(sine, noise);
        EXPECT_GE(apart, c.least) << sine << " and " << noise << " bytes";
        EXPECT_LE(apart, c.most) << sine << " and " << noise << " bytes";
        form.show();  // the run's end hid the window
    }
}

// "Safe names" below "This Folder": the names a FAT stick takes, for a plain
// name and for one made of tags.
TEST_F(ConvertRun, SafeNamesGiveNamesAFatStickTakes) {
    // Linux accepts the colon and the question mark in a name, but FAT does not.
    WriteToneWav(fixture.Music("Live: Take?.wav"), 0.3);
    // AUX is a device name that Windows reserves, so it cannot serve as a folder name even though
    // its letters are harmless. The title adds double quotes, which FAT refuses too.
    const auto made = RunShell("cd " + ShellQuote(fixture.Music()) +
                               " && ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.3 -metadata artist=AUX"
                               " -metadata 'title=Why \"Now\"?' tagged.flac 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    fixture.AddSource(fixture.Music("Live: Take?.wav"));
    fixture.AddSource(fixture.Music("tagged.flac"));
    RecordingConversionWindow& form = fixture.Form();
    ToThisFolder(kOutputMp3);
    form.ChooseSafeNames(true);
    form.Convert();
    EXPECT_EQ(fixture.dialogs.informed, std::vector<std::string>{kAllConverted});
    // Each refused character becomes one underscore, and the space after the colon stays.
    EXPECT_EQ(ProbeAudio(fixture.Out("Live_ Take_.mp3")), "mp3,44100,2");
    EXPECT_EQ(ProbeAudio(fixture.Out("tagged.mp3")), "mp3,44100,2");

    // With a pattern: the untagged file keeps its own name, made safe.
    for (const char* name : {"Live_ Take_.mp3", "tagged.mp3"}) std::filesystem::remove(fixture.Out(name));
    form.show();
    fixture.dialogs.informed.clear();
    form.ChooseNameFromTags(true);
    form.TypeNamePattern("{artist}/{title}");
    form.Convert();
    EXPECT_EQ(fixture.dialogs.informed, std::vector<std::string>{kAllConverted});
    // The two quotes and the question mark each give an underscore, hence two at the end. The
    // reserved name gets one appended.
    EXPECT_EQ(ProbeAudio(fixture.Out("AUX_/Why _Now__.mp3")), "mp3,44100,2");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(fixture.Out()))
        names.push_back(entry.path().lexically_relative(fixture.Out()).string());
    // A directory is read in no particular order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    // The folder counts as an entry of its own. The exact list also shows that no unsafe name and
    // no temporary file was left beside the outputs.
    EXPECT_EQ(names, (std::vector<std::string>{"AUX_", "AUX_/Why _Now__.mp3", "Live_ Take_.mp3"}));
}

// With no rows there is no share to work out, yet the run has to end normally: it reports 0 of 0,
// shows 100% at once and gives the usual closing message.
TEST_F(ConvertRun, EmptyListRunsToItsEnd) {
    RecordingConversionWindow& form = fixture.Form();
    form.Convert();
    EXPECT_EQ(form.converted, std::vector<std::string>{"Converted 0 of 0"});
    EXPECT_EQ(form.titles.front(), "XRQ 100% Converted");
    EXPECT_EQ(fixture.dialogs.informed, std::vector<std::string>{kAllConverted});
}

TEST_F(ConvertRun, TheCopyTagsBoxDecidesWhetherTheOutputIsTagged) {
    const std::string source = fixture.Music("tagged.mp3");
    ASSERT_EQ(
        RunShell("ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=1 -metadata 'title=Tïtle' -c:a libmp3lame " +
                 ShellQuote(source) + " 2>&1")
            .status,
        0);
    RecordingConversionWindow& form = fixture.Form();
    form.show();
    fixture.AddSource(source);
    ToThisFolder(kOutputWma);
    QCheckBox* box = nullptr;
    // The window gives no direct access to the box, so it is looked up by its label; a changed
    // label stops the test at the assertion below.
    for (QCheckBox* each : form.findChildren<QCheckBox*>())
        if (each->text() == "Copy tags") box = each;
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isChecked());
    // Prints the title followed by a line end. The command is kept as text and run after each
    // conversion, on whatever file then has that name.
    const std::string title =
        "ffprobe -v error -show_entries format_tags=title -of csv=p=0 " + ShellQuote(fixture.Out("tagged.wma"));

    form.Convert();
    EXPECT_EQ(Capture(title), "Tïtle\n");

    // A click goes through the same signals as a user's, so this also covers the link from the box
    // to the window's state.
    box->click();
    EXPECT_FALSE(form.Shown().copyTags);
    std::filesystem::remove(fixture.Out("tagged.wma"));
    form.Convert();
    EXPECT_EQ(ProbeAudio(fixture.Out("tagged.wma")), "wmav2,44100,2");
    // A lone line end means the file was read and has no title; nothing at all would mean it could
    // not be read.
    EXPECT_EQ(Capture(title), "\n");
}

}  // namespace
}  // namespace kestrov::test

namespace kestrov::test {
namespace {

// The tag copy's check boxes, each row from a fresh window state, judged by
// exiftool (the ID3 version) and ffprobe (the picture), and kept in the settings.
TEST_F(ConvertRun, TheTagCheckBoxesChooseTheId3VersionAndThePictures) {
    // The source carries a title but no picture, and cover.jpg lies beside it in the same folder.
    // A picture in the output can therefore come from nowhere but that folder.
    const std::string source = fixture.Music("tagged.mp3");
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=1 -metadata title=Song -c:a libmp3lame " +
                       ShellQuote(source) + " && ffmpeg -nostdin -v error -y -f lavfi -i color=red:s=32x32 " +
                       "-frames:v 1 " + ShellQuote(fixture.Music("cover.jpg")) + " 2>&1")
                  .status,
              0);
    RecordingConversionWindow& form = fixture.Form();
    form.show();
    fixture.AddSource(source);
    ToThisFolder(kOutputMp3);
    std::map<std::string, QCheckBox*> boxes;
    for (QCheckBox* each : form.findChildren<QCheckBox*>()) boxes[each->text().toStdString()] = each;
    // The first row expects all three boxes unticked, and a missing label would otherwise put a
    // null pointer into the map when it is looked up.
    for (const char* name : {"ID3v2.3 tags", "Cover from the folder", "No pictures"})
        ASSERT_TRUE(boxes.count(name) && !boxes[name]->isChecked()) << name;

    struct Row {
        bool id3v23, folderArt, noArt;
        const char* tagGroup;
        const char* picture;
    };
    const Row rows[] = {
        {false, false, false, "[ID3v2_4]", ""},
        {true, true, false, "[ID3v2_3]", "mjpeg"},
        {false, true, true, "[ID3v2_4]", ""},  // no pictures wins; the folder cover cannot be ticked
    };
    const std::string output = fixture.Out("tagged.mp3");
    // The boxes keep their state from one row to the next, so each row clicks just those that
    // differ from what it wants.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.tagGroup) + row.picture);
        // Ticked as a user would, in the window's order; "No pictures" greys out the folder's cover.
        if (boxes["No pictures"]->isChecked() != row.noArt) boxes["No pictures"]->click();
        if (boxes["ID3v2.3 tags"]->isChecked() != row.id3v23) boxes["ID3v2.3 tags"]->click();
        // In the third row the box is greyed out by the time this line is reached, so it is passed
        // over although the row asks for the cover.
        if (boxes["Cover from the folder"]->isEnabled() && boxes["Cover from the folder"]->isChecked() != row.folderArt)
            boxes["Cover from the folder"]->click();
        EXPECT_EQ(boxes["Cover from the folder"]->isEnabled(), !row.noArt);
        std::filesystem::remove(output);
        form.Convert();
        EXPECT_EQ(ProbeAudio(output), "mp3,44100,2");
        // The tool puts the group in brackets before the tag, and "[ID3v2_4]" is nine characters
        // long, so the cut leaves the group alone.
        EXPECT_EQ(Capture("exiftool -G1 -s -Title " + ShellQuote(output)).substr(0, 9), row.tagGroup);
        // An embedded cover shows up as a video stream, a JPEG one with the codec mjpeg. Without a
        // picture there is no such stream and nothing is printed, not even a line end, which is
        // why the expected text gets one only when a picture is named.
        EXPECT_EQ(Capture("ffprobe -v error -select_streams v -show_entries stream=codec_name -of csv=p=0 " +
                          ShellQuote(output)),
                  row.picture + std::string(*row.picture ? "\n" : ""));
        // The choices are written on request here, and the settings read back must then hold 1 for
        // a ticked box and 0 for an unticked one.
        form.SaveChoices();
        EXPECT_EQ(ReadSettingNumber(setting::kConvId3v23), row.id3v23 ? 1u : 0u);
        EXPECT_EQ(ReadSettingNumber(setting::kConvNoArt), row.noArt ? 1u : 0u);
    }
}

}  // namespace
}  // namespace kestrov::test
