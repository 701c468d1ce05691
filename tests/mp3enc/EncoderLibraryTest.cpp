// libbladeenc.so through its C interface, bound as the writer binds it.
#include <cstddef>
#include <set>
#include <thread>

#include "tests/mp3enc/Mp3TestSupport.h"

namespace kestrov::test {
namespace {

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
    auto with = [](auto change) {
        BE_CONFIG c = Config(44100, 0, 128);
        change(c);
        return c;
    };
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
        std::uint32_t samples = 99, bufferSize = 99;
        HBE_STREAM stream = 99;
        EXPECT_NE(be.initStream(&row.config, &samples, &bufferSize, &stream), BE_ERR_SUCCESSFUL) << row.what;
        EXPECT_EQ(samples, 99u) << row.what;
        EXPECT_EQ(stream, 99u) << row.what;
    }
    std::uint32_t samples = 0, bufferSize = 0;
    HBE_STREAM stream = 0;
    EXPECT_NE(be.initStream(nullptr, &samples, &bufferSize, &stream), BE_ERR_SUCCESSFUL);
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
    std::uint32_t count = 77;

    EXPECT_NE(be.encodeChunk(stream, samples + 2, pcm.data(), out.data(), &count), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(count, 0u);
    EXPECT_NE(be.encodeChunk(stream, 101, pcm.data(), out.data(), &count), BE_ERR_SUCCESSFUL) << "half a frame";
    EXPECT_EQ(be.encodeChunk(stream + 1000, samples, pcm.data(), out.data(), &count), BE_ERR_INVALID_HANDLE);
    EXPECT_EQ(be.getInfoTag(stream, out.data(), bufferSize, &count), BE_ERR_SEQUENCE) << "before the flush";

    // An odd address, and a last chunk shorter than the rest.
    EXPECT_EQ(be.encodeChunk(stream, samples, pcm.data() + 1, out.data(), &count), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(be.encodeChunk(stream, 1000, pcm.data(), out.data(), &count), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(be.deinitStream(stream, out.data(), &count), BE_ERR_SUCCESSFUL);
    EXPECT_GT(count, 0u);
    EXPECT_EQ(be.encodeChunk(stream, samples, pcm.data(), out.data(), &count), BE_ERR_SEQUENCE);
    EXPECT_EQ(be.deinitStream(stream, out.data(), &count), BE_ERR_SEQUENCE);

    std::uint32_t tagBytes = 0;
    EXPECT_EQ(be.getInfoTag(stream, out.data(), 10, &tagBytes), BE_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(tagBytes, 417u) << "one unpadded frame at 128 kbit/s and 44.1 kHz";
    EXPECT_EQ(be.getInfoTag(stream, out.data(), bufferSize, &tagBytes), BE_ERR_SUCCESSFUL);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()) + 36, 4), "Info");

    EXPECT_EQ(be.closeStream(stream), BE_ERR_SUCCESSFUL);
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
    std::uint32_t samples = 0, bufferSize = 0;
    HBE_STREAM stream = 0;
    if (be.initStream(&c, &samples, &bufferSize, &stream) != BE_ERR_SUCCESSFUL) return {};
    std::vector<std::uint8_t> out(bufferSize), file;
    std::uint32_t count = 0;
    for (std::size_t at = 0; at < pcm.size(); at += samples * 2) {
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
    const BE_CONFIG configs[] = {Config(44100, 0, 192), Config(48000, 3, 64), Config(32000, 0, 320),
                                 Config(44100, 3, 128)};
    std::vector<std::vector<std::uint8_t>> sources, alone, together(std::size(configs));
    for (const BE_CONFIG& c : configs) {
        sources.push_back(
            TonePcm(c.sampleRate, c.mode == 3 ? 1 : 2, 2.0, 300.0 + 100.0 * static_cast<double>(sources.size())));
        alone.push_back(EncodeStream(c, sources.back()));
        ASSERT_FALSE(alone.back().empty());
    }
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < std::size(configs); ++i)
        threads.emplace_back([&, i] { together[i] = EncodeStream(configs[i], sources[i]); });
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < std::size(configs); ++i) EXPECT_EQ(together[i], alone[i]) << "stream " << i;
}

}  // namespace
}  // namespace kestrov::test
