#include "engine/run/ConversionRun.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <new>
#include <sched.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>

#include "engine/formats/SourceCoding.h"
#include "engine/readers/TagCount.h"
#include "engine/run/OutputRecord.h"
#include "engine/run/Progress.h"
#include "engine/tags/TagCopy.h"
#include "support/FileReplace.h"
#include "support/Paths.h"
#include "support/RegularFile.h"
#include "support/SFile.h"

namespace kestrov {

namespace {

constexpr std::uint32_t kProgressIntervalMs = 500;
constexpr std::uint32_t kEstimateDelayMs = 5000;
// With several rows at once: the least time between two hand-overs that show
// something, so that many short rows do not flood the window.
constexpr std::uint32_t kShowIntervalMs = 100;
// The coordinator looks at the rows at least this often.
constexpr auto kWake = std::chrono::milliseconds(10);

// A reader's failure as the row's problem; no reader: the source's type has none.
RowProblem ReaderProblem(bool haveReader, ConvertError code) {
    if (!haveReader) return RowProblem::kUnsupported;
    switch (code) {
    case ConvertError::kCodecUnavailable: return RowProblem::kCodecUnavailable;
    case ConvertError::kOutputFailed: return RowProblem::kOutputFailed;
    case ConvertError::kNoMemory: return RowProblem::kNoMemory;
    case ConvertError::kFormatUnsupported: return RowProblem::kFormatUnsupported;
    case ConvertError::kProtected: return RowProblem::kProtected;
    case ConvertError::kNoAudio: return RowProblem::kNoAudio;
    case ConvertError::kNotRegularFile: return RowProblem::kNotRegularFile;
    case ConvertError::kTooManyTags: return RowProblem::kTooManyTags;
    case ConvertError::kDamagedHeader: return RowProblem::kDamagedHeader;
    default: return RowProblem::kReadFailed;
    }
}

// The same file by device and inode, or by path when either is missing.
bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return a == b;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool IsLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool IsFolder(const std::string& path) {
    bool isFolder = false;
    return PathExists(path, &isFolder) && isFolder;
}

// Why a write failed: what the failing call said, else what its file system
// shows: (next to) nothing left for this process, so the row's unfinished
// file still holds its part, or mounted read-only.
struct WriteCause {
    RowProblem problem = RowProblem::kWriteFailed;
    int error = 0;
};

WriteCause WriteProblem(const std::string& destinationPath, int error = 0) {
    constexpr std::uint64_t kNearlyFull = 1u << 20;
    if (error == ENOSPC) return {RowProblem::kNoSpace, 0};
    if (error != 0) return {RowProblem::kWriteFailed, error};
    struct statvfs info {};
    if (::statvfs(PathFolder(destinationPath).c_str(), &info) != 0) return {};
    const std::uint64_t blocks = ::geteuid() == 0 ? info.f_bfree : info.f_bavail;
    if (blocks * info.f_frsize < kNearlyFull) return {RowProblem::kNoSpace, 0};
    if ((info.f_flag & ST_RDONLY) != 0) return {RowProblem::kWriteFailed, EROFS};
    return {};
}

std::uint64_t PackProgress(const std::uint32_t progress[2]) {
    return (std::uint64_t{progress[0]} << 32) | progress[1];
}

}  // namespace

int DefaultFilesAtOnce() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    int count = 0;
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0) count = CPU_COUNT(&cores);
    if (count < 1) count = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(count, kMinFilesAtOnce, kMaxFilesAtOnce);
}

ConversionRun::ConversionRun(bool createSuspended, std::int64_t totalBytes, ConversionHost& host,
                             MainThreadDispatcher& dispatcher, ConversionSetup setup)
    : SThread(dispatcher), host_(host), setup_(std::move(setup)), totalBytes_(totalBytes == 0 ? 1 : totalBytes),
      oneAtATime_(std::clamp(setup_.filesAtOnce, kMinFilesAtOnce, kMaxFilesAtOnce) == 1) {
    setup_.filesAtOnce = std::clamp(setup_.filesAtOnce, kMinFilesAtOnce, kMaxFilesAtOnce);
    if (!createSuspended) Start();
}

ConversionRun::~ConversionRun() {
    WaitFor();
}

std::uint32_t ConversionRun::TickCount() const {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void ConversionRun::Execute() {
    RunPosition position;
    try {
        RunRows(position);
    } catch (...) {
        // Whatever escaped on this thread (no memory for a row): the run
        // still ends cleanly, so that the window never waits for it forever.
    }
    StopRows();
    try {
        EndAlbums();
    } catch (...) {
    }
    FinishRun(position);
}

void ConversionRun::EndAlbums() {
    if (!loudness_.CountsAlbums() || hostFailed_.load()) return;
    std::vector<RowProblemReport> problems;
    if (!Terminated()) loudness_.CompleteKeptAlbums(problems);
    for (const std::string& folder : loudness_.AlbumsLeftOpen()) {
        RowProblemReport& open = problems.emplace_back(RowProblem::kAlbumGainLeftOpen, std::string(), std::string());
        open.folder = folder;
    }
    if (problems.empty()) return;
    HandOver([this, &problems] {
        for (const RowProblemReport& problem : problems) host_.AddRowProblem(problem);
    });
}

void ConversionRun::FinishRun(RunPosition& position) {
    // A cancelled run shows how far it came, not a full bar beside its count.
    if (!Terminated()) position.totalBar = kProgressScale;
    HandOver([this, file = position.fileBar, total = position.totalBar] { ShowProgress(file, total); });
    running_.store(false);  // nothing follows this
}

bool ConversionRun::HandOver(const std::function<void()>& task) {
    // What the host throws is caught on the main thread: thrown on through
    // the front end's loop it would leave this thread waiting for a next
    // hand-over that nobody runs, and the front end waiting for this thread.
    bool failed = false;
    Synchronize([&task, &failed] {
        try {
            task();
        } catch (...) {
            failed = true;
        }
    });
    if (!failed) return true;
    hostFailed_.store(true);
    Terminate();
    return false;
}

// The coordinator.

void ConversionRun::RunRows(RunPosition& position) {
    position.startTick = TickCount();
    position.lastTick = position.startTick;
    position.lastHandOver = position.startTick - kShowIntervalMs;
    // Only album gain asks the host before the first fetch: a hand-over less for every other run.
    if (loudness_.CountsAlbums())
        Synchronize([this] {
            loudness_.ExpectAlbums(
                host_, {setup_.settings, *setup_.writers, *setup_.readers, [this] { return Terminated(); }});
        });
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            rowsChanged_ = false;
            for (auto& row : rows_)
                if (row->state == Row::State::Running && row->finished) row->state = Row::State::Done;
        }
        for (auto& row : rows_)
            if (row->state == Row::State::Done && row->thread.joinable()) row->thread.join();
        if (Terminated()) {
            // No new row starts: the rows fetched ahead and not started go.
            const auto queued = std::find_if(rows_.begin(), rows_.end(),
                                             [](const auto& row) { return row->state == Row::State::Queued; });
            rows_.erase(queued, rows_.end());
        }
        StartRows();
        const std::uint32_t now = TickCount();
        if (HandOverDue(position, now)) {
            // A host that failed: the rows stop and the run ends as cancelled.
            if (!HandOver([this, &position, now] { HostStep(position, now); })) return;
            StartRows();
        }
        if (rows_.empty() && (exhausted_ || Terminated())) break;
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kWake, [this] { return rowsChanged_; });
    }
}

void ConversionRun::StartRows() {
    if (Terminated()) return;
    int running = 0;
    for (const auto& row : rows_)
        if (row->state == Row::State::Running) ++running;
    for (auto& row : rows_) {
        if (running >= setup_.filesAtOnce) break;
        if (row->state != Row::State::Queued) continue;
        // Rows start in list order: one that has to wait holds back the rest.
        if (Clashes(*row)) break;
        row->state = Row::State::Running;
        ++running;
        if (!setup_.progressWatched && exhausted_ && rows_.size() == 1) {
            ConvertOnThread(*row);
            continue;
        }
        try {
            row->thread = std::thread([this, r = row.get()] { ConvertOnThread(*r); });
        } catch (const std::system_error&) {
            ConvertOnThread(*row);  // no thread to be had: the row converts here
        }
    }
}

bool ConversionRun::Clashes(Row& row) {
    // Two running rows never write one file, nor does one write what another
    // reads: the later waits until the earlier has finished, so that the
    // outcome is that of converting one after another.
    auto keyOf = [](const std::string& path) {
        FileKey key;
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0) {
            key.exists = true;
            key.device = status.st_dev;
            key.inode = status.st_ino;
        }
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr) {
            key.path = resolved;
        } else if (::realpath(PathFolder(path).c_str(), resolved) != nullptr) {
            key.path = resolved;
            AppendSlash(key.path);
            key.path += PathFileName(path);
        } else {
            key.path = path;
        }
        return key;
    };
    // Keyed only once another row runs beside it: a row that runs alone (a
    // run of one file) resolves none of its paths.
    auto keyed = [&keyOf](Row& of) {
        if (of.keyed) return;
        of.source = keyOf(of.job.sourcePath);
        of.destination = keyOf(of.job.destinationPath);
        of.keyed = true;
    };
    auto same = [](const FileKey& a, const FileKey& b) {
        return a.path == b.path || (a.exists && b.exists && a.device == b.device && a.inode == b.inode);
    };
    for (const auto& other : rows_) {
        if (other->state != Row::State::Running) continue;
        keyed(row);
        keyed(*other);
        if (same(row.destination, other->destination) || same(row.destination, other->source) ||
            same(row.source, other->destination))
            return true;
    }
    return false;
}

bool ConversionRun::WantsFetch() const {
    if (exhausted_ || Terminated()) return false;
    if (oneAtATime_) return rows_.empty();
    int queued = 0;
    for (const auto& row : rows_)
        if (row->state == Row::State::Queued) ++queued;
    return queued < setup_.filesAtOnce;
}

bool ConversionRun::HandOverDue(const RunPosition& position, std::uint32_t now) const {
    if (WantsFetch()) return true;
    // The last rows' ends wait for nothing: the run ends as soon as they are done.
    if (!rows_.empty() && AllRowsDone()) return true;
    const bool showDue = oneAtATime_ || now - position.lastHandOver >= kShowIntervalMs;
    if (!rows_.empty() && rows_.front()->state == Row::State::Done && showDue) return true;
    if (rows_.empty()) return !oneAtATime_ && exhausted_ && position.shownRow != position.nextRow && !Terminated();
    const Row& oldest = *rows_.front();
    if (oneAtATime_ && oldest.driving.load() && !oldest.startShown) return true;
    if (!oneAtATime_ && showDue && !Terminated() &&
        (oldest.index != position.shownRow || ConvertedCount(position) != position.shownConverted))
        return true;
    if (!showDue || now - position.lastTick <= kProgressIntervalMs) return false;
    return std::any_of(rows_.begin(), rows_.end(),
                       [](const auto& row) { return row->state == Row::State::Running && row->driving.load(); });
}

// The main thread's side: one hand-over with everything that is due.
void ConversionRun::HostStep(RunPosition& position, std::uint32_t now) {
    // Several at once, what shows is refreshed at most once per interval;
    // a hand-over that only fetches shows nothing new before then.
    const bool showDue = oneAtATime_ || now - position.lastHandOver >= kShowIntervalMs;
    if (showDue) position.lastHandOver = now;
    for (;;) {
        while (!rows_.empty() && rows_.front()->state == Row::State::Done) {
            ReportRow(*rows_.front(), position);
            rows_.pop_front();
        }
        if (!WantsFetch()) break;
        // Several at once: the next rows are fetched ahead, so that a row
        // that ends can be followed without waiting for the window.
        const std::size_t fetchTo = oneAtATime_ ? 1 : 2 * static_cast<std::size_t>(setup_.filesAtOnce);
        std::size_t queued = 0;
        for (const auto& row : rows_)
            if (row->state == Row::State::Queued) ++queued;
        while (queued < fetchTo && !exhausted_) {
            std::optional<RowJob> job = FetchNextJob(position.nextRow, position.convertedCount, oneAtATime_);
            if (oneAtATime_) position.shownRow = position.nextRow;
            if (!job) {
                exhausted_ = true;
                break;
            }
            auto row = std::make_unique<Row>();
            row->index = position.nextRow++;
            row->job = std::move(*job);
            if (row->job.refusal.Found()) {
                // Refused by the plan: reported, not converted.
                row->problems.push_back(row->job.refusal);
                row->problemsBeforeEnd = 1;
                row->state = Row::State::Done;
            } else {
                ++queued;
            }
            rows_.push_back(std::move(row));
        }
        if (rows_.empty() || rows_.front()->state != Row::State::Done) break;
    }
    if (!oneAtATime_ && (showDue || (rows_.empty() && exhausted_))) ShowOldest(position);
    if (rows_.empty()) return;
    Row& oldest = *rows_.front();
    if (oneAtATime_ && oldest.driving.load() && !oldest.startShown) {
        // The row's start: its bar from 0, the rest as it stands.
        oldest.startShown = true;
        position.lastTick = now;
        position.fileBar = 0;
        ShowProgress(0, position.totalBar);
        return;
    }
    if (showDue && now - position.lastTick > kProgressIntervalMs) UpdateProgress(position, now);
}

void ConversionRun::ReportRow(Row& row, RunPosition& position) {
    const bool refused = row.job.refusal.Found();
    if (oneAtATime_ && row.driving.load() && !row.startShown) {
        position.fileBar = 0;
        ShowProgress(0, position.totalBar);
    }
    for (std::size_t i = 0; i < row.problemsBeforeEnd && i < row.problems.size(); ++i)
        host_.AddRowProblem(row.problems[i]);
    // One at a time, the row's end repeats the bars as they stand.
    if (oneAtATime_ && !refused) ShowProgress(position.fileBar, position.totalBar);
    for (std::size_t i = row.problemsBeforeEnd; i < row.problems.size(); ++i) host_.AddRowProblem(row.problems[i]);
    if (row.loudness.Measured()) host_.RowLoudnessMeasured(row.index, row.loudness.Lufs());
    host_.RowSeconds(row.index, row.seconds);
    if (row.copied && row.converted) host_.RowCopied(row.index);
    host_.RowFinished(row.index, row.converted);
    position.lastRow = row.index;
    position.lastWriting = refused ? std::string() : "Writing '" + row.job.destinationPath + "'";
    if (row.converted) ++position.convertedCount;
    position.bytesReported += row.fileSize.load();
}

// Several at once: the selection, the "Writing" caption and the file bar
// follow the oldest row that has not been reported; the count holds every
// row that has converted, reported or not.
void ConversionRun::ShowOldest(RunPosition& position) {
    if (Terminated()) return;
    if (rows_.empty() && !exhausted_) return;
    const int target = rows_.empty() ? position.nextRow : rows_.front()->index;
    const int converted = ConvertedCount(position);
    if (target != position.shownRow) {
        position.shownRow = target;
        position.fileBar = 0;
        host_.SetFileBar(0);
    } else if (converted == position.shownConverted) {
        ShowRunningCount(position);
        return;
    }
    position.shownConverted = converted;
    host_.SetConvertedCaption("Converted " + std::to_string(converted) + " of " + std::to_string(host_.RowCount()));
    if (position.selectedRow == target) {
        ShowRunningCount(position);
        return;
    }
    position.selectedRow = target;
    if (rows_.empty()) {
        // After the last row the list shows it, as it would one row at a time.
        if (position.lastRow >= 0) {
            host_.SelectRow(position.lastRow);
            if (!position.lastWriting.empty()) host_.SetWritingCaption(position.lastWriting);
        }
    } else {
        const Row& oldest = *rows_.front();
        host_.SelectRow(oldest.index);
        if (!oldest.job.refusal.Found()) host_.SetWritingCaption("Writing '" + oldest.job.destinationPath + "'");
    }
    ShowRunningCount(position);
}

bool ConversionRun::AllRowsDone() const {
    if (!exhausted_ && !Terminated()) return false;
    return std::all_of(rows_.begin(), rows_.end(), [](const auto& row) { return row->state == Row::State::Done; });
}

int ConversionRun::ConvertedCount(const RunPosition& position) const {
    int converted = position.convertedCount;
    for (const auto& row : rows_)
        if (row->state == Row::State::Done && row->converted) ++converted;
    return converted;
}

// The rows running, with those that start as this hand-over ends.
void ConversionRun::ShowRunningCount(RunPosition& position) {
    int running = 0;
    for (const auto& row : rows_)
        if (row->state != Row::State::Done) ++running;
    running = std::min(running, setup_.filesAtOnce);
    if (running == position.runningCount) return;
    position.runningCount = running;
    host_.SetRunningCount(running);
}

// The bars: the file bar for the oldest row, the total bar for the bytes of
// every finished row and the done bytes of every running one. Neither goes back.
void ConversionRun::UpdateProgress(RunPosition& position, std::uint32_t now) {
    std::int64_t bytesDone = position.bytesReported;
    bool anyDriving = false;
    std::int32_t fileBar = 0;
    for (const auto& row : rows_) {
        if (row->state == Row::State::Done) {
            bytesDone += row->fileSize.load();
            continue;
        }
        if (row->state != Row::State::Running || !row->driving.load()) continue;
        anyDriving = true;
        const std::uint64_t packed = row->progress.load(std::memory_order_relaxed);
        const ProgressUpdate update =
            ComputeProgress(static_cast<std::uint32_t>(packed >> 32), static_cast<std::uint32_t>(packed),
                            row->fileSize.load(), 0, totalBytes_);
        bytesDone += update.fileBytesDone;
        if (row.get() == rows_.front().get()) fileBar = update.filePosition;
        host_.RowProgress(row->index, update.filePosition * 100 / kProgressScale);
    }
    if (!anyDriving) return;
    position.lastTick = now;
    const std::int64_t totalPercent = bytesDone * 100 / totalBytes_;
    position.fileBar = std::max(position.fileBar, fileBar);
    position.totalBar = std::max(position.totalBar, static_cast<std::int32_t>(totalPercent * kProgressScale / 100));
    ShowProgress(position.fileBar, position.totalBar);

    const std::uint32_t elapsed = now - position.startTick;
    if (elapsed <= kEstimateDelayMs) return;
    ShowTimeRemaining(ComputeSecondsRemaining(elapsed, totalBytes_, bytesDone));
}

void ConversionRun::StopRows() {
    bool any = false;
    for (const auto& row : rows_) any = any || row->thread.joinable();
    if (!any) return;
    Terminate();
    for (auto& row : rows_)
        if (row->thread.joinable()) row->thread.join();
}

// A row, on its own thread.

void ConversionRun::ConvertOnThread(Row& row) {
    bool converted = false;
    const auto start = std::chrono::steady_clock::now();
    try {
        converted = ConvertJob(row);
        // Also after a cancel: the album then knows which of its outputs are without its gain.
        const bool kept = !converted && std::any_of(row.problems.begin(), row.problems.end(), [](const auto& p) {
            return p.problem == RowProblem::kExists;
        });
        loudness_.EndRow(row.loudness, row.job.sourcePath, row.job.destinationPath, converted, kept, row.problems);
    } catch (...) {
        converted = false;
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    {
        std::lock_guard lock(mutex_);
        row.seconds = seconds.count();
        row.converted = converted;
        row.finished = true;
        rowsChanged_ = true;
    }
    changed_.notify_one();
}

bool ConversionRun::ConvertJob(Row& row) {
    const RowJob& job = row.job;
    const std::string& sourcePath = job.sourcePath;
    const std::string& destinationPath = job.destinationPath;
    // Each problem names the row's source and destination; the host makes its line.
    auto ReportProblem = [&row, &job](RowProblem problem) -> RowProblemReport& {
        return row.problems.emplace_back(problem, job.sourcePath, job.destinationPath);
    };
    auto ReportWriteProblem = [&ReportProblem](const WriteCause& cause) {
        ReportProblem(cause.problem).error = cause.error;
    };
    ConversionContext context(setup_.settings, *setup_.writers);
    context.cancelled = [this] { return Terminated(); };
    // Declared before the reader, so that the output file is closed before
    // an unfinished temporary file goes.
    std::unique_ptr<SPendingFile> pending;
    std::unique_ptr<Reader> reader;
    std::optional<OutputRecord> record;
    std::int64_t fileSize = 0;
    bool fileDone = false;
    try {
        if (PathTooLong(sourcePath)) {
            ReportProblem(RowProblem::kSourcePathTooLong);
        } else if (IsNonRegularFile(sourcePath)) {
            // Refused before a temporary file is made or a reader waits on it.
            ReportProblem(RowProblem::kNotRegularFile);
        } else if (PathTooLong(destinationPath) || PathFileName(destinationPath).size() > NAME_MAX) {
            ReportProblem(RowProblem::kDestinationPathTooLong);
        } else if (IsSameFile(sourcePath, destinationPath)) {
            ReportProblem(RowProblem::kOwnSource);
        } else if (!job.mayReplace && PathExists(destinationPath)) {
            ReportProblem(RowProblem::kExists);
        } else if (IsFolder(destinationPath)) {
            ReportProblem(RowProblem::kDestinationIsFolder);
        } else if (BelongsToAnotherUserInSharedFolder(destinationPath)) {
            ReportProblem(RowProblem::kOtherUsersDestination);
        } else if (PathExists(destinationPath) && !IsLink(destinationPath) &&
                   ::access(destinationPath.c_str(), W_OK) != 0) {
            // A file its owner made read-only is not replaced behind that. (A
            // link is replaced as a name, whatever it points at.)
            ReportProblem(RowProblem::kReadOnly);
        } else {
            // The output goes to a temporary file that takes the destination's
            // place only when complete.
            {
                std::shared_lock creating(folderSweep_);
                pending = std::make_unique<SPendingFile>(destinationPath);
            }
            if (!pending->IsOpen()) {
                RowProblemReport& refused = ReportProblem(RowProblem::kCannotCreateFile);
                refused.folder = pending->RefusingFolder();
                refused.error = pending->RefusalError();
            } else {
                RemoveLeftoversOnce(PathFolder(pending->Name()));
                // The source as it is before it is read: one changed while
                // it converts is newer than its record says.
                record = RecordOfSource(sourcePath, setup_.settings);
                context.outputPath = pending->WriterPath();
                fileSize = static_cast<std::int64_t>(record ? record->sourceSize : PathFileSize(sourcePath));
                row.fileSize.store(fileSize);
                loudness_.BeginRow(row.loudness, context, *setup_.readers, sourcePath, [this] { return Terminated(); });
                if (setup_.settings.copySame && CopiesAsTarget(InspectSourceCoding(sourcePath), setup_.settings)) {
                    // Already what the target writes: its bytes, not a second encoding.
                    row.copied = true;
                    loudness_.MeasureCopiedRow(row.loudness, context, *setup_.readers, sourcePath,
                                               [this] { return Terminated(); });
                    const RowProblem failure = CopySource(sourcePath, pending->WriterPath(), row);
                    if (failure == RowProblem::kWriteFailed) {
                        ReportWriteProblem(WriteProblem(destinationPath));
                    } else if (failure != RowProblem::kNone) {
                        ReportProblem(failure);
                    } else {
                        fileDone = true;
                    }
                } else {
                    ConvertError code = ConvertError::kOk;
                    reader = CreateReader(*setup_.readers, sourcePath, context, code);
                    if (!reader || code != ConvertError::kOk) {
                        RowProblemReport& refused = ReportProblem(ReaderProblem(reader != nullptr, code));
                        if (refused.problem == RowProblem::kTooManyTags) refused.count = kMostTags;
                    } else {
                        DriveReader(*reader, row);
                        fileDone = true;
                    }
                }
            }
        }
    } catch (const std::bad_alloc&) {
        fileDone = false;
        ReportProblem(RowProblem::kNoMemory);
    } catch (...) {
        fileDone = false;
        ReportProblem(RowProblem::kUnexpected);
    }

    // The row's bytes count as done from here; what follows is reported after the bars.
    row.problemsBeforeEnd = row.problems.size();

    // The end of the output, on every path: cancelled and failed rows close
    // their file too before it is removed.
    bool finished = row.copied;  // a copy has no stage to finish
    try {
        if (OutputStage* stage = context.outputStage.load()) finished = stage->Finish();
    } catch (...) {
        finished = false;
    }
    reader.reset();

    if (Terminated() || !fileDone) return false;
    // What the chain raised; an output the stage could not finish is one not written.
    if (const RowProblem failure = context.failures.Reported(); failure != RowProblem::kNone || !finished) {
        if (failure == RowProblem::kNone || failure == RowProblem::kWriteFailed)
            ReportWriteProblem(WriteProblem(destinationPath, context.failures.WriteError()));
        else
            ReportProblem(failure);
        return false;
    }
    bool outputDamaged = false;
    std::size_t sourcePictures = 0;
    // A copy holds the source's own tags: they go, so that it gets those a converted row gets.
    if (row.copied && !StripTags(pending->WriterPath(), PathExtension(destinationPath), &outputDamaged)) {
        if (outputDamaged) {
            ReportWriteProblem(WriteProblem(destinationPath));
            return false;
        }
        ReportProblem(RowProblem::kTagsNotCopied);
    } else if (!CopyTags(sourcePath, pending->WriterPath(), PathExtension(destinationPath), setup_.settings.tags,
                         row.loudness.Tags(PathExtension(destinationPath)), &outputDamaged, &sourcePictures)) {
        if (outputDamaged) {
            ReportWriteProblem(WriteProblem(destinationPath));
            return false;
        }
        ReportProblem(RowProblem::kTagsNotCopied);
    }
    // A help to later runs, never a condition of this one.
    if (record) WriteOutputRecord(pending->Handle(), *record);
    switch (pending->Place(job.mayReplace)) {
    case SPendingFile::Placing::Done:
        if (const std::int64_t lostAt = context.damagedAtMs.load(); lostAt >= 0)
            ReportProblem(RowProblem::kDamagedKept).count = static_cast<std::size_t>(lostAt);
        if (context.checksumFailed.load()) ReportProblem(RowProblem::kChecksumFailed);
        if (sourcePictures != 0) {
            RowProblemReport& leftOut = ReportProblem(RowProblem::kPicturesLeftOut);
            leftOut.count = sourcePictures;
            leftOut.limit = kMostCopiedPictures;
        }
        return true;
    case SPendingFile::Placing::Appeared: ReportProblem(RowProblem::kAppeared); return false;
    case SPendingFile::Placing::Refused: ReportProblem(RowProblem::kOtherUsersDestination); return false;
    case SPendingFile::Placing::Failed: break;
    }
    ReportWriteProblem(WriteProblem(destinationPath));
    return false;
}

void ConversionRun::RemoveLeftoversOnce(const std::string& folder) {
    std::unique_lock sweeping(folderSweep_);
    if (cleanedFolders_.insert(folder).second) RemoveLeftoverPendingFiles(folder);
}

RowProblem ConversionRun::CopySource(const std::string& sourcePath, const std::string& outputPath, Row& row) {
    constexpr std::uint32_t kCopyBlockBytes = 1u << 20;
    SFile source(sourcePath, SFile::kRead, SFile::kOpenExisting, false);
    if (!source.IsOpen()) return RowProblem::kReadFailed;
    std::uint8_t sizeFailed = 0;
    const std::uint64_t total = HandleFileSize(source.Handle(), &sizeFailed);
    if (sizeFailed) return RowProblem::kReadFailed;
    SFile output(outputPath, SFile::kWrite, SFile::kCreateAlways, false);
    if (!output.IsOpen()) return RowProblem::kWriteFailed;
    // Progress in units of 2^shift bytes, so that it fits 32 bits.
    unsigned shift = 0;
    while ((total >> shift) > 0xFFFFFFFFu) ++shift;
    {
        std::lock_guard lock(mutex_);
        row.driving.store(true);
        rowsChanged_ = true;
    }
    changed_.notify_one();
    std::vector<std::uint8_t> block(kCopyBlockBytes);
    std::uint64_t done = 0;
    while (!Terminated()) {
        std::uint8_t readFailed = 0;
        const std::uint32_t got = source.Read(block.data(), kCopyBlockBytes, kSeekCurrent, &readFailed);
        if (readFailed) return RowProblem::kReadFailed;
        if (got == 0) break;
        if (!output.Write(block.data(), got, kSeekCurrent)) return RowProblem::kWriteFailed;
        done += got;
        const std::uint32_t progress[2] = {static_cast<std::uint32_t>(total >> shift),
                                           static_cast<std::uint32_t>(std::min(done, total) >> shift)};
        row.progress.store(PackProgress(progress), std::memory_order_relaxed);
    }
    return RowProblem::kNone;
}

void ConversionRun::DriveReader(Reader& reader, Row& row) {
    {
        std::lock_guard lock(mutex_);
        row.driving.store(true);
        rowsChanged_ = true;
    }
    changed_.notify_one();
    while (reader.ProcessNextBlock()) {
        if (Terminated()) break;
        std::uint32_t progress[2] = {0, 0};
        reader.GetProgress(progress);
        row.progress.store(PackProgress(progress), std::memory_order_relaxed);
    }
}

// The host's side of a fetch.

std::optional<ConversionRun::RowJob> ConversionRun::FetchNextJob(std::int32_t rowIndex, std::int32_t convertedCount,
                                                                 bool show) {
    if (show) host_.SetFileBar(0);
    const int rows = host_.RowCount();
    if (show) host_.SetConvertedCaption("Converted " + std::to_string(convertedCount) + " of " + std::to_string(rows));
    if (rowIndex >= rows) return std::nullopt;
    if (show) host_.SelectRow(rowIndex);
    RowJob job;
    job.sourcePath = host_.RowSourcePath(rowIndex);
    job.refusal = host_.RowRefusal(rowIndex);
    if (job.refusal.Found()) return job;
    job.destinationPath = host_.RowDestination(rowIndex);
    job.mayReplace = host_.MayReplace(rowIndex);
    if (show) host_.SetWritingCaption("Writing '" + job.destinationPath + "'");
    return job;
}

void ConversionRun::ShowProgress(std::int32_t fileBar, std::int32_t totalBar) {
    if (fileBar > kProgressScale) fileBar = kProgressScale;
    if (totalBar > kProgressScale) totalBar = kProgressScale;
    host_.SetTitle(ProgressTitle(totalBar));
    host_.SetFileBar(fileBar);
    host_.SetTotalBar(totalBar);
}

void ConversionRun::ShowTimeRemaining(std::int32_t secondsRemaining) {
    host_.SetTimeRemainingCaption(TimeRemainingText(secondsRemaining));
}

}  // namespace kestrov
