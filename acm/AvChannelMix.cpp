// The speaker layouts and the standard down-mix, as libswresample knows them.
#include "acm/ChannelMix.h"

#include <cmath>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace kestrov::acm {

bool StandardDownMix(std::uint32_t sourceMask, std::uint32_t targetMask, std::vector<double>& gain) {
    AVChannelLayout in{}, out{};
    const int from = __builtin_popcount(sourceMask), to = __builtin_popcount(targetMask);
    bool built =
        av_channel_layout_from_mask(&in, sourceMask) == 0 && av_channel_layout_from_mask(&out, targetMask) == 0;
    if (built) {
        // Full scale at most on every target channel, as for integer output.
        // The builder scales a whole 64 x 64 matrix, whatever the counts.
        constexpr int kMostChannels = 64;
        std::vector<double> full(kMostChannels * kMostChannels, 0.0);
        built = swr_build_matrix2(&in, &out, M_SQRT1_2, M_SQRT1_2, 0.0, 1.0, 1.0, full.data(), kMostChannels,
                                  AV_MATRIX_ENCODING_NONE, nullptr) == 0;
        gain.assign(static_cast<std::size_t>(from) * static_cast<std::size_t>(to), 0.0);
        for (int o = 0; built && o < to; ++o)
            for (int i = 0; i < from; ++i)
                gain[static_cast<std::size_t>(o) * from + i] = full[static_cast<std::size_t>(o) * kMostChannels + i];
    }
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    return built;
}

}  // namespace kestrov::acm
