#include "engine/Codecs.h"

namespace kestrov {

// The Wave encoder is not part of this build yet: no writer, so the output stage reports it.
std::unique_ptr<clFileOutputBase> CreateWaveWriter(ConversionContext&, const WaveFormat*, std::uint8_t& opened) {
    opened = 0;
    return nullptr;
}

}  // namespace kestrov
