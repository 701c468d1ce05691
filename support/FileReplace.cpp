#include "support/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "support/Paths.h"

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

// The file a destination names, through any links.
std::string ResolvedTarget(const std::string& destination) {
    char resolved[PATH_MAX];
    if (::realpath(destination.c_str(), resolved)) return resolved;
    return destination;
}

}  // namespace

bool ReplaceFile(const std::string& source, const std::string& destination) {
    const std::string target = ResolvedTarget(destination);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) return false;

    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) return false;

    std::string sibling = PathFolder(target) + "." + PathFileName(target) + ".KVT-XXXXXX";
    if (PathTooLong(sibling)) return false;
    FileDescriptor out(::mkostemp(sibling.data(), O_CLOEXEC));
    if (out.Get() < 0) return false;

    const mode_t mode = exists ? (existing.st_mode & 07777) : 0644;
    bool ok = CopyContents(in.Get(), out.Get()) && ::fchmod(out.Get(), mode) == 0 &&
              ::fsync(out.Get()) == 0;
    ok = out.Close() && ok;
    if (ok) ok = ::rename(sibling.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(sibling.c_str());
    return ok;
}

}  // namespace kestrov
