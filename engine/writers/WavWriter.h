// The WAV writer: a RIFF/WAVE file in the run's chosen wave format.
//
// Layout (X = the chosen format's extra size, D = data bytes written):
//   0 "RIFF", 4 size 38 + X + D, 8 "WAVE", 12 "fmt ", 16 size 18 + X,
//   20 the 18-byte record, 38 its X extra bytes, 38 + X "data", 42 + X D,
//   46 + X the audio. No pad byte after an odd fmt chunk. A compressed
//   format's file (MPEG audio aside) ends in a "fact" chunk with the source's
//   frame count (after a pad byte when D is odd), so that readers know where
//   the audio ends inside the last block; the RIFF size counts it.
// The header is written when the file is created (D = 0) and again with the
// final sizes when the writer finishes, after the converter has drained.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/pipeline/FormatConverter.h"
#include "engine/pipeline/OutputStage.h"
#include "support/SFile.h"

namespace kestrov {

class WavWriter : public Writer {
public:
    // The RIFF size field is 32 bits: the data may grow to 2^32 - 1 - (38 + X).
    static constexpr std::uint64_t kRiffLimit = 0xFFFFFFFFu;

    // The target is the settings' chosen-format buffer, read in place: the
    // settings outlive the writer. dataLimit lowers the most data bytes the
    // file may take (for tests).
    WavWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened,
              std::uint64_t dataLimit = kRiffLimit);
    ~WavWriter() override;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Converts one block into the target format and appends it. False, with
    // kWriteFailed raised, when the write fails or would pass the size limit
    // (kWavTooLarge too), and for every block after such a failure.
    bool Write(const std::uint8_t* data, std::uint32_t length) override;
    // Drains the converter, writes the final header and closes the file;
    // false when the file never opened, the converter failed or any write failed.
    bool Finish() override;

    std::uint32_t DataBytes() const { return total_; }

private:
    bool Append(const std::uint8_t* data, std::uint32_t length);
    void WriteHeader();
    // The fact chunk's bytes after the data, pad byte included; 0 for PCM and float.
    std::uint32_t FactBytes() const;
    void WriteFact();

    ConversionContext& context_;
    const WaveFormat& target_;
    std::uint16_t extraSize_;  // X, as far as the chosen-format buffer holds it
    std::uint64_t dataLimit_;
    std::unique_ptr<SFile> file_;
    std::unique_ptr<FormatConverter> converter_;
    bool converterFailed_ = false;
    bool appendFailed_ = false;
    std::uint32_t total_ = 0;
    std::uint32_t inputRate_ = 0;
    std::uint16_t inputFrameBytes_ = 0;
    std::uint64_t inputBytes_ = 0;  // of the PCM the writer was given
};

// The target table's factory for this writer.
std::unique_ptr<Writer> CreateWaveWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened);

}  // namespace kestrov
