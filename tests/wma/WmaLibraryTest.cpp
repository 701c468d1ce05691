// The WMA library called directly: header parsing, the reader's delivery
// and statuses, the writer's formats and failures.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>
#include <thread>

#include <gtest/gtest.h>

#include "codecs/wmaudsdk/AsfHeader.h"
#include "codecs/wmaudsdk/wmaudsdk.h"
#include "tests/support/TestFolder.h"
#include "tests/wma/WmaFixtures.h"

namespace kestrov::test {
namespace {

using namespace kestrov::wma;

// Records what the reader calls back; counts calls that come after Stop returned.
class Recorder final : public IWMAudioReadCallback {
public:
    Result QueryInterface(const InterfaceId&, void**) override { return kNoInterface; }
    // Counts without managing lifetime: recorders live on a test's stack, so Release does not
    // delete at zero.
    std::uint32_t AddRef() override { return static_cast<std::uint32_t>(++references); }
    std::uint32_t Release() override { return static_cast<std::uint32_t>(--references); }
    Result SampleCallback(const std::uint8_t* data, std::uint32_t length, std::uint32_t time) override {
        // Looked at before taking the lock, so a late call is counted as soon as it arrives.
        if (stopped) ++afterStop;
        std::lock_guard<std::mutex> lock(mutex);
        // Samples are appended in delivery order with one time stamp per call, so times has as
        // many entries as there were sample calls.
        pcm.insert(pcm.end(), data, data + length);
        times.push_back(time);
        return kOk;
    }
    Result StatusCallback(Status status, Result, const void*) override {
        if (stopped) ++afterStop;
        std::lock_guard<std::mutex> lock(mutex);
        statuses.push_back(status);
        // These four statuses end a delivery. WaitForEnd depends on this list: an ending status
        // left out of it would make the wait run to its limit.
        if (status == kStatusEndOfFile || status == kStatusError || status == kStatusNoRights ||
            status == kStatusMissingCodec) {
            // Set under the mutex, so the waiter cannot miss it between testing the flag and going
            // to sleep.
            ended = true;
            changed.notify_all();
        }
        return kOk;
    }
    bool WaitForEnd() {
        std::unique_lock<std::mutex> lock(mutex);
        // Returns false if 60 s pass without an end. An end that came before the call is seen at
        // once, because the flag is tested first.
        return changed.wait_for(lock, std::chrono::seconds(60), [this] { return ended; });
    }

    // Starts at one for the test's own reference; a reader that has let go must bring the count
    // back to one.
    std::atomic<int> references{1};
    // Set by the test once Stop or the last Release has returned. Atomic, because the delivery
    // thread may read it at that moment.
    std::atomic<bool> stopped{false};
    std::atomic<int> afterStop{0};
    std::mutex mutex;
    std::condition_variable changed;
    // This flag and the vectors below are written under the mutex. Tests read them without it
    // while no delivery is running: before Start, or after the reader has stopped.
    bool ended = false;
    std::vector<std::uint8_t> pcm;
    std::vector<std::uint32_t> times;
    std::vector<Status> statuses;
};

// The result of ReadAll. If creation fails, the format and the duration in milliseconds stay zero.
struct ReadResult {
    Result created = kFail;
    WaveFormatRecord format{};
    std::uint32_t duration = 0;
};

// Reads the whole file through the library into recorder.
ReadResult ReadAll(const std::string& path, Recorder& recorder) {
    ReadResult result;
    IWMAudioReader* reader = nullptr;
    result.created = WMAudioCreateReader(path.c_str(), &recorder, &reader, nullptr);
    if (Failed(result.created)) {
        // A failed creation must leave the pointer null, as there is then nothing to release.
        EXPECT_EQ(reader, nullptr);
        return result;
    }
    reader->GetOutputFormat(&result.format, sizeof result.format);
    // Goes in as the size of the buffer: four bytes for the 32-bit duration. The type starts with
    // a different value, so the check below proves that the call set it.
    std::uint16_t length = 4;
    AttributeType type = kAttributeBinary;
    EXPECT_EQ(
        reader->GetAttributeByName(u"Duration", &type, reinterpret_cast<std::uint8_t*>(&result.duration), &length),
        kOk);
    EXPECT_EQ(type, kAttributeDword);
    EXPECT_EQ(reader->Start(), kOk);
    // Waits for the ending status before Stop, which would otherwise cut the delivery short.
    EXPECT_TRUE(recorder.WaitForEnd());
    reader->Stop();
    // Zero shows that this was the last reference, so the reader is gone before the recorder is
    // looked at.
    EXPECT_EQ(reader->Release(), 0u);
    return result;
}

std::vector<std::int16_t> AsSamples(const std::vector<std::uint8_t>& bytes) {
    // A trailing odd byte is dropped by the division; memcpy avoids reading the bytes through a
    // misaligned pointer.
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

TEST(AsfHeader, ReadsTheAudioFormatDurationAndProtection) {
    TestFolder folder;
    const std::string path = folder / "tone.wma";
    ASSERT_TRUE(MakeTone(path, "wmav2", 32000, 1, 2.0));
    const std::vector<std::uint8_t> file = ReadBytes(path);

    const AsfHeaderInfo plain = ParseAsfHeader(file.data(), file.size());
    ASSERT_TRUE(plain.valid);
    EXPECT_FALSE(plain.isProtected);
    ASSERT_EQ(plain.audioStreams.size(), 1u);
    EXPECT_EQ(+plain.audioStreams[0].format.formatTag, 0x161);
    EXPECT_EQ(+plain.audioStreams[0].format.samplesPerSec, 32000u);
    EXPECT_EQ(+plain.audioStreams[0].format.channels, 1);
    EXPECT_NEAR(static_cast<double>(plain.durationMs), 2000.0, 100.0);

    for (const auto& guid : {kContentEncryptionGuid, kExtendedContentEncryptionGuid}) {
        // The object takes 16 bytes of GUID, 8 of size and 40 of filler, so the header grows by 64
        // bytes and its size and count still add up.
        const std::vector<std::uint8_t> locked = WithHeaderObject(file, guid, std::vector<std::uint8_t>(40, 7));
        const AsfHeaderInfo info = ParseAsfHeader(locked.data(), locked.size());
        EXPECT_TRUE(info.valid);
        EXPECT_TRUE(info.isProtected);
        EXPECT_EQ(info.audioStreams.size(), 1u);  // the format is still described
    }
    std::vector<std::uint8_t> flagged = file;
    // WaveFormatOffset points 54 bytes into the body of the stream properties, so taking 54 off
    // gives the start of the body; the flags lie 48 bytes after it. For an object at 100, the
    // format is at 178 and the flags are at 172.
    const std::size_t flags = WaveFormatOffset(file) - 54 + 48;
    // The OR sets one bit and keeps the others of the field as they were.
    WriteLe16(&flagged.at(flags), ReadLe16(&flagged.at(flags)) | 0x8000);  // the stream's encrypted content flag
    EXPECT_TRUE(ParseAsfHeader(flagged.data(), flagged.size()).isProtected);

    const std::size_t headerSize = static_cast<std::size_t>(plain.headerSize);
    // The parser needs the whole header: even one byte short makes it invalid.
    EXPECT_FALSE(ParseAsfHeader(file.data(), headerSize - 1).valid);  // cut inside the header
    const std::string text = "[playlist]\nFile1=x.wma\n";
    EXPECT_FALSE(ParseAsfHeader(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()).valid);
    std::vector<std::uint8_t> tiny = file;
    // The size field sits at offset 16. The header's fixed part alone takes 30 bytes, so 29 is the
    // largest size that cannot be true.
    WriteLe64(&tiny.at(16), 29);
    EXPECT_FALSE(ParseAsfHeader(tiny.data(), tiny.size()).valid);
}

struct SourceCase {
    const char* codec;
    int channels;
    int rate;
};

class ReaderDecodes : public ::testing::TestWithParam<SourceCase> {};

// Same decoder as ffmpeg's: the samples must be those ffmpeg gives, and as
// long as the source within one codec block.
TEST_P(ReaderDecodes, AsFfmpegDoes) {
    const SourceCase c = GetParam();
    TestFolder folder;
    const std::string path = folder / "in.wma";
    constexpr double kSeconds = 1.5;
    ASSERT_TRUE(MakeTone(path, c.codec, c.rate, c.channels, kSeconds, "-b:a 64k"));
    Recorder recorder;
    const ReadResult read = ReadAll(path, recorder);
    ASSERT_EQ(read.created, kOk);
    EXPECT_EQ(+read.format.formatTag, 1);
    EXPECT_EQ(+read.format.bitsPerSample, 16);
    EXPECT_EQ(+read.format.channels, c.channels);
    EXPECT_EQ(+read.format.samplesPerSec, static_cast<std::uint32_t>(c.rate));
    // The exact list: one start, one end and nothing between them.
    EXPECT_EQ(recorder.statuses, (std::vector<Status>{kStatusStarted, kStatusEndOfFile}));

    const std::vector<std::int16_t> ours = AsSamples(recorder.pcm);
    // ReadAll has joined up the pieces as delivered, so this also fails if one is lost, repeated
    // or out of order.
    EXPECT_EQ(ours, FfmpegDecode(path));
    const double frames = static_cast<double>(ours.size()) / c.channels;
    // At 44100 Hz, 1.5 s is 66150 frames, and the result may differ from that by one block of
    // 2048.
    EXPECT_NEAR(frames, kSeconds * c.rate, 2048.0);
    // Duration and time stamps agree within two codec blocks (the file's
    // packets include the encoder's lead-in block).
    const double twoBlocksMs = 2 * 2048 * 1000.0 / c.rate + 30;
    // The tolerance shrinks as the rate rises: about 216 ms at 22050 Hz and 115 ms at 48000 Hz.
    EXPECT_NEAR(read.duration, kSeconds * 1000, twoBlocksMs);
    ASSERT_FALSE(recorder.times.empty());
    // Equal neighbours pass; a time stamp that goes back does not.
    EXPECT_TRUE(std::is_sorted(recorder.times.begin(), recorder.times.end()));
    EXPECT_NEAR(recorder.times.back(), read.duration, twoBlocksMs);
}

// Both codecs meet each of the four rates with opposite channel counts, so between them each rate
// is read in mono and in stereo.
INSTANTIATE_TEST_SUITE_P(FfmpegFiles, ReaderDecodes,
                         ::testing::Values(SourceCase{"wmav1", 1, 22050}, SourceCase{"wmav1", 2, 32000},
                                           SourceCase{"wmav1", 2, 44100}, SourceCase{"wmav1", 1, 48000},
                                           SourceCase{"wmav2", 2, 22050}, SourceCase{"wmav2", 1, 32000},
                                           SourceCase{"wmav2", 1, 44100}, SourceCase{"wmav2", 2, 48000}));

TEST(Reader, ProtectedOrUndecodableContentDeliversNothingButItsStatus) {
    TestFolder folder;
    const std::string path = folder / "in.wma";
    ASSERT_TRUE(MakeTone(path, "wmav2", 44100, 2, 1.0));
    const std::vector<std::uint8_t> file = ReadBytes(path);

    std::vector<std::uint8_t> unknownCodec = file;
    // Changes the format tag and nothing else, so the header still parses and describes a stream
    // for which there is no decoder.
    WriteLe16(&unknownCodec.at(WaveFormatOffset(file)), 0x7A21);
    const struct {
        std::vector<std::uint8_t> bytes;
        Status end;
    } cases[] = {
        {WithHeaderObject(file, kContentEncryptionGuid, std::vector<std::uint8_t>(16, 1)), kStatusNoRights},
        {WithHeaderObject(file, kExtendedContentEncryptionGuid, std::vector<std::uint8_t>(8, 2)), kStatusNoRights},
        {unknownCodec, kStatusMissingCodec},
    };
    for (const auto& c : cases) {
        WriteBytes(path, c.bytes);
        Recorder recorder;
        const ReadResult read = ReadAll(path, recorder);
        // Creation succeeds even for content that cannot be played; the reason arrives later as a
        // status, after Start.
        ASSERT_EQ(read.created, kOk);
        EXPECT_EQ(recorder.statuses, (std::vector<Status>{kStatusStarted, c.end}));
        EXPECT_TRUE(recorder.pcm.empty());
        // The format comes from the header, so it is known although no sample was decoded.
        EXPECT_EQ(+read.format.samplesPerSec, 44100u);  // as the header describes the stream
        EXPECT_EQ(+read.format.channels, 2);
    }
}

TEST(Reader, RefusesWhatIsNotAnAsfAudioFile) {
    TestFolder folder;
    const std::string good = folder / "good.wma";
    ASSERT_TRUE(MakeTone(good, "wmav2", 44100, 2, 1.0));
    const std::vector<std::uint8_t> file = ReadBytes(good);
    const AsfHeaderInfo header = ParseAsfHeader(file.data(), file.size());
    // Half the header keeps its beginning, so the file still looks like ASF but ends before the
    // header is complete.
    WriteBytes(folder / "cut.wma", std::vector<std::uint8_t>(file.begin(), file.begin() + header.headerSize / 2));
    folder.WriteFile("text.wma", "just some words, not audio\n");
    folder.WriteFile("list.wax", "<asx version=\"3.0\"><entry><ref href=\"good.wma\"/></entry></asx>\n");
    // A proper ASF file whose single stream is video, so it is the lack of audio that must be
    // refused.
    ASSERT_EQ(
        Shell("ffmpeg -nostdin -y -v error -f lavfi -i testsrc=d=1:s=64x48 -c:v wmv2 " + Quote(folder / "video.wma"))
            .status,
        0);

    // Put where a file was: neither waits, neither is read.
    ASSERT_EQ(mkfifo((folder / "fifo.wma").c_str(), 0600), 0);
    // An endless source: reading it to its end would not finish.
    std::filesystem::create_symlink("/dev/zero", folder / "zero.wma");

    for (const char* name : {"cut.wma", "text.wma", "list.wax", "video.wma", "missing.wma", "fifo.wma", "zero.wma"}) {
        Recorder recorder;
        IWMAudioReader* reader = nullptr;
        const Result created = WMAudioCreateReader((folder / name).c_str(), &recorder, &reader, nullptr);
        EXPECT_TRUE(Failed(created)) << name;
        EXPECT_EQ(reader, nullptr) << name;
        EXPECT_EQ(recorder.references, 1) << name;  // its reference was given back
    }
    Recorder recorder;
    IWMAudioReader* reader = nullptr;
    // An absent file has its own result code; for the other names above it is enough that creation
    // fails.
    EXPECT_EQ(WMAudioCreateReader((folder / "missing.wma").c_str(), &recorder, &reader, nullptr), kFileNotFound);
}

TEST(Reader, TruncatedDataDeliversWhatIsThere) {
    TestFolder folder;
    const std::string path = folder / "in.wma";
    ASSERT_TRUE(MakeTone(path, "wmav2", 44100, 2, 4.0));
    const std::vector<std::uint8_t> file = ReadBytes(path);
    const std::vector<std::int16_t> whole = FfmpegDecode(path);
    // Keeps the header and about half of the data, so the cut falls in the audio and not in the
    // header.
    WriteBytes(path, std::vector<std::uint8_t>(file.begin(), file.begin() + static_cast<long>(file.size() / 2)));
    Recorder recorder;
    ASSERT_EQ(ReadAll(path, recorder).created, kOk);
    const std::vector<std::int16_t> ours = AsSamples(recorder.pcm);
    // Half the file should give about half the samples. The limits of one third and two thirds
    // allow for packets that do not divide evenly.
    EXPECT_GT(ours.size(), whole.size() / 3);
    EXPECT_LT(ours.size(), whole.size() * 2 / 3);
    // All but the last frame, which the cut packet may have spoiled.
    ASSERT_GT(ours.size(), 4096u);
    // The last 4096 samples, 2048 stereo frames, are left out of the comparison. The check before
    // this makes sure that there are more than that, so the end iterator stays inside the vector.
    EXPECT_TRUE(std::equal(ours.begin(), ours.end() - 4096, whole.begin()));
    ASSERT_FALSE(recorder.statuses.empty());
    // A cut file may end either way; what counts is that an ending status comes last.
    EXPECT_TRUE(recorder.statuses.back() == kStatusEndOfFile || recorder.statuses.back() == kStatusError);
}

TEST(Reader, AnswersAttributesAndCallsNothingBeforeStart) {
    TestFolder folder;
    const std::string path = folder / "in.wma";
    ASSERT_TRUE(MakeTone(path, "wmav2", 44100, 2, 1.0));
    Recorder recorder;
    IWMAudioReader* reader = nullptr;
    ASSERT_EQ(WMAudioCreateReader(path.c_str(), &recorder, &reader, nullptr), kOk);
    // One reference is the test's, the other the reader's.
    EXPECT_EQ(recorder.references, 2);
    std::uint16_t length = 2;
    std::uint8_t value[4] = {};
    // Two bytes cannot hold the duration. The call fails but writes the size it needs, 4, back
    // into length; it also accepts a null type.
    EXPECT_EQ(reader->GetAttributeByName(u"Duration", nullptr, value, &length), kBufferTooSmall);
    EXPECT_EQ(length, 4);
    // Length is 4 by now, so these two fail because of the name alone. One name is a letter too
    // long and the other a letter too short, which shows that the whole name is compared.
    EXPECT_EQ(reader->GetAttributeByName(u"Durations", nullptr, value, &length), kNotFound);
    EXPECT_EQ(reader->GetAttributeByName(u"Duratio", nullptr, value, &length), kNotFound);
    WaveFormatRecord format{};
    // One byte less than the 18 of a full wave format record.
    EXPECT_EQ(reader->GetOutputFormat(&format, 17), kBufferTooSmall);
    // Gives a delivery that began too early time to show itself before the statuses are checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(recorder.statuses.empty());
    EXPECT_EQ(reader->Start(), kOk);
    // A reader that is already started refuses a second Start, and the first delivery goes on to
    // its end.
    EXPECT_EQ(reader->Start(), kWrongState);
    EXPECT_TRUE(recorder.WaitForEnd());
    EXPECT_EQ(reader->Release(), 0u);  // stops on its own
    // The reader has given its reference back, which leaves the test's own.
    EXPECT_EQ(recorder.references, 1);
}

// Stops at every point of the delivery; nothing may be called back once Stop
// (or the last Release) has returned.
TEST(Reader, NoCallbackAfterStop) {
    TestFolder folder;
    const std::string path = folder / "in.wma";
    ASSERT_TRUE(MakeTone(path, "wmav2", 44100, 2, 3.0));
    int afterStop = 0;
    for (int i = 0; i < 300; ++i) {
        Recorder recorder;
        IWMAudioReader* reader = nullptr;
        ASSERT_EQ(WMAudioCreateReader(path.c_str(), &recorder, &reader, nullptr), kOk);
        reader->Start();
        // Ten delays from 0 to 1350 microseconds. The remainders by 10 and by 3 combine freely, so
        // each delay meets both ways of stopping in the 300 rounds.
        std::this_thread::sleep_for(std::chrono::microseconds(i % 10 * 150));
        // A third of the rounds stop through the last Release alone, the others through Stop.
        if (i % 3 == 0) {
            reader->Release();
        } else {
            reader->Stop();
            // Must come after Stop has returned, since calls made while it is still stopping are
            // allowed.
            recorder.stopped = true;
            // Leaves time for a late call to arrive and be counted while the reader still exists.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            reader->Release();
        }
        // For the rounds that just release, the forbidden period starts here.
        recorder.stopped = true;
        afterStop += recorder.afterStop;
    }
    EXPECT_EQ(afterStop, 0);
}

// 16-bit interleaved sine of amplitude 0.5, the same on every channel.
std::vector<std::uint8_t> SinePcm16(int rate, int channels, double seconds, double freq = 441.0) {
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<std::uint8_t> bytes(frames * static_cast<std::size_t>(channels) * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        // The factor 16384 is half of 32768, which gives the amplitude of 0.5 that the level check
        // relies on.
        const auto v =
            static_cast<std::int16_t>(16384 * std::sin(2 * std::numbers::pi * freq * static_cast<double>(i) / rate));
        for (int c = 0; c < channels; ++c) std::memcpy(&bytes[(i * static_cast<std::size_t>(channels) + c) * 2], &v, 2);
    }
    return bytes;
}

// The same sample values in another PCM layout: 8-bit, 24-bit, float.
std::vector<std::uint8_t> Repack(const std::vector<std::uint8_t>& pcm16, std::uint16_t tag, int bits) {
    std::vector<std::uint8_t> out;
    // The condition needs two bytes left, so a trailing odd byte is ignored.
    for (std::size_t i = 0; i + 1 < pcm16.size(); i += 2) {
        std::int16_t v;
        std::memcpy(&v, &pcm16[i], 2);
        if (tag == 3) {
            // Dividing by 32768 maps the 16-bit range to -1 up to just under 1: 16384 becomes 0.5.
            const float f = static_cast<float>(v) / 32768.0f;
            const auto* p = reinterpret_cast<const std::uint8_t*>(&f);
            out.insert(out.end(), p, p + 4);
        } else if (bits == 8) {
            // 8-bit PCM is unsigned with silence at 128: 16384 becomes 192 and -16384 becomes 64.
            // The low eight bits are lost.
            out.push_back(static_cast<std::uint8_t>((v >> 8) + 128));
        } else if (bits == 24) {
            // Little-endian with an empty lowest byte, which multiplies the value by 256 and so
            // keeps its level: 0x1234 is stored as 00 34 12.
            out.push_back(0);
            out.push_back(static_cast<std::uint8_t>(v & 0xFF));
            out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
        } else {
            out.push_back(pcm16[i]);
            out.push_back(pcm16[i + 1]);
        }
    }
    return out;
}

// One writer run: the PCM layout going in, the output rate and channels asked for, and what
// ffprobe must report. Tests that do not probe the result leave the expected fields at zero.
struct WriteCase {
    std::uint16_t tag;
    int bits;
    int channels;
    int rate;
    std::uint32_t outRate;      // as passed; 0 keeps the input's
    std::uint32_t outChannels;  // as passed
    int expectedRate;
    int expectedChannels;
};

std::vector<std::uint8_t> FormatBytes(const WriteCase& c) {
    // The plain record is 18 bytes; tag 0xFFFE is followed by an extension of 22 bytes, whose
    // length is written at offset 16. Otherwise that field stays zero.
    std::vector<std::uint8_t> bytes(c.tag == 0xFFFE ? 18 + 22 : 18, 0);
    // Bytes per frame: 2 channels of 16 bits give 4, and 2 channels of 24 bits give 6. The byte
    // rate below is this times the sample rate.
    const int blockAlign = c.channels * c.bits / 8;
    WriteLe16(&bytes.at(0), c.tag);
    WriteLe16(&bytes.at(2), static_cast<std::uint32_t>(c.channels));
    WriteLe32(&bytes.at(4), static_cast<std::uint32_t>(c.rate));
    WriteLe32(&bytes.at(8), static_cast<std::uint32_t>(blockAlign * c.rate));
    WriteLe16(&bytes.at(12), static_cast<std::uint32_t>(blockAlign));
    WriteLe16(&bytes.at(14), static_cast<std::uint32_t>(c.bits));
    if (c.tag == 0xFFFE) {
        const std::uint8_t pcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        WriteLe16(&bytes.at(16), 22);
        WriteLe16(&bytes.at(18), static_cast<std::uint32_t>(c.bits));
        // The channel mask has two bits set for stereo and one bit otherwise, so extended formats
        // made here suit one or two channels.
        WriteLe32(&bytes.at(20), c.channels == 2 ? 3 : 4);
        std::memcpy(&bytes[24], pcm, 16);
    }
    return bytes;
}

double RmsDbOfMiddle(const std::vector<std::int16_t>& samples) {
    // Too few samples give a level that no check accepts. From 20000 on, at least 3616 samples
    // remain once both ends are left out.
    if (samples.size() < 20000) return -999;
    double sum = 0;
    // Skips 8192 samples at either end, so padding and the codec's start and tail do not lower the
    // level.
    const std::size_t from = 8192, to = samples.size() - 8192;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    // The level relative to full scale, in decibels.
    return 20 * std::log10(std::sqrt(sum / static_cast<double>(to - from)) / 32768.0);
}

// Writes source (in the layout of c) in pieces of `piece` bytes; returns the Flush result.
Result WriteFile(const std::string& path, const WriteCase& c, const std::vector<std::uint8_t>& source,
                 std::uint32_t bitrate, std::size_t piece) {
    IWMAudioWriter* writer = nullptr;
    EXPECT_EQ(WMAudioCreateWriter(path.c_str(), &writer), kOk);
    // The failed expectation above does not stop the function, so a null writer has to be caught
    // here.
    if (!writer) return kFail;
    const std::vector<std::uint8_t> format = FormatBytes(c);
    // The order matters: the writer takes the input format first, then the output format, and
    // samples after both.
    EXPECT_EQ(writer->SetInputFormat(reinterpret_cast<const WaveFormatRecord*>(format.data())), kOk);
    EXPECT_EQ(writer->SetOutputFormat(bitrate, c.outRate, c.outChannels, 0), kOk);
    for (std::size_t at = 0; at < source.size(); at += piece) {
        const std::size_t n = std::min(piece, source.size() - at);
        EXPECT_EQ(writer->Write(source.data() + at, static_cast<std::uint32_t>(n)), kOk);
    }
    const Result flushed = writer->Flush();
    // Released whatever Flush returned, so the file is closed before the caller reads it.
    EXPECT_EQ(writer->Release(), 0u);
    return flushed;
}

class WriterTakes : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriterTakes, ThePcmAsGiven) {
    const WriteCase c = GetParam();
    TestFolder folder;
    const std::string path = folder / "out.wma";
    constexpr double kSeconds = 2.0;
    // The extended format differs in its header alone, so its samples are packed as plain PCM with
    // tag 1.
    const std::vector<std::uint8_t> source =
        Repack(SinePcm16(c.rate, c.channels, kSeconds), c.tag == 0xFFFE ? 1 : c.tag, c.bits);
    // Odd pieces, so that sample frames straddle the writes.
    ASSERT_EQ(WriteFile(path, c, source, 64000, 1001), kOk);
    EXPECT_EQ(Probe(path),
              "wmav2," + std::to_string(c.expectedRate) + "," + std::to_string(c.expectedChannels) + ",64000");
    const std::vector<std::int16_t> decoded = FfmpegDecode(path);
    const double frames = static_cast<double>(decoded.size()) / c.expectedChannels;
    // For 2 s at 44100 Hz this allows 88136 to 92360 frames; the upper limit adds two blocks and a
    // little for the resampler.
    EXPECT_GE(frames, kSeconds * c.expectedRate - 64);
    EXPECT_LE(frames, kSeconds * c.expectedRate + 2 * 2048 + 64);
    // A sine of amplitude 0.5 has a level of about -9.03 dB. Staying within 1 dB shows that
    // neither the sample conversion nor the channel mixing changed the scale.
    EXPECT_NEAR(RmsDbOfMiddle(decoded), 20 * std::log10(0.5 / std::sqrt(2.0)), 1.0);
}

// Zero for the rate or the channels keeps the input's value, except that 96000 Hz comes out as
// 48000. Other rows change the rate, turn mono into stereo, or stereo into mono.
INSTANTIATE_TEST_SUITE_P(
    Formats, WriterTakes,
    ::testing::Values(WriteCase{1, 16, 2, 44100, 44100, 2, 44100, 2}, WriteCase{1, 16, 1, 22050, 44100, 2, 44100, 2},
                      WriteCase{1, 8, 2, 44100, 32000, 2, 32000, 2}, WriteCase{1, 24, 2, 48000, 32000, 2, 32000, 2},
                      WriteCase{3, 32, 2, 44100, 0, 0, 44100, 2}, WriteCase{0xFFFE, 16, 2, 44100, 44100, 2, 44100, 2},
                      WriteCase{1, 16, 2, 22050, 0, 1, 22050, 1}, WriteCase{1, 16, 2, 96000, 0, 2, 48000, 2}));

// Full-scale noise, different on each channel, is more than FFmpeg's encoder
// can fit into 48 kbit/s at 44.1 kHz; the row must still give a whole file.
TEST(Writer, FitsFramesTheEncoderRefuses) {
    TestFolder folder;
    const std::string path = folder / "noise.wma";
    constexpr int kRate = 44100;
    std::vector<std::uint8_t> source(static_cast<std::size_t>(kRate) * 3 * 4);
    // The fixed seed makes the noise the same on each run.
    std::uint32_t state = 1;
    for (std::size_t i = 0; i < source.size(); i += 2) {
        // A linear congruential step; unsigned arithmetic wraps, so the overflow is well defined.
        state = state * 1664525u + 1013904223u;
        // The top bit chooses between the two extremes. The state moves on for each sample, so
        // left and right get different values.
        const std::int16_t v = (state >> 31) ? 32767 : -32768;
        std::memcpy(&source[i], &v, 2);
    }
    const WriteCase c{1, 16, 2, kRate, 44100, 2, 44100, 2};
    ASSERT_EQ(WriteFile(path, c, source, 48000, 65536), kOk);
    EXPECT_EQ(Probe(path), "wmav2,44100,2,48000");
    const double frames = static_cast<double>(FfmpegDecode(path).size()) / 2;
    // No slack at the lower end: a frame the encoder refused and the writer dropped would leave
    // fewer than the 132300 of the source.
    EXPECT_GE(frames, 3.0 * kRate);
    EXPECT_LE(frames, 3.0 * kRate + 2 * 2048);
}

TEST(Writer, RefusesCallsOutOfOrderAndFormatsItCannotTake) {
    TestFolder folder;
    IWMAudioWriter* writer = nullptr;
    EXPECT_EQ(WMAudioCreateWriter((folder / "no/such/folder.wma").c_str(), &writer), kFileNotFound);
    EXPECT_EQ(writer, nullptr);

    ASSERT_EQ(WMAudioCreateWriter((folder / "out.wma").c_str(), &writer), kOk);
    const std::uint8_t pcm[4] = {};
    // Until an input format is set, both the output format and samples are refused.
    EXPECT_EQ(writer->SetOutputFormat(128000, 44100, 2, 0), kWrongState);
    EXPECT_EQ(writer->Write(pcm, 4), kWrongState);
    WriteCase adpcm{2, 4, 2, 44100, 0, 2, 0, 0};
    // The vector returned by FormatBytes lives until the end of the full expression, so the
    // pointer is valid during the call. The refusal does not spoil the writer, which takes a
    // proper format next.
    EXPECT_EQ(writer->SetInputFormat(reinterpret_cast<const WaveFormatRecord*>(FormatBytes(adpcm).data())),
              kInvalidArgument);
    const std::vector<std::uint8_t> format = FormatBytes(WriteCase{1, 16, 2, 44100, 0, 2, 0, 0});
    EXPECT_EQ(writer->SetInputFormat(reinterpret_cast<const WaveFormatRecord*>(format.data())), kOk);
    // Three refused requests, with the bit rate, the rate and the channel count out of range in
    // turn. None of them changes the state, so the valid one after them succeeds.
    EXPECT_EQ(writer->SetOutputFormat(16000, 44100, 2, 0), kInvalidArgument);  // below the encoder's least
    EXPECT_EQ(writer->SetOutputFormat(128000, 96000, 2, 0), kInvalidArgument);
    EXPECT_EQ(writer->SetOutputFormat(128000, 44100, 6, 0), kInvalidArgument);
    EXPECT_EQ(writer->SetOutputFormat(128000, 44100, 2, 0), kOk);
    // Once the output format is accepted, the input format can no longer be changed.
    EXPECT_EQ(writer->SetInputFormat(reinterpret_cast<const WaveFormatRecord*>(format.data())), kWrongState);
    EXPECT_EQ(writer->Write(pcm, 4), kOk);
    // No Flush was called, so Release has to complete the file; the probe below reads it.
    EXPECT_EQ(writer->Release(), 0u);  // finishes the file on its own
    EXPECT_EQ(Probe(folder / "out.wma"), "wmav2,44100,2,128000");
}

TEST(Writer, TakesChannelCountsWithoutALayoutAndRefusesRatesNoResamplerServes) {
    TestFolder folder;
    struct Case {
        WriteCase input;
        Result expected;
    } const cases[] = {
        {{1, 16, 9, 44100, 0, 2, 0, 0}, kOk},
        {{1, 16, 12, 48000, 44100, 2, 0, 0}, kOk},
        {{1, 16, 1, 1, 0, 2, 0, 0}, kInvalidArgument},
        {{1, 16, 2, 999, 0, 2, 0, 0}, kInvalidArgument},
    };
    for (const Case& c : cases) {
        // Names the failing case in the output, since the assertions in this loop look alike.
        SCOPED_TRACE(std::to_string(c.input.channels) + " channels at " + std::to_string(c.input.rate) + " Hz");
        IWMAudioWriter* writer = nullptr;
        ASSERT_EQ(WMAudioCreateWriter((folder / "out.wma").c_str(), &writer), kOk);
        const std::vector<std::uint8_t> format = FormatBytes(c.input);
        // A rate that cannot be served is refused here already, not later when the output format
        // is set.
        EXPECT_EQ(writer->SetInputFormat(reinterpret_cast<const WaveFormatRecord*>(format.data())), c.expected);
        if (c.expected == kOk) {
            EXPECT_EQ(writer->SetOutputFormat(128000, c.input.outRate, 2, 0), kOk);
            // 4410 frames of 16-bit silence: for 9 channels that is 79380 bytes.
            const std::vector<std::uint8_t> silence(static_cast<std::size_t>(c.input.channels) * 2 * 4410, 0);
            EXPECT_EQ(writer->Write(silence.data(), static_cast<std::uint32_t>(silence.size())), kOk);
        }
        writer->Release();
    }
}

TEST(Writer, ReportsAFullDisk) {
    IWMAudioWriter* writer = nullptr;
    // Creating the writer has to succeed, since the device opens normally and refuses data later.
    ASSERT_EQ(WMAudioCreateWriter("/dev/full", &writer), kOk);
    const std::vector<std::uint8_t> format = FormatBytes(WriteCase{1, 16, 2, 44100, 0, 2, 0, 0});
    writer->SetInputFormat(reinterpret_cast<const WaveFormatRecord*>(format.data()));
    writer->SetOutputFormat(160000, 44100, 2, 0);
    // Ten seconds at 160000 bit/s make about 200000 bytes of output, so data should reach the
    // device during the writes and not just at Flush.
    const std::vector<std::uint8_t> source = SinePcm16(44100, 2, 10.0);
    bool failed = false;
    for (std::size_t at = 0; at < source.size(); at += 16384) failed |= writer->Write(source.data() + at, 16384) != kOk;
    EXPECT_TRUE(failed);
    // The failure is not forgotten: Flush reports it too, after a write has already done so.
    EXPECT_NE(writer->Flush(), kOk);
    writer->Release();
}

// Names are the file system's bytes, UTF-8 or not; several readers and
// writers work at once.
TEST(Library, WritesAndReadsAtOnceUnderAnyName) {
    TestFolder folder;
    // A plain name, one with a UTF-8 letter, one with bytes that are not valid UTF-8, and one with
    // a colon, which FFmpeg could take for a protocol prefix.
    const std::vector<std::string> names = {"plain.wma", "caf\xc3\xa9.wma", "bad\xff\xfe name.wma", "a:b.wma"};
    std::vector<std::thread> threads;
    // Sized before the threads start, so each writes to its own element and no lock is needed.
    std::vector<int> frames(names.size(), 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The index is captured by value because the loop goes on changing it; the rest is shared
        // by reference and must outlive the threads.
        threads.emplace_back([&, i] {
            const std::string path = folder / names[i];
            const WriteCase c{1, 16, 2, 44100, 44100, 2, 44100, 2};
            // The lengths differ, from 1 s to 4 s, so a mix-up between files would show in the
            // frame counts.
            WriteFile(path, c, SinePcm16(44100, 2, 1.0 + static_cast<double>(i)), 128000, 8192);
            Recorder recorder;
            // Four bytes make a 16-bit stereo frame. A failed read leaves zero, which the lower
            // limit below rejects.
            if (ReadAll(path, recorder).created == kOk) frames[i] = static_cast<int>(recorder.pcm.size() / 4);
        });
    }
    // The counts may be read once all threads are joined.
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The third name carries 3 s, so between 132300 and 136396 frames are accepted.
        EXPECT_GE(frames[i], static_cast<int>(44100 * (1.0 + static_cast<double>(i)))) << names[i];
        EXPECT_LE(frames[i], static_cast<int>(44100 * (1.0 + static_cast<double>(i))) + 2 * 2048) << names[i];
    }
}

}  // namespace
}  // namespace kestrov::test
