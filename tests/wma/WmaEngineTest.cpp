// The engine's WMA reader and writer over the real library: the quality rows,
// decoding through the output stage, the run's problem lines, the callback.
#include <chrono>
#include <cmath>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/bindings/WmaBinding.h"
#include "engine/readers/WmaReader.h"
#include "engine/run/ConversionRun.h"
#include "engine/writers/WmaWriter.h"
#include "support/Paths.h"
#include "tests/engine/run/RunFixtures.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"
#include "tests/wma/WmaFixtures.h"

namespace kestrov::test {
namespace {

// Runs the engine's WMA writer and reader end to end and checks the results with ffprobe and
// ffmpeg. In the write direction, generated PCM goes through an output stage into a file, which is
// then probed and decoded. In the read direction, a file made by ffmpeg or by the engine passes
// through a reader into CollectingWriter, which gathers the PCM in the shared variable collected.
// Other tests drive WmaReadCallback by hand or point the binding at another library; that setting
// outlives a test, so those tests put the usual name back at their end.
std::vector<std::uint8_t> Sine16(int rate, int channels, double seconds) {
    const auto frames = static_cast<std::size_t>(seconds * rate);
    // Two bytes per sample: 3 s at 44100 Hz in stereo is 132300 frames, or 529200 bytes.
    std::vector<std::uint8_t> bytes(frames * static_cast<std::size_t>(channels) * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        // The peak of 12000 lies well inside the 16-bit range, so the cast cannot overflow.
        const auto v =
            static_cast<std::int16_t>(12000 * std::sin(2 * 3.14159265358979 * 1000.0 * static_cast<double>(i) / rate));
        // Interleaved layout: in stereo, frame 3 of channel 1 lands at byte (3 * 2 + 1) * 2 = 14.
        for (int c = 0; c < channels; ++c) std::memcpy(&bytes[(i * static_cast<std::size_t>(channels) + c) * 2], &v, 2);
    }
    return bytes;
}

// Pushes PCM through an output stage for the settings' target, as a reader does.
void WriteThroughStage(ConversionContext& context, const WaveFormat& format, const std::vector<std::uint8_t>& pcm) {
    bool opened = false;
    std::unique_ptr<OutputStage> stage = CreateOutputStage(context, &format, opened);
    // Returns before a stage that did not open is used. The assertion leaves this helper, not the
    // test that called it.
    ASSERT_TRUE(opened);
    for (std::size_t at = 0; at < pcm.size(); at += 4096) {
        // The last piece is what remains: 529200 bytes make 129 pieces of 4096 and one of 816.
        const std::size_t n = std::min<std::size_t>(4096, pcm.size() - at);
        stage->Write(pcm.data() + at, static_cast<std::uint32_t>(n));
    }
    // The stage is destroyed on return, after Finish, so callers examine the output file when
    // nothing writes to it any more.
    EXPECT_TRUE(stage->Finish());
}

// One choice of output quality: the sample rate in Hz and the bit rate in thousands of bits per
// second.
struct QualityRow {
    std::uint32_t rate;
    std::uint32_t kbits;
};

class QualityRows : public ::testing::TestWithParam<QualityRow> {};

// The source is 44100 Hz stereo for all rows, so the 32000 Hz rows also go through a rate
// conversion.
TEST_P(QualityRows, GiveTheRowsRateBitrateAndLength) {
    const QualityRow row = GetParam();
    TestFolder folder;
    ConversionSettings settings;
    settings.outputFormat = kOutputWma;
    settings.wmaSampleRate = row.rate;
    settings.wmaBitrate = row.kbits;
    ConversionContext context(settings, DefaultWriterTable());
    context.outputPath = folder / "out.wma";
    constexpr double kSeconds = 3.0;
    WriteThroughStage(context, MakePcmFormat(44100, 2, 16), Sine16(44100, 2, kSeconds));
    EXPECT_FALSE(context.failures.Has(RowProblem::kWriteFailed));

    const std::string probe = Probe(context.outputPath);
    // Cuts the bit rate off at the last comma, because it is compared with a tolerance while
    // codec, rate and channels must match exactly: "wmav2,44100,2,160000" becomes "wmav2,44100,2".
    EXPECT_EQ(probe.substr(0, probe.rfind(',')), "wmav2," + std::to_string(row.rate) + ",2");
    const double bitrate = std::stod(probe.substr(probe.rfind(',') + 1));
    // The tolerance is 2 percent: 160 kbit/s may be reported as 156800 to 163200.
    EXPECT_NEAR(bitrate, row.kbits * 1000.0, row.kbits * 20.0);
    // The decoder returns interleaved samples, so in stereo half their number is the frame count.
    const double frames = static_cast<double>(FfmpegDecode(context.outputPath).size()) / 2;
    // Nearly nothing may be lost, but up to two blocks of 2048 frames may be added. At 44100 Hz
    // that allows 132236 to 136396 frames.
    EXPECT_GE(frames, kSeconds * row.rate - 64);
    EXPECT_LE(frames, kSeconds * row.rate + 2 * 2048);
}

INSTANTIATE_TEST_SUITE_P(Window, QualityRows,
                         ::testing::Values(QualityRow{44100, 160}, QualityRow{44100, 128}, QualityRow{44100, 96},
                                           QualityRow{44100, 64}, QualityRow{44100, 48}, QualityRow{32000, 64},
                                           QualityRow{32000, 48}, QualityRow{32000, 36}));

// What the test writer collects: the format given to it and every byte.
struct Collected {
    WaveFormat format{};
    std::vector<std::uint8_t> pcm;
};
// Shared by the whole file because the writer table holds a plain function, which has no test
// object to store into. It describes the stage opened last.
Collected collected;

class CollectingWriter : public Writer {
public:
    bool Write(const std::uint8_t* data, std::uint32_t length) override {
        // Copies the bytes, so the collected PCM does not depend on how long the caller keeps its
        // buffer.
        collected.pcm.insert(collected.pcm.end(), data, data + length);
        return true;
    }
};

std::unique_ptr<Writer> CreateCollectingWriter(ConversionContext&, const WaveFormat* format, bool& opened) {
    // Starts afresh for each stage, so a test does not see PCM left by an earlier one. The format
    // is dereferenced next without a check, so it must not be null.
    collected = Collected{};
    collected.format = *format;
    opened = true;
    return std::make_unique<CollectingWriter>();
}

const WriterTable& CollectingWriters() {
    // Static, so the returned reference stays valid after the call. The table has an entry for
    // kOutputWav and no other format.
    static const WriterTable table{{{kOutputWav, CreateCollectingWriter}}};
    return table;
}

// What one read gave: the reader's code, the number of ProcessNextBlock calls that returned true,
// and the two progress values in milliseconds.
struct ReadOutcome {
    ConvertError code = ConvertError::kOk;
    int blocks = 0;
    std::uint32_t progress[2] = {0, 0};
};

ReadOutcome ReadThroughEngine(const std::string& path, ConversionContext& context) {
    ReadOutcome outcome;
    // The reader is used whatever code was set, so after a failure its first ProcessNextBlock has
    // to return false. The limit of 4000 blocks ends the loop if a reader does not finish.
    std::unique_ptr<Reader> reader = CreateWmaReader(path, context, outcome.code);
    while (reader->ProcessNextBlock() && outcome.blocks < 4000) ++outcome.blocks;
    // Must be asked before the return, which destroys the reader.
    reader->GetProgress(outcome.progress);
    return outcome;
}

// One source to read. For "ours" the PCM put in is 44100 Hz stereo regardless, so the fields state
// what the finished file should have; 32000 means that the writer resampled it.
struct SourceFile {
    const char* codec;  // "ours" for a file of our own writer
    int channels;
    int rate;
};

class EngineReads : public ::testing::TestWithParam<SourceFile> {};

TEST_P(EngineReads, TheSamplesFfmpegDecodes) {
    const SourceFile source = GetParam();
    TestFolder folder;
    const std::string path = folder / "in.wma";
    if (std::string(source.codec) == "ours") {
        ConversionSettings settings;
        settings.outputFormat = kOutputWma;
        // Just the rate is chosen here; the bit rate stays at the default of the settings.
        settings.wmaSampleRate = static_cast<std::uint32_t>(source.rate);
        ConversionContext context(settings, DefaultWriterTable());
        context.outputPath = path;
        WriteThroughStage(context, MakePcmFormat(44100, 2, 16), Sine16(44100, 2, 2.0));
    } else {
        ASSERT_TRUE(MakeTone(path, source.codec, source.rate, source.channels, 2.0));
    }
    ConversionSettings settings;
    settings.outputFormat = kOutputWav;
    ConversionContext context(settings, CollectingWriters());
    const ReadOutcome outcome = ReadThroughEngine(path, context);
    EXPECT_EQ(outcome.code, ConvertError::kOk);
    EXPECT_FALSE(context.failures.Has(RowProblem::kProtectedWma));
    // The unary plus makes a temporary value, so the assertion binds its reference to that and not
    // to the structure's field.
    EXPECT_EQ(+collected.format.formatTag, kWaveFormatPcm);
    EXPECT_EQ(+collected.format.channels, source.channels);
    EXPECT_EQ(+collected.format.samplesPerSec, static_cast<std::uint32_t>(source.rate));
    std::vector<std::int16_t> ours(collected.pcm.size() / 2);
    std::memcpy(ours.data(), collected.pcm.data(), ours.size() * 2);
    // Compares sample for sample, so a shifted, lost or repeated block fails even if the length is
    // right.
    EXPECT_EQ(ours, FfmpegDecode(path));
    // Our writer's files carry up to two frames past the source (padding, tail).
    EXPECT_NEAR(static_cast<double>(ours.size()) / source.channels, 2.0 * source.rate, 2 * 2048.0);
    // At 44100 Hz three blocks last about 139 ms, which makes the tolerance about 169 ms; at 22050
    // Hz it is about 309 ms.
    const double threeBlocksMs = 3 * 2048 * 1000.0 / source.rate + 30;
    EXPECT_NEAR(outcome.progress[0], 2000.0, threeBlocksMs);
    // At the end the two progress values must agree with each other as well as with the 2 s of the
    // source.
    EXPECT_NEAR(outcome.progress[1], outcome.progress[0], threeBlocksMs);
}

INSTANTIATE_TEST_SUITE_P(Sources, EngineReads,
                         ::testing::Values(SourceFile{"wmav1", 1, 22050}, SourceFile{"wmav1", 2, 44100},
                                           SourceFile{"wmav2", 2, 32000}, SourceFile{"wmav2", 1, 48000},
                                           SourceFile{"ours", 2, 44100}, SourceFile{"ours", 2, 32000}));

// The run over one row each of the troublesome sources: the problem lines of
// each, and what reached the (raw) writer.
TEST(WmaRun, ReportsEachSourceAsTheReaderSeesIt) {
    TestFolder folder;
    const std::string good = folder / "good.wma";
    ASSERT_TRUE(MakeTone(good, "wmav2", 44100, 2, 1.0));
    const std::vector<std::uint8_t> file = ReadBytes(good);
    // The body is arbitrary filler; it is the object's GUID that marks the file as protected.
    WriteBytes(folder / "locked.wma", WithHeaderObject(file, kContentEncryptionGuid, std::vector<std::uint8_t>(20, 3)));
    std::vector<std::uint8_t> unknown = file;
    // Overwrites the format tag, the first two bytes of the wave format. The rest of the file
    // stays intact, so the codec is the sole thing the reader cannot handle.
    WriteLe16(&unknown.at(WaveFormatOffset(file)), 0x7A21);
    WriteBytes(folder / "unknown.wma", unknown);
    WriteBytes(folder / "cut.wma", std::vector<std::uint8_t>(file.begin(), file.begin() + 100));
    folder.WriteFile("text.wma", "not audio at all\n");
    // The entry names a file that exists in the same folder, yet the expected line shows that a
    // playlist is treated as unreadable and not followed.
    folder.WriteFile("list.wax", "<asx version=\"3.0\"><entry><ref href=\"good.wma\"/></entry></asx>\n");
    const std::string out = folder.MakeFolder("out") + "/";

    const std::vector<std::string> rows = {good,
                                           folder / "locked.wma",
                                           folder / "unknown.wma",
                                           folder / "cut.wma",
                                           folder / "text.wma",
                                           folder / "list.wax"};
    RecordingHost host(rows, out);
    QueuedDispatcher dispatcher;
    ConversionSetup setup;
    setup.settings.outputFormat = 0;
    setup.writers = &TestWriters();
    ConversionRun run(false, 1000, host, dispatcher, setup);
    PumpUntilDone(run, dispatcher);

    // Compared in row order: six rows give five lines, as the good file adds none. The line for
    // the protected file names the output path, the others name the source.
    EXPECT_EQ(host.problems,
              (std::vector<std::string>{
                  "Protected WMA file cannot convert '" + out + "locked.out'.",
                  // Audio that nothing decodes is no success.
                  "Unable to read from '" + folder / "unknown.wma" + "'.",
                  // An ASF file cut inside its header is damaged, not a codec's absence.
                  "'" + folder / "cut.wma" + "' is damaged: its header is broken, so none of its audio could be read.",
                  "Unable to load CODEC to convert '" + folder / "text.wma" + "'.",
                  "Unable to load CODEC to convert '" + folder / "list.wax" + "'.",
              }));
    // The decoder counts 16-bit samples and the file is measured in bytes, hence the factor of
    // two.
    EXPECT_EQ(ReadBytes(out + "good.out").size(), FfmpegDecode(good).size() * 2);
    // ReadBytes gives an empty result for an absent file too, so this holds whether or not an
    // empty output was left behind.
    EXPECT_TRUE(ReadBytes(out + "locked.out").empty());
    EXPECT_TRUE(ReadBytes(out + "unknown.out").empty());
}

TEST(WmaCallback, CountsReferencesAndIgnoresWhatIsNotAnEnd) {
    ChainFailures failures;
    WmaReadCallback callback(failures);
    // Starts as a known address, so the check below can tell that a refused query leaves the
    // caller's pointer alone.
    void* untouched = &callback;
    EXPECT_EQ(callback.QueryInterface(wma::InterfaceId{}, &untouched), wma::kNoInterface);
    EXPECT_EQ(untouched, &callback);
    // The count starts at one for the owner, so the first AddRef gives two.
    EXPECT_EQ(callback.AddRef(), 2u);
    EXPECT_EQ(callback.Release(), 1u);
    // The object lives on this stack, so reaching zero must not delete it; the calls below go on
    // using it.
    EXPECT_EQ(callback.Release(), 0u);
    EXPECT_EQ(callback.Release(), static_cast<std::uint32_t>(-1));  // still alive: the reader deletes it
    EXPECT_EQ(callback.ReferenceCount(), -1);

    for (wma::Status status :
         {wma::kStatusOpened, wma::kStatusBufferingStart, wma::kStatusBufferingStop, wma::kStatusStarted}) {
        EXPECT_EQ(callback.StatusCallback(status, wma::kOk, nullptr), wma::kOk);
        EXPECT_FALSE(callback.Finished()) << status;
    }
    EXPECT_FALSE(failures.Has(RowProblem::kProtectedWma));
    EXPECT_FALSE(failures.Has(RowProblem::kReadFailed));

    TestFolder folder;
    ConversionSettings settings;
    settings.outputFormat = 0;
    ConversionContext context(settings, TestWriters());
    context.outputPath = folder / "raw.out";
    const WaveFormat pcm = MakePcmFormat(44100, 2, 16);
    bool opened = false;
    std::unique_ptr<OutputStage> stage = CreateOutputStage(context, &pcm, opened);
    // The callback gets a bare pointer; the stage remains owned by this test.
    callback.SetOutput(stage.get());
    const std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // An empty sample must not move the progress, even with a time stamp of 500.
    callback.SampleCallback(data, 0, 500);
    EXPECT_EQ(callback.ProgressDone(), 0u);
    callback.SampleCallback(data, 8, 40);
    EXPECT_EQ(callback.ProgressDone(), 40u);
    // Closes the output before it is read back. The callback still points at the stage, so no
    // sample may be delivered after this.
    stage.reset();
    EXPECT_EQ(ReadBytes(folder / "raw.out").size(), 8u);
}

TEST(WmaCallback, EndsOnErrorEndMissingCodecAndProtection) {
    for (wma::Status status :
         {wma::kStatusError, wma::kStatusEndOfFile, wma::kStatusNoRights, wma::kStatusMissingCodec}) {
        // Both objects keep what they have seen, so each status needs a fresh pair.
        ChainFailures failures;
        WmaReadCallback callback(failures);
        callback.StatusCallback(status, wma::kOk, nullptr);
        EXPECT_TRUE(callback.Finished()) << status;
        // Of these four statuses, missing rights alone raises the protection problem, and a normal
        // end of file raises none.
        EXPECT_EQ(failures.Has(RowProblem::kProtectedWma), status == wma::kStatusNoRights) << status;
        // An error, or audio nothing can decode: the source did not arrive.
        EXPECT_EQ(failures.Has(RowProblem::kReadFailed),
                  status == wma::kStatusError || status == wma::kStatusMissingCodec)
            << status;
    }
}

// The worker waiting for the end wakes when the delivery thread reports it,
// long before the wait's limit.
TEST(WmaCallback, AnEndWakesTheWaitingWorker) {
    using Clock = std::chrono::steady_clock;
    ChainFailures failures;
    WmaReadCallback callback(failures);
    // Nothing has ended yet, so this wait has to run out and say so.
    EXPECT_FALSE(callback.WaitUntilFinished(std::chrono::milliseconds(1)));
    const Clock::time_point start = Clock::now();
    std::thread delivery([&] { callback.StatusCallback(wma::kStatusEndOfFile, wma::kOk, nullptr); });
    EXPECT_TRUE(callback.WaitUntilFinished(std::chrono::seconds(60)));
    // A wait that missed its wake-up could still return true when its 60 s run out, so the elapsed
    // time is what proves the wake-up. Half the limit leaves room for a slow machine.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    // The thread refers to locals of this test, so it must be joined before they go.
    delivery.join();
    // The end is remembered: a later wait returns true without waiting.
    EXPECT_TRUE(callback.WaitUntilFinished(std::chrono::milliseconds(0)));
}

TEST(WmaReader, ReportsAnOutputStageThatCannotOpenAndIsNotStarted) {
    TestFolder folder;
    const std::string path = folder / "in.wma";
    ASSERT_TRUE(MakeTone(path, "wmav2", 44100, 2, 1.0));
    ConversionSettings settings;
    settings.outputFormat = 2;  // the test writers have none for it
    ConversionContext context(settings, TestWriters());
    const ReadOutcome outcome = ReadThroughEngine(path, context);
    EXPECT_EQ(outcome.code, ConvertError::kOutputFailed);
    // The source itself is readable, so zero blocks shows that the reader gave up because of the
    // output.
    EXPECT_EQ(outcome.blocks, 0);
}

TEST(WmaWriter, RaisesWriteFailedAndFailsWithoutAFile) {
    ConversionSettings settings;
    settings.outputFormat = kOutputWma;
    {
        ConversionContext context(settings, DefaultWriterTable());
        // On Linux this device opens normally but refuses written data as a full disk would, so
        // the failure comes after a successful open.
        context.outputPath = "/dev/full";
        const WaveFormat pcm = MakePcmFormat(44100, 2, 16);
        bool opened = false;
        WmaWriter writer(context, &pcm, opened);
        EXPECT_TRUE(opened);
        const std::vector<std::uint8_t> source = Sine16(44100, 2, 10.0);
        int failures = 0;
        for (std::size_t at = 0; at + 16384 <= source.size(); at += 16384)
            failures += writer.Write(source.data() + at, 16384) ? 0 : 1;
        // Early writes may succeed while data is still buffered, so the test asks for at least one
        // failure, not for all to fail.
        EXPECT_GT(failures, 0);
        EXPECT_TRUE(context.failures.Has(RowProblem::kWriteFailed));
    }
    // A new context, so the write failure raised above cannot show up in the checks below.
    ConversionContext context(settings, DefaultWriterTable());
    context.outputPath = "/no/such/folder/out.wma";
    const WaveFormat pcm = MakePcmFormat(44100, 2, 16);
    // Starts as true, so the false below must have been set by the constructor.
    bool opened = true;
    WmaWriter writer(context, &pcm, opened);
    EXPECT_FALSE(opened);
    const std::uint8_t data[4] = {};
    EXPECT_FALSE(writer.Write(data, 4));
    // A file that could not be opened is reported through opened; the refused Write does not raise
    // a write failure as well.
    EXPECT_FALSE(context.failures.Has(RowProblem::kWriteFailed));
}

TEST(WmaBinding, AMissingLibraryOrEntryPointIsCodeOneAndNoWriter) {
    TestFolder folder;
    const std::string path = folder / "in.wma";
    ASSERT_TRUE(MakeTone(path, "wmav2", 44100, 2, 0.5));
    EXPECT_TRUE(WmaLibraryPresent());
    // The first name cannot be loaded at all; the second is a real library without the WMA entry
    // points.
    for (const char* library : {"/no/such/libwmaudsdk.so", "libm.so.6"}) {
        SetWmaLibraryForTesting(library);
        ConversionSettings settings;
        settings.outputFormat = kOutputWma;
        ConversionContext context(settings, DefaultWriterTable());
        context.outputPath = folder / "out.wma";
        ConvertError code = ConvertError::kOk;
        WmaReader reader(path, context, code);
        EXPECT_EQ(code, ConvertError::kCodecUnavailable) << library;
        EXPECT_FALSE(reader.ProcessNextBlock());
        const WaveFormat pcm = MakePcmFormat(44100, 2, 16);
        bool opened = true;
        WmaWriter writer(context, &pcm, opened);
        EXPECT_FALSE(opened) << library;
    }
    SetWmaLibraryForTesting("/no/such/libwmaudsdk.so");
    EXPECT_FALSE(WmaLibraryPresent());
    // Puts the usual name back for later tests. The answer changes with the name, so it must not
    // be remembered from an earlier query.
    SetWmaLibraryForTesting(kWmaLibraryName);
    EXPECT_TRUE(WmaLibraryPresent());
}

TEST(WmaBinding, ALibraryInstalledBetweenTwoFilesIsFoundForTheSecond) {
    TestFolder folder;
    const std::string library = folder / "libwmaudsdk.so";
    // Names a path where nothing exists yet; the library is copied there later under the same
    // name.
    SetWmaLibraryForTesting(library);
    ConversionSettings settings;
    settings.outputFormat = kOutputWma;
    ConversionContext context(settings, DefaultWriterTable());
    const WaveFormat pcm = MakePcmFormat(44100, 2, 16);
    context.outputPath = folder / "first.wma";
    bool opened = true;
    { WmaWriter first(context, &pcm, opened); }
    EXPECT_FALSE(opened) << "no library yet";

    // The library the program ships, beside this test.
    char self[4096] = {};
    // readlink adds no terminator. The zeroed buffer and the one byte held back make sure there is
    // one.
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string shipped = PathFolder(self) + "/libwmaudsdk.so";
    ASSERT_EQ(RunShell("cp '" + shipped + "' '" + library + "'").status, 0);
    context.outputPath = folder / "second.wma";
    // Reset to the opposite of the expected result, so the true below comes from the second
    // writer.
    opened = false;
    { WmaWriter second(context, &pcm, opened); }
    EXPECT_TRUE(opened) << "found for the next file";
    SetWmaLibraryForTesting(kWmaLibraryName);
}

// The run is cancelled and the reader destroyed at every moment of the
// delivery: the library stops before the output stage goes (ASan watches).
TEST(WmaReader, DestroyedWhileDeliveringStopsFirst) {
    TestFolder folder;
    const std::string path = folder / "in.wma";
    ASSERT_TRUE(MakeTone(path, "wmav2", 44100, 2, 3.0));
    ConversionSettings settings;
    settings.outputFormat = kOutputWav;
    for (int i = 0; i < 60; ++i) {
        // Declared before the reader, so the context outlives it in each round.
        ConversionContext context(settings, CollectingWriters());
        ConvertError code = ConvertError::kOk;
        auto reader = std::make_unique<WmaReader>(path, context, code);
        ASSERT_EQ(code, ConvertError::kOk);
        // The delay sweeps the delivery in steps of 97 microseconds: round 30 waits 2910, round 31
        // wraps to 7, and so on to 2723 in round 59.
        std::this_thread::sleep_for(std::chrono::microseconds(i * 97 % 3000));
        reader.reset();
    }
}

}  // namespace
}  // namespace kestrov::test
