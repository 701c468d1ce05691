// Any bytes as the source of a tag copy into a finished output of each target
// kind: the source's pre-walks, TagLib's reading and the writing of every
// container must neither crash, hang nor allocate without bound.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "engine/tags/TagCopy.h"
#include "fuzz/RowFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrov;
    using namespace kestrov::fuzz;
    static const std::string stem = TemporaryPath("kestrov-fuzz-tags-XXXXXX");
    static const std::vector<std::vector<std::uint8_t>> outputs = [] {
        std::vector<std::vector<std::uint8_t>> made;
        for (const TargetKind& kind : kTargetKinds) made.push_back(FinishedOutput(kind));
        return made;
    }();
    if (stem.empty()) return 0;
    const std::string source = stem + SourceExtension(data, size);
    if (!WriteWholeFile(source, data, size)) return 0;
    const std::string pending = stem + "-pending";
    TagOptions options;
    options.id3v23 = size % 2 == 1;
    for (std::size_t i = 0; i < std::size(kTargetKinds); ++i) {
        if (outputs[i].empty()) continue;  // a writer this build lacks
        if (!WriteWholeFile(pending, outputs[i].data(), outputs[i].size())) break;
        bool damaged = false;
        std::size_t pictures = 0;
        CopyTags(source, pending, kTargetKinds[i].extension, options, nullptr, &damaged, &pictures);
    }
    std::remove(source.c_str());
    std::remove(pending.c_str());
    return 0;
}
