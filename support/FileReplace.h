// A converted file written under a short hidden temporary name in its
// destination's folder, and put in the destination's place only when it is
// complete: a cancelled, failed or killed conversion never leaves a partial
// file under the destination's name, and an existing destination stays as it
// was until the new file replaces it in one rename.
#pragma once

#include <string>

namespace kestrov {

// The temporary files' names: ".KVT-" and six random characters.
constexpr char kPendingPrefix[] = ".KVT-";

class SPendingFile {
public:
    enum class Placing {
        Done,      // the file is in the destination's place
        Appeared,  // a file of the destination's name appeared meanwhile and was kept
        Failed,    // the file could not be put in place
    };

    // Creates the temporary file beside the destination (a link is followed to
    // the file it names). Where that folder cannot hold it but an existing
    // destination is writable, the file is made in the temporary folder and
    // copied into the destination once complete.
    explicit SPendingFile(const std::string& destination);
    // Removes the temporary file unless it was put in place.
    ~SPendingFile();
    SPendingFile(const SPendingFile&) = delete;
    SPendingFile& operator=(const SPendingFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // The temporary file, for the writer to open.
    const std::string& Name() const { return name_; }
    // The folder that could not hold the temporary file (when not open).
    const std::string& RefusingFolder() const { return refusingFolder_; }

    // Puts the complete file in place. Without mayReplace a destination that
    // exists (also one that appeared since the run began) is never replaced.
    // A replaced file's permissions are kept; a new file gets the ones the
    // umask gives.
    Placing Place(bool mayReplace);

private:
    Placing CopyInPlace();

    std::string target_;
    std::string name_;
    std::string refusingFolder_;
    int fd_ = -1;  // holds a lock that tells other runs the file is in use
    bool copyAtEnd_ = false;
    bool placed_ = false;
};

// Removes temporary files that a killed run left in folder (ending in "/"):
// only names of our pattern, regular files owned by this user, and only those
// no live run holds.
void RemoveLeftoverPendingFiles(const std::string& folder);

}  // namespace kestrov
