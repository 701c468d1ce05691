// The output a codec stream has made but not yet handed out: a byte FIFO.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kestrov::acm {

class HeldOutput {
public:
    std::size_t Size() const { return bytes_.size() - read_; }

    void Append(const std::uint8_t* data, std::size_t length) {
        if (length > 0) std::memcpy(Grow(length), data, length);
    }

    // Room for `length` more bytes at the end, to be written by the caller.
    std::uint8_t* Grow(std::size_t length) {
        if (read_ > 0 && read_ >= bytes_.size() / 2) {
            bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(read_));
            read_ = 0;
        }
        const std::size_t end = bytes_.size();
        bytes_.resize(end + length);
        return bytes_.data() + end;
    }

    // Moves up to `capacity` bytes out; the count moved.
    std::size_t Take(std::uint8_t* destination, std::size_t capacity) {
        const std::size_t n = std::min(capacity, Size());
        if (n > 0) std::memcpy(destination, bytes_.data() + read_, n);
        read_ += n;
        if (read_ == bytes_.size()) {
            bytes_.clear();
            read_ = 0;
        }
        return n;
    }

    void Clear() {
        bytes_.clear();
        read_ = 0;
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t read_ = 0;
};

}  // namespace kestrov::acm
