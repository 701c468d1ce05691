// Any bytes as an MP3 file through the decoder library: opening, the first
// blocks of decoding and the end of input must neither crash nor hang, and
// the records must keep their promises.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "codecs/xaudio/xaudio.h"

namespace {

// About 45 s of 44.1 kHz stereo: past the first blocks, well short of a long run.
constexpr int kMostCalls = 10000;
// As the reader: calls in a row that give nothing and get no further end the input.
constexpr int kMostStalledCalls = 256;

std::string TemporaryPath() {
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/kestrov-fuzz-mp3-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) return {};
    close(fd);
    return path;
}

void Check(bool promise) {
    if (!promise) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string source = TemporaryPath();
    if (source.empty()) return 0;
    if (std::FILE* file = std::fopen(source.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    } else {
        return 0;
    }

    XA_DecoderInfo* decoder = nullptr;
    if (decoder_new(&decoder) != XA_SUCCESS) return 0;
    XA_InputModule module{};
    file_input_module_register(&module);
    decoder_input_module_register(decoder, &module);
    if (decoder_input_new(decoder, source.c_str(), XA_INPUT_MODULE_AUTOSELECT) == XA_SUCCESS &&
        decoder_input_open(decoder) == XA_SUCCESS) {
        Check(decoder->input->range == size);
        alignas(8) static unsigned char buffer[XA_DECODE_MAX_BYTES];
        std::uint32_t farthest = decoder->input->position;
        int stalled = 0;
        for (int call = 0; call < kMostCalls && stalled < kMostStalledCalls; ++call) {
            const int result = decoder_decode(decoder, buffer);
            Check(decoder->input->position <= decoder->input->range);
            if (result == XA_ERROR_INPUT_EOF) {
                Check(decoder->input->position == decoder->input->range);
                Check(decoder_decode(decoder, buffer) == XA_ERROR_INPUT_EOF);
                break;
            }
            if (result == XA_SUCCESS) {
                const XA_OutputBufferInfo& out = *decoder->output_buffer;
                Check(out.size <= XA_DECODE_MAX_BYTES);
                Check(out.bytes_per_sample == 2 && out.stereo <= 1);
                Check(out.sample_rate >= 8000 && out.sample_rate <= 48000);
                Check(out.size % (out.bytes_per_sample * (out.stereo + 1u)) == 0);
            }
            if (result == XA_SUCCESS && decoder->output_buffer->size != 0) {
                stalled = 0;
            } else if (decoder->input->position > farthest) {
                stalled = 0;
            } else {
                ++stalled;
            }
            if (decoder->input->position > farthest) farthest = decoder->input->position;
        }
        decoder_input_close(decoder);
    }
    decoder_delete(decoder);
    return 0;
}
