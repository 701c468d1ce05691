// How channels are mixed when their count changes, the same in every stream
// and every target: fewer to more repeats the source channels in turn (mono
// to stereo duplicates); more to fewer follows the standard down-mix of the
// speaker layouts (ITU-R BS.775: centre and surrounds at -3 dB into the
// fronts, LFE left out, rows scaled so that no sum can pass full scale), the
// source's layout from its channel mask, or the usual layout for its count.
// Layouts the standard down-mix does not take (an unpaired side speaker, the
// height speakers) are mixed by name: each speaker goes to itself, its side
// or back twin, or the speakers nearest to it. Only channels of no known
// speaker average the source channels that fall on each target channel in turn.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrov::acm {

// The speaker mask a count of channels stands for when a record gives none:
// FLAC's layouts for 1 to 8 (3 = L R C, 4 = quad, 6 = 5.1, 8 = 7.1), the
// first speakers of the WAVE order for 9 to 18, else 0 (no speakers known).
std::uint32_t DefaultChannelMask(int channels);

// The mix of the sourceMask's speakers into the targetMask's, both in the
// WAVE order (gain[out * from + in]): the standard down-mix where it takes
// the layouts, else by name. False when either mask is 0.
bool SpeakerMix(std::uint32_t sourceMask, std::uint32_t targetMask, std::vector<double>& gain);

// Gains, row by row: gain[out * from + in]. sourceMask 0 (or one that does
// not name `from` speakers) takes the default for the count.
std::vector<double> ChannelMatrix(std::uint32_t sourceMask, int from, int to);

// The standard down-mix of sourceMask's speakers to targetMask's into gain
// (sized from * to, ChannelMatrix's layout); false, gain partly written,
// where the layouts have none. Speakers it does not know are left out.
bool StandardDownMix(std::uint32_t sourceMask, std::uint32_t targetMask, std::vector<double>& gain);

}  // namespace kestrov::acm
