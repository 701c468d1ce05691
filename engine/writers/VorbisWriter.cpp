// The Ogg Vorbis writer: the reader's PCM as float, at its own rate where
// the encoder has a setup for it (else 44.1 kHz for rates of its family,
// 48 kHz for the others), encoded by
// libvorbisenc at the chosen quality and put into Ogg pages by libogg. The
// last page's granule position is the exact count of samples, so that
// decoders end where the source ends. Channels go by speaker name in the
// Vorbis order for their count (3: L C R; 5.1: FL C FR BL BR LFE; 7.1: FL C
// FR SL SR BL BR LFE); 9 to 255 channels go in the WAVE order, their
// speakers named by a WAVEFORMATEXTENSIBLE_CHANNEL_MASK comment.
#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "engine/pipeline/TargetPcm.h"
#include "engine/writers/VorbisWriter.h"
#include "support/SFile.h"

namespace kestrov {

namespace {

// A rate the encoder has no setup for goes to the nearer family of rates.
std::uint32_t FallbackRate(std::uint32_t rate) {
    return rate % 11025 == 0 ? 44100 : 48000;
}

class VorbisWriter : public Writer {
public:
    VorbisWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened);
    ~VorbisWriter() override;
    VorbisWriter(const VorbisWriter&) = delete;
    VorbisWriter& operator=(const VorbisWriter&) = delete;

    bool Write(const std::uint8_t* data, std::uint32_t length) override;
    bool Finish() override;

private:
    bool Encode(const std::uint8_t* pcm, std::uint32_t frames);
    // Encodes what the analysis holds and writes every full page (all pages when flush).
    bool Drain(bool flush);
    void WritePage(const ogg_page& page);

    ConversionContext& context_;
    std::unique_ptr<SFile> file_;
    std::unique_ptr<TargetPcm> pcm_;
    vorbis_info info_{};
    vorbis_comment comment_{};
    vorbis_dsp_state dsp_{};
    vorbis_block block_{};
    ogg_stream_state stream_{};
    bool infoReady_ = false;
    bool dspReady_ = false;
    bool streamReady_ = false;
    bool failed_ = false;
    std::uint16_t channels_ = 0;
};

VorbisWriter::VorbisWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened)
    : context_(context) {
    opened = false;
    const ChannelPlan plan = PlanChannels(inputFormat, OggChannels());
    channels_ = plan.channels;

    const float quality = static_cast<float>(std::clamp(context.settings.vorbisQuality, -1, 10)) / 10.0f;
    vorbis_info_init(&info_);
    infoReady_ = true;
    std::uint32_t rate = inputFormat->samplesPerSec;
    if (vorbis_encode_init_vbr(&info_, channels_, static_cast<long>(rate), quality) != 0) {
        vorbis_info_clear(&info_);
        vorbis_info_init(&info_);
        rate = FallbackRate(rate);
        if (vorbis_encode_init_vbr(&info_, channels_, static_cast<long>(rate), quality) != 0) return;
    }
    WaveFormat target = MakePcmFormat(rate, channels_, 32);
    target.formatTag = kWaveFormatIeeeFloat;
    bool failed = false;
    pcm_ = std::make_unique<TargetPcm>(inputFormat, target, plan, failed);
    if (failed) return;

    file_ = std::make_unique<SFile>(context.outputPath, SFile::kWrite, SFile::kCreateAlways, false);
    if (!file_->IsOpen()) return;

    vorbis_comment_init(&comment_);
    if (channels_ > kMostNamedChannels && plan.mask != 0) {
        char mask[16];
        std::snprintf(mask, sizeof mask, "0x%05X", plan.mask);
        vorbis_comment_add_tag(&comment_, "WAVEFORMATEXTENSIBLE_CHANNEL_MASK", mask);
    }
    if (vorbis_analysis_init(&dsp_, &info_) != 0) return;
    dspReady_ = true;
    vorbis_block_init(&dsp_, &block_);
    std::random_device random;
    ogg_stream_init(&stream_, static_cast<int>(random() & 0x7FFFFFFF));
    streamReady_ = true;

    // The three headers, alone on the first pages.
    ogg_packet identification, comments, codebooks;
    vorbis_analysis_headerout(&dsp_, &comment_, &identification, &comments, &codebooks);
    ogg_stream_packetin(&stream_, &identification);
    ogg_stream_packetin(&stream_, &comments);
    ogg_stream_packetin(&stream_, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&stream_, &page) != 0) WritePage(page);
    opened = true;  // a failed write of the headers fails the row as a write
}

VorbisWriter::~VorbisWriter() {
    if (streamReady_) ogg_stream_clear(&stream_);
    if (dspReady_) {
        vorbis_block_clear(&block_);
        vorbis_dsp_clear(&dsp_);
    }
    vorbis_comment_clear(&comment_);
    if (infoReady_) vorbis_info_clear(&info_);
}

void VorbisWriter::WritePage(const ogg_page& page) {
    if (!file_->Write(page.header, static_cast<std::uint32_t>(page.header_len), kSeekCurrent) ||
        !file_->Write(page.body, static_cast<std::uint32_t>(page.body_len), kSeekCurrent))
        context_.failures.RaiseWriteFailure(file_->WriteError());
}

bool VorbisWriter::Drain(bool flush) {
    while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
        if (vorbis_analysis(&block_, nullptr) != 0 || vorbis_bitrate_addblock(&block_) != 0) return false;
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&dsp_, &packet) == 1) {
            ogg_stream_packetin(&stream_, &packet);
            ogg_page page;
            while (ogg_stream_pageout(&stream_, &page) != 0) WritePage(page);
        }
    }
    ogg_page page;
    while (flush && ogg_stream_flush(&stream_, &page) != 0) WritePage(page);
    return true;
}

bool VorbisWriter::Encode(const std::uint8_t* pcm, std::uint32_t frames) {
    const float* samples = reinterpret_cast<const float*>(pcm);
    // In pieces of a few blocks, so that the analysis buffer stays small and in cache.
    constexpr std::uint32_t kPieceFrames = 1024;
    for (std::uint32_t done = 0; done < frames;) {
        const std::uint32_t n = std::min(kPieceFrames, frames - done);
        float** buffer = vorbis_analysis_buffer(&dsp_, static_cast<int>(n));
        for (std::uint16_t slot = 0; slot < channels_; ++slot) {
            float* out = buffer[slot];
            const float* in = samples + std::size_t{done} * channels_ + slot;
            for (std::uint32_t i = 0; i < n; ++i) out[i] = in[std::size_t{i} * channels_];
        }
        done += n;
        if (vorbis_analysis_wrote(&dsp_, static_cast<int>(n)) != 0 || !Drain(false)) {
            failed_ = true;
            return false;
        }
    }
    return true;
}

bool VorbisWriter::Write(const std::uint8_t* data, std::uint32_t length) {
    if (!streamReady_ || failed_) return false;
    return pcm_->Convert(data, length,
                         [this](const std::uint8_t* pcm, std::uint32_t frames) { return Encode(pcm, frames); });
}

bool VorbisWriter::Finish() {
    bool ok = streamReady_ && !failed_;
    if (ok) {
        if (!pcm_->Finish([this](const std::uint8_t* pcm, std::uint32_t frames) { return Encode(pcm, frames); }))
            ok = false;
        // The end of the stream: the last packet carries the final granule position.
        if (vorbis_analysis_wrote(&dsp_, 0) != 0 || !Drain(true)) ok = false;
    }
    pcm_.reset();
    file_.reset();
    return ok && !context_.failures.Has(RowProblem::kWriteFailed);
}

}  // namespace

std::unique_ptr<Writer> CreateVorbisWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened) {
    return std::make_unique<VorbisWriter>(context, inputFormat, opened);
}

}  // namespace kestrov
