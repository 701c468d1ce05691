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
        Refused,   // the destination belongs to another user in a shared (sticky) folder
        Failed,    // the file could not be put in place
    };

    // Creates the temporary file beside the destination. The folder's path
    // follows a link only where this user could have chosen it: in a shared
    // (sticky) folder, only a link of this user's or of that folder's owner.
    // The destination's own name is never followed.
    // Where that folder cannot hold the file but an existing destination is a
    // writable file, the file is made in the temporary folder and copied into
    // the destination once complete.
    explicit SPendingFile(const std::string& destination);
    // Removes the temporary file unless it was put in place.
    ~SPendingFile();
    SPendingFile(const SPendingFile&) = delete;
    SPendingFile& operator=(const SPendingFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // The temporary file's descriptor while open, else -1; it stays owned by this object.
    int Handle() const { return fd_; }
    // The temporary file by its name in its folder: for sweeping that folder,
    // never shown to the user.
    const std::string& Name() const { return name_; }
    // The path the writer and the tag copy open the temporary file by: the
    // handle this object holds, where /proc is mounted, so that a folder of
    // the destination's path renamed or a link planted since the file was
    // made cannot send them elsewhere; else Name(). Never shown to the user.
    const std::string& WriterPath() const { return writerPath_; }
    // The folder that could not hold the temporary file (when not open), and
    // the errno of the create it refused (0 when unknown).
    const std::string& RefusingFolder() const { return refusingFolder_; }
    int RefusalError() const { return refusalError_; }

    // Puts the complete file in place. Without mayReplace a destination that
    // exists (also one that appeared since the run began) is never replaced.
    // With it, a destination that is a symbolic link is replaced as a name and
    // the file it points at is left untouched; in a shared (sticky) folder a
    // name that belongs to another user is never touched. A replaced file's
    // permissions are kept; a new file gets the ones the umask gives.
    Placing Place(bool mayReplace);

private:
    Placing CopyInPlace();

    std::string folder_;       // ending in "/"; empty for the current folder
    std::string fileName_;     // the destination's own name in folder_
    std::string pendingName_;  // the temporary file's own name in folder_
    std::string name_;
    std::string writerPath_;
    int folderFd_ = -1;
    std::string refusingFolder_;
    int refusalError_ = 0;
    int fd_ = -1;  // holds a lock that tells other runs the file is in use
    bool copyAtEnd_ = false;
    bool placed_ = false;
};

// Opens folder (O_PATH) following the links in its path only where this
// user could have chosen them: in a shared (sticky) folder, only a link of
// this user's or of that folder's owner. -1 when refused or missing.
int OpenFolderOfTrustedLinks(const std::string& folder);

// True when path names an entry of another user in a shared (sticky) folder:
// one this user must not replace, even where the folder would let it.
bool BelongsToAnotherUserInSharedFolder(const std::string& path);

// Removes temporary files that a killed run left in folder (ending in "/"):
// only names of our pattern, regular files owned by this user, and only those
// no live run holds.
void RemoveLeftoverPendingFiles(const std::string& folder);

}  // namespace kestrov
