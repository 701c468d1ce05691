// kestrov-convert over whole trees: the folders kept below -o, the plan and
// its checks before the run, the JSON report and a batch split into shares.
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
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
using ::testing::HasSubstr;

using test::merged::Convert;
using test::merged::Shell;

// Every file below folder, as paths relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    // The error_code forms make a folder that is missing or unreadable end the walk instead of
    // throwing, so a test sees a shorter list and fails on its comparison. Links to folders are
    // not entered.
    for (auto at = std::filesystem::recursive_directory_iterator(folder, error);
         !error && at != std::filesystem::recursive_directory_iterator(); at.increment(error))
        if (at->is_regular_file()) files.push_back(std::filesystem::relative(at->path(), folder).string());
    // Directory order is unspecified, so the expected lists are written in byte order.
    std::sort(files.begin(), files.end());
    return files;
}

// Each test gets a fixture of its own, and with it a fresh folder for sources, outputs and the
// cached tones. The tones lie at the top of that folder, outside the "in" folders that are
// converted, so no scan picks them up.
class Batch : public ::testing::Test {
protected:
    // A short tone, made once and copied: the tests are about where files go.
    void Tone(const std::string& path, double seconds = 0.1) {
        // copy_file does not create missing parents, so a test can name a deep path without
        // preparing it.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The length is part of the name, so 0.1 and 8 second tones are cached apart, as
        // tone-0.100000.wav and tone-8.000000.wav.
        const std::string made = folder / ("tone-" + std::to_string(seconds) + ".wav");
        if (!std::filesystem::exists(made)) {
            const auto r =
                Shell("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=" +
                      std::to_string(seconds) + " -ac 2 -c:a pcm_s16le " + ShellQuote(made));
            // ASSERT returns from this helper only; the calling test carries on with the failure
            // recorded.
            ASSERT_EQ(r.status, 0) << r.output;
        }
        std::filesystem::copy_file(made, path, std::filesystem::copy_options::overwrite_existing);
    }

    // "codec,rate,channels" as ffprobe reads the file.
    static std::string Probe(const std::string& path) {
        // Error text is merged in, so a file that cannot be read shows its reason in the failed
        // comparison. The newline at the end stays, and the callers expect it.
        return test::RunShell(
                   "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels "
                   "-of csv=p=0 " +
                   ShellQuote(path) + " 2>&1")
            .output;
    }

    test::TestFolder folder;
};

// Each case builds its own tree, converts it with the given arguments and compares the full list
// of outputs, so an extra file fails as surely as a missing one. The folder named on the command
// line is not itself repeated: <in>/Artist gives One/01.wav, not Artist/One/01.wav.
TEST_F(Batch, FolderSourcesKeepTheirTreeBelowTheOutputFolder) {
    const std::string bad = "\xff\xfe-album";  // not UTF-8
    struct Case {
        std::string what;
        std::vector<std::string> sources;  // below the case's "in"
        std::string arguments;             // <in> stands for it
        std::vector<std::string> outputs;  // below "out"
    };
    const std::vector<Case> cases = {
        {"two albums with the same file names",
         {"Artist/One/01.wav", "Artist/One/02.wav", "Artist/Two/01.wav"},
         "<in>/Artist",
         {"One/01.wav", "One/02.wav", "Two/01.wav"}},
        {"the same albums with --flat",
         {"Artist/One/01.wav", "Artist/Two/01.wav"},
         "--flat <in>/Artist",
         {"01 (2).wav", "01.wav"}},
        {"a file given alone goes to the output folder itself",
         {"Artist/One/01.wav", "Artist/Two/03.wav"},
         "<in>/Artist/Two <in>/Artist/One/01.wav",
         {"01.wav", "03.wav"}},
        {"a folder given twice through two parents converts once, under the first",
         {"Artist/One/01.wav", "Artist/One/Bonus/05.wav"},
         "<in>/Artist <in>/Artist/One",
         {"One/01.wav", "One/Bonus/05.wav"}},
        {"folder names that are not UTF-8 are kept as bytes",
         {bad + "/01.wav", bad + "/cd\x80/02.wav"},
         "<in>",
         {bad + "/01.wav", bad + "/cd\x80/02.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A root for each case keeps one case's outputs out of the next one's list.
        test::TestFolder root;
        for (const std::string& source : c.sources) Tone(root / ("in/" + source));
        std::string arguments = c.arguments;
        // Every mark is replaced, as some cases give two sources. The loop stops when no mark is
        // left, so the root's path must not contain one. The text after a mark, such as /Artist,
        // joins the quoted path in one shell word.
        for (std::size_t at; (at = arguments.find("<in>")) != std::string::npos;)
            arguments.replace(at, 4, ShellQuote(root / "in"));
        const auto r = Convert("-t wav -o " + ShellQuote(root / "out") + " " + arguments);
        EXPECT_EQ(r.status, 0) << r.output;
        // The lists are in byte order, where a space comes before a dot: "01 (2).wav" stands ahead
        // of "01.wav".
        EXPECT_EQ(FilesBelow(root / "out"), c.outputs);
        for (const std::string& output : c.outputs) EXPECT_EQ(Probe(root / ("out/" + output)), "pcm_s16le,44100,2\n");
    }

    // A folder reached through a link from a second parent is converted once, where the scan first met it.
    Tone(folder / "in/P1/Live/01.wav");
    std::filesystem::create_directories(folder / "in/P2");
    // The link's target is relative to the folder that holds the link, in/P2, so it leads to
    // in/P1/Live.
    std::filesystem::create_directory_symlink("../P1/Live", folder / "in/P2/Live");
    const auto r = Convert("-t wav -o " + ShellQuote(folder / "out") + " " + ShellQuote(folder / "in"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(FilesBelow(folder / "out"), std::vector<std::string>{"P1/Live/01.wav"});
}

// Two kinds of trouble are set up: two sources that want one output name, and a plain file where
// output folders must go. Both must be reported ahead of the first progress line, while the rows
// that can convert still do.
TEST_F(Batch, AClashAndAFolderThatCannotBeMadeAreNamedBeforeAnyRowConverts) {
    Tone(folder / "in/a/x.wav");
    // Tone writes WAV data whatever the name says, so ffmpeg turns this copy into a real MP3 and
    // the copy is removed. That leaves x.mp3 and x.wav side by side, both bound for out/a/x.wav.
    Tone(folder / "in/a/x.mp3.wav");
    Shell("ffmpeg -nostdin -v error -y -i " + ShellQuote(folder / "in/a/x.mp3.wav") + " " +
          ShellQuote(folder / "in/a/x.mp3") + " && rm " + ShellQuote(folder / "in/a/x.mp3.wav"));
    Tone(folder / "in/b/y.wav");
    Tone(folder / "in/b/deeper/z.wav");
    folder.MakeFolder("out");
    // This one file blocks out/b/ itself and, as a parent, out/b/deeper/, and each case has its
    // own wording.
    folder.WriteFile("out/b", "a file where a folder would go");
    const auto r = Convert("-t wav -o " + ShellQuote(folder / "out") + " " + ShellQuote(folder / "in"));
    EXPECT_EQ(r.status, 1) << r.output;
    const std::string clash = "'" + folder / "in/a/x.wav" + "' converts to '" + folder / "out/a/x (2).wav" + "'";
    const std::string blocked =
        "Unable to create the folder '" + folder / "out/b/" + "': a file of that name is in the way.";
    const std::string deeper =
        "Unable to create the folder '" + folder / "out/b/deeper/" + "': '" + folder / "out/b" + "' is a file.";
    // The run is made without -q because this progress line marks where converting begins.
    const std::size_t firstRow = r.output.find("Converted 1 of");
    ASSERT_NE(firstRow, std::string::npos) << r.output;
    // A message that is missing altogether fails here too, since find then gives npos, the largest
    // value.
    EXPECT_LT(r.output.find(clash), firstRow) << r.output;
    EXPECT_LT(r.output.find(blocked), firstRow) << r.output;
    EXPECT_LT(r.output.find(deeper), firstRow) << r.output;
    // The blocking file is still there, and nothing was written for the two rows below it.
    EXPECT_EQ(FilesBelow(folder / "out"), (std::vector<std::string>{"a/x (2).wav", "a/x.wav", "b"}));
}

// A tmpfs of 1 MiB stands as the output device, so the shortage is real and the same on each
// machine that can mount one. The dry run goes first: it writes nothing, so the real run meets the
// same free space.
TEST_F(Batch, AShortfallOfSpaceIsShownWithItsFiguresBeforeTheRun) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    const std::string out = folder.MakeFolder("small");
    if (::mount("tmpfs", out.c_str(), "tmpfs", 0, "size=1M") != 0) GTEST_SKIP() << "cannot mount a small tmpfs here";
    // Eight seconds at 44100 frames of 4 bytes make 1,411,200 bytes of samples, more than the
    // 1,048,576 of the tmpfs.
    Tone(folder / "in/long.wav", 8.0);  // 1.4 MB of CD audio
    const auto dry = Convert("--dry-run -t wav -o " + ShellQuote(out) + " " + ShellQuote(folder / "in"));
    // Both runs end before the unmount, and the checks below read only their saved output, so the
    // mount is gone by the time the test folder is.
    const auto run = Convert("-t wav -o " + ShellQuote(out) + " " + ShellQuote(folder / "in"));
    ::umount(out.c_str());
    const std::string warning = "kestrov-convert: warning: Not enough free space for the converted files in '" + out +
        "/': about 1.4 MB are needed, 1.0 MB is free.";
    EXPECT_THAT(dry.output, HasSubstr(warning));
    EXPECT_EQ(dry.status, 0) << dry.output;
    // The run goes on after the warning; the file that does not fit fails alone.
    EXPECT_EQ(run.output.find(warning), 0u) << run.output;
    EXPECT_THAT(run.output, HasSubstr("Unable to write to '" + out + "/long.wav': no space left on the device."));
    EXPECT_EQ(run.status, 1);
}

// One output exists beforehand, so the plan shows a skipped row among the others. The folder's
// contents are compared afterwards to prove that nothing was written.
TEST_F(Batch, DryRunPrintsThePlanAndConvertsNothing) {
    Tone(folder / "in/One/01.wav");
    Tone(folder / "in/Two/01.wav");
    Tone(folder / "in/Two/02.wav");
    Tone(folder / "done/Two/02.wav");
    const std::string in = folder / "in";
    const std::string out = folder / "done";
    auto r = Convert("--dry-run -q -t wav -o " + ShellQuote(out) + " " + ShellQuote(in));
    EXPECT_EQ(r.status, 0);
    // Compared in full: with -q the plan is still printed, and nothing else is.
    EXPECT_EQ(r.output,
              in + "/One/01.wav -> " + out + "/One/01.wav\n" + in + "/Two/01.wav -> " + out + "/Two/01.wav\n" + in +
                  "/Two/02.wav -> " + out + "/Two/02.wav (skipped: it exists)\n");
    EXPECT_EQ(FilesBelow(out), std::vector<std::string>{"Two/02.wav"});

    // Not even the output folder is made.
    r = Convert("--dry-run -t mp3 --flat -o " + ShellQuote(folder / "new") + " " + ShellQuote(in));
    EXPECT_EQ(r.status, 0);
    // With --flat the two 01.wav files meet in one folder, and the plan already shows the number
    // the second would get.
    EXPECT_THAT(r.output, HasSubstr(in + "/Two/01.wav -> " + folder / "new/01 (2).mp3\n"));
    EXPECT_FALSE(std::filesystem::exists(folder / "new"));
}

// One object per line, read by python3's json module, checked against the files on disk.
TEST_F(Batch, TheReportHasARowOfEachStatusThatMatchesTheFiles) {
    const std::string in = folder / "in";
    const std::string out = folder / "out";
    // Tone makes the folder as well; the file is then cut to text that only starts like a WAV. The
    // temporary stream closes at the end of that statement, so the bytes are on disk before the
    // run.
    Tone(in + "/1-broken.wav");
    std::ofstream(in + "/1-broken.wav", std::ios::trunc) << "RIFF not a wave";
    Tone(in + "/2-good.wav");
    Tone(in + "/3-exists.wav");
    // Long enough to be still converting when the signal arrives.
    Tone(in + "/4-long.wav", 120.0);
    Tone(in + "/5-\xff-later.wav");
    folder.MakeFolder("out");
    folder.WriteFile("out/3-exists.mp3", "kept");
    const std::string report = folder / "report.jsonl";
    // Cancelled once the long row has its temporary file (the good row is complete
    // before); one row at a time, so that the later row has not started.
    const auto run = Shell("cd " + ShellQuote(folder.Path()) + " && (" + ShellQuote(KESTROV_CONVERT) +
                           " -q -j 1 -t mp3 --report " + ShellQuote(report) +
                           " -o out in </dev/null & pid=$!; "
                           "for i in $(seq 2000); do [ -e out/2-good.mp3 ] && ls -A out | grep -q '^.KVT-' && break; "
                           "sleep 0.01; done; kill -INT $pid; wait $pid; echo status=$?)");
    EXPECT_THAT(run.output, HasSubstr("status=130")) << run.output;

    // Names are compared as bytes, taken from the base64 field where there is one, so the files on
    // disk are found even when a name is not UTF-8. Each row must have exactly the listed fields,
    // and bytes_in must be the source's size whatever the status. Only a converted row may have
    // bytes_out above zero; a failed or cancelled one must leave no destination.
    const std::string check = R"PY(
import base64, json, os, sys
rows = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
def name(row, field):
    return base64.b64decode(row[field + "_base64"]) if field + "_base64" in row else os.fsencode(row[field])
for row in rows:
    source, destination = name(row, "source"), name(row, "destination")
    exists = os.path.exists(destination)
    on_disk = os.path.getsize(destination) if exists else 0
    assert row["bytes_in"] == os.path.getsize(source), row
    assert set(row) - {"source_base64", "destination_base64"} == {
        "source", "destination", "status", "problem", "reason", "seconds", "bytes_in", "bytes_out"}, row
    if row["status"] == "converted":
        assert row["problem"] is None and row["reason"] is None and exists and row["bytes_out"] == on_disk > 0, row
    elif row["status"] == "skipped":
        assert open(destination, "rb").read() == b"kept" and row["bytes_out"] == 0, row
    else:
        assert row["problem"] or row["status"] == "cancelled", row
        assert not exists and row["bytes_out"] == 0, row
    print(os.path.basename(source).decode("utf-8", "backslashreplace"), row["status"], row["reason"], row["problem"] or "")
)PY";
    folder.WriteFile("check.py", check);
    const auto r = Shell("python3 " + ShellQuote(folder / "check.py") + " " + ShellQuote(report));
    EXPECT_EQ(r.status, 0) << r.output;
    // The skipped row comes before the rest, which keep their order, and the row that never
    // started is reported too. Python prints a null reason as None, and an empty problem leaves
    // the space at the end of the line. The paths are absolute although the run was given relative
    // ones.
    EXPECT_EQ(r.output,
              "3-exists.wav skipped exists Skipped '" + out +
                  "/3-exists.mp3': it exists.\n"
                  "1-broken.wav failed read_failed Unable to read from '" +
                  in +
                  "/1-broken.wav'.\n"
                  "2-good.wav converted None \n"
                  "4-long.wav cancelled cancelled \n"
                  "5-\\xff-later.wav cancelled cancelled \n");
    // The name that is not UTF-8: U+FFFD in the text, the bytes in base64.
    std::ifstream lines(report);
    std::string line;
    // Stops at the row wanted; if there is none, the checks below fail.
    while (std::getline(lines, line) && line.find("later") == std::string::npos) {
    }
    EXPECT_THAT(line, HasSubstr("5-\xef\xbf\xbd-later.wav"));
    EXPECT_THAT(line, HasSubstr("\"source_base64\":\""));
}

// Several rows at once make the same kept folders, report in row order with
// the statuses of a run of one at a time, and time each row by itself.
TEST_F(Batch, SeveralAtOnceKeepTheTreeAndTheReportOfOneAtATime) {
    const std::string in = folder / "in";
    // Four albums of four songs make 16 rows. One source is then spoiled and one output exists
    // beforehand, which leaves 14 to convert.
    for (const char* album : {"A/One", "A/Two", "B/One", "B/Two"})
        for (const char* song : {"01.wav", "02.wav", "03.wav", "04.wav"}) Tone(in + "/" + album + "/" + song, 1.0);
    folder.WriteFile("in/A/Two/03.wav", "RIFF not a wave");
    // All three output folders start alike, or their reports and trees could not be compared.
    for (const std::string out : {"one", "eight", "shared"}) {
        folder.MakeFolder(out + "/B/One");
        folder.WriteFile(out + "/B/One/02.flac", "kept");
    }
    // Prints one line for each row and then the sum of the seconds, which stays out of the rows
    // because timings differ between runs.
    folder.WriteFile("fields.py",
                     "import json, sys\n"
                     "for line in open(sys.argv[1]):\n"
                     "    row = json.loads(line)\n"
                     "    print(row['source'], row['destination'], row['status'], row['problem'])\n"
                     "print(sum(json.loads(line)['seconds'] for line in open(sys.argv[1])))\n");
    struct Run {
        std::string output;
        std::vector<std::string> rows;  // source, destination, status, problem
        double seconds = 0;             // the rows' summed
        double wall = 0;
    };
    auto run = [&](const std::string& out, int jobs, const std::string& more = "") {
        Run result;
        const auto start = std::chrono::steady_clock::now();
        result.output =
            Convert("-q -t flac -j " + std::to_string(jobs) + more + " --report " +
                    ShellQuote(folder / (out + ".jsonl")) + " -o " + ShellQuote(folder / out) + " " + ShellQuote(in))
                .output;
        result.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The output folder's name becomes X, so rows from different runs can be equal. The match
        // is case-sensitive and leaves the albums named One alone.
        std::string text = Shell("python3 " + ShellQuote(folder / "fields.py") + " " +
                                 ShellQuote(folder / (out + ".jsonl")) + " | sed 's|/" + out + "/|/X/|g'")
                               .output;
        for (std::size_t at; (at = text.find('\n')) != std::string::npos; text.erase(0, at + 1))
            result.rows.push_back(text.substr(0, at));
        // The last line is the sum and not a row. If the script printed nothing, there is no last
        // line to take.
        if (!result.rows.empty()) {
            result.seconds = std::stod(result.rows.back());
            result.rows.pop_back();
        }
        return result;
    };
    const Run one = run("one", 1);
    const Run eight = run("eight", 8);
    // This text has not been through sed, so it also holds that nothing printed under -q names the
    // output folder.
    EXPECT_EQ(eight.output, one.output);
    EXPECT_EQ(eight.rows, one.rows);
    ASSERT_EQ(one.rows.size(), 16u);
    EXPECT_THAT(one.rows[0], HasSubstr(" skipped Skipped '"));
    // The skipped row is first, then the four songs of A/One are rows 1 to 4, so the third song of
    // A/Two is row 7.
    EXPECT_THAT(one.rows[7], HasSubstr("/in/A/Two/03.wav " + folder / "X/A/Two/03.flac failed Unable to read from"));
    EXPECT_EQ(std::count_if(one.rows.begin(), one.rows.end(),
                            [](const std::string& row) { return row.find(" converted None") != std::string::npos; }),
              14);
    EXPECT_EQ(FilesBelow(folder / "eight"), FilesBelow(folder / "one"));
    // Compares contents as well as names: the number of jobs must not change a byte of the FLAC
    // files.
    EXPECT_EQ(Shell("diff -r " + ShellQuote(folder / "one") + " " + ShellQuote(folder / "eight")).status, 0);
    // No more than eight rows run at any moment, each within the run.
    EXPECT_LE(eight.seconds, 8 * eight.wall);

    // The plan and the shares are those of one at a time.
    EXPECT_EQ(Convert("--dry-run -j 8 -t flac -o " + ShellQuote(folder / "one") + " " + ShellQuote(in)).output,
              Convert("--dry-run -j 1 -t flac -o " + ShellQuote(folder / "one") + " " + ShellQuote(in)).output);
    std::vector<std::string> shared;
    for (int share = 0; share < 3; ++share) {
        // Each share's rows are read before the next run uses the same report name.
        const Run part = run("shared", 8, " --shard " + std::to_string(share) + "/3");
        shared.insert(shared.end(), part.rows.begin(), part.rows.end());
    }
    std::vector<std::string> whole = one.rows;
    // The shares bring the rows in another order than the whole run. Once sorted, a row that is
    // lost or taken twice still makes the lists differ.
    std::sort(whole.begin(), whole.end());
    std::sort(shared.begin(), shared.end());
    EXPECT_EQ(shared, whole);
    EXPECT_EQ(Shell("diff -r " + ShellQuote(folder / "one") + " " + ShellQuote(folder / "shared")).status, 0);
}

// Three shares run by GNU Parallel convert exactly the rows of one whole run, each once.
TEST_F(Batch, ThreeSharesByGnuParallelConvertTheRowsOfOneRun) {
    if (Shell("parallel --version").status != 0) GTEST_SKIP() << "GNU Parallel is not installed";
    const std::string in = folder / "in";
    for (const char* album : {"A/One", "A/Two", "B/One", "B/\xfe"})
        for (const char* song : {"01.wav", "02.wav", "03.wav"}) Tone(in + "/" + album + "/" + song);
    // A clash, numbered alike in every share.
    ASSERT_EQ(Shell("ffmpeg -nostdin -v error -y -i " + ShellQuote(in + "/A/Two/01.wav") + " " +
                    ShellQuote(in + "/A/One/01.mp3"))
                  .status,
              0);

    const auto whole = Convert("-q -t wav --report " + ShellQuote(folder / "whole.jsonl") + " -o " +
                               ShellQuote(folder / "whole") + " " + ShellQuote(in));
    ASSERT_EQ(whole.status, 0) << whole.output;
    // Parallel puts 0, 1 and 2 in place of {}, so each share has its own number and report, while
    // all three write into one output folder at the same time.
    const auto shares =
        Shell("cd " + ShellQuote(folder.Path()) + " && parallel --will-cite -j3 " + ShellQuote(KESTROV_CONVERT) +
              " -q -t wav --shard {}/3 --report share{}.jsonl -o shared " + ShellQuote(in) + " ::: 0 1 2 </dev/null");
    ASSERT_EQ(shares.status, 0) << shares.output;
    EXPECT_EQ(FilesBelow(folder / "shared"), FilesBelow(folder / "whole"));
    // Twelve tones and the MP3 that clashes with one of them.
    EXPECT_EQ(FilesBelow(folder / "whole").size(), 13u);

    // Each row in exactly one share's report; merged, they are the whole run's rows.
    const auto merged = Shell(ShellQuote(KESTROV_CONVERT) + " --merge-reports " + ShellQuote(folder / "share0.jsonl") +
                              " " + ShellQuote(folder / "share1.jsonl") + " " + ShellQuote(folder / "share2.jsonl") +
                              " > " + ShellQuote(folder / "merged.jsonl"));
    ASSERT_EQ(merged.status, 0) << merged.output;
    // Sorted by source, because the shares' reports hold the rows in another order than the whole
    // run's.
    folder.WriteFile("rows.py",
                     "import json, sys\n"
                     "rows = [json.loads(line) for name in sys.argv[1:] for line in open(name)]\n"
                     "for row in sorted(rows, key=lambda row: row['source']):\n"
                     "    print(row['source'], row['destination'], row['status'])\n");
    const std::string rows = "python3 " + ShellQuote(folder / "rows.py") + " ";
    const auto fromShares =
        Shell(rows + ShellQuote(folder / "share0.jsonl") + " " + ShellQuote(folder / "share1.jsonl") + " " +
              ShellQuote(folder / "share2.jsonl") + " | sed 's|/shared/|/X/|'");
    const auto fromMerge = Shell(rows + ShellQuote(folder / "merged.jsonl") + " | sed 's|/shared/|/X/|'");
    const auto fromWhole = Shell(rows + ShellQuote(folder / "whole.jsonl") + " | sed 's|/whole/|/X/|'");
    EXPECT_EQ(fromShares.output, fromWhole.output);
    EXPECT_EQ(fromMerge.output, fromWhole.output);
    // Guards against two empty outputs that would compare equal.
    EXPECT_EQ(std::count(fromWhole.output.begin(), fromWhole.output.end(), '\n'), 13) << fromWhole.output;
    // A share without rows would pass the comparisons above, so it is looked for here.
    for (int share = 0; share < 3; ++share)
        EXPECT_GT(std::filesystem::file_size(folder / ("share" + std::to_string(share) + ".jsonl")), 0u)
            << "share " << share << " had no row";
}

}  // namespace
}  // namespace kestrov
