/*
 * Converts the host's rows one by one on a worker thread, each through a temporary file that
 * replaces the destination only on success. Execute loops over ConvertRow, which fetches a plan on
 * the main thread, lets ConvertJob do the work and reports the result. A RunPosition travels by
 * reference through these calls and carries the counts and bar positions from row to row. Failures
 * become problem lines for the host, and a failed row does not end the run.
 */
#include "engine/ConversionRun.h"

#include <chrono>
#include <climits>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/Progress.h"
#include "support/FileReplace.h"
#include "support/Paths.h"
#include "support/SFile.h"

namespace kestrov {

namespace {

constexpr std::uint32_t kProgressIntervalMs = 500;
constexpr std::uint32_t kEstimateDelayMs = 5000;

std::string ReaderProblem(bool haveReader, ConvertError code, const std::string& source) {
    // Without a reader the code is not consulted: the file type is taken as unsupported.
    if (!haveReader)
        return "'" + PathExtension(source) + "' file type is not supported. Error whilst converting '" +
               source + "'.";
    switch (code) {
    case ConvertError::kCodecUnavailable: return "Unable to load CODEC to convert '" + source + "'.";
    case ConvertError::kOutputFailed: return "Device output error for '" + source + "'.";
    case ConvertError::kNoMemory: return "Insufficient memory to convert '" + source + "'.";
    case ConvertError::kFormatUnsupported:
        return "Unsupported sample rate or channel count in '" + source + "'.";
    case ConvertError::kProtected: return "Protected audio file cannot convert '" + source + "'.";
    case ConvertError::kNoAudio: return "No audio to convert in '" + source + "'.";
    default: return "Unable to read from '" + source + "'.";
    }
}

// The same file by device and inode, or by path when either is missing.
bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    // Comparing device and inode also catches hard links and symbolic links to the source, which
    // differ as text. A destination that does not exist yet fails stat, so the paths decide.
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return a == b;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool IsFolder(const std::string& path) {
    bool isFolder = false;
    return PathExists(path, &isFolder) && isFolder;
}

}  // namespace

ConversionRun::ConversionRun(bool createSuspended, std::int64_t totalBytes, ConversionHost& host,
                             MainThreadDispatcher& dispatcher, ConversionSetup setup)
    : SThread(dispatcher), host_(host), setup_(std::move(setup)),
      totalBytes_(totalBytes == 0 ? 1 : totalBytes) {
    // The worker may run before the constructor returns; the members it uses are already
    // initialised here.
    if (!createSuspended) Start();
}

// The worker uses this object's members, so they must outlive it.
ConversionRun::~ConversionRun() { WaitFor(); }

std::uint32_t ConversionRun::TickCount() const {
    using namespace std::chrono;
    // The cast wraps about every 49.7 days, so use differences only. From 4294967000 to 300 the
    // unsigned subtraction still gives 596 ms.
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void ConversionRun::Execute() {
    // Lives outside the try so that FinishRun has the last bar positions even after an exception.
    RunPosition position;
    try {
        RunRows(position);
    } catch (...) {
        // Whatever escaped a row (the host itself failing): the run still ends
        // cleanly, so that the window never waits for it forever.
    }
    FinishRun(position);
}

void ConversionRun::FinishRun(RunPosition& position) {
    // The total bar ends full however the run ended, also after a cancel.
    position.totalBar = kProgressScale;
    try {
        Synchronize([this, file = position.fileBar, total = position.totalBar] { ShowProgress(file, total); });
    } catch (...) {
    }
    running_.store(false);  // nothing follows this
}

void ConversionRun::RunRows(RunPosition& position) {
    position.startTick = TickCount();
    // The index moves on after failed rows too. Termination is looked at after a row, not before
    // it.
    while (ConvertRow(position)) {
        ++position.rowIndex;
        if (Terminated()) break;
    }
}

bool ConversionRun::ConvertRow(RunPosition& position) {
    std::optional<RowJob> job;
    // Writing to job by reference works because Synchronize waits for the main thread; the
    // counters go by value.
    Synchronize([this, &job, row = position.rowIndex, converted = position.convertedCount] {
        job = FetchNextJob(row, converted);
    });
    if (!job) return false;
    const bool rowConverted = ConvertJob(*job, position);
    if (rowConverted) ++position.convertedCount;
    // Refused, failed and cancelled rows are reported here too, with false.
    Synchronize([this, row = position.rowIndex, rowConverted] { host_.RowFinished(row, rowConverted); });
    return true;
}

// Works in three stages: checks and conversion into the temporary file, closing the output, then
// judging the flags and moving the file into place. The middle stage runs whether or not the first
// succeeded.
bool ConversionRun::ConvertJob(const RowJob& job, RunPosition& position) {
    const std::string& sourcePath = job.sourcePath;
    const std::string& destinationPath = job.destinationPath;
    if (!job.refusal.empty()) {
        ReportProblem(job.refusal);
        return false;
    }
    // Declared before the reader so that it outlives it: the reader's chain raises its flags here.
    ConversionContext context(setup_.settings, *setup_.writers);
    // Declared before the reader, so that the output file is closed before
    // an unfinished temporary file goes.
    std::unique_ptr<SPendingFile> pending;
    std::unique_ptr<Reader> reader;
    std::int64_t fileSize = 0;
    bool fileDone = false;
    try {
        // The first check that fails gives the row its one problem line, and no temporary file is
        // created until the checks have passed.
        if (PathTooLong(sourcePath)) {
            ReportProblem("Path too long to convert '" + sourcePath + "'.");
        } else if (PathTooLong(destinationPath) || PathFileName(destinationPath).size() > NAME_MAX) {
            ReportProblem("Path too long to write '" + destinationPath + "'.");
        } else if (IsSameFile(sourcePath, destinationPath)) {
            ReportProblem("'" + sourcePath + "' was not converted: it would replace itself.");
        } else if (!job.mayReplace && PathExists(destinationPath)) {
            ReportProblem("'" + destinationPath + "' exists and was not replaced.");
        } else if (IsFolder(destinationPath)) {
            ReportProblem("Unable to write to '" + destinationPath + "': it is a folder.");
        } else if (PathExists(destinationPath) && ::access(destinationPath.c_str(), W_OK) != 0) {
            // A file its owner made read-only is not replaced behind that.
            ReportProblem("Unable to write to '" + destinationPath + "': it is read-only.");
        } else {
            // The output goes to a temporary file that takes the destination's
            // place only when complete.
            pending = std::make_unique<SPendingFile>(destinationPath);
            if (!pending->IsOpen()) {
                ReportProblem("Unable to create a file in '" + pending->RefusingFolder() + "'.");
            } else {
                RemoveLeftoversOnce(PathFolder(pending->Name()));
                context.outputPath = pending->Name();
                // Rows stopped before this point keep a size of 0.
                fileSize = static_cast<std::int64_t>(PathFileSize(sourcePath));
                ConvertError code = ConvertError::kOk;
                reader = CreateReader(*setup_.readers, sourcePath, context, code);
                // A reader can come back together with an error code, so both are tested.
                if (!reader || code != ConvertError::kOk) {
                    ReportProblem(ReaderProblem(reader != nullptr, code, sourcePath));
                } else {
                    DriveReader(*reader, fileSize, position);
                    // Means that the block loop ended without an exception, also after a cancel;
                    // whether the output is good is decided below.
                    fileDone = true;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        fileDone = false;
        ReportProblem("Insufficient memory to convert '" + sourcePath + "'.");
    } catch (...) {
        fileDone = false;
        ReportProblem("Unexpected error whilst converting '" + sourcePath + "'.");
    }

    // A row that failed after its size was read counts in full, so the total keeps moving past it.
    position.bytesBefore += fileSize;
    Synchronize([this, file = position.fileBar, total = position.totalBar] { ShowProgress(file, total); });

    // The end of the output, on every path: cancelled and failed rows close
    // their file too before it is removed.
    bool finished = false;
    try {
        // Must come before the reader is destroyed: the stage belongs to the reader's chain, and
        // its pointer is gone afterwards.
        if (OutputStage* stage = context.outputStage.load()) finished = stage->Finish();
    } catch (...) {
        finished = false;
    }
    // Closes the output before it is moved, and no flag is raised after this, so the tests below
    // see final values.
    reader.reset();

    // A cancelled row ends without a message, and one that is not done has already been reported.
    // The specific causes below come before the general write failure, so the row gets the more
    // telling line.
    if (Terminated() || !fileDone) return false;
    if (context.readFailed) {
        ReportProblem("Unable to read from '" + sourcePath + "'.");
        return false;
    }
    if (context.protectedSource) {
        ReportProblem("Protected WMA file cannot convert '" + destinationPath + "'.");
        return false;
    }
    if (context.sizeLimitReached) {
        ReportProblem("'" + destinationPath + "' was not written: a WAV file cannot hold more than 4 GB.");
        return false;
    }
    if (!finished || context.writeFailed) {
        ReportProblem("Unable to write to '" + destinationPath + "'.");
        return false;
    }
    // The destination may have appeared since the check at the start, so the permission to replace
    // is passed again. On any result but Done the row counts as failed.
    switch (pending->Place(job.mayReplace)) {
    case SPendingFile::Placing::Done: return true;
    case SPendingFile::Placing::Appeared:
        ReportProblem("'" + destinationPath + "' was not replaced: it appeared during the conversion.");
        return false;
    case SPendingFile::Placing::Failed: break;
    }
    ReportProblem("Unable to write to '" + destinationPath + "'.");
    return false;
}

void ConversionRun::RemoveLeftoversOnce(const std::string& folder) {
    // insert reports true only for a folder not seen before in this run.
    if (cleanedFolders_.insert(folder).second) RemoveLeftoverPendingFiles(folder);
}

void ConversionRun::DriveReader(Reader& reader, std::int64_t fileSize, RunPosition& position) {
    std::uint32_t lastTick = TickCount();
    position.fileBar = 0;
    Synchronize([this, total = position.totalBar] { ShowProgress(0, total); });
    while (reader.ProcessNextBlock()) {
        if (Terminated()) break;
        const std::uint32_t now = TickCount();
        // Limits hand-overs to the main thread: at 500 ms since the last update the block is
        // skipped, at 501 ms the bars move.
        if (now - lastTick <= kProgressIntervalMs) continue;
        lastTick = now;
        UpdateProgress(reader, fileSize, position);
    }
}

void ConversionRun::UpdateProgress(Reader& reader, std::int64_t fileSize, RunPosition& position) {
    std::uint32_t progress[2] = {0, 0};
    reader.GetProgress(progress);
    const ProgressUpdate update =
        ComputeProgress(progress[0], progress[1], fileSize, position.bytesBefore, totalBytes_);
    position.fileBar = update.filePosition;
    position.totalBar = update.totalPosition;
    Synchronize([this, file = position.fileBar, total = position.totalBar] { ShowProgress(file, total); });

    // Measured from the start of the run, not of the row. No estimate is shown up to 5000 ms.
    const std::uint32_t elapsed = TickCount() - position.startTick;
    if (elapsed <= kEstimateDelayMs) return;
    // Bytes done are the finished rows plus this file's share: 3,000,000 before and 1,000,000 here
    // count as 4,000,000.
    const std::int32_t secondsRemaining =
        ComputeSecondsRemaining(elapsed, totalBytes_, position.bytesBefore + update.fileBytesDone);
    Synchronize([this, secondsRemaining] { ShowTimeRemaining(secondsRemaining); });
}

void ConversionRun::ReportProblem(const std::string& line) {
    Synchronize([this, &line] { host_.AddProblemLine(line); });
}

// Rows are counted anew on each call, so a list that changes during the run is followed. The
// caption is set before the end test: after three rows with one failure, the call for index 3
// shows "Converted 2 of 3" and returns nothing.
std::optional<ConversionRun::RowJob> ConversionRun::FetchNextJob(std::int32_t rowIndex, std::int32_t convertedCount) {
    host_.SetFileBar(0);
    const int rows = host_.RowCount();
    host_.SetConvertedCaption("Converted " + std::to_string(convertedCount) + " of " + std::to_string(rows));
    if (rowIndex >= rows) return std::nullopt;
    host_.SelectRow(rowIndex);
    RowJob job;
    job.sourcePath = host_.RowSourcePath(rowIndex);
    job.refusal = host_.RowRefusal(rowIndex);
    // A refused row returns before the host is asked for a destination, which stays empty.
    if (!job.refusal.empty()) return job;
    job.destinationPath = host_.RowDestination(rowIndex);
    job.mayReplace = host_.MayReplace(rowIndex);
    host_.SetWritingCaption("Writing '" + job.destinationPath + "'");
    return job;
}

void ConversionRun::ShowProgress(std::int32_t fileBar, std::int32_t totalBar) {
    // Only the upper end is limited here; values below zero pass through unchanged.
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
