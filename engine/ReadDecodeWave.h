// The WAV reader: finds the format and the data of a RIFF/WAVE file and
// pushes the audio, about three seconds a block, into its output stage.
//
// PCM, IEEE float and EXTENSIBLE with either pass on in their own sample
// format (an EXTENSIBLE record as the plain record it stands for); every
// other format is decoded to 16-bit PCM of its own rate and channels through
// the audio compression manager. Compressed bytes that the decoder did not
// take lead the next block, and the decoder is drained after the last one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/AcmCalls.h"
#include "engine/FileOutput.h"
#include "engine/ReadDecode.h"
#include "support/SFile.h"

namespace kestrov {

class CLReadDecodeWave : public CLReadDecodeBase {
public:
    // The header is found with one read of at most this many bytes.
    static constexpr std::uint32_t kHeaderReadSize = 100000;
    // A block's most bytes, whatever three seconds of a record come to.
    static constexpr std::uint32_t kMostBlockBytes = 32u << 20;

    // code: 0, or the ConvertError that stopped construction.
    CLReadDecodeWave(const std::string& sourcePath, ConversionContext& context, std::uint8_t& code);
    ~CLReadDecodeWave() override;
    CLReadDecodeWave(const CLReadDecodeWave&) = delete;
    CLReadDecodeWave& operator=(const CLReadDecodeWave&) = delete;

    bool ProcessNextBlock() override;
    // progress[0] = declared bytes of the data chunk, progress[1] = bytes read.
    void GetProgress(std::uint32_t progress[2]) override;

    // The format handed to the output stage, and the PCM bytes of a full block.
    const WaveFormat& DecodeFormat() const { return decodeFormat_; }
    std::uint32_t BlockBytes() const { return pcmBufferSize_; }

private:
    std::uint8_t Open(const std::string& sourcePath, ConversionContext& context);
    std::uint8_t SetUpDecoder(const WaveFormat* record);
    void PassOneBlock();
    void DecodeOneBlock();
    // Decodes the last `available` bytes of sourceBuffer to the end and hands
    // on everything the decoder still holds.
    void DrainDecoder(std::uint32_t available);

    std::uint32_t total_ = 0;
    std::uint32_t done_ = 0;
    std::unique_ptr<SFile> file_;
    std::uint32_t dataSize_ = 0;
    WaveFormat decodeFormat_{};
    std::uint32_t remaining_ = 0;
    std::uint32_t dataOffset_ = 0;
    std::unique_ptr<std::uint8_t[]> pcmBuffer_;
    std::uint32_t pcmBufferSize_ = 0;
    AcmStream stream_;
    std::unique_ptr<std::uint8_t[]> sourceBuffer_;
    std::uint32_t sourceBufferSize_ = 0;
    std::uint32_t carried_ = 0;  // untaken compressed bytes at the start of sourceBuffer
    std::unique_ptr<CLFILEOUT> output_;
    bool ready_ = false;
};

}  // namespace kestrov
