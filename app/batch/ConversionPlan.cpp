#include "app/batch/ConversionPlan.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "engine/run/OutputRecord.h"
#include "support/Paths.h"
#include "support/SFind.h"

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

ConversionPlan::ConversionPlan(std::vector<PlannedJob> jobs) : jobs_(std::move(jobs)) {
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

namespace {

// "stem (N).ext" of a destination; N = 1 is the destination itself.
std::string NumberedName(const std::string& destination, int number) {
    if (number == 1) return destination;
    const std::string stem = PathWithoutExtension(destination);
    return stem + " (" + std::to_string(number) + ")" + destination.substr(stem.size());
}

// The entries of the folders the numbering looks into, each folder listed once.
class FolderEntries {
public:
    const std::vector<std::string>& Of(const std::string& folder) {
        const auto [at, fresh] = entries_.try_emplace(folder);
        if (fresh) {
            SFind find("*", folder);
            while (find.Next())
                if (!find.IsFolder()) at->second.push_back(find.EntryName());
        }
        return at->second;
    }

private:
    std::map<std::string, std::vector<std::string>> entries_;
};

// The names of destination's numbering that exist, by number.
std::map<int, std::string> NumberedNamesOnDisk(const std::string& destination, FolderEntries& folders) {
    constexpr int kMostNumber = 1'000'000;
    std::map<int, std::string> names;
    if (PathExists(destination)) names.emplace(1, destination);
    const std::string folder = PathFolder(destination);
    const std::string stem = PathFileName(PathWithoutExtension(destination));
    const std::string extension = destination.substr(PathWithoutExtension(destination).size());
    const std::vector<std::string>& entries = folders.Of(folder);
    // Entries come in name order: the numbered names follow "stem (".
    const std::string prefix = stem + " (";
    for (auto at = std::lower_bound(entries.begin(), entries.end(), prefix);
         at != entries.end() && at->starts_with(prefix); ++at) {
        const std::string& name = *at;
        if (name.size() < prefix.size() + extension.size() + 2 || !name.ends_with(")" + extension)) continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - extension.size() - 1);
        int number = 0;
        const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (error != std::errc() || stop != digits.data() + digits.size() || digits[0] == '0' || number < 2 ||
            number > kMostNumber)
            continue;
        names.emplace(number, folder + name);
    }
    return names;
}

}  // namespace

void ConversionPlan::NumberClashes() {
    if (std::none_of(jobs_.begin(), jobs_.end(), [](const PlannedJob& job) { return job.clashesWith >= 0; })) return;
    PathIndex sources;
    std::vector<std::string> destinationKeys;
    for (int row = 0; row < Size(); ++row) {
        sources.Add(KeyOf(jobs_[static_cast<std::size_t>(row)].source), row);
        destinationKeys.push_back(KeyOf(jobs_[static_cast<std::size_t>(row)].destination).path);
    }
    // The rows of each destination that a row clashes on, in plan order.
    std::set<std::string> clashing;
    for (int row = 0; row < Size(); ++row)
        if (jobs_[static_cast<std::size_t>(row)].clashesWith >= 0)
            clashing.insert(destinationKeys[static_cast<std::size_t>(row)]);
    std::vector<std::vector<int>> groups;
    std::map<std::string, std::size_t> groupOf;
    // Names no group hands out: the sources, and the destinations of the rows outside the groups.
    std::set<std::string> taken;
    for (int row = 0; row < Size(); ++row) {
        const PlannedJob& job = jobs_[static_cast<std::size_t>(row)];
        const std::string& key = destinationKeys[static_cast<std::size_t>(row)];
        taken.insert(KeyOf(job.source).path);
        if (job.ownSource || !clashing.contains(key)) {
            taken.insert(key);
            continue;
        }
        const auto [at, fresh] = groupOf.emplace(key, groups.size());
        if (fresh) groups.emplace_back();
        groups[at->second].push_back(row);
    }
    auto isTaken = [&](const std::string& name) {
        const PathKey key = KeyOf(name);
        return taken.contains(key.path) || sources.Find(key, -1) >= 0;
    };
    // A number depends on the plan's sources alone: a name on disk counts only
    // when its record names a source of the plan. Such a name stays that
    // source's, so a row keeps its earlier output and a source added later
    // never takes another's; any other file at a name is an existing destination.
    FolderEntries folders;
    for (const std::vector<int>& group : groups) {
        const std::string destination = jobs_[static_cast<std::size_t>(group.front())].destination;
        std::map<int, int> heldBy;  // number -> the row whose earlier output it holds
        for (const auto& [number, path] : NumberedNamesOnDisk(destination, folders))
            if (const std::optional<OutputRecord> record = ReadOutputRecord(path))
                if (const int row = sources.Find(KeyOf(record->source), -1); row >= 0) heldBy.emplace(number, row);
        std::map<int, int> numberOf;  // row -> number
        std::set<int> given;
        for (const auto& [number, row] : heldBy)
            if (std::find(group.begin(), group.end(), row) != group.end() && !numberOf.contains(row) &&
                !isTaken(NumberedName(destination, number))) {
                numberOf.emplace(row, number);
                given.insert(number);
            }
        for (const int row : group) {
            if (numberOf.contains(row)) continue;
            int number = 1;
            while (given.contains(number) || heldBy.contains(number) || isTaken(NumberedName(destination, number)))
                ++number;
            numberOf.emplace(row, number);
            given.insert(number);
        }
        for (const auto& [row, number] : numberOf) {
            PlannedJob& job = jobs_[static_cast<std::size_t>(row)];
            const std::string name = NumberedName(destination, number);
            taken.insert(KeyOf(name).path);
            if (name == job.destination) continue;
            job.destination = name;
            job.renamed = true;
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
