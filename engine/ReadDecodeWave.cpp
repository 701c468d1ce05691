#include "engine/Codecs.h"

namespace kestrov {

// The Wave decoder is not part of this build yet.
std::unique_ptr<CLReadDecodeBase> CreateWaveReader(const std::string&, ConversionContext&, std::uint8_t& code) {
    code = kConvertCodecUnavailable;
    return std::make_unique<CLReadDecodeBase>();
}

}  // namespace kestrov
