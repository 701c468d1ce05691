#include "support/FileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/Paths.h"
#include "support/STempFile.h"

namespace kestrov {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool CopyContents(int from, int to) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!WriteAll(to, buffer.data(), static_cast<std::size_t>(n))) return false;
    }
}

// The file a destination names, through any links; the destination itself
// when it does not exist.
std::string ResolvedTarget(const std::string& destination) {
    char resolved[PATH_MAX];
    if (::realpath(destination.c_str(), resolved)) return resolved;
    return destination;
}

// The permissions a new file gets from the umask.
mode_t NewFileMode() {
    static const mode_t mode = [] {
        const mode_t mask = ::umask(022);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

// Creates folder + ".KVT-XXXXXX" and locks it; -1 when the folder cannot hold it.
int CreateLocked(const std::string& folder, std::string& name) {
    name = folder + kPendingPrefix + "XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    ::flock(fd, LOCK_EX);
    return fd;
}

bool IsPendingName(const char* name) {
    // ".KVT-XXXXXX", and the ".<name>.KVT-XXXXXX" of earlier versions.
    const std::size_t length = std::strlen(name);
    const std::size_t prefix = sizeof kPendingPrefix - 1;
    if (length < prefix + 6 || name[0] != '.') return false;
    if (std::strncmp(name, kPendingPrefix, prefix) == 0) return length == prefix + 6;
    return std::strncmp(name + length - 6 - 4, "KVT-", 4) == 0 && name[length - 6 - 5] == '.';
}

}  // namespace

SPendingFile::SPendingFile(const std::string& destination) : target_(ResolvedTarget(destination)) {
    const std::string folder = PathFolder(target_);
    fd_ = CreateLocked(folder, name_);
    if (fd_ >= 0) return;
    // A folder that takes no new file may still hold a destination we may write.
    if (::access(target_.c_str(), W_OK) == 0) {
        fd_ = CreateLocked(TemporaryFolder(), name_);
        if (fd_ >= 0) {
            copyAtEnd_ = true;
            return;
        }
        refusingFolder_ = TemporaryFolder();
    } else {
        refusingFolder_ = folder;
    }
    name_.clear();
}

SPendingFile::~SPendingFile() {
    if (!placed_ && !name_.empty()) ::unlink(name_.c_str());
    if (fd_ >= 0) ::close(fd_);
}

SPendingFile::Placing SPendingFile::Place(bool mayReplace) {
    if (fd_ < 0) return Placing::Failed;
    struct stat existing {};
    const bool exists = ::lstat(target_.c_str(), &existing) == 0;
    if (exists && !mayReplace) return Placing::Appeared;
    if (exists && !S_ISREG(existing.st_mode)) return Placing::Failed;
    if (copyAtEnd_) return exists ? CopyInPlace() : Placing::Failed;

    if (::fchmod(fd_, exists ? (existing.st_mode & 07777) : NewFileMode()) != 0) return Placing::Failed;
    if (mayReplace) {
        if (::rename(name_.c_str(), target_.c_str()) == 0) {
            placed_ = true;
            return Placing::Done;
        }
        // A shared (sticky) folder lets us write another user's file but not replace it.
        if ((errno == EPERM || errno == EACCES) && ::access(target_.c_str(), W_OK) == 0) return CopyInPlace();
        return Placing::Failed;
    }
    // Never over a file that another process created meanwhile.
    if (::renameat2(AT_FDCWD, name_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) {
        placed_ = true;
        return Placing::Done;
    }
    if (errno == EEXIST) return Placing::Appeared;
    if (errno != EINVAL && errno != ENOSYS) return Placing::Failed;
    // A file system without that rename: a hard link fails the same way on an existing name.
    if (::link(name_.c_str(), target_.c_str()) != 0) return errno == EEXIST ? Placing::Appeared : Placing::Failed;
    ::unlink(name_.c_str());
    placed_ = true;
    return Placing::Done;
}

SPendingFile::Placing SPendingFile::CopyInPlace() {
    FileDescriptor in(::open(name_.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) return Placing::Failed;
    struct stat complete {};
    if (::fstat(in.Get(), &complete) != 0) return Placing::Failed;
    FileDescriptor out(::open(target_.c_str(), O_WRONLY | O_CLOEXEC));
    if (out.Get() < 0) return Placing::Failed;
    // Room for the whole new file before the old one is touched: a disk too
    // full for it leaves the destination as it was.
    if (complete.st_size > 0 && ::fallocate(out.Get(), FALLOC_FL_KEEP_SIZE, 0, complete.st_size) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        return Placing::Failed;
    const bool ok = CopyContents(in.Get(), out.Get()) && ::ftruncate(out.Get(), complete.st_size) == 0;
    return out.Close() && ok ? Placing::Done : Placing::Failed;
}

void RemoveLeftoverPendingFiles(const std::string& folder) {
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) return;
    const int folderFd = ::dirfd(directory);
    while (const dirent* entry = ::readdir(directory)) {
        if (!IsPendingName(entry->d_name)) continue;
        const int fd = ::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        struct stat named {};
        // A live run holds its file locked; the name must still be this file when it goes.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == opened.st_ino &&
            named.st_dev == opened.st_dev)
            ::unlinkat(folderFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(directory);
}

}  // namespace kestrov
