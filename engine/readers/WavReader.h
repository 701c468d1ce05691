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
#include <vector>

#include "engine/pipeline/AcmCalls.h"
#include "engine/pipeline/OutputStage.h"
#include "engine/pipeline/Reader.h"
#include "support/SFile.h"

namespace kestrov {

class WavReader : public Reader {
public:
    // The most bytes of a "fmt " chunk that are read (the record and the
    // largest extra size it can declare).
    static constexpr std::uint32_t kMostFormatBytes = 18 + 0xFFFF;
    // A block's most bytes, whatever three seconds of a record come to.
    static constexpr std::uint32_t kMostBlockBytes = 32u << 20;

    // code: kOk, or the ConvertError that stopped construction.
    WavReader(const std::string& sourcePath, ConversionContext& context, ConvertError& code);
    ~WavReader() override;
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    bool ProcessNextBlock() override;
    // progress[0] = declared bytes of the data chunk, progress[1] = bytes read.
    void GetProgress(std::uint32_t progress[2]) override;

    // The format handed to the output stage, and the PCM bytes of a full block.
    const WaveFormat& DecodeFormat() const { return decodeFormat_; }
    std::uint32_t BlockBytes() const { return pcmBufferSize_; }

private:
    // How PCM bytes are changed between the file and the output stage.
    enum class SampleChange { kNone, kSwap16, kSwap24, kSwap32, kDouble, kSwapDouble };

    ConvertError Open(const std::string& sourcePath, ConversionContext& context);
    ConvertError SetUpDecoder(const WaveFormat* record);
    ConvertError SetUpPcm(const WaveFormat* record, bool bigEndian);
    void PassOneBlock();
    void DecodeOneBlock();
    // Decodes the last `available` bytes of sourceBuffer to the end and hands
    // on everything the decoder still holds.
    void DrainDecoder(std::uint32_t available);
    // Reads up to count bytes of the data chunk; false after a read error
    // (kReadFailed is raised) or at the end of the file before count bytes.
    bool ReadData(std::uint8_t* into, std::uint32_t count, std::uint32_t& got);
    // Hands PCM on, no further than the "fact" sample count allows.
    void Deliver(std::uint8_t* pcm, std::uint32_t bytes);

    std::uint32_t total_ = 0;
    std::uint32_t done_ = 0;
    std::unique_ptr<SFile> file_;
    ConversionContext* context_ = nullptr;
    std::uint64_t dataSize_ = 0;              // bytes of audio to read: as declared, or to the end of the file
    bool dataSizeKnown_ = true;               // false: the data runs to the end of the file
    std::uint64_t doneBytes_ = 0;             // 64-bit count of what done_ shows
    std::uint32_t sourceBytesPerSecond_ = 0;  // the source format's, to place a loss in time
    std::uint32_t progressShift_ = 0;         // progress in units of 2^shift bytes, so it fits 32 bits
    WaveFormat decodeFormat_{};
    std::uint64_t remaining_ = 0;
    std::uint64_t dataOffset_ = 0;
    SampleChange change_ = SampleChange::kNone;
    std::uint16_t fileFrameBytes_ = 0;   // a PCM frame as the file holds it
    std::uint16_t codecBlockBytes_ = 0;  // a compressed block; 1 where any byte count is whole
    std::uint32_t channelMask_ = 0;      // an EXTENSIBLE source's speakers
    std::uint64_t factFrames_ = 0;       // frames the "fact" chunk declares; 0 for none
    std::uint64_t framesOut_ = 0;
    std::unique_ptr<std::uint8_t[]> pcmBuffer_;
    std::uint32_t pcmBufferSize_ = 0;
    AcmStream stream_;
    std::unique_ptr<std::uint8_t[]> sourceBuffer_;
    std::uint32_t sourceBufferSize_ = 0;
    std::uint32_t carried_ = 0;  // untaken compressed bytes at the start of sourceBuffer
    std::unique_ptr<OutputStage> output_;
    bool ready_ = false;
};

// The source table's factory for this reader.
std::unique_ptr<Reader> CreateWaveReader(const std::string& sourcePath, ConversionContext& context, ConvertError& code);

// The format record of a little-endian RIFF/WAVE file (not RIFX, RF64 or
// BW64) whose data chunk's size is as declared, as this reader takes it;
// false for any other file.
bool ReadPlainWaveRecord(const std::string& sourcePath, std::vector<std::uint8_t>& record);

}  // namespace kestrov
