// What the conversion run needs of the front end that hosts it (the
// conversion controller, the command line). Every call is made on the main
// thread, through the run's blocking hand-over. Rows are fetched in list
// order, and reported (problems, then RowFinished) in the same order,
// however the rows that convert at once end.
#pragma once

#include <string>
#include <vector>

#include "engine/run/RowProblem.h"

namespace kestrov {

// An output the run keeps as it is (it exists, or is up to date).
struct KeptOutput {
    std::string sourcePath;
    std::string destinationPath;
};

class ConversionHost {
public:
    virtual ~ConversionHost() = default;

    // The conversion list.
    virtual int RowCount() = 0;
    // The row's full source path; empty when the row has none.
    virtual std::string RowSourcePath(int row) = 0;
    virtual void SelectRow(int row) = 0;

    // Where the source converts to: folder by the destination choice, the
    // source's name, the target's extension.
    virtual std::string DestinationFor(const std::string& sourcePath) = 0;
    // The new path the user gave an existing destination, or the path itself.
    virtual std::string ApplyRename(const std::string& destinationPath) = 0;

    // The plan of a row, asked once when the row starts. Its destination: by
    // default the rule's path with the user's rename.
    virtual std::string RowDestination(int row) { return ApplyRename(DestinationFor(RowSourcePath(row))); }
    // Found: the row is not converted and this problem is reported instead.
    virtual RowProblemReport RowRefusal(int row) {
        (void)row;
        return {};
    }
    // The outputs of sources the run does not convert because they are kept;
    // album gain measures them from their sources and rewrites their tags.
    virtual std::vector<KeptOutput> KeptOutputs() { return {}; }
    // Whether a file at the row's destination may be replaced. Without it an
    // existing destination, also one that appears during the row, is kept.
    virtual bool MayReplace(int row) {
        (void)row;
        return true;
    }
    // The row ended: converted when its output is complete and in place.
    virtual void RowFinished(int row, bool converted) {
        (void)row;
        (void)converted;
    }
    // The row's output is its source's bytes as they are, its tags rewritten
    // (a copy, not a conversion); told just before RowFinished(row, true).
    virtual void RowCopied(int row) { (void)row; }
    // How long the row took from its start to its end, told just before RowFinished;
    // a row fetched ahead waits before it starts, and is reported after it ends.
    virtual void RowSeconds(int row, double seconds) {
        (void)row;
        (void)seconds;
    }
    // How many rows convert at this moment; told only when several may.
    // A row's measured loudness (LUFS), when the run measured it, before its RowFinished.
    virtual void RowLoudnessMeasured(int row, double lufs) {
        (void)row;
        (void)lufs;
    }
    virtual void SetRunningCount(int count) { (void)count; }
    // A running row's share done, 0..100, as the progress shows.
    virtual void RowProgress(int row, int percent) {
        (void)row;
        (void)percent;
    }

    // Progress: the two bars take positions 0..259.
    virtual void SetFileBar(int position) = 0;
    virtual void SetTotalBar(int position) = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetConvertedCaption(const std::string& caption) = 0;      // "Converted N of M": rows that converted
    virtual void SetWritingCaption(const std::string& caption) = 0;        // "Writing '...'"
    virtual void SetTimeRemainingCaption(const std::string& caption) = 0;  // "Time Remaining : ..."

    // One problem of a row, for the error report; the host makes its line.
    virtual void AddRowProblem(const RowProblemReport& problem) = 0;
};

}  // namespace kestrov
