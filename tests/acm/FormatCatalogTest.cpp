// The catalogue: tag names and order, the records of the customary formats,
// descriptions, and that every format offered really encodes and decodes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "acm/Acm.h"
#include "acm/FormatCatalog.h"
#include "acm/PcmFormat.h"
#include "support/Bytes.h"
#include "tests/acm/Signals.h"

namespace kestrov::acm {
namespace {

// The offset counts bytes, not words, from the start of the extra data that follows the fixed
// WaveFormat header. Nothing is bounds-checked here, so the record's extra data must reach at
// least two bytes past the offset.
std::uint16_t ExtraWord(const FormatChoice& choice, std::size_t at) {
    return ReadLe16(WaveFormatExtra(choice.Format()) + at);
}

// Runs a whole input through a stream in one call. The stream itself is asked how large the
// destination must be, so callers need no codec arithmetic. The checks are EXPECT rather than
// ASSERT because gtest's ASSERT macros return without a value and cannot be used in a function
// that returns one.
std::vector<std::uint8_t> ConvertOnce(Stream& stream, const std::vector<std::uint8_t>& input) {
    std::vector<std::uint8_t> out;
    std::uint32_t size = 0;
    EXPECT_EQ(stream.Size(static_cast<std::uint32_t>(input.size()), SizeOf::Source, size), kAcmOk);
    std::vector<std::uint8_t> buffer(size);
    StreamHeader h;
    h.source = input.data();
    h.sourceLength = static_cast<std::uint32_t>(input.size());
    h.destination = buffer.data();
    h.destinationLength = size;
    // Start and end are both set because this single call is the first and the last piece of the
    // data.
    EXPECT_EQ(stream.Convert(h, kAcmConvertStart | kAcmConvertEnd), kAcmOk);
    // A codec that leaves a tail of the input unread fails here, even if the call itself
    // succeeded.
    EXPECT_EQ(h.sourceLengthUsed, h.sourceLength);
    // The size asked for beforehand may exceed what was written, so the result is cut to the bytes
    // actually used.
    out.assign(buffer.begin(), buffer.begin() + h.destinationLengthUsed);
    return out;
}

TEST(FormatCatalog, TagsAreTheTargetsInChooserOrder) {
    // The order matters, since the names are compared as a sequence. GSM 6.10 has to stay at index
    // 5, or the conditional erase below removes another name.
    std::vector<std::string> expected = {"PCM",         "IMA ADPCM", "Microsoft ADPCM", "CCITT A-Law",
                                         "CCITT u-Law", "GSM 6.10",  "MPEG Layer-3"};
    // GSM 6.10 is offered only where libavcodec has its encoder.
    if (FormatsOfTag(kWaveFormatGsm610).empty()) expected.erase(expected.begin() + 5);
    std::vector<std::string> names;
    for (const FormatTagInfo& tag : FormatTags()) {
        names.push_back(tag.name);
        std::string name;
        EXPECT_TRUE(FormatTagName(tag.tag, name));
        EXPECT_EQ(name, tag.name);
    }
    EXPECT_EQ(names, expected);
}

TEST(FormatCatalog, TagNamesIncludeTheTagsOnlyRead) {
    const std::pair<std::uint16_t, const char*> known[] = {
        {kWaveFormatPcm, "PCM"},
        {kWaveFormatMsAdpcm, "Microsoft ADPCM"},
        {kWaveFormatIeeeFloat, "IEEE Float"},
        {kWaveFormatALaw, "CCITT A-Law"},
        {kWaveFormatMuLaw, "CCITT u-Law"},
        {kWaveFormatImaAdpcm, "IMA ADPCM"},
        {kWaveFormatGsm610, "GSM 6.10"},
        {kWaveFormatMpegLayer3, "MPEG Layer-3"},
        {kWaveFormatExtensible, "Extensible"},
    };
    for (const auto& [tag, expected] : known) {
        std::string name;
        EXPECT_TRUE(FormatTagName(tag, name)) << tag;
        EXPECT_EQ(name, expected);
    }
    // Preset so that the check after the failed lookup shows the output string is left alone.
    std::string name = "untouched";
    EXPECT_FALSE(FormatTagName(0x0160, name));
    EXPECT_EQ(name, "untouched");
    EXPECT_TRUE(FormatsOfTag(0x0160).empty());
    EXPECT_TRUE(FormatsOfTag(kWaveFormatIeeeFloat).empty());  // read, never offered
}

// Every format offered opens from PCM of its rate and channels, encodes a
// tone and decodes it back to at least its length; within a tag the
// descriptions tell the formats apart.
TEST(FormatCatalog, EveryFormatEncodesAndDecodes) {
    std::size_t total = 0;
    for (const FormatTagInfo& tag : FormatTags()) {
        const auto formats = FormatsOfTag(tag.tag);
        EXPECT_FALSE(formats.empty()) << tag.name;
        // Begun afresh for each tag, because two tags may share a description: 8-bit PCM and u-Law
        // at the same rate and channels both read like "11,025 Hz, 8 Bit, Stereo".
        std::set<std::string> descriptions;
        for (const FormatChoice& choice : formats) {
            const WaveFormat* f = choice.Format();
            // The record must be exactly the header plus the extra bytes it declares.
            ASSERT_EQ(choice.bytes.size(), sizeof(WaveFormat) + f->extraSize);
            EXPECT_EQ(f->formatTag, tag.tag);
            std::string description;
            ASSERT_TRUE(FormatDescription(f, description));
            SCOPED_TRACE(tag.name + ", " + description);
            EXPECT_TRUE(descriptions.insert(description).second) << "listed twice";
            EXPECT_GT(f->avgBytesPerSec, 0u);
            EXPECT_GT(f->blockAlign, 0u);

            // Same rate and channels on both sides, so the streams change only the encoding.
            const WaveFormat pcm = MakePcmFormat(f->samplesPerSec, f->channels, 16);
            std::unique_ptr<Stream> encoder, decoder;
            ASSERT_EQ(OpenStream(&pcm, f, encoder), kAcmOk);
            ASSERT_EQ(OpenStream(f, &pcm, decoder), kAcmOk);
            // A tenth of a second, rounded down: 4410 frames at 44100 Hz, 1102 at 11025 Hz.
            const std::size_t frames = f->samplesPerSec / 10;
            const auto tone = test::Pack(test::Sine(440, f->samplesPerSec, frames, f->channels, 0.5), SampleType::S16);
            const auto coded = ConvertOnce(*encoder, tone);
            EXPECT_FALSE(coded.empty());
            // Not an exact match, because block codecs work in whole blocks. At 8000 Hz the tone
            // has 800 frames, while mono IMA ADPCM blocks hold 505, so two blocks can give 1010.
            EXPECT_GE(ConvertOnce(*decoder, coded).size(), tone.size());
            ++total;
        }
    }
    // Also catches an empty catalogue, which would pass through the loops without a single check.
    EXPECT_GT(total, 72u);  // the PCM formats alone are 72
}

struct DescriptionCase {
    FormatChoice format;
    const char* expected;
};

// Builds a record that need not be in the catalogue, such as six-channel float. Only the tag is
// replaced after the PCM fields are filled in, and the bytes are copied into the choice, so it
// outlives the local header.
FormatChoice Pcm(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits, std::uint16_t tag) {
    WaveFormat f = MakePcmFormat(rate, channels, bits);
    f.formatTag = tag;
    FormatChoice choice;
    choice.bytes.assign(reinterpret_cast<const std::uint8_t*>(&f),
                        reinterpret_cast<const std::uint8_t*>(&f) + sizeof f);
    return choice;
}

TEST(FormatCatalog, Descriptions) {
    const DescriptionCase cases[] = {
        {Pcm(44100, 2, 16, kWaveFormatPcm), "44,100 Hz, 16 Bit, Stereo"},
        {Pcm(8000, 1, 8, kWaveFormatPcm), "8,000 Hz, 8 Bit, Mono"},
        {Pcm(192000, 6, 32, kWaveFormatIeeeFloat), "192,000 Hz, 32 Bit, 6 Channels"},
        {ImaAdpcmChoice(22050, 1), "22,050 Hz, 4 Bit, Mono"},
        {LawChoice(kWaveFormatMuLaw, 11025, 2), "11,025 Hz, 8 Bit, Stereo"},
        {Gsm610Choice(8000), "8,000 Hz, Mono"},
        {MpegLayer3Choice(22050, 2, 56), "56 kbit/s, 22,050 Hz, Stereo"},
        {MpegLayer3Choice(44100, 1, 320), "320 kbit/s, 44,100 Hz, Mono"},
    };
    for (const DescriptionCase& c : cases) {
        std::string description;
        EXPECT_TRUE(FormatDescription(c.format.Format(), description));
        EXPECT_EQ(description, c.expected);
    }
    // One preset string serves both failing calls below, so the final comparison shows that
    // neither wrote to it.
    std::string description = "untouched";
    WaveFormat unknown = MakePcmFormat(44100, 2, 16);
    unknown.formatTag = 0x0160;
    EXPECT_FALSE(FormatDescription(&unknown, description));
    WaveFormat noChannels = MakePcmFormat(44100, 2, 16);
    noChannels.channels = 0;
    EXPECT_FALSE(FormatDescription(&noChannels, description));
    EXPECT_EQ(description, "untouched");
}

// The fields that wave files of each codec customarily carry.
TEST(FormatCatalog, RecordsCarryTheCustomaryFields) {
    // A mono block has a 4-byte header holding one sample, then two samples per byte: (256 - 4) *
    // 2 + 1 = 505. The byte rate is 8000 * 256 / 505, rounded down to 4055.
    const FormatChoice ima8 = ImaAdpcmChoice(8000, 1);
    EXPECT_EQ(ima8.Format()->blockAlign, 256);
    EXPECT_EQ(ima8.Format()->extraSize, 2);
    EXPECT_EQ(ExtraWord(ima8, 0), 505);
    EXPECT_EQ(ima8.Format()->avgBytesPerSec, 4055u);

    const FormatChoice ima44 = ImaAdpcmChoice(44100, 2);
    EXPECT_EQ(ima44.Format()->blockAlign, 2048);
    // Stereo needs 8 header bytes, and each remaining byte carries one sample per channel: 2048 -
    // 8 + 1 = 2041.
    EXPECT_EQ(ExtraWord(ima44, 0), 2041);
    EXPECT_EQ(ImaAdpcmChoice(22050, 2).Format()->blockAlign, 1024);

    const FormatChoice ms = MsAdpcmChoice(22050, 1);
    EXPECT_EQ(ms.Format()->blockAlign, 512);
    EXPECT_EQ(ms.Format()->bitsPerSample, 4);
    // 32 bytes are the samples per block, the number of coefficient pairs, and seven pairs of 4
    // bytes each. ASSERT, because the reads below depend on that length.
    ASSERT_EQ(ms.Format()->extraSize, 32);
    // The mono block header takes 7 bytes and holds two samples: (512 - 7) * 2 + 2 = 1012. A
    // 256-byte block gives 500 in the same way.
    EXPECT_EQ(ExtraWord(ms, 0), 1012);
    EXPECT_EQ(ExtraWord(ms, 2), 7);
    const std::int16_t pairs[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
    for (std::size_t i = 0; i < 7; ++i) {
        // Pairs start at byte 4 and are 4 bytes apart. The cast restores the sign, as -256 is read
        // as 0xFF00.
        EXPECT_EQ(static_cast<std::int16_t>(ExtraWord(ms, 4 + 4 * i)), pairs[i][0]);
        EXPECT_EQ(static_cast<std::int16_t>(ExtraWord(ms, 6 + 4 * i)), pairs[i][1]);
    }
    EXPECT_EQ(ExtraWord(MsAdpcmChoice(8000, 1), 0), 500);

    const FormatChoice gsm = Gsm610Choice(22050);
    EXPECT_EQ(gsm.Format()->blockAlign, 65);
    // 65 bytes carry 320 samples, so 22050 * 65 / 320 = 4478.9 is rounded down; at 8000 Hz the
    // result is exactly 1625.
    EXPECT_EQ(gsm.Format()->avgBytesPerSec, 4478u);
    EXPECT_EQ(ExtraWord(gsm, 0), 320);
    EXPECT_EQ(Gsm610Choice(8000).Format()->avgBytesPerSec, 1625u);

    const FormatChoice alaw = LawChoice(kWaveFormatALaw, 8000, 2);
    EXPECT_EQ(alaw.Format()->blockAlign, 2);
    EXPECT_EQ(alaw.Format()->bitsPerSample, 8);
    EXPECT_EQ(alaw.Format()->avgBytesPerSec, 16000u);

    // MPEGLAYER3WAVEFORMAT: wID, fdwFlags, nBlockSize, nFramesPerBlock, nCodecDelay.
    const FormatChoice mp3 = MpegLayer3Choice(44100, 2, 128);
    EXPECT_EQ(mp3.Format()->avgBytesPerSec, 16000u);
    EXPECT_EQ(mp3.Format()->blockAlign, 1);
    EXPECT_EQ(mp3.Format()->bitsPerSample, 0);
    ASSERT_EQ(mp3.Format()->extraSize, 12);
    EXPECT_EQ(ExtraWord(mp3, 0), 1);
    // The flags are a 32-bit field at byte 2, put together from its low and high words.
    EXPECT_EQ(ExtraWord(mp3, 2) | ExtraWord(mp3, 4) << 16, 2);
    // 144 * 128000 / 44100 = 417.96, rounded down.
    EXPECT_EQ(ExtraWord(mp3, 6), 417);
    EXPECT_EQ(ExtraWord(mp3, 8), 1);
    EXPECT_EQ(ExtraWord(mp3, 10), 1393);
    // MPEG-2 frames hold 576 samples: half the bytes of an MPEG-1 frame at the same ratio.
    EXPECT_EQ(ExtraWord(MpegLayer3Choice(22050, 1, 56), 6), 182);
}

}  // namespace
}  // namespace kestrov::acm
