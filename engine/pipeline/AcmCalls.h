// The engine's calls into the audio compression manager. Thin on purpose:
// each call and the result its callers rely on, nothing more.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "acm/Acm.h"

namespace kestrov {

using AcmStream = std::unique_ptr<acm::Stream>;

enum : std::uint32_t {
    kAcmStreamOpenNonRealtime = 0x04,
    kAcmStreamSizeSource = 0x00,
    kAcmStreamSizeDestination = 0x01,
    kAcmStreamConvertBlockAlign = acm::kAcmConvertBlockAlign,
    kAcmStreamConvertStart = acm::kAcmConvertStart,
    kAcmStreamConvertEnd = acm::kAcmConvertEnd,
};

// One conversion call's header: a fresh one for every call.
struct AcmStreamHeader {
    std::uint32_t size = 84;
    const std::uint8_t* source = nullptr;
    std::uint32_t sourceLength = 0;
    std::uint32_t sourceLengthUsed = 0;
    std::uint8_t* destination = nullptr;
    std::uint32_t destinationLength = 0;
    std::uint32_t destinationLengthUsed = 0;
};

// 0 = open; anything else means the conversion is unavailable.
int AcmStreamOpen(AcmStream& stream, const WaveFormat* source, const WaveFormat* destination, std::uint32_t flags);
// 0 = size valid.
int AcmStreamSize(const AcmStream& stream, std::uint32_t bytes, std::uint32_t& size, std::uint32_t flags);
int AcmStreamPrepareHeader(const AcmStream& stream, AcmStreamHeader& header, std::uint32_t flags);
// Fills the used lengths of the header.
int AcmStreamConvert(const AcmStream& stream, AcmStreamHeader& header, std::uint32_t flags);
int AcmStreamUnprepareHeader(const AcmStream& stream, AcmStreamHeader& header, std::uint32_t flags);
int AcmStreamClose(AcmStream& stream, std::uint32_t flags);
// 0 = name valid.
int AcmFormatTagDetails(std::uint16_t formatTag, std::string& name);
// 0 = description valid.
int AcmFormatDetails(const WaveFormat* format, std::string& description);

}  // namespace kestrov
