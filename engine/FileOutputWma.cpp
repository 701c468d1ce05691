#include "engine/FileOutputWma.h"

#include "engine/Codecs.h"
#include "engine/WmaBinding.h"

namespace kestrov {

clFileOutputWMA::clFileOutputWMA(ConversionContext& context, const WaveFormat* inputFormat, std::uint8_t& opened)
    : context_(context) {
    opened = 1;
    const wma::CreateWriterEntry createWriter = BindWmaWriter();
    if (!createWriter) {
        opened = 0;
        return;
    }
    // The path goes over as the file system's own bytes.
    if (createWriter(context.CurrentOutputPath.c_str(), &writer_) != wma::kOk || !writer_) {
        writer_ = nullptr;
        opened = 0;
        return;
    }
    // The record as received, its extra bytes following it.
    writer_->SetInputFormat(reinterpret_cast<const wma::WaveFormatRecord*>(inputFormat));
    // The second value is the output sample rate: the quality rows name 44.1 or 32 kHz.
    const ConversionSettings& settings = context.settings;
    writer_->SetOutputFormat(settings.wmaBitrate * 1000, settings.wmaSampleRate, settings.wmaChannels, 0);
}

clFileOutputWMA::~clFileOutputWMA() {
    if (writer_) {
        writer_->Flush();
        writer_->Release();
        writer_ = nullptr;
    }
}

bool clFileOutputWMA::Write(const std::uint8_t* data, std::uint32_t length) {
    if (!writer_) return false;
    if (writer_->Write(data, length) == wma::kOk) return true;
    context_.WriteFailed = true;
    return false;
}

std::unique_ptr<clFileOutputBase> CreateWmaWriter(ConversionContext& context, const WaveFormat* inputFormat,
                                                  std::uint8_t& opened) {
    return std::make_unique<clFileOutputWMA>(context, inputFormat, opened);
}

}  // namespace kestrov
