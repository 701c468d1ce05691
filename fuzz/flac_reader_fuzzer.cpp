// Any bytes as a FLAC source: the walk to the channel-mask comment (ID3v2
// tags in front, metadata blocks, the comment list), libFLAC's decoding and
// the first blocks through the real WAV writer must neither crash, hang nor
// allocate without bound.
#include <cstddef>
#include <cstdint>

#include "engine/readers/FlacReader.h"
#include "fuzz/ReaderFuzzing.h"

namespace {

// A few blocks reach the mixing of a commented layout and the checksum at the end.
constexpr int kMostBlocks = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return kestrov::fuzz::ReadAsSource(data, size, kMostBlocks, kestrov::CreateFlacReader);
}
