// The MP3 writer: what it hands the encoder, the bytes it writes, and its failures.
#include <cerrno>
#include <filesystem>
#include <sys/mount.h>

#include "support/Bytes.h"
#include "tests/mp3enc/Mp3TestSupport.h"

namespace kestrov::test {
namespace {

// Watches the writer's calls on their way to the real library.
struct Recorder {
    // Copies rather than pointers, so a test can read the records after the writer that passed
    // them is gone.
    std::vector<BE_CONFIG> configs;
    // Counts samples over all channels, not frames or bytes. A refused chunk is listed too, so the
    // size of this list is the number of encode calls made.
    std::vector<std::uint32_t> chunkValues;
    int failChunk = -1;  // the chunk (counted from 0) whose encoding fails
    const BladeEncEntryPoints* real = nullptr;
};
// The entry points are plain functions with no argument for test state, so the state has to be
// global. Tests share it, and SetUp clears it between them.
Recorder recorder;

BE_ERR RecordInit(const BE_CONFIG* c, std::uint32_t* samples, std::uint32_t* size, HBE_STREAM* stream) {
    // Recorded before the real call, so a configuration that the library refuses is still seen.
    recorder.configs.push_back(*c);
    return recorder.real->initStream(c, samples, size, stream);
}
BE_ERR RecordEncode(HBE_STREAM s, std::uint32_t n, const void* pcm, std::uint8_t* out, std::uint32_t* count) {
    recorder.chunkValues.push_back(n);
    // The count was pushed just above, so size minus one is this call's index counted from 0:
    // failChunk 1 matches the second call. The default of -1 never matches. A failing call does
    // not reach the real library, so its stream stays as it was and can take the next chunk.
    if (static_cast<int>(recorder.chunkValues.size()) - 1 == recorder.failChunk) {
        *count = 0;
        return BE_ERR_ENCODING;
    }
    return recorder.real->encodeChunk(s, n, pcm, out, count);
}
BE_ERR ForwardDeinit(HBE_STREAM s, std::uint8_t* out, std::uint32_t* count) {
    return recorder.real->deinitStream(s, out, count);
}
BE_ERR ForwardClose(HBE_STREAM s) {
    return recorder.real->closeStream(s);
}
void ForwardVersion(BE_VERSION* v) {
    recorder.real->version(v);
}
BE_ERR ForwardTag(HBE_STREAM s, std::uint8_t* out, std::uint32_t size, std::uint32_t* bytes) {
    return recorder.real->getInfoTag(s, out, size, bytes);
}

class Mp3WriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        recorder = Recorder{};
        // Must follow the reset above, which sets real back to null. Each forwarding function
        // dereferences it without a check, so it has to be set before a writer uses the recording
        // binding.
        recorder.real = BladeEncBinding::Shared().Bind();
        ASSERT_NE(recorder.real, nullptr) << "libbladeenc.so did not bind";
    }

    // Built before SetUp runs, when recorder.real is not yet set for this test, so nothing may
    // call through it until the test body.
    BladeEncBinding recording{
        BladeEncEntryPoints{RecordInit, RecordEncode, ForwardDeinit, ForwardClose, ForwardVersion, ForwardTag}};
    TestFolder folder;
};

TEST_F(Mp3WriterTest, ConfigurationRecordFromTheSettings) {
    struct Row {
        std::uint32_t rate;
        bool stereo;
        // Wider than recordBitrate on purpose, so that the last row can hold a value that does not
        // fit: 0x10000 + 160 is 65696, and its low 16 bits are 160.
        std::uint32_t bitrate;  // as the settings hold it
        std::uint8_t mode;
        std::uint16_t recordBitrate;
    };
    const Row rows[] = {
        {44100, true, 128, 0, 128},
        {48000, true, 320, 0, 320},
        {32000, false, 56, 3, 56},
        {44100, false, 192, 3, 192},
        {48000, false, 96, 3, 96},
        {32000, true, 256, 0, 256},
        {44100, true, 0x10000u + 160, 0, 160},  // only the low 16 bits reach the record
    };
    const WaveFormat input = MakePcmFormat(44100, 2, 16);
    for (const Row& row : rows) {
        // The recorder lives through all rows; without this the count of one record below would
        // hold for the first row only.
        recorder.configs.clear();
        // With empty PCM, WriteMp3 calls no Write, so the record comes from opening the writer and
        // finishing it.
        WriteMp3(folder / "config.mp3", Mp3Settings(row.rate, row.stereo, row.bitrate), input, {}, {}, recording);
        ASSERT_EQ(recorder.configs.size(), 1u) << row.rate;
        // Read by offset to pin the layout the library sees: two 32-bit fields, one mode byte, a
        // 16-bit bitrate at the odd offset 9, then 16 bytes, 27 in all.
        std::uint8_t bytes[27];
        std::memcpy(bytes, &recorder.configs[0], sizeof bytes);
        EXPECT_EQ(ReadLe32(bytes), 0u) << "plain MP3";
        EXPECT_EQ(ReadLe32(bytes + 4), row.rate);
        EXPECT_EQ(bytes[8], row.mode);
        // The low byte comes first: 320 is stored as 0x40, 0x01 and reads back as 64 | 256.
        EXPECT_EQ(bytes[9] | bytes[10] << 8, row.recordBitrate);
        for (int at = 11; at < 27; ++at) EXPECT_EQ(bytes[at], 0) << "flag byte " << at;
    }
}

// Chunks are all samplesPerChunk values but the last; no frame is lost or doubled.
TEST_F(Mp3WriterTest, ChunksAreWholeExceptTheLast) {
    struct Row {
        const char* what;
        WaveFormat input;
        bool stereo;
        double seconds;
        // Sizes in input bytes. In the first row they add up to 24228 of 176400 bytes, and
        // WriteMp3 passes the other 152172 as one last block.
        std::vector<std::uint32_t> blocks;
    };
    const Row rows[] = {
        {"stereo pass-through, odd blocks", MakePcmFormat(44100, 2, 16), true, 1.0, {1, 3, 4999, 10007, 2, 9216}},
        {"stereo to mono", MakePcmFormat(44100, 2, 16), false, 1.0, {4100, 777, 30000}},
        {"shorter than one chunk", MakePcmFormat(44100, 2, 16), true, 0.01, {}},
        {"exactly two chunks", MakePcmFormat(44100, 2, 16), true, 2304.0 / 44100, {4608}},
        {"8-bit mono 22050 to stereo 44100", MakePcmFormat(22050, 1, 8), true, 0.7, {999, 5000}},
    };
    for (const Row& row : rows) {
        recorder.chunkValues.clear();
        const std::uint16_t inChannels = row.input.channels;
        std::vector<std::uint8_t> pcm = TonePcm(row.input.samplesPerSec, inChannels, row.seconds);
        if (row.input.bitsPerSample == 8) {  // the high bytes, offset to unsigned
            std::vector<std::uint8_t> eight(pcm.size() / 2);
            // Samples are little-endian, so the odd byte is the high one. Flipping its top bit
            // moves signed to unsigned: silence 0x00 becomes 0x80, and the tone's peak 0x4000
            // becomes 0xC0.
            for (std::size_t i = 0; i < eight.size(); ++i) eight[i] = static_cast<std::uint8_t>(pcm[2 * i + 1] ^ 0x80);
            pcm = eight;
        }
        const ConversionSettings settings = Mp3Settings(44100, row.stereo, 128);
        const WriterOutcome outcome = WriteMp3(folder / "chunks.mp3", settings, row.input, pcm, row.blocks, recording);
        ASSERT_TRUE(outcome.opened) << row.what;
        // 1152 frames times the output channels, whatever the input has.
        const std::uint32_t perChunk = row.stereo ? 2304 : 1152;
        ASSERT_FALSE(recorder.chunkValues.empty()) << row.what;
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < recorder.chunkValues.size(); ++i) {
            const std::uint32_t n = recorder.chunkValues[i];
            total += n;
            // The last chunk holds the remainder. One second of stereo is 88200 values: 38 chunks
            // of 2304 and a last one of 648.
            if (i + 1 < recorder.chunkValues.size()) {
                EXPECT_EQ(n, perChunk) << row.what << ", chunk " << i;
            }
            // Matters most for the row of exactly two chunks, where finishing must not send an
            // empty third one.
            EXPECT_GT(n, 0u) << row.what;
            EXPECT_LE(n, perChunk) << row.what;
        }
        const std::uint32_t outChannels = row.stereo ? 2 : 1;
        const double expectedFrames = row.seconds * 44100.0;
        EXPECT_EQ(total % outChannels, 0u) << row.what << ": whole frames";
        // The slack of two frames is for the row that changes the sample rate: 15435 frames at
        // 22050 Hz should become about 30870.
        EXPECT_NEAR(static_cast<double>(total / outChannels), expectedFrames, 2.0) << row.what;
    }
}

TEST_F(Mp3WriterTest, SplitWritesGiveTheBytesOfOneWrite) {
    const WaveFormat input = MakePcmFormat(44100, 2, 16);
    const std::vector<std::uint8_t> pcm = TonePcm(44100, 2, 1.5, 440.0);
    for (bool stereo : {true, false}) {
        const ConversionSettings settings = Mp3Settings(44100, stereo, 160);
        ASSERT_TRUE(WriteMp3(folder / "whole.mp3", settings, input, pcm).opened);
        // Odd sizes split frames and samples; 0 is a block too.
        ASSERT_TRUE(WriteMp3(folder / "split.mp3", settings, input, pcm, {1, 0, 2303, 7, 4609, 13, 65537, 3}).opened);
        const auto whole = ReadFileBytes(folder / "whole.mp3");
        // Keeps two empty or cut-off files from passing as equal; 1.5 s at 160 kbit/s is about
        // 30000 bytes.
        EXPECT_GT(whole.size(), 20000u);
        EXPECT_EQ(whole, ReadFileBytes(folder / "split.mp3")) << (stereo ? "stereo" : "mono");
    }
}

// A failed chunk drops the rest of its block; the next block goes on.
TEST_F(Mp3WriterTest, FailedEncodingStopsTheBlockOnly) {
    recorder.failChunk = 1;
    const WaveFormat input = MakePcmFormat(44100, 2, 16);
    const std::vector<std::uint8_t> pcm = TonePcm(44100, 2, 1.0);
    const ConversionSettings settings = Mp3Settings(44100, true, 128);
    ConversionContext ctx(settings, DefaultWriterTable());
    ctx.outputPath = folder / "fail.mp3";
    {
        bool opened = false;
        Mp3Writer writer(ctx, &input, opened, recording);
        ASSERT_TRUE(opened);
        // A stereo chunk is 2304 values of two bytes, 4608 bytes, so this block holds exactly four
        // and nothing is carried over to the next Write.
        EXPECT_FALSE(writer.Write(pcm.data(), 4608 * 4)) << "the second of four chunks fails";
        EXPECT_EQ(recorder.chunkValues.size(), 2u) << "the last two chunks of the block are dropped";
        EXPECT_TRUE(writer.Write(pcm.data(), 4608 * 2));
        // Two calls from the first block, the failed one included, and two from this one.
        EXPECT_EQ(recorder.chunkValues.size(), 4u);
        // The later successful Write does not clear the earlier failure.
        EXPECT_FALSE(writer.Finish()) << "the file misses the dropped chunks";
    }
    // An encoding failure is told by Write and Finish; kWriteFailed stays clear, as the disk took
    // everything it was given.
    EXPECT_FALSE(ctx.failures.Has(RowProblem::kWriteFailed));
    EXPECT_EQ(ProbeStream(folder / "fail.mp3"), "mp3,44100,2");
}

TEST_F(Mp3WriterTest, DestinationInAMissingFolderDoesNotOpen) {
    const std::string path = folder / "no-such-folder/out.mp3";
    const WriterOutcome outcome =
        WriteMp3(path, Mp3Settings(44100, true, 128), MakePcmFormat(44100, 2, 16), TonePcm(44100, 2, 0.1));
    EXPECT_FALSE(outcome.opened);
    EXPECT_FALSE(outcome.writeFailed);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(Mp3WriterTest, RefusedConfigurationLeavesAnEmptyFile) {
    const std::string path = folder / "refused.mp3";
    // The encoder refuses this output rate of 22050. The file exists by then, so the writer
    // creates it before it starts the stream.
    const WriterOutcome outcome =
        WriteMp3(path, Mp3Settings(22050, true, 128), MakePcmFormat(44100, 2, 16), TonePcm(44100, 2, 0.1));
    EXPECT_FALSE(outcome.opened);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

// A disk that fills up does not stop the encoding; the run learns it from kWriteFailed.
TEST_F(Mp3WriterTest, FullDiskRaisesWriteFailed) {
    const std::string mountPoint = folder.MakeFolder("small");
    if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << ")";
    // Unmounts however the test body ends, and before the fixture's folder, which contains the
    // mount point, is destroyed.
    struct Unmount {
        std::string at;
        ~Unmount() { umount(at.c_str()); }
    } unmount{mountPoint};
    const std::string path = mountPoint + "/full.mp3";
    recorder.chunkValues.clear();
    // Four seconds at 320 kbit/s make about 160000 bytes, well over the 65536 the disk holds. The
    // PCM goes in as one second, one second, then the remaining two.
    const WriterOutcome outcome = WriteMp3(path, Mp3Settings(44100, true, 320), MakePcmFormat(44100, 2, 16),
                                           TonePcm(44100, 2, 4.0), {44100 * 4, 44100 * 4}, recording);
    EXPECT_TRUE(outcome.opened);
    EXPECT_TRUE(outcome.writesSucceeded) << "encoding goes on";
    EXPECT_TRUE(outcome.writeFailed);
    // 176400 frames hold 153 whole chunks, far more than the disk has room for.
    EXPECT_GE(recorder.chunkValues.size(), 4u * 44100 / 1152) << "every chunk still encoded";
    EXPECT_LE(std::filesystem::file_size(path), 64u * 1024);
}

const WaveFormat kStereo = MakePcmFormat(44100, 2, 16);

TEST_F(Mp3WriterTest, AbsentLibraryDoesNotOpenAndIsLookedForAgain) {
    const std::string library = folder / "lib/libbladeenc.so";
    BladeEncBinding binding(library);
    const std::string out = folder / "absent.mp3";
    // The library is looked for before the output is created, unlike a refused configuration,
    // which leaves an empty file.
    EXPECT_FALSE(WriteMp3(out, Mp3Settings(44100, true, 128), kStereo, TonePcm(44100, 2, 0.1), {}, binding).opened);
    EXPECT_FALSE(std::filesystem::exists(out)) << "no output file without an encoder";

    // Installed while the program runs: the next file finds it.
    std::filesystem::create_directories(folder / "lib");
    std::filesystem::copy_file(KESTROV_BLADEENC_LIBRARY, library);
    // Uses the same binding object as the failed attempt: a library that was not there is not
    // remembered as a failure.
    EXPECT_TRUE(WriteMp3(out, Mp3Settings(44100, true, 128), kStereo, TonePcm(44100, 2, 0.1), {}, binding).opened);
    EXPECT_EQ(ProbeStream(out), "mp3,44100,2");
}

TEST_F(Mp3WriterTest, LibraryLackingAnEntryPointIsRefusedForGood) {
    for (const char* missing : {"beInitStream", "beEncodeChunk", "beDeinitStream", "beCloseStream", "beVersion"}) {
        const std::string incomplete =
            std::string(KESTROV_INCOMPLETE_ENCODERS) + "libbladeenc-without-" + missing + ".so";
        // Without this, a library that was not built would end the test in an exception from
        // copy_file rather than a message with its path.
        ASSERT_TRUE(std::filesystem::exists(incomplete)) << incomplete;
        // A copy under its own name for each entry point, so that the overwrite below leaves the
        // built library alone.
        const std::string library = folder / (std::string("lib-") + missing + ".so");
        std::filesystem::copy_file(incomplete, library);
        BladeEncBinding binding(library);
        EXPECT_EQ(binding.Bind(), nullptr) << "without " << missing;

        const std::string out = folder / (std::string(missing) + ".mp3");
        EXPECT_FALSE(WriteMp3(out, Mp3Settings(44100, true, 128), kStereo, TonePcm(44100, 2, 0.1), {}, binding).opened);
        EXPECT_FALSE(std::filesystem::exists(out)) << "refused before the file is made";

        // Even once a complete library lies there, this binding does not look again.
        std::filesystem::copy_file(KESTROV_BLADEENC_LIBRARY, library,
                                   std::filesystem::copy_options::overwrite_existing);
        // A library that was found but is incomplete settles the matter for this binding object,
        // whereas an absent one is looked for again.
        EXPECT_EQ(binding.Bind(), nullptr) << "without " << missing;
    }
}

}  // namespace
}  // namespace kestrov::test
