// The FLAC writer: the reader's PCM at its own rate and channels, 16-bit
// for sources of 16 bits or fewer, 32-bit for 32-bit integer ones and 24-bit
// for the others (24-bit and float),
// encoded by libFLAC at the chosen level. libFLAC writes the MD5 of the
// audio and the final sizes when it finishes; the writer then fills the seek
// table it reserved with one point per ten seconds (wider apart for files
// longer than its room allows). Channels stay in the WAVE order, which is
// FLAC's own for the usual layouts; the speakers of more than two channels,
// and unusual ones of fewer, are named by a WAVEFORMATEXTENSIBLE_CHANNEL_MASK
// comment. More than eight channels are mixed to the nearest of FLAC's layouts.
#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "acm/ChannelMix.h"
#include "acm/PcmFormat.h"
#include "engine/pipeline/TargetPcm.h"
#include "engine/writers/FlacWriter.h"
#include "support/SFile.h"

namespace kestrov {

namespace {

// The seek points reserved; past them the spacing doubles.
constexpr std::size_t kSeekPoints = 100;
constexpr std::uint32_t kSeekSpacingSeconds = 10;
constexpr std::uint32_t kSeekPointBytes = 18;
constexpr std::uint32_t kSeekTableType = 3;

struct SeekPoint {
    std::uint64_t sample;
    std::uint64_t offset;  // from the first frame
    std::uint32_t frameSamples;
};

class FlacWriter : public Writer {
public:
    FlacWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened);
    ~FlacWriter() override;
    FlacWriter(const FlacWriter&) = delete;
    FlacWriter& operator=(const FlacWriter&) = delete;

    bool Write(const std::uint8_t* data, std::uint32_t length) override;
    bool Finish() override;

private:
    static FLAC__StreamEncoderWriteStatus OnWrite(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                                  uint32_t samples, uint32_t, void* self);
    static FLAC__StreamEncoderSeekStatus OnSeek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* self);
    static FLAC__StreamEncoderTellStatus OnTell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* self);

    bool Encode(const std::uint8_t* pcm, std::uint32_t frames);
    void NoteFrame(std::uint32_t samples);
    bool WriteSeekTable();

    ConversionContext& context_;
    std::unique_ptr<SFile> file_;
    std::unique_ptr<TargetPcm> pcm_;
    FLAC__StreamEncoder* encoder_ = nullptr;
    FLAC__StreamMetadata* comments_ = nullptr;
    FLAC__StreamMetadata* seekTable_ = nullptr;
    bool initialised_ = false;
    bool failed_ = false;
    std::uint16_t channels_ = 0;
    std::uint16_t bytesPerSample_ = 2;
    std::vector<FLAC__int32> samples_;
    std::uint64_t position_ = 0;     // where the next write goes
    std::uint64_t audioStart_ = 0;   // the first frame's position
    std::uint64_t framesSeen_ = 0;   // samples per channel in the frames written
    std::uint64_t spacing_ = 0;      // samples between seek points
    std::vector<SeekPoint> points_;  // points_[i] is the frame holding sample i * spacing_
};

FlacWriter::FlacWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened) : context_(context) {
    opened = false;
    acm::PcmLayout layout;
    const bool described = acm::DescribePcm(inputFormat, layout);
    const ChannelPlan plan = PlanChannels(inputFormat, FlacChannels());
    channels_ = plan.channels;
    bytesPerSample_ = !described || layout.bytesPerSample <= 2 ? 2 : layout.type == acm::SampleType::S32 ? 4 : 3;
    const WaveFormat target =
        MakePcmFormat(inputFormat->samplesPerSec, channels_, static_cast<std::uint16_t>(bytesPerSample_ * 8));
    bool failed = false;
    pcm_ = std::make_unique<TargetPcm>(inputFormat, target, plan, failed);
    if (failed) return;

    file_ = std::make_unique<SFile>(context.outputPath, SFile::kRead | SFile::kWrite, SFile::kCreateAlways, false);
    if (!file_->IsOpen()) return;

    encoder_ = FLAC__stream_encoder_new();
    comments_ = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    seekTable_ = FLAC__metadata_object_new(FLAC__METADATA_TYPE_SEEKTABLE);
    if (!encoder_ || !comments_ || !seekTable_) return;
    // Past stereo the speakers are named always: decoders differ in what they take for a bare count.
    // (FLAC's own speakers for a count are the usual ones, acm::DefaultChannelMask.)
    if (plan.mask != 0 && (channels_ > 2 || plan.mask != acm::DefaultChannelMask(channels_))) {
        char text[64];
        std::snprintf(text, sizeof text, "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x%04X", plan.mask);
        FLAC__StreamMetadata_VorbisComment_Entry entry{static_cast<FLAC__uint32>(std::strlen(text)),
                                                       reinterpret_cast<FLAC__byte*>(text)};
        if (!FLAC__metadata_object_vorbiscomment_append_comment(comments_, entry, true)) return;
    }
    if (!FLAC__metadata_object_seektable_template_append_placeholders(seekTable_, kSeekPoints)) return;
    FLAC__StreamMetadata* blocks[] = {comments_, seekTable_};

    const std::uint32_t level = std::min<std::uint32_t>(context.settings.flacLevel, 8);
    FLAC__stream_encoder_set_channels(encoder_, channels_);
    FLAC__stream_encoder_set_bits_per_sample(encoder_, bytesPerSample_ * 8u);
    FLAC__stream_encoder_set_sample_rate(encoder_, target.samplesPerSec);
    FLAC__stream_encoder_set_compression_level(encoder_, level);
    // Rates past the streamable subset's are still FLAC.
    // So are 32-bit samples.
    FLAC__stream_encoder_set_streamable_subset(encoder_, target.samplesPerSec <= 655350 && bytesPerSample_ <= 3);
    FLAC__stream_encoder_set_metadata(encoder_, blocks, 2);
    spacing_ = std::uint64_t{target.samplesPerSec} * kSeekSpacingSeconds;
    if (FLAC__stream_encoder_init_stream(encoder_, OnWrite, OnSeek, OnTell, nullptr, this) !=
        FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        // Headers that could not be written fail the row as a write, as for the other writers.
        if (context.failures.Has(RowProblem::kWriteFailed)) {
            failed_ = true;
            opened = true;
        }
        return;
    }
    initialised_ = true;
    opened = true;
}

FlacWriter::~FlacWriter() {
    if (encoder_) FLAC__stream_encoder_delete(encoder_);
    if (comments_) FLAC__metadata_object_delete(comments_);
    if (seekTable_) FLAC__metadata_object_delete(seekTable_);
}

FLAC__StreamEncoderWriteStatus FlacWriter::OnWrite(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                                   uint32_t samples, uint32_t, void* self) {
    auto& writer = *static_cast<FlacWriter*>(self);
    if (!writer.file_) return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    if (samples != 0) writer.NoteFrame(samples);
    if (!writer.file_->Write(buffer, static_cast<std::uint32_t>(bytes), kSeekCurrent)) {
        writer.context_.failures.RaiseWriteFailure(writer.file_->WriteError());
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    writer.position_ += bytes;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FLAC__StreamEncoderSeekStatus FlacWriter::OnSeek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* self) {
    auto& writer = *static_cast<FlacWriter*>(self);
    if (!writer.file_) return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    if (lseek(writer.file_->Handle(), static_cast<off_t>(offset), SEEK_SET) < 0)
        return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    writer.position_ = offset;
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus FlacWriter::OnTell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* self) {
    *offset = static_cast<FlacWriter*>(self)->position_;
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

void FlacWriter::NoteFrame(std::uint32_t samples) {
    if (framesSeen_ == 0) audioStart_ = position_;
    const std::uint64_t first = framesSeen_;
    framesSeen_ += samples;
    while (points_.size() * spacing_ < framesSeen_) {
        if (points_.empty() || points_.back().sample != first) {
            points_.push_back({first, position_ - audioStart_, samples});
        } else {
            points_.push_back(points_.back());  // one frame holds both points; kept once when written
        }
        if (points_.size() > kSeekPoints) {
            // Twice the spacing: every other point stays.
            std::size_t kept = 0;
            for (std::size_t i = 0; i < points_.size(); i += 2) points_[kept++] = points_[i];
            points_.resize(kept);
            spacing_ *= 2;
        }
    }
}

bool FlacWriter::Encode(const std::uint8_t* pcm, std::uint32_t frames) {
    const std::size_t count = std::size_t{frames} * channels_;
    samples_.resize(count);
    if (bytesPerSample_ == 2) {
        for (std::size_t i = 0; i < count; ++i)
            samples_[i] = static_cast<std::int16_t>(pcm[2 * i] | pcm[2 * i + 1] << 8);
    } else if (bytesPerSample_ == 4) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* s = pcm + 4 * i;
            samples_[i] = static_cast<std::int32_t>(std::uint32_t{s[0]} | std::uint32_t{s[1]} << 8 |
                                                    std::uint32_t{s[2]} << 16 | std::uint32_t{s[3]} << 24);
        }
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* s = pcm + 3 * i;
            const std::uint32_t value =
                std::uint32_t{s[0]} << 8 | std::uint32_t{s[1]} << 16 | std::uint32_t{s[2]} << 24;
            samples_[i] = static_cast<std::int32_t>(value) >> 8;
        }
    }
    if (FLAC__stream_encoder_process_interleaved(encoder_, samples_.data(), frames)) return true;
    failed_ = true;
    return false;
}

bool FlacWriter::Write(const std::uint8_t* data, std::uint32_t length) {
    if (!initialised_ || failed_) return false;
    return pcm_->Convert(data, length,
                         [this](const std::uint8_t* pcm, std::uint32_t frames) { return Encode(pcm, frames); });
}

bool FlacWriter::WriteSeekTable() {
    // The table's place: walk the block headers after "fLaC".
    const int fd = file_->Handle();
    std::uint64_t at = 4;
    for (;;) {
        std::uint8_t header[4];
        if (pread(fd, header, 4, static_cast<off_t>(at)) != 4) return false;
        const std::uint32_t length = std::uint32_t{header[1]} << 16 | std::uint32_t{header[2]} << 8 | header[3];
        if ((header[0] & 0x7F) == kSeekTableType) {
            if (length < kSeekPoints * kSeekPointBytes) return false;
            break;
        }
        if (header[0] & 0x80) return false;
        at += 4 + length;
    }
    std::vector<std::uint8_t> image;
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const SeekPoint& point = points_[i];
        if (i > 0 && point.sample == points_[i - 1].sample) continue;
        for (int shift = 56; shift >= 0; shift -= 8) image.push_back(static_cast<std::uint8_t>(point.sample >> shift));
        for (int shift = 56; shift >= 0; shift -= 8) image.push_back(static_cast<std::uint8_t>(point.offset >> shift));
        image.push_back(static_cast<std::uint8_t>(point.frameSamples >> 8));
        image.push_back(static_cast<std::uint8_t>(point.frameSamples));
    }
    if (image.empty()) return true;  // no audio: placeholders only
    if (lseek(fd, static_cast<off_t>(at + 4), SEEK_SET) < 0) return false;
    return file_->Write(image.data(), static_cast<std::uint32_t>(image.size()), kSeekCurrent);
}

bool FlacWriter::Finish() {
    bool ok = initialised_ && !failed_;
    if (initialised_) {
        if (ok && !pcm_->Finish([this](const std::uint8_t* pcm, std::uint32_t frames) { return Encode(pcm, frames); }))
            ok = false;
        // The encoder's last frames, the MD5 and the sizes in STREAMINFO.
        if (!FLAC__stream_encoder_finish(encoder_)) ok = false;
        initialised_ = false;
        if (ok && !WriteSeekTable()) ok = false;
    }
    pcm_.reset();
    file_.reset();
    return ok && !context_.failures.Has(RowProblem::kWriteFailed);
}

}  // namespace

std::unique_ptr<Writer> CreateFlacWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened) {
    return std::make_unique<FlacWriter>(context, inputFormat, opened);
}

}  // namespace kestrov
