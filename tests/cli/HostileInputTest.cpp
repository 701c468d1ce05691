// Hostile and odd files through the real kestrov-convert, each beside a good
// one: no signal, the run ends in a few seconds, the good file converts and
// ffprobe reads it, the odd one gets its line or converts too, and nothing
// is left behind.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

namespace fs = std::filesystem;

// A shell command in the source folder; fails the test when it fails.
void InFolder(const std::string& folder, const std::string& command) {
    const test::ShellResult made = test::RunShell("cd " + test::ShellQuote(folder) + " && (" + command + ") 2>&1");
    ASSERT_EQ(made.status, 0) << command << "\n" << made.output;
}

// A short sine as WAV, made by ffmpeg.
std::string SineWav(const std::string& name, double seconds = 0.5) {
    return "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=" + std::to_string(seconds) +
           " -c:a pcm_s16le " + test::ShellQuote(name);
}

struct HostileCase {
    const char* name;                               // what the case shows
    std::function<void(const std::string&)> make;   // makes the odd file(s) in the source folder
    std::string line;                               // a text the run prints; empty: none expected
    std::vector<std::string> outputs;               // the outputs the odd file(s) give, beside good.flac
};

std::vector<HostileCase> Cases() {
    return {
        // Each concern adds its rows here.
        {"SecondGoodFile", [](const std::string& f) { InFolder(f, SineWav("second.wav", 0.2)); }, "", {"second.flac"}},
        // Every name of a file is a row; the content, not the name, picks the reader.
        {"TwoHardLinks", [](const std::string& f) { InFolder(f, SineWav("one.wav", 0.2) + " && ln one.wav two.wav"); },
         "", {"one.flac", "two.flac"}},
        {"FileAndLinkToIt", [](const std::string& f) { InFolder(f, SineWav("real.wav", 0.2) + " && ln -s real.wav link.wav"); },
         "", {"link.flac", "real.flac"}},
        {"FlacNamedMp3",
         [](const std::string& f) { InFolder(f, "ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.3 -f flac x.mp3"); },
         "", {"x.flac"}},
        {"WavNamedFlac",
         [](const std::string& f) {
             InFolder(f, "ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.3 -c:a pcm_s16le -f wav w.flac");
         },
         "", {"w.flac"}},
        {"AacInMatroska",
         [](const std::string& f) { InFolder(f, "ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.3 -c:a aac m.mkv"); },
         "", {"m.flac"}},
        {"SpeexInOgg",
         [](const std::string& f) {
             InFolder(f, "ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.3 -c:a libspeex s.spx");
         },
         "", {"s.flac"}},
        // Not a row: nothing opens it, so nothing waits on it.
        {"FifoAndLinkToOneInScannedFolder", [](const std::string& f) { InFolder(f, "mkfifo pipe.wav && ln -s pipe.wav pipe.mp3"); },
         "", {}},
    };
}

class HostileInput : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, RunEndsAndEveryGoodFileConverts) {
    const HostileCase& c = GetParam();
    test::TestFolder folder;
    const std::string source = folder.MakeFolder("source");
    const std::string out = folder.MakeFolder("out");
    InFolder(source, SineWav("good.wav"));
    c.make(source);
    if (HasFatalFailure()) return;

    const test::ShellResult run = test::RunShell("timeout -s KILL 20 " + test::ShellQuote(KESTROV_CONVERT) +
                                                 " -j 4 -t flac -o " + test::ShellQuote(out) + " " +
                                                 test::ShellQuote(source) + " </dev/null 2>&1");
    // 137: killed by the timeout; other values past 128: a signal of its own.
    EXPECT_TRUE(run.status == 0 || run.status == 1) << "status " << run.status << "\n" << run.output;
    if (!c.line.empty()) {
        EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
    }

    std::vector<std::string> expected = c.outputs;
    expected.push_back("good.flac");
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (!entry.is_directory()) found.push_back(fs::relative(entry.path(), out).string());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected) << run.output;

    for (const std::string& name : expected) {
        const test::ShellResult probe = test::RunShell(
            "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of default=nw=1:nk=1 " +
            test::ShellQuote(out + "/" + name) + " 2>&1");
        EXPECT_EQ(probe.output, "flac\n") << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileInput, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<HostileCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kestrov
