// Codec streams: round trips through every codec, agreement with ffmpeg in
// both directions, streaming in odd pieces, the WAV reader's way of decoding,
// and the records that are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "acm/Acm.h"
#include "acm/CodecStream.h"
#include "acm/FormatCatalog.h"
#include "acm/PcmFormat.h"
#include "support/Bytes.h"
#include "tests/acm/Signals.h"
#include "tests/support/Shell.h"

namespace kestrov::acm {
namespace {

using test::FitSine;
using test::Pack;
using test::Unpack;

// Encodes sine tones and decodes them again through codec streams, then compares levels, lengths
// and bytes with what the format record promises or with what ffmpeg makes of the same data.
// Encode and Decode derive the PCM side from the coded record, open a fresh stream and let a
// Driver feed it. The Codec suite repeats its tests for each codec, and FfmpegFile does so for
// each file that ffmpeg writes. The plain tests at the end call Size and Convert directly, or
// check how an open is refused. A stream carries data from one call to the next, so a run needs
// its own stream and must begin with the start flag and finish with End calls.
const WaveFormat* Record(const FormatChoice& choice) {
    return choice.Format();
}

// Copies the rate and channel count from the coded record, because a codec stream refuses a pair
// that differs in either. Only the sample width is free.
WaveFormat PcmOf(const WaveFormat* coded, SampleType type) {
    const auto bits = static_cast<std::uint16_t>(8 * BytesPerSample(type));
    WaveFormat f = MakePcmFormat(coded->samplesPerSec, coded->channels, bits);
    if (type == SampleType::F32) f.formatTag = kWaveFormatIeeeFloat;
    return f;
}

// The expectation does not stop the test, so a failed open is recorded and the caller still gets a
// pointer that it has to check.
std::unique_ptr<Stream> Open(const WaveFormat* from, const WaveFormat* to) {
    std::unique_ptr<Stream> stream;
    EXPECT_EQ(OpenCodecStream(from, to, stream), kAcmOk);
    return stream;
}

// Drives a stream as the format converter does: pieces of `pieceBytes`, the
// start flag first, unused tails handed in again, the destination as large as
// Size(Source) promises unless `destinationBytes` is set; then End calls until
// one gives less than its destination.
struct Driver {
    // The order of the three fields matters: tests fill a Driver by position.
    std::size_t pieceBytes = 16384;
    // 0 means that each call gets a buffer sized by Size(Source).
    std::size_t destinationBytes = 0;
    // Sent with each Convert call, next to the start or end flag that Run adds.
    std::uint32_t flags = kAcmConvertBlockAlign;

    std::vector<std::uint8_t> Run(Stream& stream, const std::vector<std::uint8_t>& input) const {
        std::vector<std::uint8_t> out, buffer;
        std::size_t at = 0;
        std::uint32_t start = kAcmConvertStart;
        std::size_t grow = 0;  // a piece shorter than a block is handed in again, longer
        // Feeds the input until it is used up or only a partial block is left. With pieces of 37
        // bytes and blocks of 512, a block-aligned decoder takes nothing from 37, 74 and so on up
        // to 481 bytes, then takes 512 out of 518, and the piece size falls back to 37.
        while (at < input.size()) {
            const auto n = static_cast<std::uint32_t>(std::min(pieceBytes + grow, input.size() - at));
            std::uint32_t promised = 0;
            EXPECT_EQ(stream.Size(n, SizeOf::Source, promised), kAcmOk);
            // At least one byte, even when nothing is promised, so that data() points to real
            // storage and the drain below can see an unfilled buffer.
            buffer.assign(destinationBytes ? destinationBytes : std::max<std::uint32_t>(promised, 1), 0);
            StreamHeader h;
            h.source = input.data() + at;
            h.sourceLength = n;
            h.destination = buffer.data();
            h.destinationLength = static_cast<std::uint32_t>(buffer.size());
            EXPECT_EQ(stream.Convert(h, flags | start), kAcmOk);
            // Cleared after the first call even if that call used no input: a second start flag
            // would begin the stream anew.
            start = 0;
            // The promise is an upper bound, also when a fixed destination is smaller than it.
            EXPECT_LE(h.destinationLengthUsed, promised);
            out.insert(out.end(), buffer.begin(), buffer.begin() + h.destinationLengthUsed);
            at += h.sourceLengthUsed;
            // Output without input is progress too: a small destination may need many calls to
            // empty what the stream holds.
            const bool idle = h.sourceLengthUsed == 0 && h.destinationLengthUsed == 0;
            if (idle && at + n >= input.size()) break;  // the last partial block, for the End call
            grow = idle ? grow + pieceBytes : 0;
            // Ends a run that would otherwise loop for ever. With the default piece of 16384
            // bytes, four idle calls in a row reach 65536 and the fifth fails the test.
            if (grow > 65536) {
                ADD_FAILURE() << "no progress at byte " << at;
                break;
            }
        }
        // What the loop could not place goes along with the End calls, and shrinks as they use it.
        std::vector<std::uint8_t> tail(input.begin() + static_cast<std::ptrdiff_t>(at), input.end());
        // The count is a guard against a stream that never runs dry; a normal drain returns from
        // inside the loop.
        for (int calls = 0; calls < 100000; ++calls) {
            std::uint32_t promised = 0;
            EXPECT_EQ(stream.Size(static_cast<std::uint32_t>(tail.size()), SizeOf::Source, promised), kAcmOk);
            buffer.assign(destinationBytes ? destinationBytes : std::max<std::uint32_t>(promised, 1), 0);
            StreamHeader h;
            h.source = tail.empty() ? nullptr : tail.data();
            h.sourceLength = static_cast<std::uint32_t>(tail.size());
            h.destination = buffer.data();
            h.destinationLength = static_cast<std::uint32_t>(buffer.size());
            EXPECT_EQ(stream.Convert(h, flags | kAcmConvertEnd), kAcmOk);
            EXPECT_LE(h.destinationLengthUsed, promised);
            tail.erase(tail.begin(), tail.begin() + h.sourceLengthUsed);
            out.insert(out.end(), buffer.begin(), buffer.begin() + h.destinationLengthUsed);
            // A full destination may mean that more is waiting, so only a partly filled one ends
            // the drain, and only once the tail is used up. With 99-byte buffers, results of 99,
            // 99 and 40 end it at the third call. An empty stream gives 0 of at least 1 byte and
            // ends it as well.
            if (h.destinationLengthUsed < h.destinationLength && tail.empty()) return out;
        }
        ADD_FAILURE() << "the drain does not end";
        return out;
    }
};

// The signal holds interleaved floats, packed to the chosen sample type before they are fed in. If
// the stream does not open, the result is empty, so that later checks fail without a null pointer
// being followed.
std::vector<std::uint8_t> Encode(const FormatChoice& target, const std::vector<float>& signal,
                                 SampleType type = SampleType::S16, Driver driver = {}) {
    const WaveFormat pcm = PcmOf(Record(target), type);
    auto stream = Open(&pcm, Record(target));
    return stream ? driver.Run(*stream, Pack(signal, type)) : std::vector<std::uint8_t>{};
}

// The mirror of Encode: the PCM record is now the destination, and the output bytes are unpacked
// to floats. The sample type must be the same for the record and for Unpack, or the bytes are read
// at the wrong width.
std::vector<float> Decode(const WaveFormat* source, const std::vector<std::uint8_t>& coded,
                          SampleType type = SampleType::S16, Driver driver = {}) {
    const WaveFormat pcm = PcmOf(source, type);
    auto stream = Open(source, &pcm);
    return stream ? Unpack(driver.Run(*stream, coded), type) : std::vector<float>{};
}

// --- files and command-line tools -------------------------------------------

bool HaveTool(const char* name) {
    // The shell's own lookup gives status 0 when the tool is on the PATH. The name goes into the
    // command unquoted, so it must be a plain word.
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Owns one new folder for the length of a test and removes it with its contents. It cannot be
// copied, since the first copy to be destroyed would delete the folder under the other.
class TempFolder {
public:
    TempFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestrov-codec-XXXXXX";
        // mkdtemp replaces the six X characters in place, so the pattern is the real path
        // afterwards. On failure path_ stays empty, and the destructor then removes nothing.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // Builds the path only; nothing is created.
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A file that cannot be opened gives an empty vector, which ParseWave refuses as shorter than 12
// bytes.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A failing command is recorded but does not stop the test; whatever it printed is still returned.
// The bytes may be text or raw samples.
std::vector<std::uint8_t> CommandOutput(const std::string& command) {
    const test::ShellResult result = test::RunShell(command);
    EXPECT_EQ(result.status, 0) << command;
    return {result.output.begin(), result.output.end()};
}

// The fmt chunk (padded to a whole record) and the data of a wave file.
struct WaveFile {
    std::vector<std::uint8_t> format;
    std::vector<std::uint8_t> data;
    // Points into the format vector, so it holds only while that vector is unchanged. ParseWave
    // makes the vector at least as long as the record.
    const WaveFormat* Format() const { return reinterpret_cast<const WaveFormat*>(format.data()); }
};

// Walks the chunks in whatever order they come and steps over those it does not know. Of two
// chunks with the same tag, the later one wins. Succeeds only when both the format and the data
// hold bytes.
bool ParseWave(const std::vector<std::uint8_t>& file, WaveFile& wave) {
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
        return false;
    // The first chunk follows the 12-byte RIFF header. A chunk starts with a 4-byte tag and a
    // 4-byte size, so fewer than 8 remaining bytes cannot hold another.
    for (std::size_t at = 12; at + 8 <= file.size();) {
        const std::size_t size = ReadLe32(&file[at + 4]);
        const std::size_t body = at + 8;
        // A size that reaches past the end of the file is cut to what is there, so the copies
        // below stay in bounds.
        const std::size_t end = std::min(file.size(), body + size);
        if (std::memcmp(&file[at], "fmt ", 4) == 0) {
            wave.format.assign(file.begin() + static_cast<std::ptrdiff_t>(body),
                               file.begin() + static_cast<std::ptrdiff_t>(end));
            // A shorter fmt chunk lacks the last fields of the record; they read as 0.
            if (wave.format.size() < sizeof(WaveFormat)) wave.format.resize(sizeof(WaveFormat), 0);
        } else if (std::memcmp(&file[at], "data", 4) == 0) {
            wave.data.assign(file.begin() + static_cast<std::ptrdiff_t>(body),
                             file.begin() + static_cast<std::ptrdiff_t>(end));
        }
        // Chunks start at even offsets, and the pad byte is not counted in the size. A fmt chunk
        // at 12 with size 20 has its body at 20 and the next chunk at 40; with size 19 the next is
        // at 40 too.
        at = body + size + (size & 1);
    }
    return !wave.format.empty() && !wave.data.empty();
}

// A wave file holding `data` in the format `choice`, with the whole record
// (extra bytes included) as its fmt chunk.
bool WriteWave(const std::string& path, const FormatChoice& choice, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> file;
    // Writes the low 32 bits, lowest byte first, as RIFF stores numbers.
    auto put32 = [&file](std::size_t v) {
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto tag = [&file](const char* t) { file.insert(file.end(), t, t + 4); };
    const std::size_t fmtSize = choice.bytes.size();
    tag("RIFF");
    // The RIFF size counts what follows the size field itself, pad bytes included. A 20-byte
    // record and 1001 data bytes give 4 + 8 + 20 + 8 + 1001 + 1 = 1042, and a file of 1050 bytes.
    put32(4 + 8 + fmtSize + (fmtSize & 1) + 8 + data.size() + (data.size() & 1));
    tag("WAVE");
    tag("fmt ");
    // The unpadded length; only the RIFF size above includes the pad byte.
    put32(fmtSize);
    file.insert(file.end(), choice.bytes.begin(), choice.bytes.end());
    if (fmtSize & 1) file.push_back(0);
    tag("data");
    put32(data.size());
    file.insert(file.end(), data.begin(), data.end());
    if (data.size() & 1) file.push_back(0);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}

// Copies the bytes in host order, so ffmpeg's s16le output comes out right on a little-endian
// machine. An odd last byte is dropped.
std::vector<std::int16_t> S16Samples(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// --- the codecs ---------------------------------------------------------------

struct CodecCase {
    // Becomes part of a test name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    FormatChoice format;
    double frequency;
    double toleranceDb;       // of the fitted sine's level
    const char* ffmpegCodec;  // as ffprobe names the codec
};

// The tolerance follows the codec's loss: 0.1 dB for the law codecs, 0.25 for ADPCM, 0.75 for MP3
// and 1.0 for GSM.
std::vector<CodecCase> CodecCases() {
    return {
        {"ImaAdpcmStereo22k", ImaAdpcmChoice(22050, 2), 1000, 0.25, "adpcm_ima_wav"},
        {"ImaAdpcmMono8k", ImaAdpcmChoice(8000, 1), 500, 0.25, "adpcm_ima_wav"},
        {"MsAdpcmMono44k", MsAdpcmChoice(44100, 1), 1000, 0.25, "adpcm_ms"},
        {"MsAdpcmStereo11k", MsAdpcmChoice(11025, 2), 1000, 0.25, "adpcm_ms"},
        {"ALawMono8k", LawChoice(kWaveFormatALaw, 8000, 1), 437, 0.1, "pcm_alaw"},
        {"MuLawStereo44k", LawChoice(kWaveFormatMuLaw, 44100, 2), 1000, 0.1, "pcm_mulaw"},
        {"Gsm610Mono8k", Gsm610Choice(8000), 500, 1.0, "gsm_ms"},
        {"MpegLayer3Stereo44k", MpegLayer3Choice(44100, 2, 128), 1000, 0.75, "mp3"},
        {"MpegLayer3Mono22k", MpegLayer3Choice(22050, 1, 56), 1000, 0.75, "mp3"},
    };
}

// GoogleTest finds this by its argument type and uses it in messages; without it a case would show
// as raw bytes. It has to stay in the namespace of CodecCase.
void PrintTo(const CodecCase& c, std::ostream* out) {
    *out << c.name;
}

std::string CaseName(const testing::TestParamInfo<CodecCase>& param) {
    return param.param.name;
}

// Opening a stream is the whole probe; the stream is dropped again. Any result other than kAcmOk
// counts as no encoder.
bool CanEncode(const FormatChoice& format) {
    const WaveFormat pcm = PcmOf(format.Format(), SampleType::S16);
    std::unique_ptr<Stream> stream;
    return OpenCodecStream(&pcm, format.Format(), stream) == kAcmOk;
}

class Codec : public testing::TestWithParam<CodecCase> {
protected:
    // A skip here also keeps the test body from running. The decoding tests depend on it as well,
    // since they decode what Encode made.
    void SetUp() override {
        if (!CanEncode(GetParam().format)) GTEST_SKIP() << "no encoder for " << GetParam().name;
    }
    const WaveFormat* Format() const { return GetParam().format.Format(); }
    int Channels() const { return Format()->channels; }
    double Rate() const { return Format()->samplesPerSec; }
    bool IsMpeg() const { return Format()->formatTag == kWaveFormatMpegLayer3; }
    // Frames of one block once decoded; 1 for the law codecs.
    std::size_t SamplesPerBlock() const {
        // Read only in the default branch, where the first two extra bytes of the ADPCM and GSM
        // records give the samples per block.
        const std::uint8_t* extra = WaveFormatExtra(Format());
        switch (Format()->formatTag) {
        case kWaveFormatALaw:
        case kWaveFormatMuLaw: return 1;
        // An MP3 frame holds 1152 samples at the MPEG-1 rates, which start at 32000 Hz, and 576 at
        // the lower ones.
        case kWaveFormatMpegLayer3: return Rate() >= 32000 ? 1152 : 576;
        default: return ReadLe16(extra);
        }
    }
    // Half of full scale, about -6 dB; ExpectTone compares with this same level, so the two must
    // change together.
    std::vector<float> Tone(std::size_t frames) const {
        return test::Sine(GetParam().frequency, Rate(), frames, Channels(), 0.5);
    }
    // Checks the level of every channel over the middle of a decoded tone.
    void ExpectTone(const std::vector<float>& decoded, std::size_t frames, const char* what) const {
        // Ends only this helper, not the calling test, but it keeps the fit from reading past the
        // end. Extra samples at the end are allowed.
        ASSERT_GE(decoded.size(), frames * Channels()) << what;
        for (int c = 0; c < Channels(); ++c) {
            // Skipping the first eighth keeps codec delay and the onset of the tone out of the
            // fit.
            const auto fit = FitSine(decoded, Channels(), c, frames / 8, frames * 3 / 4, GetParam().frequency, Rate());
            EXPECT_NEAR(fit.AmplitudeDb(), test::ToDb(0.5), GetParam().toleranceDb) << what << ", channel " << c;
            // The right level alone could hide noise, so what the sine does not explain must lie
            // 10 dB below it, under about a third of its amplitude.
            EXPECT_LT(fit.ResidualDb(), fit.AmplitudeDb() - 10.0) << what << ", channel " << c;
        }
    }
};

// LAME's encoder delay (576) and the decoder's (529) lead the decoded tone.
constexpr std::size_t kMpegDelay = 576 + 529;

TEST_P(Codec, RoundTripKeepsLevelAndLength) {
    const std::size_t frames = static_cast<std::size_t>(Rate()) + 123;  // not whole blocks
    const auto coded = Encode(GetParam().format, Tone(frames));
    const auto decoded = Decode(Format(), coded);
    ExpectTone(decoded, frames, "16-bit");
    const std::size_t decodedFrames = decoded.size() / Channels();
    const std::size_t block = SamplesPerBlock();
    // Rounds up to whole blocks, since the encoder fills the last one. With 1017 frames to a
    // block, 22173 frames need 22 blocks and come back as 22374. The law codecs, with blocks of
    // one frame, keep the exact length.
    const std::size_t whole = (frames + block - 1) / block * block;
    if (IsMpeg()) {
        // LAME's delay and padding and the decoder's delay come first and last:
        // whole frames, covering the input plus at most the delay and two frames.
        EXPECT_EQ(decodedFrames % block, 0u);
        EXPECT_GE(decodedFrames, frames + kMpegDelay);
        EXPECT_LE(decodedFrames, frames + kMpegDelay + 2 * block);
        // Finds the first frame whose first channel reaches 0.1. A 1000 Hz sine of amplitude 0.5
        // gets there within two samples at 44100 Hz, so the 8 allowed below leave room for the
        // codec's smearing but not for a wrong delay.
        std::size_t onset = 0;
        while (onset < decodedFrames && std::abs(decoded[onset * Channels()]) < 0.1f) ++onset;
        EXPECT_NEAR(static_cast<double>(onset), static_cast<double>(kMpegDelay), 8.0);
    } else {
        EXPECT_EQ(decodedFrames, whole);
        EXPECT_EQ(coded.size(), whole / block * Format()->blockAlign);
    }
}

TEST_P(Codec, OtherSampleWidthsOnThePcmSide) {
    // Half a second is still long enough for the MP3 delay: at 22050 Hz the fit starts at sample
    // 1378, past the 1105 samples of delay. A much shorter tone would let the delay into the fit.
    const std::size_t frames = static_cast<std::size_t>(Rate()) / 2;
    // The PCM side has the same width in both directions, while the coded format stays as it is.
    // The 16-bit width is left to the round trip.
    for (SampleType type : {SampleType::U8, SampleType::S24, SampleType::S32, SampleType::F32}) {
        const auto coded = Encode(GetParam().format, Tone(frames), type);
        ExpectTone(Decode(Format(), coded, type), frames, "width");
    }
}

TEST_P(Codec, OddPiecesAndTinyDestinationsGiveTheSameBytes) {
    const std::size_t frames = static_cast<std::size_t>(Rate()) / 2 + 77;
    const auto tone = Tone(frames);
    // Both references come from the default driver. The comparisons below are exact, so the way
    // data is cut up must not change a single byte.
    const auto coded = Encode(GetParam().format, tone);
    const auto decoded = Decode(Format(), coded);
    // Pieces of 37 and 1001 bytes cut through 16-bit samples as well as blocks. The second driver
    // drops the block-align flag, so the stream has to cope with partial blocks itself. The third
    // gives room for only 99 bytes, so finished output must wait in the stream for later calls.
    for (Driver driver :
         {Driver{37, 0, kAcmConvertBlockAlign}, Driver{1001, 0, 0}, Driver{5000, 99, kAcmConvertBlockAlign}}) {
        SCOPED_TRACE(testing::Message() << "pieces " << driver.pieceBytes << ", destination " << driver.destinationBytes
                                        << ", flags " << driver.flags);
        EXPECT_EQ(Encode(GetParam().format, tone, SampleType::S16, driver), coded);
        EXPECT_EQ(Decode(Format(), coded, SampleType::S16, driver), decoded);
    }
}

TEST_P(Codec, OurFileIsReadByFfmpeg) {
    if (!HaveTool("ffprobe") || !HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not on PATH";
    TempFolder folder;
    const std::string path = folder.File("ours.wav");
    const std::size_t frames = static_cast<std::size_t>(Rate());
    ASSERT_TRUE(WriteWave(path, GetParam().format, Encode(GetParam().format, Tone(frames))));

    const auto probe = CommandOutput(
        "ffprobe -v error -show_entries stream=codec_name,sample_rate,"
        "channels -of default=noprint_wrappers=1 '" +
        path + "'");
    // Compared as one text, so a missing line, an extra one or a second stream fails as well.
    const std::string expected = std::string("codec_name=") + GetParam().ffmpegCodec +
        "\nsample_rate=" + std::to_string(Format()->samplesPerSec) + "\nchannels=" + std::to_string(Channels()) + "\n";
    EXPECT_EQ(std::string(probe.begin(), probe.end()), expected);

    const auto pcm = CommandOutput("ffmpeg -v error -i '" + path + "' -f s16le -");
    // ffmpeg may return more frames than went in, which ExpectTone accepts; too few would fail.
    ExpectTone(Unpack(pcm, SampleType::S16), frames, "decoded by ffmpeg");
}

// The case name ends the test's name, as in
// CodecStream/Codec.RoundTripKeepsLevelAndLength/ALawMono8k, which serves for filters.
INSTANTIATE_TEST_SUITE_P(CodecStream, Codec, testing::ValuesIn(CodecCases()), CaseName);

// --- decoding what ffmpeg encoded ------------------------------------------

struct FfmpegCase {
    const char* name;
    const char* arguments;  // encoding options after the lavfi input
    // False allows each sample to differ by one 16-bit step, as the MP3 rows do, where decoders
    // round differently.
    bool bitExact;
};

class FfmpegFile : public testing::TestWithParam<FfmpegCase> {};

TEST_P(FfmpegFile, WeDecodeAsFfmpegDoes) {
    if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not on PATH";
    TempFolder folder;
    const std::string path = folder.File("theirs.wav");
    const std::string encode = std::string(
                                   "ffmpeg -v error -f lavfi -i sine=frequency=1000:"
                                   "sample_rate=22050:duration=1.3 ") +
        GetParam().arguments + " -y '" + path + "'";
    // An ffmpeg built without this encoder skips the case instead of failing it.
    if (std::system(encode.c_str()) != 0) GTEST_SKIP() << "ffmpeg cannot encode " << GetParam().name;
    WaveFile wave;
    ASSERT_TRUE(ParseWave(ReadFile(path), wave));
    // The reference is ffmpeg's own decoding of the same file, so the loss in encoding plays no
    // part.
    const auto theirs = S16Samples(CommandOutput("ffmpeg -v error -i '" + path + "' -f s16le -"));

    const auto ours = Decode(wave.Format(), wave.data);
    // Brings the floats back to 16-bit steps: -1.0 becomes -32768, and rounding removes what the
    // conversion to float left over.
    std::vector<std::int16_t> oursS16(ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i)
        oursS16[i] = static_cast<std::int16_t>(std::lround(ours[i] * 32768.0f));
    // Must stop the test here, because the loop below indexes both vectors by one length.
    ASSERT_EQ(oursS16.size(), theirs.size());
    if (GetParam().bitExact) {
        EXPECT_EQ(oursS16, theirs);
    } else {
        int worst = 0;
        // The subtraction is done in int, so even -32768 against 32767 does not overflow.
        for (std::size_t i = 0; i < theirs.size(); ++i) worst = std::max(worst, std::abs(oursS16[i] - theirs[i]));
        EXPECT_LE(worst, 1);
    }
}

const FfmpegCase kFfmpegCases[] = {
    {"ImaAdpcmStereo", "-ac 2 -c:a adpcm_ima_wav", true},
    {"ImaAdpcmMonoSmallBlocks", "-c:a adpcm_ima_wav -block_size 256", true},
    {"MsAdpcmStereo", "-ac 2 -c:a adpcm_ms", true},
    {"ALaw", "-c:a pcm_alaw", true},
    {"MuLawStereo", "-ac 2 -c:a pcm_mulaw", true},
    {"Gsm610", "-ar 8000 -c:a libgsm_ms", true},
    {"MpegLayer3Stereo", "-ac 2 -c:a libmp3lame -b:a 64k", false},
    {"MpegLayer3Mono", "-ar 44100 -c:a libmp3lame -b:a 128k", false},
};

std::string FfmpegCaseName(const testing::TestParamInfo<FfmpegCase>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(CodecStream, FfmpegFile, testing::ValuesIn(kFfmpegCases), FfmpegCaseName);

// --- the WAV reader's way ----------------------------------------------------

// Blocks of Size(Destination) source bytes, flag 0, no End call, nothing
// carried over: whole blocks must decode completely into the PCM buffer.
TEST(CodecStream, DestinationSizeFillsThePcmBufferWithWholeBlocks) {
    for (const FormatChoice& format :
         {ImaAdpcmChoice(22050, 2), MsAdpcmChoice(8000, 1), LawChoice(kWaveFormatALaw, 11025, 1)}) {
        const WaveFormat* f = format.Format();
        SCOPED_TRACE(f->formatTag);
        // Seven seconds against a buffer of three make two full rounds and a shorter one.
        const std::size_t frames = f->samplesPerSec * 7;
        const auto coded = Encode(format, test::Sine(440, f->samplesPerSec, frames, f->channels, 0.5));
        const WaveFormat pcm = PcmOf(f, SampleType::S16);
        auto stream = Open(f, &pcm);
        ASSERT_TRUE(stream);
        // For A-law at 11025 Hz this is 2 * 11025 * 3 = 66150 bytes, which ask for 33075 source
        // bytes; the 77175 coded bytes then go in as 33075, 33075 and 11025.
        const std::uint32_t pcmBytes = pcm.blockAlign * pcm.samplesPerSec * 3;
        std::uint32_t sourceBytes = 0;
        ASSERT_EQ(stream->Size(pcmBytes, SizeOf::Destination, sourceBytes), kAcmOk);
        // Nothing is carried over between calls, so a size that split a block would lose its rest.
        EXPECT_EQ(sourceBytes % f->blockAlign, 0u);
        std::vector<std::uint8_t> buffer(pcmBytes);
        std::size_t decodedBytes = 0;
        for (std::size_t at = 0; at < coded.size(); at += sourceBytes) {
            StreamHeader h;
            h.source = coded.data() + at;
            h.sourceLength = static_cast<std::uint32_t>(std::min<std::size_t>(sourceBytes, coded.size() - at));
            h.destination = buffer.data();
            h.destinationLength = pcmBytes;
            ASSERT_EQ(stream->Convert(h, 0), kAcmOk);
            // The loop moves on by the full piece whatever was used, so bytes left unused would
            // never be offered again.
            EXPECT_EQ(h.sourceLengthUsed, h.sourceLength);
            decodedBytes += h.destinationLengthUsed;
        }
        // With no source, Size(Source) tells what the stream still holds. It must be 0, because no
        // End call comes to fetch it.
        std::uint32_t held = 0;
        ASSERT_EQ(stream->Size(0, SizeOf::Source, held), kAcmOk);
        EXPECT_EQ(held, 0u);
        // Not an exact match: the padding of the last block may add frames.
        EXPECT_GE(decodedBytes, frames * pcm.blockAlign);
        EXPECT_GT(decodedBytes, pcmBytes * 2);  // three blocks, the first two full
    }
}

TEST(CodecStream, ABlockAlignedCallLeavesThePartialBlockUnused) {
    const FormatChoice format = ImaAdpcmChoice(22050, 1);
    const WaveFormat pcm = PcmOf(format.Format(), SampleType::S16);
    auto stream = Open(format.Format(), &pcm);
    ASSERT_TRUE(stream);
    const auto coded = Encode(format, test::Sine(440, 22050, 22050, 1, 0.5));
    std::vector<std::uint8_t> buffer(65536);
    StreamHeader h;
    h.source = coded.data();
    // Two whole blocks and 100 bytes of a third. The buffer is far larger than their output, so
    // only the flag can limit what is used.
    h.sourceLength = 512 * 2 + 100;
    h.destination = buffer.data();
    h.destinationLength = static_cast<std::uint32_t>(buffer.size());
    ASSERT_EQ(stream->Convert(h, kAcmConvertBlockAlign | kAcmConvertStart), kAcmOk);
    EXPECT_EQ(h.sourceLengthUsed, 512u * 2);
    // A mono block of 512 bytes has a 4-byte header holding one sample and 508 bytes of two
    // samples each, 1017 in all. Two blocks of 16-bit samples make 4068 bytes.
    EXPECT_EQ(h.destinationLengthUsed, 1017u * 2 * 2);
}

// --- refusals -----------------------------------------------------------------

// A catalogue record with one field changed.
template <typename Field>
FormatChoice With(FormatChoice choice, Field WaveFormat::*field, std::uint32_t value) {
    // The record is taken by value, so the caller's stays whole and can serve for further cases.
    // The value is narrowed to the width of the field.
    reinterpret_cast<WaveFormat*>(choice.bytes.data())->*field = static_cast<Field>(value);
    return choice;
}

// A catalogue record with one extra byte changed.
FormatChoice WithExtraByte(FormatChoice choice, std::size_t at, std::uint8_t value) {
    // The extra bytes follow the fixed record directly, so index 0 is the low byte of the samples
    // per block in the ADPCM records.
    choice.bytes[sizeof(WaveFormat) + at] = value;
    return choice;
}

struct RefusalCase {
    const char* name;
    FormatChoice format;
    bool decodeRefused;  // also as a source; else only as an encoding target
};

TEST(CodecStream, BrokenRecordsAreRefusedAsBadFormat) {
    using F = WaveFormat;
    const FormatChoice ima = ImaAdpcmChoice(22050, 1);
    const FormatChoice ms = MsAdpcmChoice(22050, 1);
    const FormatChoice alaw = LawChoice(kWaveFormatALaw, 8000, 1);
    const FormatChoice gsm = Gsm610Choice(8000);
    const FormatChoice mp3 = MpegLayer3Choice(44100, 2, 128);
    // Each row breaks one thing in a valid record. A stereo IMA block of 8 bytes is two 4-byte
    // headers without data. Clearing extra byte 0 turns 1017 samples per block into 768, which
    // bars encoding but not decoding. 100000 / 8 stands for 100 kbit/s, which no MP3 table lists,
    // and 320 kbit/s exists only at MPEG-1 rates, not at 22050 Hz.
    const RefusalCase cases[] = {
        {"ima block align 0", With(ima, &F::blockAlign, 0), true},
        {"ima channels 0", With(ima, &F::channels, 0), true},
        {"ima rate 0", With(ima, &F::samplesPerSec, 0), true},
        {"ima no extra", With(ima, &F::extraSize, 0), true},
        {"ima block of a header only", With(ImaAdpcmChoice(22050, 2), &F::blockAlign, 8), true},
        {"ms adpcm short table", With(ms, &F::extraSize, 20), true},
        {"ms adpcm no coefficients", With(ms, &F::extraSize, 2), true},
        {"ms adpcm block align 0", With(ms, &F::blockAlign, 0), true},
        {"alaw block align 0", With(alaw, &F::blockAlign, 0), true},
        {"ulaw channels 0", With(LawChoice(kWaveFormatMuLaw, 8000, 2), &F::channels, 0), true},
        {"gsm no extra", With(gsm, &F::extraSize, 0), true},
        {"gsm block align 64", With(gsm, &F::blockAlign, 64), true},
        {"mp3 short extension", With(mp3, &F::extraSize, 4), true},
        {"mp3 rate 0", With(mp3, &F::samplesPerSec, 0), true},
        {"mp3 rate of no MPEG version", With(mp3, &F::samplesPerSec, 44000), true},
        // Targets the encoders cannot produce.
        {"ima block not a power of two", With(ima, &F::blockAlign, 500), false},
        {"ima samples per block wrong", WithExtraByte(ima, 0, 0), false},
        {"ms adpcm samples per block wrong", WithExtraByte(ms, 0, 0), false},
        {"alaw 16 bits", With(alaw, &F::bitsPerSample, 16), false},
        {"mp3 bitrate of no table", With(mp3, &F::avgBytesPerSec, 100000 / 8), false},
        {"mp3 MPEG-1 bitrate at 22050 Hz", With(MpegLayer3Choice(22050, 2, 64), &F::avgBytesPerSec, 320000 / 8), false},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const WaveFormat* coded = c.format.Format();
        // A rate or channel count of 0 is replaced here, so that the PCM side stays valid and the
        // refusal can only come from the coded record.
        const WaveFormat pcm = MakePcmFormat(coded->samplesPerSec ? coded->samplesPerSec : 22050,
                                             coded->channels ? coded->channels : 1, 16);
        std::unique_ptr<Stream> stream;
        EXPECT_EQ(OpenCodecStream(&pcm, coded, stream), kAcmBadFormat);
        EXPECT_FALSE(stream);
        // Follows the encoding check because it may fill the stream, which has to be empty for the
        // expectation before it.
        EXPECT_EQ(OpenCodecStream(coded, &pcm, stream), c.decodeRefused ? kAcmBadFormat : kAcmOk);
    }
}

TEST(CodecStream, PairsThatNeedAnotherStreamAreNotPossible) {
    const FormatChoice ima = ImaAdpcmChoice(22050, 2);
    const FormatChoice ms = MsAdpcmChoice(22050, 2);
    // Differs from the IMA record in its rate alone, as the next one does in its channels. The
    // records are valid, so the answer is kAcmNotPossible and not kAcmBadFormat.
    const WaveFormat otherRate = MakePcmFormat(44100, 2, 16);
    const WaveFormat otherChannels = MakePcmFormat(22050, 1, 16);
    const WaveFormat twelveChannels = MakePcmFormat(22050, 12, 16);
    std::unique_ptr<Stream> stream;
    EXPECT_EQ(OpenCodecStream(&otherRate, ima.Format(), stream), kAcmNotPossible);
    EXPECT_EQ(OpenCodecStream(&otherChannels, ima.Format(), stream), kAcmNotPossible);
    EXPECT_EQ(OpenCodecStream(ima.Format(), &otherRate, stream), kAcmNotPossible);
    EXPECT_EQ(OpenCodecStream(ima.Format(), ms.Format(), stream), kAcmNotPossible);
    // Rate and channels agree here, so the refusal comes from the number of channels. The
    // temporary record lives until the call has returned.
    EXPECT_EQ(OpenCodecStream(&twelveChannels, LawChoice(kWaveFormatALaw, 22050, 12).Format(), stream),
              kAcmNotPossible);
    WaveFormat unknown = otherRate;
    unknown.formatTag = 0x0160;  // a codec we lack
    EXPECT_EQ(OpenCodecStream(&unknown, &otherRate, stream), kAcmNotPossible);
    // Checked once for the six refusals above: none of them may leave a stream behind.
    EXPECT_FALSE(stream);
}

}  // namespace
}  // namespace kestrov::acm
