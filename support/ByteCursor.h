// A cursor over bytes read from a file: every read checks that all of it lies
// inside the bytes, whatever lengths the file claims. A read that does not fit
// reads nothing, gives 0 (or an empty span) and leaves the cursor failed for
// good, so a walk may read a whole header and look at Failed() once. Header
// only, so that the run-time libraries may use it without linking support.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "support/Bytes.h"

namespace kestrov {

class ByteCursor {
public:
    ByteCursor() = default;
    explicit ByteCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    ByteCursor(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

    std::size_t Size() const { return bytes_.size(); }
    std::size_t Position() const { return position_; }
    // The bytes after the position; 0 once failed.
    std::size_t Remaining() const { return failed_ ? 0 : bytes_.size() - position_; }
    bool Failed() const { return failed_; }
    bool AtEnd() const { return Remaining() == 0; }
    // Whether count more bytes can be read.
    bool Has(std::uint64_t count) const { return !failed_ && count <= bytes_.size() - position_; }

    // Moves on by count bytes; fails (staying where it is) when they are not all there.
    bool Skip(std::uint64_t count) {
        if (!Has(count)) return Fail();
        position_ += static_cast<std::size_t>(count);
        return true;
    }
    // Moves to at, which may be the end itself.
    bool SeekTo(std::uint64_t at) {
        if (failed_ || at > bytes_.size()) return Fail();
        position_ = static_cast<std::size_t>(at);
        return true;
    }

    // The next count bytes, moving past them; empty when they are not all there.
    std::span<const std::uint8_t> Take(std::uint64_t count) {
        if (!Has(count)) {
            Fail();
            return {};
        }
        const std::span<const std::uint8_t> taken = bytes_.subspan(position_, static_cast<std::size_t>(count));
        position_ += static_cast<std::size_t>(count);
        return taken;
    }
    // A cursor of its own over the next count bytes (a chunk's body), moving
    // past them; a failed one when they are not all there.
    ByteCursor Slice(std::uint64_t count) {
        ByteCursor inner;
        if (!Has(count)) {
            Fail();
            inner.failed_ = true;
            return inner;
        }
        inner.bytes_ = Take(count);
        return inner;
    }
    // All the bytes after the position, without moving.
    std::span<const std::uint8_t> Rest() const {
        return failed_ ? std::span<const std::uint8_t>{} : bytes_.subspan(position_);
    }

    // Whether the next bytes are tag (a chunk id, a magic); never moves or fails.
    bool NextIs(std::string_view tag) const {
        return Has(tag.size()) && std::memcmp(bytes_.data() + position_, tag.data(), tag.size()) == 0;
    }
    // The next byte without moving; 0 at the end.
    std::uint8_t PeekU8() const { return Has(1) ? bytes_[position_] : 0; }

    std::uint8_t U8() {
        return Read<1>([](const std::uint8_t* p) { return *p; });
    }
    std::uint16_t Le16() { return Read<2>(ReadLe16); }
    std::uint32_t Le32() { return Read<4>(ReadLe32); }
    std::uint64_t Le64() { return Read<8>(ReadLe64); }
    std::uint16_t Be16() { return Read<2>(ReadBe16); }
    std::uint32_t Be24() {
        return Read<3>(
            [](const std::uint8_t* p) { return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]; });
    }
    std::uint32_t Be32() { return Read<4>(ReadBe32); }
    std::uint64_t Be64() { return Read<8>(ReadBe64); }
    // Four bytes of seven bits each, high first (the sizes of ID3v2).
    std::uint32_t SyncSafe32() {
        return Read<4>([](const std::uint8_t* p) {
            return std::uint32_t{p[0] & 0x7Fu} << 21 | std::uint32_t{p[1] & 0x7Fu} << 14 |
                std::uint32_t{p[2] & 0x7Fu} << 7 | std::uint32_t{p[3] & 0x7Fu};
        });
    }

private:
    bool Fail() {
        failed_ = true;
        return false;
    }

    template <std::size_t kCount, typename Decode>
    auto Read(Decode decode) -> decltype(decode(static_cast<const std::uint8_t*>(nullptr))) {
        using Value = decltype(decode(static_cast<const std::uint8_t*>(nullptr)));
        if (!Has(kCount)) {
            Fail();
            return Value{0};
        }
        const Value value = decode(bytes_.data() + position_);
        position_ += kCount;
        return value;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool failed_ = false;
};

}  // namespace kestrov
