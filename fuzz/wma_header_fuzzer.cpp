// The WMA library's ASF header parsing, protection detection included, on
// arbitrary bytes; inputs that parse as a header also go through the reader
// (the demuxer and the delivery thread) from a memory file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "codecs/wmaudsdk/AsfHeader.h"
#include "codecs/wmaudsdk/wmaudsdk.h"

namespace {

using namespace kestrov::wma;

class Sink final : public IWMAudioReadCallback {
public:
    Result QueryInterface(const InterfaceId&, void**) override { return kNoInterface; }
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }
    Result SampleCallback(const std::uint8_t* data, std::uint32_t length, std::uint32_t) override {
        volatile std::uint8_t touch = 0;
        for (std::uint32_t i = 0; i < length; i += 512) touch = static_cast<std::uint8_t>(touch ^ data[i]);
        return kOk;
    }
    Result StatusCallback(Status, Result, const void*) override { return kOk; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const AsfHeaderInfo info = ParseAsfHeader(data, size);
    if (!info.valid || size > 256 * 1024) return 0;
    const int file = memfd_create("wma", MFD_CLOEXEC);
    if (file < 0) return 0;
    if (write(file, data, size) == static_cast<ssize_t>(size)) {
        const std::string path = "/proc/self/fd/" + std::to_string(file);
        Sink sink;
        IWMAudioReader* reader = nullptr;
        if (!Failed(WMAudioCreateReader(path.c_str(), &sink, &reader, nullptr)) && reader) {
            WaveFormatRecord format{};
            reader->GetOutputFormat(&format, sizeof format);
            reader->Start();
            reader->Release();  // stops at once or after what it delivered so far
        }
    }
    close(file);
    return 0;
}
