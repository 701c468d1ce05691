#include "app/batch/ConversionPlan.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "support/Paths.h"

namespace kestrov {

namespace {

using FileIdentity = std::pair<dev_t, ino_t>;

// A path compares as the file it names when it exists, else as its normal form.
struct PathKey {
    std::string path;
    bool exists = false;
    FileIdentity identity{};
};

// Whether the path is already in its normal form (the scan's paths are): no
// "." or ".." component and no doubled "/".
bool LooksNormal(const std::string& path) {
    if (path.empty() || path.find("//") != std::string::npos) return false;
    for (std::size_t dot = path.find('.'); dot != std::string::npos; dot = path.find('.', dot + 1)) {
        const bool startsComponent = dot == 0 || path[dot - 1] == '/';
        if (!startsComponent) continue;
        std::size_t end = dot + 1;
        if (end < path.size() && path[end] == '.') ++end;
        if (end == path.size() || path[end] == '/') return false;
    }
    return true;
}

PathKey KeyOf(const std::string& path) {
    PathKey key;
    key.path = LooksNormal(path) ? path : std::filesystem::path(path).lexically_normal().string();
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        key.exists = true;
        key.identity = {info.st_dev, info.st_ino};
    }
    return key;
}

class PathIndex {
public:
    void Add(const PathKey& key, int row) {
        byPath_.emplace(key.path, row);
        if (key.exists) byIdentity_.emplace(key.identity, row);
    }
    // The row holding key, other than self; -1 when none.
    int Find(const PathKey& key, int self) const {
        for (auto [at, end] = byPath_.equal_range(key.path); at != end; ++at)
            if (at->second != self) return at->second;
        if (key.exists)
            for (auto [at, end] = byIdentity_.equal_range(key.identity); at != end; ++at)
                if (at->second != self) return at->second;
        return -1;
    }

private:
    std::multimap<std::string, int> byPath_;
    std::multimap<FileIdentity, int> byIdentity_;
};

bool SameKey(const PathKey& a, const PathKey& b) {
    return a.path == b.path || (a.exists && b.exists && a.identity == b.identity);
}

}  // namespace

ConversionPlan::ConversionPlan(const std::vector<std::string>& sources, const DestinationRule& rule)
    : ConversionPlan(sources, {}, rule) {}

ConversionPlan::ConversionPlan(const std::vector<std::string>& sources, const std::vector<std::string>& baseFolders,
                               const DestinationRule& rule) {
    jobs_.reserve(sources.size());
    for (std::size_t row = 0; row < sources.size(); ++row) {
        PlannedJob job;
        job.source = sources[row];
        if (row < baseFolders.size()) job.baseFolder = baseFolders[row];
        job.destination = rule.DestinationFor(job.source, job.baseFolder);
        jobs_.push_back(std::move(job));
    }
    FindObstacles();
}

void ConversionPlan::Rename(int row, const std::string& destination) {
    PlannedJob& job = jobs_.at(static_cast<std::size_t>(row));
    job.destination = destination;
    job.renamed = true;
    FindObstacles();
}

void ConversionPlan::FindObstacles() {
    // Each source is examined once.
    std::vector<PathKey> sourceKeys;
    sourceKeys.reserve(jobs_.size());
    PathIndex sources;
    for (int row = 0; row < Size(); ++row) {
        sourceKeys.push_back(KeyOf(jobs_[static_cast<std::size_t>(row)].source));
        sources.Add(sourceKeys.back(), row);
    }
    // Rows under the rule's name claim their destinations before renamed rows:
    // a new name never takes the destination of a row that kept its own.
    std::vector<int> order;
    order.reserve(jobs_.size());
    for (bool renamed : {false, true})
        for (int row = 0; row < Size(); ++row)
            if (jobs_[static_cast<std::size_t>(row)].renamed == renamed) order.push_back(row);
    PathIndex claimed;
    for (const int row : order) {
        PlannedJob& job = jobs_[static_cast<std::size_t>(row)];
        const PathKey& source = sourceKeys[static_cast<std::size_t>(row)];
        const PathKey destination = KeyOf(job.destination);
        job.existed = destination.exists;
        job.ownSource = SameKey(source, destination);
        job.clashesWith = -1;
        if (job.ownSource) continue;
        // Another row's source is never replaced, whichever row comes first.
        job.clashesWith = sources.Find(destination, row);
        if (job.clashesWith < 0) job.clashesWith = claimed.Find(destination, row);
        if (job.clashesWith < 0) claimed.Add(destination, row);
    }
}

void ConversionPlan::NumberClashes() {
    if (std::none_of(jobs_.begin(), jobs_.end(), [](const PlannedJob& job) { return job.clashesWith >= 0; })) return;
    std::set<std::string> taken;
    for (const PlannedJob& job : jobs_) {
        taken.insert(KeyOf(job.source).path);
        taken.insert(KeyOf(job.destination).path);
    }
    for (PlannedJob& job : jobs_) {
        if (job.clashesWith < 0) continue;
        const std::string stem = PathWithoutExtension(job.destination);
        const std::string extension = job.destination.substr(stem.size());
        for (int n = 2;; ++n) {
            const std::string candidate = stem + " (" + std::to_string(n) + ")" + extension;
            if (PathExists(candidate) || !taken.insert(KeyOf(candidate).path).second) continue;
            job.destination = candidate;
            job.renamed = true;
            break;
        }
    }
    FindObstacles();
}

RowProblemReport ConversionPlan::Refusal(int row) const {
    const PlannedJob& job = Job(row);
    RowProblemReport refusal(RowProblem::kNone, job.source, job.destination);
    if (job.ownSource) {
        refusal.problem = RowProblem::kOwnSource;
    } else if (job.clashesWith >= 0) {
        const PlannedJob& other = Job(job.clashesWith);
        refusal.problem = SameKey(KeyOf(other.source), KeyOf(job.destination)) ? RowProblem::kReplacesOtherSource
                                                                               : RowProblem::kSharedDestination;
        refusal.other = other.source;
    }
    return refusal;
}

}  // namespace kestrov
