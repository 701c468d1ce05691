/*
 * Turns PCM into MPEG Layer-3 with LAME and queues the result in held_. Open creates the stream
 * and has OpenEncoder configure LAME; EncodeFrames then feeds chunks to Encode, and Flush drains
 * what LAME still keeps. These pass lame_ on without a check, so OpenEncoder must have succeeded
 * first.
 */
#include "acm/LameEncodeStream.h"

#include <algorithm>
#include <mutex>

#include <lame/lame.h>

#include "acm/PcmFormat.h"

namespace kestrov::acm {
namespace {

// PCM goes to LAME in pieces of at most this many frames.
constexpr std::size_t kChunkFrames = 4096;
// LAME's own bound of its output: 1.25 bytes a frame plus 7200.
constexpr std::size_t CodedBound(std::size_t frames) {
    // A full chunk of 4096 frames gives 5120 + 7200 = 12320 bytes; zero frames still leave the
    // 7200 that Flush needs.
    return frames * 5 / 4 + 7200;
}

}  // namespace

void LameEncodeStream::LameClose::operator()(lame_global_struct* lame) const {
    lame_close(lame);
}

// `stream` is assigned only on success; on failure the half-built encoder is destroyed here and
// the caller's pointer stays as it was.
int LameEncodeStream::Open(const CodecFormat& codec, const PcmLayout& pcm, std::unique_ptr<Stream>& stream) {
    std::unique_ptr<LameEncodeStream> encoder(new LameEncodeStream(codec, pcm));
    const int result = encoder->OpenEncoder();
    if (result != kAcmOk) return result;
    stream = std::move(encoder);
    return kAcmOk;
}

int LameEncodeStream::OpenEncoder() {
    // Starting over discards the old encoder and any output not yet taken, so two runs never mix
    // in the FIFO.
    lame_.reset();
    held_.Clear();
    Restarted();
    {
        // lame_init fills LAME's shared tables on first use; streams on other threads wait.
        static std::mutex initMutex;
        const std::lock_guard<std::mutex> lock(initMutex);
        lame_.reset(lame_init());
    }
    if (!lame_) return kAcmError;
    lame_t lame = lame_.get();
    const int rate = static_cast<int>(codec_.rate);
    const int kbps = static_cast<int>(codec_.bitrate / 1000);
    lame_set_in_samplerate(lame, rate);
    // LAME would choose a lower output rate for low bitrates; the stream never changes the rate.
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, codec_.channels);
    lame_set_mode(lame, codec_.channels == 1 ? MONO : JOINT_STEREO);
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, kbps);
    // A wave file holds plain frames; a tag frame would decode as a frame of silence.
    lame_set_bWriteVbrTag(lame, 0);
    if (lame_init_params(lame) < 0) return kAcmBadFormat;
    // LAME may settle on a nearby bitrate instead of failing, so the values are read back after
    // lame_init_params has fixed them.
    if (lame_get_brate(lame) != kbps || lame_get_out_samplerate(lame) != rate) return kAcmBadFormat;
    return kAcmOk;
}

// For a destination of 4180 bytes at 128000 bit/s, 44100 Hz, 1152 samples per block and 4-byte PCM
// frames: 11521 frames, 10 whole MPEG frames, 46080 bytes.
int LameEncodeStream::Size(std::uint32_t bytes, SizeOf direction, std::uint32_t& size) const {
    if (direction == SizeOf::Source)
        return StoreSize(CodedBound(bytes / pcm_.blockAlign) + std::uint64_t{held_.Size()}, size);
    const std::uint64_t perFrame = codec_.samplesPerBlock;
    const std::uint64_t frames = std::uint64_t{bytes} * 8 * codec_.rate / codec_.bitrate;
    const std::uint64_t mpegFrames = std::max<std::uint64_t>(1, frames / perFrame);
    return StoreSize(mpegFrames * perFrame * pcm_.blockAlign, size);
}

int LameEncodeStream::EncodeFrames(const std::uint8_t* pcm, std::size_t frames) {
    int result = kAcmOk;
    // 10000 frames go in as 4096, 4096 and 1808; an error stops the loop, but output of earlier
    // chunks stays queued.
    for (std::size_t done = 0; done < frames && result == kAcmOk; done += kChunkFrames)
        result = Encode(pcm + done * pcm_.blockAlign, std::min(kChunkFrames, frames - done));
    return result;
}

int LameEncodeStream::Encode(const std::uint8_t* pcm, std::size_t frames) {
    const std::size_t channels = codec_.channels;
    interleaved_.resize(frames * channels);
    PcmToFloat(pcm, pcm_, frames, interleaved_.data());
    left_.resize(frames);
    right_.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        left_[i] = interleaved_[i * channels];
        // For mono, channels - 1 is 0, so both sides get the same sample.
        right_[i] = interleaved_[i * channels + channels - 1];
    }
    coded_.resize(CodedBound(frames));
    const int written =
        lame_encode_buffer_ieee_float(lame_.get(), left_.data(), right_.data(), static_cast<int>(frames), coded_.data(),
                                      static_cast<int>(coded_.size()));
    // Zero is a normal result: LAME is still collecting samples for an MPEG frame.
    if (written < 0) return kAcmError;
    held_.Append(coded_.data(), static_cast<std::size_t>(written));
    return kAcmOk;
}

int LameEncodeStream::Flush() {
    coded_.resize(CodedBound(0));
    const int written = lame_encode_flush(lame_.get(), coded_.data(), static_cast<int>(coded_.size()));
    if (written < 0) return kAcmError;
    held_.Append(coded_.data(), static_cast<std::size_t>(written));
    return kAcmOk;
}

}  // namespace kestrov::acm
