// Sources of the library reader into every target through the real
// kestrov-convert: what ffprobe sees, the decoded length against ffmpeg's
// decode of the source, each speaker of a 5.1 FLAC in its place, and FLAC
// into FLAC sample for sample in its own width.
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/CliFixtures.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

using test::ShellQuote;

using test::merged::ChannelLevels;
using test::merged::Shell;

// "codec,rate,channels,layout" of the first audio stream.
std::string Probe(const std::string& path) {
    std::string out = test::RunShell(
                          "ffprobe -v error -select_streams a:0 -show_entries "
                          "stream=codec_name,sample_rate,channels,channel_layout -of csv=p=0 " +
                          ShellQuote(path) + " 2>/dev/null")
                          .output;
    while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
    return out;
}

std::string RawPcm(const std::string& path, const std::string& format) {
    return test::RunShell("ffmpeg -nostdin -v error -i " + ShellQuote(path) + " -f " + format + " -c:a pcm_" + format +
                          " - 2>/dev/null")
        .output;
}

long DecodedFrames(const std::string& path, int channels) {
    return static_cast<long>(RawPcm(path, "s16le").size()) / (2L * channels);
}

struct Source {
    const char* name;
    std::string make;  // run in the folder
    int rate;
    int channels;
};

struct Target {
    const char* name;
    const char* codec;
    int rate;                // 0: the source's
    bool keepsShape;         // the source's channels; else the default stereo (WAV, MP3, WMA)
    double lengthTolerance;  // frames at the output's rate (a sample more where the rate changes)
};

class AvSourceTargets : public ::testing::Test {
protected:
    void Run(const std::string& command) {
        const auto r = Shell("cd " + ShellQuote(folder.Path()) + " && " + command);
        ASSERT_EQ(r.status, 0) << command << "\n" << r.output;
    }

    test::TestFolder folder;
};

constexpr char kTone[] = "ffmpeg -nostdin -v error -y -f lavfi -i ";

TEST_F(AvSourceTargets, EachNewSourceToEveryTarget) {
    const std::string stereo44 = std::string(kTone) + "'sine=f=440:r=44100:d=1.7' -af aformat=channel_layouts=stereo ";
    const std::string stereo48 = std::string(kTone) + "'sine=f=997:r=48000:d=1.7' -af aformat=channel_layouts=stereo ";
    const Source sources[] = {
        {"s16.flac", stereo44 + "s16.wav && flac -s -f -o s16.flac s16.wav", 44100, 2},
        {"s24.flac", stereo48 + "-c:a pcm_s24le s24.wav && flac -s -f -o s24.flac s24.wav", 48000, 2},
        {"o.opus", stereo48 + "o.wav && opusenc --quiet o.wav o.opus", 48000, 2},
        {"a.m4a", stereo44 + "-c:a aac -b:a 160k a.m4a", 44100, 2},
        // Six speakers at levels 4 dB apart, so that one out of place shows.
        {"six.flac",
         std::string(kTone) +
             "'sine=f=80:r=48000:d=1.7' -af 'volume=6,pan=5.1|FL=0.708*c0|FR=0.447*c0|"
             "FC=0.282*c0|LFE=0.178*c0|BL=0.112*c0|BR=0.0708*c0' -c:a flac six.flac",
         48000, 6},
    };
    // Exact for the lossless and gapless targets; within a frame for MP3 and AAC,
    // and for WMA, which has no gapless information, its delay and last frame.
    const Target targets[] = {
        {"wav", "pcm_s16le", 44100, false, 0}, {"mp3", "mp3", 44100, false, 1152}, {"wma", "wmav2", 44100, false, 4096},
        {"flac", "flac", 0, true, 0},          {"ogg", "vorbis", 0, true, 0},      {"opus", "opus", 48000, true, 0},
        {"m4a", "aac", 0, true, 1024},
    };
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        Run(s.make);
        const std::string source = folder / s.name;
        const long sourceFrames = DecodedFrames(source, s.channels);
        ASSERT_GT(sourceFrames, 0);
        const std::vector<double> sourceLevels = ChannelLevels(source);
        for (const Target& t : targets) {
            SCOPED_TRACE(t.name);
            const std::string outFolder = folder / (std::string("out-") + t.name);
            const auto r = Shell("timeout 120 " + ShellQuote(KESTROV_CONVERT) + " -q --overwrite -t " + t.name +
                                 " -o " + ShellQuote(outFolder) + " " + ShellQuote(source) + " </dev/null");
            ASSERT_EQ(r.status, 0) << r.output;
            const std::string out = outFolder + "/" + std::filesystem::path(s.name).stem().string() + "." + t.name;
            const int channels = t.keepsShape ? s.channels : 2;
            const int rate = t.rate != 0 ? t.rate : s.rate;
            // A WAVEFORMATEX, in WAV and ASF alike, names no speakers.
            const bool named = std::string(t.name) != "wav" && std::string(t.name) != "wma";
            const std::string layout = !named ? "unknown" : channels == 6 ? "5.1" : "stereo";
            EXPECT_EQ(
                Probe(out),
                std::string(t.codec) + "," + std::to_string(rate) + "," + std::to_string(channels) + "," + layout);

            const double expected = static_cast<double>(sourceFrames) * rate / s.rate;
            const double tolerance = t.lengthTolerance + (rate != s.rate ? 1.0 : 0.0);
            EXPECT_NEAR(static_cast<double>(DecodedFrames(out, channels)), expected, tolerance);

            if (channels == 6) {
                const std::vector<double> levels = ChannelLevels(out);
                ASSERT_EQ(levels.size(), sourceLevels.size());
                // Vorbis codes the LFE about 2 dB loud; a swap is 4 dB.
                for (std::size_t c = 0; c < levels.size(); ++c)
                    EXPECT_NEAR(levels[c], sourceLevels[c], std::string(t.name) == "ogg" ? 2.0 : 0.5)
                        << "speaker " << c;
            }
        }
    }
}

// FLAC into FLAC gives back the very samples, in the source's width, with a
// stream MD5 the reference decoder checks.
TEST_F(AvSourceTargets, FlacToFlacIsBitIdenticalInItsOwnWidth) {
    Run(std::string(kTone) +
        "'sine=f=440:r=44100:d=2' -f lavfi -i 'anoisesrc=r=44100:d=2:a=0.2' -filter_complex "
        "'[0][1]amerge=inputs=2' -c:a pcm_s16le s16.wav && flac -s -f -o s16.flac s16.wav");
    Run(std::string(kTone) +
        "'anoisesrc=r=96000:d=2:a=0.3' -ac 2 -c:a pcm_s24le s24.wav && "
        "flac -s -f -o s24.flac s24.wav");
    for (const auto& [name, raw, bits] : {std::tuple{"s16", "s16le", "16"}, std::tuple{"s24", "s24le", "24"}}) {
        SCOPED_TRACE(name);
        const std::string source = folder / (std::string(name) + ".flac");
        const std::string out = folder / "out";
        const auto r =
            Shell(ShellQuote(KESTROV_CONVERT) + " -q -t flac -o " + ShellQuote(out) + " " + ShellQuote(source));
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string output = out + "/" + name + ".flac";
        const auto width = test::RunShell(
            "ffprobe -v error -select_streams a:0 -show_entries "
            "stream=bits_per_raw_sample -of csv=p=0 " +
            ShellQuote(output));
        EXPECT_EQ(width.output.substr(0, 2), bits);
        const auto check = Shell("flac -t -s " + ShellQuote(output));
        EXPECT_EQ(check.status, 0) << check.output;
        const std::string original = RawPcm(source, raw);
        ASSERT_FALSE(original.empty());
        EXPECT_TRUE(RawPcm(output, raw) == original) << "not bit-identical";
    }
}

// A source that decodes to no audio at all, through any reader, gets its line
// for every target and leaves nothing: no empty "converted" file, no
// temporary one (and no encoder that refuses to end an empty stream aborts).
TEST_F(AvSourceTargets, ASourceWithoutAudioGivesNoOutputForAnyTarget) {
    Run("sox -n -r 44100 -b 16 -c 2 none.wav trim 0 0");
    Run(std::string(kTone) + "'sine=f=440:r=44100:d=1' -af atrim=end_sample=0 -c:a flac none.flac");
    Run(std::string(kTone) + "'sine=f=440:r=44100:d=1' -af atrim=end_sample=0 -c:a wmav2 none.wma");
    for (const char* name : {"none.wav", "none.flac", "none.wma"}) {
        const std::string source = folder / name;
        for (const char* target : {"wav", "mp3", "wma", "flac", "ogg", "opus", "m4a"}) {
            SCOPED_TRACE(std::string(name) + " -> " + target);
            const std::string out = folder / (std::string("out-") + name + "-" + target);
            const auto r = Shell("timeout 120 " + ShellQuote(KESTROV_CONVERT) + " -q -t " + target + " -o " +
                                 ShellQuote(out) + " " + ShellQuote(source) + " </dev/null");
            EXPECT_EQ(r.status, 1) << r.output;
            EXPECT_EQ(r.output, "No audio to convert in '" + source + "'.\n");
            EXPECT_TRUE(std::filesystem::is_empty(out)) << "something was left in " << out;
        }
    }
}

}  // namespace
}  // namespace kestrov
