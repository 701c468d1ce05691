// Enumerates the entries of one folder that match a pattern, in name order,
// never yielding "." or "..".
#pragma once

#include <string>
#include <vector>

namespace kestrov {

class SFind {
public:
    // pattern: a name or a wildcard pattern, "*" and "?" being the only
    // wildcards ("*.*" and "*" list everything);
    // folder: with or without a trailing "/"; empty means the current folder.
    SFind(const std::string& pattern, const std::string& folder);
    SFind(const SFind&) = delete;
    SFind& operator=(const SFind&) = delete;

    bool Next();
    const std::string& EntryName() const;
    // Folder plus the current entry's name.
    const std::string& FullPath();
    bool IsFolder() const;

private:
    struct Entry {
        std::string name;
        bool isFolder;
    };
    std::string pattern_;
    std::string folder_;
    std::vector<Entry> entries_;  // read and sorted on the first Next
    bool searched_ = false;
    std::size_t index_ = 0;  // entries handed out so far
    std::string entry_;
    std::string fullPath_;
    bool entryIsFolder_ = false;
};

}  // namespace kestrov
