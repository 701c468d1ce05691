#include "acm/ChannelMix.h"

namespace kestrov::acm {

std::vector<double> ChannelMatrix(std::uint32_t sourceMask, int from, int to) {
    std::vector<double> gain(static_cast<std::size_t>(from) * static_cast<std::size_t>(to), 0.0);
    if (from <= to) {
        for (int c = 0; c < to; ++c) gain[static_cast<std::size_t>(c) * from + c % from] = 1.0;
        return gain;
    }
    // Two to one is the mean, as the standard down-mix has it: the common
    // case needs no speaker layouts.
    if (!(from == 2 && to == 1) && StandardDownMix(sourceMask, from, to, gain)) return gain;
    gain.assign(gain.size(), 0.0);
    for (int c = 0; c < to; ++c) {
        int n = 0;
        for (int i = c; i < from; i += to) ++n;
        for (int i = c; i < from; i += to) gain[static_cast<std::size_t>(c) * from + i] = 1.0 / n;
    }
    return gain;
}

}  // namespace kestrov::acm
