// The MP3 reader run in-process: sources made by lame (and ffmpeg for layer 2)
// decode to what mpg123 decodes; bad sources fail with their codes.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/readers/Mp3Reader.h"
#include "engine/run/ConversionRun.h"
#include "tests/engine/run/RunFixtures.h"
#include "tests/mp3dec/Mp3Fixtures.h"

namespace kestrov::test {
namespace {

constexpr std::uint32_t kBlockLimit = Mp3Reader::kBufferSize * 8 / 10;

struct SourceCase {
    const char* name;
    int rate;
    int channels;
    double seconds;
    const char* lameOptions;  // empty: MPEG-1 layer 2 made by ffmpeg
    bool lengthFromTag;       // gapless: decodes to the source's exact length
};

std::ostream& operator<<(std::ostream& out, const SourceCase& c) {
    return out << c.name;
}

class SourceTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourceTest, DecodesAsMpg123Does) {
    const SourceCase& c = GetParam();
    TestFolder folder;
    const std::string wav = MakeTone(folder, "source.wav", c.rate, c.channels, c.seconds);
    std::string mp3;
    if (*c.lameOptions) {
        mp3 = Encode(folder, wav, std::string(c.name) + ".mp3", c.lameOptions);
    } else {
        mp3 = folder / "layer2.mp3";
        ASSERT_EQ(Shell("ffmpeg -nostdin -v error -y -i " + Quote(wav) + " -c:a mp2 -b:a 192k -f mp2 " + Quote(mp3)),
                  0);
    }
    const std::vector<std::int16_t> reference = Mpg123Decode(mp3);
    ASSERT_FALSE(reference.empty());

    const ReaderRun run = RunReader(mp3);
    ASSERT_EQ(run.code, ConvertError::kOk);
    EXPECT_EQ(run.format.formatTag, kWaveFormatPcm);
    EXPECT_EQ(run.format.samplesPerSec, static_cast<std::uint32_t>(c.rate));
    EXPECT_EQ(run.format.channels, c.channels);
    EXPECT_EQ(run.format.bitsPerSample, 16);
    EXPECT_EQ(run.format.blockAlign, 2 * c.channels);
    EXPECT_EQ(run.format.avgBytesPerSec, static_cast<std::uint32_t>(2 * c.channels * c.rate));
    EXPECT_EQ(run.format.extraSize, 0);

    EXPECT_EQ(run.samples.size(), reference.size());
    EXPECT_GE(Correlation(run.samples, reference, reference.size()), 0.999);
    if (c.lengthFromTag) {
        EXPECT_EQ(run.samples.size(), static_cast<std::size_t>(c.rate * c.seconds) * c.channels);
    }

    // Blocks of more than 80 % of the buffer, but the one that meets the end.
    ASSERT_FALSE(run.writeLengths.empty());
    for (std::size_t i = 0; i + 1 < run.writeLengths.size(); ++i) EXPECT_GT(run.writeLengths[i], kBlockLimit);
    ASSERT_FALSE(run.moreAfterBlock.empty());
    EXPECT_FALSE(run.moreAfterBlock.back());
    EXPECT_EQ(std::count(run.moreAfterBlock.begin(), run.moreAfterBlock.end(), false), 1);

    // Progress already counts the first block; a source within one block ends in the constructor.
    EXPECT_GT(run.progress[0], 0u);
    if (run.samples.size() * 2 > kBlockLimit) {
        EXPECT_GT(run.progress[1], 0u);
        EXPECT_LT(run.progress[1], run.progress[0]);
    } else {
        EXPECT_EQ(run.progress[1], run.progress[0]);
        EXPECT_EQ(run.bytesAfterConstructor, run.samples.size() * 2);
        EXPECT_THAT(run.moreAfterBlock, ::testing::ElementsAre(false));
    }
}

INSTANTIATE_TEST_SUITE_P(Mp3Dec, SourceTest,
                         ::testing::Values(SourceCase{"mono_44k", 44100, 1, 2.0, "-b 128", true},
                                           SourceCase{"stereo_44k_3s", 44100, 2, 3.0, "-b 192", true},
                                           SourceCase{"stereo_32k", 32000, 2, 2.0, "-b 128", true},
                                           SourceCase{"stereo_48k_vbr", 48000, 2, 2.0, "-V 2", true},
                                           SourceCase{"mpeg2_16k_mono", 16000, 1, 2.0, "-b 64", true},
                                           SourceCase{"mpeg2_22k_vbr", 22050, 2, 2.0, "-V 5", true},
                                           // Frames of 144 bytes leave no room for the tag: no trimming.
                                           SourceCase{"mpeg25_8k_mono_untagged", 8000, 1, 2.0, "-b 16", false},
                                           SourceCase{"id3v2", 44100, 2, 1.0,
                                                      "-b 128 --tt Title --ta Artist --add-id3v2", true},
                                           SourceCase{"id3v1", 44100, 2, 1.0, "-b 128 --tt Title --id3v1-only", true},
                                           SourceCase{"free_format", 44100, 2, 1.0, "--freeformat -b 400", true},
                                           SourceCase{"layer2", 44100, 2, 1.0, "", false}),
                         [](const auto& param) { return std::string(param.param.name); });

// A stereo MP3 of 2 s as lame makes it.
class AlteredSourceTest : public ::testing::Test {
protected:
    AlteredSourceTest()
        : mp3(Encode(folder, MakeTone(folder, "source.wav", 44100, 2, 2.0), "clean.mp3", "-b 128")),
          bytes(ReadBytes(mp3)), clean(Mpg123Decode(mp3)) {}

    TestFolder folder;
    std::string mp3;
    std::vector<std::uint8_t> bytes;
    std::vector<std::int16_t> clean;
};

TEST_F(AlteredSourceTest, ApeTagAtTheEndIsSkipped) {
    // An APEv2 tag with header and footer; its text holds bytes that look like a frame sync.
    const std::string title = "Title";
    const std::string value = "a \xff\xfb\x90\x00 b";
    std::vector<std::uint8_t> item = {static_cast<std::uint8_t>(value.size()), 0, 0, 0, 0, 0, 0, 0};
    item.insert(item.end(), title.begin(), title.end());
    item.push_back(0);
    item.insert(item.end(), value.begin(), value.end());
    const auto frame = [&](std::uint8_t flags) {
        std::vector<std::uint8_t> f = {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X', 0xD0, 0x07, 0, 0};
        const auto size = static_cast<std::uint32_t>(item.size() + 32);
        for (int i = 0; i < 4; ++i) f.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
        f.insert(f.end(), {1, 0, 0, 0, 0, 0, 0, flags});
        f.resize(32, 0);
        return f;
    };
    std::vector<std::uint8_t> tagged = bytes;
    for (const auto& part : {frame(0xA0), item, frame(0x80)}) tagged.insert(tagged.end(), part.begin(), part.end());
    const std::string path = folder / "ape.mp3";
    WriteBytes(path, tagged);
    const ReaderRun run = RunReader(path);
    ASSERT_EQ(run.code, ConvertError::kOk);
    EXPECT_EQ(run.samples, clean);
}

TEST_F(AlteredSourceTest, TruncatedDecodesWhatIsThere) {
    const std::string cut = folder / "cut.mp3";
    WriteBytes(cut, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2 + 77));
    const std::vector<std::int16_t> reference = Mpg123Decode(cut);
    const ReaderRun run = RunReader(cut);
    ASSERT_EQ(run.code, ConvertError::kOk);
    EXPECT_EQ(run.samples.size(), reference.size());
    EXPECT_GE(Correlation(run.samples, reference, reference.size()), 0.999);
    EXPECT_GT(run.samples.size(), clean.size() / 3);
}

TEST_F(AlteredSourceTest, DamagedMiddleIsSkipped) {
    // Bytes overwritten with noise (fixed seed) in the middle of the stream.
    std::vector<std::uint8_t> damaged = bytes;
    std::uint32_t seed = 12345;
    for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 2500; ++i) {
        seed = seed * 1103515245u + 12345u;
        damaged[i] = static_cast<std::uint8_t>(seed >> 16);
    }
    const std::string path = folder / "damaged.mp3";
    WriteBytes(path, damaged);
    const std::vector<std::int16_t> reference = Mpg123Decode(path);

    const ReaderRun run = RunReader(path);
    ASSERT_EQ(run.code, ConvertError::kOk);
    EXPECT_EQ(run.format.samplesPerSec, 44100u);
    // mpg123 stops where it cannot go on in one format; up to there both agree.
    ASSERT_GE(run.samples.size(), reference.size());
    EXPECT_GE(Correlation(run.samples, reference, reference.size()), 0.999);
    EXPECT_GT(run.samples.size(), clean.size() * 7 / 10);  // decoding went on after the damage
    // The source's tone is back after the damage, at its level.
    const std::size_t quarter = 11025;
    const std::size_t frames = run.samples.size() / 2;
    const double after = ToneEnergy(run.samples, 2, 0, frames - quarter, quarter, 44100, 440);
    const double before = ToneEnergy(clean, 2, 0, 0, quarter, 44100, 440);
    EXPECT_GT(after, before / 2);
}

struct BadSource {
    const char* name;
    const char* content;  // null: the file does not exist
};

class BadSourceTest : public ::testing::TestWithParam<BadSource> {};

TEST_P(BadSourceTest, CannotBeRead) {
    TestFolder folder;
    const std::string path =
        GetParam().content ? folder.WriteFile("bad.mp3", GetParam().content) : folder / "missing.mp3";
    const ReaderRun run = RunReader(path);
    EXPECT_EQ(run.code, ConvertError::kReadFailed);
    EXPECT_FALSE(run.stageCreated);
}

INSTANTIATE_TEST_SUITE_P(Mp3Dec, BadSourceTest,
                         ::testing::Values(BadSource{"zero_bytes", ""},
                                           BadSource{"text", "This is a text file, not audio.\n"},
                                           BadSource{"missing", nullptr}),
                         [](const auto& param) { return std::string(param.param.name); });

// Two streams of other formats joined into one file: the second part is
// converted to the first part's format instead of being handed on as it is.
struct JoinCase {
    const char* name;
    int firstRate, firstChannels, secondRate, secondChannels;
};

std::ostream& operator<<(std::ostream& out, const JoinCase& c) {
    return out << c.name;
}

class JoinedStreamsTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinedStreamsTest, KeepTheFirstFormat) {
    const JoinCase& c = GetParam();
    TestFolder folder;
    const std::string first =
        Encode(folder, MakeTone(folder, "a.wav", c.firstRate, c.firstChannels, 1.0, 440), "a.mp3", "-b 128");
    const std::string second =
        Encode(folder, MakeTone(folder, "b.wav", c.secondRate, c.secondChannels, 1.0, 1000), "b.mp3", "-b 128");
    std::vector<std::uint8_t> joined = ReadBytes(first);
    const std::vector<std::uint8_t> tail = ReadBytes(second);
    joined.insert(joined.end(), tail.begin(), tail.end());
    const std::string path = folder / "joined.mp3";
    WriteBytes(path, joined);

    const std::vector<std::int16_t> firstReference = Mpg123Decode(first);
    const ReaderRun run = RunReader(path);
    ASSERT_EQ(run.code, ConvertError::kOk);
    ASSERT_EQ(run.format.samplesPerSec, static_cast<std::uint32_t>(c.firstRate));
    ASSERT_EQ(run.format.channels, c.firstChannels);

    // The first stream is as mpg123 decodes it alone.
    EXPECT_GE(Correlation(run.samples, firstReference, firstReference.size()), 0.999);
    // The second stream comes out at the first stream's rate: its length scales
    // by the rates (a stream's own delay and padding stay, as mpg123 leaves
    // them in a joined file), and its tone stays at 1000 Hz. Handed on
    // unconverted it would sound at 1000 * first / second Hz.
    const std::size_t firstFrames = firstReference.size() / c.firstChannels;
    const std::size_t frames = run.samples.size() / c.firstChannels;
    const double secondSeconds = 1.0 + 3 * 1152.0 / c.secondRate;  // at most three frames of delay and padding
    EXPECT_GE(frames, firstFrames + static_cast<std::size_t>(0.99 * c.firstRate));
    EXPECT_LE(frames, firstFrames + static_cast<std::size_t>(secondSeconds * c.firstRate) + 64);
    const std::size_t from = firstFrames + static_cast<std::size_t>(c.firstRate) / 10;
    const std::size_t count = static_cast<std::size_t>(c.firstRate) / 2;
    const double wrongHz = 1000.0 * c.firstRate / c.secondRate;
    const double right = ToneEnergy(run.samples, c.firstChannels, 0, from, count, c.firstRate, 1000);
    const double wrong = ToneEnergy(run.samples, c.firstChannels, 0, from, count, c.firstRate, wrongHz);
    EXPECT_GT(right, 0.01);
    EXPECT_GT(right, 100 * wrong);
}

INSTANTIATE_TEST_SUITE_P(Mp3Dec, JoinedStreamsTest,
                         ::testing::Values(JoinCase{"rate_44k_then_48k", 44100, 2, 48000, 2},
                                           JoinCase{"mono_22k_then_stereo_44k", 22050, 1, 44100, 2}),
                         [](const auto& param) { return std::string(param.param.name); });

// Decoders that give no PCM at all: one ends at once, one never gets
// anywhere. Both end the file; the stage is still made for the format the
// decoder reports, and nothing is handed on.
class SilentDecoderTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SilentDecoderTest, EndsWithoutPcm) {
    XaudioBinding binding(GetParam());
    const ReaderRun run = RunReader("/nonexistent/any.mp3", binding);
    EXPECT_EQ(run.code, ConvertError::kOk);
    EXPECT_TRUE(run.stageCreated);
    EXPECT_EQ(run.format.samplesPerSec, 44100u);
    EXPECT_EQ(run.format.channels, 2);
    EXPECT_TRUE(run.writeLengths.empty() ||
                std::all_of(run.writeLengths.begin(), run.writeLengths.end(), [](auto n) { return n == 0; }));
    EXPECT_THAT(run.moreAfterBlock, ::testing::ElementsAre(false));
}

INSTANTIATE_TEST_SUITE_P(Mp3Dec, SilentDecoderTest, ::testing::Values(XAUDIO_STUB_EMPTY, XAUDIO_STUB_STALLING));

// The run's problem lines for MP3 sources, word for word.
std::unique_ptr<Reader> CreateReaderLackingAName(const std::string& source, ConversionContext& context,
                                                 ConvertError& code) {
    static XaudioBinding lacking(XAUDIO_STUB_NO_SEEK);
    return std::make_unique<Mp3Reader>(source, context, code, lacking);
}

TEST(Mp3RunTest, ReportsTheProblemLines) {
    TestFolder folder;
    const std::string out = folder.MakeFolder("out") + "/";
    const std::string good = Encode(folder, MakeTone(folder, "good.wav", 44100, 2, 1.0), "good.mp3", "-b 128");
    const std::string empty = folder.WriteFile("empty.mp3");
    const std::string text = folder.WriteFile("text.mp3", "not audio\n");

    QueuedDispatcher dispatcher;
    RecordingHost host({empty, good, text}, out);
    ConversionSetup setup;
    setup.settings.outputFormat = 0;
    setup.writers = &TestWriters();  // target 0 writes the PCM bytes as they come
    {
        ConversionRun run(false, 100000, host, dispatcher, setup);
        PumpUntilDone(run, dispatcher);
    }
    EXPECT_THAT(host.problems,
                ::testing::ElementsAre("Unable to read from '" + empty + "'.", "Unable to read from '" + text + "'."));
    const std::vector<std::uint8_t> written = ReadBytes(out + "good.out");
    const std::vector<std::int16_t> reference = Mpg123Decode(good);
    ASSERT_EQ(written.size(), reference.size() * 2);
    EXPECT_EQ(std::memcmp(written.data(), reference.data(), written.size()), 0);

    const ReaderTable lackingReaders{{{".MP3", CreateReaderLackingAName}}};
    RecordingHost lackingHost({good, text}, out);
    setup.readers = &lackingReaders;
    {
        ConversionRun run(false, 100000, lackingHost, dispatcher, setup);
        PumpUntilDone(run, dispatcher);
    }
    EXPECT_THAT(lackingHost.problems,
                ::testing::ElementsAre("Unable to load CODEC to convert '" + good + "'.",
                                       "Unable to load CODEC to convert '" + text + "'."));
}

}  // namespace
}  // namespace kestrov::test
