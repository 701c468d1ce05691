// A file with optional message boxes for its failures.
#pragma once

#include <cstdint>
#include <string>

namespace kestrov {

// How Read and Write position the file first.
enum SeekMode : std::uint8_t { kSeekStart = 0, kSeekEnd = 1, kSeekCurrent = 2 };

class SFile {
public:
    enum Access : unsigned { kRead = 1, kWrite = 2 };
    enum Creation { kOpenExisting, kCreateAlways };

    SFile(const std::string& path, unsigned access, Creation creation, bool showErrors);
    ~SFile();
    SFile(const SFile&) = delete;
    SFile& operator=(const SFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Handle() const { return fd_; }
    const std::string& Path() const { return path_; }

    // Bytes read; a short count at the end of the file is no error.
    // *errorFlag is cleared first and set on a read error.
    std::uint32_t Read(void* buffer, std::uint32_t count, std::uint8_t seekMode, std::uint8_t* errorFlag = nullptr);
    // True only when all count bytes were written.
    bool Write(const void* buffer, std::uint32_t count, std::uint8_t seekMode);
    // The errno of the last write that failed; 0 before any.
    int WriteError() const { return error_; }

private:
    int fd_ = -1;
    std::string path_;
    bool showErrors_;
    int error_ = 0;
};

// Size of an open file; 0 with *failed set when it cannot be asked.
std::uint64_t HandleFileSize(int fd, std::uint8_t* failed = nullptr);
// Size of a named file; 0 with *failed set when it cannot be opened.
std::uint64_t PathFileSize(const std::string& path, std::uint8_t* failed = nullptr);

}  // namespace kestrov
