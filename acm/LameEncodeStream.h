// A stream that encodes PCM into MPEG Layer-3 of the same rate and channels
// through LAME, at the constant bitrate the record gives (avgBytesPerSec × 8).
//
// The output is a plain run of MPEG frames with no tag frame, as a wave file
// carries it. Input: only whole PCM frames are taken; LAME keeps the samples
// short of an MPEG frame. Output that does not fit the destination waits in a
// FIFO; while the FIFO holds at least destinationLength bytes a call takes no
// input. kAcmConvertEnd flushes the encoder (the last frame padded with
// silence); the caller repeats End calls until a call gives less than its
// destinationLength. Input after the end starts a fresh stream, and so does
// kAcmConvertStart on a stream that was used.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "acm/Acm.h"
#include "acm/CodecFormat.h"
#include "acm/EncodeStream.h"
#include "acm/HeldOutput.h"
#include "acm/PcmFormat.h"

struct lame_global_struct;

namespace kestrov::acm {

class LameEncodeStream final : public EncodeStream {
public:
    // kAcmOk and a stream, or kAcmBadFormat when LAME refuses the rate,
    // channels or bitrate.
    static int Open(const CodecFormat& codec, const PcmLayout& pcm, std::unique_ptr<Stream>& stream);

    int Size(std::uint32_t bytes, SizeOf direction, std::uint32_t& size) const override;

private:
    struct LameClose {
        void operator()(lame_global_struct* lame) const;
    };

    LameEncodeStream(const CodecFormat& codec, const PcmLayout& pcm) : EncodeStream(pcm), codec_(codec) {}
    int OpenEncoder() override;
    int EncodeFrames(const std::uint8_t* pcm, std::size_t frames) override;
    int Flush() override;
    // One chunk of at most kChunkFrames frames.
    int Encode(const std::uint8_t* pcm, std::size_t frames);

    const CodecFormat codec_;
    std::unique_ptr<lame_global_struct, LameClose> lame_;
    std::vector<float> interleaved_, left_, right_;
    std::vector<std::uint8_t> coded_;
};

}  // namespace kestrov::acm
