// The audio compression manager: streams that change one wave format into
// another block by block, and the catalogue of format tags and formats.
//
// A stream either changes PCM into PCM (any rate, channel count and sample
// width, including 32-bit float), or decodes a codec to PCM of the same rate
// and channels, or encodes PCM of the codec's rate and channels. Any other
// pair is refused with kAcmNotPossible; the caller chains two streams.
//
// Streams keep their state across Convert calls. Every call returns all the
// output it can give that fits the destination; input that cannot be used
// yet (a partial codec frame) is taken and held inside the stream, and output
// that does not fit is held for the next call. kAcmConvertEnd drains what the
// stream still holds (the last partial frame, the resampler's tail).
//
// Thread model: a stream is used by one thread at a time; separate streams
// may be used on separate threads at once. The catalogue is read-only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acm/WaveFormat.h"

namespace kestrov::acm {

// Results, 0 on success, as the manager's callers expect.
enum : int {
    kAcmOk = 0,
    kAcmError = 1,
    kAcmBadFormat = 32,
    kAcmNotPossible = 512,
};

// Flags of Convert.
enum : std::uint32_t {
    kAcmConvertBlockAlign = 0x04,  // take only whole source blocks
    kAcmConvertStart = 0x10,       // first call of the stream's life
    kAcmConvertEnd = 0x20,         // no more input follows: drain
};

// Directions of Size.
enum class SizeOf {
    Source,       // given a source byte count, the most destination bytes it can give
    Destination,  // given a destination byte count, the source bytes that fill it
};

struct StreamHeader {
    const std::uint8_t* source = nullptr;
    std::uint32_t sourceLength = 0;
    std::uint32_t sourceLengthUsed = 0;  // set by Convert
    std::uint8_t* destination = nullptr;
    std::uint32_t destinationLength = 0;
    std::uint32_t destinationLengthUsed = 0;  // set by Convert
};

class Stream {
public:
    virtual ~Stream() = default;
    // 0 and the size in `size`, or an error when the count cannot be served.
    // A Source estimate includes output still held from earlier calls.
    virtual int Size(std::uint32_t bytes, SizeOf direction, std::uint32_t& size) const = 0;
    virtual int Convert(StreamHeader& header, std::uint32_t flags) = 0;
};

// Opens a stream from `source` to `destination` (records followed by their
// extra bytes). kAcmOk and a stream, or an error and no stream.
int OpenStream(const WaveFormat* source, const WaveFormat* destination, std::unique_ptr<Stream>& stream);

// The catalogue, as a format chooser offers it.
struct FormatTagInfo {
    std::uint16_t tag;
    std::string name;  // "PCM", "IMA ADPCM", ...
};

// One format of a tag: the record with its extra bytes, ready to write into
// a chosen-format buffer.
struct FormatChoice {
    std::vector<std::uint8_t> bytes;  // a WaveFormat followed by extraSize bytes
    const WaveFormat* Format() const { return reinterpret_cast<const WaveFormat*>(bytes.data()); }
};

// Tags that can be chosen as a target (the ones we can encode), PCM first.
std::vector<FormatTagInfo> FormatTags();
// The formats of one tag, in a stable order; empty for an unknown tag.
std::vector<FormatChoice> FormatsOfTag(std::uint16_t tag);
// A tag's name; false when the tag is unknown.
bool FormatTagName(std::uint16_t tag, std::string& name);
// A format's description, "44,100 Hz, 16 Bit, Stereo"; false when unknown.
bool FormatDescription(const WaveFormat* format, std::string& description);

}  // namespace kestrov::acm
