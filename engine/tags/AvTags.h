// The metadata FFmpeg's demuxers find in a file, for the sources whose tags
// TagLib cannot take apart (Matroska and WebM, CAF, TTA, the text chunks of
// AIFF, ...).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kestrov {

// The container's tags, then those of its first audio stream, as FFmpeg names
// them (lower case: "title", "album_artist", "track" as "3/12"). False when
// the file does not open.
bool ReadAvTags(const std::string& path, std::vector<std::pair<std::string, std::string>>& tags);

}  // namespace kestrov
