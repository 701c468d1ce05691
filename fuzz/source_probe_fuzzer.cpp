// The content probe of the reader table on arbitrary first bytes: stacked
// ID3v2 tags with any sizes, cut signatures, frame syncs.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/readers/SourceProbe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    volatile kestrov::SourceFamily family = kestrov::FamilyOfHead(std::span<const std::uint8_t>(data, size));
    (void)family;
    return 0;
}
