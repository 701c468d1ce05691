// Path texts: "/" separates, a folder path ends in "/". Paths are UTF-8 bytes
// taken as they are; comparisons of paths are exact, of extensions case-blind.
#pragma once

#include <climits>
#include <cstddef>
#include <string>

namespace kestrov {

// The longest path the platform takes; a longer one is refused, never cut.
constexpr std::size_t kMaxPathLength = PATH_MAX - 1;
inline bool PathTooLong(const std::string& path) {
    return path.size() > kMaxPathLength;
}

// The text after the last "/"; the whole path without one; empty when it ends in "/".
std::string PathFileName(const std::string& path);
// The path up to and including its last "/"; unchanged without one.
std::string PathFolder(const std::string& path);
// From the last "." to the end (".wav") when that dot is after the last "/";
// otherwise "." alone.
std::string PathExtension(const std::string& path);
// The path cut at the dot PathExtension finds; unchanged without one.
std::string PathWithoutExtension(const std::string& path);
// Appends "/" to a non-empty path that does not end in one.
void AppendSlash(std::string& path);
// A folder of the desktop's base-directory rule, ending in "/": the absolute
// path in variable (XDG_CONFIG_HOME, XDG_DATA_HOME), else $HOME followed by
// homeRelative ("/.config"); empty when neither is set.
std::string UserBaseFolder(const char* variable, const char* homeRelative);
// True when an entry of that name exists (a wildcard in the last component
// matches any entry); *isFolder tells whether it is a folder.
bool PathExists(const std::string& path, bool* isFolder = nullptr);
// Creates every missing folder level of path; the root is never created.
void CreateFolderPath(const std::string& path);
// Case-blind comparison of ASCII texts (extensions, format names).
bool EqualsNoCase(const std::string& a, const std::string& b);

}  // namespace kestrov
