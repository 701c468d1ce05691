// The conversion controller without a display: the real engine on files made
// here, a stand-in view that records what it is told and answers for the user.
#include <QTimer>
#include <filesystem>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "app/desktop/ConversionController.h"
#include "app/desktop/SettingsStore.h"
#include "tests/app/desktop/ScratchHome.h"
#include "tests/support/Shell.h"

namespace kestrov::test {
namespace {

// The test's side of the conversation with the controller. Calls whose bodies are empty are not
// checked by these tests. The others append to lists or keep the latest value, so a test can
// compare both content and order after Convert() has returned. The list named ends gathers the
// calls that move the program between its stages, which lets one comparison cover the whole course
// of a run.
class RecordingView : public ConversionView {
public:
    void ShowFileBar(int) override {}
    void ShowTotalBar(int position) override { totalBar = position; }
    void ShowTitle(const std::string& title) override { titles.push_back(title); }
    // The caption is stored before the hook runs. The hook is called from inside the controller's
    // own call, so tests that want to interfere with a run post their action to the event loop
    // instead of acting here directly.
    void ShowConvertedCaption(const std::string& caption) override {
        converted.push_back(caption);
        if (onConverted) onConverted(caption);
    }
    void ShowWritingCaption(const std::string&) override {}
    void ShowTimeRemainingCaption(const std::string&) override {}
    void SelectRow(int row) override { selectedRows.push_back(row); }
    void ClearProblems() override { problems.clear(); }
    void AddProblemLine(const std::string& line) override { problems.push_back(line); }
    void ShowProblemReport() override { ends.push_back("report"); }
    void Inform(const std::string& text, BoxIcon) override { informed.push_back(text); }
    bool AskYesNo(const std::string& text, BoxIcon) override {
        asked.push_back(text);
        return true;
    }
    void OpenDownloadPage() override {}
    // The offers are replaced, not appended, so a test sees those of the latest call. They are
    // stored even when the answer is no.
    bool ConfirmOverwrites(const std::vector<OverwriteOffer>& given) override {
        offers = given;
        return confirm;
    }
    // A row without an entry in renames gets its own destination back, which stands for a user who
    // left the name as it was.
    std::string RenamedDestination(const std::string& destination, int row) override {
        const auto renamed = renames.find(row);
        return renamed != renames.end() ? renamed->second : destination;
    }
    void ShowProgressPanel() override { ends.push_back("progress"); }
    void ShowRunStopped() override { ends.push_back("stopped"); }
    void ReturnToSelector() override { ends.push_back("selector"); }
    void EndProgram() override { ends.push_back("end"); }

    bool confirm = true;
    std::map<int, std::string> renames;
    std::function<void(const std::string&)> onConverted;
    std::vector<OverwriteOffer> offers;
    std::vector<std::string> titles, converted, problems, informed, asked, ends;
    std::vector<int> selectedRows;
    // Stays at -1 until the controller reports a position, so a bar that was never moved cannot be
    // mistaken for one at 0.
    int totalBar = -1;
};

class ConversionControllerTest : public testing::Test {
protected:
    // The members are built before this body runs, so home already exists when the out folder is
    // made below its root.
    ConversionControllerTest() { std::filesystem::create_directories(Out()); }

    std::string Music(const std::string& name) const { return home.Music() + "/" + name; }
    // Without a name this is the folder itself, with a slash at its end.
    std::string Out(const std::string& name = "") const { return home.Root().string() + "/out/" + name; }

    // Makes a stereo 16-bit WAV of a sine tone with ffmpeg, which must be on the path. The source
    // filter gives 44100 Hz by default, which is where the rate in the expected probe texts comes
    // from. A failed ASSERT leaves only this helper, not the calling test.
    static void Tone(const std::string& path, double seconds) {
        // Lets a test name a file in a subfolder, such as other/song.wav, without making the
        // folder first.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        const std::string command =
            "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=" + std::to_string(seconds) +
            " -ac 2 -c:a pcm_s16le " + ShellQuote(path);
        ASSERT_EQ(RunShell(command).status, 0) << command;
    }
    // Gives codec, sample rate and channel count of the first audio stream as one line, for
    // example pcm_s16le,44100,2. The trailing newline and commas are cut off so that the text
    // compares exactly. Error output is thrown away, so a missing file shows up as a text that
    // does not match.
    static std::string Probe(const std::string& path) {
        std::string text = RunShell(
                               "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,"
                               "channels -of csv=p=0 " +
                               ShellQuote(path) + " 2>/dev/null")
                               .output;
        while (!text.empty() && (text.back() == '\n' || text.back() == ',')) text.pop_back();
        return text;
    }

    // "This Folder" out/ with the target.
    void ToOut(ConversionController& controller, std::uint8_t target = kOutputWav) {
        // Works on a copy of the current choices and hands the whole set back, so the choices not
        // named here keep their values.
        ConversionChoices choices = controller.Choices();
        choices.target = target;
        choices.toThisFolder = true;
        choices.folder = Out();
        controller.SetChoices(choices);
    }

    ScratchHome home;
    RecordingView view;
};

// A cancel outranks problems: the last case has both, and still ends as kCancelled with status 130
// and the cancel text. Its problem lines are kept all the same, as the final check in the loop
// shows.
TEST(RunOutcome, TellsTheEndItsWordsAndTheExitStatus) {
    struct Case {
        bool cancelled;
        std::vector<std::string> problems;
        RunOutcome::End end;
        std::string text;
        int status;
    };
    const std::vector<Case> cases = {
        {false, {}, RunOutcome::End::kAllConverted, "All files have now been converted.", 0},
        {false,
         {"Unable to read from 'a.wav'."},
         RunOutcome::End::kProblems,
         "All files have now been converted, however the following problems were encountered:",
         1},
        {true, {}, RunOutcome::End::kCancelled, "Conversion was cancelled.", 130},
        {true, {"Unable to read from 'a.wav'."}, RunOutcome::End::kCancelled, "Conversion was cancelled.", 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const RunOutcome outcome(c.cancelled, c.problems);
        EXPECT_EQ(outcome.Ending(), c.end);
        EXPECT_EQ(outcome.Text(), c.text);
        EXPECT_EQ(outcome.ExitStatus(), c.status);
        EXPECT_EQ(outcome.Problems(), c.problems);
    }
}

// Two rows with one destination: the later is offered for a new name; left
// as it is, it is not converted and the run ends with its line.
TEST_F(ConversionControllerTest, AClashIsOfferedAndRefusedUnlessRenamed) {
    Tone(Music("song.wav"), 0.4);
    Tone(Music("other/song.wav"), 0.2);
    // Both passes share one fixture, so what the first pass left behind has to be cleared before
    // the second.
    for (const bool renamed : {false, true}) {
        SCOPED_TRACE(renamed);
        // A song.wav left over from the first pass would be an existing destination for row 0 and
        // could add a second offer, while exactly one is expected below.
        std::filesystem::remove_all(Out());
        std::filesystem::create_directories(Out());
        view = RecordingView();
        // Rows count from 0, so 1 is other/song.wav, the later of the two.
        if (renamed) view.renames[1] = Out("song 2.wav");
        ConversionController controller(view);
        controller.AddRow(Music("song.wav"));
        controller.AddRow(Music("other/song.wav"));
        ToOut(controller);

        controller.Convert();

        // Only the later row is offered. Row 0 keeps out/song.wav and is converted in both passes.
        ASSERT_EQ(view.offers.size(), 1u);
        EXPECT_EQ(view.offers[0].destination, Out("song.wav"));
        EXPECT_EQ(view.offers[0].row, 1);
        EXPECT_TRUE(view.offers[0].clash);
        EXPECT_EQ(Probe(Out("song.wav")), "pcm_s16le,44100,2");
        // Ends the test here if there is no outcome, because the lines below dereference it.
        ASSERT_TRUE(controller.LastOutcome().has_value());
        if (renamed) {
            EXPECT_EQ(Probe(Out("song 2.wav")), "pcm_s16le,44100,2");
            EXPECT_EQ(controller.LastOutcome()->Ending(), RunOutcome::End::kAllConverted);
            EXPECT_EQ(view.informed, std::vector<std::string>{kAllConvertedText});
            EXPECT_EQ(view.ends, (std::vector<std::string>{"progress", "stopped", "end"}));
        } else {
            EXPECT_EQ(controller.LastOutcome()->Ending(), RunOutcome::End::kProblems);
            ASSERT_EQ(view.problems.size(), 1u);
            EXPECT_EQ(view.problems, controller.LastOutcome()->Problems());
            // rfind with position 0 can only match at the start, so this asks whether the line
            // begins with the given text. The reason after the colon is left open.
            EXPECT_EQ(view.problems[0].rfind("'" + Music("other/song.wav") + "' was not converted:", 0), 0u)
                << view.problems[0];
            EXPECT_TRUE(view.informed.empty());
            EXPECT_EQ(view.ends, (std::vector<std::string>{"progress", "stopped", "report", "selector"}));
        }
        EXPECT_EQ(view.titles.back(), kApplicationTitle);
        EXPECT_EQ(controller.ApplicationTitle(), kApplicationTitle);
        EXPECT_FALSE(controller.RunInProgress());
    }
}

// The destination exists on disk but no other row wants it, so the offer is not a clash. After a
// no, the run must not begin at all: the old file is untouched, no progress panel is shown and no
// outcome is recorded, which is different from a run that was cancelled.
TEST_F(ConversionControllerTest, DecliningTheOverwriteStartsNothing) {
    Tone(Music("song.wav"), 0.2);
    RunShell("echo old > " + ShellQuote(Out("song.wav")));
    view.confirm = false;
    ConversionController controller(view);
    controller.AddRow(Music("song.wav"));
    ToOut(controller);
    controller.Convert();
    ASSERT_EQ(view.offers.size(), 1u);
    EXPECT_FALSE(view.offers[0].clash);
    EXPECT_EQ(ReadWholeFile(Out("song.wav")), "old\n");
    EXPECT_TRUE(view.ends.empty());
    EXPECT_FALSE(controller.LastOutcome().has_value());
}

// A source that is not audio and a good one: the run ends with the line, the
// report and the way back to the selector; the good one converts.
TEST_F(ConversionControllerTest, ARunWithProblemsReportsThem) {
    Tone(Music("good.wav"), 0.3);
    // Writes 3000 letters x under a .wav name. The doubled backslash reaches the shell as \0,
    // which tr reads as the zero byte to replace.
    RunShell("head -c 3000 /dev/zero | tr '\\0' x > " + ShellQuote(Music("broken.wav")));
    ConversionController controller(view);
    controller.AddRow(Music("broken.wav"));
    controller.AddRow(Music("good.wav"));
    ToOut(controller);
    controller.Convert();

    EXPECT_EQ(view.problems, std::vector<std::string>{"Unable to read from '" + Music("broken.wav") + "'."});
    ASSERT_TRUE(controller.LastOutcome().has_value());
    EXPECT_EQ(controller.LastOutcome()->Ending(), RunOutcome::End::kProblems);
    EXPECT_EQ(controller.LastOutcome()->ExitStatus(), 1);
    EXPECT_EQ(Probe(Out("good.wav")), "pcm_s16le,44100,2");
    EXPECT_FALSE(std::filesystem::exists(Out("broken.wav")));
    // The caption counts successes: the broken row leaves it at 1 of 2 although the run has gone
    // through both.
    EXPECT_EQ(view.converted.back(), "Converted 1 of 2");
    EXPECT_EQ(view.totalBar, 259);
    EXPECT_EQ(view.ends, (std::vector<std::string>{"progress", "stopped", "report", "selector"}));
}

// Cancelled during the first row: asked once, the existing destination kept,
// the second row never started; a later run after ForgetCancelRequest converts.
TEST_F(ConversionControllerTest, ACancelledRunKeepsTheDestinationAndSaysSo) {
    // Thirty seconds of sound keep the encoder busy long enough for the cancel to arrive while
    // this row is still in work.
    Tone(Music("long.wav"), 30.0);
    Tone(Music("next.wav"), 0.2);
    RunShell("echo existing > " + ShellQuote(Out("long.mp3")));
    ConversionController controller(view);
    controller.AddRow(Music("long.wav"));
    controller.AddRow(Music("next.wav"));
    ToOut(controller, kOutputMp3);  // slow enough to be cancelled
    ConversionChoices oneAtATime = controller.Choices();
    oneAtATime.filesAtOnce = 1;  // so that the second row waits for the first
    controller.SetChoices(oneAtATime);
    // Convert() handles events while it runs, so a timer of 0 ms fires during the run but only
    // after this caption call has returned. Waiting for the caption with 0 places the cancel
    // before either row has finished.
    view.onConverted = [&](const std::string& caption) {
        if (caption == "Converted 0 of 2") QTimer::singleShot(0, [&] { controller.AskToCancel(); });
    };
    controller.Convert();

    EXPECT_EQ(view.asked, std::vector<std::string>{"Cancel Conversion and Quit?"});
    ASSERT_TRUE(controller.LastOutcome().has_value());
    EXPECT_EQ(controller.LastOutcome()->Ending(), RunOutcome::End::kCancelled);
    EXPECT_EQ(controller.LastOutcome()->ExitStatus(), 130);
    // The cancel text is given in a box and the program returns to the selector. The view's yes to
    // the question therefore does not lead to EndProgram here.
    EXPECT_EQ(view.informed, std::vector<std::string>{kRunCancelledText});
    EXPECT_EQ(view.ends, (std::vector<std::string>{"progress", "stopped", "selector"}));
    EXPECT_EQ(ReadWholeFile(Out("long.mp3")), "existing\n");
    EXPECT_FALSE(std::filesystem::exists(Out("next.mp3")));

    // Shown anew, the next run is not cancelled.
    view.onConverted = nullptr;
    // These lists only grow, so they are emptied to leave just the second run's entries for the
    // checks below.
    view.ends.clear();
    view.informed.clear();
    std::filesystem::remove(Out("long.mp3"));
    controller.ForgetCancelRequest();
    controller.Convert();
    EXPECT_EQ(view.informed, std::vector<std::string>{kAllConvertedText});
    EXPECT_EQ(Probe(Out("next.mp3")), "mp3,44100,2");
}

// An album cut short by a cancel is named under the cancel text, so the
// user knows the next run gives it its album gain.
TEST_F(ConversionControllerTest, ACancelledAlbumIsNamedUnderTheCancel) {
    // Both files lie in the same folder and form one album. The short one is added first so that
    // it is finished when the cancel comes, which leaves the album with one converted track and
    // one missing.
    Tone(Music("long.wav"), 30.0);
    Tone(Music("next.wav"), 0.2);
    ConversionController controller(view);
    controller.AddRow(Music("next.wav"));  // converted, then the cancel comes
    controller.AddRow(Music("long.wav"));
    ToOut(controller, kOutputMp3);
    ConversionChoices choices = controller.Choices();
    choices.filesAtOnce = 1;
    choices.loudness = kLoudnessTags;
    controller.SetChoices(choices);
    // Waits for the caption with 1, unlike the test above, because an album counts as cut short
    // only after part of it has been converted.
    view.onConverted = [&](const std::string& caption) {
        if (caption == "Converted 1 of 2") QTimer::singleShot(0, [&] { controller.AskToCancel(); });
    };
    controller.Convert();

    ASSERT_EQ(view.informed.size(), 1u);
    // The box must begin with the plain cancel text, and the album notice follows it in the same
    // box. The album is named by its folder, which is what Music("") gives.
    EXPECT_EQ(view.informed[0].rfind(kRunCancelledText, 0), 0u) << view.informed[0];
    EXPECT_NE(view.informed[0].find("was not given its album gain"), std::string::npos) << view.informed[0];
    EXPECT_NE(view.informed[0].find(Music("")), std::string::npos) << view.informed[0];
}

// A program end asked for during a run cancels it and ends the program
// without a box; asked for between runs, it ends at once.
TEST_F(ConversionControllerTest, AProgramEndDuringARunEndsWithoutAWord) {
    Tone(Music("long.wav"), 30.0);
    ConversionController controller(view);
    // No run is going on, so the view is told to end at once, without the progress or stopped
    // calls. The recording view merely notes it, which is why the same controller can be used
    // again below.
    controller.RequestProgramEnd();
    EXPECT_EQ(view.ends, std::vector<std::string>{"end"});
    view.ends.clear();

    controller.AddRow(Music("long.wav"));
    ToOut(controller, kOutputMp3);  // slow enough to be cancelled
    // Posts a request for whichever caption arrives, so the program end may be asked for more than
    // once. The expected list still holds a single end.
    view.onConverted = [&](const std::string&) { QTimer::singleShot(0, [&] { controller.RequestProgramEnd(); }); };
    controller.Convert();
    EXPECT_TRUE(view.asked.empty());
    EXPECT_TRUE(view.informed.empty());
    // After a cancel by the user the last step is the selector; here it is the end of the program.
    EXPECT_EQ(view.ends, (std::vector<std::string>{"progress", "stopped", "end"}));
    EXPECT_EQ(controller.LastOutcome()->Ending(), RunOutcome::End::kCancelled);
    EXPECT_FALSE(std::filesystem::exists(Out("long.mp3")));
}

// "This Folder" inside a marked folder, named through a link: what the
// folder's expansion brought in from there is an earlier output and is not
// planned; a file marked alone there is converted.
TEST_F(ConversionControllerTest, AFileBelowThisFolderIsNotPlanned) {
    Tone(Music("a.wav"), 0.3);
    Tone(Music("_mp3/old.wav"), 0.2);
    Tone(Music("_mp3/alone.wav"), 0.2);
    const std::string link = home.Root().string() + "/to-mp3";
    // The target folder is named through the link while the rows carry the real path. A plain
    // comparison of the two texts would find nothing in common, so the test fails unless the link
    // is resolved.
    std::filesystem::create_directory_symlink(Music("_mp3"), link);
    ConversionController controller(view);
    // The second argument is the marked folder whose expansion brought the row in. The third row
    // is added without it and so counts as marked by itself, which is the sole difference between
    // old.wav and alone.wav.
    controller.AddRow(Music("a.wav"), Music(""));
    controller.AddRow(Music("_mp3/old.wav"), Music(""));
    controller.AddRow(Music("_mp3/alone.wav"));
    ConversionChoices choices = controller.Choices();
    choices.target = kOutputMp3;
    choices.toThisFolder = true;
    choices.folder = link + "/";
    controller.SetChoices(choices);

    controller.Convert();

    EXPECT_TRUE(view.offers.empty());
    EXPECT_TRUE(view.problems.empty());
    // The row that is not planned is missing from the total as well: three rows, but 2 of 2.
    EXPECT_EQ(view.converted.back(), "Converted 2 of 2");
    // Selection uses the row's place in the list, not its place in the plan, so skipping row 1
    // gives 0 and 2. The skipped row also stays in the list, as the last check shows.
    EXPECT_EQ(view.selectedRows, (std::vector<int>{0, 2}));
    EXPECT_EQ(Probe(Music("_mp3/a.mp3")), "mp3,44100,2");
    EXPECT_EQ(Probe(Music("_mp3/alone.mp3")), "mp3,44100,2");
    EXPECT_FALSE(std::filesystem::exists(Music("_mp3/old.mp3")));
    EXPECT_EQ(controller.RowCount(), 3);
}

// The stored choices as the controller reads them, and written back.
TEST_F(ConversionControllerTest, ChoicesComeFromTheSettingsAndGoBack) {
    // The settings are written before the controller is built, since it is expected to hold them
    // from the start.
    WriteSettingNumber(setting::kConvTo, 2);
    WriteSettingNumber(setting::kConvToLocOpt, 1);
    // The single byte e9 at the end is not valid UTF-8. It has to come through reading, building a
    // destination and saving unchanged, because a folder name on Linux is just bytes.
    WriteSettingText(setting::kConvToFolder, "/srv/caf\xe9");
    WriteSettingNumber(setting::kConvMp3Freq, 4);  // past the list: no row
    WriteSettingNumber(setting::kConvMp3Bit, 0);   // none stored: the default row
    WriteSettingNumber(setting::kConvMono, 1);
    WriteSettingNumber(setting::kConvWmaQual, 7);
    {
        // The inner scope ends the controller's life before the settings are read back, so the
        // checks below see what is in the store and not what the object holds.
        ConversionController controller(view);
        const ConversionChoices& choices = controller.Choices();
        EXPECT_EQ(choices.target, kOutputWma);
        EXPECT_TRUE(choices.toThisFolder);
        EXPECT_EQ(choices.folder, "/srv/caf\xe9");
        EXPECT_EQ(choices.mp3RateRow, -1);
        EXPECT_EQ(choices.mp3BitrateRow, 2);
        EXPECT_TRUE(choices.mono);
        EXPECT_EQ(choices.wmaQualityRow, 7);
        EXPECT_EQ(controller.DestinationFor("/music/a.wav"), "/srv/caf\xe9/a.wma");
        controller.SaveChoices();
    }
    // These two settings are stored as row plus one, with 0 for no row. The stored 4 became row -1
    // and goes back as 0; the stored 0 became the default row 2 and goes back as 3. The WMA
    // quality is not shifted: 7 was read as row 7.
    EXPECT_EQ(ReadSettingNumber(setting::kConvMp3Freq), 0u);
    EXPECT_EQ(ReadSettingNumber(setting::kConvMp3Bit), 3u);
    EXPECT_EQ(ReadSettingText(setting::kConvToFolder), "/srv/caf\xe9");
    EXPECT_EQ(std::filesystem::file_size(WaveFormatFilePath()), kWaveFormatBufferSize);
}

}  // namespace
}  // namespace kestrov::test
