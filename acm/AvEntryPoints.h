// The manager's FFmpeg-backed entry points, one row each (see acm/AvModule.h):
// the codec streams of libavcodec and the speaker layouts of libswresample.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "acm/Acm.h"
#include "acm/AvDecodeStream.h"
#include "acm/AvEncodeStream.h"
#include "acm/ChannelMix.h"

// Each row gives the return type, the function, its parameter list, the same parameters as call
// arguments, and a fallback result. The two lists stand in parentheses so that their commas do not
// split the macro's arguments, and their names and order must agree. The fallback is a value the
// function itself uses for failure, such as nullptr for a missing encoder, so callers need no
// extra case. A changed signature must be changed here too.
#define KESTROV_ACM_AV_ENTRY_POINTS(X)                                                                               \
    X(int, AvDecodeStream::Open,                                                                                     \
      (const AvDecoding& decoding, const CodecFormat& codec, const WaveFormat* record, const PcmLayout& pcm,         \
       std::unique_ptr<Stream>& stream),                                                                             \
      (decoding, codec, record, pcm, stream), kAcmNotPossible)                                                       \
    X(int, AvEncodeStream::Open,                                                                                     \
      (const AvEncoding& encoding, const CodecFormat& codec, const PcmLayout& pcm, std::unique_ptr<Stream>& stream), \
      (encoding, codec, pcm, stream), kAcmNotPossible)                                                               \
    X(const AVCodec*, FindAvEncoder, (const AvEncoding& encoding), (encoding), nullptr)                              \
    X(bool, StandardDownMix, (std::uint32_t sourceMask, std::uint32_t targetMask, std::vector<double> & gain),       \
      (sourceMask, targetMask, gain), false)
