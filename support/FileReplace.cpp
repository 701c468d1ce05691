#include "support/FileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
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

// The permissions a new file gets from the umask.
mode_t NewFileMode() {
    static const mode_t mode = [] {
        const mode_t mask = ::umask(022);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

// Whether the locked file fd still has its name (folderFd: AT_FDCWD for a
// full path). Another run's clean-up takes a pending file it can lock for a
// leftover, and may do so between our create and our lock: then the name is
// gone, and a new one is made.
bool StillNamed(int folderFd, const std::string& name, int fd) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_ino == opened.st_ino && named.st_dev == opened.st_dev;
}

// Creates folder + ".KVT-XXXXXX" and locks it; -1 when the folder cannot hold it.
int CreateLocked(const std::string& folder, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + kPendingPrefix + "XXXXXX";
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        ::flock(fd, LOCK_EX);
        if (StillNamed(AT_FDCWD, name, fd)) return fd;
        ::close(fd);
    }
    return -1;
}

// The same, as a new name in the folder open as folderFd; name is the bare name.
int CreateLockedAt(int folderFd, std::string& name) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
        name = kPendingPrefix;
        for (unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
        const int fd = ::openat(folderFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX);
            if (StillNamed(folderFd, name, fd)) return fd;
            ::close(fd);
            continue;
        }
        if (errno != EEXIST) break;
    }
    name.clear();
    return -1;
}

// A path that reaches the file behind fd, wherever its name has gone since.
std::string HandlePath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Whether this process's handles can be opened by path; asked once.
bool HandlesHavePaths() {
    static const bool have = [] {
        struct statfs mounted {};
        FileDescriptor root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat held {};
        struct stat reached {};
        return ::statfs("/proc/self/fd", &mounted) == 0 && mounted.f_type == PROC_SUPER_MAGIC && root.Get() >= 0 &&
            ::fstat(root.Get(), &held) == 0 && ::stat(HandlePath(root.Get()).c_str(), &reached) == 0 &&
            held.st_dev == reached.st_dev && held.st_ino == reached.st_ino;
    }();
    return have;
}

bool IsSharedFolder(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) != 0;
}

// The folder's path split into its names, last name first.
std::vector<std::string> NamesLastFirst(const std::string& path) {
    std::vector<std::string> names;
    std::size_t end = path.size();
    while (end > 0) {
        const std::size_t slash = path.rfind('/', end - 1);
        const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
        if (end > begin) names.push_back(path.substr(begin, end - begin));
        if (slash == std::string::npos) break;
        end = slash;
    }
    return names;
}

}  // namespace

// Opens a folder by its path, following the links in it the way the user
// could have chosen them: a link in a shared (sticky) folder is followed only
// when it belongs to this user or to that folder's owner, so that another user
// cannot steer the output into a folder of their choice. -1 when refused.
int OpenFolderOfTrustedLinks(const std::string& folder) {
    constexpr int kMostLinks = 40;
    std::vector<std::string> names = NamesLastFirst(folder);
    int current = ::open(!folder.empty() && folder[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    int links = 0;
    while (current >= 0 && !names.empty()) {
        const std::string name = std::move(names.back());
        names.pop_back();
        if (name == ".") continue;
        const int next = ::openat(current, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next >= 0) {
            ::close(current);
            current = next;
            continue;
        }
        struct stat entry {};
        struct stat holder {};
        char target[PATH_MAX];
        ssize_t length = -1;
        if (::fstatat(current, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(entry.st_mode) &&
            ++links <= kMostLinks && ::fstat(current, &holder) == 0 &&
            (!IsSharedFolder(holder) || entry.st_uid == ::geteuid() || entry.st_uid == holder.st_uid))
            length = ::readlinkat(current, name.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) {
            ::close(current);
            return -1;
        }
        const std::string linked(target, static_cast<std::size_t>(length));
        // The link's own names come next, first name on top.
        for (std::string& part : NamesLastFirst(linked)) names.push_back(std::move(part));
        if (linked[0] == '/') {
            ::close(current);
            current = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
    }
    return current;
}

namespace {

bool IsPendingName(const char* name) {
    // ".KVT-XXXXXX", and the ".<name>.KVT-XXXXXX" of earlier versions.
    const std::size_t length = std::strlen(name);
    const std::size_t prefix = sizeof kPendingPrefix - 1;
    if (length < prefix + 6 || name[0] != '.') return false;
    if (std::strncmp(name, kPendingPrefix, prefix) == 0) return length == prefix + 6;
    return std::strncmp(name + length - 6 - 4, "KVT-", 4) == 0 && name[length - 6 - 5] == '.';
}

}  // namespace

bool BelongsToAnotherUserInSharedFolder(const std::string& path) {
    struct stat entry {};
    struct stat folder {};
    const std::string folderPath = path.find('/') == std::string::npos ? "." : PathFolder(path);
    return ::lstat(path.c_str(), &entry) == 0 && ::stat(folderPath.c_str(), &folder) == 0 && IsSharedFolder(folder) &&
        entry.st_uid != ::geteuid();
}

SPendingFile::SPendingFile(const std::string& destination)
    : folder_(destination.find('/') == std::string::npos ? std::string() : PathFolder(destination)),
      fileName_(PathFileName(destination)) {
    folderFd_ = OpenFolderOfTrustedLinks(folder_.empty() ? "." : folder_);
    if (folderFd_ < 0) {
        refusingFolder_ = folder_;
        return;
    }
    fd_ = CreateLockedAt(folderFd_, pendingName_);
    refusalError_ = fd_ < 0 ? errno : 0;
    if (fd_ >= 0) {
        name_ = folder_ + pendingName_;
        // Opened later by path, the file is reached through the handle held
        // since it was made: the folder's path is not walked again.
        writerPath_ = HandlesHavePaths() ? HandlePath(fd_) : name_;
        return;
    }
    // A folder that takes no new file may still hold a destination we may write.
    struct stat existing {};
    if (::fstatat(folderFd_, fileName_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(existing.st_mode) &&
        ::faccessat(folderFd_, fileName_.c_str(), W_OK, 0) == 0) {
        fd_ = CreateLocked(TemporaryFolder(), name_);
        if (fd_ >= 0) {
            writerPath_ = HandlesHavePaths() ? HandlePath(fd_) : name_;
            copyAtEnd_ = true;
            refusalError_ = 0;
            return;
        }
        refusalError_ = errno;
        refusingFolder_ = TemporaryFolder();
    } else {
        refusingFolder_ = folder_;
    }
    name_.clear();
}

SPendingFile::~SPendingFile() {
    if (!placed_ && !name_.empty()) {
        if (copyAtEnd_) {
            ::unlink(name_.c_str());
        } else {
            ::unlinkat(folderFd_, pendingName_.c_str(), 0);
        }
    }
    if (fd_ >= 0) ::close(fd_);
    if (folderFd_ >= 0) ::close(folderFd_);
}

SPendingFile::Placing SPendingFile::Place(bool mayReplace) {
    if (fd_ < 0) return Placing::Failed;
    // The destination's own name is never followed: a link there is replaced
    // as a name, and what it points at is left alone.
    struct stat existing {};
    const bool exists = ::fstatat(folderFd_, fileName_.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && !mayReplace) return Placing::Appeared;
    if (exists && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) return Placing::Failed;
    struct stat folder {};
    if (::fstat(folderFd_, &folder) != 0) return Placing::Failed;
    if (exists && IsSharedFolder(folder) && existing.st_uid != ::geteuid()) return Placing::Refused;
    if (copyAtEnd_) return exists && S_ISREG(existing.st_mode) ? CopyInPlace() : Placing::Failed;

    const bool keepsMode = exists && S_ISREG(existing.st_mode);
    if (::fchmod(fd_, keepsMode ? (existing.st_mode & 07777) : NewFileMode()) != 0) return Placing::Failed;
    // Still our own file under its temporary name: nobody swapped it meanwhile.
    struct stat held {};
    struct stat named {};
    if (::fstat(fd_, &held) != 0 || ::fstatat(folderFd_, pendingName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        held.st_ino != named.st_ino || held.st_dev != named.st_dev)
        return Placing::Failed;
    if (exists) {
        if (::renameat(folderFd_, pendingName_.c_str(), folderFd_, fileName_.c_str()) != 0) return Placing::Failed;
        placed_ = true;
        return Placing::Done;
    }
    // Never over a name that another process created meanwhile.
    if (::renameat2(folderFd_, pendingName_.c_str(), folderFd_, fileName_.c_str(), RENAME_NOREPLACE) == 0) {
        placed_ = true;
        return Placing::Done;
    }
    if (errno == EEXIST) return Placing::Appeared;
    if (errno != EINVAL && errno != ENOSYS) return Placing::Failed;
    // A file system without that rename: a hard link fails the same way on an existing name.
    if (::linkat(folderFd_, pendingName_.c_str(), folderFd_, fileName_.c_str(), 0) != 0)
        return errno == EEXIST ? Placing::Appeared : Placing::Failed;
    ::unlinkat(folderFd_, pendingName_.c_str(), 0);
    placed_ = true;
    return Placing::Done;
}

SPendingFile::Placing SPendingFile::CopyInPlace() {
    // Read through the handle held since the file was made, not by its name.
    struct stat complete {};
    if (::fstat(fd_, &complete) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) return Placing::Failed;
    FileDescriptor out(::openat(folderFd_, fileName_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (out.Get() < 0) return Placing::Failed;
    struct stat opened {};
    if (::fstat(out.Get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return Placing::Failed;
    // Room for the whole new file before the old one is touched: a disk too
    // full for it leaves the destination as it was.
    if (complete.st_size > 0 && ::fallocate(out.Get(), FALLOC_FL_KEEP_SIZE, 0, complete.st_size) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        return Placing::Failed;
    const bool ok = CopyContents(fd_, out.Get()) && ::ftruncate(out.Get(), complete.st_size) == 0;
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
