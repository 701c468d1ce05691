// The conversion run: a worker thread that converts the rows of the
// conversion list one after another.
//
// Thread model: Execute runs on the worker. Every touch of the host (the
// window) is made inside one of the four main-thread operations, handed over
// with Synchronize, which waits until the main thread has run it; the fields
// those operations read are written by the worker only while none runs. The
// host polls Running() and continues once it is false; Terminate() comes from
// the main thread and is checked after each block and after each row.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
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
    void RunRows();
    // One row; false when the list is exhausted.
    bool ConvertRow(std::int64_t& bytesBefore, std::uint32_t runStart);
    // The fetched row; true when its output is complete and in place.
    bool ConvertJob(std::int64_t& bytesBefore, std::uint32_t runStart);
    // Each folder written into is cleared of a killed run's temporary files once.
    void RemoveLeftoversOnce(const std::string& folder);
    void DriveReader(Reader& reader, std::int64_t fileSize, std::int64_t bytesBefore,
                     std::uint32_t runStart);
    void UpdateProgress(Reader& reader, std::int64_t fileSize, std::int64_t bytesBefore,
                        std::uint32_t runStart);
    void ReportProblem(const std::string& line);
    void FinishRun();

    // The four main-thread operations.
    void FetchNextJob();
    void AddProblemLine();
    void ShowProgress();
    void ShowTimeRemaining();

    ConversionHost& host_;
    ConversionSetup setup_;

    std::string destinationPath_;
    std::string sourcePath_;
    std::string refusal_;
    bool haveJob_ = false;
    bool mayReplace_ = false;
    bool rowConverted_ = false;
    std::int32_t fileIndex_ = 0;
    std::int32_t convertedCount_ = 0;
    std::set<std::string> cleanedFolders_;
    std::string problemText_;
    std::int32_t filePosition_ = 0;
    std::int32_t totalPosition_ = 0;
    std::int64_t totalBytes_;
    std::atomic<bool> running_{true};
    std::int32_t secondsRemaining_ = 0;
};

}  // namespace kestrov
