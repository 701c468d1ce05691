// Every sample of a source arrives, and no input crashes the program: files
// made by ffmpeg and sox, then cut, patched or damaged the way real files
// are, converted by kestrov-convert, and checked with ffmpeg, ffprobe and sox.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/Bytes.h"
#include "tests/cli/CliFixtures.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Result = test::ShellResult;
using test::ShellQuote;

using test::kUnderAddressSanitizer;
using test::merged::Shell;

// kestrov-convert under a memory limit (the sanitizer's shadow memory needs
// more address space than any limit allows, so it runs without one there).
// One file at a time: the limit is on address space, and every thread that
// converts reserves a malloc arena of its own.
Result Convert(const std::string& arguments, int megabytes = 1024) {
    // The limit is set in the same shell command that starts the converter, so it ends with that
    // command and never binds ffmpeg or sox. ulimit -v counts in KiB: the default of 1024 MB
    // becomes 1048576. Under the sanitizer the prefix is empty and the rest of the command stays
    // the same.
    const std::string limit = kUnderAddressSanitizer ? "" : "ulimit -v " + std::to_string(megabytes * 1024) + "; ";
    return Shell(limit + ShellQuote(KESTROV_CONVERT) + " -q -j 1 " + arguments);
}

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteAll(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
// Offset of a chunk's id in a RIFF file; the walk goes chunk by chunk.
std::size_t ChunkAt(const Bytes& b, const char* id) {
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        if (std::memcmp(b.data() + at, id, 4) == 0) return at;
        const std::uint32_t size =
            b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | static_cast<std::uint32_t>(b[at + 7]) << 24;
        at += 8 + size + (size & 1);
    }
    return std::string::npos;
}
Bytes Chunk(const char* id, const Bytes& body) {
    Bytes b(id, id + 4);
    b.resize(8);
    WriteLe32(&b.at(4), static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2) b.push_back(0);
    return b;
}

// Interleaved float samples as ffmpeg decodes a file (at `rate` when given).
std::vector<float> Decode(const std::string& path, int channels, int rate = 0) {
    // With rate 0 the samples keep the file's own rate. The channel count is always forced, so a
    // file with another count is mixed by ffmpeg before a test sees it.
    const std::string resample = rate ? " -ar " + std::to_string(rate) : "";
    // Messages are thrown away because the output is read as raw samples, and text in it would
    // turn into floats. The status is not looked at: a file ffmpeg cannot decode gives few samples
    // or none, and the callers' length and level checks show it.
    const Result r = test::RunShell("ffmpeg -nostdin -v error -i " + ShellQuote(path) + " -ac " +
                                    std::to_string(channels) + resample + " -f f32le - 2>/dev/null");
    // The division drops an incomplete last sample, and the copy below takes its length from the
    // result, so it never reads past the output. Copying also avoids reading floats through a
    // pointer into a string, which need not be aligned for them.
    std::vector<float> samples(r.output.size() / sizeof(float));
    std::memcpy(samples.data(), r.output.data(), samples.size() * sizeof(float));
    return samples;
}

// RMS in dB of one channel over frames [first, first + count).
double RmsDb(const std::vector<float>& s, int channels, int channel, std::size_t first, std::size_t count) {
    // Counts only the frames that exist, so a range past the end is averaged over what is there. A
    // full-cycle sine of amplitude 0.5 has a mean square of 0.125, which gives -9.03 dB.
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t f = first; f < first + count && (f * channels + channel) < s.size(); ++f, ++n) {
        const double v = s[f * channels + channel];
        sum += v * v;
    }
    // An empty range gives -999. The tiny addend keeps the logarithm finite on digital silence,
    // which comes out as -300.
    return n == 0 ? -999.0 : 10.0 * std::log10(sum / static_cast<double>(n) + 1e-30);
}

class WholeSource : public ::testing::Test {
protected:
    // A source by ffmpeg: a 1 kHz tone at -9 dBFS on every channel.
    std::string Make(const std::string& name, int rate, int channels, double seconds, const std::string& codec) {
        const std::string path = folder / name;
        const Result r =
            Shell("ffmpeg -nostdin -v error -y -f lavfi -i 'sine=frequency=1000:sample_rate=" + std::to_string(rate) +
                  ":duration=" + std::to_string(seconds) + "' -af volume=-0dB,aformat=channel_layouts=" +
                  (channels == 1 ? "mono" : "stereo") + " -c:a " + codec + " " + ShellQuote(path));
        EXPECT_EQ(r.status, 0) << r.output;
        return path;
    }

    test::TestFolder folder;
};

// ---- short and unfinished WAV files ---------------------------------------

TEST_F(WholeSource, UnfinishedHeadersReadToTheEndOfTheFile) {
    struct Patch {
        const char* name;
        std::int64_t riffSize;  // -1: as written
        std::int64_t dataSize;
    } const patches[] = {
        {"data-7ffff000", -1, 0x7FFFF000},
        {"data-ffffffff", 0xFFFFFFFF, 0xFFFFFFFF},
        {"data-0", -1, 0},
        {"riff-0", 0, -1},
    };
    struct Source {
        const char* codec;
        double seconds;  // longer and shorter than one three-second block
    } const sources[] = {{"pcm_s16le", 4.5}, {"pcm_s16le", 1.25}, {"adpcm_ima_wav", 4.5}, {"adpcm_ima_wav", 1.25}};
    for (const Source& s : sources) {
        const std::string name = std::string(s.codec) + "-" + std::to_string(static_cast<int>(s.seconds * 100));
        const std::string whole = Make(name + ".wav", 8000, 1, s.seconds, s.codec);
        const long sourceFrames = std::lround(8000 * s.seconds);
        const std::size_t wholeFrames = Decode(whole, 1, 8000).size();
        const Bytes bytes = ReadAll(whole);
        const std::size_t data = ChunkAt(bytes, "data");
        ASSERT_NE(data, std::string::npos);
        for (const Patch& p : patches) {
            SCOPED_TRACE(name + " " + p.name);
            Bytes patched = bytes;
            if (p.riffSize >= 0) WriteLe32(&patched.at(4), static_cast<std::uint32_t>(p.riffSize));
            if (p.dataSize >= 0) WriteLe32(&patched.at(data + 4), static_cast<std::uint32_t>(p.dataSize));
            const std::string source = folder / (name + "-" + p.name + ".wav");
            WriteAll(source, patched);
            const std::string out = folder.MakeFolder(name + "-" + p.name);
            const Result r = Convert("-t wav -o " + ShellQuote(out) + " " + ShellQuote(source));
            ASSERT_EQ(r.status, 0) << r.output;
            // As long as the whole file: every frame of PCM; every block of
            // ADPCM, as its fact count has it (ffmpeg counts whole blocks).
            const std::vector<float> decoded = Decode(out + "/" + name + "-" + p.name + ".wav", 1, 8000);
            EXPECT_EQ(decoded.size(), wholeFrames);
            EXPECT_GE(static_cast<long>(decoded.size()), sourceFrames);
        }
    }
}

TEST_F(WholeSource, FilesWrittenToAPipeKeepEverySample) {
    // What ffmpeg and sox leave when they cannot go back to fill in the sizes.
    const struct {
        const char* name;
        std::string command;
    } writers[] = {
        {"ffmpeg",
         "ffmpeg -nostdin -v error -f lavfi -i 'sine=frequency=1000:sample_rate=8000:duration=10.5' "
         "-c:a pcm_s16le -f wav - | cat"},
        {"sox", "sox -n -r 8000 -c 1 -b 16 -t wav - synth 10.5 sine 1000 | cat"},
        {"sox-short", "sox -n -r 8000 -c 1 -b 16 -t wav - synth 1.5 sine 1000 | cat"},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        const std::string source = folder / (std::string(w.name) + ".wav");
        ASSERT_EQ(Shell(w.command + " > " + ShellQuote(source)).status, 0);
        const double seconds = std::string(w.name) == "sox-short" ? 1.5 : 10.5;
        const Result r = Convert("-t wav -o " + ShellQuote(folder / "out") + " " + ShellQuote(source));
        ASSERT_EQ(r.status, 0) << r.output;
        const std::vector<float> ours = Decode(folder / ("out/" + std::string(w.name) + ".wav"), 1, 8000);
        EXPECT_EQ(ours.size(), Decode(source, 1, 8000).size()) << "as much as ffmpeg reads";
        EXPECT_NEAR(static_cast<double>(ours.size()), seconds * 8000, 1.0);
    }
}

// ---- layouts that other readers read --------------------------------------

TEST_F(WholeSource, LayoutsOtherReadersTakeConvertWhole) {
    const std::string plain = Make("plain.wav", 44100, 2, 2.0, "pcm_s16le");
    const Bytes plainBytes = ReadAll(plain);
    const std::size_t data = ChunkAt(plainBytes, "data");
    const std::size_t fmt = ChunkAt(plainBytes, "fmt ");
    ASSERT_NE(data, std::string::npos);
    ASSERT_NE(fmt, std::string::npos);
    auto insertBeforeData = [&](const Bytes& chunks) {
        Bytes b = plainBytes;
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(data), chunks.begin(), chunks.end());
        WriteLe32(&b.at(4), static_cast<std::uint32_t>(b.size() - 8));
        return b;
    };
    // Field recorders: broadcast and iXML chunks far over 100 KB ahead of the audio.
    WriteAll(folder / "bext.wav", insertBeforeData([] {
                 Bytes c = Chunk("bext", Bytes(150001, 0x20));
                 const Bytes more = Chunk("iXML", Bytes(300000, 0x3C));
                 c.insert(c.end(), more.begin(), more.end());
                 return c;
             }()));
    // A second "fmt " that claims another format: the first counts.
    WriteAll(folder / "two-fmt.wav", insertBeforeData([] {
                 Bytes body(16, 0);
                 body[0] = 1, body[2] = 1;        // PCM, mono
                 body[4] = 0x40, body[5] = 0x1F;  // 8000 Hz
                 body[12] = 2, body[14] = 16;     // block align 2, 16 bits
                 return Chunk("fmt ", body);
             }()));
    ASSERT_EQ(Shell("sox " + ShellQuote(plain) + " -B " + ShellQuote(folder / "rifx.wav")).status, 0);
    // 24 bits make an EXTENSIBLE record, whose own fields are big-endian too.
    ASSERT_EQ(Shell("sox " + ShellQuote(plain) + " -B -b 24 " + ShellQuote(folder / "rifx24.wav")).status, 0);
    ASSERT_EQ(Shell("ffmpeg -nostdin -v error -i " + ShellQuote(plain) + " -rf64 always -c:a pcm_s24le " +
                    ShellQuote(folder / "rf64.wav"))
                  .status,
              0);
    ASSERT_EQ(
        Shell("ffmpeg -nostdin -v error -i " + ShellQuote(plain) + " -c:a pcm_f64le " + ShellQuote(folder / "f64.wav"))
            .status,
        0);
    // MPEG audio in a wave file whose block align is 0.
    const std::string mp3 = Make("mp3-in-wav.wav", 44100, 2, 2.0, "libmp3lame -b:a 128k -f wav");
    Bytes mp3Bytes = ReadAll(mp3);
    WriteLe16(&mp3Bytes.at(ChunkAt(mp3Bytes, "fmt ") + 8 + 12), 0);
    WriteAll(mp3, mp3Bytes);

    const std::vector<float> reference = Decode(plain, 2);
    const double referenceDb = RmsDb(reference, 2, 0, 4410, 70000);
    EXPECT_EQ(Shell("head -c 4 " + ShellQuote(folder / "rifx.wav")).output, "RIFX");
    EXPECT_EQ(Shell("head -c 4 " + ShellQuote(folder / "rf64.wav")).output, "RF64");
    for (const char* name : {"bext", "two-fmt", "rifx", "rifx24", "rf64", "f64", "mp3-in-wav"}) {
        SCOPED_TRACE(name);
        const std::string source = folder / (std::string(name) + ".wav");
        const Result r = Convert("-t wav -o " + ShellQuote(folder / "out") + " " + ShellQuote(source));
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string out = folder / ("out/" + std::string(name) + ".wav");
        EXPECT_EQ(Shell("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 " +
                        ShellQuote(out))
                      .output,
                  "pcm_s16le,44100,2\n");
        const std::vector<float> ours = Decode(out, 2);
        const bool mpeg = std::string(name) == "mp3-in-wav";
        // Every row holds the plain file's audio (ffmpeg reads no EXTENSIBLE RIFX).
        EXPECT_NEAR(static_cast<double>(ours.size()) / 2, static_cast<double>(reference.size()) / 2,
                    mpeg ? 2400.0 : 0.0);
        EXPECT_NEAR(RmsDb(ours, 2, 0, 4410, 70000), referenceDb, mpeg ? 0.5 : 0.01);
        EXPECT_NEAR(RmsDb(ours, 2, 1, 4410, 70000), referenceDb, mpeg ? 0.5 : 0.01);
    }
}

// Plain PCM whose bits fill no whole byte (12 in 16, 20 in 24): read as the
// container's width, lossless to FLAC by ffmpeg's and flac's reading.
TEST_F(WholeSource, PlainPcmOfTwelveAndTwentyBitsConvertsLosslessly) {
    for (const int bits : {12, 20}) {
        SCOPED_TRACE(bits);
        const int container = bits == 12 ? 16 : 24;
        const std::string name = "p" + std::to_string(bits);
        const std::string source = folder / (name + ".wav");
        ASSERT_EQ(Shell("python3 -c \"import math, struct\n"
                        "bits, width, n = " +
                        std::to_string(bits) + ", " + std::to_string(container / 8) +
                        ", 44100\n"
                        "data = b''.join(((int((2 ** (bits - 1) - 1) * 0.5 * math.sin(i / 9)) << (8 * width - bits)) "
                        "& (2 ** (8 * width) - 1)).to_bytes(width, 'little') * 2 for i in range(n))\n"
                        "fmt = struct.pack('<HHIIHH', 1, 2, 44100, 44100 * 2 * width, 2 * width, bits)\n"
                        "body = b'WAVE' + b'fmt ' + struct.pack('<I', 16) + fmt + b'data' + struct.pack('<I', "
                        "len(data)) + data\n"
                        "open('" +
                        source + "', 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)\"")
                      .status,
                  0);
        const Result r = Convert("-t flac -o " + ShellQuote(folder / "out") + " " + ShellQuote(source));
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string out = folder / ("out/" + name + ".flac");
        EXPECT_EQ(Shell("flac -t -s " + ShellQuote(out)).status, 0);
        auto decoded = [](const std::string& path) {
            return test::RunShell("ffmpeg -nostdin -v error -i " + ShellQuote(path) + " -f s32le - | md5sum").output;
        };
        EXPECT_EQ(decoded(out), decoded(source));
        EXPECT_EQ(
            Shell("ffprobe -v error -show_entries stream=bits_per_raw_sample -of csv=p=0 " + ShellQuote(out)).output,
            std::to_string(container) + "\n");
    }
}

// ---- WMA ------------------------------------------------------------------

// Where the energy of frames [first, first + count) lies, in frames.
double EnergyCentre(const std::vector<float>& s, std::size_t first, std::size_t count) {
    // The mean position weighted by the squared sample: equal samples at frames 10 and 12 give 11.
    // Positions count from the start of the file, not from `first`, so a delay in the decoded file
    // moves the result by that delay.
    double weighted = 0, total = 0;
    for (std::size_t i = first; i < first + count && i < s.size(); ++i) {
        weighted += static_cast<double>(i) * s[i] * s[i];
        total += static_cast<double>(s[i]) * s[i];
    }
    // A silent range gives -1, far from any position the test expects, so a lost burst fails the
    // comparison.
    return total > 0 ? weighted / total : -1.0;
}

TEST_F(WholeSource, WmaStartsWithTheFirstSampleOnEveryRow) {
    // A 20 ms burst at t = 0, and a 10 ms one at exactly one second to find the offset by.
    const std::string expr =
        "if(lt(t\\,0.02)\\,0.5*sin(2*PI*1000*t)\\,0)+"
        "if(between(t\\,1\\,1.01)\\,0.5*sin(2*PI*1000*t)\\,0)";
    const std::string source = folder / "burst.wav";
    const Result made = Shell("ffmpeg -nostdin -v error -f lavfi -i \"aevalsrc=" + expr + "|" + expr +
                              ":s=44100:d=2\" -c:a pcm_s16le " + ShellQuote(source));
    ASSERT_EQ(made.status, 0) << made.output;
    const int rates[8] = {44100, 44100, 44100, 44100, 44100, 32000, 32000, 32000};
    for (int row = 0; row < 8; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const std::string out = folder.MakeFolder("row" + std::to_string(row));
        const Result r = Convert("-t wma --wma-quality " + std::to_string(row) + " -o " + ShellQuote(out) + " " +
                                 ShellQuote(source));
        ASSERT_EQ(r.status, 0) << r.output;
        const int rate = rates[row];
        const std::vector<float> reference = Decode(source, 1, rate);
        const std::vector<float> decoded = Decode(out + "/burst.wma", 1);
        const auto half = static_cast<std::size_t>(rate / 2);
        EXPECT_NEAR(EnergyCentre(decoded, half, 2 * half), EnergyCentre(reference, half, 2 * half), 32.0);
        const auto burst = static_cast<std::size_t>(rate / 50);
        EXPECT_NEAR(RmsDb(decoded, 1, 0, 0, burst), RmsDb(reference, 1, 0, 0, burst), 1.0);
    }
}

// Damaged packets are skipped as ffmpeg skips them. Where audio is lost (packets
// the demuxer steps over, packets cut off, packets the decoder refuses), the
// rest converts and the row says where: never silent, exit 1.
TEST_F(WholeSource, DamagedWmaPacketsAreSkippedAsFfmpegSkipsThem) {
    const std::string good = Make("good.wma", 44100, 2, 10.0, "wmav2 -b:a 128k");
    const Bytes bytes = ReadAll(good);
    ASSERT_GT(bytes.size(), 100000u);
    const std::string damaged = folder.MakeFolder("damaged");
    std::mt19937 random(13);
    constexpr int kCopies = 48;
    for (int i = 0; i < kCopies; ++i) {
        Bytes copy = bytes;
        const std::size_t at = 8000 + random() % (bytes.size() - 16000);
        for (std::size_t k = 0; k < 8; ++k) copy[at + k] = static_cast<std::uint8_t>(random());
        WriteAll(damaged + "/d" + std::to_string(i) + ".wma", copy);
    }
    // Cut at 60 %, and 20 packets (about 4 s) taken out after the first 20.
    WriteAll(damaged + "/cut.wma", Bytes(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() * 6 / 10)));
    const Result packets = Shell("ffprobe -v error -show_entries packet=pos,pts_time -of csv=p=0 " + ShellQuote(good));
    std::vector<std::pair<double, long>> starts;  // time, byte
    std::istringstream lines(packets.output);
    for (std::string line; std::getline(lines, line);)
        starts.emplace_back(std::stod(line), std::stol(line.substr(line.find(',') + 1)));
    ASSERT_GT(starts.size(), 60u);
    Bytes gap(bytes.begin(), bytes.begin() + starts[20].second);
    gap.insert(gap.end(), bytes.begin() + starts[40].second, bytes.end());
    WriteAll(damaged + "/gap.wma", gap);

    const Result r = Convert("-t wav -o " + ShellQuote(folder / "out") + " " + ShellQuote(damaged));
    EXPECT_EQ(r.status, 1) << r.output;
    // Our lines only: none of the demuxer's own ("[asf @ 0x…] …").
    EXPECT_EQ(r.output.find(" @ 0x"), std::string::npos) << r.output;
    // The line's time, in seconds; -1 when the row says nothing of damage.
    const auto saidAt = [&r](const std::string& name) {
        const std::string line = "/" + name + ".wma' is damaged at ";
        const std::size_t at = r.output.find(line);
        if (at == std::string::npos) return -1.0;
        const std::string time = r.output.substr(at + line.size(), r.output.find(';', at) - at - line.size());
        return 60 * std::stod(time) + std::stod(time.substr(time.find(':') + 1));
    };
    for (int i = 0; i < kCopies; ++i) {
        const std::string name = "d" + std::to_string(i);
        const double theirs = static_cast<double>(Decode(damaged + "/" + name + ".wma", 2, 44100).size()) / 2;
        const double ours = static_cast<double>(Decode(folder / ("out/" + name + ".wav"), 2, 44100).size()) / 2;
        EXPECT_NEAR(ours, theirs, 2048.0) << name;
        EXPECT_GT(ours, 9.0 * 44100) << name;
        // Said damaged only where ffmpeg, too, finds a fault.
        if (saidAt(name) >= 0) {
            const std::string path = ShellQuote(damaged + "/" + name + ".wma");
            EXPECT_NE(Shell("ffmpeg -nostdin -v error -i " + path + " -f null -").output, "") << name;
        }
    }
    const struct {
        const char* name;
        double at;  // seconds
    } losses[] = {{"cut", 0.6 * 10.0}, {"gap", starts[20].first}};
    for (const auto& loss : losses) {
        SCOPED_TRACE(loss.name);
        const std::string source = damaged + "/" + loss.name + ".wma";
        EXPECT_NEAR(saidAt(loss.name), loss.at, 0.5) << r.output;
        const double theirs = static_cast<double>(Decode(source, 2, 44100).size()) / 2;
        const double ours =
            static_cast<double>(Decode(folder / ("out/" + std::string(loss.name) + ".wav"), 2, 44100).size()) / 2;
        EXPECT_NEAR(ours, theirs, 4096.0) << "as far as ffmpeg gets";
    }
}

TEST_F(WholeSource, DamagedBlocksAndFramesAreSkipped) {
    const struct {
        const char* name;
        const char* codec;
    } kinds[] = {{"ima.wav", "adpcm_ima_wav"},
                 {"msadpcm.wav", "adpcm_ms"},
                 {"mp3-in-wav.wav", "libmp3lame -b:a 128k -f wav"},
                 {"plain.mp3", "libmp3lame -b:a 128k"}};
    std::mt19937 random(5);
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const Bytes bytes = ReadAll(Make(kind.name, 44100, 2, 6.0, kind.codec));
        const std::string damaged = folder.MakeFolder(std::string("damaged-") + kind.name);
        // The damaged copies keep the extension of their kind, the part from the last dot on:
        // "mp3-in-wav.wav" gives ".wav".
        const std::string extension = std::string(kind.name).substr(std::string(kind.name).rfind('.'));
        for (int i = 0; i < 8; ++i) {
            Bytes copy = bytes;
            // At least 2000 bytes at the front stay whole, so the damage hits coded audio and not
            // the header. The 64 bytes end well before the end of the file.
            const std::size_t at = 2000 + random() % (bytes.size() - 4000);
            for (std::size_t k = 0; k < 64; ++k) copy[at + k] = static_cast<std::uint8_t>(random());
            WriteAll(damaged + "/d" + std::to_string(i) + extension, copy);
        }
        const std::string out = folder / (std::string("out-") + kind.name);
        const Result r = Convert("-t wav -o " + ShellQuote(out) + " " + ShellQuote(damaged));
        EXPECT_EQ(r.status, 0) << r.output;
        for (int i = 0; i < 8; ++i) {
            const std::string name = "d" + std::to_string(i);
            const double theirs = static_cast<double>(Decode(damaged + "/" + name + extension, 2, 44100).size()) / 2;
            const double ours = static_cast<double>(Decode(out + "/" + name + ".wav", 2, 44100).size()) / 2;
            // One-sided on purpose: recovering more than ffmpeg is welcome, and falling short by
            // up to one MPEG frame of 1152 samples is allowed.
            EXPECT_GE(ours, theirs - 1152) << name << ": as far as ffmpeg gets, at least";
        }
    }
}

// A lossless source that loses audio part-way (cut short, or a frame that
// fails its check) converts as far as it can be read, and the row says where
// the damage is: never silent, never all lost.
TEST_F(WholeSource, DamagedFlacKeepsWhatCanBeReadAndSaysWhere) {
    const std::string source = folder / "noise.flac";
    ASSERT_EQ(Shell("sox -n -r 44100 -b 16 -c 2 " + ShellQuote(source) + " synth 20 whitenoise gain -6").status, 0);
    const Bytes bytes = ReadAll(source);
    const std::string damaged = folder.MakeFolder("damaged");
    WriteAll(damaged + "/cut.flac", Bytes(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() * 6 / 10)));
    Bytes hit = bytes;
    for (std::size_t k = 0; k < 64; ++k) hit[bytes.size() / 2 + k] ^= 0x5A;
    WriteAll(damaged + "/hit.flac", hit);
    const Result r = Convert("-t wav -o " + ShellQuote(folder / "out") + " " + ShellQuote(damaged));
    EXPECT_EQ(r.status, 1) << r.output;
    for (const char* name : {"cut", "hit"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(r.output.find("/" + std::string(name) + ".flac' is damaged at 0:"), std::string::npos) << r.output;
        const double theirs = static_cast<double>(Decode(damaged + "/" + name + ".flac", 2).size()) / 2;
        const double ours = static_cast<double>(Decode(folder / ("out/" + std::string(name) + ".wav"), 2).size()) / 2;
        EXPECT_GT(ours, 8.0 * 44100);
        EXPECT_NEAR(ours, theirs, 4608.0) << "as far as ffmpeg gets";
    }
    // The cut one ends where the damage is said to be: about 60 % into its 20 s.
    EXPECT_NE(r.output.find("cut.flac' is damaged at 0:1"), std::string::npos) << r.output;
}

// A WAV that shrinks while it is read (a disk that fails, a file cut by
// another program): what was there converts, and the row says where it ends.
// The run is stopped once its output is being written, the source cut ten
// seconds past what was read, and the run let go on.
TEST_F(WholeSource, AWavThatShrinksWhileReadConvertsWhatWasThere) {
    const std::string source = folder / "long.wav";
    ASSERT_EQ(Shell("sox -n -r 44100 -b 16 -c 2 " + ShellQuote(source) + " synth 300 sine 440 gain -6").status, 0);
    const std::string out = folder.MakeFolder("out");
    const Result run = Shell("python3 - " + ShellQuote(KESTROV_CONVERT) + " " + ShellQuote(source) + " " +
                             ShellQuote(out) + R"PY( <<'PYTHON'
import os, signal, subprocess, sys, time
program, source, out = sys.argv[1:4]
source = os.path.realpath(source)  # as /proc names it
run = subprocess.Popen([program, '-q', '-j', '1', '-t', 'flac', '-o', out, source], stdin=subprocess.DEVNULL,
                       stderr=subprocess.PIPE)
def position():  # where the run reads the source, or None
    for fd in os.listdir('/proc/%d/fd' % run.pid):
        try:
            if os.readlink('/proc/%d/fd/%s' % (run.pid, fd)) == source:
                return int(open('/proc/%d/fdinfo/%s' % (run.pid, fd)).read().split()[1])
        except OSError:
            pass
    return None
kept = None
deadline = time.time() + 60
while kept is None and run.poll() is None and time.time() < deadline:
    try:
        writing = any(name.startswith('.KVT-') for name in os.listdir(out))
        at = position() if writing else None
    except OSError:
        at = None
    if at is None:
        time.sleep(0.001)
        continue
    os.kill(run.pid, signal.SIGSTOP)
    at = position() or at
    seconds = (at - 44) // 176400 + 11  # whole seconds, ten or more past the read
    kept = 44 + seconds * 176400
    os.truncate(source, kept)
    os.kill(run.pid, signal.SIGCONT)
problems = run.communicate()[1].decode()
print('%d %d' % (run.returncode, (kept - 44) // 176400 if kept else -1))
print(problems, end='')
PYTHON
)PY");
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream said(run.output);
    int status = 0, seconds = 0;
    said >> status >> seconds;
    ASSERT_GT(seconds, 10) << run.output;
    ASSERT_LT(seconds, 300) << "the run read the whole source before it was cut: " << run.output;
    EXPECT_EQ(status, 1) << run.output;
    const std::string time =
        std::to_string(seconds / 60) + ":" + (seconds % 60 < 10 ? "0" : "") + std::to_string(seconds % 60) + ".0";
    EXPECT_THAT(run.output,
                ::testing::HasSubstr("'" + source + "' is damaged at " + time + "; what could be read was converted."));
    // flac finds the output whole, holding every sample that was there.
    const std::string flac = ShellQuote(out + "/long.flac");
    EXPECT_EQ(Shell("flac -t -s " + flac).status, 0);
    EXPECT_EQ(Shell("metaflac --show-total-samples " + flac).output, std::to_string(seconds * 44100L) + "\n");
}

// A lossy decoder's error line alone loses nothing: a Vorbis packet shorter
// than its decoder reads (libavcodec logs "Overread"; oggdec decodes it
// cleanly) converts whole, with nothing said.
TEST_F(WholeSource, ALossyDecodersLineAloneLosesNothing) {
    const std::string music = folder / "music.wav", good = folder / "good.ogg", odd = folder / "odd.ogg";
    ASSERT_EQ(Shell("sox -R -n -r 44100 -b 16 -c 2 " + ShellQuote(music) +
                    " synth 6 sine 440 pinknoise remix 1,2 1,2 gain -6 && ffmpeg -nostdin -v error -i " +
                    ShellQuote(music) + " -c:a libvorbis -q:a 5 " + ShellQuote(good))
                  .status,
              0);
    // The first packet of the middle page loses its last 8 bytes; the page's CRC is made anew.
    ASSERT_EQ(Shell("python3 - " + ShellQuote(good) + " " + ShellQuote(odd) + R"PY( <<'PYTHON'
import struct, sys
table = []
for i in range(256):
    r = i << 24
    for _ in range(8):
        r = ((r << 1) ^ 0x04C11DB7) & 0xFFFFFFFF if r & 0x80000000 else (r << 1) & 0xFFFFFFFF
    table.append(r)
data, pages, at = open(sys.argv[1], 'rb').read(), [], 0
while at < len(data):
    n = data[at + 26]
    laces = list(data[at + 27:at + 27 + n])
    pages.append([data[at:at + 26], laces, bytearray(data[at + 27 + n:at + 27 + n + sum(laces)])])
    at += 27 + n + sum(laces)
head, laces, body = pages[len(pages) // 2]
assert not head[5] & 1  # its first packet begins on it
k = 0
while laces[k] == 255:
    k += 1
assert laces[k] >= 8
end = 255 * k + laces[k]
laces[k] -= 8
del body[end - 8:end]
out = b''
for head, laces, body in pages:
    page = bytearray(head[:22] + b'\0\0\0\0' + bytes([len(laces)]) + bytes(laces) + body)
    c = 0
    for x in page:
        c = ((c << 8) & 0xFFFFFFFF) ^ table[((c >> 24) ^ x) & 0xFF]
    page[22:26] = struct.pack('<I', c)
    out += page
open(sys.argv[2], 'wb').write(out)
PYTHON
)PY")
                  .status,
              0);
    // The fixture shows the fault: the library logs its error, and oggdec decodes every frame.
    ASSERT_THAT(Shell("ffmpeg -nostdin -v error -i " + ShellQuote(odd) + " -f null -").output,
                ::testing::HasSubstr("Overread"));
    const long frames = std::stol(Shell("oggdec -Q -R -o - " + ShellQuote(odd) + " | wc -c").output) / 4;
    ASSERT_EQ(frames, 6 * 44100);

    const Result r = Convert("-t flac -o " + ShellQuote(folder / "out") + " " + ShellQuote(odd));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(Shell("metaflac --show-total-samples " + ShellQuote(folder / "out/odd.flac")).output,
              std::to_string(frames) + "\n");
}

// ---- inputs that crashed or ate memory -------------------------------------

TEST_F(WholeSource, ImpossibleFormatsGiveALineAndNoCrash) {
    // A WMA whose stream properties claim 9 or 12 channels: nothing decodes it.
    const std::string wma = Make("stereo.wma", 44100, 2, 1.0, "wmav2 -b:a 128k");
    const Bytes wmaBytes = ReadAll(wma);
    const Bytes record = {0x61, 0x01, 0x02, 0x00, 0x44, 0xAC, 0x00, 0x00};
    const auto found = std::search(wmaBytes.begin(), wmaBytes.end(), record.begin(), record.end());
    ASSERT_NE(found, wmaBytes.end());
    const std::size_t channelsAt = static_cast<std::size_t>(found - wmaBytes.begin()) + 2;
    // GSM 6.10 claiming 1 Hz.
    const std::string gsm = Make("gsm.wav", 8000, 1, 1.0, "libgsm_ms");
    Bytes gsmBytes = ReadAll(gsm);
    const std::size_t fmt = ChunkAt(gsmBytes, "fmt ");
    WriteLe32(&gsmBytes.at(fmt + 8 + 4), 1);
    WriteLe32(&gsmBytes.at(fmt + 8 + 8), 1);
    WriteAll(gsm, gsmBytes);

    struct Case {
        std::string source;
        const char* before;  // the source's quoted path
        const char* after;
    };
    std::vector<Case> cases;
    for (int channels : {9, 12}) {
        Bytes b = wmaBytes;
        b[channelsAt] = static_cast<std::uint8_t>(channels);
        const std::string path = folder / ("claims" + std::to_string(channels) + ".wma");
        WriteAll(path, b);
        // More than its kind has (WMA 2 has one or two): a broken stream description.
        cases.push_back({path, "'", "' is damaged: its header is broken, so none of its audio could be read."});
    }
    cases.push_back({gsm, "Unsupported sample rate or channel count in '", "'."});
    for (const Case& c : cases) {
        for (const char* target : {"wav", "mp3", "wma"}) {
            SCOPED_TRACE(c.source + " to " + target);
            const Result r = Convert("-t " + std::string(target) + " -o " + ShellQuote(folder / "out") +
                                     " --overwrite " + ShellQuote(c.source));
            EXPECT_EQ(r.status, 1) << r.output;  // a problem line, not a signal (-1)
            EXPECT_THAT(r.output, ::testing::HasSubstr(c.before + c.source + c.after));
        }
    }
}

TEST_F(WholeSource, ChannelCountsWithoutALayoutConvert) {
    const std::string tone = "0.5*sin(2*PI*1000*t)";
    std::string all = tone;
    for (int c = 1; c < 9; ++c) all += "|" + tone;
    const std::string source = folder / "nine.wav";
    ASSERT_EQ(Shell("ffmpeg -nostdin -v error -f lavfi -i 'aevalsrc=" + all + ":s=44100:d=1' -c:a pcm_s16le " +
                    ShellQuote(source))
                  .status,
              0);
    for (const char* target : {"wav", "mp3", "wma"}) {
        SCOPED_TRACE(target);
        const Result r =
            Convert("-t " + std::string(target) + " -o " + ShellQuote(folder / "out") + " " + ShellQuote(source));
        ASSERT_EQ(r.status, 0) << r.output;
        const std::vector<float> out = Decode(folder / ("out/nine." + std::string(target)), 2, 44100);
        // The mean of the channels that fall on each side: the tone's own level.
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_NEAR(RmsDb(out, 2, channel, 4410, 30000), 20 * std::log10(0.5 / std::sqrt(2.0)), 0.5);
    }
}

// ---- down-mix --------------------------------------------------------------

TEST_F(WholeSource, SurroundDownMixMatchesFfmpegOnEveryTarget) {
    struct Layout {
        const char* name;
        int channels;
    } const layouts[] = {{"5.1", 6}, {"quad", 4}};
    for (const Layout& layout : layouts) {
        for (int active = 0; active < layout.channels; ++active) {
            std::string expr;
            for (int c = 0; c < layout.channels; ++c)
                expr += std::string(c ? "|" : "") + (c == active ? "0.35*sin(2*PI*1000*t)" : "0");
            const std::string name = std::string(layout.name) + "-" + std::to_string(active);
            SCOPED_TRACE(name);
            const std::string source = folder / (name + ".wav");
            ASSERT_EQ(Shell("ffmpeg -nostdin -v error -f lavfi -i 'aevalsrc=" + expr + ":s=44100:d=1:c=" + layout.name +
                            "' -c:a pcm_s16le " + ShellQuote(source))
                          .status,
                      0);
            const std::string reference = folder / (name + "-ffmpeg.wav");
            ASSERT_EQ(
                Shell("ffmpeg -nostdin -v error -i " + ShellQuote(source) + " -ac 2 " + ShellQuote(reference)).status,
                0);
            const std::vector<float> theirs = Decode(reference, 2);
            for (const char* target : {"wav", "mp3", "wma"}) {
                SCOPED_TRACE(target);
                const std::string out = folder.MakeFolder(name + "-" + target);
                const Result r =
                    Convert("-t " + std::string(target) + " -o " + ShellQuote(out) + " " + ShellQuote(source));
                ASSERT_EQ(r.status, 0) << r.output;
                const std::vector<float> ours = Decode(out + "/" + name + "." + target, 2, 44100);
                const bool lossy = std::string(target) == "mp3";
                for (int channel = 0; channel < 2; ++channel) {
                    const double want = RmsDb(theirs, 2, channel, 4410, 30000);
                    const double got = RmsDb(ours, 2, channel, 4410, 30000);
                    if (want < -80)
                        EXPECT_LT(got, -60) << "channel " << channel;
                    else
                        EXPECT_NEAR(got, want, lossy ? 0.5 : 0.1) << "channel " << channel;
                }
            }
        }
    }
}

}  // namespace
}  // namespace kestrov
