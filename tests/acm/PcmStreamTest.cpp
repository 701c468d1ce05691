// PCM to PCM streams: sample conversion at its edges, format recognition,
// exact width changes, channel changes, resampling quality and streaming.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>
#include <unistd.h>

#include "acm/Acm.h"
#include "acm/PcmFormat.h"
#include "tests/acm/Signals.h"
#include "tests/support/Shell.h"

namespace kestrov::acm {
namespace {

using test::FitSine;
using test::Pack;
using test::Unpack;

// Only the tag differs from 32-bit integer PCM: a float sample also takes four bytes, so the frame
// size worked out by MakePcmFormat still holds.
WaveFormat FloatFormat(std::uint32_t rate, std::uint16_t channels) {
    WaveFormat f = MakePcmFormat(rate, channels, 32);
    f.formatTag = kWaveFormatIeeeFloat;
    return f;
}

// Reads one little-endian integer sample and sign-extends it to 64 bits, so tests can compare
// widths by plain value. It is written by hand rather than through the library, which keeps the
// expected values independent of the conversion under test. F32 has no integer reading and gives
// 0.
std::int64_t ReadSample(const std::uint8_t* p, SampleType type) {
    switch (type) {
    case SampleType::U8: return p[0];
    case SampleType::S16: return static_cast<std::int16_t>(p[0] | p[1] << 8);
    case SampleType::S24:
        // The three bytes go to the top of a 32-bit word first, so that the arithmetic shift back
        // copies the sign bit down. FF FF FF becomes 0xFFFFFF00, which is -256, and then -1.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) << 8) >> 8;
    case SampleType::S32:
        // The top byte is widened to unsigned before the shift, because a byte of 0x80 or more
        // moved up 24 places would not fit a signed int.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | p[1] << 8 | p[2] << 16 |
                                         static_cast<std::uint32_t>(p[3]) << 24);
    case SampleType::F32: break;
    }
    return 0;
}

// The inverse of ReadSample: the low bytes of the two's complement value, least significant first.
// A value outside the width is cut and not clipped, so -1 written as S24 gives FF FF FF and
// written as U8 gives 255.
void WriteSample(std::int64_t v, SampleType type, std::uint8_t* p) {
    const auto u = static_cast<std::uint64_t>(v);
    for (int i = 0; i < BytesPerSample(type); ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// Lays the values out back to back with no frame padding; interleaving channels is up to the
// caller's order of values.
std::vector<std::uint8_t> Integers(const std::vector<std::int64_t>& values, SampleType type) {
    std::vector<std::uint8_t> bytes(values.size() * BytesPerSample(type));
    for (std::size_t i = 0; i < values.size(); ++i)
        WriteSample(values[i], type, bytes.data() + i * BytesPerSample(type));
    return bytes;
}

// The integer division drops a trailing partial sample, so a check that depends on exact length
// has to compare the bytes as well.
std::vector<std::int64_t> Samples(const std::vector<std::uint8_t>& bytes, SampleType type) {
    std::vector<std::int64_t> values(bytes.size() / BytesPerSample(type));
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = ReadSample(bytes.data() + i * BytesPerSample(type), type);
    return values;
}

// The check is a non-fatal one, so the test goes on after a refused open and the caller may get a
// null pointer. Look at the result before using it.
std::unique_ptr<Stream> Open(const WaveFormat& from, const WaveFormat& to) {
    std::unique_ptr<Stream> stream;
    EXPECT_EQ(OpenStream(&from, &to, stream), kAcmOk);
    return stream;
}

// Drives a stream the way the format converter does: blocks of `blockBytes`
// with the block-align flag, the start flag first, unused tails handed in
// again; the destination sized by Size unless `destinationBytes` is given.
// Then End calls until one gives less than its destination. Fails the test
// when a call that could progress does not.
struct Driver {
    // Not a multiple of every frame size on purpose of coverage: with 6-byte frames a block holds
    // 2730 whole frames and 4 bytes of the next one.
    std::size_t blockBytes = 16384;
    std::size_t destinationBytes = 0;  // 0: as Size(Source) says
    bool blockAlign = true;
    bool checkSize = true;  // each call gives no more than Size(Source) promised

    // The stream belongs to the caller and keeps its state between calls. With an empty input the
    // first loop is skipped and only the drain runs, which is how a test that feeds the stream
    // itself collects the tail.
    std::vector<std::uint8_t> Run(Stream& stream, const std::vector<std::uint8_t>& input,
                                  std::size_t sourceAlign) const {
        std::vector<std::uint8_t> out, buffer;
        std::size_t at = 0;
        // Cleared after the first Convert call, so the whole input counts as one continuous
        // signal.
        std::uint32_t flags = kAcmConvertStart;
        while (at < input.size()) {
            const auto n = static_cast<std::uint32_t>(std::min(blockBytes, input.size() - at));
            std::uint32_t promised = 0;
            EXPECT_EQ(stream.Size(n, SizeOf::Source, promised), kAcmOk);
            // Refilled on every round because the promised size changes with the block. The header
            // must take its pointer after this line, since assign may move the storage.
            buffer.assign(destinationBytes ? destinationBytes : promised, 0);
            StreamHeader h;
            h.source = input.data() + at;
            h.sourceLength = n;
            h.destination = buffer.data();
            h.destinationLength = static_cast<std::uint32_t>(buffer.size());
            EXPECT_EQ(stream.Convert(h, flags | (blockAlign ? kAcmConvertBlockAlign : 0u)), kAcmOk);
            flags = 0;
            if (checkSize) {
                // Size is asked just before the Convert call, so the promise has to cover output
                // already held by the stream as well as what this block adds.
                EXPECT_LE(h.destinationLengthUsed, promised);
            }
            out.insert(out.end(), buffer.begin(), buffer.begin() + h.destinationLengthUsed);
            // Advances by what the stream took and not by what was offered, so an untaken tail
            // leads the next block. With 16384 bytes offered and 6-byte frames, 16380 taken would
            // put the 4 spare bytes first next time.
            at += h.sourceLengthUsed;
            // A call that gives output without taking input still counts as progress, since it
            // empties the stream a little. Only when both counts are zero would the same call
            // repeat for ever, so the loop has to stop here.
            if (h.sourceLengthUsed == 0 && h.destinationLengthUsed == 0) {
                // Only a trailing partial frame may be left untaken.
                EXPECT_LT(input.size() - at, sourceAlign) << "no progress at byte " << at;
                break;
            }
        }
        // The end of the input is not the end of the output: the stream may still hold samples,
        // and one End call hands over no more than fits its destination.
        for (int calls = 0;; ++calls) {
            std::uint32_t promised = 0;
            EXPECT_EQ(stream.Size(0, SizeOf::Source, promised), kAcmOk);
            // At least one byte, even when nothing is promised. With an empty destination the used
            // count 0 would not be less than the length 0, so the stop condition below could not
            // be met.
            buffer.assign(destinationBytes ? destinationBytes : std::max<std::uint32_t>(promised, 1), 0);
            StreamHeader h;
            h.destination = buffer.data();
            h.destinationLength = static_cast<std::uint32_t>(buffer.size());
            EXPECT_EQ(stream.Convert(h, kAcmConvertEnd), kAcmOk);
            if (checkSize) {
                EXPECT_LE(h.destinationLengthUsed, promised);
            }
            out.insert(out.end(), buffer.begin(), buffer.begin() + h.destinationLengthUsed);
            // A completely filled destination may mean there is more, so it costs one further
            // call. A partly filled or untouched one means the stream has run dry.
            if (h.destinationLengthUsed < h.destinationLength) break;
            // Turns an endless drain into a test failure instead of a hang. The limit leaves room
            // for destinations of a single byte, which need one call for each byte left.
            if (calls > 1000000) {
                ADD_FAILURE() << "the drain does not end";
                break;
            }
        }
        return out;
    }
};

// Each conversion opens its own stream, so no filter state or held output passes from one to the
// next. A refused open gives an empty result, which then fails the caller's comparison instead of
// crashing.
std::vector<std::uint8_t> ConvertAll(const WaveFormat& from, const WaveFormat& to,
                                     const std::vector<std::uint8_t>& input, Driver driver = {}) {
    auto stream = Open(from, to);
    if (!stream) return {};
    return driver.Run(*stream, input, from.blockAlign);
}

// Float at both ends keeps integer rounding of the input and the output out of the figures, so the
// residuals measured by the resampler tests come from the conversion. Samples are interleaved when
// there is more than one channel.
std::vector<float> ConvertFloat(std::uint32_t fromRate, std::uint32_t toRate, int channels,
                                const std::vector<float>& input) {
    const auto ch = static_cast<std::uint16_t>(channels);
    return Unpack(ConvertAll(FloatFormat(fromRate, ch), FloatFormat(toRate, ch), Pack(input, SampleType::F32)),
                  SampleType::F32);
}

// --- sample conversion ----------------------------------------------------

TEST(SampleConversion, FromFloatRoundsToNearestAndClipsAtEachWidth) {
    // The inputs sit just to either side of a rounding step. For U8, 0.51 / 128 scales to 0.51,
    // rounds to 1 and lands on 129, while 0.49 / 128 rounds to 0 and stays at the midpoint 128.
    struct Case {
        SampleType type;
        float in;
        std::int64_t expected;
    };
    // Full scale is the size of the most negative value, so -1.0 is exact at each width, while 1.0
    // falls one step past the top and has to clip: 32768 becomes 32767. As doubles they keep the
    // quotients precise until the cast to float.
    const double s16 = 32768.0, s24 = 8388608.0, s32 = 2147483648.0;
    const Case cases[] = {
        {SampleType::U8, -1.0f, 0},
        {SampleType::U8, 0.0f, 128},
        {SampleType::U8, 127.0f / 128, 255},
        {SampleType::U8, 1.0f, 255},
        {SampleType::U8, 0.49f / 128, 128},
        {SampleType::U8, 0.51f / 128, 129},
        {SampleType::U8, -0.51f / 128, 127},
        {SampleType::U8, -3.0f, 0},
        {SampleType::S16, -1.0f, -32768},
        {SampleType::S16, 1.0f, 32767},
        {SampleType::S16, static_cast<float>(32767 / s16), 32767},
        {SampleType::S16, static_cast<float>(0.49 / s16), 0},
        {SampleType::S16, static_cast<float>(0.51 / s16), 1},
        {SampleType::S16, static_cast<float>(-0.51 / s16), -1},
        {SampleType::S16, static_cast<float>(32766.51 / s16), 32767},
        {SampleType::S16, 1.5f, 32767},
        {SampleType::S16, -1.5f, -32768},
        {SampleType::S16, std::numeric_limits<float>::infinity(), 32767},
        {SampleType::S16, std::numeric_limits<float>::quiet_NaN(), 0},
        {SampleType::S24, -1.0f, -8388608},
        {SampleType::S24, 1.0f, 8388607},
        {SampleType::S24, static_cast<float>(0.49 / s24), 0},
        {SampleType::S24, static_cast<float>(0.51 / s24), 1},
        {SampleType::S24, static_cast<float>(-100.7 / s24), -101},
        {SampleType::S24, 2.0f, 8388607},
        {SampleType::S32, -1.0f, std::numeric_limits<std::int32_t>::min()},
        {SampleType::S32, 1.0f, std::numeric_limits<std::int32_t>::max()},
        {SampleType::S32, static_cast<float>(0.49 / s32), 0},
        {SampleType::S32, static_cast<float>(0.51 / s32), 1},
        {SampleType::S32, static_cast<float>(-0.51 / s32), -1},
        {SampleType::S32, 0.5f, 1 << 30},
        {SampleType::S32, -4.0f, std::numeric_limits<std::int32_t>::min()},
    };
    for (const Case& c : cases) {
        std::uint8_t bytes[4] = {};
        // The four bytes hold the widest sample type, and narrower types leave the rest untouched.
        FromFloat(&c.in, 1, c.type, bytes);
        EXPECT_EQ(ReadSample(bytes, c.type), c.expected) << "type " << static_cast<int>(c.type) << " in " << c.in;
    }
}

TEST(SampleConversion, ToFloatScalesByTheNegativeFullScale) {
    // Every expected value is exactly representable in a float, which is why the test can demand
    // equality. 8388607 / 8388608 needs 23 significant bits and fits, and the S32 inputs are
    // powers of two.
    struct Case {
        SampleType type;
        std::int64_t in;
        float expected;
    };
    const Case cases[] = {
        {SampleType::U8, 0, -1.0f},
        {SampleType::U8, 128, 0.0f},
        {SampleType::U8, 255, 127.0f / 128},
        {SampleType::S16, -32768, -1.0f},
        {SampleType::S16, 32767, 32767.0f / 32768},
        {SampleType::S16, -1, -1.0f / 32768},
        {SampleType::S24, -8388608, -1.0f},
        {SampleType::S24, 8388607, 8388607.0f / 8388608},
        {SampleType::S24, -1, -1.0f / 8388608},
        {SampleType::S32, std::numeric_limits<std::int32_t>::min(), -1.0f},
        {SampleType::S32, 1 << 30, 0.5f},
        {SampleType::S32, -256, -256.0f / 2147483648.0f},
    };
    for (const Case& c : cases) {
        std::uint8_t bytes[4] = {};
        WriteSample(c.in, c.type, bytes);
        // Starts well outside the range of the expected values, so a conversion that writes
        // nothing is caught.
        float out = 99.0f;
        ToFloat(bytes, c.type, 1, &out);
        EXPECT_EQ(out, c.expected) << "type " << static_cast<int>(c.type) << " in " << c.in;
    }
}

// Values beyond full scale must survive in float, since clipping belongs to the step into an
// integer width. The three numbers are exact in binary, so equality is a fair test.
TEST(SampleConversion, FloatSamplesPassUnclipped) {
    const std::vector<float> in = {-2.5f, 0.25f, 1.75f};
    EXPECT_EQ(Unpack(Pack(in, SampleType::F32), SampleType::F32), in);
}

// --- format recognition ---------------------------------------------------

// A record with room for its extension, as the chosen-format buffer holds it.
struct Record {
    // Zeroed, so extension bytes that a case does not set read as 0, among them the upper three
    // bytes of the channel mask.
    std::array<std::uint8_t, kWaveFormatBufferSize> bytes{};
    // The pointer looks into this record's own bytes, so it is valid only as long as the record
    // is, and changes through either are seen by both.
    WaveFormat* format() { return reinterpret_cast<WaveFormat*>(bytes.data()); }

    // Copies the fixed header alone; whatever extraSize claims, the bytes behind it stay zero
    // unless the caller fills them in.
    static Record Of(const WaveFormat& f) {
        Record r;
        std::memcpy(r.bytes.data(), &f, sizeof f);
        return r;
    }
    // EXTENSIBLE with the given container bits, valid bits and sub-format tag.
    static Record Extensible(std::uint16_t bits, std::uint16_t validBits, std::uint32_t subTag,
                             std::uint16_t extraSize = 22) {
        // The frame size follows from the container width: 20 valid bits in a 24-bit container
        // still take three bytes per sample, which is why that case expects S24.
        WaveFormat f = MakePcmFormat(48000, 2, bits);
        f.formatTag = kWaveFormatExtensible;
        f.extraSize = extraSize;
        Record r = Of(f);
        // The extension starts directly after the header: valid bits at offset 0, the channel mask
        // at 2 and the sub-format GUID at 6. With its 16 bytes that makes 22, the default
        // extraSize.
        std::uint8_t* e = r.bytes.data() + sizeof(WaveFormat);
        e[0] = static_cast<std::uint8_t>(validBits);
        e[1] = static_cast<std::uint8_t>(validBits >> 8);
        e[2] = 0x03;  // front left and right
        const std::uint8_t guid[16] = {0,    0,    0,    0,    0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        std::memcpy(e + 6, guid, 16);
        // The tag goes into the first four GUID bytes, least significant first. The other twelve
        // stay fixed, so a record is recognised by the whole GUID and not by its tag alone.
        for (int i = 0; i < 4; ++i) e[6 + i] = static_cast<std::uint8_t>(subTag >> (8 * i));
        return r;
    }
};

TEST(DescribePcm, AcceptsTheLinearLayoutsAndRejectsInconsistentRecords) {
    // Takes the format by value, so each case changes a copy and a base such as cd stays intact
    // for the next one.
    auto with = [](WaveFormat f, auto change) {
        change(f);
        return Record::Of(f);
    };
    // Two channels of two bytes make a frame of 4. The block align cases turn on that number: 8 is
    // padding and accepted, while 3 cannot hold a frame and is refused.
    const WaveFormat cd = MakePcmFormat(44100, 2, 16);
    struct Case {
        const char* what;
        Record record;
        bool accepted;
        SampleType type;
    };
    Case cases[] = {
        {"PCM 8", Record::Of(MakePcmFormat(8000, 1, 8)), true, SampleType::U8},
        {"PCM 16", Record::Of(cd), true, SampleType::S16},
        {"PCM 24", Record::Of(MakePcmFormat(96000, 2, 24)), true, SampleType::S24},
        {"PCM 32", Record::Of(MakePcmFormat(48000, 6, 32)), true, SampleType::S32},
        {"float 32", Record::Of(FloatFormat(48000, 2)), true, SampleType::F32},
        {"padded frames", with(cd, [](WaveFormat& f) { f.blockAlign = 8; }), true, SampleType::S16},
        {"float 64",
         with(FloatFormat(48000, 2),
              [](WaveFormat& f) {
                  // The frame size is raised to two channels of eight bytes along with the width,
                  // so a frame that is too short cannot be the reason for the refusal.
                  f.bitsPerSample = 64;
                  f.blockAlign = 16;
              }),
         false,
         {}},
        {"PCM 12", with(cd, [](WaveFormat& f) { f.bitsPerSample = 12; }), false, {}},
        {"PCM 0 bits", with(cd, [](WaveFormat& f) { f.bitsPerSample = 0; }), false, {}},
        {"no channels", with(cd, [](WaveFormat& f) { f.channels = 0; }), false, {}},
        {"no rate", with(cd, [](WaveFormat& f) { f.samplesPerSec = 0; }), false, {}},
        {"short block align", with(cd, [](WaveFormat& f) { f.blockAlign = 3; }), false, {}},
        {"zero block align", with(cd, [](WaveFormat& f) { f.blockAlign = 0; }), false, {}},
        {"codec tag", with(cd, [](WaveFormat& f) { f.formatTag = kWaveFormatImaAdpcm; }), false, {}},
        {"extensible PCM 24", Record::Extensible(24, 24, kWaveFormatPcm), true, SampleType::S24},
        {"extensible 20 valid in 24", Record::Extensible(24, 20, kWaveFormatPcm), true, SampleType::S24},
        {"extensible 24 valid in 32", Record::Extensible(32, 24, kWaveFormatPcm), true, SampleType::S32},
        {"extensible float", Record::Extensible(32, 32, kWaveFormatIeeeFloat), true, SampleType::F32},
        {"extensible, extra beyond the extension", Record::Extensible(16, 16, kWaveFormatPcm, 5000), true,
         SampleType::S16},
        {"extensible, short extension", Record::Extensible(16, 16, kWaveFormatPcm, 21), false, {}},
        {"extensible, no extension", Record::Extensible(16, 16, kWaveFormatPcm, 0), false, {}},
        {"extensible, other sub-format", Record::Extensible(16, 16, kWaveFormatMpegLayer3), false, {}},
        {"extensible float 16", Record::Extensible(16, 16, kWaveFormatIeeeFloat), false, {}},
    };
    // A foreign GUID whose first bytes say PCM.
    Case foreign{"extensible, foreign GUID", Record::Extensible(16, 16, kWaveFormatPcm), false, {}};
    // Flips the last byte of the GUID and leaves the tag in front as PCM, so a reader that looked
    // only at the tag would wrongly accept it.
    foreign.record.bytes[sizeof(WaveFormat) + 6 + 15] ^= 0xFF;

    auto check = [](Case& c) {
        PcmLayout layout;
        const bool accepted = DescribePcm(c.record.format(), layout);
        EXPECT_EQ(accepted, c.accepted) << c.what;
        // The layout is compared only where acceptance was both expected and given. After a
        // refusal the test asks nothing of its contents.
        if (accepted && c.accepted) {
            EXPECT_EQ(layout.type, c.type) << c.what;
            EXPECT_EQ(layout.channels, c.record.format()->channels) << c.what;
            // Rate, channels and block align must be carried over from the record as they stand,
            // so padded frames report 8 and not the 4 that the samples need.
            EXPECT_EQ(layout.rate, c.record.format()->samplesPerSec) << c.what;
            EXPECT_EQ(layout.blockAlign, c.record.format()->blockAlign) << c.what;
            EXPECT_EQ(layout.bytesPerSample, BytesPerSample(c.type)) << c.what;
        }
    };
    for (Case& c : cases) check(c);
    check(foreign);
    PcmLayout layout;
    // A missing record is an ordinary refusal, and the OpenStream tests rely on the same for
    // either side of a pair.
    EXPECT_FALSE(DescribePcm(nullptr, layout));
}

// --- opening ----------------------------------------------------------------

TEST(OpenStream, PcmToPcmOpensForEveryRateChannelAndWidth) {
    // The channel count steps through 1, 3 and 6: one doubles to 2 and gets the extra 1, three
    // doubles to 6, and 12 ends the loop.
    const std::uint32_t rates[] = {8000, 11025, 22050, 44100, 48000, 96000, 192000};
    const std::uint16_t bits[] = {8, 16, 24, 32};
    for (std::uint32_t from : rates)
        for (std::uint32_t to : rates)
            for (std::uint16_t channels = 1; channels <= 8;
                 channels = static_cast<std::uint16_t>(channels * 2 + (channels == 1))) {
                // The sum of the rates picks the source width, so the widths mix with the rates
                // without another loop. 11025 + 22050 leaves 3 when divided by 4 and selects 32
                // bits.
                const WaveFormat a = MakePcmFormat(from, channels, bits[(from + to) % 4]);
                // A target rate of 8000 is not a multiple of 3 and becomes stereo PCM, while one
                // such as 44100 is and becomes mono float. The pairs therefore change the channel
                // count and the sample type along with the rate.
                const WaveFormat b = (to % 3) ? MakePcmFormat(to, 2, bits[to % 4]) : FloatFormat(to, 1);
                std::unique_ptr<Stream> stream;
                EXPECT_EQ(OpenStream(&a, &b, stream), kAcmOk) << from << " to " << to << ", " << channels;
                EXPECT_TRUE(stream);
            }
}

TEST(OpenStream, RefusesMissingAndMalformedRecords) {
    const WaveFormat good = MakePcmFormat(44100, 2, 16);
    WaveFormat twelveBits = good;
    twelveBits.bitsPerSample = 12;
    WaveFormat noChannels = good;
    noChannels.channels = 0;
    WaveFormat noRate = good;
    noRate.samplesPerSec = 0;
    std::unique_ptr<Stream> stream;
    EXPECT_EQ(OpenStream(nullptr, &good, stream), kAcmBadFormat);
    EXPECT_EQ(OpenStream(&good, nullptr, stream), kAcmBadFormat);
    // Each bad record is tried on both sides against a good one, so a check made on the source
    // alone would be noticed. The pointer starts out empty and must still be empty after each
    // refusal.
    for (const WaveFormat* bad : {&twelveBits, &noChannels, &noRate}) {
        EXPECT_EQ(OpenStream(bad, &good, stream), kAcmBadFormat);
        EXPECT_EQ(OpenStream(&good, bad, stream), kAcmBadFormat);
        EXPECT_FALSE(stream);
    }
}

TEST(OpenStream, ACodecStreamThatWouldChangeTheRateIsRefused) {
    // IMA ADPCM 22,050 Hz mono, 512-byte blocks of 1017 samples.
    std::array<std::uint8_t, sizeof(WaveFormat) + 2> ima{};
    // The numbers agree with one another: a 512-byte mono block has a 4-byte header carrying one
    // sample and 508 bytes of two samples each, so 1017. The byte rate is 22050 * 512 / 1017, cut
    // to 11100.
    WaveFormat f{kWaveFormatImaAdpcm, 1, 22050, 11100, 512, 4, 2};
    std::memcpy(ima.data(), &f, sizeof f);
    // The samples per block follow the header as a 16-bit little-endian value, which is what the
    // extraSize of 2 announces.
    ima[sizeof f] = 1017 & 0xFF;
    ima[sizeof f + 1] = 1017 >> 8;
    const WaveFormat pcm = MakePcmFormat(44100, 2, 16);
    std::unique_ptr<Stream> stream;
    // Both records are well formed, so the expected answer is kAcmNotPossible and not the
    // kAcmBadFormat given for malformed ones.
    EXPECT_EQ(OpenStream(reinterpret_cast<const WaveFormat*>(ima.data()), &pcm, stream), kAcmNotPossible);
    EXPECT_FALSE(stream);
}

// --- width and channels -----------------------------------------------------

// Noise over the whole range plus both extremes, 16-bit stereo.
std::vector<std::int64_t> Extremes(SampleType type, std::size_t count) {
    // Derives the range from the sample width, so one generator serves each integer type: S24 runs
    // from -8388608 to 8388607, and U8 from 0 to 255 because it is unsigned.
    const int bits = 8 * BytesPerSample(type);
    const std::int64_t low = type == SampleType::U8 ? 0 : -(std::int64_t{1} << (bits - 1));
    const std::int64_t high = type == SampleType::U8 ? 255 : (std::int64_t{1} << (bits - 1)) - 1;
    // The edges come first so that any count above seven includes them. For U8 the -1 lies outside
    // the range, but WriteSample keeps its low byte and it becomes 255.
    std::vector<std::int64_t> v = {low, high, low + 1, high - 1, 0, -1, 1};
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    std::uint64_t state = 12345;
    while (v.size() < count) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        // The lowest 11 bits are dropped because in a generator that wraps at a power of two the
        // low bits repeat after short periods. The remainder then maps the rest onto the range,
        // 256 steps for U8.
        v.push_back(low + static_cast<std::int64_t>((state >> 11) % static_cast<std::uint64_t>(high - low + 1)));
    }
    return v;
}

TEST(PcmStream, WidthRoundTripsAreBitExact) {
    struct Case {
        std::uint16_t bits;
        std::uint16_t via;  // 0: 32-bit float
    };
    // Each intermediate format can hold every value of the outer one. That includes 24-bit through
    // float, whose 24-bit significand is just enough; a pair that narrows first could not come
    // back exact.
    const Case cases[] = {{16, 24}, {16, 32}, {8, 16}, {8, 24}, {24, 32}, {16, 0}, {24, 0}, {8, 0}};
    // Only the outer width passes through here, and that is 8, 16 or 24 in the cases above, so the
    // last branch stands for 24.
    const auto typeOf = [](std::uint16_t bits) {
        return bits == 8 ? SampleType::U8 : bits == 16 ? SampleType::S16 : SampleType::S24;
    };
    for (const Case& c : cases) {
        const WaveFormat outer = MakePcmFormat(44100, 2, c.bits);
        const WaveFormat inner = c.via ? MakePcmFormat(44100, 2, c.via) : FloatFormat(44100, 2);
        const auto original = Integers(Extremes(typeOf(c.bits), 20000), typeOf(c.bits));
        const auto wide = ConvertAll(outer, inner, original);
        // With equal rates the frame count must not change. 20000 16-bit samples are 40000 bytes
        // or 10000 stereo frames, which make 60000 bytes at 24 bits. It is fatal, as a round trip
        // from a wrong length would tell nothing more.
        ASSERT_EQ(wide.size(), original.size() / outer.blockAlign * inner.blockAlign);
        EXPECT_EQ(ConvertAll(inner, outer, wide), original) << c.bits << " via " << c.via;
    }
    // Widening puts the sample in the top bits.
    const auto wide = ConvertAll(MakePcmFormat(8000, 1, 16), MakePcmFormat(8000, 1, 24),
                                 Integers({-32768, 32767, -1, 1}, SampleType::S16));
    // Widening multiplies by 256 and leaves the new low byte at zero, so 32767 becomes 8388352 and
    // not the 24-bit maximum.
    EXPECT_EQ(Samples(wide, SampleType::S24), (std::vector<std::int64_t>{-8388608, 8388352, -256, 256}));
}

TEST(PcmStream, NarrowingRoundsToNearestWithTiesToEvenAndClips) {
    // One 16-bit step is 256 here. 0x80 is half a step and goes to the even 0, 0x81 is just above
    // half and gives 1, and 0x180 is one and a half and goes to 2. 0x7FFFFF rounds up to 32768 and
    // has to clip.
    const std::vector<std::int64_t> in = {0x80, 0x81, 0x7F, 0x180, -0x80, -0x81, 0x7FFFFF, -0x800000};
    const std::vector<std::int64_t> expected = {0, 1, 0, 2, 0, -1, 32767, -32768};
    const auto out = ConvertAll(MakePcmFormat(8000, 1, 24), MakePcmFormat(8000, 1, 16), Integers(in, SampleType::S24));
    EXPECT_EQ(Samples(out, SampleType::S16), expected);

    // The integer path narrows exactly as the float conversion does.
    const auto noise = Integers(Extremes(SampleType::S24, 30000), SampleType::S24);
    const auto viaStream = ConvertAll(MakePcmFormat(48000, 2, 24), MakePcmFormat(48000, 2, 16), noise);
    // A 24-bit sample passes through float without loss, so both routes start from the same value
    // and must agree in every byte, ties and clipped peaks included.
    EXPECT_EQ(viaStream, Pack(Unpack(noise, SampleType::S24), SampleType::S16));
}

TEST(PcmStream, ChannelChanges) {
    struct Case {
        const char* what;
        std::uint16_t from, to;
        std::vector<std::int64_t> in, expected;
    };
    // The down-mix figures can be followed by hand. For the left of six, (30 + 0.707 * 60 + 0.707
    // * 90) / 2.414 is 56.4, giving 56. For three to one, (4 + 0.707 * (1 + 2)) / 2.414 is 2.54,
    // giving 3. Dividing by the sum of the weights keeps a full-scale input from overflowing.
    const Case cases[] = {
        {"mono to stereo duplicates", 1, 2, {5, -32768, 32767}, {5, 5, -32768, -32768, 32767, 32767}},
        {"stereo to mono averages, ties to even",
         2,
         1,
         {100, 201, -3, 0, 32767, 32767, -32768, 32767, 7, 8},
         {150, -2, 32767, 0, 8}},
        // 5.1: fronts at 1, centre and surrounds at -3 dB, LFE left out, rows scaled by 1 / 2.414.
        {"six to stereo by the standard down-mix", 6, 2, {30, 1, 60, 2, 90, 6}, {56, 20}},
        // Nine without a mask are the first nine WAVE speakers (FL FR FC LFE BL BR FLC FRC BC):
        // FLC whole, the centres and backs at -3 dB, BC at -6 dB, rows scaled by 1 / 3.914.
        {"nine without a mask to stereo by the standard down-mix", 9, 2, {10, 1, 20, 2, 30, 3, 40, 4, 50}, {28, 12}},
        {"twenty, past the named speakers, to stereo averages alternate channels",
         20,
         2,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
         {10, 11}},
        {"stereo to six repeats in turn", 2, 6, {1, 2}, {1, 2, 1, 2, 1, 2}},
        // Three without a mask are L R C: the centre whole, the fronts at -3 dB, scaled by 1 / 2.414.
        {"three to one", 3, 1, {1, 2, 4}, {3}},
    };
    // The rate is the same on both sides, so no filter touches the samples and the channel mapping
    // can be checked exactly.
    for (const Case& c : cases) {
        const auto out = ConvertAll(MakePcmFormat(44100, c.from, 16), MakePcmFormat(44100, c.to, 16),
                                    Integers(c.in, SampleType::S16));
        EXPECT_EQ(Samples(out, SampleType::S16), c.expected) << c.what;
    }
    // With a rate change too: a mono tone comes out the same on both channels.
    const auto tone = Pack(test::Sine(440, 22050, 4000, 1, 0.5), SampleType::S16);
    const auto out =
        Samples(ConvertAll(MakePcmFormat(22050, 1, 16), MakePcmFormat(44100, 2, 16), tone), SampleType::S16);
    // Doubling the rate of 4000 mono frames gives about 16000 interleaved samples. Without this
    // check an empty output would pass the loop below, which then also reads pairs.
    ASSERT_GT(out.size(), 7000u);
    for (std::size_t i = 0; i < out.size(); i += 2) ASSERT_EQ(out[i], out[i + 1]) << i;
}

TEST(PcmStream, PaddedFramesKeepTheirSamples) {
    WaveFormat padded = MakePcmFormat(8000, 2, 16);
    padded.blockAlign = 6;  // two bytes of padding after each frame
    const std::vector<std::uint8_t> in = {1, 0, 2, 0, 0xEE, 0xEE, 3, 0, 4, 0, 0xEE, 0xEE};
    const auto out = ConvertAll(padded, MakePcmFormat(8000, 2, 16), in);
    // The 0xEE bytes must not show up as samples: the reader has to step by blockAlign and not by
    // the size of the samples in a frame.
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 0, 2, 0, 3, 0, 4, 0}));
    // In the other direction the padding is written as zeros, so no stale bytes from the caller's
    // buffer or from elsewhere reach the output.
    EXPECT_EQ(ConvertAll(MakePcmFormat(8000, 2, 16), padded, out),
              (std::vector<std::uint8_t>{1, 0, 2, 0, 0, 0, 3, 0, 4, 0, 0, 0}));
}

// --- resampling quality -----------------------------------------------------

// Frames at each end of a resampled signal left out of measurements: the
// filter's run-in and run-out.
constexpr std::size_t kEdge = 4096;

TEST(Resampler, KeepsTheLevelOfA1kHzSine) {
    const std::pair<std::uint32_t, std::uint32_t> pairs[] = {{44100, 48000}, {48000, 44100}, {96000, 44100},
                                                             {8000, 44100},  {44100, 8000},  {192000, 48000}};
    const double amplitude = 0.5;
    for (const auto& [from, to] : pairs) {
        // Two seconds of signal, so that enough is left after both ends are cut. The shortest
        // result, at 8000 Hz, has about 16000 frames against the 12288 required below.
        const auto in = test::Sine(1000, from, from * 2, 2, amplitude);
        const auto out = ConvertFloat(from, to, 2, in);
        const std::size_t frames = out.size() / 2;
        ASSERT_GT(frames, 3 * kEdge);
        // Fits the second channel of the stereo output, counting from 0, with the known frequency
        // at the target rate. The window starts after the run-in and ends before the run-out.
        const auto fit = FitSine(out, 2, 1, kEdge, frames - 2 * kEdge, 1000, to);
        const double deviation = fit.AmplitudeDb() - test::ToDb(amplitude);
        const double residual = fit.ResidualDb();
        std::printf("[ level    ] %6u -> %6u Hz: 1 kHz level %+.5f dB, residual %.1f dBFS\n", from, to, deviation,
                    residual);
        EXPECT_LT(std::abs(deviation), 0.1) << from << " to " << to;
        // The residual is what remains once the fitted sine is taken away, so it gathers noise,
        // distortion and aliases alike. The level check alone would miss them.
        EXPECT_LT(residual, -90.0) << from << " to " << to;
    }
}

TEST(Resampler, RemovesWhatLiesAboveTheTargetNyquist) {
    struct Case {
        std::uint32_t from, to;
        double low, high;  // a sine at low, or a sweep from low to high
    };
    // The sweeps begin just above half the target rate, 22100 against 22050 or 4050 against 4000,
    // and run up to half the source rate. Anything that gets through would fold back into the
    // audible band, as 23000 Hz would to 21100.
    const Case cases[] = {
        {48000, 44100, 23000, 23000}, {48000, 44100, 22100, 24000},  {96000, 44100, 22100, 48000},
        {44100, 8000, 4050, 22050},   {192000, 48000, 24100, 96000},
    };
    for (const Case& c : cases) {
        const std::size_t frames = c.from * 2;
        const auto in = c.low == c.high ? test::Sine(c.low, c.from, frames, 1, 0.9)
                                        : test::Sweep(c.low, c.high, c.from, frames, 1, 0.9);
        const auto out = ConvertFloat(c.from, c.to, 1, in);
        ASSERT_GT(out.size(), 3 * kEdge);
        // No fit is needed, since nothing of the input belongs in the output and whatever is left
        // counts as alias. The output is mono, so the sample count is also the frame count.
        const double level = test::RmsDb(out.data() + kEdge, out.size() - 2 * kEdge);
        std::printf("[ aliasing ] %6u -> %6u Hz, %s %.0f..%.0f Hz at -0.9 dBFS: %.1f dBFS left\n", c.from, c.to,
                    c.low == c.high ? "sine " : "sweep", c.low, c.high, level);
        EXPECT_LT(level, -90.0) << c.from << " to " << c.to << " at " << c.low;
    }
}

TEST(Resampler, InBandSineLeavesNoResidual) {
    // A high in-band tone is where imaging and aliasing of the filter show.
    const double freqs[] = {1000, 9000, 19000};
    for (double freq : freqs) {
        const auto in = test::Sine(freq, 48000, 96000, 1, 0.9);
        const auto out = ConvertFloat(48000, 44100, 1, in);
        // 19000 Hz is still below half the target rate of 22050, so the tone must come through at
        // its full level while its images are held down.
        const auto fit = FitSine(out, 1, 0, kEdge, out.size() - 2 * kEdge, freq, 44100);
        std::printf("[ residual ]  48000 ->  44100 Hz, %5.0f Hz: level %+.5f dB, residual %.1f dBFS\n", freq,
                    fit.AmplitudeDb() - test::ToDb(0.9), fit.ResidualDb());
        EXPECT_LT(std::abs(fit.AmplitudeDb() - test::ToDb(0.9)), 0.1) << freq;
        EXPECT_LT(fit.ResidualDb(), -90.0) << freq;
    }
}

// --- streaming ----------------------------------------------------------------

struct StreamingCase {
    const char* what;
    WaveFormat from, to;
};

// GoogleTest finds this overload through the argument's namespace and prints the description in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const StreamingCase& c, std::ostream* out) {
    *out << c.what;
}

class Streaming : public testing::TestWithParam<StreamingCase> {
protected:
    std::vector<std::uint8_t> Input() const {
        const WaveFormat& f = GetParam().from;
        // Half a second plus an odd 17 frames, so the input does not end on a round block
        // boundary. At 48000 Hz that is 24017 frames, or 144102 bytes of 24-bit stereo.
        const std::size_t frames = f.samplesPerSec / 2 + 17;
        const SampleType type = f.formatTag == kWaveFormatIeeeFloat ? SampleType::F32
            : f.bitsPerSample == 24                                 ? SampleType::S24
                                                                    : SampleType::S16;
        auto signal = test::Noise(frames, f.channels, 0.4);
        // Made with the same frame and channel counts as the noise, because the loop below adds
        // the two vectors element by element and takes its bound from the noise alone.
        const auto tone = test::Sine(997, f.samplesPerSec, frames, f.channels, 0.4);
        for (std::size_t i = 0; i < signal.size(); ++i) signal[i] += tone[i];
        return Pack(signal, type);
    }
    std::vector<std::uint8_t> Reference(const std::vector<std::uint8_t>& input) const {
        Driver whole;
        // Offers the entire input as a single block. The result is the yardstick for the other
        // block sizes, so these tests show that cutting the input changes nothing, not that the
        // sound itself is right.
        whole.blockBytes = input.size();
        return ConvertAll(GetParam().from, GetParam().to, input, whole);
    }
};

TEST_P(Streaming, OddBlocksGiveTheSameOutputAsOneBlock) {
    const auto& c = GetParam();
    const auto input = Input();
    const auto reference = Reference(input);

    // Length after the drain follows the rate ratio.
    const double inFrames = static_cast<double>(input.size() / c.from.blockAlign);
    const double outFrames = static_cast<double>(reference.size() / c.to.blockAlign);
    EXPECT_EQ(reference.size() % c.to.blockAlign, 0u);
    // Two frames of leeway cover rounding at a rate ratio that does not come out even: 24017
    // frames at 48000 Hz correspond to 22065.6 at 44100.
    EXPECT_NEAR(outFrames, inFrames * c.to.samplesPerSec / c.from.samplesPerSec, 2.0);

    // Blocks of 1 to 32 frames, in turn, each its own Convert call.
    auto stream = Open(c.from, c.to);
    ASSERT_TRUE(stream);
    std::vector<std::uint8_t> out, buffer;
    std::size_t at = 0;
    for (std::size_t k = 0; at < input.size(); ++k) {
        // Sizes run 1, 2, up to 32 frames and start over. The input holds whole frames, so the
        // shortened last block is whole too.
        const std::size_t n = std::min<std::size_t>((k % 32 + 1) * c.from.blockAlign, input.size() - at);
        std::uint32_t capacity = 0;
        ASSERT_EQ(stream->Size(static_cast<std::uint32_t>(n), SizeOf::Source, capacity), kAcmOk);
        buffer.assign(capacity, 0);
        StreamHeader h{input.data() + at, static_cast<std::uint32_t>(n), 0, buffer.data(), capacity, 0};
        ASSERT_EQ(stream->Convert(h, kAcmConvertBlockAlign | (k == 0 ? kAcmConvertStart : 0u)), kAcmOk);
        // Whole frames and a destination as large as Size asked for leave no reason to refuse
        // anything, so here, unlike in Driver, each block must be taken completely.
        ASSERT_EQ(h.sourceLengthUsed, n);
        out.insert(out.end(), buffer.begin(), buffer.begin() + h.destinationLengthUsed);
        at += n;
    }
    Driver drainOnly;
    // Empty input and no start flag: this continues the same stream and only fetches what it still
    // holds.
    const auto tail = drainOnly.Run(*stream, {}, c.from.blockAlign);
    out.insert(out.end(), tail.begin(), tail.end());
    EXPECT_EQ(out, reference) << "frame blocks";

    // The converter's 16384-byte blocks, which end in a partial frame.
    EXPECT_EQ(ConvertAll(c.from, c.to, input), reference) << "16384-byte blocks";

    // Without the block-align flag a partial frame waits inside the stream.
    Driver unaligned;
    // An odd length ends inside a sample for these formats, whose frames all have an even number
    // of bytes. The stream must join the pieces across calls to match the reference.
    unaligned.blockBytes = 1001;
    unaligned.blockAlign = false;
    EXPECT_EQ(ConvertAll(c.from, c.to, input, unaligned), reference) << "unaligned blocks";
}

TEST_P(Streaming, ATinyDestinationStillProgressesAndLosesNothing) {
    const auto input = Input();
    const auto reference = Reference(input);
    // None of these lengths is a multiple of the 3, 4 or 6-byte output frames used in the cases,
    // so a frame has to be split between calls and go on at the right byte.
    for (std::size_t destination : {1u, 5u, 7u}) {
        Driver tiny;
        tiny.destinationBytes = destination;
        // The destination is fixed here and no longer follows Size, so the output is judged by its
        // bytes alone.
        tiny.checkSize = false;
        EXPECT_EQ(ConvertAll(GetParam().from, GetParam().to, input, tiny), reference)
            << destination << "-byte destination";
    }
}

TEST_P(Streaming, HeldOutputStaysBoundedWhenTheDestinationIsSmall) {
    // A 64-byte destination against 16384-byte blocks, for many calls: what the
    // stream holds must level off instead of growing by a block per call.
    const auto& c = GetParam();
    const auto input = Input();
    auto stream = Open(c.from, c.to);
    ASSERT_TRUE(stream);
    // What one full block may produce, asked before any input went in, so it contains no held
    // output. It is the allowance in the comparison at the end.
    std::uint32_t bound = 0;
    ASSERT_EQ(stream->Size(16384, SizeOf::Source, bound), kAcmOk);
    std::uint8_t small[64];
    std::size_t at = 0, taken = 0;
    std::uint32_t mostHeld[2] = {0, 0};  // over the first and the second half of the calls
    for (int call = 0; call < 6000; ++call) {
        // Starts over when less than one frame is left, as such a rest could not be taken with the
        // block-align flag. No start flag is sent, so the stream sees one long signal.
        if (input.size() - at < c.from.blockAlign) at = 0;  // the same signal again
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(16384, input.size() - at));
        StreamHeader h{input.data() + at, n, 0, small, sizeof small, 0};
        ASSERT_EQ(stream->Convert(h, kAcmConvertBlockAlign), kAcmOk);
        ASSERT_TRUE(h.sourceLengthUsed > 0 || h.destinationLengthUsed > 0) << "call " << call;
        at += h.sourceLengthUsed;
        taken += h.sourceLengthUsed;
        std::uint32_t held = 0;
        // With no new source, Size reports the output still to come, which makes it a gauge of
        // what the stream holds after this call.
        ASSERT_EQ(stream->Size(0, SizeOf::Source, held), kAcmOk);
        mostHeld[call / 3000] = std::max(mostHeld[call / 3000], held);
    }
    // The call count matters here. In the 8 kHz case 6000 calls give at most 96000 output frames,
    // worth about 17415 source frames or 34830 bytes, only a little over the 32768 asked for.
    EXPECT_GT(taken, 2u * 16384);  // blocks were taken again and again
    // Comparing halves allows a level that swings by one block as it fills and empties. Growth by
    // a block per call would put the second half thousands of blocks higher.
    EXPECT_LE(mostHeld[1], mostHeld[0] + bound) << "what the stream holds keeps growing";
}

// The cases cover a rate going down, a rate going up and no rate change, with the width or the
// channel count changing as well. A new sample type needs a branch in Input, which knows float,
// 24-bit and otherwise 16-bit.
const StreamingCase kStreamingCases[] = {
    {"48k 24-bit stereo to 44.1k 16-bit", MakePcmFormat(48000, 2, 24), MakePcmFormat(44100, 2, 16)},
    {"8k 16-bit mono to 44.1k 16-bit stereo", MakePcmFormat(8000, 1, 16), MakePcmFormat(44100, 2, 16)},
    {"44.1k float stereo to 22.05k 24-bit mono", FloatFormat(44100, 2), MakePcmFormat(22050, 1, 24)},
    {"44.1k 16-bit stereo to 24-bit, no rate change", MakePcmFormat(44100, 2, 16), MakePcmFormat(44100, 2, 24)},
};
INSTANTIATE_TEST_SUITE_P(Pairs, Streaming, testing::ValuesIn(kStreamingCases),
                         [](const testing::TestParamInfo<StreamingCase>& param) {
                             std::string name = param.param.what;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "44.1k" turns into "44_1k". Two descriptions must still
                             // differ after the replacement, as names in a suite have to be
                             // unique.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(PcmStream, SizesFollowTheRateRatio) {
    auto stream = Open(MakePcmFormat(48000, 2, 24), MakePcmFormat(44100, 2, 16));
    ASSERT_TRUE(stream);
    std::uint32_t size = 0;
    // One second of destination needs one second of source.
    ASSERT_EQ(stream->Size(44100 * 4, SizeOf::Destination, size), kAcmOk);
    EXPECT_EQ(size, 48000u * 6);
    // A count below one frame still asks for the source of a frame (two frames at 48/44.1).
    ASSERT_EQ(stream->Size(1, SizeOf::Destination, size), kAcmOk);
    // One output frame needs 48000 / 44100 or 1.09 source frames. Rounding up gives two frames of
    // 6 bytes; rounding down would leave the caller with too little.
    EXPECT_EQ(size, 12u);
    // One second of source bounds one second of output, with a little slack.
    ASSERT_EQ(stream->Size(48000 * 6, SizeOf::Source, size), kAcmOk);
    EXPECT_GE(size, 44100u * 4);
    // The slack is 256 bytes, or 64 output frames. It keeps Size from passing these tests by
    // promising far more than it needs.
    EXPECT_LE(size, 44100u * 4 + 256);
    // A count whose output would not fit 32 bits is refused.
    auto up = Open(MakePcmFormat(8000, 1, 8), MakePcmFormat(192000, 8, 32));
    ASSERT_TRUE(up);
    // The maximum count of one-byte frames would grow 24 times in rate and 32 times in frame size,
    // far past 32 bits. A wrapped result would look like a small valid size, so any error code
    // will do but kAcmOk will not.
    EXPECT_NE(up->Size(std::numeric_limits<std::uint32_t>::max(), SizeOf::Source, size), kAcmOk);
}

TEST(PcmStream, ADestinationOfNothingTakesNothing) {
    auto stream = Open(MakePcmFormat(48000, 2, 16), MakePcmFormat(44100, 2, 16));
    ASSERT_TRUE(stream);
    const std::vector<std::uint8_t> input(4000, 0);
    // A null destination is paired with length 0. With nowhere to put output the call succeeds but
    // must leave the source alone, so the caller can offer the same 1000 frames again.
    StreamHeader h{input.data(), 4000, 0, nullptr, 0, 0};
    EXPECT_EQ(stream->Convert(h, kAcmConvertBlockAlign | kAcmConvertStart), kAcmOk);
    EXPECT_EQ(h.sourceLengthUsed, 0u);
    EXPECT_EQ(h.destinationLengthUsed, 0u);
}

// --- an independent reader ----------------------------------------------------

class TempFolder {
public:
    TempFolder() {
        const char* base = std::getenv("TMPDIR");
        // An unset and an empty TMPDIR are treated alike, since an empty one would place the
        // folder in the root directory.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestrov-acm-XXXXXX";
        // mkdtemp replaces the X characters in the string itself, so the pattern holds the real
        // name afterwards. On failure path_ stays empty, which the test checks and the destructor
        // respects.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        // Runs on each way out of the test, a failed assertion included, and removes the folder
        // with the files in it.
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string Shell(const std::string& command) {
    // The error stream is merged in because sox writes its stats table there; without that, the
    // figures would be missing from the text.
    return test::RunShell(command + " 2>&1").output;
}

// The number after `label` in sox's output, NaN when absent.
double Figure(const std::string& text, const std::string& label) {
    const auto at = text.find(label);
    // NaN fails every comparison, so a missing label shows up as a failed check and not as a
    // believable zero.
    if (at == std::string::npos) return std::nan("");
    // strtod skips the blanks after the label and stops at the first character that is not part of
    // a number. In a stats row that yields the first column, the figure over both channels.
    return std::strtod(text.c_str() + at + label.size(), nullptr);
}

TEST(Resampler, SoxAgreesWithOurOutput) {
    // The lookup prints a path when sox exists and nothing otherwise. A machine without it skips
    // this test instead of failing.
    if (Shell("command -v sox").empty()) GTEST_SKIP() << "sox is not on PATH";
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string source = folder.path() + "/in.wav", ours = folder.path() + "/ours.wav",
                      theirs = folder.path() + "/theirs.wav";

    // A 1 kHz tone at -6 dBFS, 48 kHz 24-bit stereo, to 44.1 kHz 16-bit.
    const WaveFormat from = MakePcmFormat(48000, 2, 24), to = MakePcmFormat(44100, 2, 16);
    const auto input = Pack(test::Sine(1000, 48000, 96000, 2, 0.5), SampleType::S24);
    const auto output = ConvertAll(from, to, input);
    ASSERT_TRUE(test::WriteWav(source, from, input));
    ASSERT_TRUE(test::WriteWav(ours, to, output));

    EXPECT_EQ(Figure(Shell("sox --i -r '" + ours + "'"), ""), 44100.0);
    EXPECT_EQ(Figure(Shell("sox --i -c '" + ours + "'"), ""), 2.0);
    const double samples = Figure(Shell("sox --i -s '" + ours + "'"), "");
    // Two seconds at 44100 Hz are 88200 frames, with the same two frames of leeway as in the
    // streaming tests. sox counts samples per channel here.
    EXPECT_NEAR(samples, 88200.0, 2.0);
    const std::string stats = Shell("sox '" + ours + "' -n stats");
    const double rms = Figure(stats, "RMS lev dB");
    const double peak = Figure(stats, "Pk lev dB");
    std::printf("[ sox      ] ours: %.0f frames, RMS %.3f dB, peak %.3f dB\n", samples, rms, peak);
    // A sine's RMS is its peak divided by the square root of two, so 0.5 gives about -9.03 dB here
    // and -6.02 dB for the peak below.
    EXPECT_NEAR(rms, test::ToDb(0.5 / std::sqrt(2.0)), 0.05);
    EXPECT_NEAR(peak, test::ToDb(0.5), 0.05);

    // sox's own high-quality resampler, without dither, gives nearly the same samples.
    Shell("sox -D '" + source + "' -b 16 '" + theirs + "' rate -h 44100");
    // Mixing one file at gain 1 with the other at gain -1 leaves their difference. It also checks
    // the timing: a shift of a single frame would leave about -26 dB of a 1 kHz tone at this
    // level, far above the limit. The ends of the files are included.
    const double difference = Figure(Shell("sox -m -v 1 '" + ours + "' -v -1 '" + theirs + "' -n stats"), "RMS lev dB");
    std::printf("[ sox      ] ours minus sox's rate -h: RMS %.1f dBFS\n", difference);
    EXPECT_LT(difference, -80.0);
}

}  // namespace
}  // namespace kestrov::acm
