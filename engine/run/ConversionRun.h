// The conversion run: converts the rows of the conversion list, up to
// filesAtOnce of them at the same time, in list order.
//
// Thread model: Execute runs on the run's own thread, the coordinator, which
// alone touches the host: every host call is made inside a hand-over
// (Synchronize), which waits until the main thread has run it. While the
// main thread runs a hand-over the coordinator waits, so the hand-over reads
// the coordinator's state freely. Each row converts on a row thread of its
// own with its own reader, output stage, writer and context; a row thread
// never touches the host and never waits for the main thread. It publishes
// the row's progress through atomics and its results (problems, the
// outcome) under mutex_, then signals changed_; the coordinator reports rows
// in row order. The host polls Running() and continues once it is false;
// Terminate() comes from the main thread and is checked by every row after
// each block and by the coordinator before a row starts.
//
// With filesAtOnce 1 the host sees the calls of a run that converts one row
// after another: each row is fetched when the one before it has been
// reported, with the bars' repeats at each row's start and end.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/loudness/LoudnessRun.h"
#include "engine/pipeline/OutputStage.h"
#include "engine/readers/Readers.h"
#include "engine/run/ConversionHost.h"
#include "engine/run/ConversionSettings.h"
#include "engine/run/RowProblem.h"
#include "support/SThread.h"

namespace kestrov {

constexpr int kMinFilesAtOnce = 1;
constexpr int kMaxFilesAtOnce = 64;

// The cores this process may run on (its affinity), within 1..64.
int DefaultFilesAtOnce();

// What the run converts with: the settings (copied at construction) and the
// reader and writer tables.
struct ConversionSetup {
    ConversionSettings settings;
    const ReaderTable* readers = &DefaultReaderTable();
    const WriterTable* writers = &DefaultWriterTable();
    // How many rows convert at once; kept within 1..64.
    int filesAtOnce = 1;
    // False when nobody watches the bars (a quiet command line): the last
    // row then converts on the coordinator's own thread, a thread and its
    // wake-ups less, since nothing would show its progress meanwhile.
    bool progressWatched = true;
};

class ConversionRun : public SThread {
public:
    // totalBytes: the summed sizes of all sources (0 counts as 1). The run
    // starts at once unless createSuspended; then Start() starts it.
    ConversionRun(bool createSuspended, std::int64_t totalBytes, ConversionHost& host, MainThreadDispatcher& dispatcher,
                  ConversionSetup setup);
    ~ConversionRun() override;

    // True until the very last act of the run.
    bool Running() const { return running_.load(); }
    // A host call threw: the run stopped there as a cancelled one does.
    bool HostFailed() const { return hostFailed_.load(); }

protected:
    void Execute() override;
    // Milliseconds of a steady clock; tests replace it. Read on the
    // coordinator only.
    virtual std::uint32_t TickCount() const;

private:
    // One row as the host plans it when the row is fetched.
    struct RowJob {
        std::string sourcePath;
        std::string destinationPath;  // empty when the row is refused
        RowProblemReport refusal;     // found: the row is reported, not converted
        bool mayReplace = false;
    };
    // A file a row reads or writes, to tell whether two rows meet on one.
    struct FileKey {
        std::string path;  // resolved through links; the folder's when the file is missing
        bool exists = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
    };
    // One row from its fetch until it has been reported.
    struct Row {
        enum class State { Queued, Running, Done };
        int index = 0;
        RowJob job;
        // Coordinator only (also during its hand-overs).
        State state = State::Queued;
        bool startShown = false;
        bool keyed = false;  // source and destination below are known
        FileKey source;
        FileKey destination;
        std::thread thread;
        bool finished = false;  // under mutex_: the row thread is done with the row
        // Written by the row thread; read by the coordinator once finished.
        std::vector<RowProblemReport> problems;
        std::size_t problemsBeforeEnd = 0;  // problems reported before the row's closing bars
        bool converted = false;
        bool copied = false;  // the output is the source's bytes, not a conversion
        double seconds = 0;   // from the row's start to its end
        // Published by the row thread while it runs.
        std::atomic<std::int64_t> fileSize{0};
        std::atomic<bool> driving{false};        // the reader is built and driven
        std::atomic<std::uint64_t> progress{0};  // the reader's total (high half) and done
        RowLoudness loudness;                    // the row thread's; read by the coordinator once finished
    };
    // The coordinator's state.
    struct RunPosition {
        int nextRow = 0;          // the next row to fetch
        int convertedCount = 0;   // rows reported converted
        int shownRow = -1;        // the row the file bar last followed
        int selectedRow = -1;     // the row the selection and the "Writing" caption show
        int shownConverted = -1;  // the count the caption shows
        int runningCount = -1;    // as last shown
        // The last row reported, for the selection at the end.
        int lastRow = -1;
        std::string lastWriting;         // its "Writing" caption; empty for a refused row
        std::int64_t bytesReported = 0;  // the source sizes of the rows reported
        std::uint32_t startTick = 0;
        std::uint32_t lastTick = 0;      // the last progress update
        std::uint32_t lastHandOver = 0;  // the last hand-over that showed what was due
        // The bars' last positions: the ends of rows and of the run repeat them.
        std::int32_t fileBar = 0;
        std::int32_t totalBar = 0;
    };

    void RunRows(RunPosition& position);
    // Runs task on the main thread; false when it threw.
    bool HandOver(const std::function<void()>& task);
    // The rows that are due and may start: queued, in list order, no clash.
    void StartRows();
    bool Clashes(Row& row);
    void ConvertOnThread(Row& row);
    // Everything the host is due in one hand-over; false when nothing is.
    bool HandOverDue(const RunPosition& position, std::uint32_t now) const;
    void HostStep(RunPosition& position, std::uint32_t now);
    void ReportRow(Row& row, RunPosition& position);
    void ShowOldest(RunPosition& position);
    // No row is left to fetch or start, and every row fetched is done.
    bool AllRowsDone() const;
    // Rows converted: those reported and those ended but not yet reported.
    int ConvertedCount(const RunPosition& position) const;
    void ShowRunningCount(RunPosition& position);
    bool WantsFetch() const;
    void UpdateProgress(RunPosition& position, std::uint32_t now);
    void StopRows();
    // Album gain's end: the folders kept whole by earlier runs, then the albums a cancel left open.
    void EndAlbums();
    void FinishRun(RunPosition& position);

    // One row, on its thread; converted when its output is complete and in place.
    bool ConvertJob(Row& row);
    // Each folder written into is cleared of a killed run's temporary files once.
    void RemoveLeftoversOnce(const std::string& folder);
    void DriveReader(Reader& reader, Row& row);
    // The source's bytes into the row's temporary file, as its progress;
    // kNone when all of them are there or the run was cancelled.
    RowProblem CopySource(const std::string& sourcePath, const std::string& outputPath, Row& row);

    // The host's side of a fetch: the row's plan, or none when the list is
    // exhausted. show: the row becomes the one the captions follow.
    std::optional<RowJob> FetchNextJob(std::int32_t rowIndex, std::int32_t convertedCount, bool show);
    void ShowProgress(std::int32_t fileBar, std::int32_t totalBar);
    void ShowTimeRemaining(std::int32_t secondsRemaining);

    ConversionHost& host_;
    ConversionSetup setup_;
    std::int64_t totalBytes_;
    const bool oneAtATime_;
    bool exhausted_ = false;  // a fetch found the end of the list (coordinator only)
    // Rows fetched and not yet reported, in row order (coordinator only).
    std::deque<std::unique_ptr<Row>> rows_;
    // Guards every Row's state once it runs; changed_ tells the coordinator
    // that a row finished or started driving.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool rowsChanged_ = false;
    // Leftovers are removed under the exclusive lock; a row creates its
    // temporary file under the shared one, so that no sweep meets a file
    // that is made but not yet locked.
    std::shared_mutex folderSweep_;
    std::set<std::string> cleanedFolders_;
    std::atomic<bool> running_{true};
    LoudnessRun loudness_{setup_.settings.loudness, setup_.settings.tags};
    std::atomic<bool> hostFailed_{false};
};

}  // namespace kestrov
