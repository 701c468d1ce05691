// What the run hands down the chain of one file (reader -> output stage ->
// writer): where to write, what to write, and the flags the links raise.
// One context per file, so that several files may convert at once.
#pragma once

#include <atomic>
#include <string>

#include "engine/ConversionSettings.h"

namespace kestrov {

struct WriterTable;
class OutputStage;

struct ConversionContext {
    ConversionContext(const ConversionSettings& s, const WriterTable& w) : settings(s), writers(w) {}

    const ConversionSettings& settings;
    const WriterTable& writers;
    std::string outputPath;
    // Raised by a writer whose file write failed, and by the WMA reader's
    // delivery thread for protected content; read by the run after the chain is gone.
    std::atomic<bool> writeFailed{false};
    std::atomic<bool> protectedSource{false};
    // Raised by the WAV writer when the data would pass what its header can describe.
    std::atomic<bool> sizeLimitReached{false};
    // The file's output stage while it exists, so that the run can finish it.
    std::atomic<OutputStage*> outputStage{nullptr};
    // Raised by a reader whose source failed to read (not its end) after it
    // opened: the row failed, whatever reached the output.
    std::atomic<bool> readFailed{false};
};

}  // namespace kestrov
