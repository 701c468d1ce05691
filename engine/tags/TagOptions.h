// What the tag copy after each row does.
#pragma once

namespace kestrov {

struct TagOptions {
    bool copyTags = true;         // false: outputs get no tags at all
    bool id3v23 = false;          // ID3v2.3 in place of ID3v2.4 (MP3 and WAV targets)
    bool embedFolderArt = false;  // a source without a picture gets its folder's cover file
    bool noArt = false;           // pictures are left out
};

}  // namespace kestrov
