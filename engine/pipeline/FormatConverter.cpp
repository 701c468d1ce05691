/*
 * Converts successive blocks from one wave format to another and hands each result back as a new
 * array. Input goes through the optional first stream, is cut up by the re-chunker and passes
 * through the main stream into a growing output array. Carried bytes and stream state link one
 * call to the next, so blocks must come in order, with Finish after the last. A null stream_ makes
 * Convert tell the caller to use its input as it is.
 */
#include "engine/pipeline/FormatConverter.h"

#include <algorithm>
#include <cstring>

#include "acm/PcmFormat.h"

namespace kestrov {

namespace {

// Block size, average rate and extra bytes are not compared: formats that differ only there count
// as the same.
bool SameFormat(const WaveFormat& a, const WaveFormat& b) {
    return a.formatTag == b.formatTag && a.channels == b.channels && a.bitsPerSample == b.bitsPerSample &&
        a.samplesPerSec == b.samplesPerSec;
}

// Room for one call's output when the manager cannot estimate it.
std::uint32_t FallbackEstimate(std::uint32_t length) {
    // 1000 source bytes get 67536 bytes of room; a drain call with no source still gets 65536.
    return length * 2 + 65536;
}

}  // namespace

// A byte array that grows; handed out as the converter's result.
class OutputArray {
public:
    void Reserve(std::uint32_t room) {
        // The subtraction is unsigned and relies on length_ never passing capacity_. With a
        // capacity of 100 and 80 used, a request for 50 finds 20 free and grows to max(130, 200) =
        // 200.
        if (capacity_ - length_ >= room) return;
        const std::uint32_t wanted = std::max(length_ + room, capacity_ * 2);
        auto bigger = std::make_unique<std::uint8_t[]>(wanted);
        if (length_) std::memcpy(bigger.get(), data_.get(), length_);
        data_ = std::move(bigger);
        capacity_ = wanted;
    }
    std::uint8_t* End() { return data_.get() + length_; }
    std::uint32_t Room() const { return capacity_ - length_; }
    void Grow(std::uint32_t used) { length_ += used; }
    std::uint32_t Length() const { return length_; }
    const std::uint8_t* Data() const { return data_.get(); }
    std::unique_ptr<std::uint8_t[]> Release(std::uint32_t& length) {
        length = length_;
        length_ = capacity_ = 0;
        return std::move(data_);
    }

private:
    std::unique_ptr<std::uint8_t[]> data_;
    std::uint32_t capacity_ = 0;
    std::uint32_t length_ = 0;
};

namespace {

// One conversion call through a stream into out, with room for what the
// manager says the call can give. Returns the source bytes used.
std::uint32_t ConvertOnce(const AcmStream& stream, const std::uint8_t* source, std::uint32_t length,
                          std::uint32_t flags, OutputArray& out) {
    std::uint32_t estimate = 0;
    if (AcmStreamSize(stream, length, estimate, kAcmStreamSizeSource) != 0) estimate = FallbackEstimate(length);
    // At least one byte, so that End points into a real array even when the estimate is 0. Reserve
    // may move the array, so End is taken only afterwards.
    out.Reserve(std::max<std::uint32_t>(estimate, 1));

    AcmStreamHeader header;
    header.source = source;
    header.sourceLength = length;
    header.destination = out.End();
    header.destinationLength = out.Room();
    AcmStreamPrepareHeader(stream, header, 0);
    AcmStreamConvert(stream, header, flags);
    AcmStreamUnprepareHeader(stream, header, 0);
    // The result code is dropped, so callers judge a call by its lengths alone. The cap keeps
    // length_ within capacity_, as Reserve needs.
    out.Grow(std::min(header.destinationLengthUsed, header.destinationLength));
    return std::min(header.sourceLengthUsed, length);
}

// Drains a stream at the end: repeats the end call while it still gives output.
void Drain(const AcmStream& stream, std::uint32_t flags, OutputArray& out) {
    for (;;) {
        const std::uint32_t before = out.Length();
        ConvertOnce(stream, nullptr, 0, flags | kAcmStreamConvertEnd, out);
        if (out.Length() == before) break;
    }
}

}  // namespace

FormatConverter::FormatConverter(const WaveFormat* from, const WaveFormat* to, bool& failed) {
    failed = false;
    if (SameFormat(*from, *to)) {
        passThrough_ = true;
        return;
    }
    if (AcmStreamOpen(stream_, from, to, kAcmStreamOpenNonRealtime) != 0) {
        // Without a direct conversion, the first stream changes channels and rate but keeps the
        // sample width, and the second goes on to the target. From 16-bit mono at 48000 to stereo
        // at 44100, the middle has a blockAlign of 2 * 16 / 8 = 4 and 176400 bytes a second.
        mid_ = *from;
        if (mid_.formatTag == kWaveFormatExtensible) {
            // The first leg mixes by the speakers; the middle is a plain record.
            acm::PcmLayout layout;
            mid_.formatTag = acm::DescribePcm(from, layout) && layout.type == acm::SampleType::F32
                ? kWaveFormatIeeeFloat
                : kWaveFormatPcm;
            mid_.extraSize = 0;
        }
        mid_.channels = to->channels;
        mid_.samplesPerSec = to->samplesPerSec;
        mid_.blockAlign = static_cast<std::uint16_t>(mid_.channels * mid_.bitsPerSample / 8);
        mid_.avgBytesPerSec = mid_.blockAlign * mid_.samplesPerSec;
        if (AcmStreamOpen(preStream_, from, &mid_, kAcmStreamOpenNonRealtime) != 0 ||
            AcmStreamOpen(stream_, &mid_, to, kAcmStreamOpenNonRealtime) != 0) {
            // With both streams closed, Convert would answer as for identical formats, so the
            // caller has to check failed first.
            AcmStreamClose(preStream_, 0);
            AcmStreamClose(stream_, 0);
            failed = true;
            return;
        }
    }
    rechunker_ = std::make_unique<Rechunker>(std::uint32_t{to->blockAlign}, false);
}

FormatConverter::~FormatConverter() {
    AcmStreamClose(stream_, 0);
    AcmStreamClose(preStream_, 0);
}

void FormatConverter::ConvertFirstLeg(const std::uint8_t* data, std::uint32_t length, bool end,
                                      std::vector<std::uint8_t>& out) {
    std::vector<std::uint8_t> joined;
    if (!preCarry_.empty()) {
        // The swap empties preCarry_, so the waiting bytes go in once, ahead of the new ones. data
        // then points into joined, which has to outlive the loop.
        joined.swap(preCarry_);
        if (length) joined.insert(joined.end(), data, data + length);
        data = joined.data();
        length = static_cast<std::uint32_t>(joined.size());
    }
    OutputArray legOut;
    while (length > 0) {
        const std::uint32_t before = legOut.Length();
        const std::uint32_t used = ConvertOnce(preStream_, data, length, 0, legOut);
        data += used;
        length -= used;
        // Stops when a call neither takes nor gives anything. If 8 of 10 bytes were taken, the
        // last 2 wait in preCarry_ for the next call; at the end they are dropped.
        if (used == 0 && legOut.Length() == before) break;
    }
    if (end) Drain(preStream_, 0, legOut);
    if (length && !end) preCarry_.assign(data, data + length);
    out.assign(legOut.Data(), legOut.Data() + legOut.Length());
}

// Changes state: the start flag is given out once, so call this only for a conversion that is
// really made.
std::uint32_t FormatConverter::StreamFlags() {
    std::uint32_t flags = kAcmStreamConvertBlockAlign;
    if (firstConvert_) flags |= kAcmStreamConvertStart;
    firstConvert_ = false;
    return flags;
}

void FormatConverter::ConvertThroughStream(const std::uint8_t* data, std::uint32_t length, OutputArray& out) {
    rechunker_->SetInput(data, length);
    std::uint32_t n = 0;
    while (const std::uint8_t* block = rechunker_->NextBlock(n)) {
        if (n == 0) break;
        const std::uint32_t before = out.Length();
        const std::uint32_t used = ConvertOnce(stream_, block, n, StreamFlags(), out);
        // If 60 of 100 bytes were used, the other 40 go back to the re-chunker.
        if (used < n) rechunker_->GiveBack(n - used);
        // The manager always takes input or gives output; a stream that does
        // neither would only hand out the same block again.
        if (used == 0 && out.Length() == before) break;
    }
}

std::unique_ptr<std::uint8_t[]> FormatConverter::Convert(const std::uint8_t* data, std::uint32_t length,
                                                         std::uint32_t& outLength) {
    outLength = length;
    if (!stream_) return nullptr;
    std::vector<std::uint8_t> intermediate;
    if (preStream_) {
        ConvertFirstLeg(data, length, false, intermediate);
        data = intermediate.data();
        length = static_cast<std::uint32_t>(intermediate.size());
    }
    OutputArray out;
    ConvertThroughStream(data, length, out);
    out.Reserve(1);  // a block that gave nothing yet is an empty array, not "unchanged"
    return out.Release(outLength);
}

std::unique_ptr<std::uint8_t[]> FormatConverter::Finish(std::uint32_t& outLength) {
    outLength = 0;
    if (!stream_) return nullptr;
    OutputArray out;
    // The first stream is emptied first, because its drained tail is still input for the second.
    if (preStream_) {
        std::vector<std::uint8_t> intermediate;
        ConvertFirstLeg(nullptr, 0, true, intermediate);
        ConvertThroughStream(intermediate.data(), static_cast<std::uint32_t>(intermediate.size()), out);
    }
    std::uint32_t held = 0;
    // StreamFlags still adds the start flag here if no block has been converted yet.
    if (const std::uint8_t* partial = rechunker_->TakeHeld(held))
        ConvertOnce(stream_, partial, held, StreamFlags() | kAcmStreamConvertEnd, out);
    Drain(stream_, kAcmStreamConvertBlockAlign, out);
    if (out.Length() == 0) return nullptr;
    return out.Release(outLength);
}

}  // namespace kestrov
