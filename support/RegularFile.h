// A source opened for reading only when it is a regular file. A FIFO, a
// device or a socket, also one reached through a link, is refused without
// waiting on it: opening a FIFO blocks until a writer comes, and /dev/zero
// never ends.
#pragma once

#include <cstdint>
#include <string>

namespace kestrov {

class RegularFile {
public:
    enum class State {
        kOpen,        // a regular file, open for reading
        kUnopenable,  // missing, not permitted, a folder, or another failure to open
        kNotRegular,  // a FIFO, a character or block device, or a socket
    };

    explicit RegularFile(const std::string& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    State Status() const { return state_; }
    bool IsOpen() const { return state_ == State::kOpen; }
    // The descriptor while open, else -1; it stays owned by this object.
    int Handle() const { return fd_; }
    // The size when it was opened; 0 unless open.
    std::uint64_t Size() const { return size_; }

private:
    int fd_ = -1;
    State state_ = State::kUnopenable;
    std::uint64_t size_ = 0;
};

// Whether path names something that is there but is no regular file (a
// FIFO, device or socket); false for a regular file and for what cannot be
// opened at all, which its reader reports in its own words.
bool IsNonRegularFile(const std::string& path);

}  // namespace kestrov
