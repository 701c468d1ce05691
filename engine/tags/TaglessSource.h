// Whether a source plainly holds no tag and no picture, seen from its own
// bytes, so that its row need not load TagLib to find nothing to copy.
#pragma once

#include <string>

namespace kestrov {

// True only when it is certain: a FLAC file that starts with its stream
// marker, whose metadata blocks hold together, with comment blocks of no
// comment (the vendor's name alone), no picture block, and no ID3v1 or APE
// tag at its end; a RIFF WAVE file of fmt, fact, data and padding chunks
// alone, every one whole. False for anything else, which the tag copy then
// reads.
bool HoldsNoTags(const std::string& sourcePath);

}  // namespace kestrov
