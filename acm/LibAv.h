// Owners of libavcodec's objects, and the moves of samples between decoded
// frames and the PCM layouts of the manager.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "acm/HeldOutput.h"
#include "acm/PcmFormat.h"

namespace kestrov::acm {

struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ParserClose {
    void operator()(AVCodecParserContext* p) const { av_parser_close(p); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using ParserPtr = std::unique_ptr<AVCodecParserContext, ParserClose>;

// libavcodec's own log lines (damaged frames and the like) would reach the
// user's terminal; the converter reports its problems itself. Called before
// a codec is opened.
void QuietCodecLog();

// Appends a decoded frame to `out` as interleaved PCM of `layout`. A frame
// with another channel count is mapped: target channel c takes source channel
// c, or the last one the frame has. False for a sample format we cannot read.
bool AppendFrameAsPcm(const AVFrame& frame, const PcmLayout& layout, HeldOutput& out);

// Copies interleaved 16-bit samples into an allocated frame of sample format
// s16 or s16p, from frame position `offset`. False for any other format.
bool CopyS16IntoFrame(const std::int16_t* in, std::size_t frames, int offset, AVFrame& frame);

}  // namespace kestrov::acm
