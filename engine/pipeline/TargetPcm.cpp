/*
 * Plans how a source's channels fit a container, then turns byte blocks of any length into whole
 * target frames in that layout. PlanChannels prefers the container's own order for the same
 * speakers, then the channels as they are, then a matrix of gains. TargetPcm runs the plan:
 * Convert feeds the first converter, Join cuts its bytes into frames, Place moves or mixes the
 * channels, and mixed float may pass a second converter and a second Join. Blocks must come in
 * stream order, since partial frames carry over, and Finish comes last to drain the converters.
 */
#include "engine/pipeline/TargetPcm.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "acm/ChannelMix.h"
#include "acm/PcmFormat.h"

namespace kestrov {

namespace {

using Layout = std::vector<std::uint32_t>;

// The 18 speakers a WAVE channel mask names.
constexpr std::uint32_t kWaveSpeakerBits = 0x3FFFF;

// Must stay above the tables, which copy it: objects at this scope are initialised from top to
// bottom.
const Layout kMono{kFrontCentre};
const Layout kStereo{kFrontLeft, kFrontRight};

// Each row rises in speaker-bit order, which is the WAVE order, so an exact match gives an
// identity order that TargetPcm drops.
const std::vector<Layout> kFlacLayouts{
    kMono,
    kStereo,
    {kFrontLeft, kFrontRight, kFrontCentre},
    {kFrontLeft, kFrontRight, kBackLeft, kBackRight},
    {kFrontLeft, kFrontRight, kFrontCentre, kBackLeft, kBackRight},
    {kFrontLeft, kFrontRight, kFrontCentre, kLowFrequency, kBackLeft, kBackRight},
    {kFrontLeft, kFrontRight, kFrontCentre, kLowFrequency, kBackCentre, kSideLeft, kSideRight},
    {kFrontLeft, kFrontRight, kFrontCentre, kLowFrequency, kBackLeft, kBackRight, kSideLeft, kSideRight},
};

// Here the centre sits between left and right and the LFE comes last, so from three channels on,
// most matches need their samples moved.
const std::vector<Layout> kVorbisLayouts{
    kMono,
    kStereo,
    {kFrontLeft, kFrontCentre, kFrontRight},
    {kFrontLeft, kFrontRight, kBackLeft, kBackRight},
    {kFrontLeft, kFrontCentre, kFrontRight, kBackLeft, kBackRight},
    {kFrontLeft, kFrontCentre, kFrontRight, kBackLeft, kBackRight, kLowFrequency},
    {kFrontLeft, kFrontCentre, kFrontRight, kSideLeft, kSideRight, kBackCentre, kLowFrequency},
    {kFrontLeft, kFrontCentre, kFrontRight, kSideLeft, kSideRight, kBackLeft, kBackRight, kLowFrequency},
};

// The channel configurations 1 to 7 (3.0, 4.0 with a back centre, 5.0, 5.1, 7.1).
const std::vector<Layout> kAacLayouts{
    kMono,
    kStereo,
    {kFrontLeft, kFrontRight, kFrontCentre},
    {kFrontLeft, kFrontRight, kFrontCentre, kBackCentre},
    {kFrontLeft, kFrontRight, kFrontCentre, kBackLeft, kBackRight},
    {kFrontLeft, kFrontRight, kFrontCentre, kLowFrequency, kBackLeft, kBackRight},
    {kFrontLeft, kFrontRight, kFrontCentre, kLowFrequency, kBackLeft, kBackRight, kSideLeft, kSideRight},
};

std::uint32_t MaskOf(const Layout& layout) {
    std::uint32_t mask = 0;
    for (std::uint32_t speaker : layout) mask |= speaker;
    return mask;
}

// The channel that carries speaker in a mask's (WAVE) order.
std::uint16_t IndexIn(std::uint32_t mask, std::uint32_t speaker) {
    // Counts the mask's speakers below this one. In 0x3F, kBackLeft (0x10) has four below it, so
    // its index is 4. speaker must be a single bit that the mask holds; for another the result is
    // only the place it would take.
    return static_cast<std::uint16_t>(__builtin_popcount(mask & (speaker - 1)));
}

// The side speakers stand in for the back ones and the other way round.
std::uint32_t Twin(std::uint32_t speaker) {
    switch (speaker) {
    case kBackLeft: return kSideLeft;
    case kBackRight: return kSideRight;
    case kSideLeft: return kBackLeft;
    case kSideRight: return kBackRight;
    default: return 0;
    }
}

// How many of the source's speakers a layout keeps on their own speaker (or
// their twin, where the source has no speaker there itself).
int Kept(std::uint32_t source, std::uint32_t layout) {
    // The loop takes the lowest set bit each time and then clears it. A twin counts only if the
    // source lacks it, so that two source speakers never claim one place: 7.1 against 5.1 with
    // back speakers keeps 6, not 8.
    int kept = 0;
    for (std::uint32_t rest = source; rest != 0; rest &= rest - 1) {
        const std::uint32_t speaker = rest & (~rest + 1);
        const std::uint32_t twin = Twin(speaker);
        if ((layout & speaker) || (twin && (layout & twin) && !(source & twin))) ++kept;
    }
    return kept;
}

// The layout of the table that keeps the most speakers; of those, one that
// keeps the LFE where the source has one (every other speaker has a place in
// any layout, the LFE only on its own); of those, the fewest channels.
const Layout& Nearest(std::uint32_t source, const ChannelTable& table) {
    const Layout* best = &table.layouts.front();
    int bestScore = -1;
    for (const Layout& layout : table.layouts) {
        const std::uint32_t mask = MaskOf(layout);
        const bool lfeLost = (source & kLowFrequency) && !(mask & kLowFrequency);
        // Doubling the count lets the LFE point decide only between equal counts. For AAC, a 6.1
        // source (back centre and sides) keeps 6 speakers in both 5.1 and 7.1, so both score 13
        // and the smaller 5.1 wins.
        const int score = Kept(source, mask) * 2 + (lfeLost ? 0 : 1);
        if (score > bestScore || (score == bestScore && layout.size() < best->size())) {
            best = &layout;
            bestScore = score;
        }
    }
    return *best;
}

}  // namespace

const ChannelTable& FlacChannels() {
    static const ChannelTable table{kFlacLayouts, 1, kMostNamedChannels};
    return table;
}

const ChannelTable& OggChannels() {
    // Up to 8 channels must match a named layout or be mixed; the range for other layouts starts
    // at 9.
    static const ChannelTable table{kVorbisLayouts, kMostNamedChannels + 1, kMostOggChannels};
    return table;
}

const ChannelTable& AacChannels() {
    // The range 0 to 0 admits no source, because PlanChannels has returned on a count of 0 before
    // it tests the range.
    static const ChannelTable table{kAacLayouts, 0, 0};
    return table;
}

std::uint32_t SourceSpeakers(const WaveFormat* source) {
    acm::PcmLayout layout;
    std::uint32_t mask = 0;
    if (acm::DescribePcm(source, layout)) mask = layout.channelMask;
    // A mask of more or fewer speakers than channels, or of bits that name no
    // speaker, says nothing: the channels are those of a bare count.
    if (mask == 0 || __builtin_popcount(mask) != source->channels || (mask & ~kWaveSpeakerBits) != 0)
        mask = acm::DefaultChannelMask(source->channels);
    return mask;
}

ChannelPlan PlanChannels(const WaveFormat* source, const ChannelTable& table) {
    ChannelPlan plan;
    const std::uint16_t count = source->channels;
    // No channels: the default plan goes back, stereo with neither an order nor a mix.
    if (count == 0) return plan;
    const std::uint32_t mask = SourceSpeakers(source);
    const auto asItIs = [&](const Layout* layout) {
        plan.channels = count;
        plan.mask = mask;
        plan.order.resize(count);
        if (layout) {
            // For 5.1 into the Vorbis order (left, centre, right, back left, back right, LFE) this
            // gives 0, 2, 1, 4, 5, 3.
            for (std::uint16_t slot = 0; slot < count; ++slot) plan.order[slot] = IndexIn(mask, (*layout)[slot]);
        } else {
            std::iota(plan.order.begin(), plan.order.end(), std::uint16_t{0});
        }
        return plan;
    };
    for (const Layout& layout : table.layouts)
        if (mask != 0 && MaskOf(layout) == mask) return asItIs(&layout);
    // Tested after the exact matches, so that a layout the table names gets the container's order
    // and not the WAVE one.
    if (count >= table.anyFrom && count <= table.anyUpTo) return asItIs(nullptr);

    if (mask == 0) {
        // No speakers to go by: the usual stereo of an unnamed count.
        plan.mix = acm::ChannelMatrix(0, count, 2);
        // The plan's default of two channels, front left and right, already fits this two-row
        // matrix.
        return plan;
    }
    const Layout& nearest = Nearest(mask, table);
    plan.channels = static_cast<std::uint16_t>(nearest.size());
    plan.mask = MaskOf(nearest);
    std::vector<double> gain;
    acm::SpeakerMix(mask, plan.mask, gain);
    plan.mix.assign(std::size_t{plan.channels} * count, 0.0);
    // The mix's rows are in the WAVE order of the nearest layout; the plan's in the container's.
    for (std::uint16_t slot = 0; slot < plan.channels; ++slot) {
        // Only the rows are permuted; the columns stay in source order. If the nearest layout is
        // the Vorbis 5.1, slot 1 is the front centre, which is row 2 of gain.
        const std::size_t row = IndexIn(plan.mask, nearest[slot]);
        std::copy_n(gain.begin() + static_cast<std::ptrdiff_t>(row * count), count,
                    plan.mix.begin() + static_cast<std::ptrdiff_t>(std::size_t{slot} * count));
    }
    return plan;
}

TargetPcm::TargetPcm(const WaveFormat* from, const WaveFormat& to, const ChannelPlan& plan, bool& failed)
    : to_(to), plan_(plan) {
    if (plan_.mix.empty()) {
        mid_ = to_;
        bool ordered = true;
        // An identity order is cleared, which lets Place hand the converter's frames on without a
        // copy.
        for (std::size_t slot = 0; slot < plan_.order.size(); ++slot) ordered = ordered && plan_.order[slot] == slot;
        if (ordered) plan_.order.clear();
    } else {
        // Mixing needs every source channel at once, so the first converter keeps their count and
        // changes only rate and width, to 32-bit float. The second converter then has just the
        // width left to change.
        mid_ = MakePcmFormat(to_.samplesPerSec, from->channels, 32);
        mid_.formatTag = kWaveFormatIeeeFloat;
        WaveFormat mixed = MakePcmFormat(to_.samplesPerSec, to_.channels, 32);
        mixed.formatTag = kWaveFormatIeeeFloat;
        if (to_.formatTag != kWaveFormatIeeeFloat || to_.bitsPerSample != 32) {
            after_ = std::make_unique<FormatConverter>(&mixed, &to_, failed);
            // converter_ stays null on this path, so the object must not be used once failed is
            // raised.
            if (failed) return;
        }
    }
    converter_ = std::make_unique<FormatConverter>(from, &mid_, failed);
}

// Between calls partial holds less than one frame. With frames of 6 bytes, 4 held and 15 arriving,
// 2 bytes complete the held frame, 12 go on as two frames and 1 is kept.
bool TargetPcm::Join(std::vector<std::uint8_t>& partial, std::uint32_t frameBytes, const std::uint8_t* data,
                     std::uint32_t length, const Take& take) {
    frameBytes = std::max<std::uint32_t>(frameBytes, 1);
    if (!partial.empty()) {
        const std::uint32_t wanted =
            std::min<std::uint32_t>(frameBytes - static_cast<std::uint32_t>(partial.size()), length);
        partial.insert(partial.end(), data, data + wanted);
        data += wanted;
        length -= wanted;
        // Still short means that wanted was all of length, so no input is left over.
        if (partial.size() < frameBytes) return true;
        std::vector<std::uint8_t> frame;
        // The swap empties partial before take runs, so a refused frame is not handed on again by
        // a later call.
        frame.swap(partial);
        if (!take(frame.data(), 1)) return false;
    }
    const std::uint32_t frames = length / frameBytes;
    // On a refusal the bytes behind the last whole frame are dropped with the block.
    if (frames && !take(data, frames)) return false;
    partial.assign(data + frames * frameBytes, data + length);
    return true;
}

bool TargetPcm::Place(const std::uint8_t* data, std::uint32_t frames, const Take& take) {
    const std::size_t in = mid_.channels, out = plan_.channels;
    if (!plan_.mix.empty()) {
        // placed_ is reused by the next call, so take may use its data only while it runs.
        placed_.resize(std::size_t{frames} * out * sizeof(float));
        const float* source = reinterpret_cast<const float*>(data);
        float* mixed = reinterpret_cast<float*>(placed_.data());
        for (std::uint32_t f = 0; f < frames; ++f, source += in, mixed += out)
            for (std::size_t o = 0; o < out; ++o) {
                // Summed in double and narrowed once per sample; a sum beyond 1.0 is not limited
                // here.
                double sum = 0.0;
                const double* gains = plan_.mix.data() + o * in;
                for (std::size_t i = 0; i < in; ++i) sum += gains[i] * source[i];
                mixed[o] = static_cast<float>(sum);
            }
        return Mixed(placed_.data(), static_cast<std::uint32_t>(placed_.size()), take);
    }
    if (plan_.order.empty()) return take(data, frames);
    const std::size_t sampleBytes = std::max<std::size_t>(mid_.bitsPerSample / 8, 1);
    const std::size_t frameBytes = sampleBytes * in;
    placed_.resize(std::size_t{frames} * frameBytes);
    for (std::uint32_t f = 0; f < frames; ++f) {
        const std::uint8_t* source = data + f * frameBytes;
        std::uint8_t* target = placed_.data() + f * frameBytes;
        // An order only moves channels, so in equals out. For 24-bit 5.1 into the Vorbis order,
        // slot 1 takes source bytes 6 to 8 into bytes 3 to 5.
        for (std::size_t slot = 0; slot < out; ++slot)
            std::memcpy(target + slot * sampleBytes, source + plan_.order[slot] * sampleBytes, sampleBytes);
    }
    return take(placed_.data(), frames);
}

bool TargetPcm::Mixed(const std::uint8_t* data, std::uint32_t length, const Take& take) {
    if (!after_) return take(data, length / static_cast<std::uint32_t>(sizeof(float) * plan_.channels));
    std::uint32_t outLength = length;
    const auto converted = after_->Convert(data, length, outLength);
    // A null result means that data itself is the output. The bytes left over here are of the
    // target's frame size, not that of mid_, hence a partial of their own.
    return Join(afterPartial_, to_.blockAlign, converted ? converted.get() : data, outLength, take);
}

bool TargetPcm::Convert(const std::uint8_t* data, std::uint32_t length, const Take& take) {
    std::uint32_t outLength = length;
    const auto converted = converter_->Convert(data, length, outLength);
    return Join(partial_, mid_.blockAlign, converted ? converted.get() : data, outLength,
                [&](const std::uint8_t* frames, std::uint32_t count) { return Place(frames, count, take); });
}

bool TargetPcm::Finish(const Take& take) {
    std::uint32_t length = 0;
    const auto tail = converter_->Finish(length);
    bool ok = !tail || !length ||
        Join(partial_, mid_.blockAlign, tail.get(), length,
             [&](const std::uint8_t* frames, std::uint32_t count) { return Place(frames, count, take); });
    // Runs after the first converter's tail has gone through Place, which may feed after_ more
    // samples; draining after_ earlier would miss them. A refusal skips this step.
    if (ok && after_) {
        std::uint32_t afterLength = 0;
        const auto afterTail = after_->Finish(afterLength);
        ok = !afterTail || !afterLength || Join(afterPartial_, to_.blockAlign, afterTail.get(), afterLength, take);
    }
    // A partial frame at the very end holds no sample of every channel.
    partial_.clear();
    afterPartial_.clear();
    return ok;
}

}  // namespace kestrov
