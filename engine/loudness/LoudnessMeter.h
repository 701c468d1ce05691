// Loudness of the decoded PCM (integrated loudness and true peak, EBU R128),
// and the gain a normalised output gets before its format conversion.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "acm/WaveFormat.h"

#include <ebur128.h>

namespace kestrov {

// How the decoded blocks hold their samples; kNone: nothing this code reads.
enum class SampleKind : std::uint8_t { kNone, kU8, kS16, kS24, kS32, kF32, kF64 };
SampleKind SampleKindOf(const WaveFormat* format);

// One file's measurement. The measuring (its true peak above all) runs on a
// thread of the meter's own beside the conversion, so that it adds next to
// nothing to a row's time. Threads: made on the worker; Add on the
// delivering thread under the output stage's lock; Close on the worker, at
// the end of the output; the results once closed.
class LoudnessMeter {
public:
    // A format the meter cannot read leaves it not Measuring.
    explicit LoudnessMeter(const WaveFormat* format);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    bool Measuring() const { return state_ != nullptr; }
    // Queues a copy of the block; waits while the meter is far behind.
    void Add(const std::uint8_t* data, std::uint32_t length);
    // Waits until every block is measured and stops the thread; again: nothing.
    void Close();
    // LUFS; -infinity for silence (and for a meter not measuring). After Close.
    double IntegratedLufs() const;
    // Linear, the highest of the channels; 0 when not measuring. After Close.
    double TruePeak() const;
    ebur128_state* State() const { return state_; }

private:
    void Measure();  // the meter's thread
    void Feed(const std::vector<std::uint8_t>& block);

    ebur128_state* state_ = nullptr;
    SampleKind kind_ = SampleKind::kNone;
    unsigned channels_ = 0;
    unsigned frameBytes_ = 0;
    std::vector<std::uint8_t> carry_;  // a partial frame from the last block (meter's thread)
    std::vector<std::uint8_t> whole_;
    std::vector<float> scratch_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<std::uint8_t>> queue_;
    bool closing_ = false;
    std::thread thread_;
};

// Scales the samples of decoded blocks by one gain. Blocks come out as whole
// frames; a partial frame waits for the next block.
class PcmGain {
public:
    PcmGain(const WaveFormat* format, double linearGain);
    bool Active() const { return kind_ != SampleKind::kNone; }
    // The scaled block, valid until the next call.
    const std::vector<std::uint8_t>& Apply(const std::uint8_t* data, std::uint32_t length);
    // What is left at the end (a partial frame), unscaled.
    const std::vector<std::uint8_t>& Rest() const { return carry_; }

private:
    SampleKind kind_;
    unsigned frameBytes_ = 0;
    double gain_;
    std::vector<std::uint8_t> carry_;
    std::vector<std::uint8_t> out_;
};

// The normalising gain in dB: to the target, reduced where the true peak
// would pass the ceiling. 0 for silence.
double NormalisingGainDb(double integratedLufs, double truePeakLinear, double targetLufs);

}  // namespace kestrov
