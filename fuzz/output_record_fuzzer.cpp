// Any bytes as the record an output carries: the parse must neither crash nor
// take what it did not make, a record it takes must come back the same
// through its own text, and the attribute read must agree with the parse.
#include <sys/xattr.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/run/OutputRecord.h"
#include "fuzz/RowFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrov;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<OutputRecord> record = ParseOutputRecord(text);
    if (record) {
        if (record->source.empty() || record->source.front() != '/') __builtin_trap();
        if (ParseOutputRecord(FormatOutputRecord(*record)) != record) __builtin_trap();
    }
    // Through the attribute too, where the file system keeps one: a value
    // longer than the read's room is no record either.
    static const std::string path = fuzz::TemporaryPath("kestrov-fuzz-record-XXXXXX");
    if (path.empty() || size == 0) return 0;
    if (::setxattr(path.c_str(), kOutputRecordAttribute, data, size, 0) != 0) return 0;
    const std::optional<OutputRecord> read = ReadOutputRecord(path);
    if (size <= kMostOutputRecordBytes ? read != record : read.has_value()) __builtin_trap();
    return 0;
}
