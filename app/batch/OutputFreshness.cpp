#include "app/batch/OutputFreshness.h"

#include <sys/stat.h>

#include <optional>

#include "engine/run/OutputRecord.h"

namespace kestrov {

namespace {

std::int64_t ModifiedNs(const struct stat& info) {
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
        static_cast<std::int64_t>(info.st_mtim.tv_nsec);
}

// The same file under two names (a source reached through a linked folder).
bool SameFile(const std::string& one, const std::string& other) {
    struct stat a {};
    struct stat b {};
    return ::stat(one.c_str(), &a) == 0 && ::stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
        a.st_ino == b.st_ino;
}

}  // namespace

Freshness JudgeOutput(const std::string& source, const std::string& destination, const ConversionSettings& settings) {
    struct stat output {};
    if (::lstat(destination.c_str(), &output) != 0 || !S_ISREG(output.st_mode)) return Freshness::kNotAFile;
    const std::optional<OutputRecord> now = RecordOfSource(source, settings);
    // A source that cannot be examined converts, and its row says why it failed.
    if (!now) return Freshness::kSourceChanged;
    const std::optional<OutputRecord> recorded = ReadOutputRecord(destination);
    if (!recorded)
        return ModifiedNs(output) < now->sourceModifiedNs ? Freshness::kOlderThanSource : Freshness::kUpToDate;
    // The record is exact where times are not: a source dated in the future
    // would otherwise convert on every run.
    if (recorded->source != now->source && !SameFile(recorded->source, now->source)) return Freshness::kSourceChanged;
    if (recorded->sourceSize != now->sourceSize || recorded->sourceModifiedNs != now->sourceModifiedNs)
        return Freshness::kSourceChanged;
    if (recorded->settings != now->settings) return Freshness::kSettingsChanged;
    return Freshness::kUpToDate;
}

}  // namespace kestrov
