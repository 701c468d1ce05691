// kestrov-resample IN.wav OUT.wav RATE BITS [CHANNELS]
//
// Converts a PCM or float wave file to PCM of RATE Hz and BITS bits (32f for
// float) through the manager, in 16384-byte blocks with the block-align flag
// and the unused tail handed in again, as the format converter does; then
// drains the stream. Exit status 0 on success.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "acm/Acm.h"
#include "bench/BenchWavFile.h"

namespace {

using kestrov::WaveFormat;
namespace acm = kestrov::acm;
using kestrov::bench::File;
using kestrov::bench::ReadHeader;

// Converts a wave file through one acm stream, with a 44-byte header written twice: first with
// length 0 to hold the place, then over itself once the real length is known. Between the two,
// main reads blocks, passes them to the stream through its convert lambda, and keeps unused input
// for the next round. When the input ends, a second loop calls the stream without input until it
// has no more to give. The header must not grow, or the second one would overwrite samples.
void WriteHeader(std::FILE* out, const WaveFormat& f, std::uint32_t dataBytes) {
    std::uint8_t h[44];
    // Writes the low bytes of v, lowest first, whatever the byte order of the machine: 44100 is
    // 0xAC44 and becomes 44 AC 00 00 in four bytes.
    auto put = [&h](int at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) h[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own field and the tag before it, so it is the data plus 44 - 8
    // = 36 bytes.
    put(4, 36 + dataBytes, 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put(16, 16, 4);
    put(20, f.formatTag, 2);
    put(22, f.channels, 2);
    put(24, f.samplesPerSec, 4);
    put(28, f.avgBytesPerSec, 4);
    put(32, f.blockAlign, 2);
    put(34, f.bitsPerSample, 2);
    std::memcpy(h + 36, "data", 4);
    put(40, dataBytes, 4);
    std::fwrite(h, 1, sizeof h, out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s IN.wav OUT.wav RATE BITS|32f [CHANNELS]\n", argv[0]);
        return 2;
    }
    File in(argv[1], "rb");
    File out(argv[2], "wb");
    if (!in.handle || !out.handle) {
        std::fprintf(stderr, "cannot open %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    std::vector<std::uint8_t> format;
    std::uint64_t dataLeft = 0;
    if (!ReadHeader(in.handle, format, dataLeft)) {
        std::fprintf(stderr, "%s: not a wave file\n", argv[1]);
        return 1;
    }
    const auto* source = reinterpret_cast<const WaveFormat*>(format.data());
    const bool isFloat = std::strcmp(argv[4], "32f") == 0;
    const auto bits = static_cast<std::uint16_t>(isFloat ? 32 : std::atoi(argv[4]));
    const auto channels = static_cast<std::uint16_t>(argc > 5 ? std::atoi(argv[5]) : source->channels);
    WaveFormat target = kestrov::MakePcmFormat(static_cast<std::uint32_t>(std::atol(argv[3])), channels, bits);
    // The byte rate and block size worked out for 32-bit PCM hold for 32-bit float too, so only
    // the tag changes.
    if (isFloat) target.formatTag = kestrov::kWaveFormatIeeeFloat;

    std::unique_ptr<acm::Stream> stream;
    if (const int result = acm::OpenStream(source, &target, stream); result != acm::kAcmOk) {
        std::fprintf(stderr, "no stream for this pair (%d)\n", result);
        return 1;
    }

    constexpr std::size_t kBlock = 16384;
    std::vector<std::uint8_t> block(kBlock), output;
    std::size_t held = 0;  // bytes at the front of block, given back by the stream
    std::uint64_t written = 0;
    std::uint32_t flags = acm::kAcmConvertStart;
    WriteHeader(out.handle, target, 0);
    // Sends the first length bytes of block through the stream and appends the result to the file.
    // False means that sizing, converting or writing failed; on success h tells the caller how
    // much was used and produced.
    auto convert = [&](std::uint32_t length, std::uint32_t extraFlags, acm::StreamHeader& h) {
        std::uint32_t capacity = 0;
        if (stream->Size(length, acm::SizeOf::Source, capacity) != acm::kAcmOk) return false;
        // At least one byte, because the drain loop stops on "used less than offered", which could
        // never be true of an empty buffer.
        output.resize(std::max<std::uint32_t>(capacity, 1));
        h.source = block.data();
        h.sourceLength = length;
        h.destination = output.data();
        h.destinationLength = static_cast<std::uint32_t>(output.size());
        if (stream->Convert(h, flags | extraFlags) != acm::kAcmOk) return false;
        // The start flag goes with the first successful call only; later calls continue the same
        // stream.
        flags = 0;
        written += h.destinationLengthUsed;
        return std::fwrite(output.data(), 1, h.destinationLengthUsed, out.handle) == h.destinationLengthUsed;
    };
    for (;;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock - held, dataLeft));
        const std::size_t got = std::fread(block.data() + held, 1, want, in.handle);
        dataLeft -= got;
        const std::size_t length = held + got;
        // Ends the loop when nothing is left, or when the file is exhausted and the rest is
        // shorter than one source block.
        if (length == 0 || (got == 0 && length < source->blockAlign)) break;
        acm::StreamHeader h;
        if (!convert(static_cast<std::uint32_t>(length), acm::kAcmConvertBlockAlign, h)) {
            std::fprintf(stderr, "conversion failed\n");
            return 1;
        }
        // With 6-byte frames a full block holds 2730 whole ones, 16380 bytes. If the stream uses
        // those, 4 bytes move to the front and the next read asks for 16380. The move may overlap,
        // hence memmove.
        held = length - h.sourceLengthUsed;
        std::memmove(block.data(), block.data() + h.sourceLengthUsed, held);
        // Without new input and without progress, another round would be the same again, so this
        // keeps the loop from running forever.
        if (got == 0 && h.sourceLengthUsed == 0 && h.destinationLengthUsed == 0) break;
    }
    for (;;) {  // drain
        acm::StreamHeader h;
        if (!convert(0, acm::kAcmConvertEnd, h)) {
            std::fprintf(stderr, "conversion failed\n");
            return 1;
        }
        // A completely filled buffer may mean that more is waiting; a partly filled one means the
        // stream is empty.
        if (h.destinationLengthUsed < h.destinationLength) break;
    }
    // The largest data length whose RIFF size still fits in 32 bits is 4294967295 - 36 =
    // 4294967259 bytes.
    if (written > 0xFFFFFFFFu - 36) {
        std::fprintf(stderr, "output too long for a wave file\n");
        return 1;
    }
    std::rewind(out.handle);
    WriteHeader(out.handle, target, static_cast<std::uint32_t>(written));
    return std::ferror(out.handle) ? 1 : 0;
}
