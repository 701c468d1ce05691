// Loudness through kestrov-convert: the measurement against the EBU's
// conformance signals, the gain tags against ffmpeg's ebur128 filter and as
// TagLib and ffprobe read them back, album gain against libebur128's own
// figure for the tracks together, and normalised outputs as ffmpeg measures
// them.
#include <ebur128.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/cli/CliFixtures.h"
#include "tests/engine/tags/TagFixtures.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

using test::ShellQuote;
using ::testing::HasSubstr;

using test::merged::Convert;
using test::merged::Shell;

// A 24-bit WAV made by ffmpeg from a filter graph source.
std::string MakeWav(const test::TestFolder& folder, const std::string& name, const std::string& graph) {
    const std::string path = folder / name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const auto r =
        Shell("ffmpeg -nostdin -v error -y -f lavfi -i " + ShellQuote(graph) + " -c:a pcm_s24le " + ShellQuote(path));
    EXPECT_EQ(r.status, 0) << r.output;
    return path;
}

// A stereo 1 kHz sine at 48 kHz whose level steps through (dBFS, seconds) parts.
std::string SineSteps(const std::vector<std::pair<double, double>>& steps) {
    double end = 0;
    for (const auto& step : steps) end += step.second;
    // if(lt(t,end1),a1,if(lt(t,end2),a2,...a_last)), its commas escaped for the graph
    std::string expr;
    double from = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const double a = std::pow(10.0, steps[i].first / 20);
        from += steps[i].second;
        expr += i + 1 < steps.size() ? "if(lt(t\\," + std::to_string(from) + ")\\," + std::to_string(a) + "\\,"
                                     : std::to_string(a);
    }
    expr += std::string(steps.size() - 1, ')');
    const std::string channel = expr + "*sin(2*PI*1000*t)";
    return "aevalsrc=" + channel + "|" + channel + ":s=48000:d=" + std::to_string(end);
}

// Pink noise, the same in both channels; seed makes each track its own.
std::string PinkNoise(double amplitude, double seconds, int seed, int rate = 44100) {
    return "anoisesrc=c=pink:r=" + std::to_string(rate) + ":a=" + std::to_string(amplitude) +
        ":d=" + std::to_string(seconds) + ":s=" + std::to_string(seed) + ",aformat=channel_layouts=stereo";
}

struct Measured {
    double integrated = NAN;  // LUFS
    double truePeak = NAN;    // dBFS
    double samplePeak = NAN;  // dBFS
};

// What ffmpeg's ebur128 filter reads of a file.
Measured FfmpegLoudness(const std::string& path) {
    const auto r = Shell("ffmpeg -nostdin -nostats -i " + ShellQuote(path) +
                         " -af ebur128=peak=true+sample -f null - 2>&1 | sed -n '/Summary:/,$p'");
    Measured m;
    std::smatch match;
    if (std::regex_search(r.output, match, std::regex(R"(I:\s+(-?[0-9.]+) LUFS)"))) m.integrated = std::stod(match[1]);
    if (std::regex_search(r.output, match, std::regex(R"(Sample peak:\s+Peak:\s+(-?[0-9.inf]+) dBFS)")))
        m.samplePeak = std::stod(match[1]);
    if (std::regex_search(r.output, match, std::regex(R"(True peak:\s+Peak:\s+(-?[0-9.inf]+) dBFS)")))
        m.truePeak = std::stod(match[1]);
    return m;
}

// The highest decoded sample in dBFS, by sox from ffmpeg's float decode.
double DecodedSamplePeak(const std::string& path) {
    const auto r = Shell("ffmpeg -nostdin -v error -i " + ShellQuote(path) +
                         " -f wav -c:a pcm_f32le - | sox -t wav - -n stats 2>&1 | grep '^Pk lev dB'");
    std::istringstream words(r.output.substr(std::min<std::size_t>(r.output.size(), 9)));
    std::string level;
    words >> level;  // "-inf" for silence
    return level.empty() ? NAN : std::stod(level);
}

// "loudness_lufs" of each report line, by destination file name.
std::map<std::string, double> ReportedLoudness(const std::string& report) {
    std::map<std::string, double> found;
    std::istringstream lines(report);
    const std::regex field(R"rx("destination":"([^"]*)".*"loudness_lufs":(-?[0-9.]+))rx");
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, field))
            found[std::filesystem::path(match[1].str()).filename().string()] = std::stod(match[2]);
    }
    return found;
}

double GainDb(const std::string& text) {
    return std::stod(text);
}  // "-7.25 dB"

// EBU Tech 3341's cases with a known integrated loudness, rebuilt here; each
// must read its figure within 0.1 LU.
TEST(LoudnessConformance, Tech3341CasesReadTheirIntegratedLoudness) {
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> steps;  // dBFS, seconds
        double expected;
    };
    const std::vector<Case> cases = {
        {"case1", {{-23, 20}}, -23.0},
        {"case2", {{-33, 20}}, -33.0},
        {"case3", {{-36, 10}, {-23, 60}, {-36, 10}}, -23.0},
        {"case4", {{-72, 10}, {-36, 10}, {-23, 60}, {-36, 10}, {-72, 10}}, -23.0},
        {"case5", {{-26, 20}, {-20, 20.1}, {-26, 20}}, -23.0},
    };
    test::TestFolder folder;
    for (const Case& c : cases) MakeWav(folder, std::string("in/") + c.name + ".wav", SineSteps(c.steps));
    const auto r = Convert("-q --replaygain track -t flac -o " + ShellQuote(folder / "out") + " --report - " +
                           ShellQuote(folder / "in"));
    ASSERT_EQ(r.status, 0) << r.output;
    const auto reported = ReportedLoudness(r.output);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = reported.find(std::string(c.name) + ".flac");
        ASSERT_NE(found, reported.end()) << r.output;
        EXPECT_NEAR(found->second, c.expected, 0.1);
        // The track gain tag says the same against -18 LUFS.
        const test::Fields tags = test::ReadFields(folder / ("out/" + std::string(c.name) + ".flac"), "flac");
        ASSERT_TRUE(tags.count("REPLAYGAIN_TRACK_GAIN"));
        EXPECT_NEAR(GainDb(tags.at("REPLAYGAIN_TRACK_GAIN")), -18.0 - c.expected, 0.1);
    }
}

// Track gain and peak in every tag kind, read back by TagLib and by ffprobe,
// equal to what ffmpeg measures of the source; the source's own gain tags
// are replaced by the measured ones.
TEST(LoudnessTags, TrackGainAndPeakMatchFfmpegInEveryTarget) {
    test::TestFolder folder;
    const std::string source = MakeWav(folder, "noise.wav", PinkNoise(0.2, 12, 7));
    // A FLAC source carrying a gain of its own that must not survive.
    const std::string tagged = folder / "tagged.flac";
    ASSERT_EQ(Shell("ffmpeg -nostdin -v error -i " + ShellQuote(source) +
                    " -metadata REPLAYGAIN_TRACK_GAIN='+9.99 dB' -metadata REPLAYGAIN_ALBUM_GAIN='+9.99 dB' "
                    "-metadata TITLE=Kept " +
                    ShellQuote(tagged))
                  .status,
              0);
    const Measured reference = FfmpegLoudness(source);
    ASSERT_TRUE(std::isfinite(reference.integrated));
    const double expectedGain = -18.0 - reference.integrated;
    // ReplayGain's peak is the sample peak.
    const double expectedPeakDb = reference.samplePeak;

    for (const std::string kind : {"mp3", "flac", "m4a", "opus", "wav", "ogg", "wma"}) {
        SCOPED_TRACE(kind);
        const std::string out = folder / ("out-" + kind);
        const auto r =
            Convert("-q --replaygain track -t " + kind + " -o " + ShellQuote(out) + " " + ShellQuote(tagged));
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string output = out + "/tagged." + kind;
        const test::Fields fields = test::ReadFields(output, kind);
        const std::map<std::string, std::string> probed = test::ProbeTags(output);
        EXPECT_EQ(fields.count("TITLE") ? fields.at("TITLE") : "", "Kept");
        EXPECT_FALSE(fields.count("REPLAYGAIN_ALBUM_GAIN")) << "the source's album gain stayed";
        if (kind == "opus") {
            // Opus: R128 gain against -23 LUFS, Q7.8, and no ReplayGain fields.
            ASSERT_TRUE(fields.count("R128_TRACK_GAIN"));
            EXPECT_NEAR(std::stoi(fields.at("R128_TRACK_GAIN")) / 256.0, -23.0 - reference.integrated, 0.1);
            EXPECT_EQ(probed.count("r128_track_gain") ? probed.at("r128_track_gain") : "",
                      fields.at("R128_TRACK_GAIN"));
            EXPECT_FALSE(fields.count("REPLAYGAIN_TRACK_GAIN"));
            continue;
        }
        ASSERT_TRUE(fields.count("REPLAYGAIN_TRACK_GAIN"));
        ASSERT_TRUE(fields.count("REPLAYGAIN_TRACK_PEAK"));
        EXPECT_NEAR(GainDb(fields.at("REPLAYGAIN_TRACK_GAIN")), expectedGain, 0.1);
        EXPECT_NEAR(20 * std::log10(std::stod(fields.at("REPLAYGAIN_TRACK_PEAK"))), expectedPeakDb, 0.1);
        // ffprobe reads a WAV file's INFO list alone when it has one (the title here).
        if (kind == "wav") continue;
        EXPECT_EQ(probed.count("replaygain_track_gain") ? probed.at("replaygain_track_gain") : "",
                  fields.at("REPLAYGAIN_TRACK_GAIN"));
    }
}

// What ffmpeg's ebur128 filter reads of an output as it plays: one channel as dual mono.
double HeardLoudness(const std::string& path) {
    const auto channels =
        Shell("ffprobe -v error -select_streams a:0 -show_entries stream=channels -of csv=p=0 " + ShellQuote(path));
    const bool mono = channels.output.rfind('1', 0) == 0;
    const auto r = Shell("ffmpeg -nostdin -nostats -i " + ShellQuote(path) + " -af ebur128" +
                         (mono ? "=dualmono=true" : "") + " -f null - 2>&1 | sed -n '/Summary:/,$p'");
    std::smatch match;
    if (std::regex_search(r.output, match, std::regex(R"(I:\s+(-?[0-9.]+) LUFS)"))) return std::stod(match[1]);
    return NAN;
}

// The written gain is that of what the output plays: a 5.1 source mixed to
// stereo, a stereo one folded to mono, a mono one on both speakers, each
// agreeing with ffmpeg's reading of the output itself within 0.5 dB (the
// encoders' own shift included).
TEST(LoudnessTags, GainIsThatOfTheOutputsChannels) {
    test::TestFolder folder;
    // -23 dBFS, 1 kHz.
    const std::string sine = "sine=f=1000:r=48000:d=6,volume=" + std::to_string(std::pow(10.0, -5.0 / 20));
    MakeWav(folder, "in/stereo.wav", sine + ",aformat=channel_layouts=stereo");
    MakeWav(folder, "in/mono.wav", sine + ",aformat=channel_layouts=mono");
    MakeWav(folder, "in/surround.wav", sine + ",aformat=channel_layouts=5.1");
    struct Target {
        const char* name;
        const char* arguments;
        const char* extension;
    };
    const Target targets[] = {
        {"mp3", "-t mp3", "mp3"},
        {"mp3-mono", "-t mp3 --mono", "mp3"},
        {"flac", "-t flac", "flac"},
        {"opus", "-t opus", "opus"},
        {"wav-mono", "-t wav --wave-format pcm:48000:1:16", "wav"},
    };
    for (const Target& target : targets) {
        const std::string out = folder / ("out-" + std::string(target.name));
        const auto r = Convert("-q -j 3 --replaygain track " + std::string(target.arguments) + " -o " +
                               ShellQuote(out) + " " + ShellQuote(folder / "in"));
        ASSERT_EQ(r.status, 0) << target.name << r.output;
        for (const char* source : {"stereo", "mono", "surround"}) {
            SCOPED_TRACE(std::string(source) + " to " + target.name);
            const std::string output = out + "/" + source + "." + target.extension;
            const double heard = HeardLoudness(output);
            ASSERT_TRUE(std::isfinite(heard));
            const test::Fields fields = test::ReadFields(output, target.extension);
            if (std::string(target.extension) == "opus") {
                ASSERT_TRUE(fields.count("R128_TRACK_GAIN"));
                EXPECT_NEAR(std::stoi(fields.at("R128_TRACK_GAIN")) / 256.0, -23.0 - heard, 0.5);
            } else {
                ASSERT_TRUE(fields.count("REPLAYGAIN_TRACK_GAIN"));
                EXPECT_NEAR(GainDb(fields.at("REPLAYGAIN_TRACK_GAIN")), -18.0 - heard, 0.5);
            }
        }
    }
}

// A normalised output never carries the source's gains: it says what it is
// now (-16 LUFS is -2 dB against ReplayGain's -18), in every gain kind, and a
// ReplayGain figure never reaches an Opus file.
TEST(LoudnessNormalise, OutputsCarryTheirOwnGainsNotTheSources) {
    test::TestFolder folder;
    const std::string source = MakeWav(folder, "noise.wav", PinkNoise(0.1, 8, 3));
    const std::string tagged = folder / "in/tagged.flac";
    std::filesystem::create_directories(folder / "in");
    ASSERT_EQ(Shell("ffmpeg -nostdin -v error -i " + ShellQuote(source) +
                    " -metadata REPLAYGAIN_TRACK_GAIN='-15.10 dB' -metadata REPLAYGAIN_TRACK_PEAK=0.98 "
                    "-metadata REPLAYGAIN_ALBUM_GAIN='-15.00 dB' -metadata R128_TRACK_GAIN=-3000 " +
                    ShellQuote(tagged))
                  .status,
              0);
    for (const std::string kind : {"mp3", "flac", "opus"}) {
        SCOPED_TRACE(kind);
        const std::string out = folder / ("norm-" + kind);
        const auto r = Convert("-q --normalize -16 -t " + kind + " -o " + ShellQuote(out) + " " + ShellQuote(tagged));
        ASSERT_EQ(r.status, 0) << r.output;
        const std::map<std::string, std::string> probed = test::ProbeTags(out + "/tagged." + kind);
        EXPECT_FALSE(probed.count("replaygain_album_gain"));
        if (kind == "opus") {
            ASSERT_TRUE(probed.count("r128_track_gain"));
            EXPECT_NEAR(std::stoi(probed.at("r128_track_gain")) / 256.0, -7.0, 0.05);
            EXPECT_FALSE(probed.count("replaygain_track_gain"));
            continue;
        }
        ASSERT_TRUE(probed.count("replaygain_track_gain"));
        EXPECT_NEAR(GainDb(probed.at("replaygain_track_gain")), -2.0, 0.05);
        ASSERT_TRUE(probed.count("replaygain_track_peak"));
        EXPECT_LT(std::stod(probed.at("replaygain_track_peak")), 0.9);
    }
    // Not measuring, an Opus output keeps no ReplayGain field of its source.
    ASSERT_EQ(Convert("-q -t opus -o " + ShellQuote(folder / "plain") + " " + ShellQuote(tagged)).status, 0);
    EXPECT_FALSE(test::ProbeTags(folder / "plain/tagged.opus").count("replaygain_track_gain"));
}

// libebur128's loudness of several files together, from ffmpeg's float decode.
double CombinedLoudness(const std::vector<std::string>& paths) {
    std::vector<ebur128_state*> states;
    for (const std::string& path : paths) {
        const auto r = test::RunShell("ffmpeg -nostdin -v error -i " + ShellQuote(path) + " -f f32le -c:a pcm_f32le -");
        ebur128_state* state = ebur128_init(2, 44100, EBUR128_MODE_I);
        std::vector<float> samples(r.output.size() / sizeof(float));
        std::memcpy(samples.data(), r.output.data(), samples.size() * sizeof(float));
        ebur128_add_frames_float(state, samples.data(), samples.size() / 2);
        states.push_back(state);
    }
    double lufs = NAN;
    ebur128_loudness_global_multiple(states.data(), states.size(), &lufs);
    for (ebur128_state*& state : states) ebur128_destroy(&state);
    return lufs;
}

// Three tracks of one folder converting at once form an album: each output
// gets the album gain of the three together (not an average of their gains)
// and the highest peak; a track of another folder is an album of its own.
TEST(LoudnessTags, AlbumGainIsThatOfTheTracksTogether) {
    test::TestFolder folder;
    const std::vector<std::string> album = {
        MakeWav(folder, "in/album/1.wav", PinkNoise(0.05, 8, 1)),
        MakeWav(folder, "in/album/2.wav", PinkNoise(0.4, 20, 2)),
        MakeWav(folder, "in/album/3.wav", PinkNoise(0.15, 5, 3)),
    };
    MakeWav(folder, "in/single/4.wav", PinkNoise(0.3, 6, 4));
    const double together = CombinedLoudness(album);
    ASSERT_TRUE(std::isfinite(together));

    for (const std::string kind : {"flac", "mp3"}) {
        SCOPED_TRACE(kind);
        const std::string out = folder / ("out-" + kind);
        const auto r = Convert("-q -j 4 --replaygain album --report - -t " + kind + " -o " + ShellQuote(out) + " " +
                               ShellQuote(folder / "in"));
        ASSERT_EQ(r.status, 0) << r.output;
        // The report has each file's own loudness, also with album gain.
        EXPECT_EQ(ReportedLoudness(r.output).size(), 4u) << r.output;
        double highestPeak = 0;
        std::vector<test::Fields> tracks;
        for (const char* name : {"1", "2", "3"}) {
            tracks.push_back(test::ReadFields(out + "/album/" + name + "." + kind, kind));
            ASSERT_TRUE(tracks.back().count("REPLAYGAIN_ALBUM_GAIN")) << name;
            highestPeak = std::max(highestPeak, std::stod(tracks.back().at("REPLAYGAIN_TRACK_PEAK")));
        }
        for (const test::Fields& track : tracks) {
            EXPECT_NEAR(GainDb(track.at("REPLAYGAIN_ALBUM_GAIN")), -18.0 - together, 0.01);
            EXPECT_DOUBLE_EQ(std::stod(track.at("REPLAYGAIN_ALBUM_PEAK")), highestPeak);
        }
        // Not the mean of the track gains: the loud long track weighs more.
        double mean = 0;
        for (const test::Fields& track : tracks) mean += GainDb(track.at("REPLAYGAIN_TRACK_GAIN")) / 3;
        EXPECT_GT(std::abs(mean - (-18.0 - together)), 0.5);
        const test::Fields single = test::ReadFields(out + "/single/4." + kind, kind);
        ASSERT_TRUE(single.count("REPLAYGAIN_ALBUM_GAIN"));
        EXPECT_EQ(single.at("REPLAYGAIN_ALBUM_GAIN"), single.at("REPLAYGAIN_TRACK_GAIN"));
    }
    // Opus: the album's R128 gain.
    const auto r = Convert("-q -j 2 --replaygain album -t opus -o " + ShellQuote(folder / "out-opus") + " " +
                           ShellQuote(folder / "in/album"));
    ASSERT_EQ(r.status, 0) << r.output;
    const test::Fields opus = test::ReadFields(folder / "out-opus/1.opus", "opus");
    ASSERT_TRUE(opus.count("R128_ALBUM_GAIN"));
    EXPECT_NEAR(std::stoi(opus.at("R128_ALBUM_GAIN")) / 256.0, -23.0 - together, 0.01);
    EXPECT_EQ(test::ProbeTags(folder / "out-opus/1.opus").count("r128_album_gain"), 1u);
}

// One album, one gain, however the runs go: a track added later converts
// while the others are kept, a track too short to gate joins, and shares of
// a run take the folder whole. Every output ends with the album gain of the
// whole folder, as ffprobe reads it; a kept output's audio is untouched.
TEST(LoudnessAlbum, EveryFileEndsWithTheGainOfTheWholeFolder) {
    test::TestFolder folder;
    const std::vector<std::string> album = {
        MakeWav(folder, "in/album/1.wav", PinkNoise(0.05, 6, 1)),
        MakeWav(folder, "in/album/2.wav", PinkNoise(0.4, 9, 2)),
    };
    const std::string out = folder / "out";
    const std::string in = folder / "in";
    ASSERT_EQ(Convert("-q -j 2 --replaygain album -t flac -o " + ShellQuote(out) + " " + ShellQuote(in)).status, 0);
    const auto AudioHash = [](const std::string& path) {
        return Shell("ffmpeg -nostdin -v error -i " + ShellQuote(path) + " -map 0:a -f md5 -").output;
    };
    const std::string firstAudio = AudioHash(out + "/album/1.flac");
    // Later: one more track, and one too short to gate.
    std::vector<std::string> whole = album;
    whole.push_back(MakeWav(folder, "in/album/3.wav", PinkNoise(0.15, 5, 3)));
    whole.push_back(MakeWav(folder, "in/album/4.wav", PinkNoise(0.3, 0.2, 4)));
    const auto again = Convert("-j 2 --replaygain album -t flac -o " + ShellQuote(out) + " " + ShellQuote(in));
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_THAT(again.output, HasSubstr("2 skipped"));
    const double together = CombinedLoudness(whole);
    ASSERT_TRUE(std::isfinite(together));

    const auto ExpectOneAlbum = [&](const std::string& outputs) {
        std::string peak;
        for (const char* name : {"1", "2", "3", "4"}) {
            SCOPED_TRACE(outputs + " " + name);
            const auto tags = test::ProbeTags(outputs + "/album/" + name + ".flac");
            ASSERT_TRUE(tags.count("replaygain_album_gain"));
            ASSERT_TRUE(tags.count("replaygain_album_peak"));
            EXPECT_NEAR(GainDb(tags.at("replaygain_album_gain")), -18.0 - together, 0.02);
            if (peak.empty()) peak = tags.at("replaygain_album_peak");
            EXPECT_EQ(tags.at("replaygain_album_peak"), peak);
        }
    };
    ExpectOneAlbum(out);
    EXPECT_EQ(AudioHash(out + "/album/1.flac"), firstAudio);
    EXPECT_FALSE(test::ProbeTags(out + "/album/4.flac").count("replaygain_track_gain"));

    // Two shares of one run: the album stays in one of them.
    const std::string shared = folder / "shared";
    for (const char* share : {"0/2", "1/2"})
        ASSERT_EQ(Convert("-q -j 2 --replaygain album --shard " + std::string(share) + " -t flac -o " +
                          ShellQuote(shared) + " " + ShellQuote(in))
                      .status,
                  0);
    ExpectOneAlbum(shared);
}

// The gain fields of each file as mutagen reads them, names in lower case
// without their frame or atom prefix ("replaygain_album_gain", "r128_album_gain").
std::map<std::string, std::map<std::string, std::string>> MutagenGains(const std::vector<std::string>& paths) {
    static const char kScript[] = R"PY(
import mutagen, sys
for path in sys.argv[1:]:
    tags = mutagen.File(path).tags or {}
    for key in tags.keys():
        name = key.split(":")[-1].lower()
        if "gain" not in name and "peak" not in name:
            continue
        value = tags[key]
        value = value[0] if isinstance(value, list) else value
        value = bytes(value).decode() if isinstance(value, bytes) else str(value)
        print(path + "\t" + name + "\t" + value)
)PY";
    std::string command = "/usr/bin/python3 -c " + ShellQuote(kScript);
    for (const std::string& path : paths) command += " " + ShellQuote(path);
    const auto r = test::RunShell(command);
    EXPECT_EQ(r.status, 0) << r.output;
    std::map<std::string, std::map<std::string, std::string>> gains;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t tab = line.find('\t');
        const std::size_t second = line.find('\t', tab + 1);
        if (second == std::string::npos) continue;
        gains[line.substr(0, tab)][line.substr(tab + 1, second - tab - 1)] = line.substr(second + 1);
    }
    return gains;
}

// Which file a path is now and when it was last written: a file rewritten
// whole is a new inode, one written in place a new time.
std::pair<ino_t, std::int64_t> FileIdentity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {0, 0};
    return {info.st_ino, std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec};
}

// Every output of outputs holds one album gain and peak; the gain's figure is returned.
std::string ExpectOneAlbumGain(const std::vector<std::string>& outputs) {
    const auto gains = MutagenGains(outputs);
    std::string gain;
    std::string peak;
    for (const std::string& output : outputs) {
        SCOPED_TRACE(output);
        const auto found = gains.find(output);
        if (found == gains.end()) {
            ADD_FAILURE() << "no gains";
            continue;
        }
        const auto& fields = found->second;
        const bool r128 = fields.count("r128_album_gain") != 0;
        const std::string albumGain = r128 ? "r128_album_gain" : "replaygain_album_gain";
        if (!fields.count(albumGain)) {
            ADD_FAILURE() << "no album gain";
            continue;
        }
        if (gain.empty()) gain = fields.at(albumGain);
        EXPECT_EQ(fields.at(albumGain), gain);
        if (r128) continue;
        if (peak.empty() && fields.count("replaygain_album_peak")) peak = fields.at("replaygain_album_peak");
        EXPECT_EQ(fields.count("replaygain_album_peak") ? fields.at("replaygain_album_peak") : "", peak);
    }
    return gain;
}

// A later run of an album rewrites only the kept outputs whose gains change:
// a run like the last touches no file, and one that converts a track again
// whose audio is as it was leaves the other tracks as they are, in every
// container (each is read back for its gains). A track added later changes
// the album's gain, and then every output takes it.
TEST(LoudnessAlbum, KeptOutputsAreRewrittenOnlyWhenTheirGainsChange) {
    test::TestFolder folder;
    const std::string in = folder / "in";
    std::vector<std::string> sources;
    for (int i = 1; i <= 3; ++i)
        sources.push_back(MakeWav(folder, "in/album/" + std::to_string(i) + ".wav", PinkNoise(0.1 * i, 2 + i, i)));
    for (const std::string kind : {"flac", "mp3", "m4a", "opus", "wma", "wav"}) {
        SCOPED_TRACE(kind);
        const std::string out = folder / ("out-" + kind);
        const std::string run = "-q -j 3 --replaygain album -t " + kind + " -o " + ShellQuote(out) + " ";
        std::vector<std::string> outputs;
        for (const char* name : {"1", "2", "3"}) outputs.push_back(out + "/album/" + name + "." + kind);
        const auto Identities = [&outputs] {
            std::vector<std::pair<ino_t, std::int64_t>> identities;
            for (const std::string& output : outputs) identities.push_back(FileIdentity(output));
            return identities;
        };
        ASSERT_EQ(Convert(run + ShellQuote(in)).status, 0);
        const std::string gain = ExpectOneAlbumGain(outputs);
        const auto first = Identities();

        ASSERT_EQ(Convert(run + ShellQuote(in)).status, 0);
        EXPECT_EQ(Identities(), first) << "a run like the last rewrote outputs";

        // The third source is newer than its output: --update converts it again.
        std::filesystem::last_write_time(sources[2],
                                         std::filesystem::last_write_time(sources[2]) + std::chrono::seconds(5));
        const auto again = Convert("--update " + run + ShellQuote(in));
        ASSERT_EQ(again.status, 0) << again.output;
        const auto after = Identities();
        EXPECT_EQ(after[0], first[0]);
        EXPECT_EQ(after[1], first[1]);
        EXPECT_NE(after[2], first[2]) << "the newer source did not convert";
        EXPECT_EQ(ExpectOneAlbumGain(outputs), gain);
    }
    // A fourth track: the album is another, and every output says so.
    const std::string out = folder / "out-flac";
    sources.push_back(MakeWav(folder, "in/album/4.wav", PinkNoise(0.6, 3, 4)));
    ASSERT_EQ(Convert("-q -j 3 --replaygain album -t flac -o " + ShellQuote(out) + " " + ShellQuote(in)).status, 0);
    std::vector<std::string> outputs;
    for (const char* name : {"1", "2", "3", "4"}) outputs.push_back(out + "/album/" + name + ".flac");
    EXPECT_NEAR(GainDb(ExpectOneAlbumGain(outputs)), -18.0 - CombinedLoudness(sources), 0.02);
}

// A run cancelled by a signal while an album converts gives none of its
// finished outputs an album gain of part of the folder: they keep their track
// gains, and the end says the album is left open. The next run completes it:
// every output gets the gain of the whole folder.
TEST(LoudnessAlbum, ACancelledRunLeavesTheAlbumOpenAndTheNextCompletesIt) {
    test::TestFolder folder;
    const std::vector<std::string> sources = {
        MakeWav(folder, "in/album/1.wav", PinkNoise(0.1, 3, 1)),
        MakeWav(folder, "in/album/2.wav", PinkNoise(0.4, 3, 2)),
        MakeWav(folder, "in/album/3-long.wav", PinkNoise(0.2, 300, 3)),
    };
    const std::string in = folder / "in";
    const std::string out = folder / "out";
    const std::string log = folder / "log";
    // One at a time: the two short tracks are done when the long one writes.
    const pid_t pid =
        test::Spawn({KESTROV_CONVERT, "-j", "1", "--replaygain", "album", "-t", "flac", "-o", out, in}, log);
    ASSERT_GT(pid, 0);
    const auto Writing = [&out] {
        if (!std::filesystem::exists(out + "/album/2.flac")) return false;
        for (const auto& entry : std::filesystem::directory_iterator(out + "/album"))
            if (entry.path().filename().string().find(".KVT-") != std::string::npos) return true;
        return false;
    };
    for (int i = 0; i < 4000 && !Writing(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(Writing());
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 130);
    const std::string said = test::ReadAll(log);
    EXPECT_THAT(said,
                HasSubstr("Conversion was cancelled.\nThe album '" + in +
                          "/album/' was not given its album gain: the run was cancelled before all its files "
                          "were done. The next run writes it.\n"));
    const std::vector<std::string> finished = {out + "/album/1.flac", out + "/album/2.flac"};
    const auto gains = MutagenGains(finished);
    for (const std::string& output : finished) {
        SCOPED_TRACE(output);
        ASSERT_TRUE(gains.count(output));
        EXPECT_TRUE(gains.at(output).count("replaygain_track_gain"));
        EXPECT_FALSE(gains.at(output).count("replaygain_album_gain"));
    }
    EXPECT_FALSE(std::filesystem::exists(out + "/album/3-long.flac"));

    const auto next = Convert("-q -j 2 --replaygain album -t flac -o " + ShellQuote(out) + " " + ShellQuote(in));
    ASSERT_EQ(next.status, 0) << next.output;
    EXPECT_NEAR(GainDb(ExpectOneAlbumGain({out + "/album/1.flac", out + "/album/2.flac", out + "/album/3-long.flac"})),
                -18.0 - CombinedLoudness(sources), 0.02);
}

// A folder whose outputs all exist but do not hold one album gain (converted
// with track gains, or by a run killed before its album's end) gets its album
// gain from a run that converts none of it, measured from the sources; after
// that, such a run touches nothing.
TEST(LoudnessAlbum, AFolderWhoseOutputsAllExistGetsOneAlbumGain) {
    test::TestFolder folder;
    const std::vector<std::string> sources = {
        MakeWav(folder, "in/album/1.wav", PinkNoise(0.2, 3, 1)),
        MakeWav(folder, "in/album/2.wav", PinkNoise(0.4, 4, 2)),
    };
    const std::string in = folder / "in";
    const std::string out = folder / "out";
    const std::vector<std::string> outputs = {out + "/album/1.mp3", out + "/album/2.mp3"};
    ASSERT_EQ(Convert("-q --replaygain track -t mp3 -o " + ShellQuote(out) + " " + ShellQuote(in)).status, 0);
    const std::string run = "-q --replaygain album -t mp3 -o " + ShellQuote(out) + " " + ShellQuote(in);
    ASSERT_EQ(Convert(run).status, 0);
    EXPECT_NEAR(GainDb(ExpectOneAlbumGain(outputs)), -18.0 - CombinedLoudness(sources), 0.02);
    const auto identity = FileIdentity(outputs[0]);
    ASSERT_EQ(Convert(run).status, 0);
    EXPECT_EQ(FileIdentity(outputs[0]), identity);
}

// An album is its whole folder, whatever files a run is given: two runs that
// each convert some tracks of a folder (as marking a few files in the window
// does) give every output the gain of all its tracks together.
TEST(LoudnessAlbum, AnAlbumIsTheWholeFolderWhateverFilesARunIsGiven) {
    test::TestFolder folder;
    const std::vector<std::string> sources = {
        MakeWav(folder, "in/album/1.wav", PinkNoise(0.2, 3, 1)),
        MakeWav(folder, "in/album/2.wav", PinkNoise(0.4, 4, 2)),
        MakeWav(folder, "in/album/3.wav", PinkNoise(0.3, 5, 3)),
    };
    const std::string out = folder / "out";
    const std::string run = "-q -j 2 --replaygain album -t flac -o " + ShellQuote(out) + " ";
    ASSERT_EQ(Convert(run + ShellQuote(sources[0]) + " " + ShellQuote(sources[1])).status, 0);
    ASSERT_EQ(Convert(run + ShellQuote(sources[2])).status, 0);
    EXPECT_NEAR(GainDb(ExpectOneAlbumGain({out + "/1.flac", out + "/2.flac", out + "/3.flac"})),
                -18.0 - CombinedLoudness(sources), 0.02);
}

// Normalised outputs reach the target within 0.2 LU while the peak allows it,
// and never pass -1 dBFS when decoded; a target the peak does not allow is
// given up, never reached by clipping. A lossy codec's own change of loudness
// (LAME takes 0.3 LU off these tones, as the lame program does) is that of
// the plain conversion of the same source, and is allowed for.
TEST(LoudnessNormalise, OutputsReachTheTargetAndStayUnderTheCeiling) {
    test::TestFolder folder;
    const std::string quiet = MakeWav(folder, "quiet.wav", PinkNoise(0.03, 15, 5));
    const std::string tones = MakeWav(folder, "tones.wav",
                                      "aevalsrc=0.02*sin(2*PI*220*t)+0.02*sin(2*PI*554*t)+0.015*sin(2*PI*1320*t):"
                                      "s=44100:d=12,aformat=channel_layouts=stereo");
    // A loud, peaky source: a sine with short full-scale clicks.
    const std::string peaky =
        MakeWav(folder, "peaky.wav",
                "aevalsrc=0.3*sin(2*PI*440*t)+0.69*lt(mod(t\\,1)\\,0.002):s=44100:d=10,aformat=channel_layouts=stereo");
    struct Case {
        std::string source;
        std::string kind;
        double target;
        bool reachable;
    };
    const std::vector<Case> cases = {
        {quiet, "flac", -16, true},
        {tones, "mp3", -16, true},
        {tones, "opus", -20, true},
        {peaky, "wav", -10, false},
    };
    for (const Case& c : cases) {
        const std::string name = std::filesystem::path(c.source).stem().string();
        SCOPED_TRACE(name + " to " + c.kind);
        const std::string out = folder / ("out-" + c.kind);
        const auto r = Convert("-q --normalize " + std::to_string(c.target) + " -t " + c.kind + " -o " +
                               ShellQuote(out) + " " + ShellQuote(c.source));
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string output = out + "/" + name + "." + c.kind;
        const Measured m = FfmpegLoudness(output);
        if (c.reachable) {
            const std::string plain = folder / ("plain-" + c.kind);
            ASSERT_EQ(Convert("-q -t " + c.kind + " -o " + ShellQuote(plain) + " " + ShellQuote(c.source)).status, 0);
            const double codecShift =
                FfmpegLoudness(plain + "/" + name + "." + c.kind).integrated - FfmpegLoudness(c.source).integrated;
            EXPECT_LT(std::abs(codecShift), 0.5);
            EXPECT_NEAR(m.integrated, c.target + codecShift, 0.2);
        } else {
            EXPECT_LT(m.integrated, c.target - 1);
            EXPECT_LE(m.truePeak, -1.0 + 0.05);
        }
        if (c.kind != "mp3" && c.kind != "opus") {
            EXPECT_LE(DecodedSamplePeak(output), -1.0);
        }
        // The gain tags describe the normalised output, not the source.
        const test::Fields fields = test::ReadFields(output, c.kind);
        if (c.kind == "opus") {
            ASSERT_TRUE(fields.count("R128_TRACK_GAIN"));
            EXPECT_NEAR(std::stoi(fields.at("R128_TRACK_GAIN")) / 256.0, -23.0 - m.integrated, 0.5);
        } else {
            ASSERT_TRUE(fields.count("REPLAYGAIN_TRACK_GAIN"));
            EXPECT_NEAR(GainDb(fields.at("REPLAYGAIN_TRACK_GAIN")), -18.0 - m.integrated, 0.5);
            EXPECT_NEAR(20 * std::log10(std::stod(fields.at("REPLAYGAIN_TRACK_PEAK"))), m.truePeak, 0.5);
        }
    }
}

TEST(LoudnessOptions, BadValuesAreRefusedWithTheirRange) {
    test::TestFolder folder;
    const std::string source = MakeWav(folder, "a.wav", PinkNoise(0.1, 1, 1));
    struct Case {
        const char* arguments;
        const char* message;
    };
    for (const Case& c : {Case{"--normalize -50", "-40 to -5"}, Case{"--normalize loud", "-40 to -5"},
                          Case{"--replaygain both", "track or album"}}) {
        SCOPED_TRACE(c.arguments);
        const auto r =
            Convert(std::string(c.arguments) + " -t flac -o " + ShellQuote(folder / "out") + " " + ShellQuote(source));
        EXPECT_EQ(r.status, 2);
        EXPECT_THAT(r.output, HasSubstr(c.message));
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "out/a.flac"));
    const auto help = Convert("--help");
    EXPECT_THAT(help.output, HasSubstr("--replaygain track|album"));
    EXPECT_THAT(help.output, HasSubstr("--normalize LUFS"));
}

// Silence has no loudness: it converts, with no gain tags and a null figure.
TEST(LoudnessTags, SilenceConvertsWithoutGainTags) {
    test::TestFolder folder;
    const std::string source = MakeWav(folder, "silence.wav", "anullsrc=r=44100:cl=stereo,atrim=duration=3");
    const auto r =
        Convert("-q --replaygain track -t flac --report - -o " + ShellQuote(folder / "out") + " " + ShellQuote(source));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("\"loudness_lufs\":null"));
    EXPECT_FALSE(test::ReadFields(folder / "out/silence.flac", "flac").count("REPLAYGAIN_TRACK_GAIN"));
    const auto normalised =
        Convert("-q --normalize -16 -t flac -o " + ShellQuote(folder / "norm") + " " + ShellQuote(source));
    ASSERT_EQ(normalised.status, 0) << normalised.output;
    EXPECT_EQ(DecodedSamplePeak(folder / "norm/silence.flac"), -INFINITY);
}

}  // namespace
}  // namespace kestrov
