// The speaker layouts and the standard down-mix, as libswresample knows them.
#include "acm/ChannelMix.h"

#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace kestrov::acm {
namespace {

// The speaker layout of a source, or one of unknown order when there is none.
void SourceLayout(std::uint32_t mask, int channels, AVChannelLayout& layout) {
    if (mask != 0 && __builtin_popcount(mask) == channels && av_channel_layout_from_mask(&layout, mask) == 0) return;
    av_channel_layout_default(&layout, channels);
}

}  // namespace

std::uint32_t DefaultChannelMask(int channels) {
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    const std::uint32_t mask = layout.order == AV_CHANNEL_ORDER_NATIVE ? static_cast<std::uint32_t>(layout.u.mask) : 0;
    av_channel_layout_uninit(&layout);
    return mask;
}

bool StandardDownMix(std::uint32_t sourceMask, int from, int to, std::vector<double>& gain) {
    AVChannelLayout in{}, out{};
    SourceLayout(sourceMask, from, in);
    av_channel_layout_default(&out, to);
    bool built = false;
    if (in.order == AV_CHANNEL_ORDER_NATIVE && out.order == AV_CHANNEL_ORDER_NATIVE) {
        // Full scale at most on every target channel, as for integer output.
        // The builder scales a whole 64 x 64 matrix, whatever the counts.
        constexpr int kMostChannels = 64;
        std::vector<double> full(kMostChannels * kMostChannels, 0.0);
        built = from <= kMostChannels &&
            swr_build_matrix2(&in, &out, M_SQRT1_2, M_SQRT1_2, 0.0, 1.0, 1.0, full.data(), kMostChannels,
                              AV_MATRIX_ENCODING_NONE, nullptr) == 0;
        for (int o = 0; built && o < to; ++o)
            for (int i = 0; i < from; ++i)
                gain[static_cast<std::size_t>(o) * from + i] = full[static_cast<std::size_t>(o) * kMostChannels + i];
    }
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    return built;
}

}  // namespace kestrov::acm
