// The report of a run through the real kestrov-convert: rows that survive a
// killed run, a report that cannot be written, and --merge-reports on rows
// that are not a report's; each report read back by python3's json.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/cli/CliFixtures.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

using test::ShellQuote;
using test::merged::Convert;
using test::merged::Shell;
using ::testing::HasSubstr;

void Sine(const std::string& path, double seconds) {
    const auto r =
        Shell("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=" + std::to_string(seconds) +
              " -c:a pcm_s16le " + ShellQuote(path));
    ASSERT_EQ(r.status, 0) << r.output;
}

// Rows whose fields are of the wrong kind, missing, or nested far deeper than
// a row: a line naming the report, exit 1, never a signal.
TEST(ReportFile, MergingRefusesRowsThatAreNotAReportsRows) {
    test::TestFolder folder;
    const std::string rest = R"("destination":"/o/a.flac","status":"converted","problem":null,"seconds":0.5,)"
                             R"("bytes_in":10,"bytes_out":5})";
    const struct {
        const char* what;
        std::string row;
        std::string reason;
    } cases[] = {
        {"base64 a number", R"({"source":"/a","source_base64":7,)" + rest, "'source_base64' is not text"},
        {"base64 null", R"({"source":"/a","source_base64":null,)" + rest, "'source_base64' is not text"},
        {"source a number", R"({"source":1,)" + rest, "'source' is not text"},
        {"count negative",
         R"({"source":"/a","destination":"/o","status":"failed","problem":null,"seconds":0,)"
         R"("bytes_in":-1,"bytes_out":0})",
         "'bytes_in' is not a count"},
        {"missing field", R"({"source":"/a","status":"converted"})", "'destination' is missing"},
        {"reason a number", R"({"source":"/a","reason":3,)" + rest, "'reason' is not text or null"},
        {"200,000 deep", R"({"source":"/a","x":)" + std::string(200000, '[') + std::string(200000, ']') + "}",
         "it nests deeper than a row"},
    };
    const std::string good = R"({"source":"/b",)" + rest + "\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string report = folder.WriteFile("bad.jsonl", good + c.row + "\n");
        const auto r = Convert("--merge-reports " + ShellQuote(report));
        EXPECT_EQ(r.status, 1) << r.output.substr(0, 300);
        EXPECT_THAT(r.output,
                    HasSubstr("kestrov-convert: '" + report + "' line 2 is not a row of a report: " + c.reason + "."));
    }
}

// Reports written before rows carried a reason merge with those written after:
// each row comes out as it went in.
TEST(ReportFile, MergingTakesRowsWithAndWithoutAReason) {
    test::TestFolder folder;
    const std::string rest = R"("status":"failed","problem":"Unable to read from '/a'.",)"
                             R"("seconds":0.5,"bytes_in":10,"bytes_out":0})";
    const std::string older = R"({"source":"/a","destination":"/o/a.flac",)" + rest + "\n" +
        R"({"source":"/b","destination":"/o/b.flac",)" + rest + "\n";
    const std::string newer = R"({"source":"/b","destination":"/o/b.flac","status":"failed",)"
                              R"("problem":"Unable to read from '/b'.","reason":"read_failed",)"
                              R"("seconds":0.5,"bytes_in":10,"bytes_out":0})"
                              "\n"
                              R"({"source":"/c","destination":"/o/c.flac","status":"converted",)"
                              R"("problem":null,"reason":null,"seconds":0.5,"bytes_in":10,"bytes_out":5})"
                              "\n";
    const std::string first = folder.WriteFile("older.jsonl", older);
    const std::string second = folder.WriteFile("newer.jsonl", newer);
    const auto r = Convert("--merge-reports " + ShellQuote(first) + " " + ShellQuote(second));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, older.substr(0, older.find('\n') + 1) + newer);
}

// A run killed with SIGKILL after its first row ended: the report holds every
// finished row whole, and --merge-reports takes it.
TEST(ReportFile, AKilledRunKeepsTheRowsThatFinished) {
    test::TestFolder folder;
    const std::string in = folder.MakeFolder("in");
    Sine(in + "/1-short.wav", 0.2);
    Sine(in + "/2-long.wav", 300.0);
    Sine(in + "/3-later.wav", 0.2);
    const std::string report = folder / "report.jsonl";
    const pid_t pid = test::Spawn(
        {KESTROV_CONVERT, "-q", "-j", "1", "-t", "flac", "--report", report, "-o", folder / "out", in}, folder / "log");
    ASSERT_GT(pid, 0);
    bool firstRowDone = false;
    for (int i = 0; i < 2000 && !firstRowDone; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        firstRowDone = test::ReadAll(report).find('\n') != std::string::npos;
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(firstRowDone) << test::ReadAll(folder / "log");

    folder.WriteFile("rows.py",
                     "import json, os, sys\n"
                     "for line in open(sys.argv[1], encoding='utf-8'):\n"
                     "    row = json.loads(line)\n"
                     "    assert row['status'] != 'converted' or os.path.getsize(row['destination']) == "
                     "row['bytes_out'] > 0, row\n"
                     "    print(os.path.basename(row['source']), row['status'])\n");
    const auto rows = Shell("python3 " + ShellQuote(folder / "rows.py") + " " + ShellQuote(report));
    EXPECT_EQ(rows.status, 0) << rows.output;
    EXPECT_EQ(rows.output, "1-short.wav converted\n");
    EXPECT_EQ(Convert("--merge-reports " + ShellQuote(report)).status, 0);
}

// A report the disk will not take fails the run, though every file converted.
TEST(ReportFile, AReportThatCannotBeWrittenExitsOne) {
    test::TestFolder folder;
    Sine(folder / "song.wav", 0.2);
    const auto r =
        Convert("-t flac --report /dev/full -o " + ShellQuote(folder / "out") + " " + ShellQuote(folder / "song.wav"));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_THAT(r.output, HasSubstr("kestrov-convert: Unable to write the report '/dev/full'."));
    EXPECT_EQ(Shell("ffprobe -v error -show_entries stream=codec_name -of default=nw=1:nk=1 " +
                    ShellQuote(folder / "out/song.flac"))
                  .output,
              "flac\n");
}

// Each row's reason through the real program, read back by python3's json:
// one odd file of each kind beside a good one, in one plain run and in one
// that writes beside the sources.
TEST(ReportFile, EachRowCarriesTheReasonOfItsFirstProblem) {
    test::TestFolder folder;
    const std::string in = folder.MakeFolder("in");
    Sine(in + "/good.wav", 0.2);
    Sine(in + "/exists.wav", 0.2);
    ASSERT_EQ(Shell("ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.2 " + ShellQuote(in + "/tags.mp3")).status,
              0);
    folder.WriteFile("in/empty.wav", "");
    folder.WriteFile("in/text.flac", "not audio at all, only words");
    folder.WriteFile("in/notes.xyz", "x");
    folder.MakeFolder("out");
    folder.WriteFile("out/exists.flac", "kept");
    // An ID3v2.3 extended header whose size wraps the bound: the audio converts, its tags do not.
    const auto tagged = Shell("cd " + ShellQuote(in) + " && python3 -c \"" + R"PY(
body = bytes.fromhex('fffffff8') + bytes(6) + b'TIT2' + bytes([0, 0, 0, 11, 0, 0, 0]) + b'Lost'
open('odd.mp3', 'wb').write(b'ID3' + bytes([3, 0, 0x40, 0, 0, 0, len(body)]) + body + open('tags.mp3', 'rb').read())
)PY" + "\" && rm tags.mp3 && mkfifo pipe.wav");
    ASSERT_EQ(tagged.status, 0) << tagged.output;
    const std::string report = folder / "report.jsonl";
    const auto run = Convert("-j 4 -t flac --report " + ShellQuote(report) + " -o " + ShellQuote(folder / "out") + " " +
                             ShellQuote(in) + " " + ShellQuote(in + "/notes.xyz") + " " + ShellQuote(in + "/pipe.wav"));
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string beside = folder / "beside.jsonl";
    const auto own = Convert("-t wav --report " + ShellQuote(beside) + " " + ShellQuote(in + "/good.wav"));
    EXPECT_EQ(own.status, 0) << own.output;

    folder.WriteFile("reasons.py",
                     "import json, os, sys\n"
                     "for path in sys.argv[1:]:\n"
                     "    for line in open(path, encoding='utf-8'):\n"
                     "        row = json.loads(line)\n"
                     "        assert (row['reason'] is None) == (row['problem'] is None), row\n"
                     "        print(os.path.basename(row['source']), row['status'], row['reason'])\n");
    const auto rows = Shell("python3 " + ShellQuote(folder / "reasons.py") + " " + ShellQuote(report) + " " +
                            ShellQuote(beside) + " | sort");
    EXPECT_EQ(rows.status, 0) << rows.output;
    EXPECT_EQ(rows.output,
              "empty.wav failed read_failed\n"
              "exists.wav skipped exists\n"
              "good.wav converted None\n"
              "good.wav skipped own_source\n"
              "notes.xyz failed unsupported\n"
              "odd.mp3 converted tags_not_copied\n"
              "pipe.wav failed not_regular_file\n"
              "text.flac failed no_audio\n");
}

}  // namespace
}  // namespace kestrov
