// A run's outputs are never its sources: the destination folder a scan must
// not enter, and the files an earlier run wrote beside their sources, told
// by the record each output keeps (engine/run/OutputRecord.h).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kestrov {

// The run's destination folder ("This Folder", -o DIR), examined once.
class OutputFolder {
public:
    // A folder that does not exist (yet) holds nothing.
    explicit OutputFolder(const std::string& folder);

    // Whether folder is the output folder or lies below it, however the path
    // spells it: another spelling, a link to it or into it, a bind mount of it.
    bool Holds(const std::string& folder) const;

private:
    bool exists_ = false;
    std::pair<std::uint64_t, std::uint64_t> identity_{};  // device, inode
    std::string realPath_;                                // ending in "/"
};

// For each row that is an output of an earlier run whose source is another
// row of this one, that source as its record names it; empty for the others.
// Only a file a folder brought in (its base folder is not empty) counts: a
// file given alone, or one whose source is not a row (a copy converted
// onward), is a source.
std::vector<std::string> OutputsOfOtherRows(const std::vector<std::string>& sources,
                                            const std::vector<std::string>& baseFolders);

}  // namespace kestrov
