#include "engine/writers/WavWriter.h"

#include <algorithm>
#include <cstring>

#include "support/Bytes.h"

namespace kestrov {

namespace {

// Bytes of the header before the extra bytes, and of the data chunk's header.
constexpr std::uint32_t kRecordEnd = 38;
constexpr std::uint32_t kDataHeader = 8;
// The most extra bytes the chosen-format buffer can hold after its record.
constexpr std::uint16_t kMostExtraBytes = static_cast<std::uint16_t>(kWaveFormatBufferSize - sizeof(WaveFormat));
// "fact", its size and the frame count, and room for a pad byte before it.
constexpr std::uint32_t kFactChunk = 12;

// MPEG audio is left out: its decoded stream starts with the encoder's
// delay, which a WAV file has no field for, so a reader that ends the audio at
// the count would cut off the source's last samples instead.
bool TakesFactCount(const WaveFormat& format) {
    return format.formatTag != kWaveFormatPcm && format.formatTag != kWaveFormatIeeeFloat &&
        format.formatTag != kWaveFormatExtensible && format.formatTag != kWaveFormatMpegLayer3;
}

void PutTag(std::uint8_t* at, const char* tag) {
    std::memcpy(at, tag, 4);
}

}  // namespace

WavWriter::WavWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened, std::uint64_t dataLimit)
    : context_(context), target_(*context.settings.WaveFormatRecord()),
      extraSize_(std::min(static_cast<std::uint16_t>(target_.extraSize), kMostExtraBytes)),
      dataLimit_(std::min(dataLimit, kRiffLimit - kRecordEnd - extraSize_ - (kFactChunk + 1))) {
    opened = true;
    if (inputFormat) {
        inputRate_ = inputFormat->samplesPerSec;
        inputFrameBytes_ = inputFormat->blockAlign;
    }
    file_ = std::make_unique<SFile>(context.outputPath, SFile::kWrite, SFile::kCreateAlways, false);
    if (!file_->IsOpen()) {
        file_.reset();
        opened = false;
        return;
    }
    bool failed = false;
    // A record claiming more extra bytes than its buffer holds is no format to convert to.
    if (target_.extraSize <= kMostExtraBytes)
        converter_ = std::make_unique<FormatConverter>(inputFormat, &target_, failed);
    if (!converter_ || failed) {
        converter_.reset();
        converterFailed_ = true;
        opened = false;
        return;  // the file stays, and receives a header with no data when the writer finishes
    }
    WriteHeader();
}

WavWriter::~WavWriter() = default;

bool WavWriter::Finish() {
    if (!file_) return false;
    if (converter_) {
        std::uint32_t length = 0;
        const auto tail = converter_->Finish(length);
        if (tail && length) Append(tail.get(), length);
    }
    converter_.reset();
    WriteFact();
    WriteHeader();
    file_.reset();
    return !converterFailed_ && !context_.failures.Has(RowProblem::kWriteFailed);
}

bool WavWriter::Write(const std::uint8_t* data, std::uint32_t length) {
    if (!file_ || converterFailed_) return false;
    inputBytes_ += length;
    std::uint32_t outLength = length;
    const auto converted = converter_->Convert(data, length, outLength);
    return Append(converted ? converted.get() : data, outLength);
}

bool WavWriter::Append(const std::uint8_t* data, std::uint32_t length) {
    // Past the 32-bit sizes of the header the file could not describe its data:
    // the block is refused as a failed write. After one failure nothing more is
    // appended, so that the data holds no gap and ends where D says.
    if (!appendFailed_ && total_ + std::uint64_t{length} > dataLimit_)
        context_.failures.Raise(RowProblem::kWavTooLarge);
    if (appendFailed_ || context_.failures.Has(RowProblem::kWavTooLarge) || !file_->Write(data, length, kSeekCurrent)) {
        appendFailed_ = true;
        context_.failures.RaiseWriteFailure(file_->WriteError());
        return false;
    }
    total_ += length;
    return true;
}

void WavWriter::WriteHeader() {
    std::uint8_t image[kRecordEnd + kDataHeader];
    PutTag(image, "RIFF");
    WriteLe32(image + 4, kRecordEnd + extraSize_ + total_ + FactBytes());
    PutTag(image + 8, "WAVE");
    PutTag(image + 12, "fmt ");
    WriteLe32(image + 16, sizeof(WaveFormat) + extraSize_);
    WriteLe16(image + 20, target_.formatTag);
    WriteLe16(image + 22, target_.channels);
    WriteLe32(image + 24, target_.samplesPerSec);
    WriteLe32(image + 28, target_.avgBytesPerSec);
    WriteLe16(image + 32, target_.blockAlign);
    WriteLe16(image + 34, target_.bitsPerSample);
    WriteLe16(image + 36, extraSize_);
    PutTag(image + kRecordEnd, "data");
    WriteLe32(image + kRecordEnd + 4, total_);

    // Each of the three writes that fails raises the flag; the others still go.
    if (!file_->Write(image, kRecordEnd, kSeekStart)) context_.failures.RaiseWriteFailure(file_->WriteError());
    if (extraSize_ && !file_->Write(WaveFormatExtra(&target_), extraSize_, kSeekCurrent))
        context_.failures.RaiseWriteFailure(file_->WriteError());
    if (!file_->Write(image + kRecordEnd, kDataHeader, kSeekCurrent))
        context_.failures.RaiseWriteFailure(file_->WriteError());
}

std::uint32_t WavWriter::FactBytes() const {
    if (!TakesFactCount(target_) || appendFailed_ || converterFailed_) return 0;
    return kFactChunk + (total_ & 1u);
}

void WavWriter::WriteFact() {
    if (FactBytes() == 0) return;
    // The source's frames at the target's rate: the converter changes the rate, never the length.
    const std::uint64_t frames = inputFrameBytes_ ? inputBytes_ / inputFrameBytes_ : 0;
    const std::uint64_t atTarget = inputRate_ ? (frames * target_.samplesPerSec + inputRate_ / 2) / inputRate_ : frames;
    std::uint8_t chunk[kFactChunk + 1] = {};
    std::uint8_t* at = chunk + (total_ & 1u);  // the data's pad byte first
    PutTag(at, "fact");
    WriteLe32(at + 4, 4);
    WriteLe32(at + 8, static_cast<std::uint32_t>(std::min<std::uint64_t>(atTarget, 0xFFFFFFFFu)));
    if (!file_->Write(chunk, FactBytes(), kSeekCurrent)) context_.failures.Raise(RowProblem::kWriteFailed);
}

std::unique_ptr<Writer> CreateWaveWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened) {
    return std::make_unique<WavWriter>(context, inputFormat, opened);
}

}  // namespace kestrov
