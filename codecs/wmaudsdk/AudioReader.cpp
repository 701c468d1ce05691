// The reader: an ASF file demuxed and decoded by FFmpeg on a delivery
// thread of the reader's own, its audio handed to the callback as 16-bit
// interleaved PCM.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "codecs/wmaudsdk/AsfHeader.h"
#include "codecs/wmaudsdk/Counted.h"
#include "codecs/wmaudsdk/FileIo.h"
#include "codecs/wmaudsdk/LibraryLog.h"
#include "codecs/wmaudsdk/wmaudsdk.h"
#include "support/ByteCursor.h"

namespace kestrov::wma {

namespace {

// Failed frames in a row after which the decoder's output for a packet is given up.
constexpr int kMostDamagedFrames = 64;
// The start of the data object, after the header object: GUID, 64-bit size,
// file id, 64-bit packet count.
constexpr std::size_t kDataObjectHead = 48;
constexpr std::uint8_t kDataObject[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                          0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};

// Loops because pread may return fewer bytes than asked; an interrupted call is repeated, while
// end of file or an error gives false. The explicit offset leaves the descriptor's own position
// unmoved.
bool ReadExactly(int descriptor, std::uint8_t* buffer, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(descriptor, buffer + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The header object of the file, parsed; invalid when it is not ASF or is
// cut short. asf: whether the file starts with an ASF header object at all.
AsfHeaderInfo ReadAsfHeader(int descriptor, bool& asf) {
    std::uint8_t prefix[kAsfHeaderPrefixSize];
    asf = false;
    if (!ReadExactly(descriptor, prefix, sizeof prefix, 0)) return {};
    const std::uint64_t size = AsfHeaderSize(prefix, sizeof prefix);
    asf = size != 0;
    if (size == 0 || size > kAsfHeaderLimit) return {};
    std::vector<std::uint8_t> header(static_cast<std::size_t>(size));
    if (!ReadExactly(descriptor, header.data(), header.size(), 0)) return {};
    return ParseAsfHeader(header.data(), header.size());
}

// What the data object after the header says of itself.
struct DataObjectFacts {
    bool cutShort = false;      // it reaches past the file's end
    std::uint64_t packets = 0;  // the packets it counts; 0 when left open (a file written as a stream)
};

DataObjectFacts ReadDataObject(int descriptor, std::uint64_t headerSize) {
    std::uint8_t head[kDataObjectHead];
    DataObjectFacts facts;
    struct stat file {};
    if (::fstat(descriptor, &file) != 0 || !ReadExactly(descriptor, head, sizeof head, static_cast<off_t>(headerSize)))
        return facts;
    ByteCursor at(head, sizeof head);
    if (!at.NextIs(std::string_view(reinterpret_cast<const char*>(kDataObject), sizeof kDataObject))) return facts;
    at.Skip(sizeof kDataObject);
    const std::uint64_t size = at.Le64();
    at.Skip(16);
    facts.packets = at.Le64();
    const auto length = static_cast<std::uint64_t>(file.st_size);
    facts.cutShort = size != 0 && headerSize <= length && size <= UINT64_MAX - headerSize && headerSize + size > length;
    return facts;
}

// The derived fields follow from rate and channels: 44100 Hz stereo gives a blockAlign of 4 and
// 176400 bytes per second. Fields not set here stay zero.
WaveFormatRecord Pcm16Format(std::uint32_t rate, std::uint16_t channels) {
    WaveFormatRecord f{};
    f.formatTag = 1;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = 16;
    f.blockAlign = static_cast<std::uint16_t>(channels * 2);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

// Stops at the end of name or at the first difference, so the names match only if both stand at
// their terminator: "Dur" stops at its end against 'a' and is refused.
bool IsName(const char16_t* name, const char16_t* wanted) {
    for (; *name != u'\0' && *name == *wanted; ++name, ++wanted) {
    }
    return *name == *wanted;
}

class AudioReader final : public Counted<AudioReader, IWMAudioReader> {
public:
    static Result Create(const char* path, IWMAudioReadCallback* callback, AudioReader*& created);

    Result GetAttributeByName(const char16_t* name, AttributeType* type, std::uint8_t* value,
                              std::uint16_t* length) override;
    Result GetOutputFormat(WaveFormatRecord* format, std::uint32_t size) override;
    Result Start() override;
    Result Stop() override;

private:
    // Chosen while opening. The last two are not failures of Open: the reader is created and Start
    // succeeds, and Deliver reports the reason as a status.
    enum class Mode { kDecode, kProtected, kMissingCodec };

    // The reference taken here is given back in the destructor, also when Open fails.
    explicit AudioReader(IWMAudioReadCallback* callback) : callback_(callback) { callback_->AddRef(); }
    friend class Counted<AudioReader, IWMAudioReader>;  // deletes it at the last Release
    ~AudioReader();

    Result Open(const char* path);
    Result OpenDecoder();
    void Deliver();
    // Each returns false when the delivery is to end (stop, or a failure reported).
    bool DecodeAvailable();
    bool DeliverFrame(const AVFrame* frame);
    bool ConfigureResampler(const AVFrame* frame);
    bool Stopping() const { return stopRequested_.load(std::memory_order_acquire); }
    void Report(Status status, Result result = kOk) {
        if (!Stopping()) callback_->StatusCallback(status, result, nullptr);
    }
    // Audio lost at what has been delivered so far: said once.
    void ReportDamage() {
        if (damageReported_ || Stopping()) return;
        damageReported_ = true;
        const auto at = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(framesDelivered_ * 1000 / output_.samplesPerSec, UINT32_MAX));
        callback_->StatusCallback(kStatusDamaged, kOk, &at);
    }
    // A gap before this packet of the stream: packets the demuxer stepped over.
    bool FollowsAGap(const AVPacket& packet);

    IWMAudioReadCallback* callback_;
    Mode mode_ = Mode::kDecode;
    // Fixed by the time Open succeeds. Later frames are converted to it even if the decoder
    // changes its rate, layout or sample format midway.
    WaveFormatRecord output_{};
    std::uint32_t durationMs_ = 0;

    // Owns the I/O context that format_ reads through, so it must outlive format_.
    std::unique_ptr<FileIo> io_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int streamIndex_ = -1;

    SwrContext* resampler_ = nullptr;
    AVChannelLayout resamplerInLayout_{};
    int resamplerInFormat_ = -1;
    int resamplerInRate_ = 0;
    std::vector<std::uint8_t> pcm_;
    std::uint64_t framesDelivered_ = 0;
    std::int64_t expectedPts_ = AV_NOPTS_VALUE;  // where the stream's next packet starts
    DataObjectFacts data_;                       // as the data object describes itself
    std::uint64_t streamPackets_ = 0;            // the stream's packets read
    bool damageReported_ = false;

    // Guards started_ and delivery_. The stop flag is atomic instead, so that the delivery thread
    // can test it without the lock.
    std::mutex control_;
    // Neither this nor stopRequested_ is ever set back, so a reader delivers its file at most
    // once.
    bool started_ = false;
    std::atomic<bool> stopRequested_{false};
    std::thread delivery_;
};

Result AudioReader::Create(const char* path, IWMAudioReadCallback* callback, AudioReader*& created) {
    created = nullptr;
    QuietLibraryLog();
    auto* reader = new (std::nothrow) AudioReader(callback);
    if (!reader) return kOutOfMemory;
    const Result result = reader->Open(path);
    if (Failed(result)) {
        reader->Release();
        return result;
    }
    created = reader;
    return kOk;
}

Result AudioReader::Open(const char* path) {
    Result result = kOk;
    io_ = FileIo::OpenForReading(path, result);
    if (!io_) return result;

    bool asf = false;
    const AsfHeaderInfo header = ReadAsfHeader(io_->Descriptor(), asf);
    if (!header.valid) return asf ? kFileCorrupt : kInvalidFormat;
    durationMs_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(header.durationMs, UINT32_MAX));

    if (header.isProtected) {
        // Nothing of the file is decoded; the format is what the header describes.
        mode_ = Mode::kProtected;
        const WaveFormatRecord* described = header.audioStreams.empty() ? nullptr : &header.audioStreams[0].format;
        output_ = described && described->channels > 0 && described->samplesPerSec > 0
            ? Pcm16Format(described->samplesPerSec, described->channels)
            : Pcm16Format(44100, 2);
        return kOk;
    }

    if (lseek(io_->Descriptor(), 0, SEEK_SET) != 0) return kFail;
    format_ = avformat_alloc_context();
    if (!format_) return kOutOfMemory;
    format_->pb = io_->Context();
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&format_, nullptr, av_find_input_format("asf"), nullptr) < 0) {
        return kFileCorrupt;  // the demuxer freed format_ and set it to null
    }
    // Not one stream of a kind ASF knows: the stream descriptions are broken.
    if (format_->nb_streams == 0) return kFileCorrupt;
    streamIndex_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (streamIndex_ < 0) return kInvalidFormat;  // no audio at all
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        if (static_cast<int>(i) != streamIndex_) format_->streams[i]->discard = AVDISCARD_ALL;
    }
    if (durationMs_ == 0 && format_->duration > 0) {
        durationMs_ = static_cast<std::uint32_t>(
            std::min<std::int64_t>(av_rescale(format_->duration, 1000, AV_TIME_BASE), UINT32_MAX));
    }
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!packet_ || !frame_) return kOutOfMemory;
    data_ = ReadDataObject(io_->Descriptor(), header.headerSize);
    return OpenDecoder();
}

Result AudioReader::OpenDecoder() {
    const AVCodecParameters* parameters = format_->streams[streamIndex_]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    int channels = parameters->ch_layout.nb_channels;
    int rate = parameters->sample_rate;
    if (!codec) {
        // The stream is there but nothing here decodes it: the delivery says so.
        mode_ = Mode::kMissingCodec;
        if (channels <= 0 || channels > 64 || rate <= 0) {
            channels = 2;
            rate = 44100;
        }
    } else {
        decoder_ = avcodec_alloc_context3(codec);
        if (!decoder_) return kOutOfMemory;
        // Damage is skipped and reported by status: not worth a line on stderr.
        decoder_->log_level_offset = AV_LOG_DEBUG - AV_LOG_ERROR;
        // A stream description its own decoder refuses (a rate, a channel
        // count or codec data its kind cannot have) is a broken header.
        if (avcodec_parameters_to_context(decoder_, parameters) < 0 || avcodec_open2(decoder_, codec, nullptr) < 0)
            return kFileCorrupt;
        channels = decoder_->ch_layout.nb_channels;
        rate = decoder_->sample_rate;
        if (channels <= 0 || rate <= 0 || channels > 64) return kFileCorrupt;
    }
    output_ = Pcm16Format(static_cast<std::uint32_t>(rate), static_cast<std::uint16_t>(channels));
    return kOk;
}

// The order matters: Stop comes first because the delivery thread uses everything freed below,
// format_ is closed before the io_ it reads through, and the callback goes last.
AudioReader::~AudioReader() {
    Stop();
    swr_free(&resampler_);
    av_channel_layout_uninit(&resamplerInLayout_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&decoder_);
    avformat_close_input(&format_);
    io_.reset();
    callback_->Release();
}

// Answers to "Duration" alone, as four bytes of milliseconds. A null value asks just for the
// length; a buffer that is too small gets the needed length with kBufferTooSmall. In both cases
// type is filled in already.
Result AudioReader::GetAttributeByName(const char16_t* name, AttributeType* type, std::uint8_t* value,
                                       std::uint16_t* length) {
    if (!name || !length) return kInvalidArgument;
    if (!IsName(name, u"Duration")) return kNotFound;
    if (type) *type = kAttributeDword;
    constexpr std::uint16_t kSize = sizeof(std::uint32_t);
    if (!value) {
        *length = kSize;
        return kOk;
    }
    if (*length < kSize) {
        *length = kSize;
        return kBufferTooSmall;
    }
    // Copied bytewise, since value need not be aligned for a 32-bit integer.
    std::memcpy(value, &durationMs_, kSize);
    *length = kSize;
    return kOk;
}

Result AudioReader::GetOutputFormat(WaveFormatRecord* format, std::uint32_t size) {
    if (!format) return kInvalidArgument;
    if (size < sizeof(WaveFormatRecord)) return kBufferTooSmall;
    std::memcpy(format, &output_, sizeof output_);
    return kOk;
}

// started_ is set before the thread is made and stays set if that fails, so a second call gives
// kWrongState in either case.
Result AudioReader::Start() {
    std::lock_guard<std::mutex> lock(control_);
    if (started_) return kWrongState;
    started_ = true;
    // The std::thread constructor reports failure by throwing; the exception is turned into a
    // result so that it does not leave the interface.
    try {
        delivery_ = std::thread([this] { Deliver(); });
    } catch (...) {
        return kOutOfMemory;
    }
    return kOk;
}

// The flag is set before the lock is taken, so the delivery starts winding down at once. Called
// from a callback, this skips the join, as a thread cannot join itself, and returns while Deliver
// is still running; from another thread it waits until Deliver has returned.
Result AudioReader::Stop() {
    stopRequested_.store(true, std::memory_order_release);
    std::lock_guard<std::mutex> lock(control_);
    if (delivery_.joinable() && delivery_.get_id() != std::this_thread::get_id()) delivery_.join();
    return kOk;
}

void AudioReader::Deliver() {
    Report(kStatusStarted);
    if (mode_ == Mode::kProtected) return Report(kStatusNoRights);
    if (mode_ == Mode::kMissingCodec) return Report(kStatusMissingCodec);

    while (!Stopping()) {
        const int read = av_read_frame(format_, packet_);
        if (read < 0) {
            // The end, or a file cut short: what is in the decoder comes out first.
            avcodec_send_packet(decoder_, nullptr);
            if (!DecodeAvailable()) return;
            if (read == AVERROR_EOF && !io_->HasFailed()) {
                // Packets counted but not one of them found: what tells how
                // to read them (the file properties) is broken.
                if (streamPackets_ == 0 && data_.packets > 0) return Report(kStatusError, kFileCorrupt);
                if (data_.cutShort) ReportDamage();
                return Report(kStatusEndOfFile);
            }
            return Report(kStatusError, kFail);
        }
        if (packet_->stream_index == streamIndex_) {
            ++streamPackets_;
            if (FollowsAGap(*packet_)) ReportDamage();
            const int sent = avcodec_send_packet(decoder_, packet_);
            av_packet_unref(packet_);
            // A damaged packet is skipped, as players do, whatever error the
            // decoder gives for it (wmav2 answers some with a bare -1); the
            // audio it held is lost.
            if (sent == AVERROR(ENOMEM)) return Report(kStatusError, kFail);
            if (sent < 0 && sent != AVERROR(EAGAIN)) ReportDamage();
            if (!DecodeAvailable()) return;
        } else {
            av_packet_unref(packet_);
        }
    }
}

bool AudioReader::DecodeAvailable() {
    int damaged = 0;
    for (;;) {
        const int received = avcodec_receive_frame(decoder_, frame_);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return !Stopping();
        // A damaged frame is skipped; a decoder that only fails gives up the packet.
        if (received < 0 && received != AVERROR(ENOMEM)) {
            ReportDamage();
            if (++damaged >= kMostDamagedFrames) return !Stopping();
            continue;
        }
        if (received < 0) {
            Report(kStatusError, kFail);
            return false;
        }
        const bool going = DeliverFrame(frame_);
        av_frame_unref(frame_);
        if (!going) return false;
    }
}

bool AudioReader::FollowsAGap(const AVPacket& packet) {
    // ASF times are 32-bit milliseconds; a damaged stamp beyond that says nothing of gaps.
    constexpr std::int64_t kMostTime = std::int64_t{1} << 40;
    const bool timed = packet.pts != AV_NOPTS_VALUE && packet.pts > -kMostTime && packet.pts < kMostTime &&
        packet.duration > 0 && packet.duration < kMostTime;
    const std::int64_t expected = expectedPts_;
    expectedPts_ = timed ? packet.pts + packet.duration : AV_NOPTS_VALUE;
    // Times are whole milliseconds, each packet's rounded: more than half a
    // packet's length is a packet that went missing.
    return timed && expected != AV_NOPTS_VALUE && packet.pts - expected > packet.duration / 2;
}

bool AudioReader::ConfigureResampler(const AVFrame* frame) {
    AVChannelLayout in{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels == 0) {
        av_channel_layout_default(&in,
                                  frame->ch_layout.nb_channels > 0 ? frame->ch_layout.nb_channels : output_.channels);
    } else if (av_channel_layout_copy(&in, &frame->ch_layout) < 0) {
        return false;
    }
    if (resampler_ && resamplerInFormat_ == frame->format && resamplerInRate_ == frame->sample_rate &&
        av_channel_layout_compare(&in, &resamplerInLayout_) == 0) {
        av_channel_layout_uninit(&in);
        return true;
    }
    // The same channels come out in the order they have; another count is remixed.
    AVChannelLayout out{};
    if (in.nb_channels == output_.channels) {
        av_channel_layout_copy(&out, &in);
    } else {
        av_channel_layout_default(&out, output_.channels);
    }
    swr_free(&resampler_);
    const int made =
        swr_alloc_set_opts2(&resampler_, &out, AV_SAMPLE_FMT_S16, static_cast<int>(output_.samplesPerSec), &in,
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&out);
    av_channel_layout_uninit(&resamplerInLayout_);
    resamplerInLayout_ = in;
    resamplerInFormat_ = frame->format;
    resamplerInRate_ = frame->sample_rate;
    if (made < 0 || swr_init(resampler_) < 0) {
        swr_free(&resampler_);
        return false;
    }
    return true;
}

bool AudioReader::DeliverFrame(const AVFrame* frame) {
    if (frame->nb_samples <= 0 || Stopping()) return !Stopping();
    if (!ConfigureResampler(frame)) {
        Report(kStatusError, kFail);
        return false;
    }
    const int room = swr_get_out_samples(resampler_, frame->nb_samples);
    if (room <= 0) return true;
    pcm_.resize(static_cast<std::size_t>(room) * output_.blockAlign);
    std::uint8_t* out = pcm_.data();
    const int made =
        swr_convert(resampler_, &out, room, const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
    if (made < 0) {
        Report(kStatusError, kFail);
        return false;
    }
    if (made == 0 || Stopping()) return !Stopping();
    const auto time = static_cast<std::uint32_t>(framesDelivered_ * 1000 / output_.samplesPerSec);
    framesDelivered_ += static_cast<std::uint64_t>(made);
    callback_->SampleCallback(pcm_.data(), static_cast<std::uint32_t>(made) * output_.blockAlign, time);
    return !Stopping();
}

}  // namespace

// Once reader is known to be non-null it is cleared before the other checks, so a failed call
// leaves null there.
extern "C" WMAUDSDK_EXPORT Result WMAudioCreateReader(const PathChar* path, IWMAudioReadCallback* callback,
                                                      IWMAudioReader** reader, void* reserved) {
    (void)reserved;
    if (!reader) return kInvalidArgument;
    *reader = nullptr;
    if (!path || !callback) return kInvalidArgument;
    // Create sets this only on success, so it can be stored without looking at the result.
    AudioReader* created = nullptr;
    const Result result = AudioReader::Create(path, callback, created);
    *reader = created;
    return result;
}

}  // namespace kestrov::wma
