// The source reader interface: decodes one source file block by block and
// pushes the PCM into its output stage.
//
// Threads: a reader belongs to the thread that drives it, the run's worker
// (a test's or a benchmark's own thread when used alone): its factory, every
// member and its destructor are called there, one at a time. The WAV, MP3 and
// library readers also hand their blocks to the output stage on that thread; the WMA
// reader's blocks go from the WMA library's delivery thread, between the
// library's start and its stop in the reader's destructor.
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
    kProtected = 6,          // the audio is encrypted
    kNoAudio = 7,            // the source opened but holds no audio that decodes
    kNotRegularFile = 8,     // a FIFO, device or socket: nothing a reader may wait on
    kTooManyTags = 9,        // more tags than any real file holds; reading them would take minutes
    kDamagedHeader = 10,     // a header that does not hold together: none of the audio can be found
};

class Reader {
public:
    // Worker. Stops any thread of its library first, then destroys the
    // output stage, which completes the output file.
    virtual ~Reader() = default;
    // Worker. Decodes the next block and hands it on; false once the source
    // is done, after a read failure, or without an open source or output
    // stage. The WMA reader only waits here while the delivery thread writes.
    virtual bool ProcessNextBlock() { return false; }
    // Worker, between blocks. progress[0] = total, progress[1] = done, in the
    // reader's own unit.
    virtual void GetProgress(std::uint32_t progress[2]) { (void)progress; }
};

}  // namespace kestrov
