#include "support/SFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/MessageBox.h"

namespace kestrov {

namespace {

int OpenFlags(unsigned access, SFile::Creation creation) {
    int flags = O_CLOEXEC;
    const bool reads = (access & SFile::kRead) != 0;
    const bool writes = (access & SFile::kWrite) != 0;
    if (reads && writes) {
        flags |= O_RDWR;
    } else if (writes) {
        flags |= O_WRONLY;
    } else {
        flags |= O_RDONLY;
    }
    // Emptied after opening, and only when it holds something: O_TRUNC on the
    // empty file a conversion has just made makes ext4 write the whole new
    // file out as it is closed.
    if (creation == SFile::kCreateAlways) flags |= O_CREAT;
    return flags;
}

void Position(int fd, std::uint8_t seekMode) {
    // A file that cannot seek (a pipe) is read where it stands.
    if (seekMode == kSeekStart) {
        lseek(fd, 0, SEEK_SET);
    } else if (seekMode == kSeekEnd) {
        lseek(fd, 0, SEEK_END);
    }
}

}  // namespace

SFile::SFile(const std::string& path, unsigned access, Creation creation, bool showErrors)
    : path_(path), showErrors_(showErrors) {
    // A file only read is a source or a stored record: opened without waiting
    // (a FIFO put in its place would hold the open for ever) and taken only
    // as a regular file (a device would feed a reader for ever).
    const bool readOnly = (access & kWrite) == 0;
    int fd;
    do {
        fd = open(path.c_str(), OpenFlags(access, creation) | (readOnly ? O_NONBLOCK | O_NOCTTY : 0), 0666);
    } while (fd < 0 && errno == EINTR);

    // A folder opens for reading here but is no file to read.
    struct stat info {};
    if (fd >= 0 &&
        (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || (readOnly && !S_ISREG(info.st_mode)) ||
         (readOnly && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0))) {
        close(fd);
        fd = -1;
    }
    if (fd >= 0 && creation == kCreateAlways && info.st_size > 0 && ftruncate(fd, 0) != 0) {
        close(fd);
        fd = -1;
    }
    fd_ = fd;

    if (fd_ < 0 && showErrors_) {
        ShowMessageBox("Unable to open '" + path_ + "'",
                       (access & kWrite) != 0 ? "Disk Write Error" : "Disk Read Error");
    }
}

SFile::~SFile() {
    if (fd_ >= 0) close(fd_);
}

std::uint32_t SFile::Read(void* buffer, std::uint32_t count, std::uint8_t seekMode, std::uint8_t* errorFlag) {
    if (errorFlag) *errorFlag = 0;
    if (fd_ < 0) return 0;
    Position(fd_, seekMode);

    auto* bytes = static_cast<unsigned char*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t got = read(fd_, bytes + done, count - done);
        if (got > 0) {
            done += static_cast<std::uint32_t>(got);
        } else if (got == 0) {
            return done;  // end of file: a short count is normal
        } else if (errno != EINTR) {
            if (errorFlag) *errorFlag = 1;
            if (showErrors_) ShowMessageBox("Unable to read from '" + path_ + "'", "Disk Read Error");
            return done;
        }
    }
    return done;
}

bool SFile::Write(const void* buffer, std::uint32_t count, std::uint8_t seekMode) {
    if (fd_ < 0) return false;
    Position(fd_, seekMode);

    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t put = write(fd_, bytes + done, count - done);
        if (put > 0) {
            done += static_cast<std::uint32_t>(put);
        } else if (put == 0 || errno != EINTR) {
            error_ = put == 0 ? EIO : errno;
            if (showErrors_) ShowMessageBox("Unable to write to '" + path_ + "'", "Disk Write Error");
            return false;
        }
    }
    return true;
}

std::uint64_t HandleFileSize(int fd, std::uint8_t* failed) {
    if (failed) *failed = 0;
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
        if (failed) *failed = 1;
        return 0;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::uint64_t PathFileSize(const std::string& path, std::uint8_t* failed) {
    if (failed) *failed = 0;
    // A folder has no file size: it counts as a file that cannot be opened.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
        if (failed) *failed = 1;
        return 0;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace kestrov
