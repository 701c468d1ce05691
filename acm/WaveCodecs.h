// The wave format tags the manager knows, one row each: the names people and
// the command line give the tag, how a record of it is checked, which streams
// decode and encode it, and which of its formats the catalogue offers.
// Adding a wave codec is one row here plus its streams; the switches of the
// manager, the format chooser and kestrov-convert all read this table.
//
// The PCM family (PCM, IEEE float, EXTENSIBLE) has rows for its names and its
// formats; its streams are PcmStream's, so those rows have no record check and
// no codec streams.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "acm/Acm.h"
#include "acm/CodecFormat.h"
#include "acm/PcmFormat.h"

namespace kestrov::acm {

struct WaveCodec {
    using ReadRecord = int (*)(const WaveFormat* format, CodecUse use, CodecFormat& codec);
    // `record` is the coded source record with its extra bytes; results as OpenCodecStream's.
    using OpenDecoder = int (*)(const CodecFormat& codec, const WaveFormat* record, const PcmLayout& pcm,
                                std::unique_ptr<Stream>& stream);
    using OpenEncoder = int (*)(const CodecFormat& codec, const PcmLayout& pcm, std::unique_ptr<Stream>& stream);
    using ListFormats = std::vector<FormatChoice> (*)(const WaveCodec& codec);

    std::uint16_t tag = 0;
    // As Windows users know it: "IMA ADPCM".
    const char* name = nullptr;
    // NAME of kestrov-convert's --wave-format; null: not named there.
    const char* commandName = nullptr;
    // Listed by FormatTags, the format chooser's tags.
    bool chooserTarget = false;
    // FormatDescription of a format starts with its bitrate: "128 kbit/s, ".
    bool bitrateInDescription = false;

    // What the catalogue offers, in its order: formats() makes one record of
    // each rate, (for the PCM family) each width, and each channel count.
    std::span<const std::uint32_t> rates = {};
    std::span<const std::uint16_t> widths = {};  // PCM family only: bits of a sample
    std::span<const std::uint16_t> channels = {};
    ListFormats formats = nullptr;  // null: no formats offered

    ReadRecord readRecord = nullptr;  // null: the PCM family, or no codec
    OpenDecoder openDecoder = nullptr;
    OpenEncoder openEncoder = nullptr;   // null: read only
    bool (*encoderPresent)() = nullptr;  // null: always; else whether this build can encode
};

// Every row, in the order kestrov-convert lists its names; the chooser's
// targets are in the chooser's order.
std::span<const WaveCodec> WaveCodecs();
// The row of a tag, or null.
const WaveCodec* FindWaveCodec(std::uint16_t tag);
// The formats of a row that can be written here: its list when its encoder is
// present, else none. The chooser's tags are offered only with formats.
std::vector<FormatChoice> WritableFormats(const WaveCodec& codec);

}  // namespace kestrov::acm
