// The writer: PCM in any common layout, resampled and remixed by
// swresample, encoded by FFmpeg's Windows Media Audio 2 encoder and muxed
// into an ASF file.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "acm/ChannelMix.h"
#include "codecs/wmaudsdk/Counted.h"
#include "codecs/wmaudsdk/FileIo.h"
#include "codecs/wmaudsdk/LibraryLog.h"
#include "codecs/wmaudsdk/wmaudsdk.h"

namespace kestrov::wma {

namespace {

constexpr std::uint16_t kTagPcm = 0x0001;
constexpr std::uint16_t kTagFloat = 0x0003;
constexpr std::uint16_t kTagExtensible = 0xFFFE;
constexpr std::uint32_t kLowestRate = 8000;
constexpr std::uint32_t kLowestInputRate = 1000;
constexpr std::uint32_t kHighestRate = 48000;  // the encoder's limit
constexpr std::uint32_t kLowestBitrate = 24000;
// How often a frame the encoder cannot fit is tried again, 6 dB quieter each time.
constexpr int kAttenuationSteps = 8;

// The sub-format GUID of an extensible record, after its first two bytes (the tag).
constexpr std::uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

struct InputLayout {
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_NONE;
    bool packed24 = false;  // 3-byte samples, widened to 32 bits before conversion
    AVChannelLayout channels{};
    std::uint32_t channelMask = 0;  // an extensible record's speakers; 0 for the default
    int rate = 0;
    std::uint16_t blockAlign = 0;
};

class AudioWriter final : public Counted<AudioWriter, IWMAudioWriter> {
public:
    static Result Create(const char* path, AudioWriter*& created);

    Result SetInputFormat(const WaveFormatRecord* format) override;
    Result SetOutputFormat(std::uint32_t bitrate, std::uint32_t sampleRate, std::uint32_t channels,
                           std::uint32_t reserved) override;
    Result Write(const std::uint8_t* data, std::uint32_t length) override;
    Result Flush() override;

private:
    AudioWriter() = default;
    friend class Counted<AudioWriter, IWMAudioWriter>;  // deletes it at the last Release
    ~AudioWriter();

    AVCodecContext* OpenEncoder() const;
    Result OpenResampler();
    Result OpenMuxer();
    // Converts whole input sample frames and encodes every full codec frame.
    bool Convert(const std::uint8_t* data, std::uint32_t frames);
    bool EncodeFullFrames();
    bool EncodeFrame(AVFrame* frame);
    int EncodeAttenuated(AVFrame* frame);
    bool WritePackets(AVCodecContext* encoder);
    AVFrame* NextFrame();
    bool PrimeWithSilence();
    void Fail() { failed_ = true; }

    std::unique_ptr<FileIo> io_;
    bool haveInput_ = false;
    bool configured_ = false;
    bool finished_ = false;
    bool failed_ = false;
    InputLayout input_;

    std::int64_t bitrate_ = 0;
    int outRate_ = 0;
    AVChannelLayout outChannels_{};
    const AVCodec* codec_ = nullptr;
    AVCodecContext* encoder_ = nullptr;
    AVFormatContext* muxer_ = nullptr;
    AVStream* stream_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    AVPacket* packet_ = nullptr;
    // Two frames in turn, so that the one sent last stays intact for a repair.
    AVFrame* frames_[2] = {nullptr, nullptr};
    int nextFrame_ = 0;
    AVFrame* previous_ = nullptr;
    std::int64_t framesEncoded_ = 0;  // codec frames, in samples: framesEncoded_ * frame_size

    std::vector<std::uint8_t> carry_;    // a partial input sample frame
    std::vector<std::int32_t> widened_;  // 24-bit input as 32-bit
    std::vector<float> converted_;       // one conversion's output, planar
};

Result AudioWriter::Create(const char* path, AudioWriter*& created) {
    created = nullptr;
    QuietLibraryLog();
    auto* writer = new (std::nothrow) AudioWriter();
    if (!writer) return kOutOfMemory;
    Result result = kOk;
    writer->io_ = FileIo::CreateForWriting(path, result);
    if (!writer->io_) {
        writer->Release();
        return result;
    }
    created = writer;
    return kOk;
}

AudioWriter::~AudioWriter() {
    if (!finished_) Flush();
    av_channel_layout_uninit(&input_.channels);
    av_channel_layout_uninit(&outChannels_);
}

Result AudioWriter::SetInputFormat(const WaveFormatRecord* format) {
    if (!format) return kInvalidArgument;
    if (configured_ || finished_) return kWrongState;
    WaveFormatRecord record;
    std::memcpy(&record, format, sizeof record);
    const auto* extra = reinterpret_cast<const std::uint8_t*>(format) + sizeof record;

    std::uint16_t tag = record.formatTag;
    std::uint32_t channelMask = 0;
    if (tag == kTagExtensible) {
        if (record.extraSize < 22) return kInvalidArgument;
        std::memcpy(&channelMask, extra + 2, sizeof channelMask);
        std::uint16_t subTag = 0;
        std::memcpy(&subTag, extra + 6, sizeof subTag);
        if (std::memcmp(extra + 8, kSubFormatTail, sizeof kSubFormatTail) != 0) return kInvalidArgument;
        tag = subTag;
    }
    InputLayout layout;
    if (tag == kTagPcm) {
        switch (record.bitsPerSample) {
        case 8: layout.sampleFormat = AV_SAMPLE_FMT_U8; break;
        case 16: layout.sampleFormat = AV_SAMPLE_FMT_S16; break;
        case 24:
            layout.sampleFormat = AV_SAMPLE_FMT_S32;
            layout.packed24 = true;
            break;
        case 32: layout.sampleFormat = AV_SAMPLE_FMT_S32; break;
        default: return kInvalidArgument;
        }
    } else if (tag == kTagFloat && (record.bitsPerSample == 32 || record.bitsPerSample == 64)) {
        layout.sampleFormat = record.bitsPerSample == 32 ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_DBL;
    } else {
        return kInvalidArgument;
    }
    // Rates below kLowestInputRate would make the resampler multiply every
    // sample into megabytes; no source that plays is that slow.
    if (record.channels == 0 || record.channels > 64 || record.samplesPerSec < kLowestInputRate ||
        record.samplesPerSec > 1000000 || record.blockAlign != record.channels * (record.bitsPerSample / 8)) {
        return kInvalidArgument;
    }
    if (channelMask != 0 && av_popcount(channelMask) == record.channels) {
        av_channel_layout_from_mask(&layout.channels, channelMask);
        layout.channelMask = channelMask;
    } else {
        av_channel_layout_default(&layout.channels, record.channels);
    }
    layout.rate = static_cast<int>(record.samplesPerSec);
    layout.blockAlign = record.blockAlign;
    av_channel_layout_uninit(&input_.channels);
    input_ = layout;
    haveInput_ = true;
    return kOk;
}

Result AudioWriter::SetOutputFormat(std::uint32_t bitrate, std::uint32_t sampleRate, std::uint32_t channels,
                                    std::uint32_t reserved) {
    (void)reserved;
    if (!haveInput_ || configured_ || finished_) return kWrongState;
    if (bitrate < kLowestBitrate || channels > 2) return kInvalidArgument;
    if (sampleRate != 0 && (sampleRate < kLowestRate || sampleRate > kHighestRate)) return kInvalidArgument;
    outRate_ = sampleRate != 0 ? static_cast<int>(sampleRate)
                               : std::clamp(input_.rate, static_cast<int>(kLowestRate), static_cast<int>(kHighestRate));
    const int outChannels = channels != 0 ? static_cast<int>(channels) : std::min(input_.channels.nb_channels, 2);
    av_channel_layout_default(&outChannels_, outChannels);
    bitrate_ = bitrate;

    // Windows Media Audio 2: what every player of the format decodes.
    codec_ = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
    if (!codec_) return kFail;
    encoder_ = OpenEncoder();
    if (!encoder_) return kInvalidArgument;
    packet_ = av_packet_alloc();
    for (AVFrame*& frame : frames_) {
        frame = av_frame_alloc();
        if (!frame) return kOutOfMemory;
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->nb_samples = encoder_->frame_size;
        frame->sample_rate = outRate_;
        if (av_channel_layout_copy(&frame->ch_layout, &outChannels_) < 0 || av_frame_get_buffer(frame, 0) < 0)
            return kOutOfMemory;
    }
    fifo_ = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, outChannels, encoder_->frame_size * 2);
    if (!packet_ || !fifo_) return kOutOfMemory;
    // A decoder gives out each frame's second half with the next packet, so
    // the stream's first frame never comes out: it is one frame of silence,
    // and the first sample of the input is the first sample decoded.
    if (!PrimeWithSilence()) return kOutOfMemory;
    Result result = OpenResampler();
    if (Failed(result)) return result;
    result = OpenMuxer();
    if (Failed(result)) return result;
    configured_ = true;
    return kOk;
}

AVCodecContext* AudioWriter::OpenEncoder() const {
    AVCodecContext* encoder = avcodec_alloc_context3(codec_);
    if (!encoder) return nullptr;
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->sample_rate = outRate_;
    encoder->bit_rate = bitrate_;
    encoder->time_base = AVRational{1, outRate_};
    encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // A frame that does not fit is expected and mended (EncodeAttenuated): not worth a line on stderr.
    encoder->log_level_offset = AV_LOG_VERBOSE - AV_LOG_ERROR;
    if (av_channel_layout_copy(&encoder->ch_layout, &outChannels_) < 0 || avcodec_open2(encoder, codec_, nullptr) < 0)
        avcodec_free_context(&encoder);
    return encoder;
}

Result AudioWriter::OpenResampler() {
    // Channels mix by the rule every target shares (mono to stereo
    // duplicates, more to fewer is the standard down-mix).
    const int in = input_.channels.nb_channels;
    const int out = outChannels_.nb_channels;
    std::vector<double> matrix;
    if (in != out) matrix = acm::ChannelMatrix(input_.channelMask, in, out);
    // soxr first where the rate changes; swresample's own resampler when this
    // build lacks it. A context whose set-up failed is never used again.
    for (const int engine : {SWR_ENGINE_SOXR, SWR_ENGINE_SWR}) {
        swr_free(&resampler_);
        if (swr_alloc_set_opts2(&resampler_, &outChannels_, AV_SAMPLE_FMT_FLTP, outRate_, &input_.channels,
                                input_.sampleFormat, input_.rate, 0, nullptr) < 0)
            return kOutOfMemory;
        if (input_.rate != outRate_) av_opt_set_int(resampler_, "resampler", engine, 0);
        if (!matrix.empty() && swr_set_matrix(resampler_, matrix.data(), in) < 0) continue;
        if (swr_init(resampler_) >= 0) return kOk;
    }
    swr_free(&resampler_);
    return kFail;
}

Result AudioWriter::OpenMuxer() {
    if (avformat_alloc_output_context2(&muxer_, nullptr, "asf", nullptr) < 0) return kFail;
    muxer_->pb = io_->Context();
    stream_ = avformat_new_stream(muxer_, nullptr);
    if (!stream_ || avcodec_parameters_from_context(stream_->codecpar, encoder_) < 0) return kOutOfMemory;
    stream_->time_base = encoder_->time_base;
    if (avformat_write_header(muxer_, nullptr) < 0 || io_->HasFailed()) {
        Fail();
        return kWriteFault;
    }
    return kOk;
}

Result AudioWriter::Write(const std::uint8_t* data, std::uint32_t length) {
    if (!configured_ || finished_) return kWrongState;
    if (length > 0 && !data) return kInvalidArgument;
    const std::uint16_t align = input_.blockAlign;
    if (!carry_.empty()) {
        const std::size_t take = std::min<std::size_t>(align - carry_.size(), length);
        carry_.insert(carry_.end(), data, data + take);
        data += take;
        length -= static_cast<std::uint32_t>(take);
        if (carry_.size() == align) {
            Convert(carry_.data(), 1);
            carry_.clear();
        }
    }
    const std::uint32_t frames = length / align;
    if (frames > 0) Convert(data, frames);
    carry_.insert(carry_.end(), data + std::size_t{frames} * align, data + length);
    return failed_ || io_->HasFailed() ? kWriteFault : kOk;
}

bool AudioWriter::Convert(const std::uint8_t* data, std::uint32_t frames) {
    if (failed_) return false;
    const std::uint8_t* in = data;
    if (input_.packed24 && data) {
        const std::size_t samples = std::size_t{frames} * static_cast<std::size_t>(input_.channels.nb_channels);
        widened_.resize(samples);
        for (std::size_t i = 0; i < samples; ++i) {
            const std::uint8_t* s = data + 3 * i;
            widened_[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(s[0]) << 8 |
                                                    static_cast<std::uint32_t>(s[1]) << 16 |
                                                    static_cast<std::uint32_t>(s[2]) << 24);
        }
        in = reinterpret_cast<const std::uint8_t*>(widened_.data());
    }
    const int room = swr_get_out_samples(resampler_, static_cast<int>(frames));
    if (room < 0) return false;
    const int channels = outChannels_.nb_channels;
    converted_.resize(static_cast<std::size_t>(room) * static_cast<std::size_t>(channels) + 1);
    std::uint8_t* planes[2];
    for (int c = 0; c < channels; ++c)
        planes[c] = reinterpret_cast<std::uint8_t*>(converted_.data() + static_cast<std::size_t>(c) * room);
    const int made = in ? swr_convert(resampler_, planes, room, &in, static_cast<int>(frames))
                        : swr_convert(resampler_, planes, room, nullptr, 0);
    if (made < 0 || (made > 0 && av_audio_fifo_write(fifo_, reinterpret_cast<void**>(planes), made) < made)) {
        Fail();
        return false;
    }
    return EncodeFullFrames();
}

bool AudioWriter::PrimeWithSilence() {
    const int frameSize = encoder_->frame_size;
    const int channels = outChannels_.nb_channels;
    std::vector<float> silence(static_cast<std::size_t>(frameSize) * static_cast<std::size_t>(channels), 0.0f);
    void* planes[2] = {silence.data(), silence.data() + (channels > 1 ? frameSize : 0)};
    return av_audio_fifo_write(fifo_, planes, frameSize) == frameSize;
}

AVFrame* AudioWriter::NextFrame() {
    AVFrame* frame = frames_[nextFrame_];
    nextFrame_ ^= 1;
    if (av_frame_make_writable(frame) < 0) return nullptr;
    frame->nb_samples = encoder_->frame_size;
    frame->pts = framesEncoded_ * encoder_->frame_size;
    return frame;
}

bool AudioWriter::EncodeFullFrames() {
    while (!failed_ && av_audio_fifo_size(fifo_) >= encoder_->frame_size) {
        AVFrame* frame = NextFrame();
        if (!frame ||
            av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame->data), encoder_->frame_size) <
                encoder_->frame_size) {
            Fail();
            return false;
        }
        if (!EncodeFrame(frame)) return false;
    }
    return !failed_;
}

bool AudioWriter::EncodeFrame(AVFrame* frame) {
    int sent = avcodec_send_frame(encoder_, frame);
    if (sent == AVERROR(EINVAL)) sent = EncodeAttenuated(frame);
    if (sent < 0) {
        Fail();
        return false;
    }
    previous_ = frame;
    ++framesEncoded_;
    return WritePackets(encoder_);
}

// The encoder found no step coarse enough to fit this frame into the bit
// rate's frame size (dense full-scale noise at the lowest rates does that).
// The frame is tried again 6 dB quieter, through a fresh encoder that has
// seen the frame before it, so that the overlap of the two stays the audio
// as written; silence fits at any rate.
int AudioWriter::EncodeAttenuated(AVFrame* frame) {
    const int channels = frame->ch_layout.nb_channels;
    for (int step = 0; step <= kAttenuationSteps; ++step) {
        const float gain = step < kAttenuationSteps ? 0.5f : 0.0f;
        for (int c = 0; c < channels; ++c) {
            auto* samples = reinterpret_cast<float*>(frame->data[c]);
            for (int i = 0; i < frame->nb_samples; ++i) samples[i] *= gain;
        }
        AVCodecContext* fresh = OpenEncoder();
        if (!fresh) return AVERROR(ENOMEM);
        if (previous_ && avcodec_send_frame(fresh, previous_) >= 0) {
            while (avcodec_receive_packet(fresh, packet_) >= 0) av_packet_unref(packet_);
        }
        const int sent = avcodec_send_frame(fresh, frame);
        if (sent >= 0) {
            avcodec_free_context(&encoder_);
            encoder_ = fresh;
            return sent;
        }
        avcodec_free_context(&fresh);
        if (sent != AVERROR(EINVAL)) return sent;
    }
    return AVERROR(EINVAL);
}

bool AudioWriter::WritePackets(AVCodecContext* encoder) {
    for (;;) {
        const int received = avcodec_receive_packet(encoder, packet_);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
        if (received < 0) {
            Fail();
            return false;
        }
        packet_->stream_index = stream_->index;
        av_packet_rescale_ts(packet_, encoder->time_base, stream_->time_base);
        const int written = av_write_frame(muxer_, packet_);
        av_packet_unref(packet_);
        if (written < 0 || io_->HasFailed()) {
            Fail();
            return false;
        }
    }
}

Result AudioWriter::Flush() {
    if (finished_) return kOk;
    finished_ = true;
    if (configured_) {
        if (!failed_) Convert(nullptr, 0);  // what the resampler holds
        const int frameSize = encoder_->frame_size;
        const int left = av_audio_fifo_size(fifo_);
        // The last partial frame, padded with silence; then one silent frame,
        // which carries the second half of the last one (the decoder gives
        // out each frame with the packet after it).
        const int tail = (left > 0 ? 1 : 0) + (framesEncoded_ > 0 || left > 0 ? 1 : 0);
        for (int i = 0; i < tail && !failed_; ++i) {
            AVFrame* frame = NextFrame();
            if (!frame) {
                Fail();
                break;
            }
            const int take = i == 0 ? left : 0;
            if (take > 0 && av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame->data), take) < take) {
                Fail();
                break;
            }
            av_samples_set_silence(frame->data, take, frameSize - take, frame->ch_layout.nb_channels,
                                   AV_SAMPLE_FMT_FLTP);
            EncodeFrame(frame);
        }
        if (!failed_ && avcodec_send_frame(encoder_, nullptr) >= 0) WritePackets(encoder_);
        if (av_write_trailer(muxer_) < 0) Fail();
    }
    if (io_ && !io_->Flush()) Fail();
    const bool failed = failed_;
    avformat_free_context(muxer_);
    muxer_ = nullptr;
    avcodec_free_context(&encoder_);
    swr_free(&resampler_);
    if (fifo_) av_audio_fifo_free(fifo_);
    fifo_ = nullptr;
    av_packet_free(&packet_);
    for (AVFrame*& frame : frames_) av_frame_free(&frame);
    previous_ = nullptr;
    io_.reset();
    return failed ? kWriteFault : kOk;
}

}  // namespace

extern "C" WMAUDSDK_EXPORT Result WMAudioCreateWriter(const PathChar* path, IWMAudioWriter** writer) {
    if (!writer) return kInvalidArgument;
    *writer = nullptr;
    if (!path) return kInvalidArgument;
    AudioWriter* created = nullptr;
    const Result result = AudioWriter::Create(path, created);
    *writer = created;
    return result;
}

}  // namespace kestrov::wma
