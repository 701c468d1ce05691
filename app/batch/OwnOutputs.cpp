/*
 * Keeps a run from converting its own results, by two separate means. OutputFolder stores the
 * identity and the real path of one folder at construction, and Holds compares other folders with
 * both. OutputsOfOtherRows reads the records of the listed files and marks those whose recorded
 * source is in the list too. Both compare device and inode as well as paths, since either test
 * alone misses some spellings of the same place.
 */
#include "app/batch/OwnOutputs.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include "engine/run/OutputRecord.h"

namespace kestrov {

namespace {

using Identity = std::pair<std::uint64_t, std::uint64_t>;

std::optional<Identity> IdentityOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return Identity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// The path with every link resolved, ending in "/"; empty when it cannot be resolved.
std::string RealFolder(const std::string& folder) {
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) == nullptr) return {};
    std::string path = resolved;
    // The closing slash makes the prefix test in Holds end at a whole folder name: "/out/" is no
    // prefix of "/out2/".
    if (path.back() != '/') path += '/';
    return path;
}

}  // namespace

OutputFolder::OutputFolder(const std::string& folder) {
    const std::optional<Identity> identity = IdentityOf(folder);
    realPath_ = RealFolder(folder);
    // Both lookups must succeed: an empty realPath_ would be a prefix of every path in Holds.
    exists_ = identity.has_value() && !realPath_.empty();
    if (exists_) identity_ = *identity;
}

bool OutputFolder::Holds(const std::string& folder) const {
    if (!exists_) return false;
    // A folder that cannot be examined gives nullopt, which never equals identity_, and goes on to
    // the path test.
    if (IdentityOf(folder) == identity_) return true;
    const std::string real = RealFolder(folder);
    return !real.empty() && real.starts_with(realPath_);
}

std::vector<std::string> OutputsOfOtherRows(const std::vector<std::string>& sources,
                                            const std::vector<std::string>& baseFolders) {
    std::vector<std::string> outputs(sources.size());
    // The records first: most runs meet none, and then no source is examined.
    std::vector<std::pair<std::size_t, std::string>> recorded;
    for (std::size_t row = 0; row < sources.size(); ++row) {
        if (row >= baseFolders.size() || baseFolders[row].empty()) continue;
        if (const std::optional<OutputRecord> record = ReadOutputRecord(sources[row]))
            recorded.emplace_back(row, record->source);
    }
    if (recorded.empty()) return outputs;
    std::set<std::string> paths;
    std::set<Identity> identities;
    for (const std::string& source : sources) {
        paths.insert(std::filesystem::path(source).lexically_normal().string());
        // A source that cannot be examined still takes part through its path.
        if (const std::optional<Identity> identity = IdentityOf(source)) identities.insert(*identity);
    }
    for (const auto& [row, source] : recorded) {
        const std::string path = std::filesystem::path(source).lexically_normal().string();
        const std::optional<Identity> identity = IdentityOf(source);
        // A record naming the file itself is no earlier run's doing.
        if (path == std::filesystem::path(sources[row]).lexically_normal().string() ||
            (identity && identity == IdentityOf(sources[row])))
            continue;
        // The result keeps the source as the record spells it, not the normalized path used to
        // compare.
        if (paths.contains(path) || (identity && identities.contains(*identity))) outputs[row] = source;
    }
    return outputs;
}

}  // namespace kestrov
