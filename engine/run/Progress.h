// The run's progress arithmetic: positions on the 0..259 scale of a full
// bar, the title percentage and the time estimate.
#pragma once

#include <cstdint>
#include <string>

namespace kestrov {

constexpr std::int32_t kProgressScale = 259;

struct ProgressUpdate {
    std::int32_t filePosition = 0;
    std::int32_t totalPosition = 0;
    std::int64_t fileBytesDone = 0;
};

// From the reader's own total and done, the current file's size, the sizes of
// the rows already handled and the run's total.
ProgressUpdate ComputeProgress(std::uint32_t total, std::uint32_t done, std::int64_t fileSize, std::int64_t bytesBefore,
                               std::int64_t totalBytes);
// The estimate after elapsedMs of the run with bytesDone of totalBytes done.
std::int32_t ComputeSecondsRemaining(std::uint32_t elapsedMs, std::int64_t totalBytes, std::int64_t bytesDone);

// "XRQ 42% Converted"
std::string ProgressTitle(std::int32_t totalPosition);
// "Time Remaining : 1:02.05"
std::string TimeRemainingText(std::int32_t seconds);

}  // namespace kestrov
