// Any bytes as a wave file: the header walk, the decoder set-up and the first
// blocks through the real WAV writer must neither crash, hang nor allocate
// without bound.
#include <cstddef>
#include <cstdint>

#include "engine/readers/WavReader.h"
#include "fuzz/ReaderFuzzing.h"

namespace {

// Blocks of about three seconds each; a handful reaches the decoder's carry and drain.
constexpr int kMostBlocks = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return kestrov::fuzz::ReadAsSource(data, size, kMostBlocks, kestrov::CreateWaveReader);
}
