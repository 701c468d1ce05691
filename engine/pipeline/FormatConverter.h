// Changes blocks of one wave format into another through the audio
// compression manager: one stream when the manager converts directly, or a
// chain of two through an intermediate format with the target's channels and
// rate. Identical formats pass through untouched.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/pipeline/AcmCalls.h"
#include "engine/pipeline/Rechunker.h"

namespace kestrov {

class OutputArray;

class FormatConverter {
public:
    // failed is raised when no stream could be opened.
    FormatConverter(const WaveFormat* from, const WaveFormat* to, bool& failed);
    ~FormatConverter();
    FormatConverter(const FormatConverter&) = delete;
    FormatConverter& operator=(const FormatConverter&) = delete;

    // A new array of outLength converted bytes, or null: use the input
    // unchanged (outLength = length then).
    std::unique_ptr<std::uint8_t[]> Convert(const std::uint8_t* data, std::uint32_t length, std::uint32_t& outLength);
    // At the end of the stream: converts the partial block still held and
    // drains what the streams hold. Null with outLength 0 when nothing is left.
    std::unique_ptr<std::uint8_t[]> Finish(std::uint32_t& outLength);

    bool IsPassThrough() const { return passThrough_; }
    bool IsTwoStreamChain() const { return preStream_ != nullptr; }
    const WaveFormat& IntermediateFormat() const { return mid_; }

private:
    // Runs input through the first leg of a chain; bytes it cannot use yet
    // (a partial frame) wait in preCarry_ for the next call.
    void ConvertFirstLeg(const std::uint8_t* data, std::uint32_t length, bool end, std::vector<std::uint8_t>& out);
    // Feeds input through the re-chunker and the stream into out.
    void ConvertThroughStream(const std::uint8_t* data, std::uint32_t length, OutputArray& out);
    std::uint32_t StreamFlags();

    AcmStream stream_;
    std::unique_ptr<Rechunker> rechunker_;
    bool firstConvert_ = true;
    AcmStream preStream_;
    std::vector<std::uint8_t> preCarry_;
    bool passThrough_ = false;
    WaveFormat mid_{};
};

}  // namespace kestrov
