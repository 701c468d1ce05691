// kestrov-convert to FLAC, Ogg Vorbis, Opus and AAC: every kind of source
// the readers take, checked by ffprobe, ffmpeg, sox and flac rather than by
// our own code; and a full disk for each of them.
#include <sys/mount.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/cli/CliFixtures.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

using test::ShellQuote;
using ::testing::HasSubstr;

using test::merged::ChannelLevels;
using test::merged::Convert;
using test::merged::Shell;

// "codec,rate,channels,layout" of the first audio stream.
std::string Probe(const std::string& path) {
    std::string out = Shell(
                          "ffprobe -v error -select_streams a:0 -show_entries "
                          "stream=codec_name,sample_rate,channels,channel_layout -of csv=p=0 " +
                          ShellQuote(path))
                          .output;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Sample frames as ffmpeg decodes the file.
long DecodedFrames(const std::string& path, int channels) {
    const auto r = Shell("ffmpeg -nostdin -v error -i " + ShellQuote(path) + " -f s16le -c:a pcm_s16le - | wc -c");
    return std::stol(r.output) / (2L * channels);
}

// The decoded samples of a file as raw PCM of one sample format.
std::string RawPcm(const std::string& path, const std::string& format) {
    return Shell("ffmpeg -nostdin -v error -i " + ShellQuote(path) + " -f " + format + " -c:a pcm_" + format + " -")
        .output;
}

struct Source {
    const char* name;
    const char* ffmpeg;  // how the tone becomes the source
    int rate;
    int channels;
    const char* layout;    // as ffprobe names it
    const char* lossless;  // the raw format the FLAC output holds the source in; null for a lossy source
};

struct Target {
    const char* name;
    const char* codec;
    double levelTolerance;  // dB per channel
    long lengthTolerance;   // output frames
};

// The expected output rate of a target for a source rate.
int OutputRate(const std::string& target, int rate) {
    if (target == "opus") return 48000;
    if (target == "m4a" && rate != 44100 && rate != 48000) return rate % 11025 == 0 ? 44100 : 48000;
    return rate;
}

class EncodedTargets : public ::testing::Test {
protected:
    std::string Make(const Source& s) {
        const std::string path = folder / s.name;
        const auto r = Shell(
            "ffmpeg -nostdin -v error -y -f lavfi -i 'sine=frequency=" + std::string(s.channels == 6 ? "80" : "440") +
            ":sample_rate=" + std::to_string(s.rate) + ":duration=1.5' " + s.ffmpeg + " " + ShellQuote(path));
        EXPECT_EQ(r.status, 0) << r.output;
        return path;
    }

    test::TestFolder folder;
};

TEST_F(EncodedTargets, EverySourceKindToEveryTarget) {
    // The six channels at levels 4 dB apart, so that a channel in the wrong place shows.
    const Source sources[] = {
        {"s16.wav", "-ac 2 -c:a pcm_s16le", 44100, 2, "stereo", "s16le"},
        {"s24.wav", "-ac 2 -c:a pcm_s24le", 48000, 2, "stereo", "s24le"},
        {"u8.wav", "-ac 1 -c:a pcm_u8", 22050, 1, "mono", "s16le"},
        {"surround.wav",
         "-af 'volume=6,pan=5.1|FL=0.708*c0|FR=0.447*c0|FC=0.282*c0|LFE=0.178*c0|BL=0.112*c0|BR=0.0708*c0' -c:a "
         "pcm_s16le",
         48000, 6, "5.1", "s16le"},
        {"lame.mp3", "-ac 2 -c:a libmp3lame -b:a 192k", 44100, 2, "stereo", nullptr},
        {"asf.wma", "-ac 2 -c:a wmav2 -b:a 128k", 44100, 2, "stereo", nullptr},
    };
    const Target targets[] = {
        {"flac", "flac", 0.01, 0},
        // libvorbis codes the LFE of 5.1 about 2 dB loud, as its own encoder does; a swap is 4 dB.
        {"ogg", "vorbis", 2.0, 0},
        {"opus", "opus", 0.5, 0},
        {"m4a", "aac", 0.5, 1024},
    };
    for (const Source& s : sources) {
        const std::string source = Make(s);
        const long sourceFrames = DecodedFrames(source, s.channels);
        const std::vector<double> sourceLevels = ChannelLevels(source);
        ASSERT_EQ(sourceLevels.size(), static_cast<std::size_t>(s.channels)) << s.name;
        for (const Target& t : targets) {
            SCOPED_TRACE(std::string(s.name) + " -> " + t.name);
            const std::string outFolder = folder / (std::string("out-") + t.name);
            const auto r =
                Convert(std::string("-q -t ") + t.name + " -o " + ShellQuote(outFolder) + " " + ShellQuote(source));
            ASSERT_EQ(r.status, 0) << r.output;
            const std::string out = outFolder + "/" + std::filesystem::path(s.name).stem().string() + "." + t.name;
            const int rate = OutputRate(t.name, s.rate);
            EXPECT_EQ(
                Probe(out),
                std::string(t.codec) + "," + std::to_string(rate) + "," + std::to_string(s.channels) + "," + s.layout);
            // The same length as the source, at the output's rate (whole samples of it).
            const double expected = static_cast<double>(sourceFrames) * rate / s.rate;
            EXPECT_NEAR(static_cast<double>(DecodedFrames(out, s.channels)), expected,
                        static_cast<double>(t.lengthTolerance) + (rate != s.rate ? 1.0 : 0.0));
            const std::vector<double> levels = ChannelLevels(out);
            ASSERT_EQ(levels.size(), sourceLevels.size());
            for (std::size_t c = 0; c < levels.size(); ++c)
                EXPECT_NEAR(levels[c], sourceLevels[c], t.levelTolerance) << "channel " << c;

            if (std::string(t.name) != "flac") continue;
            // Lossless: the decoder's MD5 check passes, and flac's own decoding gives back the source's samples.
            const auto check = Shell("flac -t -s " + ShellQuote(out));
            EXPECT_EQ(check.status, 0) << check.output;
            if (!s.lossless) continue;
            const std::string back = outFolder + "/back.wav";
            ASSERT_EQ(Shell("flac -d -s -f -o " + ShellQuote(back) + " " + ShellQuote(out)).status, 0);
            const std::string original = RawPcm(source, s.lossless);
            EXPECT_FALSE(original.empty());
            EXPECT_TRUE(RawPcm(back, s.lossless) == original) << "not bit-identical";
        }
    }
}

TEST_F(EncodedTargets, QualityOptionsChangeTheOutput) {
    const std::string source = folder / "noise.wav";
    ASSERT_EQ(Shell("sox -n -r 44100 -b 16 -c 2 " + ShellQuote(source) + " synth 3 pinknoise gain -6").status, 0);
    struct Case {
        const char* target;
        const char* low;
        const char* high;
    } const cases[] = {
        {"flac", "--flac-level 0", "--flac-level 8"},
        {"ogg", "--vorbis-quality -1", "--vorbis-quality 10"},
        {"opus", "--opus-bitrate 24", "--opus-bitrate 256"},
        {"m4a", "--aac-bitrate 64", "--aac-bitrate 320"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        std::uintmax_t sizes[2] = {};
        for (int i = 0; i < 2; ++i) {
            const std::string out = folder / ("q" + std::to_string(i));
            const auto r = Convert(std::string("-q -t ") + c.target + " " + (i == 0 ? c.low : c.high) + " -o " +
                                   ShellQuote(out) + " " + ShellQuote(source));
            ASSERT_EQ(r.status, 0) << r.output;
            sizes[i] = std::filesystem::file_size(out + "/noise." + c.target);
        }
        // FLAC's smallest level is the higher one; the lossy targets grow with their quality.
        if (std::string(c.target) == "flac") {
            EXPECT_LT(sizes[1], sizes[0]);
        } else {
            EXPECT_GT(sizes[1], sizes[0] * 2);
        }
    }
    const auto bad = Convert("-t opus --opus-bitrate 5 " + ShellQuote(source));
    EXPECT_EQ(bad.status, 2);
    EXPECT_THAT(bad.output, HasSubstr("invalid Opus bit rate '5' (6 to 510)"));
    EXPECT_EQ(Convert("-t ogg --vorbis-quality 11 " + ShellQuote(source)).status, 2);
    EXPECT_EQ(Convert("-t flac --flac-level x " + ShellQuote(source)).status, 2);
    EXPECT_EQ(Convert("-t m4a --aac-bitrate 32 " + ShellQuote(source)).status, 2);

    // Another target's quality option is refused before anything is written; "-j1" is "-j 1".
    const std::string other = folder / "other";
    const auto ignored = Convert("--opus-bitrate 96 -o " + ShellQuote(other) + " " + ShellQuote(source));
    EXPECT_EQ(ignored.status, 2);
    EXPECT_THAT(ignored.output, HasSubstr("option '--opus-bitrate' applies to -t opus only, not to -t mp3"));
    EXPECT_FALSE(std::filesystem::exists(other));
    const auto joined = Convert("-q -j1 -t opus --opus-bitrate 96 -o " + ShellQuote(other) + " " + ShellQuote(source));
    ASSERT_EQ(joined.status, 0) << joined.output;
    EXPECT_EQ(Shell("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " + ShellQuote(other + "/noise.opus"))
                  .output,
              "opus\n");
}

// Unconstrained VBR spends the bits where the signal needs them: a sine and
// noise of one length differ in size; constrained VBR and CBR keep both near
// the bit rate. Judged by the file sizes and by ffprobe's reading of them.
TEST_F(EncodedTargets, OpusModesSpendTheBitRateAsTheyPromise) {
    const std::string in = folder.MakeFolder("in");
    ASSERT_EQ(Shell("sox -n -r 48000 -b 16 -c 2 " + ShellQuote(in + "/sine.wav") + " synth 8 sine 1000 gain -6").status,
              0);
    ASSERT_EQ(
        Shell("sox -n -r 48000 -b 16 -c 2 " + ShellQuote(in + "/noise.wav") + " synth 8 pinknoise gain -6").status, 0);
    struct Case {
        const char* option;  // empty: the default
        double least;        // the difference of the two sizes, relative to the larger
        double most;
    } const cases[] = {
        {"", 0.2, 1.0},
        {"--opus-mode vbr", 0.2, 1.0},
        {"--opus-mode cvbr", 0.0, 0.05},
        {"--opus-mode cbr", 0.0, 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const std::string out = folder / ("mode" + std::to_string(&c - cases));
        const auto r = Convert(std::string("-q -t opus --opus-bitrate 128 ") + c.option + " -o " + ShellQuote(out) +
                               " " + ShellQuote(in));
        ASSERT_EQ(r.status, 0) << r.output;
        const double sine = static_cast<double>(std::filesystem::file_size(out + "/sine.opus"));
        const double noise = static_cast<double>(std::filesystem::file_size(out + "/noise.opus"));
        const double difference = std::fabs(sine - noise) / std::max(sine, noise);
        EXPECT_GE(difference, c.least) << sine << " and " << noise << " bytes";
        EXPECT_LE(difference, c.most) << sine << " and " << noise << " bytes";
        EXPECT_EQ(Probe(out + "/noise.opus"), "opus,48000,2,stereo");
    }
    const auto bad = Convert("-t opus --opus-mode abr " + ShellQuote(in));
    EXPECT_EQ(bad.status, 2);
    EXPECT_THAT(bad.output, HasSubstr("invalid Opus mode 'abr' for --opus-mode (vbr, cvbr or cbr)"));
    EXPECT_THAT(Convert("-t ogg --opus-mode cbr " + ShellQuote(in)).output,
                HasSubstr("option '--opus-mode' applies to -t opus only"));
}

// The M4A's edit list ends on the source's last sample, for sources shorter
// than one AAC frame too (players that honour it play exactly the source).
TEST_F(EncodedTargets, M4aLengthIsExactToTheSample) {
    for (const long frames : {1L, 20L, 441L, 1025L, 541184L}) {
        SCOPED_TRACE(frames);
        const std::string name = "n" + std::to_string(frames);
        const std::string source = folder / (name + ".wav");
        ASSERT_EQ(Shell("ffmpeg -nostdin -v error -f lavfi -i 'sine=sample_rate=44100:duration=13' -ac 2 -af "
                        "atrim=end_sample=" +
                        std::to_string(frames) + " " + ShellQuote(source))
                      .status,
                  0);
        ASSERT_EQ(DecodedFrames(source, 2), frames);
        const auto r = Convert("-q -t m4a -o " + ShellQuote(folder / "m4a") + " " + ShellQuote(source));
        ASSERT_EQ(r.status, 0) << r.output;
        const auto probe = Shell("ffprobe -v error -show_entries stream=time_base,duration_ts -of csv=p=0 " +
                                 ShellQuote(folder / ("m4a/" + name + ".m4a")));
        EXPECT_EQ(probe.output, "1/44100," + std::to_string(frames) + "\n");
    }
}

// A small file system per target: the short source fits and converts, the
// long one fails with its line and leaves nothing, an existing file stays.
TEST_F(EncodedTargets, FullDiskLeavesWholeFilesOrNone) {
    const std::string in = folder.MakeFolder("in");
    ASSERT_EQ(
        Shell("sox -n -r 44100 -b 16 -c 2 " + ShellQuote(in + "/short.wav") + " synth 0.2 sine 600 gain -6").status, 0);
    ASSERT_EQ(
        Shell("sox -n -r 44100 -b 16 -c 2 " + ShellQuote(in + "/long.wav") + " synth 30 whitenoise gain -6").status, 0);
    for (const char* target : {"flac", "ogg", "opus", "m4a"}) {
        SCOPED_TRACE(target);
        const std::string out = folder.MakeFolder(std::string("out-") + target);
        if (::mount("tmpfs", out.c_str(), "tmpfs", 0, "size=160k") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here";
        const std::string kept = out + "/long." + target;
        std::ofstream(kept) << "kept";
        // One at a time: the long file's output must not take the short one's room first.
        const auto r = Convert(std::string("-j 1 --overwrite -t ") + target + " -o " + ShellQuote(out) + " " +
                               ShellQuote(in + "/short.wav") + " " + ShellQuote(in + "/long.wav"));
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_THAT(r.output, HasSubstr("Unable to write to '" + kept + "': no space left on the device."));
        const long frames = DecodedFrames(out + "/short." + target, 2);
        const long expected = std::string(target) == "opus" ? 9600 : 8820;
        EXPECT_NEAR(static_cast<double>(frames), static_cast<double>(expected), 1024.0);
        std::ifstream keptFile(kept);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(keptFile), {}), "kept");
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(out)) names.push_back(entry.path().filename());
        EXPECT_THAT(names,
                    ::testing::UnorderedElementsAre(std::string("short.") + target, std::string("long.") + target));
        ::umount(out.c_str());
    }
}

}  // namespace
}  // namespace kestrov
