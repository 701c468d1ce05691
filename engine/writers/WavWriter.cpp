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

void PutTag(std::uint8_t* at, const char* tag) {
    std::memcpy(at, tag, 4);
}

}  // namespace

WavWriter::WavWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened, std::uint64_t dataLimit)
    : context_(context), target_(*context.settings.WaveFormatRecord()),
      extraSize_(std::min(static_cast<std::uint16_t>(target_.extraSize), kMostExtraBytes)),
      dataLimit_(std::min(dataLimit, kRiffLimit - kRecordEnd - extraSize_)) {
    opened = true;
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
    WriteHeader();
    file_.reset();
    return !converterFailed_ && !context_.failures.Has(RowProblem::kWriteFailed);
}

bool WavWriter::Write(const std::uint8_t* data, std::uint32_t length) {
    if (!file_ || converterFailed_) return false;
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
    WriteLe32(image + 4, kRecordEnd + extraSize_ + total_);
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

std::unique_ptr<Writer> CreateWaveWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened) {
    return std::make_unique<WavWriter>(context, inputFormat, opened);
}

}  // namespace kestrov
