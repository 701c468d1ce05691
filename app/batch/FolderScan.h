// Expands a folder into the convertible files it holds, depth first, in the
// order the folder lists them: the conversion list's folder rule, shared by
// the file selector and the command-line front end.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/readers/SourceExtensions.h"

namespace kestrov {

// The source types a folder scan takes ("Convert [From]"): one switch per
// row of SourceFormats() that has a --types name, all on at first.
class ConvertibleTypes {
public:
    // Every switch off.
    static ConvertibleTypes None();
    bool Takes(SourceType type) const;
    void Set(SourceType type, bool on);
    // An extension (any case) of one of the types whose switch is on.
    bool IsConvertibleType(const std::string& extension) const;

private:
    std::uint32_t off_ = 0;  // one bit per SourceType
};

// Every extension a switch of ConvertibleTypes takes (the engine's
// SourceExtensions() less those of a type without a switch), in lower case with its dot.
std::vector<std::string> ConvertibleExtensions();

struct FolderScan {
    ConvertibleTypes types;
    // A sub-folder (its path ends in "/") for which this is true is not entered.
    std::function<bool(const std::string& folder)> skipFolder;
    // Called for each convertible file, in order.
    std::function<void(const std::string& path)> addFile;

    // Each real folder is entered once by one scan object, however many links
    // lead to it (a link to itself, to another scanned folder): folders are
    // told apart by device and inode, across every call on the object. A link
    // up to a folder that holds the scanned one is a loop and is not entered.
    // Files are rows by path: two hard links, or a file and a link to it, are
    // two files; only a path met before is not given again. Only regular
    // files (or links to one) are given, never a FIFO, device or socket.
    void AddFolderFiles(const std::string& folder, bool recursive) const;
    // True the first time the object meets the file at path, by its text.
    bool FirstSight(const std::string& path) const;

private:
    using Identity = std::pair<std::uint64_t, std::uint64_t>;  // device, inode
    void Scan(const std::string& folder, bool recursive, const std::set<Identity>& holders) const;
    // True the first time the object enters this folder (a folder that
    // cannot be examined counts as new each time).
    bool FirstVisit(const std::string& folder) const;

    mutable std::set<Identity> visitedFolders_;
    mutable std::set<std::string> seenFiles_;
};

}  // namespace kestrov
