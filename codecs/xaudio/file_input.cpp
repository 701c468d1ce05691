// The file input module: inputs named by a path, read with POSIX calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "xaudio.h"

namespace {

struct FileInput {
    int fd = -1;
};

int FileAccepts(const char* name) {
    // Looks at the text alone: a missing or unreadable file is accepted here and refused later by
    // FileOpen.
    return name != nullptr && name[0] != '\0' ? 0 : -1;
}

int FileOpen(const char* name, void** handle) {
    if (name == nullptr || handle == nullptr) return XA_ERROR_INVALID_PARAMETERS;
    // Without waiting on a FIFO put in the file's place, and a regular file only.
    const int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return XA_ERROR_OPEN_FAILED;
    struct stat info {};
    // O_NONBLOCK serves the open alone, so it is taken off again once the descriptor is known to
    // be a regular file.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return XA_ERROR_OPEN_FAILED;
    }
    // A plain new would throw through the C interface; nothrow turns lack of memory into an error
    // code. No record owns the descriptor yet, so the failure branch closes it.
    auto* input = new (std::nothrow) FileInput;
    if (input == nullptr) {
        close(fd);
        return XA_ERROR_OUT_OF_MEMORY;
    }
    input->fd = fd;
    *handle = input;
    return XA_SUCCESS;
}

int64_t FileRead(void* handle, void* buffer, size_t size) {
    auto* input = static_cast<FileInput*>(handle);
    // A read interrupted by a signal before any byte arrived is repeated. Other results go
    // straight back: a short count, 0 at the end, or -1.
    for (;;) {
        const ssize_t n = read(input->fd, buffer, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

int64_t FileSeek(void* handle, int64_t offset, int whence) {
    return lseek(static_cast<FileInput*>(handle)->fd, offset, whence);
}

int64_t FileSize(void* handle) {
    struct stat info {};
    // Asked afresh on each call, so a file that grows while open reports its current size.
    if (fstat(static_cast<FileInput*>(handle)->fd, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return info.st_size;
}

void FileClose(void* handle) {
    auto* input = static_cast<FileInput*>(handle);
    // Frees what FileOpen allocated; the handle must not be used afterwards.
    close(input->fd);
    delete input;
}

}  // namespace

extern "C" XA_EXPORT int file_input_module_register(XA_InputModule* module) {
    if (module == nullptr) return XA_ERROR_INVALID_PARAMETERS;
    // A placeholder until decoder_input_module_register writes the module's place in the list.
    module->id = -1;
    module->name = "file";
    module->accepts = FileAccepts;
    module->open = FileOpen;
    module->read = FileRead;
    module->seek = FileSeek;
    module->size = FileSize;
    module->close = FileClose;
    return XA_SUCCESS;
}
