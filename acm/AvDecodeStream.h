// A stream that decodes a compressed wave format to PCM of the same rate and
// channels through libavcodec.
//
// Block codecs (the ADPCMs, GSM 6.10, the law codecs with a block of one
// sample per channel) decode whole blocks. With kAcmConvertBlockAlign a
// trailing partial block is left unused for the caller to give back; without
// it the partial block is taken and completed by the next call. MPEG Layer-3
// data is a byte stream whose frames cross the blocks of the file: every byte
// is taken and a parser cuts the frames.
//
// Output that does not fit the destination waits in a FIFO; while the FIFO
// holds at least destinationLength bytes a call takes no input.
// kAcmConvertEnd decodes a partial last block as far as it goes and drains the
// decoder; the caller repeats End calls until a call gives less than its
// destinationLength. Input after the end starts a fresh stream, and so does
// kAcmConvertStart on a stream that was used.
//
// MPEG Layer-3 output is the decoder's whole output: it starts with the
// encoder's and decoder's delay, as a plain decoding of the file does. The
// record's nCodecDelay is not applied; files in the wild carry a fixed value
// there whatever their encoder's real delay.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "acm/Acm.h"
#include "acm/CodecFormat.h"
#include "acm/HeldOutput.h"
#include "acm/LibAv.h"
#include "acm/PcmFormat.h"

namespace kestrov::acm {

// How the coded bytes go to the decoder.
enum class CodedUnit {
    Block,       // one record block a packet
    Sample,      // blocks of one sample per channel, many a packet
    ByteStream,  // frames that cross the blocks, cut by a parser
};

// Which libavcodec decoder serves a wave codec, and how it is fed.
struct AvDecoding {
    AVCodecID id;
    CodedUnit unit;
};

class AvDecodeStream final : public Stream {
public:
    // `record` is the source record with its extra bytes. kAcmOk and a
    // stream, or kAcmNotPossible when libavcodec lacks the decoder.
    static int Open(const AvDecoding& decoding, const CodecFormat& codec, const WaveFormat* record,
                    const PcmLayout& pcm, std::unique_ptr<Stream>& stream);

    int Size(std::uint32_t bytes, SizeOf direction, std::uint32_t& size) const override;
    int Convert(StreamHeader& header, std::uint32_t flags) override;

private:
    AvDecodeStream(const AvDecoding& decoding, const CodecFormat& codec, const WaveFormat* record,
                   const PcmLayout& pcm);
    int OpenDecoder();
    int DecodeWholeBlocks(const std::uint8_t* data, std::size_t length);
    int DecodeByteStream(const std::uint8_t* data, std::size_t length);
    int DecodePacket(const std::uint8_t* data, std::size_t length);
    int ReceiveFrames();
    int Drain();
    bool IsByteStream() const { return decoding_.unit == CodedUnit::ByteStream; }

    const AvDecoding decoding_;
    const CodecFormat codec_;
    const PcmLayout pcm_;
    const std::uint16_t recordBlockAlign_;
    const std::uint16_t recordBits_;
    const std::vector<std::uint8_t> extra_;

    CodecContextPtr context_;
    CodecContextPtr parserContext_;  // what the parser learns stays off the decoder
    ParserPtr parser_;
    FramePtr frame_;
    PacketPtr packet_;

    HeldOutput held_;
    std::vector<std::uint8_t> partial_;  // a block not yet whole
    std::vector<std::uint8_t> parseBuffer_;
    std::uint64_t parserPending_ = 0;  // bytes inside the parser, not yet cut into frames
    bool used_ = false;
    bool ended_ = false;
};

}  // namespace kestrov::acm
