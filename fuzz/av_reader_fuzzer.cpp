// Any bytes as a source of the library reader: the probe, the protection
// check, the first decoded frames and the first blocks through the real WAV
// writer must neither crash, hang nor allocate without bound.
#include <cstddef>
#include <cstdint>

#include "engine/readers/AvFileReader.h"
#include "fuzz/ReaderFuzzing.h"

namespace {

// Blocks of half a megabyte of PCM each; a few reach past the first frames.
constexpr int kMostBlocks = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return kestrov::fuzz::ReadAsSource(data, size, kMostBlocks, kestrov::CreateAvFileReader);
}
