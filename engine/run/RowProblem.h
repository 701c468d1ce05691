// Why a row did not convert, or what went wrong beside its conversion, as a
// code with what its line names. Set once where the failure is found; the
// front ends turn it into the line a user reads (app/batch/RowProblemText.h).
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace kestrov {

enum class RowProblem {
    kNone,
    kSourcePathTooLong,
    kDestinationPathTooLong,
    kNotRegularFile,
    kOwnSource,
    kReplacesOtherSource,  // other: the source whose place it would take
    kSharedDestination,    // other: the source that converts to the same destination
    kExists,
    kDestinationIsFolder,
    kOtherUsersDestination,
    kReadOnly,
    kCannotCreateFile,    // folder: the folder that refused it; error
    kCannotCreateFolder,  // folder; error
    kUnsupported,         // no reader takes the source's type
    kCodecUnavailable,
    kOutputFailed,
    kNoMemory,
    kFormatUnsupported,
    kProtected,
    kProtectedWma,
    kNoAudio,
    kTooManyTags,  // count: the most tags a source may hold
    kReadFailed,
    kDamagedKept,     // count: where audio was first lost, in ms; the rest was converted
    kChecksumFailed,  // read whole, but its audio does not match its own checksum; converted
    kWavTooLarge,
    kWriteFailed,  // error
    kNoSpace,      // a write failed with the destination's file system full
    kTagsNotCopied,
    kPicturesLeftOut,  // count: the source's pictures; limit: those copied
    kAppeared,
    kAlbumGainNotWritten,
    kAlbumGainLeftOpen,  // folder: the album's source folder; the run was cancelled before its end
    kUnexpected,
    // Rows the command line's plan keeps out of the run.
    kSkippedOwnSource,
    kSkippedExists,
    // --update: the destination stands for the source as it is now.
    kSkippedUpToDate,
    kFolderUnusable,  // other: the folder check's line
    kCount
};

struct RowProblemReport {
    RowProblemReport() = default;
    RowProblemReport(RowProblem code, std::string sourcePath, std::string destinationPath)
        : problem(code), source(std::move(sourcePath)), destination(std::move(destinationPath)) {}

    RowProblem problem = RowProblem::kNone;
    std::string source;
    std::string destination;
    std::string folder;
    std::string other;
    std::size_t count = 0;
    std::size_t limit = 0;
    int error = 0;  // the errno of the call that failed, where the system gave one

    bool Found() const { return problem != RowProblem::kNone; }
};

}  // namespace kestrov
