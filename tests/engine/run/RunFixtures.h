// A host, readers and writers for driving the conversion run in tests.
//
// The test readers read their source file as raw bytes and push them on;
// what they do beyond that is told by the source's name:
//   code1_, code2_, code4_  fail with that ConvertError
//   slow_                   20 ms per block (so that a test can cancel)
//   throw_                  throws from its first block
//   protected_              raises the protected-content flag
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/run/ConversionRun.h"

namespace kestrov::test {

extern std::atomic<bool> slowReaderStarted;

const ReaderTable& TestReaders();
// Target 0 writes the bytes as they come, 1 fails every write, 2 has no
// writer, 3 writes but fails to finish, 4 is the WAV writer with room for 8 data bytes.
const WriterTable& TestWriters();

class RecordingHost : public ConversionHost {
public:
    RecordingHost(std::vector<std::string> rows, std::string destinationFolder)
        : rows_(std::move(rows)), destinationFolder_(std::move(destinationFolder)),
          mainThread_(std::this_thread::get_id()) {}

    int RowCount() override;
    std::string RowSourcePath(int row) override;
    void SelectRow(int row) override;
    std::string DestinationFor(const std::string& sourcePath) override;
    std::string ApplyRename(const std::string& destinationPath) override;
    RowProblemReport RowRefusal(int row) override;
    bool MayReplace(int row) override;
    void RowFinished(int row, bool converted) override;
    void SetFileBar(int position) override;
    void SetTotalBar(int position) override;
    void SetTitle(const std::string& title) override;
    void SetConvertedCaption(const std::string& caption) override;
    void SetWritingCaption(const std::string& caption) override;
    void SetTimeRemainingCaption(const std::string& caption) override;
    // Kept as the lines a user reads.
    void AddRowProblem(const RowProblemReport& problem) override;
    void SetRunningCount(int count) override;

    std::map<std::string, std::string> renames;
    std::map<int, std::string> refusals;  // the row's refusal, as its whole line
    bool mayReplace = true;
    std::vector<int> convertedRows;
    std::vector<int> finishedRows;  // every RowFinished, in call order
    std::vector<int> totalBars;     // every SetTotalBar
    int mostRunning = 0;
    std::vector<std::string> problems;
    std::vector<std::string> titles;
    std::vector<std::string> convertedCaptions;
    std::vector<std::string> writingCaptions;
    std::vector<std::string> timeRemaining;
    std::vector<int> selectedRows;
    int fileBar = -1;
    int totalBar = -1;
    int maxFileBar = 0;

private:
    void CheckMainThread() const { EXPECT_EQ(std::this_thread::get_id(), mainThread_); }

    std::vector<std::string> rows_;
    std::string destinationFolder_;
    std::thread::id mainThread_;
};

// Runs the main thread's side until the run ends; onIdle is called between polls.
template <typename OnIdle>
void PumpUntilDone(ConversionRun& run, QueuedDispatcher& dispatcher, OnIdle onIdle) {
    while (run.Running()) {
        dispatcher.WaitAndProcess(25);
        onIdle();
    }
    dispatcher.ProcessPending();
}

inline void PumpUntilDone(ConversionRun& run, QueuedDispatcher& dispatcher) {
    PumpUntilDone(run, dispatcher, [] {});
}

}  // namespace kestrov::test
