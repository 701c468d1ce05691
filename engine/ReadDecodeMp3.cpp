#include "engine/Codecs.h"

namespace kestrov {

// The MP3 decoder is not part of this build yet.
std::unique_ptr<CLReadDecodeBase> CreateMp3Reader(const std::string&, ConversionContext&, std::uint8_t& code) {
    code = kConvertCodecUnavailable;
    return std::make_unique<CLReadDecodeBase>();
}

}  // namespace kestrov
