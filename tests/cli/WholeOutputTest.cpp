// kestrov-convert's outputs are whole or absent: clashing destinations,
// destinations that appear during the run, signals, kill -9, full disks,
// two runs at once and long names; every output checked by ffmpeg.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/cli/CliFixtures.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"
#include "tests/wma/WmaFixtures.h"

namespace kestrov {
namespace {

using test::ShellQuote;
using ::testing::HasSubstr;

using test::merged::Convert;
using test::merged::Shell;

// A tone of the given length; codec as ffmpeg names it.
void Tone(const std::string& path, double seconds, const std::string& codec = "pcm_s16le", int frequency = 600) {
    // std::to_string writes a double with six decimals, so 240.0 reaches ffmpeg as
    // "duration=240.000000". Two channels at 44100 Hz match the format Seconds() counts in, and -y
    // lets a path be written again.
    const auto r = Shell("ffmpeg -nostdin -v error -y -f lavfi -i 'sine=frequency=" + std::to_string(frequency) +
                         ":sample_rate=44100:duration=" + std::to_string(seconds) + "' -ac 2 -c:a " + codec + " " +
                         ShellQuote(path));
    // A failed ASSERT returns from this helper, not from the test that called it; the test is
    // marked failed and goes on with its next line.
    ASSERT_EQ(r.status, 0) << r.output;
}

// Seconds of audio as ffmpeg decodes the file; -1 when it cannot.
double Seconds(const std::string& path) {
    // Whatever the file holds, it is decoded to 16-bit stereo at 44100 Hz and the bytes are
    // counted, so the length comes from the audio itself and not from a duration written in a
    // header.
    const auto r = Shell("ffmpeg -nostdin -v error -i " + ShellQuote(path) +
                         " -f s16le -ac 2 -ar 44100 -acodec pcm_s16le - 2>/dev/null | wc -c");
    if (r.status != 0 || r.output.empty()) return -1;
    // Two channels of two bytes make 4 bytes a frame, so 176400 bytes are one second and 882000
    // bytes are 5.0. stod stops at the newline wc prints.
    return std::stod(r.output) / (4.0 * 44100);
}

std::string Sha256(const std::string& path) {
    // Read from standard input, so the printed line holds the sum without the file's path, and two
    // sums compare as plain strings.
    return Shell("sha256sum < " + ShellQuote(path)).output;
}

using test::ReadAll;

// Our temporary files anywhere under folder.
std::vector<std::string> Leftovers(const std::string& folder) {
    std::vector<std::string> found;
    // The walk goes down into subfolders, and "KVT" counts anywhere in a name. A test must
    // therefore not use those letters in its own file names.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename().string().find("KVT") != std::string::npos) found.push_back(entry.path());
    return found;
}

// kestrov-convert in the background, its output in a file.
class Background {
public:
    // The run starts in the constructor; the program comes first in the word list, then the
    // arguments as separate words. No quoting is needed here, unlike the strings given to
    // Convert().
    Background(const std::vector<std::string>& arguments, const std::string& outputFile) {
        std::vector<std::string> words = {KESTROV_CONVERT};
        words.insert(words.end(), arguments.begin(), arguments.end());
        pid_ = test::Spawn(std::move(words), outputFile);
    }
    ~Background() {
        // A test that leaves early through a failed ASSERT must not leave a converter writing into
        // a folder that is being removed. After a successful Wait() pid_ is -1 and nothing is
        // killed.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            // Reaps the killed child, so it has ended before the fixture's folder is destroyed.
            Wait();
        }
    }
    // Call it before Wait(): afterwards pid_ is -1, which kill() takes as every process the caller
    // may signal.
    void Signal(int signal) const { ::kill(pid_, signal); }
    // The exit status, or 128 + the signal that ended it.
    int Wait() {
        int status = 0;
        // A second call, or one after a failed start, gives -1 instead of waiting for some other
        // child.
        if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
        // Once reaped, the number may belong to a new process, so it is forgotten here and the
        // destructor leaves it alone.
        pid_ = -1;
        // A run ended by SIGKILL, signal 9, gives 137. A run that exits with 130 by itself and one
        // killed by SIGINT give the same number, so a test that must tell them apart also reads
        // the log.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
};

// True once a temporary file of a run is in folder (the row is being written).
bool WaitForTemporaryFile(const std::string& folder) {
    // 2000 rounds of 5 ms give the run at least ten seconds to begin writing; after that the
    // caller's ASSERT fails instead of hanging.
    for (int i = 0; i < 2000; ++i) {
        if (!Leftovers(folder).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class WholeOutput : public ::testing::Test {
protected:
    test::TestFolder folder;
};

// Each case gives its sources different lengths, so the length of an output tells which source it
// was made from. A swapped pair of names would fail even though both files exist.
TEST_F(WholeOutput, ClashingDestinationsAreNumberedAndNoSourceIsReplaced) {
    struct File {
        std::string name;
        double seconds;
        std::string codec;
    };
    struct Case {
        std::string what;
        std::vector<File> sources;
        std::string arguments;                                // <in> and <out> stand for the folders
        std::vector<std::pair<std::string, double>> outputs;  // under <in> or <out>
        std::string note;
    };
    // In the first case song.wav and song.wma both want song.mp3: the first keeps the name and the
    // second gets "song (2).mp3". In the last, take.mp3 wants take.wav, which is itself a source,
    // so it is numbered even with --overwrite, and take.wav is left as its own destination.
    const std::vector<Case> cases = {
        {"one folder, two extensions",
         {{"in/song.wav", 5.0, "pcm_s16le"}, {"in/song.wma", 1.0, "wmav2"}},
         "-t mp3 <in>",
         {{"in/song.mp3", 5.0}, {"in/song (2).mp3", 1.0}},
         "'<in>/song.wma' converts to '<in>/song (2).mp3'"},
        {"two folders into one output folder",
         {{"in/d1/01.wav", 2.0, "pcm_s16le"}, {"in/d2/01.wav", 1.0, "pcm_s16le"}},
         "-t wav -o <out> <in>/d1 <in>/d2",
         {{"out/01.wav", 2.0}, {"out/01 (2).wav", 1.0}},
         "'<in>/d2/01.wav' converts to '<out>/01 (2).wav'"},
        {"a destination that is another source, with --overwrite",
         {{"in/take.mp3", 1.0, "libmp3lame"}, {"in/take.wav", 3.0, "pcm_s16le"}},
         "--overwrite -t wav <in>",
         {{"in/take.wav", 3.0}, {"in/take (2).wav", 1.0}},
         "Skipped '<in>/take.wav': it is its own source."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TestFolder root;
        // Replaces each placeholder wherever it stands, searching from the start again after each
        // replacement. The loop ends because the inserted path does not contain the placeholder.
        auto expand = [&](std::string text) {
            for (const auto& [key, value] : {std::pair<std::string, std::string>{"<in>", root / "in"},
                                             std::pair<std::string, std::string>{"<out>", root / "out"}})
                for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
            return text;
        };
        // Sums of the sources taken before the run, compared afterwards to show that no conversion
        // wrote over one.
        std::vector<std::pair<std::string, std::string>> sums;
        for (const File& file : c.sources) {
            // Sources may lie in subfolders such as in/d1, and ffmpeg does not create folders for
            // its output.
            std::filesystem::create_directories(std::filesystem::path(root / file.name).parent_path());
            Tone(root / file.name, file.seconds, file.codec);
            sums.emplace_back(root / file.name, Sha256(root / file.name));
        }
        const auto r = Convert(expand(c.arguments));
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_THAT(r.output, HasSubstr(expand(c.note)));
        // The margin leaves room for the padding of lossy codecs: an MP3 frame of 1152 samples
        // lasts about 26 ms at 44100 Hz, so two frames still fit in 0.06.
        for (const auto& [name, seconds] : c.outputs) EXPECT_NEAR(Seconds(root / name), seconds, 0.06) << name;
        for (const auto& [path, sum] : sums) EXPECT_EQ(Sha256(path), sum) << "source changed: " << path;
        EXPECT_THAT(Leftovers(root.Path()), ::testing::IsEmpty());
    }
}

TEST_F(WholeOutput, ADestinationThatAppearsDuringTheRunIsKept) {
    const std::string in = folder.MakeFolder("in");
    const std::string out = folder.MakeFolder("out");
    // Four minutes of audio keep the converter busy long enough for the test to act while the
    // output is still being written.
    Tone(in + "/long.wav", 240.0);
    Background run({"-t", "mp3", "-o", out, in + "/long.wav"}, folder / "log");
    // The temporary file shows that the row has started, so the destination was still free when
    // the run looked at it. Writing long.mp3 before this point would test the skipping of existing
    // files instead.
    ASSERT_TRUE(WaitForTemporaryFile(out));
    std::ofstream(out + "/long.mp3") << "another program's file";
    // The one row failed, so the run ends with 1 although the audio itself could be converted.
    EXPECT_EQ(run.Wait(), 1);
    EXPECT_EQ(ReadAll(out + "/long.mp3"), "another program's file");
    EXPECT_THAT(ReadAll(folder / "log"),
                HasSubstr("'" + out + "/long.mp3' was not replaced: it appeared during the conversion."));
    EXPECT_THAT(Leftovers(out), ::testing::IsEmpty());
}

TEST_F(WholeOutput, SignalsCancelAndLeaveTheDestinationAsItWas) {
    const std::string in = folder.MakeFolder("in");
    Tone(in + "/long.wav", 240.0);
    // Each signal gets a folder named after its number, so neither an old destination nor a
    // leftover of one round can affect the next.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const std::string out = folder.MakeFolder("out" + std::to_string(signal));
        // With --overwrite this file is due to be replaced, so finding its text again shows that
        // the replacement waits for a complete output.
        std::ofstream(out + "/long.mp3") << "the conversion of yesterday";
        Background run({"--overwrite", "-t", "mp3", "-o", out, in + "/long.wav"}, folder / "log");
        ASSERT_TRUE(WaitForTemporaryFile(out));
        run.Signal(signal);
        // The three signals share one exit status. A run simply killed by SIGTERM would give 143
        // and by SIGHUP 129; for SIGINT the number would also be 130, and there the message in the
        // log shows that the run ended in order.
        EXPECT_EQ(run.Wait(), 130);
        EXPECT_THAT(ReadAll(folder / "log"), HasSubstr("Conversion was cancelled."));
        EXPECT_EQ(ReadAll(out + "/long.mp3"), "the conversion of yesterday");
        EXPECT_THAT(Leftovers(out), ::testing::IsEmpty());
    }
}

TEST_F(WholeOutput, KilledRunLeavesNoPartialFileAndTheNextRunCleansUp) {
    const std::string in = folder.MakeFolder("in");
    const std::string out = folder.MakeFolder("out");
    Tone(in + "/a.wav", 1.0);
    // The long file stands in the middle: one output is finished, one is caught half written and
    // one has not begun when the kill comes.
    Tone(in + "/b.wav", 240.0);
    Tone(in + "/c.wav", 2.0);
    {
        // One at a time: a.mp3 is done, b.mp3 is being written, c.mp3 not begun.
        Background run({"-j", "1", "-t", "mp3", "-o", out, in}, folder / "log");
        // Waits for a.mp3 under its final name first. Otherwise the temporary file found next
        // could be that of a.wav, and the kill would come too early.
        for (int i = 0; i < 2000 && !std::filesystem::exists(out + "/a.mp3"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(WaitForTemporaryFile(out));
        // SIGKILL cannot be caught, so the run has no chance to tidy up, unlike with the signals
        // that cancel.
        run.Signal(SIGKILL);
        EXPECT_EQ(run.Wait(), 128 + SIGKILL);
    }
    EXPECT_FALSE(std::filesystem::exists(out + "/b.mp3")) << "no partial file under the destination's name";
    // Exactly one temporary file, that of b.wav, which the next run has to find and remove.
    EXPECT_THAT(Leftovers(out), ::testing::SizeIs(1));

    // No --overwrite: a.mp3 stays as it is, while b and c are converted because their destination
    // names are still free.
    const auto r = Convert("-t mp3 -o " + ShellQuote(out) + " " + ShellQuote(in));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NEAR(Seconds(out + "/a.mp3"), 1.0, 0.06);
    EXPECT_NEAR(Seconds(out + "/b.mp3"), 240.0, 0.06);
    EXPECT_NEAR(Seconds(out + "/c.mp3"), 2.0, 0.06);
    EXPECT_THAT(Leftovers(out), ::testing::IsEmpty());
}

TEST_F(WholeOutput, TwoRunsIntoOneFolderAtOnceGiveWholeFiles) {
    const std::string in = folder.MakeFolder("in");
    const std::string out = folder.MakeFolder("out");
    // Different lengths for the three files, so an output holding another source's audio, or a
    // part of its own, is noticed.
    const double lengths[] = {20.0, 3.0, 12.0};
    for (int i = 0; i < 3; ++i) Tone(in + "/t" + std::to_string(i) + ".wav", lengths[i], "pcm_s16le", 300 + 200 * i);
    Background first({"-t", "wav", "--wave-format", "pcm:44100:2:16", "-o", out, in}, folder / "log1");
    Background second({"-t", "wav", "-o", out, in}, folder / "log2");
    const int status1 = first.Wait();
    const int status2 = second.Wait();
    // Either run may end with 0 or 1: a row can fail because the other run put its file there
    // first. What counts is the state of the folder afterwards.
    EXPECT_LE(status1, 1) << ReadAll(folder / "log1");
    EXPECT_LE(status2, 1) << ReadAll(folder / "log2");
    for (int i = 0; i < 3; ++i) {
        const std::string output = out + "/t" + std::to_string(i) + ".wav";
        // The output is uncompressed, so the margin can be tight: 0.001 s is about 44 frames. Two
        // runs writing into the same file, or a file cut short, would show here.
        EXPECT_NEAR(Seconds(output), lengths[i], 0.001) << "whole, from one run: " << output;
    }
    EXPECT_THAT(Leftovers(out), ::testing::IsEmpty());
}

TEST_F(WholeOutput, NameOf255BytesIsReplaced) {
    // 251 bytes and the four of ".wav" make 255, the longest file name usual Linux file systems
    // take. A temporary name made by adding to the destination's name would not fit.
    const std::string stem(251, 'n');
    Tone(folder / (stem + ".mp3"), 1.5, "libmp3lame");
    std::ofstream(folder / (stem + ".wav")) << "old";
    const auto r = Convert("--overwrite -t wav " + ShellQuote(folder / (stem + ".mp3")));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NEAR(Seconds(folder / (stem + ".wav")), 1.5, 0.06);
    EXPECT_THAT(Leftovers(folder.Path()), ::testing::IsEmpty());

    // Numbered past the longest name a folder takes: refused before it converts.
    const std::string other = folder.MakeFolder("other");
    Tone(other + "/" + stem + ".wav", 0.5);
    // Both sources want the same MP3 name. The second would be numbered, and " (2)" brings the
    // name to 251 + 4 + 4 = 259 bytes, past the limit of 255.
    const auto numbered = Convert("-t mp3 -o " + ShellQuote(folder.Path()) + " " +
                                  ShellQuote(folder / (stem + ".wav")) + " " + ShellQuote(other + "/" + stem + ".wav"));
    EXPECT_EQ(numbered.status, 1) << numbered.output;
    EXPECT_THAT(numbered.output, HasSubstr("Path too long to write '" + folder / (stem + " (2).mp3") + "'."));
    // Still the 1.5 s file from the start of the test; the refused source lasts 0.5 s, so its
    // audio cannot pass for it.
    EXPECT_NEAR(Seconds(folder / (stem + ".mp3")), 1.5, 0.1);
}

TEST_F(WholeOutput, ProtectedSourceNeverReplacesAGoodDestination) {
    Tone(folder / "song.wma", 1.0, "wmav2");
    // Turns a WMA file ffmpeg has just written into one the converter treats as protected, by
    // adding a content encryption object to its header.
    test::WriteBytes(folder / "song.wma",
                     test::WithHeaderObject(test::ReadBytes(folder / "song.wma"), test::kContentEncryptionGuid,
                                            std::vector<std::uint8_t>(20, 3)));
    // A real MP3 is made by the converter under another name and then moved to where song.wma
    // converts to, so the destination at stake is a valid file.
    Tone(folder / "good.wav", 1.0);
    ASSERT_EQ(Convert("-t mp3 " + ShellQuote(folder / "good.wav")).status, 0);
    std::filesystem::rename(folder / "good.mp3", folder / "song.mp3");
    const std::string before = Sha256(folder / "song.mp3");
    // --overwrite takes away the protection an existing destination has, so here the refusal of
    // the source alone must keep song.mp3.
    const auto r = Convert("--overwrite -t mp3 " + ShellQuote(folder / "song.wma"));
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.output, HasSubstr("Protected WMA file cannot convert '" + folder / "song.mp3" + "'."));
    EXPECT_THAT(r.output, ::testing::Not(HasSubstr("Converted 1 of 1")));
    EXPECT_EQ(Sha256(folder / "song.mp3"), before);
    EXPECT_THAT(Leftovers(folder.Path()), ::testing::IsEmpty());
}

// A small file system per target: the short source fits and converts, the
// long one fails with its line and leaves nothing, an existing file stays.
TEST_F(WholeOutput, FullDiskPerTargetLeavesWholeFilesOrNone) {
    const std::string in = folder.MakeFolder("in");
    Tone(in + "/short.wav", 0.2);
    // As WAV, 30 s take about 5.3 MB against a disk of 160 KiB, while the 0.2 s of the short file
    // need about 35 KB.
    Tone(in + "/long.wav", 30.0);
    for (const char* target : {"wav", "mp3", "wma"}) {
        SCOPED_TRACE(target);
        const std::string out = folder.MakeFolder(std::string("out-") + target);
        if (::mount("tmpfs", out.c_str(), "tmpfs", 0, "size=160k") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here";
        const std::string kept = out + "/long." + target;
        // Stands at the destination of long.wav, so the failing row is one that was allowed to
        // replace an existing file.
        std::ofstream(kept) << "kept";
        // One at a time: the short file is whole before the long one fills the disk.
        const std::string report = folder / (std::string("report-") + target + ".jsonl");
        // The report is written to the fixture's folder, outside the small file system, so the
        // full disk cannot cut it short.
        const auto r =
            Convert(std::string("-j 1 --overwrite -t ") + target + " --report " + ShellQuote(report) + " -o " +
                    ShellQuote(out) + " " + ShellQuote(in + "/short.wav") + " " + ShellQuote(in + "/long.wav"));
        // The checks from here to the unmount are EXPECTs: a failure does not leave the loop, and
        // the small file system is still unmounted.
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_THAT(r.output, HasSubstr("Unable to write to '" + kept + "': no space left on the device."));
        // The report says why, for a program to act on.
        const std::string reasons =
            "import json, sys\nfor line in open(sys.argv[1]): print(json.loads(line)['reason'])";
        // One line for each row, in the order of the sources. Python prints a JSON null as None,
        // which is the reason of the row that succeeded.
        EXPECT_EQ(Shell("python3 -c " + ShellQuote(reasons) + " " + ShellQuote(report)).output, "None\nno_space\n");
        EXPECT_THAT(r.output, ::testing::Not(HasSubstr("Converted 2 of 2")));
        EXPECT_THAT(r.output, HasSubstr("\n1 converted, 1 failed; the following problems were encountered:\n"));
        EXPECT_THAT(r.output, ::testing::Not(HasSubstr("All files have now been converted")));
        // Whole: none of the source is missing (a WMA file may run up to two encoder frames longer).
        const double seconds = Seconds(out + "/short." + target);
        EXPECT_GT(seconds, 0.19);
        EXPECT_LT(seconds, 0.3);
        EXPECT_EQ(ReadAll(kept), "kept");
        EXPECT_THAT(Leftovers(out), ::testing::IsEmpty());
        ::umount(out.c_str());
    }
}

TEST_F(WholeOutput, FolderProblemsNameTheFolder) {
    const std::string source = folder / "a.wav";
    Tone(source, 0.2);
    // A regular file in the middle of the path makes creating "sub" fail even for root, whom
    // folder permissions would not stop.
    folder.WriteFile("plain-file", "x");
    auto r = Convert("-t mp3 -o " + ShellQuote(folder / "plain-file/sub") + " " + ShellQuote(source));
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.output, HasSubstr("Unable to create the folder '" + folder / "plain-file/sub" + "'."));

    // A folder under the destination's name is no file to replace.
    const std::string taken = folder.MakeFolder("taken/a.mp3");
    r = Convert("--overwrite -t mp3 -o " + ShellQuote(folder / "taken") + " " + ShellQuote(source));
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.output, HasSubstr("Unable to write to '" + taken + "': it is a folder."));
    // --overwrite must not remove or rename the folder to make room for the file.
    EXPECT_TRUE(std::filesystem::is_directory(taken));
    EXPECT_THAT(Leftovers(folder / "taken"), ::testing::IsEmpty());

    // A destination folder that goes away before its row.
    const std::string out = folder.MakeFolder("ro");
    // A read-only mount refuses writes from root as well; a folder with mode 555 would not, and
    // the test may run as root.
    if (::mount("tmpfs", out.c_str(), "tmpfs", MS_RDONLY, "size=16k") != 0) GTEST_SKIP() << "no tmpfs";
    r = Convert("-t mp3 -o " + ShellQuote(out) + " " + ShellQuote(source));
    ::umount(out.c_str());
    // Checked after the unmount, so that no failing check can leave the mount behind.
    EXPECT_EQ(r.status, 1);
    // Found in the plan, before the row starts.
    EXPECT_THAT(r.output, HasSubstr("Unable to write to the folder '" + out + "/': read-only file system."));
}

// A destination its user may write in a folder that takes no new file: the
// complete file is copied in place, and only when the disk holds all of it.
// Another user's file in a shared folder is never touched, writable or not.
TEST_F(WholeOutput, DestinationInAFolderWithoutNewFilesIsReplacedInPlaceOnlyWhenItFits) {
    // Mounting, changing owners and switching the user need root, and setpriv must be installed;
    // without them the test is skipped rather than failed.
    if (::geteuid() != 0 || Shell("command -v setpriv").status != 0)
        GTEST_SKIP() << "needs root to run as another user";
    struct Case {
        std::string what;
        std::string tmpfsSize;
        double oldSeconds;
        double newSeconds;
        bool replaced;
        // The defaults describe the first three cases: mode 555 refuses new files to "nobody", who
        // still owns the destination and may write to it through 640.
        std::string folderMode = "555";
        std::string owner = "nobody";  // of the destination
        std::string fileMode = "640";
    };
    // In the last case mode 666 would let "nobody" write to the file, but it belongs to root in a
    // folder with the sticky bit, so the refusal must come from the ownership and not from the
    // file's mode.
    const std::vector<Case> cases = {
        {"a longer file with room", "1m", 1.0, 20.0, true},
        {"a shorter file", "1m", 20.0, 1.0, true},
        {"a disk too full for the new file", "300k", 1.0, 20.0, false},
        {"another user's file in a shared folder", "1m", 1.0, 2.0, false, "1777", "root", "666"},
    };
    ::chmod(folder.Path().c_str(), 0755);
    // The run needs a place for temporary files that its user may write to, since the destination
    // folder takes none.
    const std::string temporary = folder.MakeFolder("tmp");
    ASSERT_EQ(Shell("chown nobody " + ShellQuote(temporary)).status, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = folder / "new.wav";
        Tone(source, c.newSeconds);
        const std::string out = folder.MakeFolder("out");
        if (::mount("tmpfs", out.c_str(), "tmpfs", 0, ("size=" + c.tmpfsSize).c_str()) != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here";
        const std::string destination = out + "/new.mp3";
        Tone(destination, c.oldSeconds, "libmp3lame");
        // Done after the mount, because the mode has to land on the root of the mounted file
        // system and not on the folder hidden below it. Root can still write there, so the old
        // destination was made first without trouble.
        ASSERT_EQ(Shell("chown " + c.owner + " " + ShellQuote(destination) + " && chmod " + c.fileMode + " " +
                        ShellQuote(destination) + " && chmod " + c.folderMode + " " + ShellQuote(out))
                      .status,
                  0);
        const std::string before = Sha256(destination);
        // Changes user, group and supplementary groups together, so no right left over from root
        // lets the converter write where "nobody" could not.
        const auto r = Shell("TMPDIR=" + ShellQuote(temporary) +
                             " setpriv --reuid=nobody --regid=nogroup --clear-groups " + ShellQuote(KESTROV_CONVERT) +
                             " --overwrite -t mp3 -o " + ShellQuote(out) + " " + ShellQuote(source) + " </dev/null");
        if (c.replaced) {
            EXPECT_EQ(r.status, 0) << r.output;
            EXPECT_NEAR(Seconds(destination), c.newSeconds, 0.1);
            struct stat info {};
            ASSERT_EQ(::stat(destination.c_str(), &info), 0);
            // Writing into the existing file keeps its mode, while a new file moved over it would
            // bring its own. The text is read as octal: "640" gives 0640.
            EXPECT_EQ(info.st_mode & 0777, std::stoul(c.fileMode, nullptr, 8));
        } else {
            EXPECT_EQ(r.status, 1) << r.output;
            EXPECT_THAT(r.output,
                        HasSubstr(c.folderMode == "1777"
                                      ? "'" + destination +
                                          "' was not replaced: it belongs to another "
                                          "user in a shared folder."
                                      : "Unable to write to '" + destination + "': no space left on the device."));
            // For the full disk this shows that the room is checked before the old content is
            // touched: a copy that began and then ran out of space would have destroyed it.
            EXPECT_EQ(Sha256(destination), before);
        }
        EXPECT_THAT(Leftovers(out), ::testing::IsEmpty());
        // The temporary folder is checked too, as a run that copies in place may have kept its
        // complete file there.
        EXPECT_THAT(Leftovers(temporary), ::testing::IsEmpty());
        ::umount(out.c_str());
        // Removed after the unmount, so the next case mounts its own size on a new, empty folder.
        std::filesystem::remove_all(out);
    }
}

}  // namespace
}  // namespace kestrov
