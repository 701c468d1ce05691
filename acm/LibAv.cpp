/*
 * Moves samples between libavcodec frames and interleaved PCM. AppendFrameAsPcm reads a decoded
 * frame through FrameReader, which evens out planar and packed storage, and writes into space
 * grown at the end of the FIFO; 16-bit to 16-bit is copied, other pairs pass through float.
 * CopyS16IntoFrame goes the opposite way and fills a frame from 16-bit samples.
 */
#include "acm/LibAv.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/samplefmt.h>
}

namespace kestrov::acm {

void QuietCodecLog() {
    // The log level is global to the process, so setting it once serves every codec, whichever
    // thread comes first.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}
namespace {

bool IsPacked(const PcmLayout& layout) {
    // Two 16-bit channels are packed at a block align of 4; at 6, each frame ends in 2 bytes of
    // padding.
    return layout.blockAlign == layout.channels * layout.bytesPerSample;
}

// One sample of a frame, as float in [-1, 1].
class FrameReader {
public:
    // format_ is the packed twin of the frame's format, so S16P is handled as S16 and only planar_
    // keeps the difference. bytes_ is computed from format_, so format_ must stay declared before
    // it. The frame is held by reference and must outlive the reader.
    explicit FrameReader(const AVFrame& frame)
        : frame_(frame), format_(av_get_packed_sample_fmt(static_cast<AVSampleFormat>(frame.format))),
          planar_(av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame.format)) != 0),
          channels_(frame.ch_layout.nb_channels), bytes_(av_get_bytes_per_sample(format_)) {}

    bool Readable() const {
        return channels_ > 0 &&
            (format_ == AV_SAMPLE_FMT_U8 || format_ == AV_SAMPLE_FMT_S16 || format_ == AV_SAMPLE_FMT_S32 ||
             format_ == AV_SAMPLE_FMT_FLT || format_ == AV_SAMPLE_FMT_DBL);
    }
    bool IsS16() const { return format_ == AV_SAMPLE_FMT_S16; }
    int Channels() const { return channels_; }

    // For 16-bit stereo, channel 1 at index 3 lies at byte (3 * 2 + 1) * 2 = 14 when packed, and
    // at byte 6 of plane 1 when planar. A mono frame serves channel 0 for each channel asked for.
    const std::uint8_t* At(int channel, int index) const {
        if (channel >= channels_) channel = channels_ - 1;
        if (planar_) return frame_.extended_data[channel] + static_cast<std::ptrdiff_t>(index) * bytes_;
        return frame_.extended_data[0] + (static_cast<std::ptrdiff_t>(index) * channels_ + channel) * bytes_;
    }

    std::int16_t S16(int channel, int index) const {
        std::int16_t v;
        std::memcpy(&v, At(channel, index), sizeof v);
        return v;
    }

    float Float(int channel, int index) const {
        const std::uint8_t* p = At(channel, index);
        switch (format_) {
        // Unsigned 8-bit has its silence at 128: 0 becomes -1, 128 becomes 0 and 255 about 0.992.
        case AV_SAMPLE_FMT_U8: return static_cast<float>(static_cast<int>(*p) - 128) / 128.0f;
        case AV_SAMPLE_FMT_S16: return static_cast<float>(S16(channel, index)) / 32768.0f;
        case AV_SAMPLE_FMT_S32: {
            std::int32_t v;
            std::memcpy(&v, p, sizeof v);
            return static_cast<float>(static_cast<double>(v) / 2147483648.0);
        }
        case AV_SAMPLE_FMT_FLT: {
            float v;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        case AV_SAMPLE_FMT_DBL: {
            double v;
            std::memcpy(&v, p, sizeof v);
            return static_cast<float>(v);
        }
        default: return 0.0f;
        }
    }

private:
    const AVFrame& frame_;
    const AVSampleFormat format_;
    const bool planar_;
    const int channels_;
    const int bytes_;
};

}  // namespace

bool AppendFrameAsPcm(const AVFrame& frame, const PcmLayout& layout, HeldOutput& out) {
    const FrameReader reader(frame);
    if (!reader.Readable()) return false;
    const int frames = frame.nb_samples;
    if (frames <= 0) return true;
    const std::size_t count = static_cast<std::size_t>(frames);
    const int channels = layout.channels;
    // Grown only after the format check, so a refused frame leaves the FIFO untouched. The pointer
    // holds only until the FIFO next changes.
    std::uint8_t* target = out.Grow(count * layout.blockAlign);

    if (layout.type == SampleType::S16 && reader.IsS16()) {
        // 16 bits on both sides: copied, so decoding stays bit-exact.
        if (!IsPacked(layout)) std::memset(target, 0, count * layout.blockAlign);
        for (int i = 0; i < frames; ++i) {
            std::uint8_t* f = target + static_cast<std::size_t>(i) * layout.blockAlign;
            for (int c = 0; c < channels; ++c) {
                const auto v = static_cast<std::uint16_t>(reader.S16(c, i));
                // Low byte first whatever the host's byte order: 0x1234 is stored as 0x34, 0x12.
                f[2 * c] = static_cast<std::uint8_t>(v);
                f[2 * c + 1] = static_cast<std::uint8_t>(v >> 8);
            }
        }
        return true;
    }

    std::vector<float> samples(count * static_cast<std::size_t>(channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) samples[static_cast<std::size_t>(i) * channels + c] = reader.Float(c, i);
    if (IsPacked(layout)) {
        FromFloat(samples.data(), samples.size(), layout.type, target);
        return true;
    }
    // Padding after each frame's samples is handed out as zeros, and converting frame by frame
    // steps over it.
    std::memset(target, 0, count * layout.blockAlign);
    for (std::size_t i = 0; i < count; ++i)
        FromFloat(samples.data() + i * channels, static_cast<std::size_t>(channels), layout.type,
                  target + i * layout.blockAlign);
    return true;
}

// The samples in `in` must have the frame's channel count, and offset + frames must fit the
// frame's allocated length; neither is checked here.
bool CopyS16IntoFrame(const std::int16_t* in, std::size_t frames, int offset, AVFrame& frame) {
    const int channels = frame.ch_layout.nb_channels;
    const auto start = static_cast<std::size_t>(offset);
    if (frame.format == AV_SAMPLE_FMT_S16) {
        std::memcpy(reinterpret_cast<std::int16_t*>(frame.data[0]) + start * channels, in,
                    frames * channels * sizeof(std::int16_t));
        return true;
    }
    if (frame.format == AV_SAMPLE_FMT_S16P) {
        for (int c = 0; c < channels; ++c) {
            // An offset of 100 starts at sample 100 of each plane, whereas the packed stereo case
            // above starts at sample 200 of its single buffer.
            auto* plane = reinterpret_cast<std::int16_t*>(frame.extended_data[c]) + start;
            for (std::size_t i = 0; i < frames; ++i) plane[i] = in[i * channels + c];
        }
        return true;
    }
    return false;
}

}  // namespace kestrov::acm
