#include "engine/Readers.h"

#include "engine/AvFileReader.h"
#include "engine/Codecs.h"
#include "support/Paths.h"
#include "support/RegularFile.h"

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
        // Everything else the demuxing library reads.
        {".FLAC", CreateAvFileReader},
        {".OGG", CreateAvFileReader},
        {".OGA", CreateAvFileReader},
        {".OPUS", CreateAvFileReader},
        {".M4A", CreateAvFileReader},
        {".M4B", CreateAvFileReader},
        {".MP4", CreateAvFileReader},
        {".AAC", CreateAvFileReader},
        {".AIF", CreateAvFileReader},
        {".AIFF", CreateAvFileReader},
        {".AIFC", CreateAvFileReader},
        {".CAF", CreateAvFileReader},
        {".APE", CreateAvFileReader},
        {".WV", CreateAvFileReader},
        {".MPC", CreateAvFileReader},
        {".AC3", CreateAvFileReader},
        {".DTS", CreateAvFileReader},
        {".TTA", CreateAvFileReader},
        {".MKA", CreateAvFileReader},
        {".WEBM", CreateAvFileReader},
        {".AU", CreateAvFileReader},
        {".SND", CreateAvFileReader},
        {".VOC", CreateAvFileReader},
        {".W64", CreateAvFileReader},
        {".MP2", CreateAvFileReader},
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
    if (IsNonRegularFile(sourcePath)) {
        // No reader ever opens it: a FIFO would block it, a device feed it for ever.
        code = ConvertError::kNotRegularFile;
        return std::make_unique<Reader>();
    }
    return entry->create(sourcePath, context, code);
}

}  // namespace kestrov
