// kestrov-convert's variable-bitrate MP3 (--mp3-vbr, --mp3-abr) on a
// music-like source, judged by the encoder's own command line, ffprobe and
// ffmpeg: the same bytes as lame, the length exact, the tag read, seeking
// that lands where it should.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "support/ByteCursor.h"
#include "tests/mp3enc/Mp3TestSupport.h"

#ifdef KESTROV_CONVERT

namespace kestrov::test {
namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kSourceFrames = 20 * kRate;
constexpr std::uint32_t kQuietFrames = 6 * kRate;

// What a variable-bitrate stream's first frame says of it.
struct XingTag {
    bool found = false;
    std::size_t offset = 0;  // of the tag frame in the file
    std::uint32_t frames = 0;
    std::uint32_t bytes = 0;
    std::vector<std::uint8_t> toc;  // 100 entries, empty when the tag has none
};

XingTag ReadXingTag(const std::string& path) {
    const std::vector<std::uint8_t> file = ReadFileBytes(path);
    ByteCursor at(file);
    XingTag tag;
    if (at.NextIs("ID3")) {
        at.Skip(6);
        at.Skip(at.SyncSafe32());
    }
    tag.offset = at.Position();
    const std::uint32_t header = at.Be32();
    if ((header & 0xFFFE0000u) != 0xFFFA0000u) return tag;  // MPEG-1 Layer III
    const bool mono = (header >> 6 & 3) == 3;
    at.Skip(mono ? 17 : 32);
    if (!at.NextIs("Xing") && !at.NextIs("Info")) return tag;
    at.Skip(4);
    const std::uint32_t flags = at.Be32();
    if (flags & 1) tag.frames = at.Be32();
    if (flags & 2) tag.bytes = at.Be32();
    if (flags & 4) {
        const auto entries = at.Take(100);
        tag.toc.assign(entries.begin(), entries.end());
    }
    tag.found = !at.Failed();
    return tag;
}

// Each audio packet's byte position and time, as ffprobe reads the file.
struct Packet {
    std::size_t pos;
    double time;
};

std::vector<Packet> ProbePackets(const std::string& path) {
    std::istringstream lines(
        Shell("ffprobe -v error -select_streams a:0 -show_entries packet=pos,pts_time -of csv=p=0 " + Quote(path))
            .output);
    std::vector<Packet> packets;
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t comma = line.find(',');
        if (comma == std::string::npos) continue;
        packets.push_back({std::stoul(line.substr(comma + 1)), std::stod(line.substr(0, comma))});
    }
    return packets;
}

double ProbeNumber(const std::string& path, const std::string& entries) {
    const std::string out =
        Shell("ffprobe -v error -count_packets -show_entries " + entries + " -of csv=p=0 " + Quote(path)).output;
    return std::strtod(out.c_str(), nullptr);
}

// The first channel of 16-bit stereo PCM.
std::vector<std::int16_t> FirstChannel(const std::vector<std::int16_t>& stereo) {
    std::vector<std::int16_t> left(stereo.size() / 2);
    for (std::size_t i = 0; i < left.size(); ++i) left[i] = stereo[2 * i];
    return left;
}

// Where a piece of decoded audio sits in the source, relative to where it
// should (samples), and how far it differs there (error energy / signal energy).
struct Alignment {
    long lag = 0;
    double error = 1e9;
};

Alignment AlignWithSource(const std::vector<std::int16_t>& source, std::size_t expectedAt,
                          const std::vector<std::int16_t>& piece) {
    // A window from the piece's middle, looked for up to eight frames either side.
    constexpr std::size_t kFrom = 12000, kLength = 4096;
    constexpr long kSearch = 8 * 1152;
    Alignment best;
    if (piece.size() < kFrom + kLength) return best;
    for (long lag = -kSearch; lag <= kSearch; ++lag) {
        const long start = static_cast<long>(expectedAt + kFrom) + lag;
        if (start < 0 || static_cast<std::size_t>(start) + kLength > source.size()) continue;
        double error = 0, energy = 0;
        for (std::size_t i = 0; i < kLength; ++i) {
            const double s = source[static_cast<std::size_t>(start) + i], d = piece[kFrom + i];
            error += (s - d) * (s - d);
            energy += s * s;
        }
        if (energy > 0 && error / energy < best.error) best = {lag, error / energy};
    }
    return best;
}

class Mp3Vbr : public ::testing::Test {
protected:
    // One source for the whole suite: 6 s of a quiet tone, then 14 s of tones
    // with noise and a tremolo, so that the frames' sizes vary a great deal.
    static void SetUpTestSuite() {
        folder_ = new TestFolder;
        source_ = *folder_ / "in/song.wav";
        std::filesystem::create_directories(*folder_ / "in");
        const std::string quiet = *folder_ / "quiet.wav", music = *folder_ / "music.wav";
        // Repeatable (-R): the same noise on every run.
        const std::string make = "sox -R -n -r 44100 -b 16 -c 2 ";
        // Undithered, so that the quiet part holds nothing for the encoder to spend bits on.
        ASSERT_EQ(Shell("sox -R -D -n -r 44100 -b 16 -c 2 " + Quote(quiet) + " synth 6 sine 440 vol 0.01").status, 0);
        ASSERT_EQ(Shell(make + Quote(music) +
                        " synth 14 sine 220 sine 440 sine 660 sine 1500 pinknoise remix 1,3,5 2,4,5 tremolo 3 40 "
                        "gain -n -3")
                      .status,
                  0);
        ASSERT_EQ(Shell("sox -R " + Quote(quiet) + " " + Quote(music) + " " + Quote(source_)).status, 0);
        // The same at a rate and in a channel count the encoder takes as they are.
        monoSource_ = *folder_ / "in/mono.wav";
        ASSERT_EQ(Shell("sox -R " + Quote(source_) + " -r 32000 -c 1 " + Quote(monoSource_)).status, 0);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    // kestrov-convert with arguments on a source; the output's path.
    std::string Convert(const std::string& arguments, const std::string& into, const std::string& source = source_) {
        const std::string out = *folder_ / into;
        const ShellResult r =
            Shell(Quote(KESTROV_CONVERT) + " -q -t mp3 " + arguments + " -o " + Quote(out) + " " + Quote(source), true);
        EXPECT_EQ(r.status, 0) << arguments << ": " << r.output;
        return out + "/" + std::filesystem::path(source).stem().string() + ".mp3";
    }
    // lame with arguments on a source; the output's path.
    std::string Lame(const std::string& arguments, const std::string& name, const std::string& source = source_) {
        const std::string out = *folder_ / name;
        const ShellResult r = Shell("lame --quiet -o " + arguments + " " + Quote(source) + " " + Quote(out), true);
        EXPECT_EQ(r.status, 0) << r.output;
        return out;
    }

    static TestFolder* folder_;
    static std::string source_;
    static std::string monoSource_;
};

TestFolder* Mp3Vbr::folder_ = nullptr;
std::string Mp3Vbr::source_;
std::string Mp3Vbr::monoSource_;

// The encoder's own command line at the same quality and output rate writes
// the same file, byte for byte (its -o clears the original bit, as ours does;
// told no output rate, it takes a lower one for V9, and a finer quality below
// 44.1 kHz).
TEST_F(Mp3Vbr, SameBytesAsTheEncoderCommandLine) {
    const struct {
        const char* ours;
        const char* lame;
        bool mono;
    } rows[] = {
        {"--mp3-vbr 0", "-V 0", false},
        {"--mp3-vbr 2", "-V 2", false},
        {"--mp3-vbr 5", "-V 5", false},
        {"--mp3-vbr 9", "-V 9 --resample 44.1", false},
        {"--mp3-abr 160", "--abr 160", false},
        {"--mp3-vbr 4 --mp3-rate 32000 --mono", "-V 4 --resample 32", true},
        {"--mp3-abr 96 --mp3-rate 32000 --mono", "--abr 96 --resample 32", true},
    };
    int i = 0;
    for (const auto& row : rows) {
        const std::string& source = row.mono ? monoSource_ : source_;
        const std::string ours = Convert(row.ours, "same" + std::to_string(i), source);
        const std::string theirs = Lame(row.lame, "lame" + std::to_string(i++) + ".mp3", source);
        const std::vector<std::uint8_t> a = ReadFileBytes(ours), b = ReadFileBytes(theirs);
        EXPECT_GT(a.size(), 10000u) << row.ours;
        EXPECT_TRUE(a == b) << row.ours << ": " << a.size() << " bytes, lame " << b.size();
    }
}

TEST_F(Mp3Vbr, V2IsExactInLengthTaggedAndSeekable) {
    const std::string out = Convert("--mp3-vbr 2", "v2");
    const std::string lame = Lame("-V 2", "lame-v2.mp3");
    const double size = static_cast<double>(std::filesystem::file_size(out));
    EXPECT_NEAR(size, static_cast<double>(std::filesystem::file_size(lame)), 0.05 * size);

    // Decoded without the encoder's delay and padding: the source's length to the sample.
    const std::vector<std::int16_t> decoded = DecodeWithFfmpeg(out);
    EXPECT_EQ(decoded.size(), std::size_t{2} * kSourceFrames);

    const XingTag tag = ReadXingTag(out);
    ASSERT_TRUE(tag.found);
    ASSERT_EQ(tag.toc.size(), 100u) << "a table of contents";
    EXPECT_EQ(tag.bytes, std::filesystem::file_size(out) - tag.offset);
    // ffprobe takes the frame count and the length from the tag; without it,
    // it would guess them from the quiet first frames' bitrate.
    EXPECT_EQ(ProbeNumber(out, "stream=nb_read_packets"), tag.frames);
    const double tagSeconds = tag.frames * 1152.0 / kRate;
    EXPECT_NEAR(ProbeNumber(out, "format=duration"), tagSeconds, 0.001);
    EXPECT_NEAR(tagSeconds, 20.0, 0.06);

    // Each entry of the table points at the frame that plays at its share of
    // the length (a table of even steps would be seconds off here).
    const std::vector<Packet> packets = ProbePackets(out);
    ASSERT_GT(packets.size(), 700u);
    for (std::size_t percent = 5; percent < 100; percent += 5) {
        const std::size_t pos = tag.offset + tag.toc[percent] * std::size_t{tag.bytes} / 256;
        auto after = std::upper_bound(packets.begin(), packets.end(), pos,
                                      [](std::size_t p, const Packet& packet) { return p < packet.pos; });
        ASSERT_NE(after, packets.begin());
        EXPECT_NEAR(std::prev(after)->time, tagSeconds * static_cast<double>(percent) / 100.0, 0.3)
            << percent << "% at byte " << pos;
    }

    // A seek to 10 s gives the source's audio of 10 s: by ffmpeg's own search
    // to within a frame, by the table of contents alone (whose steps are 1 %
    // of the length) to within four.
    const std::vector<std::int16_t> source = FirstChannel(DecodeWithFfmpeg(source_));
    ASSERT_EQ(source.size(), kSourceFrames);
    for (const auto& [how, frames] : {std::pair{"", 1}, std::pair{"-usetoc 1 ", 4}}) {
        const std::vector<std::int16_t> piece =
            FirstChannel(ToSamples(Shell(std::string("ffmpeg -nostdin -v error ") + how + "-ss 10 -i " + Quote(out) +
                                         " -t 1 -f s16le -acodec pcm_s16le -")
                                       .output));
        EXPECT_EQ(piece.size(), kRate) << how;
        const Alignment found = AlignWithSource(source, 10 * kRate, piece);
        EXPECT_LE(std::abs(found.lag), 1152 * frames) << how;
        EXPECT_LT(found.error, 0.05) << how << "at lag " << found.lag;
    }
}

TEST_F(Mp3Vbr, SizeFollowsTheQualityAndTheMean) {
    const auto bytes = [](const std::string& path) { return std::filesystem::file_size(path); };
    const auto v0 = bytes(Convert("--mp3-vbr 0", "q0")), v2 = bytes(Convert("--mp3-vbr 2", "q2")),
               v9 = bytes(Convert("--mp3-vbr 9", "q9"));
    EXPECT_GT(v0, v2);
    EXPECT_GT(v2, v9);
    // An average bitrate holds over the whole file, quiet start included.
    for (const int kbps : {96, 160, 256}) {
        const std::string out = Convert("--mp3-abr " + std::to_string(kbps), "abr" + std::to_string(kbps));
        const XingTag tag = ReadXingTag(out);
        ASSERT_TRUE(tag.found) << kbps;
        EXPECT_EQ(tag.toc.size(), 100u);
        EXPECT_NEAR(ProbeNumber(out, "format=bit_rate") / 1000.0, kbps, 0.1 * kbps);
        EXPECT_EQ(DecodeWithFfmpeg(out).size(), std::size_t{2} * kSourceFrames) << kbps;
    }
    // The quiet part is small, the music large: the bitrate varies.
    const std::vector<Packet> packets = ProbePackets(*folder_ / "q2/song.mp3");
    ASSERT_GT(packets.size(), 700u);
    const auto perPacket = [&](std::size_t from, std::size_t to) {
        return static_cast<double>(packets[to].pos - packets[from].pos) / static_cast<double>(to - from);
    };
    const std::size_t quietEnd = kQuietFrames / 1152 - 10;
    const double quietBytes = perPacket(0, quietEnd), musicBytes = perPacket(quietEnd + 20, packets.size() - 1);
    EXPECT_GT(musicBytes, 3 * quietBytes);
}

// Two options that each choose the bitrate, or one of them for another
// target, are bad usage: nothing is written.
TEST_F(Mp3Vbr, RefusedCombinationsWriteNothing) {
    const std::string out = *folder_ / "refused";
    const struct {
        const char* arguments;
        const char* line;
    } rows[] = {
        {"-t mp3 --mp3-vbr 2 --mp3-bitrate 192", "options '--mp3-vbr' and '--mp3-bitrate' both choose"},
        {"-t mp3 --mp3-abr 160 --mp3-bitrate 128", "options '--mp3-abr' and '--mp3-bitrate' both choose"},
        {"-t mp3 --mp3-vbr 2 --mp3-abr 160", "options '--mp3-vbr' and '--mp3-abr' both choose"},
        {"-t ogg --mp3-vbr 2", "option '--mp3-vbr' applies to -t mp3 only, not to -t ogg"},
        {"-t flac --mp3-abr 160", "option '--mp3-abr' applies to -t mp3 only, not to -t flac"},
        {"-t mp3 --mp3-vbr 10", "invalid MP3 VBR quality '10' (0 to 9)"},
        {"-t mp3 --mp3-abr 16", "invalid MP3 average bit rate '16' (32 to 320)"},
    };
    for (const auto& row : rows) {
        const ShellResult r =
            Shell(Quote(KESTROV_CONVERT) + " " + row.arguments + " -o " + Quote(out) + " " + Quote(source_), true);
        EXPECT_EQ(r.status, 2) << row.arguments << ": " << r.output;
        EXPECT_NE(r.output.find(row.line), std::string::npos) << r.output;
    }
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace kestrov::test

#endif  // KESTROV_CONVERT
