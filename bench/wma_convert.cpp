// wma_convert: a wave file to WMA and WMA to a wave file through the WMA
// library alone, for timing against ffmpeg until kestrov-convert does it.
//   wma_convert encode IN.wav OUT.wma KBITS [RATE]
//   wma_convert decode IN.wma OUT.wav
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "codecs/wmaudsdk/wmaudsdk.h"
#include "support/Bytes.h"

namespace {

using namespace kestrov::wma;

std::uint32_t Le32(const char* p) {
    return kestrov::ReadLe32(reinterpret_cast<const std::uint8_t*>(p));
}

// Returns 2 when the input is not a usable wave file, 3 when the writer cannot be set up, and 4
// when a write or the flush fails.
int Encode(const char* in, const char* out, std::uint32_t kbits, std::uint32_t rate) {
    std::ifstream file(in, std::ios::binary);
    char riff[12];
    if (!file.read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0) return 2;
    std::vector<char> format;
    char chunk[8];
    while (file.read(chunk, 8)) {
        const std::uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The buffer is never smaller than the record it is later cast to, even when the chunk
            // is. A plain 16-byte PCM chunk ends before bytes 16 and 17, which are therefore zero.
            format.resize(std::max<std::size_t>(size, sizeof(WaveFormatRecord)));
            file.read(format.data(), size);
            if (size < sizeof(WaveFormatRecord)) format[16] = format[17] = 0;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            break;
        } else {
            // RIFF chunks are padded to an even length that their size field leaves out: a chunk
            // of 5 bytes is skipped as 6.
            file.seekg(size + (size & 1), std::ios::cur);
        }
    }
    // Reaching the end of the file without a data chunk leaves the stream failed, so this catches
    // both a missing format and missing sound.
    if (format.empty() || !file) return 2;
    IWMAudioWriter* writer = nullptr;
    if (WMAudioCreateWriter(out, &writer) != kOk) return 3;
    writer->SetInputFormat(reinterpret_cast<const WaveFormatRecord*>(format.data()));
    if (writer->SetOutputFormat(kbits * 1000, rate, 2, 0) != kOk) return 3;
    std::vector<char> block(64 * 1024);
    int status = 0;
    // A short last read sets the stream's fail state but still delivers bytes, which gcount()
    // reports; without that test the tail would be lost.
    while (file.read(block.data(), static_cast<std::streamsize>(block.size())) || file.gcount() > 0) {
        // A failed block only marks the status; later blocks and the flush still run.
        if (writer->Write(reinterpret_cast<const std::uint8_t*>(block.data()),
                          static_cast<std::uint32_t>(file.gcount())) != kOk)
            status = 4;
    }
    if (writer->Flush() != kOk) status = 4;
    writer->Release();
    return status;
}

// Receives the reader's callbacks for Decode: samples go straight to the file, and the final
// status ends Decode's wait. It must outlive the reader, which holds a pointer to it.
class Collector final : public IWMAudioReadCallback {
public:
    explicit Collector(std::FILE* out) : out_(out) {}
    Result QueryInterface(const InterfaceId&, void**) override { return kNoInterface; }
    // The counts are constants because the object lives on Decode's stack; releasing it must never
    // delete it.
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }
    Result SampleCallback(const std::uint8_t* data, std::uint32_t length, std::uint32_t) override {
        bytes += length;
        std::fwrite(data, 1, length, out_);
        return kOk;
    }
    Result StatusCallback(Status status, Result, const void*) override {
        // Only these four statuses end the run, and only the end of the file counts as success. ok
        // is set before done, so that a thread that sees done also sees the final ok.
        if (status == kStatusEndOfFile || status == kStatusError || status == kStatusNoRights ||
            status == kStatusMissingCodec) {
            ok = status == kStatusEndOfFile;
            done = true;
        }
        return kOk;
    }
    std::atomic<bool> done{false};
    bool ok = false;
    std::uint64_t bytes = 0;

private:
    std::FILE* out_;
};

// Writes the lowest byte first, whatever the machine's byte order: 44100 (0xAC44) in 2 bytes
// becomes 44 AC.
void PutLe(std::FILE* out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>(value >> (8 * i) & 0xFF), out);
}

int Decode(const char* in, const char* out) {
    std::FILE* file = std::fopen(out, "wb");
    if (!file) return 3;
    std::vector<char> buffer(1 << 20);
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    Collector collector(file);
    IWMAudioReader* reader = nullptr;
    if (Failed(WMAudioCreateReader(in, &collector, &reader, nullptr))) return 2;
    WaveFormatRecord format{};
    reader->GetOutputFormat(&format, sizeof format);
    // Leaves room for the header, whose sizes are known only after decoding: 12 bytes of RIFF and
    // WAVE, 24 of format chunk and 8 of data chunk head make 44.
    std::fseek(file, 44, SEEK_SET);
    reader->Start();
    while (!collector.done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The reader is let go before the file position returns to 0, because SampleCallback writes to
    // the same stream at its current position.
    reader->Stop();
    reader->Release();
    std::fseek(file, 0, SEEK_SET);
    const auto data = static_cast<std::uint32_t>(collector.bytes);
    std::fwrite("RIFF", 1, 4, file);
    // The RIFF size leaves out its own first 8 bytes, so 1000 bytes of sound give 1036.
    PutLe(file, 36 + data, 4);
    std::fwrite("WAVEfmt ", 1, 8, file);
    PutLe(file, 16, 4);
    PutLe(file, format.formatTag, 2);
    PutLe(file, format.channels, 2);
    PutLe(file, format.samplesPerSec, 4);
    PutLe(file, format.avgBytesPerSec, 4);
    PutLe(file, format.blockAlign, 2);
    PutLe(file, format.bitsPerSample, 2);
    std::fwrite("data", 1, 4, file);
    PutLe(file, data, 4);
    std::fclose(file);
    // The header is written after a failed decode too, so the sound that did arrive stays
    // playable; the status then is 4.
    return collector.ok ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "encode") == 0)
        return Encode(argv[2], argv[3], static_cast<std::uint32_t>(std::stoul(argv[4])),
                      argc > 5 ? static_cast<std::uint32_t>(std::stoul(argv[5])) : 0);
    if (argc == 4 && std::strcmp(argv[1], "decode") == 0) return Decode(argv[2], argv[3]);
    std::fprintf(stderr, "usage: wma_convert encode IN.wav OUT.wma KBITS [RATE] | decode IN.wma OUT.wav\n");
    return 1;
}
