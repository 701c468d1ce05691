// The WMA writer: the Windows Media Audio library encodes and writes the
// file; the writer tells it the reader's PCM format and the wanted bitrate,
// sample rate and channel count, and passes every block on unchanged.
#pragma once

#include <cstdint>
#include <memory>

#include "codecs/wmaudsdk/wmaudsdk.h"
#include "engine/pipeline/OutputStage.h"

namespace kestrov {

class WmaWriter : public Writer {
public:
    // Writes to context.outputPath at the settings' wmaBitrate
    // (kbit/s), wmaSampleRate and wmaChannels. opened is set first, cleared when the
    // library or the file cannot be had; a format the library refuses
    // raises kWriteFailed.
    WmaWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened);
    // Releases the library's writer.
    ~WmaWriter() override;
    WmaWriter(const WmaWriter&) = delete;
    WmaWriter& operator=(const WmaWriter&) = delete;

    // False without a writer, and false with kWriteFailed raised when the library's write fails.
    bool Write(const std::uint8_t* data, std::uint32_t length) override;
    // The library's flush (last frames, final headers, close); false when it
    // or the format calls failed, or any write did.
    bool Finish() override;

private:
    ConversionContext& context_;
    wma::IWMAudioWriter* writer_ = nullptr;
    bool formatFailed_ = false;
};

// The target table's factory for this writer.
std::unique_ptr<Writer> CreateWmaWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened);

}  // namespace kestrov
