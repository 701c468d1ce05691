#include "acm/ChannelMix.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace kestrov::acm {

namespace {

// The WAVE speaker bits the mixes name.
enum : std::uint32_t {
    kFl = 0x1,
    kFr = 0x2,
    kFc = 0x4,
    kLfe = 0x8,
    kBl = 0x10,
    kBr = 0x20,
    kFlc = 0x40,
    kFrc = 0x80,
    kBc = 0x100,
    kSl = 0x200,
    kSr = 0x400,
    kTc = 0x800,
    kTfl = 0x1000,
    kTfc = 0x2000,
    kTfr = 0x4000,
    kTbl = 0x8000,
    kTbc = 0x10000,
    kTbr = 0x20000,
};
constexpr int kWaveSpeakers = 18;
// The speakers the standard down-mix knows how to fold into others.
constexpr std::uint32_t kStandardSpeakers = 0x7FF;

bool Paired(std::uint32_t mask, std::uint32_t left, std::uint32_t right) {
    return ((mask & left) != 0) == ((mask & right) != 0);
}

// What the standard down-mix takes: left and right speakers in pairs, and a front.
bool Symmetric(std::uint32_t mask) {
    return (mask & (kFl | kFr | kFc)) != 0 && Paired(mask, kFl, kFr) && Paired(mask, kSl, kSr) &&
        Paired(mask, kBl, kBr) && Paired(mask, kFlc, kFrc);
}

struct Fold {
    std::uint32_t first;
    std::uint32_t second;  // 0 when the speaker goes to one
    double gain;
};

// Where a speaker that the target lacks goes, nearest first. Twins (side and
// back) go whole; a centre splits onto its pair; surrounds go to the fronts
// at -3 dB; the LFE is left out, as in the standard down-mix.
std::span<const Fold> FoldsOf(std::uint32_t speaker) {
    static constexpr Fold kFrontLeft[] = {{kFc, 0, M_SQRT1_2}};
    static constexpr Fold kFrontRight[] = {{kFc, 0, M_SQRT1_2}};
    static constexpr Fold kFrontCentre[] = {{kFl, kFr, M_SQRT1_2}};
    static constexpr Fold kBackLeft[] = {{kSl, 0, 1.0}, {kFl, 0, M_SQRT1_2}};
    static constexpr Fold kBackRight[] = {{kSr, 0, 1.0}, {kFr, 0, M_SQRT1_2}};
    static constexpr Fold kSideLeft[] = {{kBl, 0, 1.0}, {kFl, 0, M_SQRT1_2}};
    static constexpr Fold kSideRight[] = {{kBr, 0, 1.0}, {kFr, 0, M_SQRT1_2}};
    static constexpr Fold kLeftOfCentre[] = {{kFl, 0, 1.0}, {kFc, 0, 1.0}};
    static constexpr Fold kRightOfCentre[] = {{kFr, 0, 1.0}, {kFc, 0, 1.0}};
    static constexpr Fold kBackCentre[] = {{kBl, kBr, M_SQRT1_2}, {kSl, kSr, M_SQRT1_2}, {kFl, kFr, 0.5}};
    static constexpr Fold kTopCentre[] = {{kTfc, 0, 1.0}, {kFc, 0, 1.0}};
    static constexpr Fold kTopFrontLeft[] = {{kFl, 0, 1.0}};
    static constexpr Fold kTopFrontCentre[] = {{kFc, 0, 1.0}};
    static constexpr Fold kTopFrontRight[] = {{kFr, 0, 1.0}};
    static constexpr Fold kTopBackLeft[] = {{kBl, 0, 1.0}};
    static constexpr Fold kTopBackCentre[] = {{kBc, 0, 1.0}};
    static constexpr Fold kTopBackRight[] = {{kBr, 0, 1.0}};
    switch (speaker) {
    case kFl: return kFrontLeft;
    case kFr: return kFrontRight;
    case kFc: return kFrontCentre;
    case kBl: return kBackLeft;
    case kBr: return kBackRight;
    case kSl: return kSideLeft;
    case kSr: return kSideRight;
    case kFlc: return kLeftOfCentre;
    case kFrc: return kRightOfCentre;
    case kBc: return kBackCentre;
    case kTc: return kTopCentre;
    case kTfl: return kTopFrontLeft;
    case kTfc: return kTopFrontCentre;
    case kTfr: return kTopFrontRight;
    case kTbl: return kTopBackLeft;
    case kTbc: return kTopBackCentre;
    case kTbr: return kTopBackRight;
    default: return {};
    }
}

// Adds speaker's share to gains (by target speaker index); false when it finds no place.
bool Place(std::uint32_t speaker, double gain, std::uint32_t target, int depth, std::vector<double>& gains) {
    if (target & speaker) {
        gains[static_cast<std::size_t>(__builtin_ctz(speaker))] += gain;
        return true;
    }
    if (depth == 0) return false;
    for (const Fold& fold : FoldsOf(speaker)) {
        std::vector<double> tried(gains.size(), 0.0);
        bool all = true;
        for (std::uint32_t next : {fold.first, fold.second})
            if (next != 0) all = all && Place(next, gain * fold.gain, target, depth - 1, tried);
        if (!all) continue;
        for (std::size_t i = 0; i < gains.size(); ++i) gains[i] += tried[i];
        return true;
    }
    return false;
}

// Each source speaker to itself, else by its folds; rows then scaled as the standard down-mix scales them.
void NamedMix(std::uint32_t sourceMask, std::uint32_t targetMask, std::vector<double>& gain) {
    const int from = __builtin_popcount(sourceMask), to = __builtin_popcount(targetMask);
    gain.assign(static_cast<std::size_t>(from) * static_cast<std::size_t>(to), 0.0);
    int in = 0;
    for (int bit = 0; bit < 32; ++bit) {
        const std::uint32_t speaker = 1u << bit;
        if (!(sourceMask & speaker)) continue;
        std::vector<double> byBit(32, 0.0);
        Place(speaker, 1.0, targetMask, 4, byBit);
        int out = 0;
        for (int b = 0; b < 32; ++b) {
            if (!(targetMask & (1u << b))) continue;
            gain[static_cast<std::size_t>(out) * from + in] = byBit[static_cast<std::size_t>(b)];
            ++out;
        }
        ++in;
    }
    double most = 0.0;
    for (int o = 0; o < to; ++o) {
        double sum = 0.0;
        for (int i = 0; i < from; ++i) sum += std::fabs(gain[static_cast<std::size_t>(o) * from + i]);
        most = std::max(most, sum);
    }
    if (most > 1.0)
        for (double& g : gain) g /= most;
}

}  // namespace

std::uint32_t DefaultChannelMask(int channels) {
    static constexpr std::uint32_t kFlacMasks[] = {0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x70F, 0x63F};
    if (channels >= 1 && channels <= 8) return kFlacMasks[channels];
    if (channels > 8 && channels <= kWaveSpeakers) return (1u << channels) - 1;
    return 0;
}

bool SpeakerMix(std::uint32_t sourceMask, std::uint32_t targetMask, std::vector<double>& gain) {
    if (sourceMask == 0 || targetMask == 0) return false;
    // The standard down-mix refuses unpaired speakers (with an error line)
    // and drops those it does not know: both are mixed by name instead.
    const bool standard = Symmetric(sourceMask) && Symmetric(targetMask) &&
        (sourceMask & ~targetMask & ~kStandardSpeakers) == 0 && (targetMask & ~kStandardSpeakers) == 0;
    if (standard && StandardDownMix(sourceMask, targetMask, gain)) return true;
    NamedMix(sourceMask, targetMask, gain);
    return true;
}

std::vector<double> ChannelMatrix(std::uint32_t sourceMask, int from, int to) {
    std::vector<double> gain(static_cast<std::size_t>(from) * static_cast<std::size_t>(to), 0.0);
    if (from <= to) {
        for (int c = 0; c < to; ++c) gain[static_cast<std::size_t>(c) * from + c % from] = 1.0;
        return gain;
    }
    // Two to one is the mean, as the standard down-mix has it: the common
    // case needs no speaker layouts.
    if (!(from == 2 && to == 1)) {
        // A mask that does not name a speaker for each channel says nothing.
        if (__builtin_popcount(sourceMask) != from || (sourceMask >> kWaveSpeakers) != 0)
            sourceMask = DefaultChannelMask(from);
        std::vector<double> mixed;
        if (SpeakerMix(sourceMask, DefaultChannelMask(to), mixed) && mixed.size() == gain.size()) return mixed;
    }
    gain.assign(gain.size(), 0.0);
    for (int c = 0; c < to; ++c) {
        int n = 0;
        for (int i = c; i < from; i += to) ++n;
        for (int i = c; i < from; i += to) gain[static_cast<std::size_t>(c) * from + i] = 1.0 / n;
    }
    return gain;
}

}  // namespace kestrov::acm
