/*
 * Turns counts of work and bytes into bar positions, an estimate of the time left and the two
 * captions, keeping no state between calls.
 */
#include "engine/run/Progress.h"

#include <cstdio>

namespace kestrov {

ProgressUpdate ComputeProgress(std::uint32_t total, std::uint32_t done, std::int64_t fileSize, std::int64_t bytesBefore,
                               std::int64_t totalBytes) {
    if (total == 0) total = 1;
    if (totalBytes == 0) totalBytes = 1;
    ProgressUpdate update;
    const double pct = done * 100.0 / total;
    update.filePosition = static_cast<std::int32_t>(pct * 259.0 * 0.01);
    // Whole percent, rounded down: 1 of 3 gives 33, so a 1000-byte file counts as 330 bytes done.
    const auto filePercent = static_cast<std::int64_t>(pct);
    update.fileBytesDone = fileSize * filePercent / 100;
    const std::int64_t totalPercent = (bytesBefore + update.fileBytesDone) * 100 / totalBytes;
    update.totalPosition = static_cast<std::int32_t>(totalPercent * kProgressScale / 100);
    return update;
}

std::int32_t ComputeSecondsRemaining(std::uint32_t elapsedMs, std::int64_t totalBytes, std::int64_t bytesDone) {
    const std::int64_t elapsedSeconds = elapsedMs / 1000;
    if (bytesDone == 0) bytesDone = 1;
    // Assumes the pace so far holds: 250 of 1000 bytes in 10 s leaves 10 * 750 / 250 = 30 s.
    return static_cast<std::int32_t>(elapsedSeconds * (totalBytes - bytesDone) / bytesDone);
}

std::string ProgressTitle(std::int32_t totalPosition) {
    return "XRQ " + std::to_string(totalPosition * 100 / kProgressScale) + "% Converted";
}

std::string TimeRemainingText(std::int32_t s) {
    char text[64];
    // 3725 s prints as 1:02.05.
    std::snprintf(text, sizeof text, "Time Remaining : %d:%02d.%02d", s / 3600, (s % 3600) / 60, s % 60);
    return text;
}

}  // namespace kestrov
