#include "engine/writers/WmaWriter.h"

#include "engine/bindings/WmaBinding.h"

namespace kestrov {

WmaWriter::WmaWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened) : context_(context) {
    opened = true;
    const wma::CreateWriterEntry createWriter = BindWmaWriter();
    if (!createWriter) {
        opened = false;
        return;
    }
    // The path goes over as the file system's own bytes.
    if (createWriter(context.outputPath.c_str(), &writer_) != wma::kOk || !writer_) {
        writer_ = nullptr;
        opened = false;
        return;
    }
    // The record as received, its extra bytes following it.
    // The second value is the output sample rate: the quality rows name 44.1 or 32 kHz.
    const ConversionSettings& settings = context.settings;
    if (writer_->SetInputFormat(reinterpret_cast<const wma::WaveFormatRecord*>(inputFormat)) != wma::kOk ||
        writer_->SetOutputFormat(settings.wmaBitrate * 1000, settings.wmaSampleRate, settings.wmaChannels, 0) !=
            wma::kOk) {
        // No encoder or no header (a full disk): the row fails as a write.
        formatFailed_ = true;
        context.failures.Raise(RowProblem::kWriteFailed);
    }
}

WmaWriter::~WmaWriter() {
    if (writer_) writer_->Release();
}

bool WmaWriter::Finish() {
    if (!writer_) return false;
    // The flush writes the last frames and the final headers: a short file on
    // a full disk fails only here.
    const bool flushed = writer_->Flush() == wma::kOk;
    writer_->Release();
    writer_ = nullptr;
    return flushed && !formatFailed_ && !context_.failures.Has(RowProblem::kWriteFailed);
}

bool WmaWriter::Write(const std::uint8_t* data, std::uint32_t length) {
    if (!writer_ || formatFailed_) return false;
    if (writer_->Write(data, length) == wma::kOk) return true;
    context_.failures.Raise(RowProblem::kWriteFailed);
    return false;
}

std::unique_ptr<Writer> CreateWmaWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened) {
    return std::make_unique<WmaWriter>(context, inputFormat, opened);
}

}  // namespace kestrov
