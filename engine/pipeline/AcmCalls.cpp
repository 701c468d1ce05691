/*
 * Forwards the engine's stream and format calls to the acm library and gives every result as an
 * integer, 0 for success. A null stream gets kAcmError without reaching the library, except in
 * closing, which succeeds on any stream. Preparing and unpreparing a header change nothing in it.
 */
#include "engine/pipeline/AcmCalls.h"

namespace kestrov {

int AcmStreamOpen(AcmStream& stream, const WaveFormat* source, const WaveFormat* destination, std::uint32_t /*flags*/) {
    stream.reset();
    return acm::OpenStream(source, destination, stream);
}

int AcmStreamSize(const AcmStream& stream, std::uint32_t bytes, std::uint32_t& size, std::uint32_t flags) {
    if (!stream) return acm::kAcmError;
    // Only the destination bit can be tested: kAcmStreamSizeSource is 0, so a call with neither
    // flag measures from the source.
    const auto direction = (flags & kAcmStreamSizeDestination) ? acm::SizeOf::Destination : acm::SizeOf::Source;
    return stream->Size(bytes, direction, size);
}

int AcmStreamPrepareHeader(const AcmStream& stream, AcmStreamHeader&, std::uint32_t) {
    return stream ? acm::kAcmOk : acm::kAcmError;
}

int AcmStreamConvert(const AcmStream& stream, AcmStreamHeader& header, std::uint32_t flags) {
    // Cleared before the null check, so a caller that reads only the used lengths, as ConvertOnce
    // does, sees nothing used and nothing given.
    header.sourceLengthUsed = 0;
    header.destinationLengthUsed = 0;
    if (!stream) return acm::kAcmError;
    acm::StreamHeader h;
    h.source = header.source;
    h.sourceLength = header.sourceLength;
    h.destination = header.destination;
    h.destinationLength = header.destinationLength;
    const int result = stream->Convert(h, flags);
    header.sourceLengthUsed = h.sourceLengthUsed;
    header.destinationLengthUsed = h.destinationLengthUsed;
    return result;
}

int AcmStreamUnprepareHeader(const AcmStream& stream, AcmStreamHeader&, std::uint32_t) {
    return stream ? acm::kAcmOk : acm::kAcmError;
}

int AcmStreamClose(AcmStream& stream, std::uint32_t) {
    stream.reset();
    return acm::kAcmOk;
}

int AcmFormatTagDetails(std::uint16_t formatTag, std::string& name) {
    return acm::FormatTagName(formatTag, name) ? acm::kAcmOk : acm::kAcmError;
}

int AcmFormatDetails(const WaveFormat* format, std::string& description) {
    return acm::FormatDescription(format, description) ? acm::kAcmOk : acm::kAcmError;
}

}  // namespace kestrov
