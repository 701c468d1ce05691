// The source reader interface: decodes one source file block by block and
// pushes the PCM into its output stage.
#pragma once

#include <cstdint>

namespace kestrov {

// Why a reader could not be built; set by its constructor, kOk first. The
// values are kept: each maps to a line of the error report.
enum class ConvertError : std::uint8_t {
    kOk = 0,
    kCodecUnavailable = 1,   // the decoding library or codec cannot be used
    kReadFailed = 2,         // the source cannot be opened, read or recognised
    kOutputFailed = 3,       // the output stage failed to open its writer
    kNoMemory = 4,           // allocating a buffer failed
    kFormatUnsupported = 5,  // a sample rate or channel count no target can take
};

class Reader {
public:
    // Destroys the output stage, which completes the output file.
    virtual ~Reader() = default;
    // Decodes the next block and hands it on; false once the source is done,
    // after a read failure, or without an open source or output stage.
    virtual bool ProcessNextBlock() { return false; }
    // progress[0] = total, progress[1] = done, in the reader's own unit.
    virtual void GetProgress(std::uint32_t progress[2]) { (void)progress; }
};

}  // namespace kestrov
