// kestrov-convert with several files at once: the same files and the same
// report as one after another, and a cancel that leaves nothing behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/cli/CliFixtures.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

using test::ShellQuote;

using test::merged::Shell;

// A tone by ffmpeg; codec and extra arguments as ffmpeg takes them.
void Tone(const std::string& path, double seconds, int frequency, const std::string& codec) {
    const auto r =
        Shell("ffmpeg -nostdin -v error -y -f lavfi -i 'sine=frequency=" + std::to_string(frequency) +
              ":sample_rate=44100:duration=" + std::to_string(seconds) + "' " + codec + " " + ShellQuote(path));
    ASSERT_EQ(r.status, 0) << r.output;
}

using test::ReadAll;

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.push_back(std::filesystem::relative(entry.path(), folder));
    std::sort(names.begin(), names.end());
    return names;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
    return text;
}

class SeveralAtOnce : public ::testing::Test {
protected:
    test::TestFolder folder;
};

// 40 sources of every reader (PCM and ADPCM WAV, MP3, WMA) and two that
// cannot be read, the first one long so that later ones end before it; to
// each target, eight at once against one at a time.
TEST_F(SeveralAtOnce, EightAtOnceGiveTheFilesAndTheReportOfOneAtATime) {
    const std::string in = folder.MakeFolder("in");
    const char* const kinds[][2] = {
        {".wav", "-ac 2 -c:a pcm_s16le"},       {".wav", "-ac 1 -c:a adpcm_ima_wav"},
        {".wav", "-ac 2 -c:a adpcm_ms"},        {".mp3", "-ac 2 -c:a libmp3lame -b:a 128k"},
        {".wma", "-ac 2 -c:a wmav2 -b:a 128k"}, {".wav", "-ac 1 -c:a pcm_u8 -ar 22050"},
    };
    for (int i = 0; i < 38; ++i) {
        const auto& kind = kinds[i % 6];
        char name[16];
        std::snprintf(name, sizeof name, "s%02d", i);
        Tone(in + "/" + name + kind[0], i == 0 ? 12.0 : 0.3 + 0.1 * (i % 7), 200 + 37 * i, kind[1]);
    }
    std::ofstream(in + "/s38.wav") << "RIFF, but nothing of a wave file";
    std::ofstream(in + "/s39.mp3") << std::string(3000, '\x55');

    for (const char* target : {"wav", "mp3", "wma"}) {
        SCOPED_TRACE(target);
        const std::string one = folder / (std::string("one-") + target);
        const std::string eight = folder / (std::string("eight-") + target);
        const auto once = Shell(ShellQuote(KESTROV_CONVERT) + " -j 1 -t " + target + " -o " + ShellQuote(one) + " " +
                                ShellQuote(in) + " </dev/null");
        const auto atOnce = Shell(ShellQuote(KESTROV_CONVERT) + " --jobs 8 -t " + target + " -o " + ShellQuote(eight) +
                                  " " + ShellQuote(in) + " </dev/null");
        EXPECT_EQ(once.status, 1) << once.output;
        EXPECT_EQ(atOnce.status, once.status);
        EXPECT_EQ(Replaced(atOnce.output, eight, one), once.output);
        EXPECT_THAT(once.output, ::testing::HasSubstr("Converted 38 of 40: '" + one + "/s37."));
        EXPECT_THAT(once.output, ::testing::HasSubstr("Unable to read from '" + in + "/s38.wav'."));
        const std::vector<std::string> names = Names(one);
        ASSERT_EQ(names.size(), 38u);
        EXPECT_EQ(Names(eight), names);
        for (const std::string& name : names)
            EXPECT_TRUE(ReadAll(one + "/" + name) == ReadAll(eight + "/" + name)) << name << " differs";
    }
}

using test::Spawn;

int TemporaryFiles(const std::string& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().filename().string().find(".KVT-") != std::string::npos) ++count;
    return count;
}

// Cancelled while eight long files convert at once: every one of them stops,
// none is left under its name or as a temporary file, an existing one stays.
TEST_F(SeveralAtOnce, ASignalDuringEightAtOnceLeavesNoPartialOrTemporaryFile) {
    const std::string in = folder.MakeFolder("in");
    for (int i = 0; i < 10; ++i)
        Tone(in + "/long" + std::to_string(i) + ".wav", 60.0, 300 + 50 * i, "-ac 2 -c:a pcm_s16le");
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const std::string out = folder.MakeFolder("out" + std::to_string(signal));
        std::ofstream(out + "/long3.mp3") << "kept";
        const pid_t pid =
            Spawn({KESTROV_CONVERT, "-j", "8", "--overwrite", "-t", "mp3", "-o", out, in}, folder / "log");
        ASSERT_GT(pid, 0);
        for (int i = 0; i < 2000 && TemporaryFiles(out) < 8; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(TemporaryFiles(out), 8) << "eight rows at once";
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 130);
        EXPECT_THAT(ReadAll(folder / "log"), ::testing::HasSubstr("Conversion was cancelled."));
        EXPECT_EQ(Names(out), std::vector<std::string>{"long3.mp3"});
        EXPECT_EQ(ReadAll(out + "/long3.mp3"), "kept");
    }
}

// The report of a run cancelled while rows convert at once: a row that
// failed on its own is "failed" even though its end is reported after the
// cancel (it waits for the long row before it), a row fetched ahead but
// never started is "cancelled", and each row's seconds are its own, not the
// wait for its turn.
TEST_F(SeveralAtOnce, TheReportOfACancelledRunKeepsEachRowsOwnStatusAndTime) {
    const std::string in = folder.MakeFolder("in");
    const std::string out = folder.MakeFolder("out");
    Tone(in + "/1-long.wav", 300.0, 300, "-ac 2 -c:a pcm_s16le");
    std::ofstream(in + "/2-broken.wav") << "RIFF not a wave";
    Tone(in + "/3-good.wav", 0.2, 500, "-ac 2 -c:a pcm_s16le");
    std::filesystem::copy_file(in + "/1-long.wav", in + "/4-long.wav");
    Tone(in + "/5-waiting.wav", 0.2, 600, "-ac 2 -c:a pcm_s16le");
    const std::string report = folder / "report.jsonl";
    const pid_t pid =
        Spawn({KESTROV_CONVERT, "-j", "2", "-t", "mp3", "--report", report, "-o", out, in}, folder / "log");
    ASSERT_GT(pid, 0);
    // Two at once: the broken row ends, the good one takes its place and
    // ends, then both long rows write while the last one waits.
    for (int i = 0; i < 4000 && !(std::filesystem::exists(out + "/3-good.mp3") && TemporaryFiles(out) == 2); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 130) << ReadAll(folder / "log");

    folder.WriteFile("check.py", R"PY(
import json, os, sys
rows = {os.path.basename(row["source"]): row for row in map(json.loads, open(sys.argv[1]))}
for name in sorted(rows):
    print(name, rows[name]["status"], rows[name]["problem"] or "")
long, broken, good = rows["1-long.wav"]["seconds"], rows["2-broken.wav"]["seconds"], rows["3-good.wav"]["seconds"]
assert long >= 0.5, long
assert broken < long / 2 and good < long / 2, (long, broken, good)
)PY");
    const auto r = Shell("python3 " + ShellQuote(folder / "check.py") + " " + ShellQuote(report));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output,
              "1-long.wav cancelled \n"
              "2-broken.wav failed Unable to read from '" +
                  in +
                  "/2-broken.wav'.\n"
                  "3-good.wav converted \n"
                  "4-long.wav cancelled \n"
                  "5-waiting.wav cancelled \n");
    EXPECT_EQ(Names(out), std::vector<std::string>{"3-good.mp3"});
}

// Rows that end together write their tags at the same moment; the first tag
// writes of a process fill the tag library's name tables, which two rows must
// not fill at once (the run hung, crashed or mixed up tags). Each run is a
// new process, so each is a new chance; every output must be whole and carry
// its own source's tags.
TEST_F(SeveralAtOnce, RowsEndingTogetherEachWriteTheirOwnTags) {
    const std::string in = folder.MakeFolder("in");
    constexpr int kSources = 12;
    for (int i = 0; i < kSources; ++i) {
        const std::string name = "s" + std::to_string(i);
        Tone(in + "/" + name + ".wav", 0.5, 300 + 20 * i,
             "-ac 2 -c:a pcm_s16le -metadata title=Title-" + name + " -metadata artist=Artist-" + name);
    }
    for (const char* target : {"wma", "m4a"}) {
        for (int run = 0; run < 4; ++run) {
            SCOPED_TRACE(std::string(target) + " run " + std::to_string(run));
            const std::string out = folder / (std::string(target) + std::to_string(run));
            const auto r = Shell("timeout 120 " + ShellQuote(KESTROV_CONVERT) + " -j 8 -t " + target +
                                 " --normalize -16 -o " + ShellQuote(out) + " " + ShellQuote(in) + " </dev/null");
            ASSERT_EQ(r.status, 0) << r.output;
            for (int i = 0; i < kSources; ++i) {
                const std::string name = "s" + std::to_string(i);
                const auto probe = Shell(
                    "ffprobe -v error -show_entries stream=codec_type:format_tags=title,artist "
                    "-of default=nw=1 " +
                    ShellQuote(out + "/" + name + "." + target));
                EXPECT_EQ(probe.status, 0) << probe.output;
                EXPECT_THAT(probe.output, ::testing::HasSubstr("codec_type=audio")) << name;
                EXPECT_THAT(probe.output, ::testing::HasSubstr("=Title-" + name + "\n")) << name;
                EXPECT_THAT(probe.output, ::testing::HasSubstr("=Artist-" + name + "\n")) << name;
            }
        }
    }
}

}  // namespace
}  // namespace kestrov
