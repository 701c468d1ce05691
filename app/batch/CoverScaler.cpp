/*
 * Hands a picture to a scaling function looked up by name in the Qt module and passes on its
 * answer.
 */
#include "app/batch/CoverScaler.h"

#include "app/batch/QtModule.h"

namespace kestrov {

// The cast below checks nothing, so Entry must match the signature of the module's function.
bool ScaleCoverPicture(std::span<const std::uint8_t> picture, std::uint32_t most, ScaledPicture& scaled) {
    using Entry = bool (*)(const std::uint8_t* data, std::size_t size, std::uint32_t most, ScaledPicture* scaled);
    if (picture.empty() || most == 0) return false;
    // Without the module, pictures are copied as they are.
    const auto scale = reinterpret_cast<Entry>(QtModuleEntry("KestrovScaleCoverPicture"));
    return scale != nullptr && scale(picture.data(), picture.size(), most, &scaled);
}

}  // namespace kestrov
