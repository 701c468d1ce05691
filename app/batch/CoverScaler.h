// Pictures made smaller through Qt's image reader, for the tag copy's size
// limit (TagOptions::scalePicture). Both front ends hand it to the engine.
#pragma once

#include <cstdint>
#include <span>

#include "engine/tags/TagOptions.h"

namespace kestrov {

// A picture larger than `most` pixels on either side, decoded at the size
// that fits (its aspect ratio kept) and encoded again: PNG stays PNG (so does
// a picture with transparency), any other kind becomes JPEG at quality 90.
// False for a picture that fits, or that Qt cannot decode. Safe to call from
// several threads at once.
bool ScaleCoverPicture(std::span<const std::uint8_t> picture, std::uint32_t most, ScaledPicture& scaled);

}  // namespace kestrov
