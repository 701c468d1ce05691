// A library converted again and again through the real kestrov-convert: a
// later run with nothing new converts and creates nothing, numbered names
// stay with their sources, and shares of a batch work from one frozen plan.
// Outputs are read by ffprobe, reports and plans by python3's json.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

class RunsConverge : public ::testing::Test {
protected:
    // A tone of its own length, so that each output can be told by its duration.
    static void Tone(const std::string& path, double seconds) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        const auto r =
            Shell("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=" + std::to_string(seconds) +
                  " -ac 2 " + ShellQuote(path));
        ASSERT_EQ(r.status, 0) << r.output;
    }

    // The duration ffprobe reads; -1 when it reads none.
    static double Seconds(const std::string& path) {
        const auto r = test::RunShell("ffprobe -v error -show_entries format=duration -of csv=p=0 " + ShellQuote(path) +
                                      " 2>/dev/null");
        try {
            return r.status == 0 ? std::stod(r.output) : -1;
        } catch (...) {
            return -1;
        }
    }

    // Every file below the folder with its inode, relative paths sorted: a
    // file written anew is a new inode, as outputs are renamed into place.
    std::map<std::string, ino_t> Tree(const std::string& below) const {
        std::map<std::string, ino_t> files;
        std::error_code error;
        for (auto at = std::filesystem::recursive_directory_iterator(below, error);
             !error && at != std::filesystem::recursive_directory_iterator(); at.increment(error)) {
            struct stat info {};
            if (at->is_regular_file() && ::stat(at->path().c_str(), &info) == 0)
                files.emplace(std::filesystem::relative(at->path(), below).string(), info.st_ino);
        }
        return files;
    }
    static std::vector<std::string> Names(const std::map<std::string, ino_t>& tree) {
        std::vector<std::string> names;
        for (const auto& [name, inode] : tree) names.push_back(name);
        return names;
    }

    test::TestFolder folder;
};

// The output folder inside the library, however -o spells it: the second and
// third runs convert nothing and create nothing.
TEST_F(RunsConverge, ALibraryRunThreeTimesIntoAFolderInsideItConvertsOnce) {
    const std::string lib = folder / "lib";
    Tone(lib + "/a/one.wav", 0.4);
    Tone(lib + "/b/two.flac", 0.9);
    std::filesystem::create_directories(lib + "/_mp3");
    std::filesystem::create_directory_symlink(lib + "/_mp3", folder / "link-to-mp3");
    for (const std::string& output : {lib + "/_mp3", lib + "/./b/../_mp3/", folder / "link-to-mp3"}) {
        SCOPED_TRACE(output);
        std::filesystem::remove_all(lib + "/_mp3");
        std::filesystem::create_directories(lib + "/_mp3");
        const std::string run = "-t mp3 -o " + ShellQuote(output) + " " + ShellQuote(lib);
        const auto first = Convert("-q " + run);
        ASSERT_EQ(first.status, 0) << first.output;
        const auto converted = Tree(lib);
        EXPECT_EQ(Names(converted),
                  (std::vector<std::string>{"_mp3/a/one.mp3", "_mp3/b/two.mp3", "a/one.wav", "b/two.flac"}));
        EXPECT_NEAR(Seconds(lib + "/_mp3/a/one.mp3"), 0.4, 0.1);
        EXPECT_NEAR(Seconds(lib + "/_mp3/b/two.mp3"), 0.9, 0.1);
        for (int again = 2; again <= 3; ++again) {
            const auto later = Convert(run);
            EXPECT_EQ(later.status, 0) << later.output;
            EXPECT_THAT(later.output, HasSubstr("0 converted, 2 skipped."));
            EXPECT_EQ(Tree(lib), converted) << again;
        }
        const auto dry = Convert("--dry-run " + run);
        EXPECT_THAT(dry.output, HasSubstr("'" + lib + "/_mp3/' is left out: it is the destination folder."));
    }
}

// song.wav and song.flac beside each other, five runs with and without
// --overwrite: two outputs, each its own source's; a third source added
// later takes a new number, not an earlier output's name.
TEST_F(RunsConverge, NumberedNamesStayWithTheirSources) {
    const std::string in = folder / "in";
    Tone(in + "/song.wav", 0.5);
    Tone(in + "/song.flac", 1.5);
    const std::vector<std::string> two = {"song (2).mp3", "song.flac", "song.mp3", "song.wav"};
    for (int run = 1; run <= 5; ++run) {
        SCOPED_TRACE(run);
        const auto r = Convert("-q -t mp3 " + std::string(run % 2 == 0 ? "--overwrite " : "") + ShellQuote(in));
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(Names(Tree(in)), two);
        // In name order song.flac is the first row and keeps the plain name.
        EXPECT_NEAR(Seconds(in + "/song.mp3"), 1.5, 0.1);
        EXPECT_NEAR(Seconds(in + "/song (2).mp3"), 0.5, 0.1);
    }

    // song.aiff is the first row now, but the plain name is song.flac's output.
    Tone(in + "/song.aiff", 1.0);
    for (const char* overwrite : {"", "--overwrite "}) {
        SCOPED_TRACE(overwrite);
        const auto r = Convert("-q -t mp3 " + std::string(overwrite) + ShellQuote(in));
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(Names(Tree(in)),
                  (std::vector<std::string>{"song (2).mp3", "song (3).mp3", "song.aiff", "song.flac", "song.mp3",
                                            "song.wav"}));
        EXPECT_NEAR(Seconds(in + "/song.mp3"), 1.5, 0.1);
        EXPECT_NEAR(Seconds(in + "/song (2).mp3"), 0.5, 0.1);
        EXPECT_NEAR(Seconds(in + "/song (3).mp3"), 1.0, 0.1);
    }

    // A file of the user's at a numbered name, without a record, is an
    // existing destination (kept out of the scan by --types: an MP3 there is
    // a source otherwise).
    std::filesystem::remove(in + "/song (3).mp3");
    std::filesystem::copy_file(in + "/song.wav", in + "/song (3).mp3");
    const auto kept = Convert("-t mp3 --types wav,flac,other " + ShellQuote(in));
    EXPECT_THAT(kept.output, HasSubstr("Skipped '" + in + "/song (3).mp3': it exists."));
    EXPECT_EQ(test::RunShell("cmp " + ShellQuote(in + "/song (3).mp3") + " " + ShellQuote(in + "/song.wav")).status, 0);
}

// Files written beside their sources by an earlier run are not sources of
// the next, whatever the target; a converted file whose source is not in the
// run is a source like any other.
TEST_F(RunsConverge, OutputsBesideTheirSourcesAreNotSourcesOfTheNextRun) {
    const std::string in = folder / "in";
    Tone(in + "/interview.wav", 0.7);
    ASSERT_EQ(Convert("-q -t flac " + ShellQuote(in)).status, 0);
    const auto dry = Convert("--dry-run -t mp3 " + ShellQuote(in));
    EXPECT_THAT(
        dry.output,
        HasSubstr("'" + in + "/interview.flac' is left out: it was converted from '" + in + "/interview.wav'."));
    const auto mp3 = Convert("-q -t mp3 " + ShellQuote(in));
    EXPECT_EQ(mp3.status, 0) << mp3.output;
    EXPECT_EQ(Names(Tree(in)), (std::vector<std::string>{"interview.flac", "interview.mp3", "interview.wav"}));
    EXPECT_NEAR(Seconds(in + "/interview.mp3"), 0.7, 0.1);

    // The MP3 copy on its own, converted onward.
    const std::string car = folder / "car";
    std::filesystem::create_directories(car);
    std::filesystem::copy_file(in + "/interview.mp3", car + "/interview.mp3");
    const auto onward = Convert("-q -t wav " + ShellQuote(car));
    EXPECT_EQ(onward.status, 0) << onward.output;
    EXPECT_NEAR(Seconds(car + "/interview.wav"), 0.7, 0.1);
    // A file named on the command line converts whatever its record says.
    const auto named = Convert("-q -t opus " + ShellQuote(in + "/interview.flac"));
    EXPECT_EQ(named.status, 0) << named.output;
    EXPECT_NEAR(Seconds(in + "/interview.opus"), 0.7, 0.1);
}

// Two shares run from one plan while a file is added between them: no
// destination is planned twice and every row converts once; the merged
// reports agree. Without the plan, the second share would have numbered the
// names anew.
TEST_F(RunsConverge, SharesOfOneFrozenPlanConvertEachRowOnce) {
    const std::string lib = folder / "lib";
    const std::map<std::string, double> sources = {
        {"song.flac", 0.6}, {"song.wav", 1.2}, {"b.wav", 0.4}, {"c.wav", 0.5}, {"d/e.wav", 0.3}};
    for (const auto& [name, seconds] : sources) Tone(lib + "/" + name, seconds);
    const std::string plan = folder / "plan.jsonl";
    const std::string out = folder / "out";
    const auto planned =
        Convert("--dry-run --plan-out " + ShellQuote(plan) + " -t mp3 -o " + ShellQuote(out) + " " + ShellQuote(lib));
    ASSERT_EQ(planned.status, 0) << planned.output;
    EXPECT_FALSE(std::filesystem::exists(out));

    const std::string share = "-q -t mp3 --plan " + ShellQuote(plan) + " --shard ";
    const auto first = Convert(share + "0/2 --report " + ShellQuote(folder / "r0.jsonl"));
    ASSERT_EQ(first.status, 0) << first.output;
    // Added between the shares: by name the first row of its folder, it would take song.mp3.
    Tone(lib + "/song.aiff", 2.0);
    const auto second = Convert(share + "1/2 --report " + ShellQuote(folder / "r1.jsonl"));
    ASSERT_EQ(second.status, 0) << second.output;

    const auto merged = Convert("--merge-reports " + ShellQuote(folder / "r0.jsonl") + " " +
                                ShellQuote(folder / "r1.jsonl") + " > " + ShellQuote(folder / "merged.jsonl"));
    EXPECT_EQ(merged.status, 0) << merged.output;
    folder.WriteFile("rows.py",
                     "import json, sys, collections\n"
                     "rows = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]\n"
                     "plan = [json.loads(l) for l in open(sys.argv[2]) if l.strip()][1:]\n"
                     "assert sorted(r['source'] for r in rows) == sorted(p['source'] for p in plan), rows\n"
                     "byDest = collections.Counter(r['destination'] for r in rows)\n"
                     "assert all(n == 1 for n in byDest.values()), byDest\n"
                     "assert all(r['status'] == 'converted' for r in rows), rows\n"
                     "want = {p['source']: p['destination'] for p in plan}\n"
                     "assert all(want[r['source']] == r['destination'] for r in rows), rows\n"
                     "print(len(rows))\n");
    const auto check = Shell("python3 " + ShellQuote(folder / "rows.py") + " " + ShellQuote(folder / "merged.jsonl") +
                             " " + ShellQuote(plan));
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(check.output, "5\n");
    for (const auto& [name, seconds] : sources) {
        const std::string stem = name.substr(0, name.rfind('.'));
        const std::string output = out + "/" + (name == "song.wav" ? "song (2)" : stem) + ".mp3";
        EXPECT_NEAR(Seconds(output), seconds, 0.1) << output;
    }
    EXPECT_EQ(Tree(out).size(), 5u);
}

// Two converted rows with one destination: the merged report is still
// written, the line names the destination and both sources, exit 1.
TEST_F(RunsConverge, MergingReportsNamesADestinationConvertedTwice) {
    const std::string rest = R"(,"status":"converted","problem":null,"seconds":0.5,"bytes_in":10,"bytes_out":5})";
    folder.WriteFile("a.jsonl",
                     R"({"source":"/lib/song.flac","destination":"/out/song.mp3")" + rest + "\n" +
                         R"({"source":"/lib/b.wav","destination":"/out/b.mp3")" + rest + "\n");
    folder.WriteFile("b.jsonl",
                     R"({"source":"/lib/song.aiff","destination":"/out/song.mp3")" + rest + "\n" +
                         R"({"source":"/lib/c.wav","destination":"/out/b.mp3","status":"skipped","problem":"x",)" +
                         R"("seconds":0,"bytes_in":1,"bytes_out":0})" + "\n");
    const auto r = Shell(ShellQuote(KESTROV_CONVERT) + " --merge-reports " + ShellQuote(folder / "a.jsonl") + " " +
                         ShellQuote(folder / "b.jsonl") + " 2>" + ShellQuote(folder / "err") + " | wc -l");
    EXPECT_EQ(r.output, "4\n");
    const auto status = Shell("(" + ShellQuote(KESTROV_CONVERT) + " --merge-reports " + ShellQuote(folder / "a.jsonl") +
                              " " + ShellQuote(folder / "b.jsonl") + " >/dev/null)");
    EXPECT_EQ(status.status, 1);
    EXPECT_EQ(status.output,
              "kestrov-convert: '/out/song.mp3' is the destination of two converted files, '/lib/song.flac' and "
              "'/lib/song.aiff'.\n");
}

// A plan file that is damaged, cut, hostile or not a file at all: a line
// naming it, exit 1, nothing converted, never a stall or a signal.
TEST_F(RunsConverge, APlanFileIsReadWithChecks) {
    const std::string lib = folder / "lib";
    Tone(lib + "/a.wav", 0.2);
    const std::string head = R"({"kestrov_plan":1,"target":"mp3","rows":1})";
    const std::string row = R"({"source":")" + lib + R"(/a.wav","folder":")" + lib + R"(/","relative":"a.wav",)";
    const std::string good = head + "\n" + row + R"("destination":")" + folder / "out/a.mp3" + "\"}\n";
    struct Case {
        std::string what;
        std::string text;  // the plan file; empty: a FIFO
        std::string line;  // what the problem line holds
    };
    const std::vector<Case> cases = {
        {"not JSON", "hello\n", "line 1 is not a row of a plan."},
        {"no head", row + R"("destination":"/o/a.mp3"})" + "\n", "line 1 is not the head of a plan"},
        {"another version", R"({"kestrov_plan":2,"target":"mp3","rows":0})", "is not the head of a plan"},
        {"cut short", head + "\n", "holds 0 rows of the 1 its head announces: it is incomplete."},
        {"more rows than announced", good + row + R"("destination":"/o/b.mp3"})", "line 3 is past the 1 rows"},
        {"too many rows announced", R"({"kestrov_plan":1,"target":"mp3","rows":99999999})", "not the head"},
        {"nested", head + "\n" + std::string(100000, '[') + "\n", "nests deeper than a row"},
        {"a line past the limit", head + "\n" + row + "\"x\":\"" + std::string(300000, 'x') + "\"}\n",
         "line 2 is longer than a row of a plan may be (262144 bytes)."},
        {"a destination that is not an output", head + "\n" + row + R"("destination":")" + folder / ".bashrc" + "\"}",
         "'destination' is not a .mp3 file"},
        {"a relative source", head + "\n" + R"({"source":"a.wav","folder":"","relative":"a","destination":"/o/a.mp3"})",
         "'source' is not an absolute path"},
        {"bad base64", head + "\n" + row + R"("destination":"/o/a.mp3","source_base64":"!!!!"})",
         "'source_base64' is not base64"},
        {"a NUL in a name", head + "\n" + row + R"("destination":"/o/a.mp3","source_base64":"L2EAYg=="})",
         "'source' is not an absolute path"},
        {"a FIFO", "", "it is not a regular file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string plan = folder / "plan.jsonl";
        std::filesystem::remove(plan);
        if (c.text.empty()) {
            ASSERT_EQ(Shell("mkfifo " + ShellQuote(plan)).status, 0);
        } else {
            folder.WriteFile("plan.jsonl", c.text);
        }
        const auto r = Convert("-q -t mp3 --plan " + ShellQuote(plan));
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_THAT(r.output, HasSubstr(c.line));
        EXPECT_EQ(r.output.rfind("kestrov-convert: ", 0), 0u) << r.output;
        EXPECT_FALSE(std::filesystem::exists(folder / "out"));
    }
    // The good one converts; another target than the plan's is refused.
    std::filesystem::remove(folder / "plan.jsonl");
    folder.WriteFile("plan.jsonl", good);
    EXPECT_THAT(Convert("-q -t flac --plan " + ShellQuote(folder / "plan.jsonl")).output,
                HasSubstr("converts to -t mp3, not to -t flac."));
    const auto r = Convert("-q -t mp3 --plan " + ShellQuote(folder / "plan.jsonl"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NEAR(Seconds(folder / "out/a.mp3"), 0.2, 0.1);

    // What --plan and --plan-out do not go with is a usage error.
    for (const std::string& arguments :
         {"--plan " + ShellQuote(folder / "plan.jsonl") + " " + ShellQuote(lib),
          "--plan " + ShellQuote(folder / "plan.jsonl") + " -o " + ShellQuote(folder / "o"),
          "--plan-out " + ShellQuote(folder / "p2") + " " + ShellQuote(lib)}) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(Convert(arguments).status, 2);
    }
}

}  // namespace
}  // namespace kestrov
