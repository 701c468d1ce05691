/*
 * Hands out a byte stream as equal blocks, in place where a block lies whole in one input and from
 * buffer_ where it spans two. SetInput first tops up the held bytes, and NextBlock gives that
 * buffered block before any in-place one, which keeps the stream in order. TakeHeld yields the
 * short rest at the end.
 */
#include "engine/pipeline/Rechunker.h"

#include <algorithm>
#include <cstring>

namespace kestrov {

namespace {
std::uint32_t ChooseBlockSize(std::uint32_t size, bool exact) {
    if (exact) return std::max<std::uint32_t>(size, 1);
    const std::uint32_t unit = size == 0 ? 1 : size;
    // A unit of 6 gives 2730 * 6 = 16380 bytes; a unit of 20000 gives a count of 0, raised to 1.
    const std::uint32_t count = std::max<std::uint32_t>(Rechunker::kLargestBlock / unit, 1);
    return count * unit;
}
}  // namespace

Rechunker::Rechunker(std::uint32_t blockSize, bool exact) : blockSize_(ChooseBlockSize(blockSize, exact)) {
    buffer_ = std::make_unique<std::uint8_t[]>(blockSize_);
}

void Rechunker::TopUp() {
    if (held_ == 0) return;
    const std::uint32_t take = std::min(blockSize_ - held_, inputLeft_);
    if (take == 0) return;
    std::memcpy(buffer_.get() + held_, inputPos_, take);
    held_ += take;
    inputPos_ += take;
    inputLeft_ -= take;
}

void Rechunker::SetInput(const std::uint8_t* data, std::uint32_t length) {
    inputPos_ = data;
    inputLeft_ = data ? length : 0;
    fromBuffer_ = false;
    TopUp();
}

const std::uint8_t* Rechunker::NextBlock(std::uint32_t& length) {
    length = 0;
    if (held_ != 0 && held_ == blockSize_) {
        length = blockSize_;
        held_ = 0;
        fromBuffer_ = true;
        return buffer_.get();
    }
    fromBuffer_ = false;
    if (inputLeft_ >= blockSize_) {
        const std::uint8_t* block = inputPos_;
        length = blockSize_;
        inputPos_ += blockSize_;
        inputLeft_ -= blockSize_;
        return block;
    }
    if (inputLeft_ > 0) {
        // held_ is 0 here: a partial block would have used up the input in TopUp.
        std::memcpy(buffer_.get() + held_, inputPos_, inputLeft_);
        held_ += inputLeft_;
        inputPos_ += inputLeft_;
        inputLeft_ = 0;
    }
    return nullptr;
}

void Rechunker::GiveBack(std::uint32_t tail) {
    tail = std::min(tail, blockSize_);
    if (tail == 0) return;
    if (fromBuffer_) {
        // The ranges may overlap, hence memmove. With blocks of 8 and a tail of 3, bytes 5 to 7
        // move to the front and TopUp adds up to 5 more.
        std::memmove(buffer_.get(), buffer_.get() + (blockSize_ - tail), tail);
        held_ = tail;
        fromBuffer_ = false;
        TopUp();
    } else {
        inputPos_ -= tail;
        inputLeft_ += tail;
    }
}

const std::uint8_t* Rechunker::TakeHeld(std::uint32_t& length) {
    length = held_;
    held_ = 0;
    fromBuffer_ = false;
    return length ? buffer_.get() : nullptr;
}

}  // namespace kestrov
