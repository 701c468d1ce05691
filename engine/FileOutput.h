// The output stage and the writer interface. A reader creates one output
// stage with its decoded format; the stage owns the one writer that the
// run's target format names, found in the writer table.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "acm/WaveFormat.h"
#include "engine/ConversionContext.h"

namespace kestrov {

class clFileOutputBase {
public:
    // Completes the output (headers, encoder flush) and closes it.
    virtual ~clFileOutputBase() = default;
    // Converts as needed and appends to the output; false on failure.
    virtual bool Write(const std::uint8_t* data, std::uint32_t length) {
        (void)data;
        (void)length;
        return false;
    }
};

// Creates a writer on context.CurrentOutputPath for input in inputFormat
// (valid only during the call). Sets opened = 1 first and back to 0 when the
// file, the encoder or the converter cannot be set up; the writer is kept.
using WriterFactory = std::unique_ptr<clFileOutputBase> (*)(ConversionContext& context,
                                                            const WaveFormat* inputFormat,
                                                            std::uint8_t& opened);

struct WriterEntry {
    std::uint8_t outputFormat;
    WriterFactory create;
};

struct WriterTable {
    std::vector<WriterEntry> entries;
    const WriterEntry* Find(std::uint8_t outputFormat) const;
};

// The writers of this build: WAV, MP3 and WMA.
const WriterTable& DefaultWriterTable();

class CLFILEOUT {
public:
    // opened is 0 unless a writer for the context's target format opened.
    CLFILEOUT(ConversionContext& context, const WaveFormat* decodedFormat, std::uint8_t& opened);
    CLFILEOUT(const CLFILEOUT&) = delete;
    CLFILEOUT& operator=(const CLFILEOUT&) = delete;

    // Hands one decoded block to the writer. isLast marks a reader's final
    // block; the writers complete their output when they are destroyed.
    void Write(const std::uint8_t* data, std::uint32_t length, bool isLast);

private:
    std::unique_ptr<clFileOutputBase> writer_;
};

std::unique_ptr<CLFILEOUT> CreateOutputStage(ConversionContext& context,
                                             const WaveFormat* decodedFormat, std::uint8_t& opened);

}  // namespace kestrov
