// What the run hands down the chain of one file (reader -> output stage ->
// writer): where to write, what to write, and the flags the links raise.
// One context per file, so that several files may convert at once.
//
// Threads: the run's worker fills outputPath before the reader is made and
// reads the flags once the reader is gone (its delivery thread stopped). The
// flags may be raised on the delivering thread (the WMA library's delivery
// thread on the WMA reader's path), hence atomics; nothing lowers them.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "engine/ConversionSettings.h"

namespace kestrov {

struct WriterTable;
class OutputStage;
class RowLoudness;

struct ConversionContext {
    ConversionContext(const ConversionSettings& s, const WriterTable& w) : settings(s), writers(w) {}

    const ConversionSettings& settings;
    const WriterTable& writers;
    std::string outputPath;
    // Raised by a writer whose file write failed (on the delivering thread, or
    // on the worker in its Finish) and by an output stage that its run did not
    // finish (worker); read by the run after the chain is gone.
    std::atomic<bool> writeFailed{false};
    // Raised by the WMA read callback, on the library's delivery thread, for
    // protected content; read by the run after the chain is gone.
    std::atomic<bool> protectedSource{false};
    // Raised by the WAV writer, on the delivering thread, when the data would
    // pass what its header can describe; read by the run after the chain is gone.
    std::atomic<bool> sizeLimitReached{false};
    // The file's output stage while it exists, so that the run can finish it:
    // set and cleared by the stage on the worker, read by the run on the worker.
    std::atomic<OutputStage*> outputStage{nullptr};
    // Raised by a reader whose source failed to read (not its end) after it
    // opened: on the worker, or on the delivery thread by the WMA read
    // callback. The row failed, whatever reached the output; read by the run
    // after the chain is gone.
    std::atomic<bool> readFailed{false};
    // The row's loudness part when the run measures or normalises: set by
    // the run on the worker before the reader; the stage takes its meter and
    // gain from it.
    RowLoudness* loudness = nullptr;
    // Raised by an output stage finished before any audio reached it (on the
    // worker): the source decoded to nothing, and the output is no file to keep.
    std::atomic<bool> noAudio{false};
    // Whether the run was cancelled: set by the run before the reader is
    // made; a reader asks it inside an open or a read that may take long.
    std::function<bool()> cancelled;
    bool Cancelled() const { return cancelled && cancelled(); }
};

}  // namespace kestrov
