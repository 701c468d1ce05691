// What the run does with each file's loudness.
#pragma once

#include <cstdint>

namespace kestrov {

enum class LoudnessMode : std::uint8_t {
    kNone = 0,
    kTrackTags = 1,  // track gain and peak written as tags
    kAlbumTags = 2,  // track and album gain and peak; a source folder is an album
    kNormalise = 3,  // the output itself brought to the target loudness
};

struct LoudnessOptions {
    LoudnessMode mode = LoudnessMode::kNone;
    double targetLufs = -16.0;  // when normalising
};

inline constexpr double kReplayGainReferenceLufs = -18.0;
inline constexpr double kR128ReferenceLufs = -23.0;  // Opus's gain tags
inline constexpr double kPeakCeilingDbtp = -1.0;     // what normalising never passes
inline constexpr double kMinTargetLufs = -40.0;
inline constexpr double kMaxTargetLufs = -5.0;

}  // namespace kestrov
