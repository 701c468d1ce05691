// The WAV writer's file layout, byte for byte, and its failures.
#include <cstring>

#include "acm/FormatCatalog.h"
#include "engine/writers/WavWriter.h"
#include "tests/wav/WavTestSupport.h"

namespace kestrov::test {
namespace {

// Settings whose chosen format is `record`: a WaveFormat followed by its extra bytes.
ConversionSettings Choosing(const std::vector<std::uint8_t>& record) {
    ConversionSettings settings = WavSettings();
    // The whole buffer is cleared first, so bytes past a short record are zero. The record must
    // fit in waveFormat, as the copy takes its length from the record alone.
    settings.waveFormat.fill(0);
    std::memcpy(settings.waveFormat.data(), record.data(), record.size());
    return settings;
}

// The extra bytes are appended as given and extraSize is not touched, so a caller passing extra
// must set that field to the same count, as WithExtraSize does in the table below.
std::vector<std::uint8_t> RecordBytes(const WaveFormat& format, std::vector<std::uint8_t> extra = {}) {
    std::vector<std::uint8_t> bytes(sizeof format);
    std::memcpy(bytes.data(), &format, sizeof format);
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    return bytes;
}

// Bytes of 16-bit stereo samples that change every byte.
std::vector<std::uint8_t> StereoPcm(std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    // The i / 256 term shifts the pattern every 256 bytes: byte 0 is 0, while byte 256 is 1792 +
    // 1, which truncates to 1. Without it the data would repeat every 256 bytes and a block
    // written from the wrong offset could still compare equal.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    return bytes;
}

struct LayoutCase {
    // Also becomes the suffix of the test's name, so it must be unique in the table and hold only
    // characters gtest accepts there.
    const char* name;
    std::vector<std::uint8_t> target;   // the chosen record and its extra bytes
    std::vector<std::uint32_t> blocks;  // lengths of the Write calls
};

// gtest finds this overload by argument lookup and prints the case's name in place of a dump of
// the object's bytes.
void PrintTo(const LayoutCase& row, std::ostream* os) {
    *os << row.name;
}

class WavWriterLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(WavWriterLayout, HeaderSizesAndData) {
    const LayoutCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder / "out.wav";
    const ConversionSettings settings = Choosing(c.target);
    ConversionContext context(settings, DefaultWriterTable());
    context.outputPath = path;

    const WaveFormat input = MakePcmFormat(44100, 2, 16);
    std::uint32_t inputBytes = 0;
    // The blocks are consecutive slices of one buffer, so their total sets its size and the data
    // section can be compared with it in one go.
    for (std::uint32_t n : c.blocks) inputBytes += n;
    const std::vector<std::uint8_t> source = StereoPcm(inputBytes);
    {
        // The inner scope destroys the writer before the file is read back.
        bool opened = false;
        WavWriter writer(context, &input, opened);
        ASSERT_TRUE(opened);
        std::uint32_t at = 0;
        for (std::uint32_t n : c.blocks) {
            EXPECT_TRUE(writer.Write(source.data() + at, n));
            at += n;
        }
        EXPECT_TRUE(writer.Finish());
    }
    EXPECT_FALSE(context.failures.Has(RowProblem::kWriteFailed));

    const std::vector<std::uint8_t> file = ReadBytes(path);
    const WaveFormat& chosen = *settings.WaveFormatRecord();
    const std::uint32_t x = chosen.extraSize;
    // 46 is 12 bytes of RIFF header, 8 of fmt chunk header, the 18-byte record and 8 of data chunk
    // header. This must hold before the data length at 42 + x is read.
    ASSERT_GE(file.size(), 46u + x);
    const std::uint32_t d = Le32(file, 42 + x);
    // A compressed format's file ends in its frame count, after the data's pad byte.
    const bool compressed = chosen.formatTag != kWaveFormatPcm;
    // The fact chunk is 8 bytes of header and a 4-byte count. An odd data length adds one pad byte
    // before it, making 13.
    const std::uint32_t fact = compressed ? 12 + (d & 1u) : 0;
    EXPECT_EQ(file.size(), 46u + x + d + fact);
    EXPECT_EQ(Tag(file, 0), "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 bytes, so it is the file size less 8:
    // 46 becomes 38.
    EXPECT_EQ(Le32(file, 4), 38u + x + d + fact);
    if (compressed) {
        ASSERT_EQ(file.size(), 46u + x + d + fact);
        EXPECT_EQ(Tag(file, file.size() - 12), "fact");
        EXPECT_EQ(Le32(file, file.size() - 8), 4u);
        // The input is 16-bit stereo, so a frame is 4 bytes. The count is of source frames, not of
        // the frames the padded last block could hold.
        EXPECT_EQ(Le32(file, file.size() - 4), inputBytes / 4) << "the source's frames";
    }
    EXPECT_EQ(Tag(file, 8), "WAVE");
    EXPECT_EQ(Tag(file, 12), "fmt ");
    EXPECT_EQ(Le32(file, 16), 18u + x);
    EXPECT_EQ(0, std::memcmp(file.data() + 20, c.target.data(), 18 + x)) << "record and extra bytes";
    EXPECT_EQ(Tag(file, 38 + x), "data");

    if (c.blocks.empty()) {
        EXPECT_EQ(d, 0u);
    } else if (chosen.formatTag == kWaveFormatPcm) {
        // Pass-through: exactly the source's bytes.
        ASSERT_EQ(d, inputBytes);
        EXPECT_EQ(0, std::memcmp(file.data() + 46 + x, source.data(), d));
    } else {
        // Converted and drained: every input block is in the file, none twice.
        const std::uint32_t perBlock = Le16(c.target, 18);  // frames of one block, the extra bytes
        // Rounded up, since a partly filled last block is still written whole. For ImaAdpcm,
        // 117648 bytes are 29412 frames; at 2041 frames a block that is 14 full blocks and a part,
        // so 15.
        const std::uint32_t blocks = (inputBytes / 4 + perBlock - 1) / perBlock;
        EXPECT_EQ(d, blocks * chosen.blockAlign);
    }
}

const WaveFormat kDefault = MakePcmFormat(44100, 2, 16);

// Works on a copy, so kDefault stays as it is for the other rows.
WaveFormat WithExtraSize(WaveFormat f, std::uint16_t x) {
    f.extraSize = x;
    return f;
}

// Each target runs with and without writes, the latter leaving only what opening and Finish
// produce. The last DefaultPcm block, 6 bytes, is not a whole number of 4-byte frames, so
// pass-through must keep bytes, not frames. The ImaAdpcm lengths are whole frames, which the frame
// arithmetic above relies on.
INSTANTIATE_TEST_SUITE_P(
    Targets, WavWriterLayout,
    ::testing::Values(
        LayoutCase{"DefaultPcm", RecordBytes(kDefault), {17640, 100000, 6}},
        LayoutCase{"DefaultPcmNoWrite", RecordBytes(kDefault), {}},
        LayoutCase{"ImaAdpcm", acm::ImaAdpcmChoice(44100, 2).bytes, {17640, 100000, 8}},
        LayoutCase{"ImaAdpcmNoWrite", acm::ImaAdpcmChoice(44100, 2).bytes, {}},
        LayoutCase{"OddExtraSize", RecordBytes(WithExtraSize(kDefault, 3), {0xA1, 0xB2, 0xC3}), {4000, 4}},
        LayoutCase{"OddExtraSizeNoWrite", RecordBytes(WithExtraSize(kDefault, 3), {0xA1, 0xB2, 0xC3}), {}}),
    [](const ::testing::TestParamInfo<LayoutCase>& row) { return std::string(row.param.name); });

TEST(WavWriter, ImaAdpcmTargetPutsDataAtForty) {
    TempFolder folder;
    const std::string path = folder / "ima.wav";
    const ConversionSettings settings = Choosing(acm::ImaAdpcmChoice(44100, 2).bytes);
    ConversionContext context(settings, DefaultWriterTable());
    context.outputPath = path;
    const WaveFormat input = MakePcmFormat(44100, 2, 16);
    // One second of audio: 44100 frames of 4 bytes.
    const auto pcm = StereoPcm(4 * 44100);
    {
        bool opened = false;
        WavWriter writer(context, &input, opened);
        writer.Write(pcm.data(), static_cast<std::uint32_t>(pcm.size()));
        EXPECT_TRUE(writer.Finish());
    }
    const auto file = ReadBytes(path);
    // The 18-byte record and 2 extra bytes, which moves the data tag from 38 to 40.
    EXPECT_EQ(Le32(file, 16), 20u);
    EXPECT_EQ(Le16(file, 36), 2u);
    EXPECT_EQ(Le16(file, 38), 2041u) << "frames of one block, the extra bytes";
    EXPECT_EQ(Tag(file, 40), "data");
    // The sum has no term for a pad byte, so it holds only while the compressed data has an even
    // length.
    EXPECT_EQ(Le32(file, 44) + 48 + 12, file.size()) << "the audio from offset 48, then the fact chunk";
}

TEST(WavWriter, FailedWritesRaiseWriteFailed) {
    const ConversionSettings settings = WavSettings();
    ConversionContext context(settings, DefaultWriterTable());
    context.outputPath = "/dev/full";  // opens, but every write fails
    const WaveFormat input = MakePcmFormat(44100, 2, 16);
    const auto pcm = StereoPcm(400);
    bool opened = false;
    WavWriter writer(context, &input, opened);
    // Opening succeeds even though the header could not be written; that failure shows only in the
    // context's failures.
    EXPECT_TRUE(opened);
    EXPECT_TRUE(context.failures.Has(RowProblem::kWriteFailed)) << "the header written at creation";
    // Lowered so that the next check proves Write raises the problem itself, not that it was left
    // over from the header.
    context.failures.Lower(RowProblem::kWriteFailed);
    EXPECT_FALSE(writer.Write(pcm.data(), static_cast<std::uint32_t>(pcm.size())));
    EXPECT_TRUE(context.failures.Has(RowProblem::kWriteFailed));
    EXPECT_EQ(writer.DataBytes(), 0u) << "a failed block does not count";
}

TEST(WavWriter, RefusesToGrowPastTheSizeFields) {
    TempFolder folder;
    const ConversionSettings settings = WavSettings();
    ConversionContext context(settings, DefaultWriterTable());
    context.outputPath = folder / "limit.wav";
    const WaveFormat input = MakePcmFormat(44100, 2, 16);
    const auto pcm = StereoPcm(600);
    {
        bool opened = false;
        // The last argument caps the data bytes alone; the 46 header bytes are not counted, so a
        // full file here is 1046 bytes.
        WavWriter writer(context, &input, opened, 1000);
        EXPECT_TRUE(writer.Write(pcm.data(), 600));
        EXPECT_TRUE(writer.Write(pcm.data(), 400)) << "exactly up to the limit";
        EXPECT_FALSE(context.failures.Has(RowProblem::kWriteFailed));
        EXPECT_FALSE(writer.Write(pcm.data(), 4));
        EXPECT_TRUE(context.failures.Has(RowProblem::kWriteFailed));
        EXPECT_TRUE(context.failures.Has(RowProblem::kWavTooLarge));
        // Finish reports the earlier refusal, yet the size fields are still brought up to date, as
        // the checks on the file show.
        EXPECT_FALSE(writer.Finish());
    }
    const auto file = ReadBytes(folder / "limit.wav");
    EXPECT_EQ(Le32(file, 42), 1000u);
    EXPECT_EQ(file.size(), 1046u);
}

TEST(WavWriter, NothingFollowsARefusedBlock) {
    TempFolder folder;
    const ConversionSettings settings = WavSettings();
    ConversionContext context(settings, DefaultWriterTable());
    context.outputPath = folder / "gap.wav";
    const WaveFormat input = MakePcmFormat(44100, 2, 16);
    const auto pcm = StereoPcm(600);
    {
        bool opened = false;
        WavWriter writer(context, &input, opened, 1000);
        EXPECT_TRUE(writer.Write(pcm.data(), 600));
        // 600 + 600 passes the limit of 1000, and the block is refused whole, not cut to the 400
        // bytes that remain.
        EXPECT_FALSE(writer.Write(pcm.data(), 600));
        EXPECT_FALSE(writer.Write(pcm.data(), 400)) << "it would fit, but leave a gap in the audio";
        EXPECT_FALSE(writer.Finish());
    }
    const auto file = ReadBytes(folder / "gap.wav");
    // Only the first block counts: 600 data bytes, and 646 with the header.
    EXPECT_EQ(Le32(file, 42), 600u);
    EXPECT_EQ(file.size(), 646u);
}

TEST(WavWriter, FailuresToOpen) {
    TempFolder folder;
    const WaveFormat input = MakePcmFormat(44100, 2, 16);
    {
        // The file cannot be created: nothing is written.
        const ConversionSettings settings = WavSettings();
        ConversionContext context(settings, DefaultWriterTable());
        // The folder "missing" is never created, so the file cannot be opened for writing.
        context.outputPath = folder / "missing/out.wav";
        // Starts true, so the check below passes only if the constructor itself clears it.
        bool opened = true;
        WavWriter writer(context, &input, opened);
        EXPECT_FALSE(opened);
        EXPECT_FALSE(writer.Write(reinterpret_cast<const std::uint8_t*>("abcd"), 4));
        EXPECT_FALSE(writer.Finish());
    }
    {
        // No conversion to the chosen format: the file stays with an empty data chunk.
        WaveFormat unknown = MakePcmFormat(44100, 2, 16);
        // Only the tag differs from the input format, so the tag alone decides that opening fails.
        unknown.formatTag = 0x1234;
        const ConversionSettings settings = Choosing(RecordBytes(unknown));
        ConversionContext context(settings, DefaultWriterTable());
        context.outputPath = folder / "unknown.wav";
        {
            bool opened = true;
            WavWriter writer(context, &input, opened);
            EXPECT_FALSE(opened);
            EXPECT_FALSE(writer.Write(reinterpret_cast<const std::uint8_t*>("abcd"), 4));
            EXPECT_FALSE(writer.Finish());
        }
        const auto file = ReadBytes(folder / "unknown.wav");
        // Just the header: no fact chunk is added, although the tag is not PCM.
        ASSERT_EQ(file.size(), 46u);
        // The record in the file is the chosen one, not the input's.
        EXPECT_EQ(Le16(file, 20), 0x1234u);
        EXPECT_EQ(Le32(file, 42), 0u);
    }
}

}  // namespace
}  // namespace kestrov::test
