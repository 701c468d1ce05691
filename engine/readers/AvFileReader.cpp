#include "engine/readers/AvFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "acm/ChannelMix.h"
#include "acm/PcmFormat.h"
#include "acm/PcmStream.h"
#include "engine/pipeline/OutputStage.h"
#include "engine/readers/TagCount.h"
#include "support/ByteCursor.h"
#include "support/RegularFile.h"

namespace kestrov {

namespace {

// PCM bytes handed on at a time (whole frames, at least one decoded frame).
constexpr std::size_t kBlockBytes = 512 * 1024;
// Packets in a row that neither give audio nor move the read position on:
// past this the source is given up as damaged instead of hanging the run.
constexpr int kMostStalledPackets = 4096;
// Progress runs on this scale, whatever its measure.
constexpr std::uint32_t kProgressScale = 1u << 24;
// The most of an MP4 box tree walked for the protection check.
constexpr int kMostBoxes = 4096;

// Error lines the demuxer and the decoder of the reader at work on this
// thread logged: how damage that they step over shows. The demuxer's lines
// mean lost packets (a page with a bad checksum); a lossless decoder's mean a
// frame that failed its check. A lossy decoder's lines alone lose nothing
// (it says so in its return codes when a frame fails), so they do not count;
// nor do a writer's own library lines on the same thread.
thread_local unsigned tFormatErrors = 0;
thread_local unsigned tCodecErrors = 0;
thread_local const void* tWatchedFormat = nullptr;
thread_local const void* tWatchedCodec = nullptr;

void CountingLog(void* source, int level, const char*, va_list) {
    if (level > AV_LOG_ERROR || !source) return;
    if (source == tWatchedFormat) ++tFormatErrors;
    if (source == tWatchedCodec) ++tCodecErrors;
}

// The libraries' lines never reach the user's terminal; the converter
// reports its problems itself.
void TakeLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_QUIET);
        av_log_set_callback(CountingLog);
    });
}

// The sample widths handed on.
enum class Width { kS16, kS24, kS32, kF32 };

std::uint16_t BytesOf(Width w) {
    switch (w) {
    case Width::kS16: return 2;
    case Width::kS24: return 3;
    default: return 4;
    }
}

// The width a decoder's samples keep: 24-bit sources travel as 24-bit.
Width WidthFor(AVSampleFormat format, int rawBits) {
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
    case AV_SAMPLE_FMT_S16: return Width::kS16;
    case AV_SAMPLE_FMT_S32:
    case AV_SAMPLE_FMT_S64: return rawBits > 16 && rawBits <= 24 ? Width::kS24 : Width::kS32;
    default: return Width::kF32;
    }
}

// One sample as a full-scale 32-bit value, or as float.
std::int32_t SampleAsInt(const std::uint8_t* p, AVSampleFormat packed) {
    switch (packed) {
    case AV_SAMPLE_FMT_U8: return static_cast<std::int32_t>((static_cast<std::uint32_t>(*p) - 128u) << 24);
    case AV_SAMPLE_FMT_S16: {
        std::int16_t v;
        std::memcpy(&v, p, sizeof v);
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 16);
    }
    case AV_SAMPLE_FMT_S32: {
        std::int32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case AV_SAMPLE_FMT_S64: {
        std::int64_t v;
        std::memcpy(&v, p, sizeof v);
        return static_cast<std::int32_t>(v >> 32);
    }
    default: break;
    }
    double v = 0;
    if (packed == AV_SAMPLE_FMT_FLT) {
        float f;
        std::memcpy(&f, p, sizeof f);
        v = f;
    } else {
        std::memcpy(&v, p, sizeof v);
    }
    v = std::nearbyint(v * 2147483648.0);
    if (!(v > -2147483648.0)) return v <= -2147483648.0 ? INT32_MIN : 0;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<std::int32_t>(v);
}

float SampleAsFloat(const std::uint8_t* p, AVSampleFormat packed) {
    if (packed == AV_SAMPLE_FMT_FLT) {
        float f;
        std::memcpy(&f, p, sizeof f);
        return f;
    }
    if (packed == AV_SAMPLE_FMT_DBL) {
        double d;
        std::memcpy(&d, p, sizeof d);
        return static_cast<float>(d);
    }
    return static_cast<float>(SampleAsInt(p, packed) / 2147483648.0);
}

// Every sample of `frames` frames, in interleaved order, through `put`
// (from, to); `to` steps by outBytes.
template <typename Put>
void Interleave(const std::uint8_t* const* planes, bool planar, std::size_t bytes, int frames, int channels,
                std::uint16_t outBytes, std::uint8_t* to, Put put) {
    if (!planar) {
        const std::uint8_t* from = planes[0];
        for (std::size_t n = static_cast<std::size_t>(frames) * channels; n > 0; --n, from += bytes, to += outBytes)
            put(from, to);
        return;
    }
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c, to += outBytes) put(planes[c] + bytes * i, to);
}

// Appends `frames` frames of samples in `format` (planes as the library
// lays them out) to `out` as interleaved samples of `width`. The library's
// own widths are copied; the others go through a full-scale value.
void AppendSamples(const std::uint8_t* const* planes, AVSampleFormat format, int frames, int channels, Width width,
                   std::vector<std::uint8_t>& out) {
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    const AVSampleFormat packed = av_get_packed_sample_fmt(format);
    const auto bytes = static_cast<std::size_t>(av_get_bytes_per_sample(format));
    const std::uint16_t outBytes = BytesOf(width);
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(frames) * channels * outBytes);
    std::uint8_t* to = out.data() + start;
    // The output stage takes little-endian PCM, the host's own order here.
    static_assert(std::endian::native == std::endian::little);
    const auto run = [&](auto put) { Interleave(planes, planar, bytes, frames, channels, outBytes, to, put); };
    const bool same = (packed == AV_SAMPLE_FMT_FLT && width == Width::kF32) ||
        (packed == AV_SAMPLE_FMT_S16 && width == Width::kS16) || (packed == AV_SAMPLE_FMT_S32 && width == Width::kS32);
    if (same && !planar) {
        std::memcpy(to, planes[0], static_cast<std::size_t>(frames) * channels * outBytes);
    } else if (packed == AV_SAMPLE_FMT_FLT && width == Width::kF32) {
        run([](const std::uint8_t* from, std::uint8_t* into) { std::memcpy(into, from, 4); });
    } else if (packed == AV_SAMPLE_FMT_S16 && width == Width::kS16) {
        run([](const std::uint8_t* from, std::uint8_t* into) { std::memcpy(into, from, 2); });
    } else if (packed == AV_SAMPLE_FMT_S32 && width == Width::kS32) {
        run([](const std::uint8_t* from, std::uint8_t* into) { std::memcpy(into, from, 4); });
    } else if (packed == AV_SAMPLE_FMT_S32 && width == Width::kS24) {
        // The top three bytes of a little-endian 32-bit sample.
        run([](const std::uint8_t* from, std::uint8_t* into) { std::memcpy(into, from + 1, 3); });
    } else if (width == Width::kF32) {
        run([packed](const std::uint8_t* from, std::uint8_t* into) {
            const float v = SampleAsFloat(from, packed);
            std::memcpy(into, &v, sizeof v);
        });
    } else {
        run([packed, width](const std::uint8_t* from, std::uint8_t* into) {
            const auto v = static_cast<std::uint32_t>(SampleAsInt(from, packed));
            switch (width) {
            case Width::kS16: WriteLe16(into, v >> 16); break;
            case Width::kS24:
                into[0] = static_cast<std::uint8_t>(v >> 8);
                into[1] = static_cast<std::uint8_t>(v >> 16);
                into[2] = static_cast<std::uint8_t>(v >> 24);
                break;
            default: WriteLe32(into, v); break;
            }
        });
    }
}

// The speakers of a layout as a wave channel mask (the libraries' first 18
// speaker bits are the wave ones, in the same order); 0 when it names others.
std::uint32_t WaveMaskOf(const AVChannelLayout& layout) {
    if (layout.order != AV_CHANNEL_ORDER_NATIVE || (layout.u.mask >> 18) != 0) return 0;
    return static_cast<std::uint32_t>(layout.u.mask);
}

// Whether an MP4 file's boxes hold a protected sample entry ("drms" of the
// old music store, "enca" of common encryption) in any track. Reads only
// box headers along moov/trak/mdia/minf/stbl/stsd.
class Mp4Protection {
public:
    explicit Mp4Protection(int fd) : fd_(fd) {}

    bool Found() {
        std::uint8_t headBytes[8];
        if (!Read(0, headBytes, sizeof headBytes)) return false;
        ByteCursor head(headBytes, sizeof headBytes);
        if (!head.Skip(4) || !head.NextIs("ftyp")) return false;
        const off_t size = lseek(fd_, 0, SEEK_END);
        return size > 0 && Walk(0, static_cast<std::uint64_t>(size), 0);
    }

private:
    bool Read(std::uint64_t at, std::uint8_t* into, std::size_t count) {
        std::size_t got = 0;
        while (got < count) {
            const ssize_t n = pread(fd_, into + got, count - got, static_cast<off_t>(at + got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

    bool Walk(std::uint64_t at, std::uint64_t end, int depth) {
        static const char* const kPath[] = {"moov", "trak", "mdia", "minf", "stbl", "stsd"};
        while (at <= end && end - at >= 8 && ++boxes_ < kMostBoxes) {
            // Size and type, then a 64-bit size when the first one is 1.
            std::uint8_t headBytes[16];
            const std::size_t headLength = end - at >= 16 ? 16 : 8;
            if (!Read(at, headBytes, headLength)) return false;
            ByteCursor head(headBytes, headLength);
            std::uint64_t size = head.Be32();
            const bool onPath = head.NextIs(kPath[depth]);
            head.Skip(4);
            std::uint64_t headerLength = 8;
            if (size == 1) {
                size = head.Be64();
                if (head.Failed()) return false;
                headerLength = 16;
            } else if (size == 0) {
                size = end - at;
            }
            if (size < headerLength || size > end - at) return false;
            const std::uint64_t body = at + headerLength;
            if (onPath) {
                if (depth == 5) {
                    // Version, flags and entry count, then the first entry's header.
                    std::uint8_t entryBytes[16];
                    if (size - headerLength >= sizeof entryBytes && Read(body, entryBytes, sizeof entryBytes)) {
                        ByteCursor entry(entryBytes, sizeof entryBytes);
                        entry.Skip(12);
                        if (entry.NextIs("drms") || entry.NextIs("enca")) return true;
                    }
                } else if (Walk(body, at + size, depth + 1)) {
                    return true;
                }
            }
            at += size;
        }
        return false;
    }

    int fd_;
    int boxes_ = 0;
};

// Whether each Ogg page of a file lies within it. A page whose lacing was
// damaged can claim the pages after it, which the demuxer then drops
// without a word; bytes after the last page that are no page end the walk.
bool OggPagesFit(int fd) {
    const off_t end = lseek(fd, 0, SEEK_END);
    if (end < 0) return true;
    const auto size = static_cast<std::uint64_t>(end);
    std::uint64_t at = 0;
    // The fixed header ends in the segment count; the lacing values follow.
    constexpr std::size_t kFixedHeader = 27;
    std::uint8_t headBytes[kFixedHeader + 255];
    while (at <= size && size - at >= kFixedHeader) {
        const ssize_t n = pread(fd, headBytes, sizeof headBytes, static_cast<off_t>(at));
        if (n < 0) return true;
        ByteCursor head(headBytes, static_cast<std::size_t>(n));
        if (!head.NextIs("OggS") || !head.Has(kFixedHeader)) return true;
        head.Skip(kFixedHeader - 1);
        const std::size_t segments = head.U8();
        const std::span<const std::uint8_t> lacing = head.Take(segments);
        if (head.Failed()) return false;
        std::uint64_t page = kFixedHeader + segments;
        for (const std::uint8_t length : lacing) page += length;
        if (page > size - at) return false;
        at += page;
    }
    return true;
}

// The source as the demuxer reads it: through the descriptor that was
// checked to be a regular file (no second open by name that a FIFO could
// answer), and with a cancel that ends the read at once.
struct SourceInput {
    int fd = -1;
    std::uint64_t position = 0;
    const ConversionContext* context = nullptr;
};

int ReadSource(void* opaque, std::uint8_t* into, int size) {
    auto& input = *static_cast<SourceInput*>(opaque);
    if (input.context->Cancelled()) return AVERROR_EXIT;
    if (size <= 0) return 0;
    for (;;) {
        const ssize_t got = ::pread(input.fd, into, static_cast<std::size_t>(size), static_cast<off_t>(input.position));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return AVERROR(errno);
        if (got == 0) return AVERROR_EOF;
        input.position += static_cast<std::uint64_t>(got);
        return static_cast<int>(got);
    }
}

std::int64_t SeekSource(void* opaque, std::int64_t offset, int whence) {
    auto& input = *static_cast<SourceInput*>(opaque);
    struct stat info {};
    const auto size = [&]() -> std::int64_t { return ::fstat(input.fd, &info) == 0 ? info.st_size : -1; };
    std::int64_t to = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return size() < 0 ? AVERROR(errno) : info.st_size;
    case SEEK_SET: to = offset; break;
    case SEEK_CUR:
        if (offset > INT64_MAX - static_cast<std::int64_t>(input.position)) return AVERROR(EINVAL);
        to = static_cast<std::int64_t>(input.position) + offset;
        break;
    case SEEK_END: {
        const std::int64_t end = size();
        if (end < 0) return AVERROR(errno);
        if (offset > INT64_MAX - end) return AVERROR(EINVAL);
        to = end + offset;
        break;
    }
    default: return AVERROR(EINVAL);
    }
    if (to < 0) return AVERROR(EINVAL);
    input.position = static_cast<std::uint64_t>(to);
    return to;
}

// Asked by the libraries inside their own loops (the stream probe, nested opens).
int Interrupted(void* opaque) {
    return static_cast<const ConversionContext*>(opaque)->Cancelled() ? 1 : 0;
}

struct InputFree {
    void operator()(AVIOContext* io) const {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct FormatClose {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct ResamplerFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

class AvFileReader final : public Reader {
public:
    AvFileReader(const std::string& sourcePath, ConversionContext& context, ConvertError& code);
    ~AvFileReader() override;
    AvFileReader(const AvFileReader&) = delete;
    AvFileReader& operator=(const AvFileReader&) = delete;

    bool ProcessNextBlock() override;
    // Decoded time against the stream's duration where the source gives one
    // (a small file may decode to hours); bytes read against its size otherwise.
    void GetProgress(std::uint32_t progress[2]) override;

private:
    ConvertError Open(const std::string& sourcePath);
    ConvertError SetUpOutput();
    // Decodes the next frame of audio into frame_; false at the end of the
    // stream, after damage that stops it or protected content.
    bool DecodeNextFrame();
    // Appends frame_ to block_ in the output's format.
    bool AppendFrame();
    bool MatchesOutput(const AVFrame& frame) const;
    // Converts the stretch of another format through the resampler.
    bool ConvertStretch(const AVFrame* frame);
    void EndStretch();
    void Deliver();
    // Whether the watched log lines since the last look mean lost audio.
    void CheckLoggedLoss();

    ConversionContext& context_;
    // The source, its reading and the demuxer on it, closed in the opposite order.
    std::unique_ptr<RegularFile> source_;
    SourceInput input_;
    std::unique_ptr<AVIOContext, InputFree> io_;
    std::unique_ptr<AVFormatContext, FormatClose> format_;
    std::unique_ptr<AVCodecContext, CodecFree> codec_;
    std::unique_ptr<AVPacket, PacketFree> packet_;
    std::unique_ptr<AVFrame, FrameFree> frame_;
    int stream_ = -1;
    bool draining_ = false;
    bool ended_ = false;
    bool damaged_ = false;  // the row cannot be completed
    bool protected_ = false;
    // Audio was lost part-way; what could be read is kept.
    void MarkLoss();
    bool lost_ = false;
    unsigned formatErrorsBefore_ = 0;
    unsigned codecErrorsBefore_ = 0;
    bool lossyDecoder_ = false;  // its lines alone do not count as loss; see CountingLog
    std::int64_t lossAtMs_ = 0;
    int stalled_ = 0;
    std::int64_t lastPosition_ = -1;

    // The output: the first decoded frame's rate, speakers and width.
    int rate_ = 0;
    AVChannelLayout layout_{};
    Width width_ = Width::kS16;
    std::uint16_t frameBytes_ = 0;
    std::unique_ptr<OutputStage> output_;
    std::vector<std::uint8_t> block_;

    // A stretch of frames of another format, and that format.
    std::unique_ptr<SwrContext, ResamplerFree> resampler_;
    AVChannelLayout stretchLayout_{};
    int stretchRate_ = 0;
    int stretchFormat_ = AV_SAMPLE_FMT_NONE;
    std::vector<std::uint8_t> stretchBuffer_;

    // Progress.
    std::int64_t fileSize_ = 0;
    std::uint64_t expectedFrames_ = 0;  // from the stream's duration; 0 unknown
    std::uint64_t declaredFrames_ = 0;  // an exact count the header declares (FLAC); 0 none
    std::uint64_t framesOut_ = 0;
};

AvFileReader::AvFileReader(const std::string& sourcePath, ConversionContext& context, ConvertError& code)
    : context_(context) {
    TakeLibraryLog();
    code = Open(sourcePath);
    // Damage counts from the first packet on; the probe's own complaints do not.
    formatErrorsBefore_ = tFormatErrors;
    codecErrorsBefore_ = tCodecErrors;
    if (code == ConvertError::kOk) code = SetUpOutput();
    if (code != ConvertError::kOk) ended_ = true;
}

AvFileReader::~AvFileReader() {
    output_.reset();  // completes the output file
    if (tWatchedFormat == format_.get()) tWatchedFormat = nullptr;
    if (tWatchedCodec == codec_.get()) tWatchedCodec = nullptr;
    resampler_.reset();
    av_channel_layout_uninit(&layout_);
    av_channel_layout_uninit(&stretchLayout_);
}

ConvertError AvFileReader::Open(const std::string& sourcePath) {
    source_ = std::make_unique<RegularFile>(sourcePath);
    if (source_->Status() == RegularFile::State::kNotRegular) return ConvertError::kNotRegularFile;
    if (!source_->IsOpen()) return ConvertError::kReadFailed;
    const int fd = source_->Handle();
    if (Mp4Protection(fd).Found()) return ConvertError::kProtected;
    if (DeclaredTagCount(fd, [this] { return context_.Cancelled(); }) > kMostTags) return ConvertError::kTooManyTags;
    if (context_.Cancelled()) return ConvertError::kReadFailed;

    constexpr int kInputBufferBytes = 32 * 1024;
    input_ = SourceInput{fd, 0, &context_};
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kInputBufferBytes));
    if (!buffer) return ConvertError::kNoMemory;
    io_.reset(avio_alloc_context(buffer, kInputBufferBytes, 0, &input_, ReadSource, nullptr, SeekSource));
    if (!io_) {
        av_free(buffer);
        return ConvertError::kNoMemory;
    }
    AVFormatContext* opened = avformat_alloc_context();
    if (!opened) return ConvertError::kNoMemory;
    opened->pb = io_.get();
    opened->interrupt_callback = AVIOInterruptCB{Interrupted, &context_};
    // The name is a file's, whatever it holds ("http:", "concat:"), and gives
    // the probe its extension; a source that is a playlist reaches no network.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int openResult = avformat_open_input(&opened, ("file:" + sourcePath).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (openResult < 0) return ConvertError::kReadFailed;  // the library freed the context
    format_.reset(opened);
    if (avformat_find_stream_info(format_.get(), nullptr) < 0) return ConvertError::kReadFailed;
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        if (format_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            stream_ = static_cast<int>(i);
            break;
        }
    }
    if (stream_ < 0) return ConvertError::kNoAudio;
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        if (static_cast<int>(i) != stream_) format_->streams[i]->discard = AVDISCARD_ALL;
    AVStream* stream = format_->streams[stream_];
    if (av_dict_get(stream->metadata, "enc_key_id", nullptr, 0)) return ConvertError::kProtected;

    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) return ConvertError::kCodecUnavailable;
    codec_.reset(avcodec_alloc_context3(decoder));
    packet_.reset(av_packet_alloc());
    frame_.reset(av_frame_alloc());
    if (!codec_ || !packet_ || !frame_) return ConvertError::kNoMemory;
    if (avcodec_parameters_to_context(codec_.get(), stream->codecpar) < 0) return ConvertError::kReadFailed;
    codec_->pkt_timebase = stream->time_base;
    codec_->thread_count = 1;  // the decoder's log lines stay on this thread
    codec_->err_recognition |= AV_EF_CRCCHECK;
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(decoder->id);
    lossyDecoder_ = descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS) == 0;
    if (avcodec_open2(codec_.get(), decoder, nullptr) < 0) return ConvertError::kReadFailed;

    fileSize_ = format_->pb ? avio_size(format_->pb) : 0;
    if (std::strcmp(format_->iformat->name, "ogg") == 0 && !OggPagesFit(fd)) damaged_ = true;
    return ConvertError::kOk;
}

ConvertError AvFileReader::SetUpOutput() {
    // The probe's figures are claims; the first decoded audio is the format.
    if (!DecodeNextFrame()) {
        if (protected_) return ConvertError::kProtected;
        return damaged_ || lost_ ? ConvertError::kReadFailed : ConvertError::kNoAudio;
    }
    const AVFrame& first = *frame_;
    const int channels = first.ch_layout.nb_channels;
    rate_ = first.sample_rate;
    if (channels <= 0 || rate_ < static_cast<int>(acm::PcmStream::kMinRate) ||
        rate_ > static_cast<int>(acm::PcmStream::kMaxRate) || channels > acm::PcmStream::kMaxChannels)
        return ConvertError::kFormatUnsupported;
    if (first.ch_layout.order == AV_CHANNEL_ORDER_NATIVE) {
        if (av_channel_layout_copy(&layout_, &first.ch_layout) < 0) return ConvertError::kNoMemory;
    } else {
        av_channel_layout_default(&layout_, channels);
    }
    int rawBits = codec_->bits_per_raw_sample;
    if (rawBits == 0) rawBits = format_->streams[stream_]->codecpar->bits_per_raw_sample;
    width_ = WidthFor(static_cast<AVSampleFormat>(first.format), rawBits);
    frameBytes_ = static_cast<std::uint16_t>(channels * BytesOf(width_));

    const AVStream* stream = format_->streams[stream_];
    if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE) {
        const double seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
        if (seconds > 0 && seconds < 1e7) expectedFrames_ = static_cast<std::uint64_t>(seconds * rate_);
        // A FLAC header's sample count is exact: audio short of it is a cut file.
        if (codec_->codec_id == AV_CODEC_ID_FLAC && stream->time_base.num == 1 && stream->time_base.den == rate_)
            declaredFrames_ = static_cast<std::uint64_t>(stream->duration);
    } else if (format_->duration > 0 && format_->duration != AV_NOPTS_VALUE) {
        const double seconds = static_cast<double>(format_->duration) / AV_TIME_BASE;
        if (seconds < 1e7) expectedFrames_ = static_cast<std::uint64_t>(seconds * rate_);
    }

    WaveFormat decoded = MakePcmFormat(static_cast<std::uint32_t>(rate_), static_cast<std::uint16_t>(channels),
                                       static_cast<std::uint16_t>(BytesOf(width_) * 8));
    if (width_ == Width::kF32) decoded.formatTag = kWaveFormatIeeeFloat;
    std::vector<std::uint8_t> handed(sizeof decoded);
    std::memcpy(handed.data(), &decoded, sizeof decoded);
    // Speakers other than the usual ones for the count travel on, so that a down-mix knows them.
    const std::uint32_t mask = WaveMaskOf(layout_);
    if (channels > 2 && mask != 0 && mask != acm::DefaultChannelMask(channels))
        handed = acm::ExtensibleRecord(decoded, mask);

    try {
        block_.reserve(kBlockBytes + 64 * 1024);
    } catch (const std::bad_alloc&) {
        return ConvertError::kNoMemory;
    }
    bool opened = false;
    output_ = CreateOutputStage(context_, reinterpret_cast<const WaveFormat*>(handed.data()), opened);
    if (!opened) return ConvertError::kOutputFailed;
    if (!AppendFrame()) return ConvertError::kNoMemory;
    return ConvertError::kOk;
}

bool AvFileReader::DecodeNextFrame() {
    tWatchedFormat = format_.get();
    tWatchedCodec = codec_.get();
    for (;;) {
        const int received = avcodec_receive_frame(codec_.get(), frame_.get());
        if (received == 0) {
            if (frame_->nb_samples > 0 && frame_->ch_layout.nb_channels > 0 && frame_->sample_rate > 0) {
                stalled_ = 0;
                return true;
            }
            av_frame_unref(frame_.get());
            continue;
        }
        if (received == AVERROR_EOF) return false;
        if (received != AVERROR(EAGAIN)) {
            MarkLoss();
            if (draining_) return false;
        }
        if (draining_) return false;

        const std::int64_t position = format_->pb ? avio_tell(format_->pb) : 0;
        stalled_ = position == lastPosition_ ? stalled_ + 1 : 0;
        lastPosition_ = position;
        if (stalled_ > kMostStalledPackets) {
            MarkLoss();
            return false;
        }
        const int read = av_read_frame(format_.get(), packet_.get());
        if (read < 0) {
            // A read error, not the end: the source failed part-way.
            if (read != AVERROR_EOF && !(format_->pb && avio_feof(format_->pb))) MarkLoss();
            draining_ = true;
            avcodec_send_packet(codec_.get(), nullptr);
            continue;
        }
        if (packet_->stream_index != stream_) {
            av_packet_unref(packet_.get());
            continue;
        }
        if (av_packet_get_side_data(packet_.get(), AV_PKT_DATA_ENCRYPTION_INFO, nullptr)) {
            av_packet_unref(packet_.get());
            protected_ = true;
            return false;
        }
        const int sent = avcodec_send_packet(codec_.get(), packet_.get());
        av_packet_unref(packet_.get());
        if (sent < 0 && sent != AVERROR(EAGAIN)) MarkLoss();
        CheckLoggedLoss();
    }
}

void AvFileReader::MarkLoss() {
    if (lost_) return;
    lost_ = true;
    lossAtMs_ = rate_ > 0 ? static_cast<std::int64_t>(framesOut_ * 1000 / static_cast<std::uint64_t>(rate_)) : 0;
}

void AvFileReader::CheckLoggedLoss() {
    const bool formatLines = tFormatErrors != formatErrorsBefore_;
    const bool codecLines = tCodecErrors != codecErrorsBefore_;
    formatErrorsBefore_ = tFormatErrors;
    codecErrorsBefore_ = tCodecErrors;
    if (formatLines || (codecLines && !lossyDecoder_)) MarkLoss();
}

bool AvFileReader::MatchesOutput(const AVFrame& frame) const {
    if (frame.sample_rate != rate_ || frame.ch_layout.nb_channels != layout_.nb_channels) return false;
    return frame.ch_layout.order != AV_CHANNEL_ORDER_NATIVE ||
        av_channel_layout_compare(&frame.ch_layout, &layout_) == 0;
}

bool AvFileReader::AppendFrame() {
    const AVFrame& frame = *frame_;
    bool appended = true;
    try {
        if (MatchesOutput(frame)) {
            EndStretch();
            AppendSamples(frame.extended_data, static_cast<AVSampleFormat>(frame.format), frame.nb_samples,
                          layout_.nb_channels, width_, block_);
            framesOut_ += static_cast<std::uint64_t>(frame.nb_samples);
        } else {
            appended = ConvertStretch(&frame);
        }
    } catch (const std::bad_alloc&) {
        appended = false;
    }
    av_frame_unref(frame_.get());
    return appended;
}

// The resampler's output format for the output's width.
AVSampleFormat ResamplerFormat(Width width) {
    switch (width) {
    case Width::kS16: return AV_SAMPLE_FMT_S16;
    case Width::kF32: return AV_SAMPLE_FMT_FLT;
    default: return AV_SAMPLE_FMT_S32;
    }
}

bool AvFileReader::ConvertStretch(const AVFrame* frame) {
    const bool same = !frame ||
        (resampler_ && frame->sample_rate == stretchRate_ && frame->format == stretchFormat_ &&
         av_channel_layout_compare(&frame->ch_layout, &stretchLayout_) == 0);
    if (!same) {
        EndStretch();
        AVChannelLayout from{};
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE) {
            if (av_channel_layout_copy(&from, &frame->ch_layout) < 0) return false;
        } else {
            av_channel_layout_default(&from, frame->ch_layout.nb_channels);
        }
        SwrContext* made = nullptr;
        const int set = swr_alloc_set_opts2(&made, &layout_, ResamplerFormat(width_), rate_, &from,
                                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        resampler_.reset(made);
        av_channel_layout_uninit(&stretchLayout_);
        stretchLayout_ = from;  // takes over what `from` holds
        if (set < 0 || !resampler_ || swr_init(resampler_.get()) < 0) {
            // A format the converter cannot take: the rest is left out, and the row fails.
            resampler_.reset();
            damaged_ = true;
            ended_ = true;
            return true;
        }
        stretchRate_ = frame->sample_rate;
        stretchFormat_ = frame->format;
    }
    if (!resampler_) return true;
    const int room = swr_get_out_samples(resampler_.get(), frame ? frame->nb_samples : 0);
    if (room <= 0) return true;
    const AVSampleFormat outFormat = ResamplerFormat(width_);
    const std::size_t bytes = static_cast<std::size_t>(room) * layout_.nb_channels * av_get_bytes_per_sample(outFormat);
    if (stretchBuffer_.size() < bytes) stretchBuffer_.resize(bytes);
    std::uint8_t* out = stretchBuffer_.data();
    const int made = swr_convert(resampler_.get(), &out, room,
                                 frame ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr,
                                 frame ? frame->nb_samples : 0);
    if (made < 0) {
        damaged_ = true;
        return true;
    }
    const std::uint8_t* planes[1] = {out};
    AppendSamples(planes, outFormat, made, layout_.nb_channels, width_, block_);
    framesOut_ += static_cast<std::uint64_t>(made);
    return true;
}

void AvFileReader::EndStretch() {
    if (!resampler_) return;
    ConvertStretch(nullptr);  // what the resampler still holds
    resampler_.reset();
    stretchRate_ = 0;
    stretchFormat_ = AV_SAMPLE_FMT_NONE;
}

void AvFileReader::Deliver() {
    const std::size_t whole = block_.size() / frameBytes_ * frameBytes_;
    if (whole) output_->Write(block_.data(), static_cast<std::uint32_t>(whole));
    block_.clear();
}

bool AvFileReader::ProcessNextBlock() {
    if (!output_ || ended_) return false;
    while (block_.size() < kBlockBytes && !ended_) {
        if (!DecodeNextFrame()) {
            ended_ = true;
            break;
        }
        if (!AppendFrame()) {
            // No memory for the block: the row cannot be completed.
            damaged_ = true;
            ended_ = true;
        }
    }
    if (ended_) {
        try {
            EndStretch();
        } catch (const std::bad_alloc&) {
            damaged_ = true;
        }
        CheckLoggedLoss();
        if (declaredFrames_ != 0 && framesOut_ < declaredFrames_) MarkLoss();
        // Nothing read is nothing converted; else the output keeps what was read.
        if (damaged_ || protected_ || (lost_ && framesOut_ == 0)) {
            context_.failures.Raise(RowProblem::kReadFailed);
        } else if (lost_) {
            context_.MarkDamage(lossAtMs_);
        }
    }
    Deliver();
    return !ended_;
}

void AvFileReader::GetProgress(std::uint32_t progress[2]) {
    progress[0] = kProgressScale;
    double done = 0;
    if (expectedFrames_ != 0) {
        done = static_cast<double>(framesOut_) / static_cast<double>(expectedFrames_);
    } else if (fileSize_ > 0 && format_ && format_->pb) {
        done = static_cast<double>(avio_tell(format_->pb)) / static_cast<double>(fileSize_);
    }
    progress[1] = static_cast<std::uint32_t>(std::clamp(done, 0.0, 1.0) * kProgressScale);
}

}  // namespace

std::unique_ptr<Reader> CreateAvFileReader(const std::string& sourcePath, ConversionContext& context,
                                           ConvertError& code) {
    return std::make_unique<AvFileReader>(sourcePath, context, code);
}

}  // namespace kestrov
