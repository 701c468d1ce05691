// Expands a folder into the convertible files it holds, depth first, in the
// order the folder lists them: the conversion list's folder rule, shared by
// the file selector and the command-line front end.
#pragma once

#include <functional>
#include <string>

namespace kestrov {

// The source types a folder scan takes ("Convert [From]").
struct ConvertibleTypes {
    bool wav = true;
    bool mp3 = true;
    bool wma = true;

    // ".WAV", ".MP3" or ".WMA" (any case) whose switch is on.
    bool IsConvertibleType(const std::string& extension) const;
};

struct FolderScan {
    ConvertibleTypes types;
    // A sub-folder (its path ends in "/") for which this is true is not entered.
    std::function<bool(const std::string& folder)> skipFolder;
    // Called for each convertible file, in order.
    std::function<void(const std::string& path)> addFile;

    void AddFolderFiles(const std::string& folder, bool recursive) const;
};

}  // namespace kestrov
