// The output stage and the writer interface. A reader creates one output
// stage with its decoded format; the stage owns the one writer that the
// run's target format names, found in the writer table.
//
// Threads: the stage and its writer are created and destroyed on the run's
// worker, inside the reader's constructor and destructor. Blocks come on the
// thread that delivers the source's PCM: the worker for the WAV and MP3
// readers, the WMA library's delivery thread for the WMA reader. The end of
// the output (Finish) comes from the worker after the last block. The stage's
// lock keeps the writer's calls one at a time, so a writer never sees two
// threads at once and needs no lock of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "acm/WaveFormat.h"
#include "engine/loudness/LoudnessMeter.h"
#include "engine/pipeline/WriterFactory.h"
#include "engine/run/ConversionContext.h"

namespace kestrov {

class Writer {
public:
    // Worker, after Finish. Frees what the writer holds; the file is
    // completed by Finish.
    virtual ~Writer() = default;
    // The delivering thread (the worker, or the WMA library's delivery thread
    // on the WMA reader's path), under the stage's lock. Converts as needed
    // and appends to the output; false on failure.
    virtual bool Write(const std::uint8_t* data, std::uint32_t length) {
        (void)data;
        (void)length;
        return false;
    }
    // Worker, under the stage's lock, once, after the last Write. Completes
    // the output (converter drain, held partial block, encoder flush, final
    // header) and closes it; false when any of it failed.
    virtual bool Finish() { return true; }
};

struct WriterEntry {
    std::uint8_t outputFormat;
    WriterFactory create;
};

struct WriterTable {
    std::vector<WriterEntry> entries;
    const WriterEntry* Find(std::uint8_t outputFormat) const;
};

// The writers of this build, one per row of TargetFormats().
const WriterTable& DefaultWriterTable();

// A reader's delivery thread may still hand over a block while the run
// finishes the stage after a cancel; the two never overlap, and blocks after
// the end are dropped.
class OutputStage {
public:
    // Worker, from the reader's constructor. opened is false unless a writer
    // for the context's target format opened. The stage makes itself known to
    // the run through the context.
    OutputStage(ConversionContext& context, const WaveFormat* decodedFormat, bool& opened);
    // Worker, from the reader's destructor, once no block can come. A stage
    // its run did not finish (a reader used on its own, a row that threw) is
    // finished here, its result in the context's kWriteFailed.
    ~OutputStage();
    OutputStage(const OutputStage&) = delete;
    OutputStage& operator=(const OutputStage&) = delete;

    // The delivering thread: the worker, or the WMA library's delivery thread
    // on the WMA reader's path. Hands one decoded block to the writer;
    // dropped once the stage is finished.
    void Write(const std::uint8_t* data, std::uint32_t length);
    // Worker, after the last block (and again from the destructor). The end of
    // the output: the writer's Finish, once; later calls give the first one's
    // result. False when the writer could not complete its file, and when no
    // audio came: the writer is then not finished (an encoder may refuse to
    // end a stream that never began) and the context's kNoAudio is raised.
    bool Finish();

private:
    ConversionContext& context_;
    std::unique_ptr<Writer> writer_;
    LoudnessMeter* meter_ = nullptr;  // the row's; it mixes as the writer does
    std::unique_ptr<PcmGain> gain_;   // normalising
    bool scanOnly_ = false;           // a measuring pass: no writer
    std::mutex mutex_;
    bool finished_ = false;
    bool finishResult_ = true;
    bool audioCame_ = false;
};

std::unique_ptr<OutputStage> CreateOutputStage(ConversionContext& context, const WaveFormat* decodedFormat,
                                               bool& opened);

}  // namespace kestrov
