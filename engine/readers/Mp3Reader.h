// The MP3 reader: decodes a source with the decoder library (libxaudio.so)
// and pushes the PCM to its output stage in blocks of more than 80 % of a
// 512 KB buffer, which the decoder writes into directly.
//
// A stream whose format changes part-way (streams of other rates or channel
// counts joined into one file) keeps the format of its first PCM: later
// stretches are converted to it through the compression manager.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/bindings/XaudioBinding.h"
#include "engine/pipeline/FormatConverter.h"
#include "engine/pipeline/OutputStage.h"
#include "engine/pipeline/Reader.h"

namespace kestrov {

class Mp3Reader : public Reader {
public:
    static constexpr std::uint32_t kBufferSize = 524288;
    // Decode calls in a row that give no PCM and get no further into the
    // input before the rest of the file is given up: a damaged file ends
    // instead of hanging the run.
    static constexpr std::uint32_t kMostStalledCalls = 256;

    // error: kOk, or the ConvertError of the first failure. binding: where the
    // decoder comes from; every reader of the program shares one.
    Mp3Reader(const std::string& sourcePath, ConversionContext& context, ConvertError& error,
              XaudioBinding& binding = XaudioBinding::Shared());
    // Finishes the output, then releases the decoder.
    ~Mp3Reader() override;
    Mp3Reader(const Mp3Reader&) = delete;
    Mp3Reader& operator=(const Mp3Reader&) = delete;

    bool ProcessNextBlock() override;
    // The decoder's input position against its range.
    void GetProgress(std::uint32_t progress[2]) override;

private:
    // The PCM layout that the decoder reports for its latest bytes.
    struct PcmShape {
        std::uint16_t bytesPerSample = 2;
        std::uint16_t stereo = 1;
        std::uint32_t sampleRate = 44100;
        bool operator==(const PcmShape&) const = default;
        WaveFormat Format() const;
    };

    // Decodes the next block into buffer_ and, when send is set, hands it on.
    void FillBlock(bool send);
    // Hands on PCM of the current stretch, converted to the output's format when it differs.
    void Send(const std::uint8_t* data, std::uint32_t length, bool isLast);
    // Starts a stretch of PCM in shape; false when it cannot be converted.
    bool StartStretch(const PcmShape& shape);
    PcmShape ReportedShape() const;

    ConversionContext& context_;
    const XaudioEntryPoints* api_ = nullptr;
    std::uint32_t progressTotal_ = 0;
    std::uint32_t progressDone_ = 0;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::uint32_t bufferSize_ = 0;
    std::uint32_t blockBytes_ = 0;
    XA_DecoderInfo* decoder_ = nullptr;
    bool endReached_ = false;
    bool inputOpen_ = false;
    std::unique_ptr<OutputStage> output_;

    // Format changes: the output keeps outputShape_; stretchShape_ is the
    // layout of the PCM now flowing, converted by converter_ when they differ.
    PcmShape outputShape_;
    PcmShape stretchShape_;
    bool haveStretch_ = false;
    std::unique_ptr<FormatConverter> converter_;
    // PCM of a new layout that ended the last block; it leads the next one.
    std::uint32_t carriedOffset_ = 0;
    std::uint32_t carriedBytes_ = 0;
    PcmShape carriedShape_;
};

// The source table's factory for this reader.
std::unique_ptr<Reader> CreateMp3Reader(const std::string& sourcePath, ConversionContext& context, ConvertError& code);

}  // namespace kestrov
