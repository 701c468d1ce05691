// kestrov-convert and the names of its sources: every name of a file is a
// row of its own, and a source whose name lies about its content converts
// by what it holds.
#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/cli/CliFixtures.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

using test::ShellQuote;
using test::merged::Convert;
using test::merged::Shell;

// The dry run plans every name: a hard link and a link to a file are rows,
// the same path given twice is one.
TEST(SourceNames, DryRunListsEveryNameOfAFile) {
    test::TestFolder folder;
    const std::string music = folder.MakeFolder("music");
    const std::string out = folder / "out";
    const auto made = Shell("cd " + ShellQuote(music) +
                            " && ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.2 a.wav && ln a.wav b.wav"
                            " && ln -s a.wav c.wav");
    ASSERT_EQ(made.status, 0) << made.output;

    const auto run = Convert("--dry-run -t flac -o " + ShellQuote(out) + " " + ShellQuote(music) + " " +
                             ShellQuote(music + "/b.wav") + " " + ShellQuote(music + "/b.wav"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output,
              music + "/a.wav -> " + out + "/a.flac\n" + music + "/b.wav -> " + out + "/b.flac\n" + music +
                  "/c.wav -> " + out + "/c.flac\n");
}

double Duration(const std::string& path) {
    const auto probe = Shell("ffprobe -v error -show_entries format=duration -of csv=p=0 " + ShellQuote(path));
    return probe.status == 0 ? std::atof(probe.output.c_str()) : -1;
}

std::string PcmDigest(const std::string& path) {
    return Shell("ffmpeg -nostdin -v error -i " + ShellQuote(path) + " -f s16le -c:a pcm_s16le - | md5sum").output;
}

// Each file carries the name of another reader; each output holds the
// source's audio, as ffmpeg decodes both, and its tags.
TEST(SourceNames, ContentChosenReaderKeepsTheAudio) {
    test::TestFolder folder;
    const std::string music = folder.MakeFolder("music");
    const std::string out = folder / "out";
    const std::string tone =
        "ffmpeg -nostdin -v error -f lavfi -i sine=frequency=660:duration=1.5 -metadata title=Named ";
    const auto made = Shell("cd " + ShellQuote(music) + " && " + tone + "-f flac flac.mp3 && " + tone +
                            "-f mp3 mpeg.wav && " + tone + "-f ogg vorbis.wav && " + tone + "-f wav wave.mp3");
    ASSERT_EQ(made.status, 0) << made.output;

    const auto run = Convert("-t flac -o " + ShellQuote(out) + " " + ShellQuote(music));
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* source : {"flac.mp3", "mpeg.wav", "vorbis.wav", "wave.mp3"}) {
        SCOPED_TRACE(source);
        const std::string output = out + "/" + std::string(source).substr(0, std::string(source).find('.')) + ".flac";
        EXPECT_NEAR(Duration(output), Duration(music + "/" + source), 0.06);
        EXPECT_NEAR(Duration(output), 1.5, 0.06);
        EXPECT_EQ(Shell("ffprobe -v error -show_entries format_tags=title -of csv=p=0 " + ShellQuote(output)).output,
                  "Named\n");
    }
    // Lossless all the way: the very samples.
    EXPECT_EQ(PcmDigest(out + "/flac.flac"), PcmDigest(music + "/flac.mp3"));
    EXPECT_EQ(PcmDigest(out + "/wave.flac"), PcmDigest(music + "/wave.mp3"));
}

}  // namespace
}  // namespace kestrov
