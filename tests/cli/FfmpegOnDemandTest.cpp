// kestrov-convert loads FFmpeg (and Qt) only for the work that needs it, and
// without its FFmpeg module still converts everything else.
#include <filesystem>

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

// A program file without its library folder has no FFmpeg module: PCM still
// converts, an ADPCM source costs its own problem line and no output, and
// the ADPCM targets are not offered.
TEST_F(FfmpegOnDemand, WithoutTheModuleTheRestStillConverts) {
    const std::string alone = folder_.MakeFolder("alone") + "/kestrov-convert";
    std::filesystem::copy_file(KESTROV_CONVERT, alone);
    const std::string convert = ShellQuote(alone) + " -o " + ShellQuote(out_) + " -t wav ";

    const test::ShellResult pcm = Shell(convert + ShellQuote(pcm_));
    EXPECT_EQ(pcm.status, 0) << pcm.output;
    EXPECT_EQ(Probe(out_ + "/pcm.wav"), "pcm_s16le,44100,2\n");
    const test::ShellResult flac =
        Shell(ShellQuote(alone) + " -o " + ShellQuote(out_) + " -t flac " + ShellQuote(pcm_));
    EXPECT_EQ(flac.status, 0) << flac.output;
    EXPECT_EQ(Probe(out_ + "/pcm.flac"), "flac,44100,2\n");

    const test::ShellResult ima = Shell(convert + ShellQuote(ima_));
    EXPECT_EQ(ima.status, 1) << ima.output;
    EXPECT_NE(ima.output.find("Unable to load CODEC to convert '" + ima_ + "'."), std::string::npos) << ima.output;
    EXPECT_FALSE(std::filesystem::exists(out_ + "/ima.wav"));

    const test::ShellResult target = Shell(convert + "--wave-format ima-adpcm:22050:2 " + ShellQuote(pcm_));
    EXPECT_EQ(target.status, 2) << target.output;
}

}  // namespace
}  // namespace kestrov
