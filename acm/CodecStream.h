// Streams between a compressed wave format and PCM: decoding a codec to PCM
// of the same rate and channels, or encoding PCM of the codec's rate and
// channels. The PCM side takes any sample width of PcmFormat.h.
#pragma once

#include <memory>

#include "acm/Acm.h"

namespace kestrov::acm {

// For a pair where at least one side is not PCM or float. kAcmOk and a
// stream; kAcmBadFormat for a broken record or an encoding target the codec
// cannot produce; kAcmNotPossible for any other pair (codec to codec, a rate
// or channel change, a codec we lack).
int OpenCodecStream(const WaveFormat* source, const WaveFormat* destination, std::unique_ptr<Stream>& stream);

}  // namespace kestrov::acm
