/*
 * Ties a POSIX descriptor to an AVIOContext: the two factories open and check the file, the
 * constructor hooks up the static callbacks, and FFmpeg reaches the object again through the
 * opaque pointer. The callbacks hand FFmpeg AVERROR codes and also set failed_, which nothing here
 * clears, so one question after many calls still finds an early failure. After writing, Flush has
 * to come before destruction, since the destructor frees the buffer without writing out what it
 * still holds.
 */
#include "codecs/wmaudsdk/FileIo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace kestrov::wma {

namespace {

constexpr int kBufferSize = 64 * 1024;

Result OpenFailure(int error) {
    return error == ENOENT || error == ENOTDIR ? kFileNotFound : kFail;
}

}  // namespace

std::unique_ptr<FileIo> FileIo::OpenForReading(const char* path, Result& result) {
    // Without waiting on a FIFO put in the file's place, and a regular file only.
    const int descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        result = OpenFailure(errno);
        return nullptr;
    }
    struct stat info {};
    // The open descriptor is examined, not the path, so the file checked is the file read even if
    // the path is replaced meanwhile. O_NONBLOCK served the open alone and is dropped again.
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) ||
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(descriptor);
        result = kFail;
        return nullptr;
    }
    // From here the object owns the descriptor: when the context could not be allocated, leaving
    // the function closes it through the destructor.
    std::unique_ptr<FileIo> io(new FileIo(descriptor, false));
    result = io->context_ ? kOk : kOutOfMemory;
    return io->context_ ? std::move(io) : nullptr;
}

std::unique_ptr<FileIo> FileIo::CreateForWriting(const char* path, Result& result) {
    // Emptied only when it holds something: O_TRUNC on the empty file the
    // conversion has just made makes ext4 write the whole file out at close.
    const int descriptor = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        result = OpenFailure(errno);
        return nullptr;
    }
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || (info.st_size > 0 && ftruncate(descriptor, 0) != 0)) {
        // Taken before close, which may overwrite errno.
        result = OpenFailure(errno);
        close(descriptor);
        return nullptr;
    }
    std::unique_ptr<FileIo> io(new FileIo(descriptor, true));
    result = io->context_ ? kOk : kOutOfMemory;
    return io->context_ ? std::move(io) : nullptr;
}

FileIo::FileIo(int descriptor, bool writing) : descriptor_(descriptor) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer) return;
    context_ = avio_alloc_context(buffer, kBufferSize, writing ? 1 : 0, this, writing ? nullptr : &ReadPacket,
                                  writing ? &WritePacket : nullptr, &Seek);
    if (!context_) av_free(buffer);
}

FileIo::~FileIo() {
    if (context_) {
        // FFmpeg may have swapped the buffer for another since the constructor, so the context's
        // current one is freed; avio_context_free leaves it alone.
        av_freep(&context_->buffer);
        avio_context_free(&context_);
    }
    close(descriptor_);
}

bool FileIo::Flush() {
    if (context_) {
        avio_flush(context_);
        if (context_->error < 0) failed_ = true;
    }
    return !failed_;
}

int FileIo::ReadPacket(void* opaque, std::uint8_t* buffer, int size) {
    auto* self = static_cast<FileIo*>(opaque);
    for (;;) {
        const ssize_t n = read(self->descriptor_, buffer, static_cast<std::size_t>(size));
        if (n > 0) return static_cast<int>(n);
        if (n == 0) return AVERROR_EOF;
        if (errno == EINTR) continue;
        self->failed_ = true;
        return AVERROR(errno);
    }
}

int FileIo::WritePacket(void* opaque, std::uint8_t* buffer, int size) {
    auto* self = static_cast<FileIo*>(opaque);
    std::size_t done = 0;
    // write may take less than it was offered: if 40000 of 65536 bytes go out, the next round
    // offers the other 25536.
    while (done < static_cast<std::size_t>(size)) {
        const ssize_t n = write(self->descriptor_, buffer + done, static_cast<std::size_t>(size) - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            self->failed_ = true;
            // A write of 0 bytes sets no errno, hence the fixed EIO.
            return n < 0 ? AVERROR(errno) : AVERROR(EIO);
        }
        done += static_cast<std::size_t>(n);
    }
    return size;
}

std::int64_t FileIo::Seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<FileIo*>(opaque);
    // AVSEEK_SIZE asks for the file's size and must not move the position.
    if (whence & AVSEEK_SIZE) {
        struct stat info {};
        return fstat(self->descriptor_, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : AVERROR(errno);
    }
    const off_t at = lseek(self->descriptor_, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    if (at < 0) {
        // A place no file has (before its start), asked for by a demuxer that
        // a damaged size misled: refused, but the file itself has not failed.
        if (errno != EINVAL) self->failed_ = true;
        return AVERROR(errno);
    }
    return static_cast<std::int64_t>(at);
}

}  // namespace kestrov::wma
