// A stream that encodes PCM into IMA ADPCM, Microsoft ADPCM, A-Law, u-Law or
// GSM 6.10 of the same rate and channels through libavcodec.
//
// Input: only whole PCM frames are taken; a trailing partial frame is left
// unused. Samples that do not yet fill a codec block wait inside the stream.
// Output that does not fit the destination waits in a FIFO; while the FIFO
// holds at least destinationLength bytes a call takes no input.
// kAcmConvertEnd encodes the waiting samples as a last block padded with
// silence; the caller repeats End calls until a call gives less than its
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
#include "acm/LibAv.h"
#include "acm/PcmFormat.h"

namespace kestrov::acm {

// Which libavcodec encoder serves a wave codec, and how it is set up.
struct AvEncoding {
    AVCodecID id;
    const char* name;      // when set, the encoder of that name (a library's, perhaps absent)
    bool sampleBlocks;     // blocks of one sample per channel: no block size, no padding
    bool recordBlockSize;  // the record's block align is the encoder's block_size option
    bool unofficialRates;  // the encoder is defined for fewer rates than wave files use
};

// The encoder, or null when this libavcodec lacks it.
const AVCodec* FindAvEncoder(const AvEncoding& encoding);

class AvEncodeStream final : public EncodeStream {
public:
    // kAcmOk and a stream; kAcmNotPossible when libavcodec lacks the encoder;
    // kAcmBadFormat when the encoder cannot make the record's blocks.
    static int Open(const AvEncoding& encoding, const CodecFormat& codec, const PcmLayout& pcm,
                    std::unique_ptr<Stream>& stream);

    int Size(std::uint32_t bytes, SizeOf direction, std::uint32_t& size) const override;

private:
    AvEncodeStream(const AvEncoding& encoding, const CodecFormat& codec, const PcmLayout& pcm)
        : EncodeStream(pcm), encoding_(encoding), codec_(codec) {}
    int OpenEncoder() override;
    int EncodeFrames(const std::uint8_t* pcm, std::size_t frames) override;
    int Flush() override;
    int EncodePending(bool last);
    int EncodeFrame(const std::int16_t* samples, std::size_t frames);
    int ReceivePackets();
    std::size_t PendingFrames() const { return pending_.size() / codec_.channels; }

    const AvEncoding encoding_;
    const CodecFormat codec_;

    CodecContextPtr context_;
    FramePtr frame_;
    PacketPtr packet_;
    std::size_t frameSize_ = 0;  // frames of one codec block

    std::vector<std::int16_t> pending_;  // interleaved samples short of a block
    std::vector<std::int16_t> scratch_;
    std::int64_t nextPts_ = 0;
};

}  // namespace kestrov::acm
