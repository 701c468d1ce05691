#include "support/SFind.h"

#include <algorithm>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include "support/Paths.h"

namespace kestrov {

namespace {

// Only "*" and "?" are wildcards: "[", "]" and "\\" are ordinary characters
// of file names ("Song [Live].mp3").
std::string ToFnmatchPattern(const std::string& pattern) {
    // "*.*" lists every entry, also names without a dot, as callers expect.
    if (pattern == "*.*") return "*";
    std::string escaped;
    for (const char c : pattern) {
        if (c == '[' || c == ']' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace

SFind::SFind(const std::string& pattern, const std::string& folder)
    : pattern_(ToFnmatchPattern(pattern)), folder_(folder) {
    AppendSlash(folder_);
}

bool SFind::Next() {
    entry_.clear();
    entryIsFolder_ = false;

    if (!searched_) {
        searched_ = true;
        DIR* dir = opendir(folder_.empty() ? "." : folder_.c_str());
        if (dir == nullptr) return false;
        while (const dirent* item = readdir(dir)) {
            const std::string name = item->d_name;
            if (name.empty() || name == "." || name == "..") continue;
            if (fnmatch(pattern_.c_str(), name.c_str(), 0) != 0) continue;
            bool isFolder = item->d_type == DT_DIR;
            if (item->d_type == DT_UNKNOWN || item->d_type == DT_LNK) {
                struct stat info {};
                isFolder = stat((folder_ + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
            }
            entries_.push_back({name, isFolder});
        }
        closedir(dir);
        // Byte order, so that a folder lists the same way on every run.
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    }

    if (index_ >= entries_.size()) return false;
    entry_ = entries_[index_].name;
    entryIsFolder_ = entries_[index_].isFolder;
    ++index_;
    return true;
}

const std::string& SFind::EntryName() const {
    return entry_;
}

const std::string& SFind::FullPath() {
    fullPath_ = folder_ + entry_;
    return fullPath_;
}

bool SFind::IsFolder() const {
    return entryIsFolder_;
}

}  // namespace kestrov
