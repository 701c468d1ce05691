// What the run hands down the chain of one file (reader -> output stage ->
// writer): where to write, what to write, and the failures the links raise.
// One context per file, so that several files may convert at once.
//
// Threads: the run's worker fills outputPath before the reader is made and
// reads the failures once the reader is gone (its delivery thread stopped).
// A failure may be raised on the delivering thread (the WMA library's
// delivery thread on the WMA reader's path), hence atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/run/ConversionSettings.h"
#include "engine/run/RowProblem.h"

namespace kestrov {

struct WriterTable;
class OutputStage;
class RowLoudness;

// The failures the links of one chain raise, each a row problem, raised where
// it is found: a reader whose source failed to read after it opened
// (kReadFailed), the WMA read callback for protected content (kProtectedWma)
// and for a header that finds none of the packets (kDamagedHeader),
// the WAV writer when the data would pass what its header can describe
// (kWavTooLarge, with kWriteFailed), an output stage finished before any
// audio reached it (kNoAudio), a writer whose file write failed or a stage
// that its run did not finish (kWriteFailed). Only a new reader lowers them.
class ChainFailures {
public:
    void Raise(RowProblem problem) { bits_.fetch_or(Bit(problem)); }
    // kWriteFailed with the errno the failing write gave (0: none known); the first is kept.
    void RaiseWriteFailure(int error) {
        int none = 0;
        if (error != 0) writeError_.compare_exchange_strong(none, error);
        Raise(RowProblem::kWriteFailed);
    }
    void Lower(RowProblem problem) {
        bits_.fetch_and(~Bit(problem));
        if (problem == RowProblem::kWriteFailed) writeError_.store(0);
    }
    // The errno of the first write failure that gave one; 0 when none did.
    int WriteError() const { return writeError_.load(); }
    bool Has(RowProblem problem) const { return (bits_.load() & Bit(problem)) != 0; }
    // The one the row reports, whatever order they came in: the cause before
    // what it cut short (a failed read before the write it left unfinished);
    // kNone when none was raised.
    RowProblem Reported() const {
        for (const RowProblem problem : {RowProblem::kReadFailed, RowProblem::kDamagedHeader, RowProblem::kProtectedWma,
                                         RowProblem::kWavTooLarge, RowProblem::kNoAudio, RowProblem::kWriteFailed})
            if (Has(problem)) return problem;
        return RowProblem::kNone;
    }

private:
    static std::uint64_t Bit(RowProblem problem) { return std::uint64_t{1} << static_cast<unsigned>(problem); }
    static_assert(static_cast<unsigned>(RowProblem::kCount) <= 64);

    std::atomic<std::uint64_t> bits_{0};
    std::atomic<int> writeError_{0};
};

struct ConversionContext {
    ConversionContext(const ConversionSettings& s, const WriterTable& w) : settings(s), writers(w) {}

    const ConversionSettings& settings;
    const WriterTable& writers;
    std::string outputPath;
    ChainFailures failures;
    // Where audio of the source was first lost (ms from its start) while the
    // rest could be read: the output keeps what was read and the row reports
    // the damage. -1: nothing lost.
    std::atomic<std::int64_t> damagedAtMs{-1};
    // The source was read whole but its audio does not match the checksum it carries.
    std::atomic<bool> checksumFailed{false};
    void MarkDamage(std::int64_t atMs) {
        std::int64_t none = -1;
        damagedAtMs.compare_exchange_strong(none, atMs < 0 ? 0 : atMs);
    }
    // The file's output stage while it exists, so that the run can finish it:
    // set and cleared by the stage on the worker, read by the run on the worker.
    std::atomic<OutputStage*> outputStage{nullptr};
    // The row's loudness part when the run measures or normalises: set by
    // the run on the worker before the reader; the stage takes its meter and
    // gain from it.
    RowLoudness* loudness = nullptr;
    // Whether the run was cancelled: set by the run before the reader is
    // made; a reader asks it inside an open or a read that may take long.
    std::function<bool()> cancelled;
    bool Cancelled() const { return cancelled && cancelled(); }
};

}  // namespace kestrov
