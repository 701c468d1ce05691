// MP3 files as the writer makes them, read back by independent decoders
// (ffprobe, ffmpeg, mpg123) and compared with the encoder's own command line;
// and kestrov-convert's problem lines for the encoder's failures.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/mount.h>

#include "tests/mp3enc/Mp3TestSupport.h"

namespace kestrov::test {
namespace {

// A 16-bit PCM wave file holding pcm.
void WriteWave(const std::string& path, const std::vector<std::uint8_t>& pcm, std::uint32_t rate,
               std::uint16_t channels) {
    // The header is 12 bytes of RIFF and WAVE, 24 for the format chunk and 8 for the head of the
    // data chunk, so the samples begin at 44.
    std::vector<std::uint8_t> file(44);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        // Writes the low byte first, as RIFF demands, whatever the byte order of the machine.
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    const WaveFormat f = MakePcmFormat(rate, channels, 16);
    std::memcpy(file.data(), "RIFF", 4);
    // The RIFF size leaves out its own eight bytes of name and size: 44 - 8 = 36, plus the
    // samples.
    put32(4, static_cast<std::uint32_t>(36 + pcm.size()));
    std::memcpy(file.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    // The first 16 bytes of the format record are copied as they lie in memory, so its layout has
    // to match the chunk in the file.
    std::memcpy(file.data() + 20, &f, 16);
    std::memcpy(file.data() + 36, "data", 4);
    put32(40, static_cast<std::uint32_t>(pcm.size()));
    file.insert(file.end(), pcm.begin(), pcm.end());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// Half of full scale is -6.02 dB, and the RMS of a sine lies another 3.01 dB below its peak.
constexpr double kToneDb = -9.03;  // a sine at half of full scale

struct Row {
    std::uint32_t rate;
    std::uint32_t bitrate;
    bool stereo;
};

// Serves as the test's name too, where only letters, digits and underscores are allowed and no two
// rows may agree. 44100 Hz, 128 kbit/s in stereo gives 44100Hz_128k_stereo.
std::string Name(const Row& r) {
    return std::to_string(r.rate) + "Hz_" + std::to_string(r.bitrate) + "k_" + (r.stereo ? "stereo" : "mono");
}

class Mp3EveryRateAndBitrate : public ::testing::TestWithParam<Row> {};

// A 44.1 kHz stereo source converted to the row's format: decoded to the
// source's duration with delay and padding trimmed, at the same pitch and level.
TEST_P(Mp3EveryRateAndBitrate, DecodesToTheSource) {
    const Row& row = GetParam();
    TestFolder folder;
    const std::string path = folder / "tone.mp3";
    const double seconds = 0.6;
    const WriterOutcome outcome =
        WriteMp3(path, Mp3Settings(row.rate, row.stereo, row.bitrate), MakePcmFormat(44100, 2, 16),
                 TonePcm(44100, 2, seconds, 1000.0), {10000, 333, 17});
    ASSERT_EQ(outcome.opened, 1);
    EXPECT_FALSE(outcome.writeFailed);

    const unsigned channels = row.stereo ? 2 : 1;
    EXPECT_EQ(ProbeStream(path), "mp3," + std::to_string(row.rate) + "," + std::to_string(channels));
    // Counted at the row's rate, not the source's: 0.6 s are 28800 frames at 48000 Hz and 19200 at
    // 32000 Hz.
    const double expectedFrames = seconds * row.rate;
    for (const auto& [decoder, samples] :
         {std::pair{"ffmpeg", DecodeWithFfmpeg(path)}, std::pair{"mpg123", DecodeWithMpg123(path)}}) {
        // The decoders return interleaved samples, so the count is divided by the channels to get
        // a length in time.
        const double frames = static_cast<double>(samples.size() / channels);
        // The wide limit is one MP3 frame, which tells a lost or extra frame from the finer fault
        // below: a decoder that found no delay and padding in the tag would miss the limit of 2.
        EXPECT_NEAR(frames, expectedFrames, 1152.0) << decoder;
        EXPECT_NEAR(frames, expectedFrames, 2.0) << decoder << " trims to the source's length (Info tag)";
        const ToneMeasure tone = MeasureTone(samples, channels, row.rate);
        EXPECT_NEAR(tone.frequency, 1000.0, 20.0) << decoder;
        EXPECT_NEAR(tone.rmsDb, kToneDb, 1.0) << decoder;
    }
}

// Three rates, eight bitrates and two channel layouts give 48 rows, each run as a test of its own.
std::vector<Row> AllRows() {
    std::vector<Row> rows;
    for (std::uint32_t rate : {48000u, 44100u, 32000u})
        for (std::uint32_t bitrate : {320u, 256u, 192u, 160u, 128u, 96u, 64u, 56u})
            for (bool stereo : {true, false}) rows.push_back({rate, bitrate, stereo});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Settings, Mp3EveryRateAndBitrate, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<Row>& row) { return Name(row.param); });

// With its input already in the encoder's format, the writer's file is the
// command line's file, byte for byte (its -o clears the original bit, as our
// record does).
TEST(Mp3EndToEnd, SameBytesAsTheEncoderCommandLine) {
    TestFolder folder;
    for (const Row& row :
         {Row{44100, 192, true}, Row{48000, 320, true}, Row{32000, 56, false}, Row{44100, 128, false}}) {
        const std::uint16_t channels = row.stereo ? 2 : 1;
        // The tone is made at the row's own rate and channel count, so no conversion comes between
        // the source and the encoder. A converter's rounding would make a comparison of bytes
        // pointless.
        const std::vector<std::uint8_t> pcm = TonePcm(row.rate, channels, 1.3, 440.0);
        const std::string wave = folder / "source.wav", ours = folder / "ours.mp3", theirs = folder / "lame.mp3";
        WriteWave(wave, pcm, row.rate, channels);
        ASSERT_EQ(WriteMp3(ours, Mp3Settings(row.rate, row.stereo, row.bitrate), MakePcmFormat(row.rate, channels, 16),
                           pcm, {4096, 9})
                      .opened,
                  1);
        // The rate option takes kHz, so 44100 is passed as 44.100000. Naming the rate keeps the
        // tool from choosing a lower one by itself at low bitrates.
        const ShellResult lame = Shell("lame --quiet -o -b " + std::to_string(row.bitrate) + " --resample " +
                                           std::to_string(row.rate / 1000.0) + " " + Quote(wave) + " " + Quote(theirs),
                                       true);
        ASSERT_EQ(lame.status, 0) << lame.output;
        EXPECT_EQ(ReadFileBytes(ours), ReadFileBytes(theirs)) << Name(row);
    }
}

TEST(Mp3EndToEnd, StereoSourceWithMonoSettingGivesOneChannel) {
    TestFolder folder;
    const std::string path = folder / "mono.mp3";
    // Left and right differ, so a channel picked instead of mixed shows in the level.
    std::vector<std::uint8_t> pcm = TonePcm(44100, 2, 1.0, 500.0);
    // A stereo frame is four bytes, left then right, so bytes 2 and 3 of each are the right
    // sample. Zeroing them leaves the tone on the left only.
    for (std::size_t i = 2; i < pcm.size(); i += 4) pcm[i] = pcm[i + 1] = 0;
    ASSERT_EQ(WriteMp3(path, Mp3Settings(44100, false, 128), MakePcmFormat(44100, 2, 16), pcm).opened, 1);
    EXPECT_EQ(ProbeStream(path), "mp3,44100,1");
    const auto samples = DecodeWithFfmpeg(path);
    EXPECT_NEAR(static_cast<double>(samples.size()), 44100.0, 2.0);
    const ToneMeasure tone = MeasureTone(samples, 1, 44100);
    EXPECT_NEAR(tone.frequency, 500.0, 10.0);
    // Averaging the tone with silence halves its amplitude, so about -15.05 dB is expected. Taking
    // the left channel alone would give -9.03, far outside the tolerance of 1 dB.
    EXPECT_NEAR(tone.rmsDb, kToneDb - 6.02, 1.0) << "left and right mixed: half the left's level";
}

TEST(Mp3EndToEnd, EightBitMono22050Converts) {
    TestFolder folder;
    std::vector<std::uint8_t> pcm(22050);  // one second of unsigned 8-bit PCM
    // Eight-bit wave samples are unsigned with silence at 128. An amplitude of 63.5 is half of
    // 127, so the level is again that of kToneDb.
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::uint8_t>(
            std::lround(128.0 + 63.5 * std::sin(2.0 * M_PI * 700.0 * static_cast<double>(i) / 22050.0)));
    // 44100 is exactly twice the source's rate and 48000 is not a whole multiple, so both kinds of
    // rate conversion are run. The first also spreads one channel over two.
    for (const auto& [rate, stereo] : {std::pair{44100u, true}, std::pair{48000u, false}}) {
        const std::string path = folder / ("eight-" + std::to_string(rate) + ".mp3");
        ASSERT_EQ(WriteMp3(path, Mp3Settings(rate, stereo, 128), MakePcmFormat(22050, 1, 8), pcm, {1001}).opened, 1);
        const unsigned channels = stereo ? 2 : 1;
        EXPECT_EQ(ProbeStream(path), "mp3," + std::to_string(rate) + "," + std::to_string(channels));
        const auto samples = DecodeWithMpg123(path);
        // The source lasts one second, so the number of frames equals the rate.
        EXPECT_NEAR(static_cast<double>(samples.size() / channels), rate * 1.0, 4.0);
        const ToneMeasure tone = MeasureTone(samples, channels, rate);
        EXPECT_NEAR(tone.frequency, 700.0, 14.0);
        EXPECT_NEAR(tone.rmsDb, kToneDb, 1.0);
    }
}

#ifdef KESTROV_CONVERT

// kestrov-convert as a user runs it.
class Mp3CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        source = folder / "in/tone.wav";
        std::filesystem::create_directories(folder / "in");
        WriteWave(source, TonePcm(44100, 2, 2.0, 440.0), 44100, 2);
    }
    ShellResult Run(const std::string& program, const std::string& arguments) {
        return Shell(Quote(program) + " -q " + arguments, true);
    }
    // The program alone in a folder of its own, with libraryFile beside it as libbladeenc.so.
    std::string CopyProgram(const std::string& libraryFile = "") {
        // copy_file throws if the target exists, so this can be called once per test. The folder
        // belongs to the fixture and is new for each test.
        const std::string bin = folder.MakeFolder("bin");
        std::filesystem::copy_file(KESTROV_CONVERT, bin + "/kestrov-convert");
        std::filesystem::permissions(bin + "/kestrov-convert", std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add);
        // With the default argument nothing is put beside the program, which is how the test of
        // the absent library gets its setup.
        if (!libraryFile.empty()) std::filesystem::copy_file(libraryFile, bin + "/libbladeenc.so");
        return bin + "/kestrov-convert";
    }

    TestFolder folder;
    std::string source;
};

TEST_F(Mp3CommandLine, ConvertsImaAdpcmAndMono) {
    const std::string ima = folder / "in/ima.wav";
    ASSERT_EQ(Shell("ffmpeg -nostdin -v error -i " + Quote(source) + " -c:a adpcm_ima_wav " + Quote(ima)).status, 0);
    // Both sources go through one run, so the second file also shows that the program can open an
    // encoder stream again after the first.
    const ShellResult r =
        Run(KESTROV_CONVERT,
            "-t mp3 --mono --mp3-bitrate 96 -o " + Quote(folder / "out") + " " + Quote(source) + " " + Quote(ima));
    EXPECT_EQ(r.status, 0) << r.output;
    for (const char* name : {"tone.mp3", "ima.mp3"}) {
        const std::string out = folder / (std::string("out/") + name);
        EXPECT_EQ(ProbeStream(out), "mp3,44100,1") << name;
        const auto samples = DecodeWithFfmpeg(out);
        // Two seconds at 44100 Hz. The tolerance is a whole frame because IMA ADPCM stores
        // fixed-size blocks and the last one may be padded beyond the source's end.
        EXPECT_NEAR(static_cast<double>(samples.size()), 88200.0, 1152.0) << name;
        EXPECT_NEAR(MeasureTone(samples, 1, 44100).frequency, 440.0, 9.0) << name;
    }
}

TEST_F(Mp3CommandLine, AbsentLibraryIsADeviceOutputError) {
    const ShellResult r = Run(CopyProgram(), "-t mp3 -o " + Quote(folder / "out") + " " + Quote(source));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("Device output error for '" + source + "'."), std::string::npos) << r.output;
    // The failure must not leave an empty or partial file behind.
    EXPECT_FALSE(std::filesystem::exists(folder / "out/tone.mp3"));
}

TEST_F(Mp3CommandLine, IncompleteLibraryIsADeviceOutputError) {
    // A library without one of the functions has to end in the same problem line as no library at
    // all.
    const std::string program =
        CopyProgram(std::string(KESTROV_INCOMPLETE_ENCODERS) + "libbladeenc-without-beDeinitStream.so");
    const ShellResult r = Run(program, "-t mp3 -o " + Quote(folder / "out") + " " + Quote(source));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("Device output error for '" + source + "'."), std::string::npos) << r.output;
}

TEST_F(Mp3CommandLine, FullDiskIsAWriteProblem) {
    const std::string mountPoint = folder.MakeFolder("small");
    // Mounting needs privileges that a test run often lacks, so a refusal skips the test instead
    // of failing it. Two seconds at 320 kbit/s are about 80000 bytes, well over the 32768 of this
    // file system, so the disk fills during the writing and not at the opening.
    if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=32k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno) << ")";
    // Unmounts however the test is left. As a local object it is destroyed before the fixture's
    // folder, so the mount is gone by the time that folder goes.
    struct Unmount {
        std::string at;
        ~Unmount() { umount(at.c_str()); }
    } unmount{mountPoint};
    const ShellResult r =
        Run(KESTROV_CONVERT, "-t mp3 --mp3-bitrate 320 -o " + Quote(mountPoint) + " " + Quote(source));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("Unable to write to '" + mountPoint + "/tone.mp3': no space left on the device."),
              std::string::npos)
        << r.output;
}

#endif  // KESTROV_CONVERT

}  // namespace
}  // namespace kestrov::test
