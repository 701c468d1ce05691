// Whole conversions through the real chain (WAV reader, output stage, WAV
// writer): every kind of wave source to the standard format, and the
// standard format to every compressed target. Sources are made by ffmpeg
// and sox; the results are checked by ffprobe and ffmpeg's own decoding.
#include <cmath>
#include <cstring>

#include "acm/Acm.h"
#include "engine/readers/WavReader.h"
#include "tests/acm/Signals.h"
#include "tests/wav/WavTestSupport.h"

namespace kestrov::test {
namespace {

// LevelDb measures from 0.25 s to 1.25 s, so a source must last at least 1.25 s. At 1.5 s a
// quarter of a second is left at the end for codecs that lose or pad a little.
constexpr double kSeconds = 1.5;
constexpr double kAmplitude = 0.5;  // -6 dBFS

// A lavfi input of a 1 kHz sine at kAmplitude, `seconds` long, on every channel.
std::string Sine(std::uint32_t rate, int channels, double seconds = kSeconds) {
    // The 0.5 written here is the value of kAmplitude. The level checks compare with
    // ToDb(kAmplitude), so the two have to change together.
    std::string expr = "0.5*sin(2*PI*1000*t)";
    // aevalsrc takes one expression per channel with '|' between them, so two channels give
    // "expr|expr". The single quotes around the input keep the shell from reading '|' as a pipe.
    std::string all = expr;
    for (int c = 1; c < channels; ++c) all += "|" + expr;
    return "-f lavfi -i 'aevalsrc=" + all + ":s=" + std::to_string(rate) + ":d=" + std::to_string(seconds) + "'";
}

// One row of the parameter table. The rate and channel count repeat what the command produces,
// because the expected length and levels are worked out from them. A row whose command and numbers
// disagree would test the wrong thing.
struct SourceKind {
    const char* name;
    std::uint32_t rate;
    int channels;
    // Made by this command, with the output path appended.
    std::string command;
};

// googletest finds this by argument-dependent lookup and prints a failing row by its name instead
// of dumping the bytes of the struct.
void PrintTo(const SourceKind& row, std::ostream* os) {
    *os << row.name;
}

// The codec text may carry further options, as in "libmp3lame -b:a 128k". The output path has to
// come last, so MakeSource adds it.
std::string Ffmpeg(std::uint32_t rate, int channels, const std::string& codec) {
    return "ffmpeg -v error -y " + Sine(rate, channels) + " -c:a " + codec;
}
// sox writes the plain (not EXTENSIBLE) records of wide PCM and of float.
std::string Sox(std::uint32_t rate, int channels, const std::string& encoding) {
    // -n stands for no input file, which makes the rate, channel and encoding options apply to the
    // output file that follows them.
    return "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " " + encoding + " -t wavpcm";
}
// sox expects its effects after the output path, so they can't be part of SourceKind::command.
// "vol 0.5" brings the sine to the same level as the one from Sine.
std::string SoxSynth() {
    return " synth " + std::to_string(kSeconds) + " sine 1000 vol 0.5";
}

// The names become test name suffixes, so each must be unique and made of letters and digits. Wide
// PCM and float appear twice, through sox for the plain record and through ffmpeg for the
// EXTENSIBLE one.
const SourceKind kSources[] = {
    {"Pcm8BitMono22050", 22050, 1, Ffmpeg(22050, 1, "pcm_u8")},
    {"Pcm16BitStereo44100", 44100, 2, Ffmpeg(44100, 2, "pcm_s16le")},
    {"Pcm16BitMono8000", 8000, 1, Ffmpeg(8000, 1, "pcm_s16le")},
    {"Pcm24BitStereo96000", 96000, 2, Sox(96000, 2, "-b 24")},
    {"Pcm32BitMono48000", 48000, 1, Sox(48000, 1, "-b 32")},
    {"IeeeFloatMono11025", 11025, 1, Sox(11025, 1, "-e floating-point -b 32")},
    {"Extensible24BitStereo48000", 48000, 2, Ffmpeg(48000, 2, "pcm_s24le")},
    {"Extensible32BitMono32000", 32000, 1, Ffmpeg(32000, 1, "pcm_s32le")},
    {"ExtensibleFloatStereo44100", 44100, 2, Ffmpeg(44100, 2, "pcm_f32le")},
    {"ImaAdpcmStereo22050", 22050, 2, Ffmpeg(22050, 2, "adpcm_ima_wav")},
    {"ImaAdpcmMono44100", 44100, 1, Ffmpeg(44100, 1, "adpcm_ima_wav")},
    {"MsAdpcmStereo22050", 22050, 2, Ffmpeg(22050, 2, "adpcm_ms")},
    {"MsAdpcmMono11025", 11025, 1, Ffmpeg(11025, 1, "adpcm_ms")},
    {"ALawMono8000", 8000, 1, Ffmpeg(8000, 1, "pcm_alaw")},
    {"MuLawStereo16000", 16000, 2, Ffmpeg(16000, 2, "pcm_mulaw")},
    {"Gsm610Mono8000", 8000, 1, Ffmpeg(8000, 1, "libgsm_ms")},
    {"MpegLayer3Stereo44100", 44100, 2, Ffmpeg(44100, 2, "libmp3lame -b:a 128k")},
    {"MpegLayer3Mono22050", 22050, 1, Ffmpeg(22050, 1, "libmp3lame -b:a 64k")},
};

bool MakeSource(const SourceKind& kind, const std::string& path) {
    // rfind with position 0 can match only at the start, so this asks whether the command begins
    // with "sox".
    const bool sox = kind.command.rfind("sox", 0) == 0;
    return RunTool(kind.command + " " + Quoted(path) + (sox ? SoxSynth() : std::string()));
}

// The 1 kHz level of one channel over the middle second, in dB.
double LevelDb(const std::vector<float>& samples, int channels, int channel, double rate) {
    // Skipping the first quarter second keeps a codec's delay and settling out of the fit. At 8000
    // Hz the fit starts at frame 2000 and covers 8000 frames, so a mono signal needs 10000
    // samples.
    const auto first = static_cast<std::size_t>(0.25 * rate);
    const auto frames = static_cast<std::size_t>(1.0 * rate);
    // A signal too short for the window gets a level far from a real one. The comparison with the
    // expected level then fails, and FitSine is not asked to read past the end.
    if (samples.size() < (first + frames) * static_cast<std::size_t>(channels)) return -999.0;
    return FitSine(samples, channels, channel, first, frames, 1000.0, rate).AmplitudeDb();
}

class WavSources : public ::testing::TestWithParam<SourceKind> {};

TEST_P(WavSources, ConvertToTheStandardFormat) {
    const SourceKind& kind = GetParam();
    TempFolder folder;
    const std::string source = folder / "source.wav", output = folder / "out.wav";
    ASSERT_TRUE(MakeSource(kind, source)) << kind.command;
    const Probe sourceProbe = ProbeAudio(source);
    // The expected length below divides by kind.rate, so a tool that chose another rate must stop
    // the test here.
    ASSERT_EQ(sourceProbe.rate, kind.rate);

    const Outcome outcome = ConvertInProcess(source, output, WavSettings());
    ASSERT_EQ(outcome.code, ConvertError::kOk);
    EXPECT_FALSE(outcome.writeFailed);

    const Probe probe = ProbeAudio(output);
    // These three values are fixed, not taken from the row: whatever the source is, the result has
    // to be 16-bit stereo at 44100 Hz.
    EXPECT_EQ(probe.codec, "pcm_s16le");
    EXPECT_EQ(probe.rate, 44100u);
    EXPECT_EQ(probe.channels, 2u);

    const std::vector<float> reference = DecodeWithFfmpeg(source);
    const std::vector<float> converted = DecodeWithFfmpeg(output);
    // The decoded samples are interleaved, so dividing by the channel count gives frames. The
    // length comes from ffmpeg's decoding and not from kSeconds, because block codecs may pad the
    // end.
    const double sourceFrames = static_cast<double>(reference.size()) / kind.channels;
    // For 12000 frames at 8000 Hz this gives 12000 * 44100 / 8000 = 66150 frames.
    const double expectedFrames = sourceFrames * 44100.0 / kind.rate;
    const double frames = static_cast<double>(converted.size()) / 2;
    // One frame either way for a rate change; none without.
    const double tolerance = kind.rate == 44100 ? 0.0 : 1.0;
    // The extra 0.5 absorbs a fractional expected length. At 44100 Hz it still demands the exact
    // count, since two whole numbers that differ do so by at least 1.
    EXPECT_NEAR(frames, expectedFrames, tolerance + 0.5) << "source frames " << sourceFrames;

    // The source is first held to the nominal level within 1 dB. The output is then held to the
    // source within 0.2 dB, so a codec's own loss is not charged to the conversion. Both output
    // channels are compared with source channel 0, which also shows that a mono source reaches
    // both sides.
    const double sourceLevel = LevelDb(reference, kind.channels, 0, kind.rate);
    EXPECT_NEAR(sourceLevel, ToDb(kAmplitude), 1.0) << "the source as ffmpeg decodes it";
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_NEAR(LevelDb(converted, 2, channel, 44100), sourceLevel, 0.2) << "channel " << channel;
}

// The row's name replaces the index in the test name, as in
// Kinds/WavSources.ConvertToTheStandardFormat/MuLawStereo16000.
INSTANTIATE_TEST_SUITE_P(Kinds, WavSources, ::testing::ValuesIn(kSources),
                         [](const ::testing::TestParamInfo<SourceKind>& row) { return std::string(row.param.name); });

TEST(WavEndToEnd, PcmInTheStandardFormatPassesThroughUnchanged) {
    TempFolder folder;
    const std::string source = folder / "source.wav", output = folder / "out.wav";
    // -bitexact keeps ffmpeg from adding a LIST chunk with its own name. The data chunk then
    // follows the fmt chunk directly, which the fixed offsets below rely on.
    ASSERT_TRUE(RunTool(Ffmpeg(44100, 2, "pcm_s16le") + " -bitexact " + Quoted(source)));
    ASSERT_EQ(ConvertInProcess(source, output, WavSettings()).code, ConvertError::kOk);
    const auto in = ReadBytes(source), out = ReadBytes(output);
    ASSERT_EQ(Tag(in, 36), "data");  // the canonical 44-byte header
    // The output's fmt body is 18 bytes and not 16, so its samples start at 46 instead of 44 and
    // its data size stands at 42.
    const std::vector<std::uint8_t> inData(in.begin() + 44, in.end()), outData(out.begin() + 46, out.end());
    EXPECT_EQ(Le32(out, 42), inData.size());
    EXPECT_TRUE(inData == outData);
}

// An MPEG record whose byte rate claims ten times the stream's: each block of
// compressed bytes then decodes to far more than one PCM block, and what the
// decoder cannot take yet must lead the next blocks instead of being lost.
TEST(WavEndToEnd, CompressedBytesTheDecoderDidNotTakeAreKept) {
    TempFolder folder;
    const std::string source = folder / "source.wav", output = folder / "out.wav";
    // At 32 kbit/s the stream really takes 4000 bytes a second, a tenth of the rate written into
    // the header below.
    ASSERT_TRUE(RunTool("ffmpeg -v error -y " + Sine(44100, 1, 60) + " -c:a libmp3lame -b:a 32k " + Quoted(source)));
    std::vector<std::uint8_t> bytes = ReadBytes(source);
    ASSERT_EQ(Tag(bytes, 12), "fmt ");
    ASSERT_EQ(Le16(bytes, 20), kWaveFormatMpegLayer3);
    const std::uint32_t claimed = 40000;  // 320 kbit/s
    // The fmt body starts at 20 and its byte rate 8 bytes further on. 40000 is 0x9C40, so the
    // bytes from 28 on become 40 9C 00 00.
    for (int i = 0; i < 4; ++i) bytes[28 + i] = static_cast<std::uint8_t>(claimed >> (8 * i));
    WriteBytes(source, bytes);

    ASSERT_EQ(ConvertInProcess(source, output, WavSettings()).code, ConvertError::kOk);
    const double sourceFrames = static_cast<double>(DecodeWithFfmpeg(source).size());
    const double frames = static_cast<double>(DecodeWithFfmpeg(output).size()) / 2;
    // The slack is one MPEG layer 3 frame of 1152 samples. The source is mono and the output
    // stereo, so just the output's sample count is halved.
    EXPECT_NEAR(frames, sourceFrames, 1152);
    // Guards the comparison above: if ffmpeg decoded little of the patched file, two short results
    // could agree.
    EXPECT_GT(sourceFrames, 59 * 44100);
}

// A data chunk that ends inside a block: the decoder is drained at the end,
// so the partial block is decoded as far as ffmpeg decodes it too.
TEST(WavEndToEnd, PartialLastBlockIsDecoded) {
    TempFolder folder;
    const std::string source = folder / "source.wav", output = folder / "out.wav";
    ASSERT_TRUE(RunTool(Ffmpeg(22050, 1, "adpcm_ima_wav") + " " + Quoted(source)));
    std::vector<std::uint8_t> bytes = ReadBytes(source);
    ASSERT_EQ(Le16(bytes, 20), kWaveFormatImaAdpcm);
    const std::uint16_t blockAlign = Le16(bytes, 32);
    // The walk starts after "RIFF", the size and "WAVE", and steps over an 8-byte header and a
    // body each time. ffmpeg may put other chunks before the data, so its place can't be assumed.
    std::size_t data = 12;
    while (Tag(bytes, data) != "data") data += 8 + Le32(bytes, data + 4);
    // Three and a half blocks: with a block align of 1024 that is 3072 + 512 = 3584 bytes.
    const std::uint32_t kept = 3u * blockAlign + blockAlign / 2;
    // Without this a shorter source would be lengthened with zeros by the resize instead of being
    // cut.
    ASSERT_GT(Le32(bytes, data + 4), kept);
    bytes.resize(data + 8 + kept);
    // Both sizes are rewritten to match the cut file. The reader then meets a consistent file
    // whose data ends inside a block, not one that lacks data its header promises.
    for (int i = 0; i < 4; ++i) {
        bytes[data + 4 + i] = static_cast<std::uint8_t>(kept >> (8 * i));
        bytes[4 + i] = static_cast<std::uint8_t>((bytes.size() - 8) >> (8 * i));
    }
    WriteBytes(source, bytes);

    ASSERT_EQ(ConvertInProcess(source, output, WavSettings()).code, ConvertError::kOk);
    const double sourceFrames = static_cast<double>(DecodeWithFfmpeg(source).size());
    const double frames = static_cast<double>(DecodeWithFfmpeg(output).size()) / 2;
    // The samples per block follow the 18 bytes of the basic record, at 20 + 18 = 38.
    const std::uint32_t perBlock = Le16(bytes, 38);
    EXPECT_GT(sourceFrames, 3.0 * perBlock) << "ffmpeg decodes part of the last block";
    // Going from 22050 to 44100 Hz doubles the frame count.
    EXPECT_NEAR(frames, sourceFrames * 2, 1.5);
}

TEST(WavEndToEnd, OneChannelCodecDecodesToOneChannelPcm) {
    TempFolder folder;
    const std::string source = folder / "source.wav";
    ASSERT_TRUE(RunTool(Ffmpeg(22050, 1, "adpcm_ms") + " " + Quoted(source)));
    ConversionSettings settings = WavSettings();
    ConversionContext context(settings, DefaultWriterTable());
    context.outputPath = folder / "out.wav";
    ConvertError code = ConvertError::kOk;
    // Constructing the reader settles the decoded format, so the checks below need no block to be
    // processed.
    WavReader reader(source, context, code);
    ASSERT_EQ(code, ConvertError::kOk);
    const WaveFormat& pcm = reader.DecodeFormat();
    EXPECT_EQ(Field(pcm.formatTag), kWaveFormatPcm);
    EXPECT_EQ(Field(pcm.channels), 1u);
    EXPECT_EQ(Field(pcm.bitsPerSample), 16u);
    EXPECT_EQ(Field(pcm.blockAlign), 2u);
    EXPECT_EQ(Field(pcm.avgBytesPerSec), 2u * 22050);
    // A block is three seconds of decoded PCM: 3 * 2 * 22050 = 132300 bytes.
    EXPECT_EQ(reader.BlockBytes(), 3u * 2 * 22050);
}

// ffmpeg's name of each target tag's codec.
std::string CodecName(std::uint16_t tag) {
    // These are the names ffprobe reports, which can differ from the encoder's: GSM is made with
    // libgsm_ms and reported as gsm_ms. A tag without a case yields "?", which matches no codec,
    // so the test fails until it is added.
    switch (tag) {
    case kWaveFormatImaAdpcm: return "adpcm_ima_wav";
    case kWaveFormatMsAdpcm: return "adpcm_ms";
    case kWaveFormatALaw: return "pcm_alaw";
    case kWaveFormatMuLaw: return "pcm_mulaw";
    case kWaveFormatGsm610: return "gsm_ms";
    case kWaveFormatMpegLayer3: return "mp3";
    default: return "?";
    }
}

TEST(WavEndToEnd, EveryCompressedTargetDecodesToTheRightDuration) {
    TempFolder folder;
    const std::string source = folder / "source.wav";
    constexpr double kSourceSeconds = 2.0;
    ASSERT_TRUE(RunTool("ffmpeg -v error -y " + Sine(44100, 2, kSourceSeconds) + " -c:a pcm_s16le " + Quoted(source)));

    // Counts the conversions tried. It numbers the output files and feeds the minimum at the end.
    int targets = 0;
    for (const acm::FormatTagInfo& tag : acm::FormatTags()) {
        if (tag.tag == kWaveFormatPcm) continue;
        const std::vector<acm::FormatChoice> formats = acm::FormatsOfTag(tag.tag);
        // One format of each channel count the tag offers: the last stereo and the first mono.
        std::vector<const acm::FormatChoice*> chosen;
        // Searching from the back finds the last stereo format. The pointers collected in `chosen`
        // refer into `formats`, which must stay unchanged while they are in use.
        for (auto it = formats.rbegin(); it != formats.rend(); ++it)
            if (it->Format()->channels == 2) {
                chosen.push_back(&*it);
                break;
            }
        for (const acm::FormatChoice& f : formats)
            if (f.Format()->channels == 1) {
                chosen.push_back(&f);
                break;
            }
        // A tag that offers neither stereo nor mono would otherwise drop out of the test
        // unnoticed.
        ASSERT_FALSE(chosen.empty()) << tag.name;

        for (const acm::FormatChoice* choice : chosen) {
            const WaveFormat& target = *choice->Format();
            std::string description;
            acm::FormatDescription(&target, description);
            SCOPED_TRACE(tag.name + ", " + description);
            ++targets;

            ConversionSettings settings = WavSettings();
            // Records differ in length, so the buffer is cleared first. Otherwise bytes of the
            // earlier format would remain behind a shorter one.
            settings.waveFormat.fill(0);
            std::memcpy(settings.waveFormat.data(), choice->bytes.data(), choice->bytes.size());
            const std::string output = folder / ("target" + std::to_string(targets) + ".wav");
            const Outcome outcome = ConvertInProcess(source, output, settings);
            ASSERT_EQ(outcome.code, ConvertError::kOk);
            EXPECT_FALSE(outcome.writeFailed);

            const Probe probe = ProbeAudio(output);
            EXPECT_EQ(probe.codec, CodecName(tag.tag));
            EXPECT_EQ(probe.rate, Field(target.samplesPerSec));
            EXPECT_EQ(probe.channels, Field(target.channels));
            const std::vector<float> decoded = DecodeWithFfmpeg(output);
            const double seconds = static_cast<double>(decoded.size()) / target.channels / target.samplesPerSec;
            // A padded last block, or an MPEG encoder's and decoder's delay and padding.
            const double slack = tag.tag == kWaveFormatMpegLayer3 ? 3.0 * 1152 / target.samplesPerSec : 0.1;
            // The slack for MPEG is three frames: 3 * 1152 / 44100 is about 0.08 s, and at 8000 Hz
            // it is 0.43 s.
            EXPECT_NEAR(seconds, kSourceSeconds, slack);
            // The tolerance is wider than the 0.2 dB for PCM output because the target codecs are
            // lossy.
            EXPECT_NEAR(LevelDb(decoded, target.channels, 0, target.samplesPerSec), ToDb(kAmplitude), 1.5);
        }
    }
    // Keeps the test from passing with little or nothing done if the list of formats comes back
    // empty or short.
    EXPECT_GE(targets, 10);
}

}  // namespace
}  // namespace kestrov::test
