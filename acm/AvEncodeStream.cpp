/*
 * Collects PCM as 16-bit samples in pending_, cuts it into codec blocks and stores the encoder's
 * packets in held_, which like pcm_ belongs to the base class. EncodeFrames and Flush both go
 * through EncodePending, which hands each block to EncodeFrame; that in turn empties the encoder
 * through ReceivePackets. OpenEncoder has to succeed first, as it sets frameSize_, the unit of all
 * the cutting. After Flush the encoder takes no more samples until it is opened again.
 */
#include "acm/AvEncodeStream.h"

#include <algorithm>

extern "C" {
#include <libavutil/dict.h>
}

namespace kestrov::acm {
namespace {

// Single-sample blocks are taken in pieces of this many frames.
constexpr std::size_t kSampleBlockFrames = 4096;

}  // namespace

const AVCodec* FindAvEncoder(const AvEncoding& encoding) {
    // A name wins over the id, because a lookup by id returns whichever encoder libavcodec lists
    // first for it.
    return encoding.name ? avcodec_find_encoder_by_name(encoding.name) : avcodec_find_encoder(encoding.id);
}

int AvEncodeStream::Open(const AvEncoding& encoding, const CodecFormat& codec, const PcmLayout& pcm,
                         std::unique_ptr<Stream>& stream) {
    std::unique_ptr<AvEncodeStream> encoder(new AvEncodeStream(encoding, codec, pcm));
    const int result = encoder->OpenEncoder();
    if (result != kAcmOk) return result;
    stream = std::move(encoder);
    return kAcmOk;
}

int AvEncodeStream::OpenEncoder() {
    context_.reset();
    held_.Clear();
    pending_.clear();
    nextPts_ = 0;
    Restarted();

    const AVCodec* encoder = FindAvEncoder(encoding_);
    if (!encoder || !encoder->sample_fmts) return kAcmNotPossible;
    QuietCodecLog();
    context_.reset(avcodec_alloc_context3(encoder));
    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!context_ || !frame_ || !packet_) return kAcmError;
    // The encoder's first format is used, and only interleaved or planar 16-bit will do, since
    // pending_ holds 16-bit samples.
    context_->sample_fmt = encoder->sample_fmts[0];
    if (context_->sample_fmt != AV_SAMPLE_FMT_S16 && context_->sample_fmt != AV_SAMPLE_FMT_S16P) return kAcmNotPossible;
    context_->sample_rate = static_cast<int>(codec_.rate);
    context_->time_base = AVRational{1, static_cast<int>(codec_.rate)};
    av_channel_layout_default(&context_->ch_layout, codec_.channels);

    if (encoding_.unofficialRates) {
        // GSM is defined for 8000 Hz; the other rates of wave files work the same way.
        context_->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
        context_->bit_rate = 0;
    }
    AVDictionary* options = nullptr;
    // avcodec_open2 does not fail on an option the encoder does not know; it leaves it in the
    // dictionary. The block_align comparison below catches a size that was not applied, and the
    // dictionary is freed whether or not opening worked.
    if (encoding_.recordBlockSize) av_dict_set_int(&options, "block_size", codec_.blockAlign, 0);
    const int opened = avcodec_open2(context_.get(), encoder, &options);
    av_dict_free(&options);
    if (opened < 0) return kAcmBadFormat;

    if (encoding_.sampleBlocks) {
        // Encoders of single samples set no frame size of their own, so the piece size is chosen
        // here.
        frameSize_ = kSampleBlockFrames;
    } else {
        // The record must describe exactly the blocks the encoder makes.
        if (context_->block_align != codec_.blockAlign ||
            static_cast<std::uint32_t>(context_->frame_size) != codec_.samplesPerBlock)
            return kAcmBadFormat;
        frameSize_ = static_cast<std::size_t>(context_->frame_size);
    }
    return kAcmOk;
}

int AvEncodeStream::Size(std::uint32_t bytes, SizeOf direction, std::uint32_t& size) const {
    const std::uint64_t perBlock = codec_.samplesPerBlock;
    if (direction == SizeOf::Source) {
        const std::uint64_t frames = PendingFrames() + std::uint64_t{bytes} / pcm_.blockAlign;
        // Rounded up, because Flush pads a started block to a whole one. With 2041-sample blocks,
        // 1000 frames waiting and 2000 new ones make 3000, which is 2 blocks.
        const std::uint64_t blocks = (frames + perBlock - 1) / perBlock;
        return StoreSize(blocks * codec_.blockAlign + held_.Size(), size);
    }
    const std::uint64_t blocks = std::max<std::uint64_t>(1, bytes / codec_.blockAlign);
    return StoreSize(blocks * perBlock * pcm_.blockAlign, size);
}

int AvEncodeStream::EncodeFrames(const std::uint8_t* pcm, std::size_t frames) {
    const std::size_t at = pending_.size();
    // Sized in samples, not bytes or frames: 2000 stereo frames add 4000 elements. The old end is
    // read before the resize, so new samples follow the waiting ones.
    pending_.resize(at + frames * codec_.channels);
    PcmToS16(pcm, pcm_, frames, pending_.data() + at);
    return EncodePending(false);
}

int AvEncodeStream::Flush() {
    const int result = EncodePending(true);
    if (result != kAcmOk) return result;
    // The null frame starts the encoder's draining and must follow the last samples, as none are
    // accepted after it.
    const int sent = avcodec_send_frame(context_.get(), nullptr);
    return (sent < 0 && sent != AVERROR_EOF) ? kAcmError : ReceivePackets();
}

int AvEncodeStream::EncodePending(bool last) {
    const std::size_t channels = codec_.channels;
    std::size_t done = 0;
    const std::size_t frames = PendingFrames();
    // With 5000 frames waiting and blocks of 2041, two blocks go out and 918 frames stay; on the
    // last call these are filled up with 1123 frames of silence.
    while (frames - done >= frameSize_) {
        const int result = EncodeFrame(pending_.data() + done * channels, frameSize_);
        if (result != kAcmOk) return result;
        done += frameSize_;
    }
    if (last && done < frames) {
        const std::size_t rest = frames - done;
        // A block codec's last block is padded with silence; single samples need none.
        const std::size_t size = encoding_.sampleBlocks ? rest : frameSize_;
        scratch_.assign(size * channels, 0);
        std::copy(pending_.begin() + static_cast<std::ptrdiff_t>(done * channels), pending_.end(), scratch_.begin());
        const int result = EncodeFrame(scratch_.data(), size);
        if (result != kAcmOk) return result;
        done = frames;
    }
    // Erased once after all blocks instead of after each, which would move the rest every time. An
    // error returns earlier and leaves pending_ as it was.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done * channels));
    return kAcmOk;
}

int AvEncodeStream::EncodeFrame(const std::int16_t* samples, std::size_t frames) {
    // Unref also resets the fields, so they are set again each time, and format, sample count and
    // layout must be there before av_frame_get_buffer can size the buffer. A new buffer is needed
    // because the encoder may still refer to the last one.
    av_frame_unref(frame_.get());
    frame_->format = context_->sample_fmt;
    frame_->nb_samples = static_cast<int>(frames);
    frame_->sample_rate = context_->sample_rate;
    if (av_channel_layout_copy(&frame_->ch_layout, &context_->ch_layout) < 0) return kAcmError;
    if (av_frame_get_buffer(frame_.get(), 0) < 0) return kAcmError;
    if (!CopyS16IntoFrame(samples, frames, 0, *frame_)) return kAcmError;
    // Timestamps count frames, matching the time base of 1 / rate: with 2041-frame blocks the
    // second starts at 2041.
    frame_->pts = nextPts_;
    nextPts_ += static_cast<std::int64_t>(frames);
    if (avcodec_send_frame(context_.get(), frame_.get()) < 0) return kAcmError;
    return ReceivePackets();
}

int AvEncodeStream::ReceivePackets() {
    for (;;) {
        const int received = avcodec_receive_packet(context_.get(), packet_.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return kAcmOk;
        // Unlike in decoding, no error is skipped here: a lost block would leave a gap in the
        // output.
        if (received < 0) return kAcmError;
        held_.Append(packet_->data, static_cast<std::size_t>(packet_->size));
        av_packet_unref(packet_.get());
    }
}

}  // namespace kestrov::acm
