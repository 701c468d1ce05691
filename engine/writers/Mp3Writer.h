// The MP3 writer: the reader's PCM converted to 16-bit PCM at the MP3
// settings' rate and channel count, cut into the encoder's fixed chunks,
// encoded by libbladeenc.so and appended to the file.
//
// The file is the encoder's output in call order; when the writer finishes, the
// converter and the chunker are drained (the last, shorter chunk is encoded
// too), the encoder is flushed, and the first frame is overwritten with the
// stream's final Info tag so that decoders trim the encoder's delay and padding.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/bindings/BladeEncBinding.h"
#include "engine/pipeline/FormatConverter.h"
#include "engine/pipeline/OutputStage.h"
#include "engine/pipeline/Rechunker.h"
#include "support/SFile.h"

namespace kestrov {

class Mp3Writer : public Writer {
public:
    // binding: the encoder library, the process-wide one unless a test gives another.
    Mp3Writer(ConversionContext& context, const WaveFormat* inputFormat, bool& opened,
              BladeEncBinding& binding = BladeEncBinding::Shared());
    ~Mp3Writer() override;
    Mp3Writer(const Mp3Writer&) = delete;
    Mp3Writer& operator=(const Mp3Writer&) = delete;

    // Converts one block, encodes every whole chunk and appends the bytes;
    // a remainder waits for the next block. False when the encoder failed (the
    // rest of the block is dropped); a failed file write raises kWriteFailed only.
    bool Write(const std::uint8_t* data, std::uint32_t length) override;
    // Drains converter and chunker, flushes the encoder, writes the Info tag
    // and closes the file; false when the writer never opened, an encoding or
    // the flush failed, or any write failed.
    bool Finish() override;

    // The encoder's configuration and input format for these settings: the
    // constant-bitrate record, and the whole record of any mode (whose first
    // part is the constant-bitrate record in that mode).
    static BE_CONFIG EncoderConfig(const ConversionSettings& settings);
    static BE_CONFIG_VBR EncoderRecord(const ConversionSettings& settings);
    static WaveFormat EncoderInputFormat(const ConversionSettings& settings);

private:
    // Encodes every whole chunk of pcm; false when an encoding failed.
    bool EncodeChunks(const std::uint8_t* pcm, std::uint32_t length);
    bool EncodeChunk(const std::uint8_t* chunk, std::uint32_t length);
    void Append(const std::uint8_t* data, std::uint32_t length);

    ConversionContext& context_;
    const BladeEncEntryPoints* encoder_ = nullptr;
    std::unique_ptr<SFile> file_;
    HBE_STREAM stream_ = 0;
    bool streamOpen_ = false;
    bool encoderFailed_ = false;
    std::uint32_t samplesPerChunk_ = 0;
    std::uint32_t outputBufferSize_ = 0;
    std::unique_ptr<std::uint8_t[]> outputBuffer_;
    std::unique_ptr<FormatConverter> converter_;
    std::unique_ptr<Rechunker> chunker_;
    std::uint16_t frameBytes_ = 2;  // bytes of one frame of encoder input
};

// The target table's factory for this writer.
std::unique_ptr<Writer> CreateMp3Writer(ConversionContext& context, const WaveFormat* inputFormat, bool& opened);

}  // namespace kestrov
