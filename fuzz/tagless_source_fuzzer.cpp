// The look at a FLAC or WAV source's own bytes that decides whether its row
// may skip the tag copy: block and chunk lengths of any size, cut files,
// comment counts and vendor lengths that point past their block.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "engine/tags/TaglessSource.h"

namespace {

std::string TemporaryPath() {
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/kestrov-fuzz-tagless-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) return {};
    close(fd);
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string source = TemporaryPath();
    if (source.empty()) return 0;
    std::FILE* file = std::fopen(source.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    volatile bool tagless = kestrov::HoldsNoTags(source);
    (void)tagless;
    return 0;
}
