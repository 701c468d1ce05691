// FFmpeg's I/O over a file descriptor of this library's own: FFmpeg never
// sees a file name (so no name is taken for a protocol, whatever bytes it
// holds), and failed reads and writes are noticed here.
#pragma once

#include <memory>

extern "C" {
#include <libavformat/avio.h>
}

#include "codecs/wmaudsdk/wmaudsdk.h"

namespace kestrov::wma {

class FileIo {
public:
    // Null with result set when the file cannot be opened or created.
    static std::unique_ptr<FileIo> OpenForReading(const char* path, Result& result);
    static std::unique_ptr<FileIo> CreateForWriting(const char* path, Result& result);
    ~FileIo();
    FileIo(const FileIo&) = delete;
    FileIo& operator=(const FileIo&) = delete;

    AVIOContext* Context() const { return context_; }
    int Descriptor() const { return descriptor_; }
    // A read, write or seek failed (the end of the file is no failure).
    bool HasFailed() const { return failed_; }
    // Writes out what FFmpeg buffers; false when anything failed on the way.
    bool Flush();

private:
    FileIo(int descriptor, bool writing);
    static int ReadPacket(void* opaque, std::uint8_t* buffer, int size);
    static int WritePacket(void* opaque, std::uint8_t* buffer, int size);  // FFmpeg 5 passes it non-const
    static std::int64_t Seek(void* opaque, std::int64_t offset, int whence);

    int descriptor_;
    bool failed_ = false;
    AVIOContext* context_ = nullptr;
};

}  // namespace kestrov::wma
