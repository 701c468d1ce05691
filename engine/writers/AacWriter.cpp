// The AAC writer: FFmpeg's own AAC encoder at the chosen bitrate, in an
// MP4 file (the iTunes audio brand of .m4a) written by FFmpeg's muxer. The
// rate stays at 44.1 or 48 kHz; others go to 44.1 kHz when they are of its
// family (11025, 22050, 88200...) and to 48 kHz otherwise.
// The muxer writes an edit list that skips the encoder's priming and ends at
// the source's last sample (the movie's timescale is the sample rate), and moves the index before the audio
// ("faststart") once the audio is written. Every FFmpeg call of the writers
// is in this file.
//
// Channels: the AAC layouts with a channel configuration of their own (mono,
// stereo, 3.0, 4.0, 5.0, 5.1 and 7.1), the source's speakers placed on them
// by name; any other layout is mixed to the nearest of them, as decoders name
// the speakers of no other.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <mutex>

#include "engine/pipeline/TargetPcm.h"
#include "engine/writers/AacWriter.h"

namespace kestrov {

namespace {

// The errno an FFmpeg error code carries (AVERROR(e) is -e); 0 for FFmpeg's own codes.
int ErrnoOf(int result) {
    return result < 0 && result > -4096 ? -result : 0;
}

std::uint32_t AacRate(std::uint32_t rate) {
    if (rate == 44100 || rate == 48000) return rate;
    return rate % 11025 == 0 ? 44100 : 48000;
}

class AacWriter : public Writer {
public:
    AacWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened);
    ~AacWriter() override;
    AacWriter(const AacWriter&) = delete;
    AacWriter& operator=(const AacWriter&) = delete;

    bool Write(const std::uint8_t* data, std::uint32_t length) override;
    bool Finish() override;

private:
    bool OpenEncoder(const AVCodec* codec, std::uint32_t rate, std::uint64_t mask);
    bool Take(const std::uint8_t* pcm, std::uint32_t frames);
    // Sends the frame being filled (null: the end) and writes the packets that come out.
    bool Send(bool end);

    ConversionContext& context_;
    std::unique_ptr<TargetPcm> pcm_;
    AVFormatContext* muxer_ = nullptr;
    AVCodecContext* encoder_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    bool headerWritten_ = false;
    bool failed_ = false;
    std::uint16_t channels_ = 0;
    std::int64_t nextPts_ = 0;
};

AacWriter::AacWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened) : context_(context) {
    opened = false;
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

    const ChannelPlan plan = PlanChannels(inputFormat, AacChannels());
    channels_ = plan.channels;
    const std::uint32_t rate = AacRate(inputFormat->samplesPerSec);
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec || !OpenEncoder(codec, rate, plan.mask)) return;

    WaveFormat target = MakePcmFormat(rate, channels_, 32);
    target.formatTag = kWaveFormatIeeeFloat;
    bool failed = false;
    pcm_ = std::make_unique<TargetPcm>(inputFormat, target, plan, failed);
    if (failed) return;

    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_) return;
    frame_->format = encoder_->sample_fmt;
    frame_->sample_rate = encoder_->sample_rate;
    frame_->nb_samples = encoder_->frame_size;
    if (av_channel_layout_copy(&frame_->ch_layout, &encoder_->ch_layout) < 0 || av_frame_get_buffer(frame_, 0) < 0)
        return;
    frame_->nb_samples = 0;  // filled so far

    const std::string url = "file:" + context.outputPath;
    if (avformat_alloc_output_context2(&muxer_, nullptr, "ipod", url.c_str()) < 0 || !muxer_) return;
    stream_ = avformat_new_stream(muxer_, nullptr);
    if (!stream_ || avcodec_parameters_from_context(stream_->codecpar, encoder_) < 0) return;
    stream_->time_base = AVRational{1, static_cast<int>(rate)};
    // The temporary file is new and empty: opened as it is, not truncated.
    AVDictionary* fileOptions = nullptr;
    av_dict_set(&fileOptions, "truncate", "0", 0);
    const int openResult = avio_open2(&muxer_->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &fileOptions);
    av_dict_free(&fileOptions);
    if (openResult < 0) return;
    AVDictionary* muxOptions = nullptr;
    av_dict_set(&muxOptions, "movflags", "+faststart", 0);
    // The edit list counts in the movie's timescale: at the sample rate it
    // ends on the source's last sample, not on a whole millisecond.
    av_dict_set(&muxOptions, "movie_timescale", std::to_string(rate).c_str(), 0);
    const int headerResult = avformat_write_header(muxer_, &muxOptions);
    av_dict_free(&muxOptions);
    opened = true;
    if (headerResult < 0) {
        // A header that could not be written fails the row as a write.
        context.failures.RaiseWriteFailure(ErrnoOf(headerResult));
        failed_ = true;
        return;
    }
    headerWritten_ = true;
}

bool AacWriter::OpenEncoder(const AVCodec* codec, std::uint32_t rate, std::uint64_t mask) {
    avcodec_free_context(&encoder_);
    encoder_ = avcodec_alloc_context3(codec);
    if (!encoder_) return false;
    encoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder_->sample_rate = static_cast<int>(rate);
    encoder_->time_base = AVRational{1, static_cast<int>(rate)};
    encoder_->bit_rate = std::int64_t{std::clamp<std::uint32_t>(context_.settings.aacBitrate, 64, 320)} * 1000;
    encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;  // the MP4 sample description holds the decoder setup
    if (av_channel_layout_from_mask(&encoder_->ch_layout, mask) < 0 || encoder_->ch_layout.nb_channels != channels_ ||
        avcodec_open2(encoder_, codec, nullptr) < 0) {
        avcodec_free_context(&encoder_);
        return false;
    }
    return encoder_->frame_size > 0;
}

AacWriter::~AacWriter() {
    if (muxer_) {
        if (muxer_->pb) avio_closep(&muxer_->pb);
        avformat_free_context(muxer_);
    }
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&encoder_);
}

bool AacWriter::Send(bool end) {
    int result = 0;
    if (frame_->nb_samples > 0) {
        frame_->pts = nextPts_;
        nextPts_ += frame_->nb_samples;
        result = avcodec_send_frame(encoder_, frame_);
        if (result < 0) return false;
        // The encoder may still hold the frame's buffers: later samples go to fresh ones.
        frame_->nb_samples = encoder_->frame_size;
        if (av_frame_make_writable(frame_) < 0) return false;
        frame_->nb_samples = 0;
    }
    if (end && avcodec_send_frame(encoder_, nullptr) < 0) return false;
    for (;;) {
        result = avcodec_receive_packet(encoder_, packet_);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
        if (result < 0) return false;
        av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        if (const int written = av_write_frame(muxer_, packet_); written < 0 || muxer_->pb->error < 0)
            context_.failures.RaiseWriteFailure(ErrnoOf(muxer_->pb->error < 0 ? muxer_->pb->error : written));
        av_packet_unref(packet_);
    }
}

bool AacWriter::Take(const std::uint8_t* pcm, std::uint32_t frames) {
    const float* samples = reinterpret_cast<const float*>(pcm);
    const int frameSize = encoder_->frame_size;
    std::uint32_t done = 0;
    while (done < frames) {
        const std::uint32_t room = static_cast<std::uint32_t>(frameSize - frame_->nb_samples);
        const std::uint32_t n = std::min(room, frames - done);
        for (std::uint16_t slot = 0; slot < channels_; ++slot) {
            float* out = reinterpret_cast<float*>(frame_->extended_data[slot]) + frame_->nb_samples;
            const float* in = samples + std::size_t{done} * channels_ + slot;
            for (std::uint32_t i = 0; i < n; ++i) out[i] = in[std::size_t{i} * channels_];
        }
        frame_->nb_samples += static_cast<int>(n);
        done += n;
        if (frame_->nb_samples == frameSize && !Send(false)) {
            failed_ = true;
            return false;
        }
    }
    return true;
}

bool AacWriter::Write(const std::uint8_t* data, std::uint32_t length) {
    if (!headerWritten_ || failed_) return false;
    return pcm_->Convert(data, length,
                         [this](const std::uint8_t* pcm, std::uint32_t frames) { return Take(pcm, frames); });
}

bool AacWriter::Finish() {
    bool ok = headerWritten_ && !failed_;
    if (ok) {
        if (!pcm_->Finish([this](const std::uint8_t* pcm, std::uint32_t frames) { return Take(pcm, frames); }))
            ok = false;
        // The shorter last frame, then what the encoder holds.
        if (ok && !Send(true)) ok = false;
    }
    if (headerWritten_) {
        // The index, moved before the audio; written also after a failure, so that the file closes whole.
        if (av_write_trailer(muxer_) < 0) ok = false;
        headerWritten_ = false;
    }
    if (muxer_ && muxer_->pb) {
        if (muxer_->pb->error < 0) context_.failures.RaiseWriteFailure(ErrnoOf(muxer_->pb->error));
        if (const int closed = avio_closep(&muxer_->pb); closed < 0)
            context_.failures.RaiseWriteFailure(ErrnoOf(closed));
    }
    pcm_.reset();
    return ok && muxer_ && !context_.failures.Has(RowProblem::kWriteFailed);
}

}  // namespace

std::unique_ptr<Writer> CreateAacWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened) {
    return std::make_unique<AacWriter>(context, inputFormat, opened);
}

}  // namespace kestrov
