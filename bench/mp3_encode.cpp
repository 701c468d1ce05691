// kestrov-mp3-encode IN.wav OUT.mp3 [KBPS [RATE [mono]]]
//
// Runs a PCM wave file through the MP3 writer in 3-second blocks, as a reader
// would push them, with libbladeenc.so from the program library folder.
// Exit status 0 on success.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchWavFile.h"
#include "engine/run/ConversionContext.h"
#include "engine/writers/Mp3Writer.h"

using kestrov::bench::File;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s IN.wav OUT.mp3 [KBPS [RATE [mono]]]\n", argv[0]);
        return 2;
    }
    File in(argv[1], "rb");
    if (!in.handle) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<std::uint8_t> record;
    std::uint64_t dataLength = 0;
    if (!kestrov::bench::ReadHeader(in.handle, record, dataLength)) {
        std::fprintf(stderr, "%s is no wave file\n", argv[1]);
        return 1;
    }
    kestrov::WaveFormat format{};
    std::memcpy(&format, record.data(), sizeof format);

    kestrov::ConversionSettings settings;
    settings.outputFormat = kestrov::kOutputMp3;
    // With no KBPS and RATE given, the run encodes at 192 and 44100. A given argument goes through
    // atoi, so text without leading digits becomes 0.
    settings.mp3Bitrate = argc > 3 ? static_cast<std::uint32_t>(std::atoi(argv[3])) : 192;
    settings.mp3SampleRate = argc > 4 ? static_cast<std::uint32_t>(std::atoi(argv[4])) : 44100;
    // Only the exact word "mono" turns stereo off; any other fifth argument leaves it on.
    settings.mp3Stereo = argc > 5 && std::strcmp(argv[5], "mono") == 0 ? 0 : 1;
    kestrov::ConversionContext context(settings, kestrov::DefaultWriterTable());
    context.outputPath = argv[2];

    // The constructor reports through this reference whether the writer is usable. The inner scope
    // ends the writer's life before context.failures is read for the exit status.
    bool opened = false;
    {
        kestrov::Mp3Writer writer(context, &format, opened);
        if (!opened) {
            std::fprintf(stderr, "the MP3 writer did not open (libbladeenc.so, or %s)\n", argv[2]);
            return 1;
        }
        // Three seconds of sound: at 176400 bytes per second (44100 Hz, 16-bit stereo) the block
        // is 529200 bytes.
        std::vector<std::uint8_t> block(std::size_t{format.avgBytesPerSec} * 3);
        while (dataLength > 0) {
            // The last block is cut to what is left of the data, so that chunks stored after the
            // sound are not encoded as samples.
            const std::size_t want = std::min<std::size_t>(block.size(), dataLength);
            const std::size_t got = std::fread(block.data(), 1, want, in.handle);
            // A file shorter than its header claims ends the loop here, and what was read is still
            // finished into an MP3.
            if (got == 0) break;
            writer.Write(block.data(), static_cast<std::uint32_t>(got));
            dataLength -= got;
        }
        if (!writer.Finish()) return 1;
    }
    return context.failures.Has(kestrov::RowProblem::kWriteFailed) ? 1 : 0;
}
