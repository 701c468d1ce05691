// libbladeenc.so through its C interface, bound as the writer binds it.
#include <cstddef>
#include <set>
#include <thread>

#include "tests/mp3enc/Mp3TestSupport.h"

namespace kestrov::test {
namespace {

// ADD_FAILURE records the failure but does not leave the function, and a reference cannot stand
// for "not bound", so the process is aborted here. Callers can therefore use the entries without a
// check of their own.
const BladeEncEntryPoints& Encoder() {
    const BladeEncEntryPoints* entries = BladeEncBinding::Shared().Bind();
    if (entries == nullptr) {
        ADD_FAILURE() << "libbladeenc.so did not bind from the program library folder";
        std::abort();
    }
    return *entries;
}

BE_CONFIG Config(std::uint32_t rate, std::uint8_t mode, std::uint16_t bitrate) {
    BE_CONFIG c{};
    c.configKind = BE_CONFIG_MP3;
    c.sampleRate = rate;
    c.mode = mode;
    c.bitrate = bitrate;
    return c;
}

// The record crosses a C interface, so its layout is fixed to the byte: 4 for the kind, 4 for the
// rate, 1 for the mode, 2 for the bitrate and four flags of 4 bytes give 27. With normal alignment
// the bitrate could not sit at offset 9, nor the first flag at 11, so losing the packing shows up
// here first.
TEST(EncoderLibrary, RecordIsTwentySevenPackedBytes) {
    EXPECT_EQ(sizeof(BE_CONFIG), 27u);
    EXPECT_EQ(offsetof(BE_CONFIG, sampleRate), 4u);
    EXPECT_EQ(offsetof(BE_CONFIG, mode), 8u);
    EXPECT_EQ(offsetof(BE_CONFIG, bitrate), 9u);
    EXPECT_EQ(offsetof(BE_CONFIG, privateBit), 11u);
    EXPECT_EQ(offsetof(BE_CONFIG, crc), 15u);
    EXPECT_EQ(offsetof(BE_CONFIG, copyright), 19u);
    EXPECT_EQ(offsetof(BE_CONFIG, original), 23u);
}

TEST(EncoderLibrary, OpensEveryRateModeAndBitrate) {
    const BladeEncEntryPoints& be = Encoder();
    // No stream is closed until the loops are done, so 3 rates, 2 modes and 14 bitrates leave 84
    // streams open together. That is what makes the comparison of handles meaningful: a library
    // that closed and reused them could repeat a number.
    std::set<HBE_STREAM> handles;
    for (std::uint32_t rate : {48000u, 44100u, 32000u})
        for (std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{3}})
            for (int kbps : {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}) {
                const auto bitrate = static_cast<std::uint16_t>(kbps);
                const BE_CONFIG c = Config(rate, mode, bitrate);
                std::uint32_t samples = 0, bufferSize = 0;
                HBE_STREAM stream = 0;
                ASSERT_EQ(be.initStream(&c, &samples, &bufferSize, &stream), BE_ERR_SUCCESSFUL)
                    << rate << " Hz mode " << int(mode) << " " << bitrate << " kbit/s";
                // The count is in 16-bit values over all channels, not in sample frames. An MPEG-1
                // Layer III frame holds 1152 samples per channel, so mode 3 (mono) takes 1152
                // values and stereo 2304.
                EXPECT_EQ(samples, mode == 3 ? 1152u : 2304u);
                EXPECT_GE(bufferSize, 7200u);
                EXPECT_NE(stream, 0u);
                EXPECT_TRUE(handles.insert(stream).second) << "handles of open streams differ";
            }
    for (HBE_STREAM stream : handles) EXPECT_EQ(be.closeStream(stream), BE_ERR_SUCCESSFUL);
}

TEST(EncoderLibrary, RefusesRecordsOutOfRange) {
    const BladeEncEntryPoints& be = Encoder();
    struct Row {
        const char* what;
        BE_CONFIG config;
    };
    // Each row starts from a record that opens (44100 Hz, mode 0, 128 kbit/s) and changes one
    // field, so a refusal can be put down to that field alone.
    auto with = [](auto change) {
        BE_CONFIG c = Config(44100, 0, 128);
        change(c);
        return c;
    };
    // Several values are near misses: 129 lies between two accepted bitrates, 8 and 384 lie just
    // outside the accepted list, and mode 1 lies between the accepted 0 and 3. A check that tested
    // only the ends of a range would let some of them through.
    const Row rows[] = {
        {"kind 1", with([](BE_CONFIG& c) { c.configKind = 1; })},
        {"rate 22050", with([](BE_CONFIG& c) { c.sampleRate = 22050; })},
        {"rate 0", with([](BE_CONFIG& c) { c.sampleRate = 0; })},
        {"rate 96000", with([](BE_CONFIG& c) { c.sampleRate = 96000; })},
        {"mode 4", with([](BE_CONFIG& c) { c.mode = 4; })},
        {"mode 1", with([](BE_CONFIG& c) { c.mode = 1; })},
        {"bitrate 0", with([](BE_CONFIG& c) { c.bitrate = 0; })},
        {"bitrate 8", with([](BE_CONFIG& c) { c.bitrate = 8; })},
        {"bitrate 129", with([](BE_CONFIG& c) { c.bitrate = 129; })},
        {"bitrate 384", with([](BE_CONFIG& c) { c.bitrate = 384; })},
        {"private 2", with([](BE_CONFIG& c) { c.privateBit = 2; })},
        {"crc 0xFFFFFFFF", with([](BE_CONFIG& c) { c.crc = 0xFFFFFFFFu; })},
        {"copyright 7", with([](BE_CONFIG& c) { c.copyright = 7; })},
        {"original 2", with([](BE_CONFIG& c) { c.original = 2; })},
    };
    for (const Row& row : rows) {
        // 99 is a marker: a refused call must leave the caller's variables untouched, so finding
        // it afterwards proves that nothing was written.
        std::uint32_t samples = 99, bufferSize = 99;
        HBE_STREAM stream = 99;
        EXPECT_NE(be.initStream(&row.config, &samples, &bufferSize, &stream), BE_ERR_SUCCESSFUL) << row.what;
        EXPECT_EQ(samples, 99u) << row.what;
        EXPECT_EQ(stream, 99u) << row.what;
    }
    std::uint32_t samples = 0, bufferSize = 0;
    HBE_STREAM stream = 0;
    // A null record has to come back as an error, not as a crash.
    EXPECT_NE(be.initStream(nullptr, &samples, &bufferSize, &stream), BE_ERR_SUCCESSFUL);
}

// The plain bitrate stays 0, since a bitrate beside a quality is refused. The mean and both limits
// stay 0 too, which means not given.
BE_CONFIG_VBR VbrConfig(std::uint8_t quality) {
    BE_CONFIG_VBR v{};
    v.mp3 = Config(44100, BE_MP3_MODE_STEREO, 0);
    v.mp3.configKind = BE_CONFIG_MP3_VBR;
    v.vbrMode = BE_MP3_VBR_QUALITY;
    v.vbrQuality = quality;
    return v;
}

// Starts from quality 0 because a mean given together with another quality is refused.
BE_CONFIG_VBR AbrConfig(std::uint16_t kbps) {
    BE_CONFIG_VBR v = VbrConfig(0);
    v.vbrMode = BE_MP3_VBR_AVERAGE;
    v.meanBitrate = kbps;
    return v;
}

// The plain record comes first, at offset 0, so the address of mp3 is also the address of the
// whole record. The tests rely on this when they pass &v.mp3 to initStream. After its 27 bytes
// come 1 for the mode, 1 for the quality and three bitrates of 2 bytes each: 27 + 8 = 35.
TEST(EncoderLibrary, VbrRecordIsTheRecordAndEightBytesMore) {
    EXPECT_EQ(sizeof(BE_CONFIG_VBR), 35u);
    EXPECT_EQ(offsetof(BE_CONFIG_VBR, mp3), 0u);
    EXPECT_EQ(offsetof(BE_CONFIG_VBR, vbrMode), 27u);
    EXPECT_EQ(offsetof(BE_CONFIG_VBR, vbrQuality), 28u);
    EXPECT_EQ(offsetof(BE_CONFIG_VBR, meanBitrate), 29u);
    EXPECT_EQ(offsetof(BE_CONFIG_VBR, minBitrate), 31u);
    EXPECT_EQ(offsetof(BE_CONFIG_VBR, maxBitrate), 33u);
}

TEST(EncoderLibrary, OpensEveryVbrQualityAndMeanAndLimit) {
    const BladeEncEntryPoints& be = Encoder();
    std::vector<BE_CONFIG_VBR> configs;
    for (std::uint8_t q = 0; q <= 9; ++q) configs.push_back(VbrConfig(q));
    // A mean need not be one of the bitrates a frame can have: 33 and 319 are accepted. 32 and 320
    // are the outermost values allowed, and 31 and 321 are refused in the next test.
    for (int kbps : {32, 33, 160, 319, 320}) configs.push_back(AbrConfig(static_cast<std::uint16_t>(kbps)));
    for (std::uint32_t rate : {48000u, 32000u}) {
        BE_CONFIG_VBR mono = VbrConfig(4);
        mono.mp3.sampleRate = rate;
        mono.mp3.mode = BE_MP3_MODE_MONO;
        mono.minBitrate = 64;
        mono.maxBitrate = 64;  // the two limits may meet
        configs.push_back(mono);
    }
    for (const BE_CONFIG_VBR& v : configs) {
        std::uint32_t samples = 0, bufferSize = 0;
        HBE_STREAM stream = 0;
        // The call receives only the address of the plain part, so configKind has to tell the
        // library that eight more bytes follow. A record of this type with the plain kind would
        // lose its VBR settings.
        ASSERT_EQ(be.initStream(&v.mp3, &samples, &bufferSize, &stream), BE_ERR_SUCCESSFUL)
            << "mode " << int(v.vbrMode) << " quality " << int(v.vbrQuality) << " mean " << v.meanBitrate;
        EXPECT_EQ(samples, v.mp3.mode == BE_MP3_MODE_MONO ? 1152u : 2304u);
        EXPECT_EQ(be.closeStream(stream), BE_ERR_SUCCESSFUL);
    }
}

TEST(EncoderLibrary, RefusesVbrRecordsOutOfRange) {
    const BladeEncEntryPoints& be = Encoder();
    struct Row {
        const char* what;
        BE_CONFIG_VBR config;
        // The exact code matters here: an unknown kind has an error of its own, while a known kind
        // with bad values gives the parameter error.
        BE_ERR error;
    };
    // Takes the record by value, so vbr and abr stay unchanged and each row again differs from a
    // valid record only by its own change.
    auto with = [](BE_CONFIG_VBR v, auto change) {
        change(v);
        return v;
    };
    constexpr BE_ERR kRange = BE_ERR_INVALID_FORMAT_PARAMETERS;
    const BE_CONFIG_VBR vbr = VbrConfig(2), abr = AbrConfig(160);
    const Row rows[] = {
        {"kind 3", with(vbr, [](BE_CONFIG_VBR& v) { v.mp3.configKind = 3; }), BE_ERR_INVALID_FORMAT},
        {"quality 10", with(vbr, [](BE_CONFIG_VBR& v) { v.vbrQuality = 10; }), kRange},
        {"quality 255", with(vbr, [](BE_CONFIG_VBR& v) { v.vbrQuality = 255; }), kRange},
        {"vbr mode 2", with(vbr, [](BE_CONFIG_VBR& v) { v.vbrMode = 2; }), kRange},
        {"a mean with a quality", with(vbr, [](BE_CONFIG_VBR& v) { v.meanBitrate = 160; }), kRange},
        {"a bitrate beside the quality", with(vbr, [](BE_CONFIG_VBR& v) { v.mp3.bitrate = 128; }), kRange},
        {"rate 22050", with(vbr, [](BE_CONFIG_VBR& v) { v.mp3.sampleRate = 22050; }), kRange},
        {"mode 1", with(vbr, [](BE_CONFIG_VBR& v) { v.mp3.mode = 1; }), kRange},
        {"crc 2", with(vbr, [](BE_CONFIG_VBR& v) { v.mp3.crc = 2; }), kRange},
        {"mean 31", with(abr, [](BE_CONFIG_VBR& v) { v.meanBitrate = 31; }), kRange},
        {"mean 321", with(abr, [](BE_CONFIG_VBR& v) { v.meanBitrate = 321; }), kRange},
        {"mean 0", with(abr, [](BE_CONFIG_VBR& v) { v.meanBitrate = 0; }), kRange},
        {"a quality with a mean", with(abr, [](BE_CONFIG_VBR& v) { v.vbrQuality = 2; }), kRange},
        {"min 100", with(vbr, [](BE_CONFIG_VBR& v) { v.minBitrate = 100; }), kRange},
        {"max 384", with(vbr, [](BE_CONFIG_VBR& v) { v.maxBitrate = 384; }), kRange},
        {"min above max",
         with(abr,
              [](BE_CONFIG_VBR& v) {
                  // Each limit is a valid frame bitrate by itself; only their order is wrong, so
                  // this row reaches the comparison of the two.
                  v.minBitrate = 192;
                  v.maxBitrate = 160;
              }),
         kRange},
    };
    for (const Row& row : rows) {
        std::uint32_t samples = 99, bufferSize = 99;
        HBE_STREAM stream = 99;
        EXPECT_EQ(be.initStream(&row.config.mp3, &samples, &bufferSize, &stream), row.error) << row.what;
        EXPECT_EQ(samples, 99u) << row.what;
        EXPECT_EQ(bufferSize, 99u) << row.what;
        EXPECT_EQ(stream, 99u) << row.what;
    }
}

// One stream's whole output with its final tag in place of the placeholder.
std::vector<std::uint8_t> EncodeStream(const BE_CONFIG_VBR& v, const std::vector<std::uint8_t>& pcm) {
    const BladeEncEntryPoints& be = Encoder();
    std::uint32_t samples = 0, bufferSize = 0;
    HBE_STREAM stream = 0;
    // An empty result means that the stream was refused; callers see it as a file without frames.
    if (be.initStream(&v.mp3, &samples, &bufferSize, &stream) != BE_ERR_SUCCESSFUL) return {};
    std::vector<std::uint8_t> file, output(bufferSize);
    std::uint32_t count = 0;
    // samples counts 16-bit values while at counts bytes, hence the factor 2. For two seconds of
    // 44.1 kHz stereo, 352800 bytes, the step is 4608 bytes: 76 full chunks, then 2592 bytes left,
    // which the minimum turns into a last chunk of 1296 values.
    for (std::size_t at = 0; at < pcm.size(); at += samples * 2) {
        const auto values = static_cast<std::uint32_t>(std::min<std::size_t>(samples, (pcm.size() - at) / 2));
        EXPECT_EQ(be.encodeChunk(stream, values, pcm.data() + at, output.data(), &count), BE_ERR_SUCCESSFUL);
        // The output buffer is reused for each call, so just its first count bytes belong to this
        // chunk.
        file.insert(file.end(), output.begin(), output.begin() + count);
    }
    // The flush returns what the encoder still held back. It has to come before getInfoTag, which
    // answers with a sequence error until the stream has been flushed.
    EXPECT_EQ(be.deinitStream(stream, output.data(), &count), BE_ERR_SUCCESSFUL);
    file.insert(file.end(), output.begin(), output.begin() + count);
    std::uint32_t tagBytes = 0;
    EXPECT_EQ(be.getInfoTag(stream, output.data(), bufferSize, &tagBytes), BE_ERR_SUCCESSFUL);
    // The final tag overwrites the start of the file instead of being inserted, so the audio
    // frames keep their places. The size check keeps the copy inside the vector when the file came
    // out shorter than the tag.
    if (tagBytes <= file.size()) std::copy_n(output.begin(), tagBytes, file.begin());
    be.closeStream(stream);
    return file;
}

// The kbit/s of each frame, walking the headers (MPEG-1 Layer III).
std::vector<int> FrameBitrates(const std::vector<std::uint8_t>& file, std::uint32_t rate) {
    // Indexed by the four-bit bitrate field of the header. Index 0 (free format) and index 15
    // (invalid) give no usable length, so the walk stops on them; 15 would also lie past the end
    // of the table.
    static constexpr int kKbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    std::vector<int> kbps;
    for (std::size_t at = 0; at + 4 <= file.size();) {
        // The mask drops the lowest bit, which says whether a CRC follows, so both 0xFA and 0xFB
        // pass. The other bits must say sync, MPEG-1 and Layer III. Anything else ends the walk,
        // which shows up as too few frames.
        if (file[at] != 0xFF || (file[at + 1] & 0xFE) != 0xFA) break;
        const int index = file[at + 2] >> 4;
        if (index == 0 || index == 15) break;
        kbps.push_back(kKbps[index]);
        // A frame is 144000 * kbit/s / rate bytes, rounded down, plus one if the padding bit is
        // set. At 128 kbit/s and 44100 Hz that is 417 or 418. An error of one byte would miss the
        // next header.
        at += 144000u * static_cast<std::uint32_t>(kKbps[index]) / rate + (file[at + 2] >> 1 & 1);
    }
    return kbps;
}

// The tag frame comes first at 128 kbit/s; then no audio frame leaves the limits.
TEST(EncoderLibrary, VbrFramesKeepWithinTheLimits) {
    // A second of near silence, then a second of loud noise.
    std::vector<std::uint8_t> pcm = TonePcm(44100, 2, 2.0, 440.0);
    // A fixed seed gives the same noise, and so the same frames, on each run.
    std::uint32_t noise = 12345;
    // Half of the size is an even number here, so i stands on the low byte of a sample. The two
    // bytes come from the upper half of the generator's state, because the low bits of such a
    // generator repeat after short periods.
    for (std::size_t i = pcm.size() / 2; i + 1 < pcm.size(); i += 2) {
        noise = noise * 1103515245u + 12345u;
        pcm[i] = static_cast<std::uint8_t>(noise >> 16);
        pcm[i + 1] = static_cast<std::uint8_t>(noise >> 24);
    }
    // With this both halves of the tone have been overwritten, so the tone serves only to give the
    // buffer its length.
    for (std::size_t i = 0; i < pcm.size() / 2; ++i) pcm[i] = 0;
    struct Row {
        BE_CONFIG_VBR config;
        int least, most;
    };
    auto limited = [](BE_CONFIG_VBR v, std::uint16_t least, std::uint16_t most) {
        v.minBitrate = least;
        v.maxBitrate = most;
        return v;
    };
    // The first row gives no limits and so expects the whole range from 32 to 320. The last one
    // checks that an average mode stays inside its limits as well.
    const Row rows[] = {
        {VbrConfig(0), 32, 320},
        {limited(VbrConfig(0), 96, 192), 96, 192},
        {limited(AbrConfig(128), 112, 160), 112, 160},
    };
    for (const Row& row : rows) {
        const std::vector<int> kbps = FrameBitrates(EncodeStream(row.config, pcm), 44100);
        // Two seconds are 88200 samples per channel, about 76 frames of 1152, plus the tag frame.
        // A count of 70 or less means that the walk broke off and the extremes below would cover
        // only part of the file.
        ASSERT_GT(kbps.size(), 70u) << row.least;
        EXPECT_EQ(kbps[0], 128) << "the tag frame";
        // Starts at the second frame, since the first one carries the tag and its bitrate says
        // nothing about the audio.
        const auto [least, most] = std::minmax_element(kbps.begin() + 1, kbps.end());
        EXPECT_GE(*least, row.least);
        EXPECT_LE(*most, row.most);
        // The silence and the noise take the extremes of what is allowed.
        EXPECT_EQ(*least, row.least) << row.least << "-" << row.most;
        EXPECT_EQ(*most, row.most) << row.least << "-" << row.most;
    }
}

// A stream's calls out of order or with counts it cannot take fail without effect.
TEST(EncoderLibrary, RefusesCallsItCannotTake) {
    const BladeEncEntryPoints& be = Encoder();
    const BE_CONFIG c = Config(44100, 0, 128);
    std::uint32_t samples = 0, bufferSize = 0;
    HBE_STREAM stream = 0;
    ASSERT_EQ(be.initStream(&c, &samples, &bufferSize, &stream), BE_ERR_SUCCESSFUL);
    const std::vector<std::uint8_t> pcm = TonePcm(44100, 2, 0.2);
    std::vector<std::uint8_t> out(bufferSize);
    // Starts at a value no call here should leave behind, so the check for 0 proves that a refused
    // chunk resets the count.
    std::uint32_t count = 77;

    // Two values more than a full chunk, 2306 against 2304: still whole stereo pairs, so the size
    // alone is the reason to refuse.
    EXPECT_NE(be.encodeChunk(stream, samples + 2, pcm.data(), out.data(), &count), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(count, 0u);
    EXPECT_NE(be.encodeChunk(stream, 101, pcm.data(), out.data(), &count), BE_ERR_SUCCESSFUL) << "half a frame";
    EXPECT_EQ(be.encodeChunk(stream + 1000, samples, pcm.data(), out.data(), &count), BE_ERR_INVALID_HANDLE);
    EXPECT_EQ(be.getInfoTag(stream, out.data(), bufferSize, &count), BE_ERR_SEQUENCE) << "before the flush";

    // An odd address, and a last chunk shorter than the rest.
    EXPECT_EQ(be.encodeChunk(stream, samples, pcm.data() + 1, out.data(), &count), BE_ERR_SUCCESSFUL);
    // 1000 values are 500 stereo pairs, less than a full chunk but with both channels complete,
    // unlike the 101 above.
    EXPECT_EQ(be.encodeChunk(stream, 1000, pcm.data(), out.data(), &count), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(be.deinitStream(stream, out.data(), &count), BE_ERR_SUCCESSFUL);
    EXPECT_GT(count, 0u);
    // After the flush the handle is still open, so the error is about the order of calls and not
    // about the handle. Reading the tag is the step that remains possible.
    EXPECT_EQ(be.encodeChunk(stream, samples, pcm.data(), out.data(), &count), BE_ERR_SEQUENCE);
    EXPECT_EQ(be.deinitStream(stream, out.data(), &count), BE_ERR_SEQUENCE);

    std::uint32_t tagBytes = 0;
    // A buffer that is too small still gets an answer: the needed size is stored in tagBytes, so a
    // caller can ask again with enough room.
    EXPECT_EQ(be.getInfoTag(stream, out.data(), 10, &tagBytes), BE_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(tagBytes, 417u) << "one unpadded frame at 128 kbit/s and 44.1 kHz";
    EXPECT_EQ(be.getInfoTag(stream, out.data(), bufferSize, &tagBytes), BE_ERR_SUCCESSFUL);
    // The tag's name stands behind the 4-byte frame header and the 32 bytes of side information of
    // an MPEG-1 stereo frame, hence 36. "Info" marks a constant bitrate, where a variable one has
    // "Xing".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()) + 36, 4), "Info");

    EXPECT_EQ(be.closeStream(stream), BE_ERR_SUCCESSFUL);
    // Closing ends the life of the handle: a second close, or any other call with it, has to name
    // the handle as the problem.
    EXPECT_EQ(be.closeStream(stream), BE_ERR_INVALID_HANDLE);
    EXPECT_EQ(be.deinitStream(stream, out.data(), &count), BE_ERR_INVALID_HANDLE);

    BE_VERSION version{};
    be.version(&version);
    EXPECT_EQ(version.libraryMajor, 1);
    EXPECT_EQ(version.encoderMajor, 3) << "the encoder inside";
}

// One stream's bytes, encoded in whole chunks on the calling thread.
std::vector<std::uint8_t> EncodeStream(const BE_CONFIG& c, const std::vector<std::uint8_t>& pcm) {
    const BladeEncEntryPoints& be = Encoder();
    // All state is local to the call, so threads running this function share just the entry points
    // and the source they read.
    std::uint32_t samples = 0, bufferSize = 0;
    HBE_STREAM stream = 0;
    if (be.initStream(&c, &samples, &bufferSize, &stream) != BE_ERR_SUCCESSFUL) return {};
    std::vector<std::uint8_t> out(bufferSize), file;
    std::uint32_t count = 0;
    for (std::size_t at = 0; at < pcm.size(); at += samples * 2) {
        // n is in bytes and is halved for the call, which counts 16-bit values.
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(samples * 2, pcm.size() - at));
        be.encodeChunk(stream, n / 2, pcm.data() + at, out.data(), &count);
        file.insert(file.end(), out.begin(), out.begin() + count);
    }
    be.deinitStream(stream, out.data(), &count);
    file.insert(file.end(), out.begin(), out.begin() + count);
    std::uint32_t tagBytes = 0;
    if (be.getInfoTag(stream, out.data(), bufferSize, &tagBytes) == BE_ERR_SUCCESSFUL)
        std::copy(out.begin(), out.begin() + tagBytes, file.begin());
    be.closeStream(stream);
    return file;
}

// Streams running at once on their own threads give each the bytes it gives alone.
TEST(EncoderLibrary, SeveralStreamsAtOnceAreIndependent) {
    // The streams differ in rate, channels and bitrate, so state leaking from one to another would
    // change the bytes.
    const BE_CONFIG configs[] = {Config(44100, 0, 192), Config(48000, 3, 64), Config(32000, 0, 320),
                                 Config(44100, 3, 128)};
    // together gets its full size before the threads start. Each thread then assigns to its own
    // element and the vector never reallocates under the others.
    std::vector<std::vector<std::uint8_t>> sources, alone, together(std::size(configs));
    for (const BE_CONFIG& c : configs) {
        // The size of sources is read before the push, so the tones are 300, 400, 500 and 600 Hz
        // and no two streams share their input.
        sources.push_back(
            TonePcm(c.sampleRate, c.mode == 3 ? 1 : 2, 2.0, 300.0 + 100.0 * static_cast<double>(sources.size())));
        alone.push_back(EncodeStream(c, sources.back()));
        ASSERT_FALSE(alone.back().empty());
    }
    std::vector<std::thread> threads;
    // i is captured by value because the loop goes on changing it while the threads run. The rest
    // is captured by reference and outlives the threads, which are joined below before any result
    // is read.
    for (std::size_t i = 0; i < std::size(configs); ++i)
        threads.emplace_back([&, i] { together[i] = EncodeStream(configs[i], sources[i]); });
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < std::size(configs); ++i) EXPECT_EQ(together[i], alone[i]) << "stream " << i;
}

}  // namespace
}  // namespace kestrov::test
