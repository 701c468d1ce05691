// The Opus writer: the reader's PCM as float at its own rate, encoded by
// libopusenc at the chosen bitrate, in unconstrained VBR unless the settings
// ask for constrained VBR or CBR. The library resamples to Opus's
// 48 kHz, writes the pre-skip into the header and ends the last page's
// granule position where the source ends. One or two channels use mapping
// family 0; three to eight use family 1, by speaker name in the Vorbis order;
// 9 to 255 use family 255 in the WAVE order, their speakers named by a
// WAVEFORMATEXTENSIBLE_CHANNEL_MASK comment.
#include <opus/opusenc.h>

#include <algorithm>
#include <cstdio>

#include "engine/pipeline/TargetPcm.h"
#include "engine/writers/OpusWriter.h"
#include "support/SFile.h"

namespace kestrov {

namespace {

class OpusWriter : public Writer {
public:
    OpusWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened);
    ~OpusWriter() override;
    OpusWriter(const OpusWriter&) = delete;
    OpusWriter& operator=(const OpusWriter&) = delete;

    bool Write(const std::uint8_t* data, std::uint32_t length) override;
    bool Finish() override;

private:
    static int OnWrite(void* self, const unsigned char* data, opus_int32 length);
    static int OnClose(void*) { return 0; }
    bool Encode(const std::uint8_t* pcm, std::uint32_t frames);

    ConversionContext& context_;
    std::unique_ptr<SFile> file_;
    std::unique_ptr<TargetPcm> pcm_;
    OggOpusComments* comments_ = nullptr;
    OggOpusEnc* encoder_ = nullptr;
    bool failed_ = false;
    bool encoded_ = false;  // some audio went to the encoder
    std::uint16_t channels_ = 0;
};

// Mapping family 0 for mono and stereo, 1 for the Vorbis layouts, 255 past them.
int MappingFamily(std::uint16_t channels) {
    if (channels <= 2) return 0;
    return channels <= kMostNamedChannels ? 1 : 255;
}

OpusWriter::OpusWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened) : context_(context) {
    opened = false;
    const ChannelPlan plan = PlanChannels(inputFormat, OggChannels());
    channels_ = plan.channels;
    WaveFormat target = MakePcmFormat(inputFormat->samplesPerSec, channels_, 32);
    target.formatTag = kWaveFormatIeeeFloat;
    bool failed = false;
    pcm_ = std::make_unique<TargetPcm>(inputFormat, target, plan, failed);
    if (failed) return;

    file_ = std::make_unique<SFile>(context.outputPath, SFile::kWrite, SFile::kCreateAlways, false);
    if (!file_->IsOpen()) return;
    comments_ = ope_comments_create();
    if (!comments_) return;
    if (channels_ > kMostNamedChannels && plan.mask != 0) {
        char mask[16];
        std::snprintf(mask, sizeof mask, "0x%05X", plan.mask);
        if (ope_comments_add(comments_, "WAVEFORMATEXTENSIBLE_CHANNEL_MASK", mask) != OPE_OK) return;
    }
    const OpusEncCallbacks callbacks{OnWrite, OnClose};
    int error = OPE_OK;
    encoder_ = ope_encoder_create_callbacks(&callbacks, this, comments_, static_cast<opus_int32>(target.samplesPerSec),
                                            channels_, MappingFamily(channels_), &error);
    if (!encoder_ || error != OPE_OK) return;
    const opus_int32 bitrate =
        static_cast<opus_int32>(std::clamp<std::uint32_t>(context.settings.opusBitrate, 6, 510) * 1000);
    const OpusMode mode = context.settings.opusMode;
    if (ope_encoder_ctl(encoder_, OPUS_SET_BITRATE(bitrate)) != OPE_OK ||
        ope_encoder_ctl(encoder_, OPUS_SET_VBR(mode == OpusMode::kCbr ? 0 : 1)) != OPE_OK ||
        (mode != OpusMode::kCbr &&
         ope_encoder_ctl(encoder_, OPUS_SET_VBR_CONSTRAINT(mode == OpusMode::kConstrainedVbr ? 1 : 0)) != OPE_OK))
        return;
    opened = true;
}

OpusWriter::~OpusWriter() {
    if (encoder_) ope_encoder_destroy(encoder_);
    if (comments_) ope_comments_destroy(comments_);
}

int OpusWriter::OnWrite(void* self, const unsigned char* data, opus_int32 length) {
    auto& writer = *static_cast<OpusWriter*>(self);
    if (!writer.file_) return 1;
    if (length <= 0 || writer.file_->Write(data, static_cast<std::uint32_t>(length), kSeekCurrent)) return 0;
    writer.context_.failures.RaiseWriteFailure(writer.file_->WriteError());
    return 1;
}

bool OpusWriter::Encode(const std::uint8_t* pcm, std::uint32_t frames) {
    const float* samples = reinterpret_cast<const float*>(pcm);
    if (frames != 0) encoded_ = true;
    if (ope_encoder_write_float(encoder_, samples, static_cast<int>(frames)) == OPE_OK) return true;
    failed_ = true;
    return false;
}

bool OpusWriter::Write(const std::uint8_t* data, std::uint32_t length) {
    if (!encoder_ || failed_) return false;
    return pcm_->Convert(data, length,
                         [this](const std::uint8_t* pcm, std::uint32_t frames) { return Encode(pcm, frames); });
}

bool OpusWriter::Finish() {
    bool ok = encoder_ && !failed_;
    if (ok) {
        if (!pcm_->Finish([this](const std::uint8_t* pcm, std::uint32_t frames) { return Encode(pcm, frames); }))
            ok = false;
        // The encoder's delay and the last page, ending at the source's last
        // sample. The library cannot end a stream that never began (it aborts).
        if (!encoded_ || ope_encoder_drain(encoder_) != OPE_OK) ok = false;
    }
    pcm_.reset();
    file_.reset();
    return ok && !context_.failures.Has(RowProblem::kWriteFailed);
}

}  // namespace

std::unique_ptr<Writer> CreateOpusWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened) {
    return std::make_unique<OpusWriter>(context, inputFormat, opened);
}

}  // namespace kestrov
