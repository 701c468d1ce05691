/*
 * Measures loudness and peak of decoded PCM on a thread of its own, and works out and applies the
 * gain that follows from them. Add copies blocks into a bounded queue; Measure takes them out in
 * order, Feed mixes them where a mix is set up, and FeedHeard cuts them into whole frames for
 * libebur128. mutex_ guards only queue_ and closing_; the buffers, the mix and the library state
 * are the thread's until Close has joined it, so results are read after Close. PcmGain shares the
 * frame cutting and the sample reading, and runs on its caller's thread.
 */
#include "engine/loudness/LoudnessMeter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "engine/loudness/LoudnessOptions.h"
#include "support/Bytes.h"

namespace kestrov {

namespace {

// 0 for kNone, and frame sizes built from it are divisors: kNone has to be turned away before any
// frames are cut.
unsigned BytesOf(SampleKind kind) {
    switch (kind) {
    case SampleKind::kU8: return 1;
    case SampleKind::kS16: return 2;
    case SampleKind::kS24: return 3;
    case SampleKind::kS32:
    case SampleKind::kF32: return 4;
    case SampleKind::kF64: return 8;
    case SampleKind::kNone: break;
    }
    return 0;
}

// One sample at p as -1..1.
double ReadSample(SampleKind kind, const std::uint8_t* p) {
    switch (kind) {
    // Unsigned, with silence at 128: 0 reads as -1, 255 as 127/128.
    case SampleKind::kU8: return (p[0] - 128) / 128.0;
    case SampleKind::kS16: return static_cast<std::int16_t>(ReadLe16(p)) / 32768.0;
    case SampleKind::kS24: {
        // The three bytes go into the top of the word so that the shift back down carries the
        // sign: FF FF FF becomes 0xFFFFFF00, which is -256, and then -1.
        const std::int32_t v = static_cast<std::int32_t>((std::uint32_t{p[0]} << 8) | (std::uint32_t{p[1]} << 16) |
                                                         (std::uint32_t{p[2]} << 24)) >>
            8;
        return v / 8388608.0;
    }
    case SampleKind::kS32: return static_cast<std::int32_t>(ReadLe32(p)) / 2147483648.0;
    case SampleKind::kF32: {
        float f;
        // Copied, not cast: p need not be aligned for a float.
        std::memcpy(&f, p, sizeof f);
        return f;
    }
    case SampleKind::kF64: {
        double d;
        std::memcpy(&d, p, sizeof d);
        return d;
    }
    case SampleKind::kNone: break;
    }
    return 0;
}

template <typename T>
T Clamped(double v, double low, double high) {
    // The clamp comes before the narrowing, so a loud sample clips and does not wrap: 1.0 at 16
    // bits scales to 32768 and is held at 32767.
    return static_cast<T>(std::lround(std::clamp(v, low, high)));
}

void WriteSample(SampleKind kind, double v, std::uint8_t* p) {
    switch (kind) {
    case SampleKind::kU8: p[0] = Clamped<std::uint8_t>(v * 128.0 + 128.0, 0, 255); break;
    case SampleKind::kS16:
        WriteLe16(p, static_cast<std::uint16_t>(Clamped<std::int16_t>(v * 32768.0, -32768, 32767)));
        break;
    case SampleKind::kS24: {
        const auto s = static_cast<std::uint32_t>(Clamped<std::int32_t>(v * 8388608.0, -8388608, 8388607));
        p[0] = static_cast<std::uint8_t>(s);
        p[1] = static_cast<std::uint8_t>(s >> 8);
        p[2] = static_cast<std::uint8_t>(s >> 16);
        break;
    }
    case SampleKind::kS32: {
        // Clamped as a double, which holds 2147483647 exactly; a float would round it up to
        // 2147483648, past the range of the cast.
        const double scaled = std::clamp(v * 2147483648.0, -2147483648.0, 2147483647.0);
        WriteLe32(p, static_cast<std::uint32_t>(static_cast<std::int32_t>(std::llround(scaled))));
        break;
    }
    case SampleKind::kF32: {
        // Float samples are not clamped: a gain may take them past 1 and they stay that way.
        const float f = static_cast<float>(v);
        std::memcpy(p, &f, sizeof f);
        break;
    }
    case SampleKind::kF64: std::memcpy(p, &v, sizeof v); break;
    case SampleKind::kNone: break;
    }
}

// Whole frames of carry + data into whole, the rest back into carry.
void TakeFrames(std::vector<std::uint8_t>& carry, const std::uint8_t* data, std::uint32_t length, unsigned frameBytes,
                std::vector<std::uint8_t>& whole) {
    // With 6-byte frames, 2 carried bytes and 15 new ones make 17: 12 stay in whole and 5 go back
    // to carry. The carry has to be refilled before whole is cut, and data must not point into
    // whole, which is overwritten first.
    whole.assign(carry.begin(), carry.end());
    whole.insert(whole.end(), data, data + length);
    const std::size_t usable = whole.size() / frameBytes * frameBytes;
    carry.assign(whole.begin() + static_cast<std::ptrdiff_t>(usable), whole.end());
    whole.resize(usable);
}

}  // namespace

// An extensible format has its real tag in the first two bytes of its subformat GUID, after 2
// bytes of valid bits and 4 of channel mask, hence the offset of 6; 22 is the size of those three
// fields together.
SampleKind SampleKindOf(const WaveFormat* format) {
    if (format == nullptr || format->channels == 0) return SampleKind::kNone;
    std::uint16_t tag = format->formatTag;
    if (tag == kWaveFormatExtensible && format->extraSize >= 22)
        tag = ReadLe16(reinterpret_cast<const std::uint8_t*>(format) + sizeof(WaveFormat) + 6);
    if (tag == kWaveFormatPcm) {
        switch (format->bitsPerSample) {
        case 8: return SampleKind::kU8;
        case 16: return SampleKind::kS16;
        case 24: return SampleKind::kS24;
        case 32: return SampleKind::kS32;
        default: return SampleKind::kNone;
        }
    }
    if (tag == kWaveFormatIeeeFloat) {
        if (format->bitsPerSample == 32) return SampleKind::kF32;
        if (format->bitsPerSample == 64) return SampleKind::kF64;
    }
    return SampleKind::kNone;
}

namespace {
// Blocks queued before Add waits for the meter: a few hundred KB.
constexpr std::size_t kMaxQueuedBlocks = 32;
constexpr unsigned long kSmallestRate = 1000;
}  // namespace

LoudnessMeter::LoudnessMeter(const WaveFormat* format, std::uint16_t heardChannels, PeakKind peak)
    : peakKind_(peak), kind_(SampleKindOf(format)) {
    // Each early return from here on leaves state_ null, which is what Measuring reports. A null
    // format ends here too, as kNone, before it is dereferenced.
    if (kind_ == SampleKind::kNone || format->samplesPerSec == 0) return;
    channels_ = format->channels;
    if (heardChannels != 0 && heardChannels != channels_) {
        // The output's own mix, at the source's rate: the rate changes nothing one hears.
        const WaveFormat heard = MakePcmFormat(format->samplesPerSec, heardChannels, 16);
        bool failed = false;
        mix_ = std::make_unique<FormatConverter>(format, &heard, failed);
        if (failed) return;
        // From here on kind_ and channels_ describe the mixed blocks, no longer the source's.
        kind_ = SampleKind::kS16;
        channels_ = heardChannels;
    }
    frameBytes_ = channels_ * BytesOf(kind_);
    // The histogram keeps the state's size fixed however long the file.
    const int peakMode = peak == PeakKind::kTrue ? EBUR128_MODE_TRUE_PEAK : EBUR128_MODE_SAMPLE_PEAK;
    state_ = ebur128_init(channels_, format->samplesPerSec, EBUR128_MODE_I | peakMode | EBUR128_MODE_HISTOGRAM);
    if (!state_) return;
    // A mono file plays on both speakers.
    if (channels_ == 1) ebur128_set_channel(state_, 0, EBUR128_DUAL_MONO);
    try {
        // Started last: Measure reads the fields set above without a lock.
        thread_ = std::thread([this] { Measure(); });
    } catch (const std::system_error&) {
        // This also nulls state_, so Add then drops its blocks.
        ebur128_destroy(&state_);  // no thread to be had: nothing is measured
    }
}

LoudnessMeter::~LoudnessMeter() {
    Close();
    if (state_) ebur128_destroy(&state_);
}

void LoudnessMeter::Add(const std::uint8_t* data, std::uint32_t length) {
    if (!state_ || length == 0) return;
    std::unique_lock lock(mutex_);
    // One condition serves both sides, room in the queue and blocks to measure, so every change
    // wakes all waiters. closing_ is tested as well, or an Add stuck on a full queue would never
    // return.
    changed_.wait(lock, [this] { return queue_.size() < kMaxQueuedBlocks || closing_; });
    if (closing_) return;
    queue_.emplace_back(data, data + length);
    changed_.notify_all();
}

void LoudnessMeter::Close() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    // A second call ends here, as a joined thread is not joinable, so the tail below is fed just
    // once.
    if (!thread_.joinable()) return;
    thread_.join();
    // The mix's last partial block, now that the thread is done.
    if (mix_ && state_) {
        std::uint32_t length = 0;
        const auto tail = mix_->Finish(length);
        if (tail && length) FeedHeard(tail.get(), length);
    }
}

void LoudnessMeter::Measure() {
    for (;;) {
        std::vector<std::uint8_t> block;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
            // Empty after the wait means closing. Blocks still queued when Close comes are
            // measured first.
            if (queue_.empty()) return;
            block = std::move(queue_.front());
            queue_.pop_front();
        }
        // Room was made: wakes an Add that waits. The measuring itself runs outside the lock.
        changed_.notify_all();
        Feed(block);
    }
}

void LoudnessMeter::Feed(const std::vector<std::uint8_t>& block) {
    const auto length = static_cast<std::uint32_t>(block.size());
    if (!mix_) {
        FeedHeard(block.data(), length);
        return;
    }
    std::uint32_t mixedLength = length;
    const auto mixed = mix_->Convert(block.data(), length, mixedLength);
    FeedHeard(mixed ? mixed.get() : block.data(), mixedLength);
}

void LoudnessMeter::FeedHeard(const std::uint8_t* data, std::uint32_t length) {
    TakeFrames(carry_, data, length, frameBytes_, whole_);
    const std::size_t frames = whole_.size() / frameBytes_;
    if (frames == 0) return;
    // The widths libebur128 reads itself go in as they are.
    switch (kind_) {
    case SampleKind::kS16:
        ebur128_add_frames_short(state_, reinterpret_cast<const short*>(whole_.data()), frames);
        return;
    case SampleKind::kS32: ebur128_add_frames_int(state_, reinterpret_cast<const int*>(whole_.data()), frames); return;
    case SampleKind::kF32:
        ebur128_add_frames_float(state_, reinterpret_cast<const float*>(whole_.data()), frames);
        return;
    case SampleKind::kF64:
        ebur128_add_frames_double(state_, reinterpret_cast<const double*>(whole_.data()), frames);
        return;
    default: break;
    }
    // 8 and 24 bits are left, which go in as floats; a float's 24-bit precision holds both
    // exactly.
    const unsigned bytes = BytesOf(kind_);
    scratch_.resize(frames * channels_);
    for (std::size_t i = 0; i < scratch_.size(); ++i)
        scratch_[i] = static_cast<float>(ReadSample(kind_, whole_.data() + i * bytes));
    ebur128_add_frames_float(state_, scratch_.data(), frames);
}

// The -infinity for silence or failure is what NormalisingGainDb tests for.
double LoudnessMeter::IntegratedLufs() const {
    if (reduced_) return keptLufs_;
    double lufs = -std::numeric_limits<double>::infinity();
    if (state_ && ebur128_loudness_global(state_, &lufs) != EBUR128_SUCCESS)
        return -std::numeric_limits<double>::infinity();
    return lufs;
}

double LoudnessMeter::Peak() const {
    if (reduced_) return keptPeak_;
    double peak = 0;
    for (unsigned c = 0; state_ && c < channels_; ++c) {
        double channel = 0;
        const int result = peakKind_ == PeakKind::kTrue ? ebur128_true_peak(state_, c, &channel)
                                                        : ebur128_sample_peak(state_, c, &channel);
        if (result == EBUR128_SUCCESS) peak = std::max(peak, channel);
    }
    return peak;
}

void LoudnessMeter::KeepOnlyHistogram() {
    if (reduced_) return;
    Close();
    // Both results are read before reduced_ is set, since the getters return the kept values from
    // then on, and before the state is changed to one channel, while channels_ keeps the old
    // count.
    keptLufs_ = IntegratedLufs();
    keptPeak_ = Peak();
    reduced_ = true;
    mix_.reset();
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(carry_);
    std::vector<std::uint8_t>().swap(whole_);
    std::vector<float>().swap(scratch_);
    std::deque<std::vector<std::uint8_t>>().swap(queue_);
    // The smallest stream the library takes: its block buffers shrink to a
    // few KB, while the gating histogram (what the album's figure reads) stays.
    if (state_) {
        const int result = ebur128_change_parameters(state_, 1, kSmallestRate);
        // No change means the stream had this shape already. After any other failure State() is
        // null, but the kept results still answer.
        if (result != EBUR128_SUCCESS && result != EBUR128_ERROR_NO_CHANGE) ebur128_destroy(&state_);
    }
}

PcmGain::PcmGain(const WaveFormat* format, double linearGain) : kind_(SampleKindOf(format)), gain_(linearGain) {
    if (kind_ != SampleKind::kNone) frameBytes_ = format->channels * BytesOf(kind_);
}

// Call only while Active(): otherwise the frame size is 0. The partial frame is set aside before
// scaling, so no byte gets the gain twice. At a gain of 0.5 a 16-bit 16384 comes out as 8192.
const std::vector<std::uint8_t>& PcmGain::Apply(const std::uint8_t* data, std::uint32_t length) {
    TakeFrames(carry_, data, length, frameBytes_, out_);
    const unsigned bytes = BytesOf(kind_);
    for (std::size_t at = 0; at + bytes <= out_.size(); at += bytes)
        WriteSample(kind_, ReadSample(kind_, out_.data() + at) * gain_, out_.data() + at);
    return out_;
}

double NormalisingGainDb(double integratedLufs, double truePeakLinear, double targetLufs) {
    if (!std::isfinite(integratedLufs)) return 0;
    double gain = targetLufs - integratedLufs;
    // A little under the ceiling, for the rounding to whole samples.
    constexpr double kMarginDb = 0.02;
    // The peak can only lower the gain. At -24 LUFS with a target of -16 the gain is 8 dB, but a
    // peak of 0.5 (-6.02 dB) leaves room for about 5.0, so 5.0 it is. A peak of 0 has no logarithm
    // and sets no limit.
    if (truePeakLinear > 0) {
        const double peakDb = 20 * std::log10(truePeakLinear);
        gain = std::min(gain, kPeakCeilingDbtp - kMarginDb - peakDb);
    }
    return gain;
}

}  // namespace kestrov
