// kestrov-mp3-encode IN.wav OUT.mp3 [KBPS [RATE [mono]]]
//
// Runs a PCM wave file through the MP3 writer in 3-second blocks, as a reader
// would push them, with libbladeenc.so from the program library folder.
// Exit status 0 on success.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/ConversionContext.h"
#include "engine/FileOutputMp3.h"

namespace {

std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

struct File {
    std::FILE* handle = nullptr;
    File(const char* path, const char* mode) : handle(std::fopen(path, mode)) {}
    ~File() {
        if (handle) std::fclose(handle);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
};

}  // namespace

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
    // The chunks up to "data": the fmt record is kept, the rest skipped.
    kestrov::WaveFormat format{};
    std::uint8_t header[12];
    if (std::fread(header, 1, 12, in.handle) != 12 || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0) {
        std::fprintf(stderr, "%s is no wave file\n", argv[1]);
        return 1;
    }
    std::uint32_t dataLength = 0;
    for (;;) {
        std::uint8_t chunk[8];
        if (std::fread(chunk, 1, 8, in.handle) != 8) {
            std::fprintf(stderr, "%s has no data chunk\n", argv[1]);
            return 1;
        }
        const std::uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            dataLength = size;
            break;
        }
        std::vector<std::uint8_t> body(size + (size & 1));
        if (std::fread(body.data(), 1, body.size(), in.handle) != body.size()) return 1;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) std::memcpy(&format, body.data(), 16);
    }

    kestrov::ConversionSettings settings;
    settings.outputFormat = kestrov::kOutputMp3;
    settings.mp3Bitrate = argc > 3 ? static_cast<std::uint32_t>(std::atoi(argv[3])) : 192;
    settings.mp3SampleRate = argc > 4 ? static_cast<std::uint32_t>(std::atoi(argv[4])) : 44100;
    settings.mp3Stereo = argc > 5 && std::strcmp(argv[5], "mono") == 0 ? 0 : 1;
    kestrov::ConversionContext context(settings, kestrov::DefaultWriterTable());
    context.CurrentOutputPath = argv[2];

    std::uint8_t opened = 0;
    {
        kestrov::clFileOutputMp3 writer(context, &format, opened);
        if (!opened) {
            std::fprintf(stderr, "the MP3 writer did not open (libbladeenc.so, or %s)\n", argv[2]);
            return 1;
        }
        std::vector<std::uint8_t> block(std::size_t{format.avgBytesPerSec} * 3);
        while (dataLength > 0) {
            const std::size_t want = std::min<std::size_t>(block.size(), dataLength);
            const std::size_t got = std::fread(block.data(), 1, want, in.handle);
            if (got == 0) break;
            writer.Write(block.data(), static_cast<std::uint32_t>(got));
            dataLength -= static_cast<std::uint32_t>(got);
        }
    }
    return context.WriteFailed ? 1 : 0;
}
