// What the benchmark drivers share: a file closed on every path, and the
// header walk of a wave file up to its data.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "acm/WaveFormat.h"
#include "support/Bytes.h"

namespace kestrov::bench {

// Closes the file on every path.
struct File {
    std::FILE* handle = nullptr;
    File(const char* path, const char* mode) : handle(std::fopen(path, mode)) {}
    ~File() {
        if (handle) std::fclose(handle);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
};

// Reads chunks up to "data"; gives the fmt record (with its extra bytes) and
// the data length the header claims.
inline bool ReadHeader(std::FILE* in, std::vector<std::uint8_t>& format, std::uint64_t& dataBytes) {
    std::uint8_t riff[12];
    if (std::fread(riff, 1, 12, in) != 12 || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    for (;;) {
        std::uint8_t chunk[8];
        if (std::fread(chunk, 1, 8, in) != 8) return false;
        const std::uint32_t size = ReadLe32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            dataBytes = size;
            return !format.empty();
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || size > 4096) return false;
            std::vector<std::uint8_t> body(size);
            if (std::fread(body.data(), 1, size, in) != size) return false;
            format.assign(std::max<std::size_t>(size, sizeof(WaveFormat)), 0);
            std::memcpy(format.data(), body.data(), size);
            if (size < sizeof(WaveFormat)) {
                format[16] = format[17] = 0;  // extraSize 0 for a 16-byte chunk
            } else {
                // Never claim more extra bytes than the chunk holds.
                const std::size_t room = size - sizeof(WaveFormat);
                auto* f = reinterpret_cast<WaveFormat*>(format.data());
                if (f->extraSize > room) f->extraSize = static_cast<std::uint16_t>(room);
            }
            if (size & 1) std::fgetc(in);
        } else if (std::fseek(in, static_cast<long>(size + (size & 1)), SEEK_CUR) != 0) {
            return false;
        }
    }
}

}  // namespace kestrov::bench
