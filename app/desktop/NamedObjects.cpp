/*
 * Builds events, mutexes and shared memory out of files in one per-user folder, with file locks
 * standing for ownership. NamedObjectFile does the shared part: under FolderGuard it opens the
 * file and learns from a non-blocking flock whether the object is new or in use. SEvent keeps its
 * state as one byte of such a file, SMutex puts a record lock on one, and SSharedData pairs a
 * mutex with a mapped file. The flock serves the object's lifetime and the record lock mutual
 * exclusion, so neither can replace the other.
 */
#include "app/desktop/NamedObjects.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrov {

namespace {

int RetryFlock(int fd, int operation) {
    int result;
    do {
        result = flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

// The folder-wide lock under which objects are created, opened and dropped.
class FolderGuard {
public:
    explicit FolderGuard(const std::string& folder) {
        const std::string path = folder + ".guard";
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ >= 0 && RetryFlock(fd_, LOCK_EX) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~FolderGuard() {
        if (fd_ >= 0) close(fd_);  // closing releases the lock
    }
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;

    bool IsHeld() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Sizes the file with its pages reserved: a file only sized, in a full
// runtime folder (a tmpfs), kills whoever touches its mapping with SIGBUS.
bool ReservePages(int fd, std::size_t size) {
    // posix_fallocate rejects a length of 0, and a mutex file has no content, so there is nothing
    // to reserve.
    if (size == 0) return true;
    int failed;
    do {
        failed = posix_fallocate(fd, 0, static_cast<off_t>(size));
    } while (failed == EINTR);
    if (failed == ENOSPC) {
        static std::atomic<bool> told{false};
        if (!told.exchange(true)) {
            std::fprintf(stderr,
                         "kestrov: the runtime folder is full; the single instance and the hand-off of files are "
                         "off\n");
        }
    }
    return failed == 0;
}

// The name becomes a file name in the folder: a slash would lead out of it, and the ban on a
// leading dot keeps out ".." and the guard file ".guard". Prefixes such as "SSharedData_" count
// towards the 99 characters.
bool ValidName(const std::string& name) {
    return !name.empty() && name.size() <= 99 && name.find('/') == std::string::npos && name[0] != '.';
}

}  // namespace

bool MakeOwnPrivateFolder(const std::string& folder) {
    // Without its trailing "/", so that a link in the folder's place is seen
    // as a link and refused rather than followed.
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // Owner and mode are checked and changed through the open descriptor, so they concern the same
    // folder even if the path is replaced meanwhile.
    struct stat info {};
    bool own = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
    if (own && (info.st_mode & 0077) != 0) own = fchmod(fd, 0700) == 0;
    close(fd);
    return own;
}

// Worked out anew on each call, creating the folder when needed. Processes share objects only when
// they arrive at the same folder; a runtime folder that is relative, missing or another user's
// leads to the one under /tmp.
std::string NamedObjectFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        std::string base = runtime;
        if (base.back() != '/') base += '/';
        struct stat info {};
        if (stat(base.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid()) {
            const std::string folder = base + "kestrov/";
            if (MakeOwnPrivateFolder(folder)) return folder;
        }
    }
    const std::string folder = "/tmp/kestrov-" + std::to_string(geteuid()) + "/";
    if (MakeOwnPrivateFolder(folder)) return folder;

    static std::atomic<bool> told{false};
    if (!told.exchange(true)) {
        std::fprintf(stderr,
                     "kestrov: %s is not a private folder of this user; the single instance and the "
                     "hand-off of files are off\n",
                     folder.c_str());
    }
    return std::string();
}

std::string NamedObjectPath(const std::string& name) {
    const std::string folder = NamedObjectFolder();
    if (folder.empty() || !ValidName(name)) return std::string();
    return folder + name;
}

// The guard matters here because this probe and the constructor both take exclusive locks for a
// moment; without it each could take the other for a holder. The probe opens its own file
// description, so an object held by the calling process counts too.
bool NamedObjectExists(const std::string& name) {
    const std::string folder = NamedObjectFolder();
    if (folder.empty() || !ValidName(name)) return false;
    FolderGuard guard(folder);
    if (!guard.IsHeld()) return false;
    const std::string path = folder + name;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    // Holders keep a shared lock; with none, the exclusive lock is granted.
    const bool held = RetryFlock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
}

NamedObjectFile::NamedObjectFile(const std::string& name, std::size_t size, bool* alreadyExisted) {
    if (alreadyExisted != nullptr) *alreadyExisted = false;
    const std::string folder = NamedObjectFolder();
    if (folder.empty() || !ValidName(name)) return;
    FolderGuard guard(folder);
    if (!guard.IsHeld()) return;

    path_ = folder + name;
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return;
    struct stat info {};
    bool usable = fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid();
    if (usable) {
        // Only a file without holders grants this lock. Switching to the shared lock is not
        // atomic, and the guard keeps another creator from stepping in between.
        if (RetryFlock(fd_, LOCK_EX | LOCK_NB) == 0) {
            // Nobody holds it: a new object, whatever a dead holder left in the file.
            usable = ftruncate(fd_, 0) == 0 && ReservePages(fd_, size) && RetryFlock(fd_, LOCK_SH) == 0;
        } else {
            // Joining must keep the contents, so there is no truncation; posix_fallocate leaves
            // existing bytes alone and at most lengthens the file.
            usable = RetryFlock(fd_, LOCK_SH) == 0 && ReservePages(fd_, size);
            if (usable && alreadyExisted != nullptr) *alreadyExisted = true;
        }
    }
    if (!usable) {
        close(fd_);
        fd_ = -1;
    }
}

// The exclusive lock is granted only when this was the last holder. Without the guard the file
// stays behind, and the next creator finds no holder and empties it.
NamedObjectFile::~NamedObjectFile() {
    if (fd_ < 0) return;
    const std::string folder = path_.substr(0, path_.rfind('/') + 1);
    FolderGuard guard(folder);
    // The last holder removes the file, so the folder does not fill with names.
    if (guard.IsHeld() && RetryFlock(fd_, LOCK_EX | LOCK_NB) == 0) {
        // The name may by now belong to a different file; comparing inode and device keeps this
        // from removing another holder's object.
        struct stat held {};
        struct stat named {};
        if (fstat(fd_, &held) == 0 && stat(path_.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
            unlink(path_.c_str());
        }
    }
    close(fd_);
}

SEvent::SEvent(const std::string& name, bool* alreadyExisted) : object_(name, 1, alreadyExisted) {}

void SEvent::Set() {
    if (!object_.IsOpen()) return;
    const char state = 1;
    if (pwrite(object_.Handle(), &state, 1, 0) != 1) return;
}

void SEvent::Reset() {
    if (!object_.IsOpen()) return;
    const char state = 0;
    if (pwrite(object_.Handle(), &state, 1, 0) != 1) return;
}

bool SEvent::IsSet() const {
    if (!object_.IsOpen()) return false;
    char state = 0;
    return pread(object_.Handle(), &state, 1, 0) == 1 && state != 0;
}

// The lock itself is an open-file-description lock on byte 0 of the object's
// file: independent of the shared flock that keeps the object alive, owned by
// this object alone, and dropped by the kernel when a holder dies.
SMutex::SMutex(const std::string& name, bool* alreadyExisted) : object_(name, 0, alreadyExisted) {}

SMutex::~SMutex() {
    Unlock();
}

void SMutex::Lock() {
    if (isLocked_) return;
    if (object_.IsOpen()) {
        // Zero-filled because open-file-description locks demand that l_pid is 0. The mutex file
        // is empty, but a record lock may cover bytes past the end.
        struct flock range {};
        range.l_type = F_WRLCK;
        range.l_whence = SEEK_SET;
        range.l_start = 0;
        range.l_len = 1;
        while (fcntl(object_.Handle(), F_OFD_SETLKW, &range) != 0 && errno == EINTR) {
        }
    }
    isLocked_ = true;
}

// Lock calls are not counted: one Unlock releases the mutex however often Lock was called. That is
// why CopyIn and CopyOut look at IsLocked() first.
void SMutex::Unlock() {
    if (!isLocked_) return;
    if (object_.IsOpen()) {
        struct flock range {};
        range.l_type = F_UNLCK;
        range.l_whence = SEEK_SET;
        range.l_start = 0;
        range.l_len = 1;
        fcntl(object_.Handle(), F_OFD_SETLK, &range);
    }
    isLocked_ = false;
}

SSharedData::SSharedData(const std::string& name, std::uint32_t size, bool* ok)
    : mutex_("SMutex_" + name), mapping_("SSharedData_" + name, size, nullptr), size_(size) {
    if (mapping_.IsOpen() && size > 0) {
        void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, mapping_.Handle(), 0);
        if (view != MAP_FAILED) view_ = view;
    }
    if (ok != nullptr) *ok = mapping_.IsOpen() && view_ != nullptr;
}

SSharedData::~SSharedData() {
    if (view_ != nullptr) munmap(view_, size_);
}

// source must hold at least size_ bytes. A lock the caller already has is left in place, so a
// CopyOut, a change and a CopyIn can form one step under a single lock.
bool SSharedData::CopyIn(const void* source) {
    const bool wasLocked = mutex_.IsLocked();
    if (!wasLocked) mutex_.Lock();
    const bool copied = view_ != nullptr;
    if (copied) std::memcpy(view_, source, size_);
    if (!wasLocked) mutex_.Unlock();
    return copied;
}

bool SSharedData::CopyOut(void* destination) {
    const bool wasLocked = mutex_.IsLocked();
    if (!wasLocked) mutex_.Lock();
    const bool copied = view_ != nullptr;
    if (copied) std::memcpy(destination, view_, size_);
    if (!wasLocked) mutex_.Unlock();
    return copied;
}

}  // namespace kestrov
