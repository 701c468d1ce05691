// kestrov-convert loads FFmpeg (and Qt) only for the work that needs it, and
// without its FFmpeg module still converts everything else.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/CliFixtures.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

using test::ShellQuote;

using test::merged::Shell;

std::string Probe(const std::string& path) {
    return Shell(
               "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels "
               "-of csv=p=0 " +
               ShellQuote(path) + " | head -n 1 | cut -d , -f 1-3")
        .output;
}

class FfmpegOnDemand : public ::testing::Test {
protected:
    FfmpegOnDemand() {
        const test::ShellResult made =
            Shell("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=500:duration=1 -ac 2 -c:a pcm_s16le " +
                  ShellQuote(pcm_) +
                  " && ffmpeg -nostdin -v error -y -f lavfi -i sine=duration=1 -ac 2 "
                  "-c:a adpcm_ima_wav " +
                  ShellQuote(ima_));
        EXPECT_EQ(made.status, 0) << made.output;
    }

    test::TestFolder folder_;
    const std::string pcm_ = folder_ / "pcm.wav";
    const std::string ima_ = folder_ / "ima.wav";
    const std::string out_ = folder_.MakeFolder("out");
};

// The loader's own account of every library it starts says whether
// libavcodec came in; the ADPCM source shows that the account would tell.
TEST_F(FfmpegOnDemand, OnlyACodecOfFfmpegLoadsIt) {
    struct Case {
        std::string arguments;
        std::string output;  // a file the run must write, probed by ffprobe
        std::string probed;
        bool loadsFfmpeg;
    } const cases[] = {
        {"--version", "", "", false},
        {"--help", "", "", false},
        {"-t wav -o " + ShellQuote(out_) + " " + ShellQuote(pcm_), out_ + "/pcm.wav", "pcm_s16le,44100,2\n", false},
        {"-t mp3 --mp3-bitrate 192 -o " + ShellQuote(out_) + " " + ShellQuote(pcm_), out_ + "/pcm.mp3", "mp3,44100,2\n",
         false},
        {"-t wav --overwrite --wave-format pcm:22050:1:16 -o " + ShellQuote(out_) + " " + ShellQuote(pcm_),
         out_ + "/pcm.wav", "pcm_s16le,22050,1\n", false},
        {"-t wav -o " + ShellQuote(out_) + " " + ShellQuote(ima_), out_ + "/ima.wav", "pcm_s16le,44100,2\n", true},
        // The writers over their own libraries need no FFmpeg for a stereo source; AAC is FFmpeg's.
        {"-t flac -o " + ShellQuote(out_) + " " + ShellQuote(pcm_), out_ + "/pcm.flac", "flac,44100,2\n", false},
        // A FLAC source is read by libFLAC, to any target but AAC.
        {"-t wav -o " + ShellQuote(out_ + "/back") + " " + ShellQuote(out_ + "/pcm.flac"), out_ + "/back/pcm.wav",
         "pcm_s16le,44100,2\n", false},
        {"-t mp3 -o " + ShellQuote(out_ + "/back") + " " + ShellQuote(out_ + "/pcm.flac"), out_ + "/back/pcm.mp3",
         "mp3,44100,2\n", false},
        {"-t ogg -o " + ShellQuote(out_) + " " + ShellQuote(pcm_), out_ + "/pcm.ogg", "vorbis,44100,2\n", false},
        {"-t opus -o " + ShellQuote(out_) + " " + ShellQuote(pcm_), out_ + "/pcm.opus", "opus,48000,2\n", false},
        {"-t m4a -o " + ShellQuote(out_) + " " + ShellQuote(pcm_), out_ + "/pcm.m4a", "aac,44100,2\n", true},
    };
    for (const Case& c : cases) {
        const test::ShellResult run =
            test::RunShell("LD_DEBUG=libs " + ShellQuote(KESTROV_CONVERT) + " -q " + c.arguments + " 2>&1 >/dev/null");
        EXPECT_EQ(run.status, 0) << c.arguments;
        EXPECT_NE(run.output.find("calling init:"), std::string::npos) << c.arguments;
        EXPECT_EQ(run.output.find("libavcodec.so") != std::string::npos, c.loadsFfmpeg) << c.arguments;
        // Nor does any of them load Qt: its module comes only for the cover size limit or the Trash.
        EXPECT_EQ(run.output.find("libQt6"), std::string::npos) << c.arguments;
        if (!c.output.empty()) {
            EXPECT_EQ(Probe(c.output), c.probed) << c.arguments;
        }
    }
}

// The encoders' libraries, the resampler and TagLib come in as FFmpeg does:
// with the first row that calls them, and only then.
TEST_F(FfmpegOnDemand, EachLibraryComesWithTheRowThatCallsIt) {
    const std::string tagless = folder_ / "tagless.flac";
    const test::ShellResult made = Shell("flac -s -o " + ShellQuote(tagless) + " " + ShellQuote(pcm_));
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string out = " --overwrite -o " + ShellQuote(out_) + " ";
    struct Case {
        std::string arguments;
        std::vector<std::string> loaded;  // by the loader's account; the others of kLazy must not be
    } const cases[] = {
        {"--version", {}},
        {"-t wav" + out + ShellQuote(tagless), {}},
        {"-t wav" + out + ShellQuote(pcm_), {"libtag.so"}},
        {"-t wav --wave-format pcm:22050:2:16" + out + ShellQuote(tagless), {"libsoxr.so"}},
        {"-t ogg" + out + ShellQuote(tagless), {"libvorbisenc.so", "libvorbis.so"}},
        {"-t opus" + out + ShellQuote(tagless), {"libopusenc.so"}},
        {"-t flac --replaygain track" + out + ShellQuote(tagless), {"libebur128.so", "libtag.so"}},
    };
    const std::vector<std::string> kLazy = {"libtag.so",    "libsoxr.so",    "libvorbisenc.so",
                                            "libvorbis.so", "libopusenc.so", "libebur128.so"};
    for (const Case& c : cases) {
        const test::ShellResult run =
            test::RunShell("LD_DEBUG=libs " + ShellQuote(KESTROV_CONVERT) + " -q " + c.arguments + " 2>&1 >/dev/null");
        EXPECT_EQ(run.status, 0) << c.arguments
                                 << run.output.substr(run.output.size() -
                                                      std::min<std::size_t>(400, run.output.size()));
        for (const std::string& library : kLazy) {
            const bool expected = std::find(c.loaded.begin(), c.loaded.end(), library) != c.loaded.end();
            EXPECT_EQ(run.output.find("calling init: ") != std::string::npos &&
                          run.output.find("/" + library) != std::string::npos,
                      expected)
                << c.arguments << ": " << library;
        }
    }
    EXPECT_EQ(Probe(out_ + "/tagless.opus"), "opus,48000,2\n");
    EXPECT_EQ(Probe(out_ + "/tagless.wav"), "pcm_s16le,22050,2\n");
}

// A program file without its library folder has no FFmpeg module and no
// tag module: PCM still converts (the tags it carries cost a problem line,
// so that none is lost silently), an ADPCM source costs its own problem line
// and no output, and the ADPCM targets are not offered.
TEST_F(FfmpegOnDemand, WithoutTheModuleTheRestStillConverts) {
    const std::string alone = folder_.MakeFolder("alone") + "/kestrov-convert";
    std::filesystem::copy_file(KESTROV_CONVERT, alone);
    const std::string convert = ShellQuote(alone) + " -o " + ShellQuote(out_) + " -t wav ";
    const std::string tagsLost = "Tags of '" + pcm_ + "' could not be copied.";

    const test::ShellResult pcm = Shell(convert + ShellQuote(pcm_));
    EXPECT_EQ(pcm.status, 1) << pcm.output;
    EXPECT_NE(pcm.output.find(tagsLost), std::string::npos) << pcm.output;
    EXPECT_EQ(Probe(out_ + "/pcm.wav"), "pcm_s16le,44100,2\n");
    const test::ShellResult flac =
        Shell(ShellQuote(alone) + " -o " + ShellQuote(out_) + " -t flac " + ShellQuote(pcm_));
    EXPECT_EQ(flac.status, 1) << flac.output;
    EXPECT_NE(flac.output.find(tagsLost), std::string::npos) << flac.output;
    EXPECT_EQ(Probe(out_ + "/pcm.flac"), "flac,44100,2\n");
    // A source without tags needs no tag module: a clean run.
    const test::ShellResult back =
        Shell(ShellQuote(alone) + " -o " + ShellQuote(out_ + "/back") + " -t wav " + ShellQuote(out_ + "/pcm.flac"));
    EXPECT_EQ(back.status, 0) << back.output;
    EXPECT_EQ(Probe(out_ + "/back/pcm.wav"), "pcm_s16le,44100,2\n");

    const test::ShellResult ima = Shell(convert + ShellQuote(ima_));
    EXPECT_EQ(ima.status, 1) << ima.output;
    EXPECT_NE(ima.output.find("Unable to load CODEC to convert '" + ima_ + "'."), std::string::npos) << ima.output;
    EXPECT_FALSE(std::filesystem::exists(out_ + "/ima.wav"));

    const test::ShellResult target = Shell(convert + "--wave-format ima-adpcm:22050:2 " + ShellQuote(pcm_));
    EXPECT_EQ(target.status, 2) << target.output;
}

}  // namespace
}  // namespace kestrov
