// How many tags a FLAC or Ogg (Vorbis, Opus, FLAC) source declares, read from
// the count field of its comment headers before the demuxing library sees
// them: the library files tags one at a time into a list it searches each
// time, so that 100,000 of them take it half a minute and a million take
// hours, and no cancel reaches it meanwhile.
#pragma once

#include <cstdint>
#include <functional>

namespace kestrov {

// More tags than this in one source: no tagger writes them, and the source is refused.
constexpr std::uint32_t kMostTags = 10000;

// How many comments the comment headers of the open file hold (every
// comment block of a FLAC file; the comment header of each Ogg stream,
// chained ones included): those that are really there, each counted only
// up to its header's declared count and up to just past kMostTags per
// header; 0 for a file of another kind. Reads block and page headers and the
// length field of each comment; stops early, with what it has, when
// cancelled says so.
std::uint64_t DeclaredTagCount(int fd, const std::function<bool()>& cancelled = {});

}  // namespace kestrov
