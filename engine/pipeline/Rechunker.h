// Re-chunks a byte stream into blocks of one fixed size. Whole blocks are
// handed out in place; only a partial block at the end of an input, and a
// given-back tail of a buffered block, are copied.
//
// Calling pattern: SetInput(data, length); then repeat { p = NextBlock(n);
// stop when p is null; consume up to n bytes; GiveBack(unconsumed) }.
// Between calls either nothing is held or the input is used up.
#pragma once

#include <cstdint>
#include <memory>

namespace kestrov {

class Rechunker {
public:
    // exact: blocks of blockSize bytes. Otherwise the largest multiple of
    // blockSize (0 counts as 1) not above 16384, or blockSize itself when larger.
    Rechunker(std::uint32_t blockSize, bool exact);
    Rechunker(const Rechunker&) = delete;
    Rechunker& operator=(const Rechunker&) = delete;

    // The caller keeps data valid until it has taken all blocks.
    void SetInput(const std::uint8_t* data, std::uint32_t length);
    // The next whole block, or null when fewer than BlockSize bytes remain
    // (those are kept); length is 0 then.
    const std::uint8_t* NextBlock(std::uint32_t& length);
    // The last tail bytes of the block just handed out were not consumed:
    // they lead the next block.
    void GiveBack(std::uint32_t tail);
    // The partial block held at the end of the stream (so that it is not
    // lost); held is empty afterwards. Null when nothing is held.
    const std::uint8_t* TakeHeld(std::uint32_t& length);

    std::uint32_t BlockSize() const { return blockSize_; }
    std::uint32_t Held() const { return held_; }

    static constexpr std::uint32_t kLargestBlock = 16384;

private:
    void TopUp();

    std::unique_ptr<std::uint8_t[]> buffer_;
    std::uint32_t held_ = 0;
    std::uint32_t blockSize_;
    const std::uint8_t* inputPos_ = nullptr;
    std::uint32_t inputLeft_ = 0;
    bool fromBuffer_ = false;
};

}  // namespace kestrov
