// The decoder library on its own, through the binding: its records, the end
// of input, several decoders at once, and the seek entry point.
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "tests/mp3dec/Mp3Fixtures.h"

namespace kestrov::test {
namespace {

// Aborts instead of using an ASSERT, because gtest's fatal assertions can only return from a void
// function and a reference has no null to hand back.
const XaudioEntryPoints& Api() {
    const XaudioEntryPoints* api = XaudioBinding::Shared().Bind();
    if (api == nullptr) std::abort();
    return *api;
}

// One decoder on one input, opened as the reader opens it.
class Decoder {
public:
    // Follows the order the decoder needs: handle, file module filled and registered on it, input
    // named by path, then open. The result of the open is only stored, since some tests expect it
    // to fail.
    explicit Decoder(const std::string& path) {
        EXPECT_EQ(Api().decoderNew(&decoder_), XA_SUCCESS);
        XA_InputModule module{};
        Api().fileInputModuleRegister(&module);
        Api().decoderInputModuleRegister(decoder_, &module);
        EXPECT_EQ(Api().decoderInputNew(decoder_, path.c_str(), XA_INPUT_MODULE_AUTOSELECT), XA_SUCCESS);
        opened_ = Api().decoderInputOpen(decoder_);
    }
    ~Decoder() {
        Api().decoderInputClose(decoder_);
        Api().decoderDelete(decoder_);
    }
    // A copy would hold the same handle, and its destructor would close and delete it a second
    // time.
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    int Opened() const { return opened_; }
    // The handle is itself the library's record, so a reference taken once shows the position and
    // output format change as Step runs. It must not outlive the Decoder.
    XA_DecoderInfo& Info() { return *decoder_; }
    // One call; appends its PCM to samples.
    int Step(std::vector<std::int16_t>& samples) {
        const int result = Api().decoderDecode(decoder_, buffer_);
        if (result == XA_SUCCESS) {
            // size counts bytes and must fit buffer_, or the copy below would read past its end.
            EXPECT_LE(decoder_->output_buffer->size, static_cast<std::uint32_t>(XA_DECODE_MAX_BYTES));
            const auto* pcm = reinterpret_cast<const std::int16_t*>(buffer_);
            // Two bytes make one sample, channels interleaved: a size of 4608 appends 2304
            // samples, which is 1152 per channel in stereo.
            samples.insert(samples.end(), pcm, pcm + decoder_->output_buffer->size / 2);
        }
        return result;
    }
    std::vector<std::int16_t> DecodeAll() {
        std::vector<std::int16_t> samples;
        // Stops at the end of input alone. Any other failure appends nothing and the loop calls
        // again.
        while (Step(samples) != XA_ERROR_INPUT_EOF) {
        }
        return samples;
    }

private:
    XA_DecoderInfo* decoder_ = nullptr;
    int opened_ = XA_FAILURE;
    // Part of the object, so decoders running side by side never share output space. The alignment
    // lets the bytes be read as 16-bit samples.
    alignas(4) unsigned char buffer_[XA_DECODE_MAX_BYTES];
};

TEST(DecoderLibraryTest, RecordsFollowTheInputToItsEnd) {
    TestFolder folder;
    const std::string mp3 = Encode(folder, MakeTone(folder, "a.wav", 32000, 1, 1.0), "a.mp3", "-b 64");
    Decoder decoder(mp3);
    ASSERT_EQ(decoder.Opened(), XA_SUCCESS);
    XA_DecoderInfo& info = decoder.Info();
    EXPECT_EQ(info.input->range, std::filesystem::file_size(mp3));
    EXPECT_EQ(info.output_buffer->sample_rate, 32000u);
    EXPECT_EQ(info.output_buffer->stereo, 0);
    EXPECT_EQ(info.output_buffer->bytes_per_sample, 2);

    std::vector<std::int16_t> samples;
    std::uint32_t last = 0;
    int result = XA_SUCCESS;
    while ((result = decoder.Step(samples)) != XA_ERROR_INPUT_EOF) {
        // Being fatal, this leaves the test on an unexpected result, where the loop would
        // otherwise keep asking for the end.
        ASSERT_EQ(result, XA_SUCCESS);
        // The position may stand still between calls, but it must not go back or pass the file
        // size held in range.
        EXPECT_GE(info.input->position, last);
        EXPECT_LE(info.input->position, info.input->range);
        last = info.input->position;
    }
    EXPECT_EQ(info.input->position, info.input->range);
    // A call at the end adds nothing to samples, so the comparison that follows still sees exactly
    // one decoding.
    EXPECT_EQ(decoder.Step(samples), XA_ERROR_INPUT_EOF);  // and on every later call
    EXPECT_EQ(samples, Mpg123Decode(mp3));
}

// Put where a file was: the open returns at once and fails.
TEST(DecoderLibraryTest, AFifoOrADeviceIsNoInput) {
    TestFolder folder;
    // Nobody writes to this FIFO, so an ordinary blocking open for reading would wait forever.
    // /dev/zero opens readily but never ends.
    ASSERT_EQ(mkfifo((folder / "fifo.mp3").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder / "zero.mp3");
    for (const char* name : {"fifo.mp3", "zero.mp3"}) {
        Decoder decoder(folder / name);
        EXPECT_NE(decoder.Opened(), XA_SUCCESS) << name;
    }
}

TEST(DecoderLibraryTest, SeveralDecodersAtOnce) {
    TestFolder folder;
    const std::vector<std::string> sources = {
        Encode(folder, MakeTone(folder, "a.wav", 44100, 2, 2.0, 440), "a.mp3", "-b 128"),
        Encode(folder, MakeTone(folder, "b.wav", 48000, 1, 2.0, 660), "b.mp3", "-V 4"),
        Encode(folder, MakeTone(folder, "c.wav", 22050, 2, 2.0, 880), "c.mp3", "-b 64"),
    };
    std::vector<std::vector<std::int16_t>> references;
    // The references are made before any decoder starts, one file at a time, so they cannot be
    // affected by what is tested.
    for (const std::string& source : sources) references.push_back(Mpg123Decode(source));

    // Interleaved on one thread.
    {
        Decoder a(sources[0]), b(sources[1]);
        std::vector<std::int16_t> fromA, fromB;
        bool aDone = false, bDone = false;
        // Each decoder stops at its own end. At 2 s, a has about 88200 samples per channel and b
        // about 96000, so one may have to go on after the other is done.
        while (!aDone || !bDone) {
            if (!aDone) aDone = a.Step(fromA) == XA_ERROR_INPUT_EOF;
            if (!bDone) bDone = b.Step(fromB) == XA_ERROR_INPUT_EOF;
        }
        EXPECT_EQ(fromA, references[0]);
        EXPECT_EQ(fromB, references[1]);
    }
    // On threads of their own, twice each.
    std::vector<std::vector<std::int16_t>> results(2 * sources.size());
    std::vector<std::thread> threads;
    // results already has its full size, so each thread fills its own element and nothing is
    // reallocated. i is captured by value because the loop changes it. With three sources, threads
    // 0 and 3 both decode the first.
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = Decoder(sources[i % sources.size()]).DecodeAll(); });
    for (std::thread& thread : threads) thread.join();
    for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], references[i % sources.size()]) << i;
}

TEST(DecoderLibraryTest, SeeksToAPositionInTheInput) {
    TestFolder folder;
    const std::string mp3 = Encode(folder, MakeTone(folder, "a.wav", 44100, 2, 4.0), "a.mp3", "-b 128");
    Decoder decoder(mp3);
    ASSERT_EQ(decoder.Opened(), XA_SUCCESS);
    const auto whole = static_cast<double>(Mpg123Decode(mp3).size());
    ASSERT_EQ(Api().decoderInputSeekToPosition(&decoder.Info(), decoder.Info().input->range / 2), XA_SUCCESS);
    const auto rest = static_cast<double>(decoder.DecodeAll().size());
    // At a constant bit rate, half the bytes hold about half the sound. 4 s of stereo at 44100 Hz
    // is about 352800 samples, so some 176400 should remain, give or take 17640 (5 % of the
    // whole).
    EXPECT_NEAR(rest, whole / 2, whole * 0.05);
}

}  // namespace
}  // namespace kestrov::test
