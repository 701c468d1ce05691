// What the tag copy after each row does.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace kestrov {

// A picture made smaller, as the front end's image code gives it back.
struct ScaledPicture {
    std::vector<std::uint8_t> bytes;
    std::string mimeType;  // "image/jpeg" or "image/png"
    int width = 0;
    int height = 0;
    int colorDepth = 0;  // bits per pixel
};

// Scales a picture larger than `most` pixels on either side down to fit
// (keeping its aspect ratio). False keeps the picture as it is: small enough,
// or not an image the front end can decode. The engine decodes no images, so
// the front end provides this; rows call it from their own threads at once.
using PictureScaler =
    std::function<bool(std::span<const std::uint8_t> picture, std::uint32_t most, ScaledPicture& scaled)>;

struct TagOptions {
    bool copyTags = true;          // false: outputs get no tags at all
    bool id3v23 = false;           // ID3v2.3 in place of ID3v2.4 (MP3 and WAV targets)
    bool embedFolderArt = false;   // a source without a picture gets its folder's cover file
    bool noArt = false;            // pictures are left out
    std::uint32_t maxArtSize = 0;  // pixels a side a copied picture may have; 0: any size
    PictureScaler scalePicture;    // null: pictures are copied as they are
};

}  // namespace kestrov
