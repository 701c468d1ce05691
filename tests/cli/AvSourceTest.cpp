// FLAC, Ogg, Opus, MP4 and the other library-read sources through the real
// kestrov-convert: sources made by ffmpeg, flac and opusenc at test time,
// outputs checked with ffprobe and against ffmpeg's own decode of the source.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

// kestrov-convert to WAV in `format`, bounded in time so that a hang fails
// the test, and in memory whatever a header claims (the sanitizer's shadow
// memory needs more address space than the limit allows).
Result ConvertToWav(const std::string& source, const std::string& folder, const std::string& format) {
    const std::string limit = kUnderAddressSanitizer ? "" : "ulimit -v 1048576; ";
    return Shell(limit + "timeout 120 " + ShellQuote(KESTROV_CONVERT) + " -q --overwrite -t wav --wave-format " +
                 format + " -o " + ShellQuote(folder) + " " + ShellQuote(source));
}

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteAll(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
std::size_t Find(const Bytes& b, const char* text, std::size_t from = 0) {
    const std::size_t n = std::strlen(text);
    for (std::size_t at = from; at + n <= b.size(); ++at)
        if (std::memcmp(b.data() + at, text, n) == 0) return at;
    return std::string::npos;
}

// The raw PCM ffmpeg decodes from a file, in `pcm` (s16le, s24le, f32le).
std::string DecodeRaw(const std::string& path, const std::string& pcm) {
    return test::RunShell("ffmpeg -nostdin -v error -i " + ShellQuote(path) + " -f " + pcm + " - 2>/dev/null").output;
}

// "codec,rate,channels,bits" of the first audio stream.
std::string Probe(const std::string& path) {
    std::string text = test::RunShell(
                           "ffprobe -v error -select_streams a:0 -show_entries "
                           "stream=codec_name,sample_rate,channels,bits_per_sample -of csv=p=0 " +
                           ShellQuote(path) + " 2>/dev/null")
                           .output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// The RMS level in dB of interleaved float PCM.
double LevelDb(const std::string& f32) {
    const std::size_t n = f32.size() / 4;
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        float v;
        std::memcpy(&v, f32.data() + 4 * i, 4);
        sum += double{v} * v;
    }
    return n ? 10 * std::log10(sum / static_cast<double>(n) + 1e-30) : -999;
}

// The checksum of an Ogg page, with its own field taken as zero.
std::uint32_t OggCrc(const std::uint8_t* page, std::size_t size) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = (i >= 22 && i < 26) ? 0 : page[i];
        crc ^= static_cast<std::uint32_t>(byte) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}
void FixOggPage(Bytes& b, std::size_t page) {
    const std::size_t segments = b[page + 26];
    std::size_t size = 27 + segments;
    for (std::size_t i = 0; i < segments; ++i) size += b[page + 27 + i];
    const std::uint32_t crc = OggCrc(b.data() + page, size);
    for (int i = 0; i < 4; ++i) b[page + 22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

class AvSource : public ::testing::Test {
protected:
    std::string Run(const std::string& command) {
        const Result r = Shell("cd " + ShellQuote(folder.Path()) + " && " + command);
        EXPECT_EQ(r.status, 0) << command << "\n" << r.output;
        return r.output;
    }
    std::string Out() const { return folder / "out"; }

    test::TestFolder folder;
};

constexpr char kTone[] = "ffmpeg -nostdin -v error -y -f lavfi -i ";

// Each source converts to WAV in its own rate, channels and width: ffprobe
// sees them, and the PCM is the very PCM ffmpeg decodes from the source
// (which also holds the gapless trimming: Opus pre-skip and end, AAC priming
// by the edit list, Vorbis granules). The lengths are those of the tone made.
TEST_F(AvSource, EachSourceConvertsToItsOwnFormatSampleForSample) {
    struct Case {
        const char* name;
        std::string make;     // run in the folder
        const char* format;   // the WAV target that matches the source
        const char* pcm;      // how the two are compared
        const char* probe;    // what ffprobe sees in the output
        std::int64_t frames;  // the tone's length; -1: within one AAC frame of `aboutFrames`
        std::int64_t aboutFrames;
    };
    const std::string stereo44 = std::string(kTone) + "'sine=f=440:r=44100:d=2.5' -af aformat=channel_layouts=stereo ";
    const std::string stereo48 = std::string(kTone) + "'sine=f=997:r=48000:d=2.5' -af aformat=channel_layouts=stereo ";
    const Case cases[] = {
        {"s16.flac", stereo44 + "s16.wav && flac -s -f -o s16.flac s16.wav", "pcm:44100:2:16", "s16le",
         "pcm_s16le,44100,2,16", 110250, 0},
        {"s24.flac", stereo48 + "-c:a pcm_s24le s24.wav && flac -s -f -o s24.flac s24.wav", "pcm:48000:2:24", "s24le",
         "pcm_s24le,48000,2,24", 120000, 0},
        {"v.ogg", stereo44 + "-c:a libvorbis v.ogg", "float:44100:2", "f32le", "pcm_f32le,44100,2,32", 110250, 0},
        {"o.opus", stereo48 + "o.wav && opusenc --quiet o.wav o.opus", "float:48000:2", "f32le", "pcm_f32le,48000,2,32",
         120000, 0},
        {"a.m4a", stereo44 + "-c:a aac -b:a 128k a.m4a", "float:44100:2", "f32le", "pcm_f32le,44100,2,32", -1, 110250},
        {"alac.m4a", stereo44 + "-c:a alac alac.m4a", "pcm:44100:2:16", "s16le", "pcm_s16le,44100,2,16", 110250, 0},
        {"a.aiff", stereo44 + "a.aiff", "pcm:44100:2:16", "s16le", "pcm_s16le,44100,2,16", 110250, 0},
        // Six channels, each its own tone, so that a channel out of place shows.
        {"six.flac",
         std::string(kTone) +
             "'sine=f=200:r=48000:d=2.5' -f lavfi -i 'sine=f=300:r=48000:d=2.5' -f lavfi -i "
             "'sine=f=400:r=48000:d=2.5' -f lavfi -i 'sine=f=500:r=48000:d=2.5' -f lavfi -i "
             "'sine=f=600:r=48000:d=2.5' -f lavfi -i 'sine=f=700:r=48000:d=2.5' -filter_complex "
             "'[0][1][2][3][4][5]join=inputs=6:channel_layout=5.1' -c:a flac six.flac",
         "pcm:48000:6:16", "s16le", "pcm_s16le,48000,6,16", 120000, 0},
        // Speakers other than FLAC's own for the count, named by the mask comment.
        {"side.flac",
         std::string(kTone) +
             "'sine=f=200:r=48000:d=2.5' -f lavfi -i 'sine=f=300:r=48000:d=2.5' -f lavfi -i "
             "'sine=f=400:r=48000:d=2.5' -f lavfi -i 'sine=f=500:r=48000:d=2.5' -filter_complex "
             "'[0][1][2][3]join=inputs=4:channel_layout=4.0' -c:a flac side.flac",
         "pcm:48000:4:16", "s16le", "pcm_s16le,48000,4,16", 120000, 0},
        // A video file's audio stream.
        {"video.mp4",
         std::string(kTone) +
             "'testsrc=size=96x64:rate=25:d=2.5' -f lavfi -i 'sine=f=440:r=44100:d=2.5' "
             "-c:v libx264 -c:a aac -shortest video.mp4",
         "float:44100:1", "f32le", "pcm_f32le,44100,1,32", -1, 110250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run(c.make);
        const std::string source = folder / c.name;
        const Result r = ConvertToWav(source, Out(), c.format);
        EXPECT_EQ(r.status, 0) << r.output;
        const std::string output = Out() + "/" + std::filesystem::path(c.name).stem().string() + ".wav";
        EXPECT_EQ(Probe(output), c.probe);
        const std::string expected = DecodeRaw(source, c.pcm);
        const std::string got = DecodeRaw(output, c.pcm);
        EXPECT_FALSE(expected.empty());
        EXPECT_TRUE(got == expected) << got.size() << " bytes against " << expected.size();
        const std::string f32 = DecodeRaw(output, "f32le");
        const std::int64_t channels = c.probe[std::strlen(c.probe) - 4] - '0';
        const auto frames = static_cast<std::int64_t>(f32.size() / 4) / channels;
        if (c.frames > 0) {
            EXPECT_EQ(frames, c.frames);
        } else {
            EXPECT_NEAR(static_cast<double>(frames), static_cast<double>(c.aboutFrames), 1024);
        }
    }
}

// 32-bit integer samples stay 32-bit through FLAC, both ways, by flac's reading.
TEST_F(AvSource, ThirtyTwoBitSamplesStayWholeThroughFlac) {
    Run(std::string(kTone) + "'anoisesrc=r=44100:d=1:a=0.5' -ac 2 -c:a pcm_s32le s32.wav");
    const Result toFlac = Shell(ShellQuote(KESTROV_CONVERT) + " -q -t flac -o " + ShellQuote(Out()) + " " +
                                ShellQuote(folder / "s32.wav"));
    ASSERT_EQ(toFlac.status, 0) << toFlac.output;
    const std::string flac = Out() + "/s32.flac";
    EXPECT_EQ(Shell("flac -t -s " + ShellQuote(flac)).status, 0);
    Run("flac -d -s -f -o back.wav " + ShellQuote(flac));
    EXPECT_EQ(DecodeRaw(folder / "back.wav", "s32le"), DecodeRaw(folder / "s32.wav", "s32le"));
    // And read back by this program.
    const Result toWav = ConvertToWav(flac, folder / "again", "pcm:44100:2:32");
    ASSERT_EQ(toWav.status, 0) << toWav.output;
    EXPECT_EQ(DecodeRaw(folder / "again/s32.wav", "s32le"), DecodeRaw(folder / "s32.wav", "s32le"));
}

// A FLAC whose audio does not match its MD5 signature converts as it reads, and says so.
TEST_F(AvSource, FlacWhoseSignatureFailsSaysSo) {
    Run(std::string(kTone) + "'sine=f=440:r=44100:d=1' -ac 2 -c:a flac good.flac && cp good.flac bad.flac");
    Bytes bad = ReadAll(folder / "bad.flac");
    // STREAMINFO's MD5 is its last 16 bytes, after "fLaC" and the block header.
    bad.at(4 + 4 + 18) ^= 0xFF;
    WriteAll(folder / "bad.flac", bad);
    const Result r = ConvertToWav(folder / "bad.flac", Out(), "pcm:44100:2:16");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_THAT(r.output, ::testing::HasSubstr("'" + folder / "bad.flac" + "' does not match its own checksum"));
    EXPECT_EQ(DecodeRaw(Out() + "/bad.wav", "s16le"), DecodeRaw(folder / "good.flac", "s16le"));
}

// Six channels keep their speakers into WAV; MP3 gets the down-mix to two.
TEST_F(AvSource, SurroundDownMixesForMp3) {
    Run(std::string(kTone) +
        "'sine=f=500:r=48000:d=2' -af 'pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0' -c:a flac s.flac");
    const Result r = Shell("timeout 120 " + ShellQuote(KESTROV_CONVERT) + " -q -t mp3 -o " + ShellQuote(Out()) + " " +
                           ShellQuote(folder / "s.flac"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(Probe(Out() + "/s.mp3"), ::testing::StartsWith("mp3,44100,2"));
}

// Sources that lie in their headers convert what really decodes.
TEST_F(AvSource, ClaimsOfTheHeadersAreNotTakenOnTrust) {
    // An Opus header gain of -70 dB: the audio is that quiet, and all of it arrives.
    Run(std::string(kTone) + "'sine=f=440:r=48000:d=2' -af volume=-6dB g.wav && opusenc --quiet g.wav g.opus");
    Bytes opus = ReadAll(folder / "g.opus");
    const std::size_t head = Find(opus, "OpusHead");
    ASSERT_NE(head, std::string::npos);
    const auto gain = static_cast<std::uint16_t>(-70 * 256);
    opus[head + 16] = static_cast<std::uint8_t>(gain);
    opus[head + 17] = static_cast<std::uint8_t>(gain >> 8);
    FixOggPage(opus, 0);
    WriteAll(folder / "g.opus", opus);
    Result r = ConvertToWav(folder / "g.opus", Out(), "float:48000:1");
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string quiet = DecodeRaw(Out() + "/g.wav", "f32le");
    EXPECT_EQ(quiet.size() / 4, 96000u);
    EXPECT_NEAR(LevelDb(quiet), LevelDb(DecodeRaw(folder / "g.wav", "f32le")) - 70.0, 1.0);

    // A FLAC tag block that claims two billion tags.
    Run(std::string(kTone) + "'sine=f=440:r=44100:d=2' -c:a flac tags.flac");
    Bytes tags = ReadAll(folder / "tags.flac");
    for (std::size_t at = 4; at + 4 <= tags.size();) {
        const std::size_t length = std::size_t{tags[at + 1]} << 16 | std::size_t{tags[at + 2]} << 8 | tags[at + 3];
        if ((tags[at] & 0x7F) == 4) {  // VORBIS_COMMENT: vendor length, vendor, count
            const std::size_t count = at + 8 + (tags[at + 4] | tags[at + 5] << 8 | tags[at + 6] << 16);
            for (int i = 0; i < 4; ++i) tags[count + i] = i == 3 ? 0x7F : 0xFF;
        }
        if (tags[at] & 0x80) break;
        at += 4 + length;
    }
    WriteAll(folder / "tags.flac", tags);
    r = ConvertToWav(folder / "tags.flac", Out(), "pcm:44100:1:16");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(DecodeRaw(Out() + "/tags.wav", "s16le"), DecodeRaw(folder / "tags.flac", "s16le"));

    // ADTS behind a web stream's text reply.
    Run(std::string(kTone) +
        "'sine=f=440:r=44100:d=2' -c:a aac -f adts plain.aac && "
        "(printf 'ICY 200 OK\\r\\nicy-name: Test\\r\\n\\r\\n'; cat plain.aac) > icy.aac");
    r = ConvertToWav(folder / "icy.aac", Out(), "float:44100:1");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NEAR(static_cast<double>(DecodeRaw(Out() + "/icy.wav", "f32le").size() / 4), 88200, 2048);

    // A chained Ogg whose second link is another rate and channel count: the
    // output keeps the first link's format, the first link arrives as it is,
    // and the second follows, converted.
    Run(std::string(kTone) + "'sine=f=440:r=44100:d=2' -ac 2 -c:a libvorbis one.ogg && " + kTone +
        "'sine=f=440:r=22050:d=1' -c:a libvorbis two.ogg && cat one.ogg two.ogg > chain.ogg");
    r = ConvertToWav(folder / "chain.ogg", Out(), "float:44100:2");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Probe(Out() + "/chain.wav"), "pcm_f32le,44100,2,32");
    const std::string chain = DecodeRaw(Out() + "/chain.wav", "f32le");
    const std::string first = DecodeRaw(folder / "one.ogg", "f32le");
    ASSERT_GE(chain.size(), first.size());
    EXPECT_TRUE(chain.compare(0, first.size(), first) == 0);
    EXPECT_NEAR(static_cast<double>(chain.size() / 8), 88200 + 44100, 2048);
}

// A folder scan takes the library-read types whose switches --types names.
TEST_F(AvSource, TypesPickTheNewSourceKinds) {
    Run("mkdir in && cd in && " + std::string(kTone) +
        "'sine=d=0.5' a.wav && for n in a.flac a.opus a.m4a a.aiff a.wv; "
        "do ffmpeg -nostdin -v error -i a.wav $n; done");
    const auto converted = [&](const std::string& types) {
        std::filesystem::remove_all(Out());
        const Result r = Shell("timeout 120 " + ShellQuote(KESTROV_CONVERT) + " -q -t wav --types " + types + " -o " +
                               ShellQuote(Out()) + " " + ShellQuote(folder / "in"));
        EXPECT_EQ(r.status, 0) << r.output;
        std::vector<std::string> names;
        for (const auto& file : std::filesystem::directory_iterator(Out())) names.push_back(file.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    };
    // Every source is named a: their outputs are numbered, so they are counted.
    EXPECT_EQ(converted("flac,other").size(), 3u);  // a.flac, a.aiff, a.wv
    EXPECT_EQ(converted("ogg").size(), 1u);
    EXPECT_EQ(converted("aac,wav").size(), 2u);
    EXPECT_EQ(converted("flac,ogg,aac,other,wav").size(), 6u);
}

// Bad sources get their line and neither hang nor crash; those that lose
// nothing readable leave no output.
TEST_F(AvSource, BadSourcesGetTheirProblemLine) {
    const std::string flac = std::string(kTone) + "'sine=f=440:r=44100:d=3' -c:a flac ";
    Run(flac + "good.flac && head -c 20000 good.flac > cut.flac");
    Run(std::string(kTone) + "'sine=f=440:r=44100:d=3' -c:a libvorbis good.ogg");
    Run(std::string(kTone) + "'sine=f=440:r=44100:d=3' -c:a aac good.m4a");
    Run(std::string(kTone) + "'testsrc=size=96x64:rate=25:d=1' -c:v libx264 silent.mp4");
    Run("echo 'This is no audio at all, only a name.' > text.flac");
    Run(std::string(kTone) + "'sine=f=440:r=44100:d=1' -af atrim=end_sample=0 -c:a flac empty.flac");
    Run(std::string(kTone) +
        "'sine=f=440:r=44100:d=2' -c:a aac -encryption_scheme cenc-aes-ctr "
        "-encryption_key 76a6c65c5ea762046bd749a2e632ccbb "
        "-encryption_kid a7e61c373e219033c21091fa607bf3b8 cenc.m4a");
    // An Ogg page with its audio damaged.
    Bytes ogg = ReadAll(folder / "good.ogg");
    const std::size_t page = Find(ogg, "OggS", ogg.size() / 2);
    ASSERT_NE(page, std::string::npos);
    for (std::size_t i = page + 200; i < page + 240 && i < ogg.size(); ++i) ogg[i] ^= 0x5A;
    WriteAll(folder / "damaged.ogg", ogg);
    // One whose lacing claims the pages after it.
    ogg = ReadAll(folder / "good.ogg");
    for (std::size_t i = 0; i < ogg[page + 26]; ++i) ogg[page + 27 + i] = 0xFF;
    WriteAll(folder / "lacing.ogg", ogg);
    // An M4A cut before its moov box (at the end, where the muxer puts it
    // without faststart), as a download that stopped.
    Bytes m4a = ReadAll(folder / "good.m4a");
    const std::size_t moov = Find(m4a, "moov");
    ASSERT_NE(moov, std::string::npos);
    WriteAll(folder / "nomoov.m4a", Bytes(m4a.begin(), m4a.begin() + static_cast<std::ptrdiff_t>(moov - 4)));
    // The old music store's protected sample entry.
    m4a = ReadAll(folder / "good.m4a");
    const std::size_t entry = Find(m4a, "mp4a", Find(m4a, "stsd"));
    ASSERT_NE(entry, std::string::npos);
    std::memcpy(m4a.data() + entry, "drms", 4);
    WriteAll(folder / "drms.m4a", m4a);
    // A FLAC header that claims 47 hours over no audio at all.
    Bytes claims = ReadAll(folder / "good.flac");
    claims.resize(Find(claims, "\xff\xf8"));
    const std::uint64_t samples = 47ull * 3600 * 44100;
    claims[8 + 13] = static_cast<std::uint8_t>((claims[8 + 13] & 0xF0) | ((samples >> 32) & 0x0F));
    for (int i = 0; i < 4; ++i) claims[8 + 14 + i] = static_cast<std::uint8_t>(samples >> (24 - 8 * i));
    WriteAll(folder / "claims.flac", claims);

    // The two that lose audio part-way keep what was read before the damage.
    const struct {
        const char* name;
        const char* line;   // before the source's quoted path
        const char* after;  // after it
        bool kept;
    } cases[] = {
        {"cut.flac", "'", "' is damaged at 0:00.", true},
        {"damaged.ogg", "'", "' is damaged at 0:0", true},
        {"lacing.ogg", "Unable to read from '", "'.", false},
        {"nomoov.m4a", "Unable to read from '", "'.", false},
        {"silent.mp4", "No audio to convert in '", "'.", false},
        {"text.flac", "No audio to convert in '", "'.", false},
        {"empty.flac", "No audio to convert in '", "'.", false},
        {"claims.flac", "No audio to convert in '", "'.", false},
        {"cenc.m4a", "Protected audio file cannot convert '", "'.", false},
        {"drms.m4a", "Protected audio file cannot convert '", "'.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = folder / c.name;
        const std::string output = Out() + "/" + std::filesystem::path(c.name).stem().string() + ".wav";
        const Result r = ConvertToWav(source, Out(), "pcm:44100:2:16");
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_THAT(r.output, ::testing::HasSubstr(c.line + source + c.after));
        EXPECT_EQ(std::filesystem::exists(output), c.kept);
        if (c.kept) {
            const Result probe =
                Shell("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " + ShellQuote(output));
            EXPECT_EQ(probe.output, "pcm_s16le\n");
        }
    }
}

}  // namespace
}  // namespace kestrov
