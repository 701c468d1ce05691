// Any bytes as a source named by a pattern, and, when they start with "{",
// their first line as the pattern: the tag read, the parse and the expansion
// must neither crash nor give a path that leaves its folder, holds an empty,
// "." or ".." component, or one over 255 bytes; with safe names, none of the
// characters FAT and NTFS refuse and no folder ending in a dot or a space.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/batch/NamePattern.h"
#include "app/batch/SafeNames.h"
#include "engine/tags/TagCopy.h"
#include "fuzz/RowFuzzing.h"

namespace {

void CheckRelative(const std::string& path) {
    if (path.empty() || path.front() == '/') std::abort();
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        const std::string_view component = std::string_view(path).substr(start, slash - start);
        if (component.empty() || component == "." || component == ".." ||
            component.size() > kestrov::kMostComponentBytes)
            std::abort();
        if (slash == std::string::npos) return;
        start = slash + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrov;
    static const std::string stem = fuzz::TemporaryPath("kestrov-fuzz-names-XXXXXX");
    if (stem.empty()) return 0;
    std::string patternText = "{albumartist|artist}/{album}/{disc:1}-{track:02} {title} ({year})";
    const auto* text = reinterpret_cast<const char*>(data);
    if (size > 0 && text[0] == '{') {
        const std::string_view all(text, size);
        const std::size_t end = all.find('\n');
        patternText = std::string(all.substr(0, end));
        const std::size_t skip = end == std::string_view::npos ? size : end + 1;
        data += skip;
        size -= skip;
    }
    NamePattern pattern;
    std::string problem;
    if (!pattern.Parse(patternText, problem)) return 0;
    const std::string source = stem + fuzz::SourceExtension(data, size);
    if (!fuzz::WriteWholeFile(source, data, size)) return 0;
    NameFields fields;
    fields.tags = ReadSourceFields(source);
    fields.folder = "a/b";
    fields.stem = "source";
    fields.extension = "mp3";
    for (const bool safe : {false, true}) {
        const std::string relative = RelativeDestination(pattern, fields, ".mp3", safe);
        CheckRelative(relative + ".mp3");
        if (!safe) continue;
        for (const char c : relative)
            if (std::string_view(":*?\"<>|\\").find(c) != std::string_view::npos ||
                static_cast<unsigned char>(c) < 0x20)
                std::abort();
        for (std::size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1))
            if (relative[slash - 1] == '.' || relative[slash - 1] == ' ') std::abort();
    }
    std::remove(source.c_str());
    return 0;
}
