// The conversion run: a worker thread that converts the rows of the
// conversion list one after another.
//
// Thread model: Execute runs on the worker. Every touch of the host (the
// window) is made inside one of the main-thread operations, handed over with
// Synchronize, which waits until the main thread has run it; each operation
// gets its values as arguments of its hand-over and reads no state of the
// worker. The host polls Running() and continues once it is false;
// Terminate() comes from the main thread and is checked after each block and
// after each row.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/ConversionHost.h"
#include "engine/ConversionSettings.h"
#include "engine/OutputStage.h"
#include "engine/Readers.h"
#include "support/SThread.h"

namespace kestrov {

// What the run converts with: the settings (copied at construction) and the
// reader and writer tables.
struct ConversionSetup {
    ConversionSettings settings;
    const ReaderTable* readers = &DefaultReaderTable();
    const WriterTable* writers = &DefaultWriterTable();
};

class ConversionRun : public SThread {
public:
    // totalBytes: the summed sizes of all sources (0 counts as 1). The run
    // starts at once unless createSuspended; then Start() starts it.
    ConversionRun(bool createSuspended, std::int64_t totalBytes, ConversionHost& host,
                  MainThreadDispatcher& dispatcher, ConversionSetup setup);
    ~ConversionRun() override;

    // True until the very last act of the run.
    bool Running() const { return running_.load(); }

protected:
    void Execute() override;
    // Milliseconds of a steady clock; tests replace it.
    virtual std::uint32_t TickCount() const;

private:
    // One row as the host plans it when the row starts.
    struct RowJob {
        std::string sourcePath;
        std::string destinationPath;  // empty when the row is refused
        std::string refusal;          // not empty: the row is reported, not converted
        bool mayReplace = false;
    };
    // Where the run stands, kept by the worker from row to row.
    struct RunPosition {
        std::int32_t rowIndex = 0;
        std::int32_t convertedCount = 0;
        std::int64_t bytesBefore = 0;  // the summed source sizes of the rows done
        std::uint32_t startTick = 0;
        // The bars' last positions: the end of a row and of the run repeat them.
        std::int32_t fileBar = 0;
        std::int32_t totalBar = 0;
    };

    void RunRows(RunPosition& position);
    // One row; false when the list is exhausted.
    bool ConvertRow(RunPosition& position);
    // The fetched row; true when its output is complete and in place.
    bool ConvertJob(const RowJob& job, RunPosition& position);
    // Each folder written into is cleared of a killed run's temporary files once.
    void RemoveLeftoversOnce(const std::string& folder);
    void DriveReader(Reader& reader, std::int64_t fileSize, RunPosition& position);
    void UpdateProgress(Reader& reader, std::int64_t fileSize, RunPosition& position);
    void ReportProblem(const std::string& line);
    void FinishRun(RunPosition& position);

    // The main-thread operations, each called inside its own hand-over.
    // The next row's plan, or none when the list is exhausted.
    std::optional<RowJob> FetchNextJob(std::int32_t rowIndex, std::int32_t convertedCount);
    void ShowProgress(std::int32_t fileBar, std::int32_t totalBar);
    void ShowTimeRemaining(std::int32_t secondsRemaining);

    ConversionHost& host_;
    ConversionSetup setup_;
    std::set<std::string> cleanedFolders_;
    std::int64_t totalBytes_;
    std::atomic<bool> running_{true};
};

}  // namespace kestrov
