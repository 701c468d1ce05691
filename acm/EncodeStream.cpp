#include "acm/EncodeStream.h"

namespace kestrov::acm {

int EncodeStream::Convert(StreamHeader& header, std::uint32_t flags) {
    header.sourceLengthUsed = 0;
    header.destinationLengthUsed = 0;
    // The start flag on a used stream, or input after the end, begins a new signal.
    if (((flags & kAcmConvertStart) && used_) || (ended_ && header.sourceLength > 0)) {
        if (OpenEncoder() != kAcmOk) return kAcmError;
    }
    used_ = true;
    const bool end = (flags & kAcmConvertEnd) != 0;
    // While the held output fills the destination, no input is taken.
    if (held_.Size() < header.destinationLength) {
        const std::size_t length = header.source ? header.sourceLength : 0;
        const std::size_t frames = length / pcm_.blockAlign;
        int result = frames > 0 ? EncodeFrames(header.source, frames) : kAcmOk;
        if (result == kAcmOk && end && !ended_) {
            ended_ = true;
            result = Flush();
        }
        if (result != kAcmOk) return result;
        // At the end a partial frame has nothing left to join; it is dropped.
        header.sourceLengthUsed = static_cast<std::uint32_t>(end ? length : frames * pcm_.blockAlign);
    }
    header.destinationLengthUsed = static_cast<std::uint32_t>(held_.Take(header.destination, header.destinationLength));
    return kAcmOk;
}

}  // namespace kestrov::acm
