// A stream from linear PCM or float to linear PCM or float: sample width,
// channel count and sample rate, in any combination.
//
// Without a rate change and with integers on both sides, samples travel as
// 32-bit integers, so that widening is exact and narrowing rounds to the
// nearest value (ties to even), exactly as the float path would. With a rate
// change or a float side, samples travel as 32-bit float; the rate changes in
// a high-quality band-limited resampler (20-bit precision, 95% of the lower
// Nyquist kept, no aliasing: the stop band starts at the lower Nyquist).
//
// Channels: equal counts pass through; other counts mix as ChannelMix says
// (mono to stereo duplicates, stereo to mono is the mean, 5.1 to stereo is
// the standard down-mix, from the source's channel mask when it has one).
//
// Input: with kAcmConvertBlockAlign only whole source frames are taken, and a
// trailing partial frame is left unused in sourceLengthUsed; without it, every
// byte is taken and a partial frame waits inside for the next call.
// Output: what does not fit the destination waits in a FIFO. While the FIFO
// holds at least destinationLength bytes a call takes no input, so the FIFO
// never grows beyond one call's output; every call with room in its
// destination either takes input or gives output.
// End: kAcmConvertEnd drains the resampler into the FIFO and drops a partial
// input frame; the caller repeats End calls without input until a call gives
// less than its destinationLength. Input after the end starts a fresh signal.
// kAcmConvertStart resets the stream to its opening state.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "acm/Acm.h"
#include "acm/PcmFormat.h"

struct soxr;

namespace kestrov::acm {

class PcmStream final : public Stream {
public:
    // Rates and channel counts the stream accepts on either side.
    static constexpr std::uint32_t kMinRate = 1000;
    static constexpr std::uint32_t kMaxRate = 768000;
    static constexpr std::uint16_t kMaxChannels = 255;  // as many as an Ogg Vorbis or Opus stream carries

    // kAcmOk and a stream, kAcmNotPossible for layouts outside the limits
    // above, kAcmError when the resampler cannot be made.
    static int Open(const PcmLayout& source, const PcmLayout& destination, std::unique_ptr<Stream>& stream);

    PcmStream(const PcmLayout& source, const PcmLayout& destination, soxr* resampler);
    ~PcmStream() override;
    PcmStream(const PcmStream&) = delete;
    PcmStream& operator=(const PcmStream&) = delete;

    int Size(std::uint32_t bytes, SizeOf direction, std::uint32_t& size) const override;
    int Convert(StreamHeader& header, std::uint32_t flags) override;

private:
    void Reset();
    // A new signal after an end: the resampler starts afresh, held output stays.
    void StartSignal();
    // Converts whole source frames and appends the result to the FIFO.
    void ConvertFrames(const std::uint8_t* frames, std::size_t count);
    void ConvertChunkInteger(const std::uint8_t* frames, std::size_t count);
    void ConvertChunkFloat(const std::uint8_t* frames, std::size_t count);
    void Resample(const float* in, std::size_t frames);
    void Drain();
    void PackFloat(const float* samples, std::size_t frames);
    void TakeFromFifo(StreamHeader& header);
    // Room for `bytes` of output: in the destination of the current call when
    // all of it fits and nothing is held, else at the FIFO's end.
    std::uint8_t* OutputSpace(std::size_t bytes);
    std::size_t FifoBytes() const { return fifo_.size() - fifoRead_; }

    const PcmLayout source_;
    const PcmLayout destination_;
    const bool integerPath_;                // no rate change and no float side
    const std::uint16_t resampleChannels_;  // channels through the resampler
    soxr* const resampler_;                 // null without a rate change
    const std::vector<double> mix_;         // channel gains, ChannelMatrix's layout

    std::vector<std::uint8_t> partial_;  // bytes of a source frame not yet whole
    std::vector<std::uint8_t> fifo_;     // output not yet handed out, from fifoRead_ on
    std::size_t fifoRead_ = 0;
    std::uint64_t framesIntoResampler_ = 0;
    std::uint64_t framesOutOfResampler_ = 0;
    bool ended_ = false;
    StreamHeader* header_ = nullptr;  // the call in progress, while it converts

    // Scratch of one chunk, kept to save allocations.
    std::vector<std::int32_t> intSource_, intTarget_;
    std::vector<float> floatSource_, floatMixed_, floatResampled_, floatTarget_;
};

}  // namespace kestrov::acm
