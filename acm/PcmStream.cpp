/*
 * Turns PCM or float audio of one layout into another, chunk by chunk, keeping state between
 * calls. Open checks the layouts and makes a resampler only when the rates differ. Convert
 * completes a split source frame, sends whole frames down the integer or the float path, and both
 * paths ask OutputSpace where to write. That is the caller's destination while the whole piece
 * fits and nothing older waits, otherwise the FIFO, which TakeFromFifo empties at the start and
 * end of a call. Output order depends on this: once bytes wait in the FIFO, later ones must queue
 * behind them.
 */
#include "acm/PcmStream.h"

#include "acm/ChannelMix.h"

#include <soxr.h>

#include <cmath>

#include <algorithm>
#include <cstring>
#include <limits>

namespace kestrov::acm {
namespace {

// Source frames converted at a time, so scratch memory stays small.
constexpr std::size_t kChunkFrames = 4096;
// Output frames a resampler may give beyond the exact ratio of all its input.
constexpr std::uint64_t kResamplerSlackFrames = 16;

bool IsFloat(const PcmLayout& layout) {
    return layout.type == SampleType::F32;
}

// The lower rate bound also keeps the rates nonzero, which the divisions in Size rely on.
bool WithinLimits(const PcmLayout& layout) {
    return layout.rate >= PcmStream::kMinRate && layout.rate <= PcmStream::kMaxRate && layout.channels >= 1 &&
        layout.channels <= PcmStream::kMaxChannels;
}

// Samples of one frame are packed at the start of the frame; a block align
// larger than that leaves padding at the end.
bool IsPacked(const PcmLayout& layout) {
    return layout.blockAlign == layout.channels * layout.bytesPerSample;
}

// Integer samples, left-justified in 32 bits.
void UnpackInteger(const std::uint8_t* in, SampleType type, std::size_t samples, std::int32_t* out) {
    // Bytes are joined by shifts, lowest first, so neither the host's byte order nor the alignment
    // of `in` matters. The S16 bytes 34 12 (hex) become 0x12340000. Shifting as unsigned keeps a
    // set top bit from overflowing a signed type.
    switch (type) {
    case SampleType::U8:
        // Unsigned 8-bit samples have their zero at 0x80; flipping the top bit makes them signed.
        // 0x80 gives 0, 0xFF gives 0x7F000000 and 0x00 gives the lowest 32-bit value.
        for (std::size_t i = 0; i < samples; ++i)
            out[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(in[i] ^ 0x80u) << 24);
        break;
    case SampleType::S16:
        for (std::size_t i = 0; i < samples; ++i)
            out[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(in[2 * i]) << 16 |
                                               static_cast<std::uint32_t>(in[2 * i + 1]) << 24);
        break;
    case SampleType::S24:
        for (std::size_t i = 0; i < samples; ++i)
            out[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(in[3 * i]) << 8 |
                                               static_cast<std::uint32_t>(in[3 * i + 1]) << 16 |
                                               static_cast<std::uint32_t>(in[3 * i + 2]) << 24);
        break;
    case SampleType::S32:
        for (std::size_t i = 0; i < samples; ++i)
            out[i] = static_cast<std::int32_t>(
                static_cast<std::uint32_t>(in[4 * i]) | static_cast<std::uint32_t>(in[4 * i + 1]) << 8 |
                static_cast<std::uint32_t>(in[4 * i + 2]) << 16 | static_cast<std::uint32_t>(in[4 * i + 3]) << 24);
        break;
    case SampleType::F32: break;  // never on the integer path
    }
}

// Left-justified 32-bit to `bits` bits: round to nearest, ties to even, clip.
inline std::int32_t Narrow(std::int32_t v, int bits) {
    const int shift = 32 - bits;
    if (shift == 0) return v;
    // The shift rounds towards minus infinity, so `rest` is never negative and the same rule
    // serves both signs. To 16 bits, 0x00018000 has q = 1 and rest equal to half; q is odd, so the
    // result is 2. 0x00008000 has q = 0, which is even, and stays 0.
    std::int64_t q = v >> shift;
    const std::int64_t rest = v & ((std::int64_t{1} << shift) - 1);
    const std::int64_t half = std::int64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (q & 1))) ++q;
    // Only the top needs clipping, since rounding can only raise q. At 16 bits 0x7FFFFFFF gives q
    // = 32767, rounds up to 32768 and is brought back to 32767. 64-bit arithmetic leaves room for
    // that step.
    const std::int64_t top = (std::int64_t{1} << (bits - 1)) - 1;
    return static_cast<std::int32_t>(std::min(q, top));
}

void PackInteger(const std::int32_t* in, std::size_t samples, SampleType type, std::uint8_t* out) {
    switch (type) {
    case SampleType::U8:
        // Narrow gives -128 to 127; adding 128 moves this to the unsigned range 0 to 255, with
        // silence at 128.
        for (std::size_t i = 0; i < samples; ++i) out[i] = static_cast<std::uint8_t>(Narrow(in[i], 8) + 128);
        break;
    case SampleType::S16:
        for (std::size_t i = 0; i < samples; ++i) {
            const auto v = static_cast<std::uint32_t>(Narrow(in[i], 16));
            out[2 * i] = static_cast<std::uint8_t>(v);
            out[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
        }
        break;
    case SampleType::S24:
        for (std::size_t i = 0; i < samples; ++i) {
            const auto v = static_cast<std::uint32_t>(Narrow(in[i], 24));
            out[3 * i] = static_cast<std::uint8_t>(v);
            out[3 * i + 1] = static_cast<std::uint8_t>(v >> 8);
            out[3 * i + 2] = static_cast<std::uint8_t>(v >> 16);
        }
        break;
    case SampleType::S32:
        // Samples already have the full 32 bits, so there is nothing to round or clip.
        for (std::size_t i = 0; i < samples; ++i) {
            const auto v = static_cast<std::uint32_t>(in[i]);
            out[4 * i] = static_cast<std::uint8_t>(v);
            out[4 * i + 1] = static_cast<std::uint8_t>(v >> 8);
            out[4 * i + 2] = static_cast<std::uint8_t>(v >> 16);
            out[4 * i + 3] = static_cast<std::uint8_t>(v >> 24);
        }
        break;
    case SampleType::F32: break;  // never on the integer path
    }
}

// Fewer to more channels: the source channels repeat in turn.
template <typename Sample>
void RepeatChannels(const Sample* in, std::size_t frames, int from, Sample* out, int to) {
    // With 2 source and 5 target channels, the targets take source channels 0, 1, 0, 1, 0. `in`
    // and `out` must not overlap, since the output is longer than the input.
    for (std::size_t f = 0; f < frames; ++f)
        for (int c = 0; c < to; ++c) out[f * to + c] = in[f * from + c % from];
}

// More to fewer through the gains of ChannelMatrix; integers round to the
// nearest value (ties to even) and clip.
inline void StoreMixed(double v, std::int32_t& out) {
    v = std::nearbyint(v);
    // The clamp comes before the cast because converting a double outside the 32-bit range is
    // undefined. Both limits are exact as doubles.
    out = static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}
inline void StoreMixed(double v, float& out) {
    // Float sums are not clipped here, so a mix may pass full scale on its way to the resampler or
    // the final conversion.
    out = static_cast<float>(v);
}

template <typename Sample>
void MixDown(const Sample* in, std::size_t frames, int from, Sample* out, int to, const double* gain) {
    for (std::size_t f = 0; f < frames; ++f) {
        const Sample* frame = in + f * from;
        for (int c = 0; c < to; ++c) {
            // `gain` holds one row for each target channel, with `from` gains in it. From 6
            // channels to 2, the second target channel uses gains 6 to 11.
            const double* row = gain + static_cast<std::size_t>(c) * from;
            double sum = 0.0;
            // Skipping zero gains saves work and also keeps an infinity or NaN in an unused
            // channel out of the sum, as zero times either is NaN.
            for (int i = 0; i < from; ++i)
                if (row[i] != 0.0) sum += row[i] * static_cast<double>(frame[i]);
            StoreMixed(sum, out[f * to + c]);
        }
    }
}

// Gathers the samples of frames whose block align carries padding, so the
// sample conversions see one packed run.
const std::uint8_t* Packed(const std::uint8_t* frames, std::size_t count, const PcmLayout& layout,
                           std::vector<std::uint8_t>& scratch) {
    // The result points either into the caller's frames or into `scratch`, so both must stay alive
    // and unchanged while it is in use.
    if (IsPacked(layout)) return frames;
    const std::size_t frameBytes = layout.channels * layout.bytesPerSample;
    scratch.resize(count * frameBytes);
    for (std::size_t f = 0; f < count; ++f)
        std::memcpy(scratch.data() + f * frameBytes, frames + f * layout.blockAlign, frameBytes);
    return scratch.data();
}

}  // namespace

int PcmStream::Open(const PcmLayout& source, const PcmLayout& destination, std::unique_ptr<Stream>& stream) {
    // Cleared first, so that each failure below leaves the caller with a null stream.
    stream.reset();
    if (!WithinLimits(source) || !WithinLimits(destination)) return kAcmNotPossible;
    soxr_t resampler = nullptr;
    if (source.rate != destination.rate) {
        // 20-bit precision (about 125 dB of rejection), flat to 95% of the
        // lower Nyquist, the stop band from the lower Nyquist on so nothing
        // folds back, linear phase.
        soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, SOXR_LINEAR_PHASE);
        quality.passband_end = 0.95;
        quality.stopband_begin = 1.0;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        soxr_error_t error = nullptr;
        // The resampler runs on the smaller channel count: down-mixing happens before it and
        // channel repetition after it. This must agree with resampleChannels_, which the
        // constructor works out in the same way.
        const unsigned channels = std::min(source.channels, destination.channels);
        resampler = soxr_create(source.rate, destination.rate, channels, &error, &io, &quality, &runtime);
        if (error || !resampler) {
            soxr_delete(resampler);
            return kAcmError;
        }
    }
    // From here the stream owns the resampler, and its destructor deletes it.
    stream = std::make_unique<PcmStream>(source, destination, resampler);
    return kAcmOk;
}

// integerPath_ tests the parameter `resampler`, not the member resampler_, because members are
// initialised in declaration order and resampler_ comes later.
PcmStream::PcmStream(const PcmLayout& source, const PcmLayout& destination, soxr* resampler)
    : source_(source), destination_(destination), integerPath_(!resampler && !IsFloat(source) && !IsFloat(destination)),
      resampleChannels_(std::min(source.channels, destination.channels)), resampler_(resampler),
      mix_(ChannelMatrix(source.channelMask, source.channels, destination.channels)) {}

PcmStream::~PcmStream() {
    // Only a stream that resamples has a resampler: the others never load libsoxr.
    if (resampler_) soxr_delete(resampler_);
}

// Unlike StartSignal alone, this also throws away output that still waits in the FIFO.
void PcmStream::Reset() {
    fifo_.clear();
    fifoRead_ = 0;
    StartSignal();
}

// Leaves the FIFO as it is, so the tail of the previous signal still reaches the caller ahead of
// the new one. The two frame counters go back to zero together with the resampler, because Size
// compares them.
void PcmStream::StartSignal() {
    partial_.clear();
    framesIntoResampler_ = 0;
    framesOutOfResampler_ = 0;
    ended_ = false;
    if (resampler_) soxr_clear(resampler_);
}

int PcmStream::Size(std::uint32_t bytes, SizeOf direction, std::uint32_t& size) const {
    std::uint64_t result = 0;
    if (direction == SizeOf::Source) {
        // Bytes held from an earlier call count too: with 3 held, 5 new ones and a block align of
        // 4, two frames can be converted.
        const std::uint64_t frames = (partial_.size() + std::uint64_t{bytes}) / source_.blockAlign;
        std::uint64_t out = frames;
        if (resampler_) {
            // All output the resampler can ever give for its input so far and
            // these frames, less what it gave already: covers its latency and
            // the drain at the end.
            const std::uint64_t in = framesIntoResampler_ + frames;
            // The division rounds up. From 44100 to 48000, 441 frames into a fresh resampler give
            // 480, plus 16 of slack, so 496 frames.
            const std::uint64_t total =
                (in * destination_.rate + source_.rate - 1) / source_.rate + kResamplerSlackFrames;
            // The test keeps the unsigned subtraction from wrapping when more has come out than
            // the estimate allows.
            out = total > framesOutOfResampler_ ? total - framesOutOfResampler_ : 0;
        }
        result = FifoBytes() + out * destination_.blockAlign;
    } else {
        // At least one frame is assumed even for a smaller destination, so the answer is never
        // zero. For 480 frames at 48000 from a source at 44100, the result is 441 source frames.
        // Held input and output are not counted in this direction.
        const std::uint64_t outFrames = std::max<std::uint64_t>(1, bytes / destination_.blockAlign);
        const std::uint64_t inFrames =
            std::max<std::uint64_t>(1, (outFrames * source_.rate + destination_.rate - 1) / destination_.rate);
        result = inFrames * source_.blockAlign;
    }
    // On this failure `size` keeps the value the caller gave it.
    if (result > std::numeric_limits<std::uint32_t>::max()) return kAcmError;
    size = static_cast<std::uint32_t>(result);
    return kAcmOk;
}

int PcmStream::Convert(StreamHeader& header, std::uint32_t flags) {
    header.sourceLengthUsed = 0;
    header.destinationLengthUsed = 0;
    if ((header.sourceLength && !header.source) || (header.destinationLength && !header.destination)) return kAcmError;
    if (flags & kAcmConvertStart) Reset();
    // An End call without input must not restart the signal, since it only collects what is left
    // in the FIFO.
    if (ended_ && header.sourceLength) StartSignal();

    // A FIFO that fills the destination already: give output, take nothing.
    const bool fifoFillsDestination = FifoBytes() >= header.destinationLength;
    TakeFromFifo(header);
    if (fifoFillsDestination) return kAcmOk;

    const std::uint32_t align = source_.blockAlign;
    const std::uint8_t* in = header.source;
    std::size_t left = header.sourceLength;
    if (flags & kAcmConvertBlockAlign) {
        // Only what completes whole frames; the rest goes back to the caller.
        const std::size_t whole = (partial_.size() + left) / align * align;
        // With 1 byte held, 10 offered and a block align of 4, `whole` is 8, so 7 bytes are taken
        // and 3 stay with the caller. If no frame can be completed, nothing is taken and the held
        // bytes remain.
        left = whole > partial_.size() ? whole - partial_.size() : 0;
    }
    header.sourceLengthUsed = static_cast<std::uint32_t>(left);
    // Lets OutputSpace write straight into the destination. Past the early return the FIFO is
    // empty, so direct writes cannot overtake older output.
    header_ = &header;

    // The held frame is converted before the rest to keep the order. If it is still incomplete
    // afterwards, all input has been used up, and the steps below work on zero bytes.
    if (!partial_.empty()) {
        const std::size_t need = std::min<std::size_t>(align - partial_.size(), left);
        partial_.insert(partial_.end(), in, in + need);
        in += need;
        left -= need;
        if (partial_.size() == align) {
            ConvertFrames(partial_.data(), 1);
            partial_.clear();
        }
    }
    const std::size_t frames = left / align;
    ConvertFrames(in, frames);
    in += frames * align;
    left -= frames * align;
    partial_.insert(partial_.end(), in, in + left);

    if (flags & kAcmConvertEnd) {
        partial_.clear();  // half a frame has no sound to give
        // The resampler is drained once for each signal; repeated End calls find ended_ set and
        // only empty the FIFO.
        if (!ended_) Drain();
        ended_ = true;
    }
    // The header belongs to the caller, so the pointer must not outlive the call.
    header_ = nullptr;
    // A piece too large for the remaining room went into the FIFO whole. With 100 bytes of room
    // and a piece of 160, this copies 100 and leaves 60 for the next call.
    TakeFromFifo(header);
    return kAcmOk;
}

void PcmStream::ConvertFrames(const std::uint8_t* frames, std::size_t count) {
    while (count) {
        const std::size_t n = std::min(count, kChunkFrames);
        // The path is fixed for the life of the stream, so consecutive chunks never mix the two
        // roundings.
        if (integerPath_)
            ConvertChunkInteger(frames, n);
        else
            ConvertChunkFloat(frames, n);
        frames += n * source_.blockAlign;
        count -= n;
    }
}

void PcmStream::ConvertChunkInteger(const std::uint8_t* frames, std::size_t count) {
    std::vector<std::uint8_t> gathered;
    const std::uint8_t* packed = Packed(frames, count, source_, gathered);
    const int from = source_.channels, to = destination_.channels;
    intSource_.resize(count * from);
    UnpackInteger(packed, source_.type, intSource_.size(), intSource_.data());
    const std::int32_t* samples = intSource_.data();
    if (from != to) {
        intTarget_.resize(count * to);
        if (from < to)
            RepeatChannels(samples, count, from, intTarget_.data(), to);
        else
            MixDown(samples, count, from, intTarget_.data(), to, mix_.data());
        samples = intTarget_.data();
    }
    const std::size_t frameBytes = to * destination_.bytesPerSample;
    if (IsPacked(destination_)) {
        PackInteger(samples, count * to, destination_.type, OutputSpace(count * frameBytes));
        return;
    }
    std::uint8_t* out = OutputSpace(count * destination_.blockAlign);
    // The space may be the caller's own memory with old content, so it is zeroed to give the
    // padding after each frame a defined value.
    std::memset(out, 0, count * destination_.blockAlign);
    for (std::size_t f = 0; f < count; ++f)
        PackInteger(samples + f * to, to, destination_.type, out + f * destination_.blockAlign);
}

void PcmStream::ConvertChunkFloat(const std::uint8_t* frames, std::size_t count) {
    std::vector<std::uint8_t> gathered;
    const std::uint8_t* packed = Packed(frames, count, source_, gathered);
    const int from = source_.channels, to = destination_.channels;
    floatSource_.resize(count * from);
    ToFloat(packed, source_.type, floatSource_.size(), floatSource_.data());
    const float* samples = floatSource_.data();
    // Fewer channels before the resampler and more after it: it works on the smaller count.
    if (to < from) {
        floatMixed_.resize(count * to);
        MixDown(samples, count, from, floatMixed_.data(), to, mix_.data());
        samples = floatMixed_.data();
    }
    if (resampler_)
        Resample(samples, count);
    else
        PackFloat(samples, count);
}

void PcmStream::Resample(const float* in, std::size_t frames) {
    const std::size_t channels = resampleChannels_;
    const std::size_t capacity = kChunkFrames;
    floatResampled_.resize(capacity * channels);
    std::size_t taken = 0;
    for (;;) {
        std::size_t used = 0, given = 0;
        soxr_process(resampler_, in + taken * channels, frames - taken, &used, floatResampled_.data(), capacity,
                     &given);
        taken += used;
        framesIntoResampler_ += used;
        framesOutOfResampler_ += given;
        PackFloat(floatResampled_.data(), given);
        // A full output buffer may mean that more is waiting, so the loop goes on even when all
        // input is taken. Such a round passes zero frames but a pointer that is not null; a null
        // input would tell libsoxr that the signal has ended.
        if (taken == frames && given < capacity) break;
        if (used == 0 && given == 0) break;  // the resampler refused; nothing more to gain
    }
}

void PcmStream::Drain() {
    if (!resampler_) return;
    const std::size_t capacity = kChunkFrames;
    floatResampled_.resize(capacity * resampleChannels_);
    for (;;) {
        std::size_t given = 0;
        // Null input marks the end of the signal, and the resampler then gives out the frames it
        // still holds, up to `capacity` in each round, until none are left.
        soxr_process(resampler_, nullptr, 0, nullptr, floatResampled_.data(), capacity, &given);
        if (given == 0) break;
        framesOutOfResampler_ += given;
        PackFloat(floatResampled_.data(), given);
    }
}

// Frames of resampleChannels_ channels as float, to the target layout in the output.
void PcmStream::PackFloat(const float* samples, std::size_t frames) {
    if (frames == 0) return;
    const int to = destination_.channels;
    const int have = resampleChannels_;
    // `have` is the smaller of the two channel counts, so it is never above `to`, and equal counts
    // skip the copy.
    if (have < to) {
        floatTarget_.resize(frames * to);
        RepeatChannels(samples, frames, have, floatTarget_.data(), to);
        samples = floatTarget_.data();
    }
    if (IsPacked(destination_)) {
        FromFloat(samples, frames * to, destination_.type, OutputSpace(frames * to * destination_.bytesPerSample));
        return;
    }
    std::uint8_t* out = OutputSpace(frames * destination_.blockAlign);
    std::memset(out, 0, frames * destination_.blockAlign);
    for (std::size_t f = 0; f < frames; ++f)
        FromFloat(samples + f * to, to, destination_.type, out + f * destination_.blockAlign);
}

std::uint8_t* PcmStream::OutputSpace(std::size_t bytes) {
    // Straight into the destination while nothing waits ahead of it there.
    if (header_ && FifoBytes() == 0) {
        StreamHeader& h = *header_;
        // A piece is never split here: it goes to the destination whole or to the FIFO whole. That
        // way the callers can fill one continuous run of bytes.
        if (bytes <= h.destinationLength - h.destinationLengthUsed) {
            std::uint8_t* at = h.destination + h.destinationLengthUsed;
            h.destinationLengthUsed += static_cast<std::uint32_t>(bytes);
            return at;
        }
    }
    if (fifoRead_ && fifoRead_ == fifo_.size()) {
        fifo_.clear();
        fifoRead_ = 0;
    } else if (fifoRead_ > fifo_.size() / 2) {
        fifo_.erase(fifo_.begin(), fifo_.begin() + static_cast<std::ptrdiff_t>(fifoRead_));
        fifoRead_ = 0;
    }
    const std::size_t at = fifo_.size();
    fifo_.resize(at + bytes);
    // The pointer holds only until the FIFO next changes, because a later resize may move its
    // memory. The callers fill the space before asking for more.
    return fifo_.data() + at;
}

void PcmStream::TakeFromFifo(StreamHeader& header) {
    const std::size_t room = header.destinationLength - header.destinationLengthUsed;
    // Gives out the oldest bytes first and no more than fit. The early return below also avoids a
    // memcpy with null pointers when the destination is absent or the FIFO has no memory.
    const std::size_t n = std::min(room, FifoBytes());
    if (n == 0) return;
    std::memcpy(header.destination + header.destinationLengthUsed, fifo_.data() + fifoRead_, n);
    fifoRead_ += n;
    header.destinationLengthUsed += static_cast<std::uint32_t>(n);
    if (fifoRead_ == fifo_.size()) {
        fifo_.clear();
        fifoRead_ = 0;
    }
}

}  // namespace kestrov::acm
