// Loudness of the decoded PCM (integrated loudness and true peak, EBU R128),
// and the gain a normalised output gets before its format conversion.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "acm/WaveFormat.h"
#include "engine/pipeline/FormatConverter.h"

#include <ebur128.h>

namespace kestrov {

// How the decoded blocks hold their samples; kNone: nothing this code reads.
enum class SampleKind : std::uint8_t { kNone, kU8, kS16, kS24, kS32, kF32, kF64 };
SampleKind SampleKindOf(const WaveFormat* format);

// Which peak a meter finds: the highest sample (what ReplayGain's peak
// fields take), or the true peak between the samples (normalising's ceiling,
// four times the work).
enum class PeakKind : std::uint8_t { kSample, kTrue };

// One file's measurement, of what the listener hears: the decoded blocks are
// mixed to the channels the output keeps (heardChannels; 0: as decoded)
// before they are measured, and one channel is measured as dual mono, as it
// plays on both speakers. The mixing and measuring run on a thread of the
// meter's own beside the conversion, so that they add next to nothing to a
// row's time. Threads: made on the worker; Add on the delivering thread
// under the output stage's lock; Close on the worker, at the end of the
// output; the results once closed.
class LoudnessMeter {
public:
    // A format the meter cannot read leaves it not Measuring.
    LoudnessMeter(const WaveFormat* format, std::uint16_t heardChannels, PeakKind peak);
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
    // Linear, the highest of the channels (sample or true peak, as made);
    // 0 when not measuring. After Close.
    double Peak() const;
    // After Close: frees the buffers and keeps only what an album's figure
    // needs (the gating histogram, the results above).
    void KeepOnlyHistogram();
    ebur128_state* State() const { return state_; }

private:
    void Measure();  // the meter's thread
    void Feed(const std::vector<std::uint8_t>& block);
    void FeedHeard(const std::uint8_t* data, std::uint32_t length);

    ebur128_state* state_ = nullptr;
    PeakKind peakKind_ = PeakKind::kSample;
    std::unique_ptr<FormatConverter> mix_;  // to the heard channels; null when decoded is heard
    bool reduced_ = false;                  // KeepOnlyHistogram ran: the results are kept here
    double keptLufs_ = 0;
    double keptPeak_ = 0;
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
