// What every encoding stream does alike: the start and restart rules, whole
// PCM frames in, the held output out, and the drain at the end. The codec
// itself is the subclass's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "acm/Acm.h"
#include "acm/HeldOutput.h"
#include "acm/PcmFormat.h"

namespace kestrov::acm {

class EncodeStream : public Stream {
public:
    int Convert(StreamHeader& header, std::uint32_t flags) final;

protected:
    explicit EncodeStream(const PcmLayout& pcm) : pcm_(pcm) {}

    // (Re)opens the encoder in its opening state; kAcmOk or an error.
    virtual int OpenEncoder() = 0;
    // Encodes whole frames of PCM, appending what it codes to held_.
    virtual int EncodeFrames(const std::uint8_t* pcm, std::size_t frames) = 0;
    // The end: encodes what waits for a whole codec frame and the encoder's tail.
    virtual int Flush() = 0;

    // After OpenEncoder: a fresh signal.
    void Restarted() {
        used_ = false;
        ended_ = false;
    }

    const PcmLayout pcm_;
    HeldOutput held_;

private:
    bool used_ = false;
    bool ended_ = false;
};

}  // namespace kestrov::acm
