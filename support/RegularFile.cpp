#include "support/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrov {

namespace {

bool IsSpecial(mode_t mode) {
    return S_ISFIFO(mode) || S_ISCHR(mode) || S_ISBLK(mode) || S_ISSOCK(mode);
}

}  // namespace

RegularFile::RegularFile(const std::string& path) {
    // A look first, so that a device is never opened at all (opening one
    // can rewind a tape or take a terminal).
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return;
    if (IsSpecial(info.st_mode)) {
        state_ = State::kNotRegular;
        return;
    }
    if (!S_ISREG(info.st_mode)) return;
    // Non-blocking, in case a FIFO took the file's place since the look.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        state_ = IsSpecial(info.st_mode) ? State::kNotRegular : State::kUnopenable;
        ::close(fd);
        return;
    }
    // Reads of a regular file never wait on O_NONBLOCK; it goes all the
    // same, so that the descriptor reads as any other.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(info.st_size);
    state_ = State::kOpen;
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool IsNonRegularFile(const std::string& path) {
    // A look suffices: whatever opens the file later does it through
    // RegularFile, which refuses one that has become a FIFO since.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && IsSpecial(info.st_mode);
}

}  // namespace kestrov
