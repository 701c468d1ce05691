#include "engine/Readers.h"

#include "engine/Codecs.h"
#include "support/Paths.h"

namespace kestrov {

const ReaderEntry* ReaderTable::Find(const std::string& extension) const {
    for (const ReaderEntry& entry : entries)
        if (EqualsNoCase(entry.extension, extension)) return &entry;
    return nullptr;
}

const ReaderTable& DefaultReaderTable() {
    static const ReaderTable table{{
        {".WAV", CreateWaveReader},
        {".WMA", CreateWmaReader},
        {".WAX", CreateWmaReader},
        {".MP3", CreateMp3Reader},
    }};
    return table;
}

std::unique_ptr<Reader> CreateReader(const ReaderTable& readers, const std::string& sourcePath,
                                     ConversionContext& context, ConvertError& code) {
    context.writeFailed = false;
    context.protectedSource = false;
    const ReaderEntry* entry = readers.Find(PathExtension(sourcePath));
    if (!entry || !entry->create) return nullptr;
    code = ConvertError::kOk;
    return entry->create(sourcePath, context, code);
}

}  // namespace kestrov
