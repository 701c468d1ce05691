// How channels are mixed when their count changes, the same in every stream
// and every target: fewer to more repeats the source channels in turn (mono
// to stereo duplicates); more to fewer follows the standard down-mix of the
// speaker layouts (ITU-R BS.775: centre and surrounds at -3 dB into the
// fronts, LFE left out, rows scaled so that no sum can pass full scale), the
// source's layout from its channel mask, or the usual layout for its count.
// Layouts without a standard down-mix average the source channels that fall
// on each target channel in turn.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrov::acm {

// The speaker mask a count of channels stands for when a record gives none.
std::uint32_t DefaultChannelMask(int channels);

// Gains, row by row: gain[out * from + in]. sourceMask 0 (or one that does
// not name `from` speakers) takes the default for the count.
std::vector<double> ChannelMatrix(std::uint32_t sourceMask, int from, int to);

// The standard down-mix of `from` to fewer channels into gain (sized
// from * to, ChannelMatrix's layout); false, gain partly written, where the
// layouts have none.
bool StandardDownMix(std::uint32_t sourceMask, int from, int to, std::vector<double>& gain);

}  // namespace kestrov::acm
