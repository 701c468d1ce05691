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

std::string ReaderProblem(bool haveReader, std::uint8_t code, const std::string& source) {
    if (!haveReader)
        return "'" + PathExtension(source) + "' file type is not supported. Error whilst converting '" +
               source + "'.";
    switch (code) {
    case kConvertCodecUnavailable: return "Unable to load CODEC to convert '" + source + "'.";
    case kConvertOutputFailed: return "Device output error for '" + source + "'.";
    case kConvertNoMemory: return "Insufficient memory to convert '" + source + "'.";
    case kConvertFormatUnsupported:
        return "Unsupported sample rate or channel count in '" + source + "'.";
    default: return "Unable to read from '" + source + "'.";
    }
}

// The same file by device and inode, or by path when either is missing.
bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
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
    if (!createSuspended) Start();
}

ConversionRun::~ConversionRun() { WaitFor(); }

std::uint32_t ConversionRun::TickCount() const {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void ConversionRun::Execute() {
    try {
        RunRows();
    } catch (...) {
        // Whatever escaped a row (the host itself failing): the run still ends
        // cleanly, so that the window never waits for it forever.
    }
    FinishRun();
}

void ConversionRun::FinishRun() {
    totalPosition_ = kProgressScale;
    try {
        Synchronize([this] { ShowProgress(); });
    } catch (...) {
    }
    running_.store(false);  // nothing follows this
}

void ConversionRun::RunRows() {
    fileIndex_ = 0;
    convertedCount_ = 0;
    totalPosition_ = 0;
    std::int64_t bytesBefore = 0;
    const std::uint32_t runStart = TickCount();
    while (ConvertRow(bytesBefore, runStart)) {
        ++fileIndex_;
        if (Terminated()) break;
    }
}

bool ConversionRun::ConvertRow(std::int64_t& bytesBefore, std::uint32_t runStart) {
    Synchronize([this] { FetchNextJob(); });
    if (!haveJob_) return false;
    rowConverted_ = ConvertJob(bytesBefore, runStart);
    if (rowConverted_) ++convertedCount_;
    Synchronize([this] { host_.RowFinished(fileIndex_, rowConverted_); });
    return true;
}

bool ConversionRun::ConvertJob(std::int64_t& bytesBefore, std::uint32_t runStart) {
    if (!refusal_.empty()) {
        ReportProblem(refusal_);
        return false;
    }
    ConversionContext context(setup_.settings, *setup_.writers);
    // Declared before the reader, so that the output file is closed before
    // an unfinished temporary file goes.
    std::unique_ptr<SPendingFile> pending;
    std::unique_ptr<Reader> reader;
    std::int64_t fileSize = 0;
    bool fileDone = false;
    try {
        if (PathTooLong(sourcePath_)) {
            ReportProblem("Path too long to convert '" + sourcePath_ + "'.");
        } else if (PathTooLong(destinationPath_) || PathFileName(destinationPath_).size() > NAME_MAX) {
            ReportProblem("Path too long to write '" + destinationPath_ + "'.");
        } else if (IsSameFile(sourcePath_, destinationPath_)) {
            ReportProblem("'" + sourcePath_ + "' was not converted: it would replace itself.");
        } else if (!mayReplace_ && PathExists(destinationPath_)) {
            ReportProblem("'" + destinationPath_ + "' exists and was not replaced.");
        } else if (IsFolder(destinationPath_)) {
            ReportProblem("Unable to write to '" + destinationPath_ + "': it is a folder.");
        } else if (PathExists(destinationPath_) && ::access(destinationPath_.c_str(), W_OK) != 0) {
            // A file its owner made read-only is not replaced behind that.
            ReportProblem("Unable to write to '" + destinationPath_ + "': it is read-only.");
        } else {
            // The output goes to a temporary file that takes the destination's
            // place only when complete.
            pending = std::make_unique<SPendingFile>(destinationPath_);
            if (!pending->IsOpen()) {
                ReportProblem("Unable to create a file in '" + pending->RefusingFolder() + "'.");
            } else {
                RemoveLeftoversOnce(PathFolder(pending->Name()));
                context.outputPath = pending->Name();
                fileSize = static_cast<std::int64_t>(PathFileSize(sourcePath_));
                std::uint8_t code = kConvertOk;
                reader = CreateReader(*setup_.readers, sourcePath_, context, code);
                if (!reader || code != kConvertOk) {
                    ReportProblem(ReaderProblem(reader != nullptr, code, sourcePath_));
                } else {
                    DriveReader(*reader, fileSize, bytesBefore, runStart);
                    fileDone = true;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        fileDone = false;
        ReportProblem("Insufficient memory to convert '" + sourcePath_ + "'.");
    } catch (...) {
        fileDone = false;
        ReportProblem("Unexpected error whilst converting '" + sourcePath_ + "'.");
    }

    bytesBefore += fileSize;
    Synchronize([this] { ShowProgress(); });

    // The end of the output, on every path: cancelled and failed rows close
    // their file too before it is removed.
    bool finished = false;
    try {
        if (OutputStage* stage = context.outputStage.load()) finished = stage->Finish();
    } catch (...) {
        finished = false;
    }
    reader.reset();

    if (Terminated() || !fileDone) return false;
    if (context.readFailed) {
        ReportProblem("Unable to read from '" + sourcePath_ + "'.");
        return false;
    }
    if (context.protectedSource) {
        ReportProblem("Protected WMA file cannot convert '" + destinationPath_ + "'.");
        return false;
    }
    if (context.sizeLimitReached) {
        ReportProblem("'" + destinationPath_ + "' was not written: a WAV file cannot hold more than 4 GB.");
        return false;
    }
    if (!finished || context.writeFailed) {
        ReportProblem("Unable to write to '" + destinationPath_ + "'.");
        return false;
    }
    switch (pending->Place(mayReplace_)) {
    case SPendingFile::Placing::Done: return true;
    case SPendingFile::Placing::Appeared:
        ReportProblem("'" + destinationPath_ + "' was not replaced: it appeared during the conversion.");
        return false;
    case SPendingFile::Placing::Failed: break;
    }
    ReportProblem("Unable to write to '" + destinationPath_ + "'.");
    return false;
}

void ConversionRun::RemoveLeftoversOnce(const std::string& folder) {
    if (cleanedFolders_.insert(folder).second) RemoveLeftoverPendingFiles(folder);
}

void ConversionRun::DriveReader(Reader& reader, std::int64_t fileSize,
                                std::int64_t bytesBefore, std::uint32_t runStart) {
    std::uint32_t lastTick = TickCount();
    filePosition_ = 0;
    Synchronize([this] { ShowProgress(); });
    while (reader.ProcessNextBlock()) {
        if (Terminated()) break;
        const std::uint32_t now = TickCount();
        if (now - lastTick <= kProgressIntervalMs) continue;
        lastTick = now;
        UpdateProgress(reader, fileSize, bytesBefore, runStart);
    }
}

void ConversionRun::UpdateProgress(Reader& reader, std::int64_t fileSize,
                                   std::int64_t bytesBefore, std::uint32_t runStart) {
    std::uint32_t progress[2] = {0, 0};
    reader.GetProgress(progress);
    const ProgressUpdate update = ComputeProgress(progress[0], progress[1], fileSize, bytesBefore, totalBytes_);
    filePosition_ = update.filePosition;
    totalPosition_ = update.totalPosition;
    Synchronize([this] { ShowProgress(); });

    const std::uint32_t elapsed = TickCount() - runStart;
    if (elapsed <= kEstimateDelayMs) return;
    secondsRemaining_ = ComputeSecondsRemaining(elapsed, totalBytes_, bytesBefore + update.fileBytesDone);
    Synchronize([this] { ShowTimeRemaining(); });
}

void ConversionRun::ReportProblem(const std::string& line) {
    problemText_ = line;
    Synchronize([this] { AddProblemLine(); });
}

void ConversionRun::FetchNextJob() {
    host_.SetFileBar(0);
    const int rows = host_.RowCount();
    host_.SetConvertedCaption("Converted " + std::to_string(convertedCount_) + " of " + std::to_string(rows));
    haveJob_ = fileIndex_ < rows;
    sourcePath_.clear();
    destinationPath_.clear();
    refusal_.clear();
    if (!haveJob_) return;
    host_.SelectRow(fileIndex_);
    sourcePath_ = host_.RowSourcePath(fileIndex_);
    refusal_ = host_.RowRefusal(fileIndex_);
    if (!refusal_.empty()) return;
    destinationPath_ = host_.RowDestination(fileIndex_);
    mayReplace_ = host_.MayReplace(fileIndex_);
    host_.SetWritingCaption("Writing '" + destinationPath_ + "'");
}

void ConversionRun::AddProblemLine() { host_.AddProblemLine(problemText_); }

void ConversionRun::ShowProgress() {
    if (filePosition_ > kProgressScale) filePosition_ = kProgressScale;
    if (totalPosition_ > kProgressScale) totalPosition_ = kProgressScale;
    host_.SetTitle(ProgressTitle(totalPosition_));
    host_.SetFileBar(filePosition_);
    host_.SetTotalBar(totalPosition_);
}

void ConversionRun::ShowTimeRemaining() { host_.SetTimeRemainingCaption(TimeRemainingText(secondsRemaining_)); }

}  // namespace kestrov
