#include "engine/Readers.h"

#include "support/Paths.h"

namespace kestrov {

namespace {

// A type the program reads whose decoder is not part of this build yet.
std::unique_ptr<CLReadDecodeBase> DecoderUnavailable(const std::string&, ConversionContext&,
                                                     std::uint8_t& code) {
    code = kConvertCodecUnavailable;
    return std::make_unique<CLReadDecodeBase>();
}

}  // namespace

const ReaderEntry* ReaderTable::Find(const std::string& extension) const {
    for (const ReaderEntry& entry : entries)
        if (EqualsNoCase(entry.extension, extension)) return &entry;
    return nullptr;
}

const ReaderTable& DefaultReaderTable() {
    static const ReaderTable table{{
        {".WAV", DecoderUnavailable},
        {".WMA", DecoderUnavailable},
        {".WAX", DecoderUnavailable},
        {".MP3", DecoderUnavailable},
    }};
    return table;
}

std::unique_ptr<CLReadDecodeBase> CreateReader(const ReaderTable& readers, const std::string& sourcePath,
                                               ConversionContext& context, std::uint8_t& code) {
    context.WriteFailed = false;
    context.WmaProtected = false;
    const ReaderEntry* entry = readers.Find(PathExtension(sourcePath));
    if (!entry || !entry->create) return nullptr;
    code = kConvertOk;
    return entry->create(sourcePath, context, code);
}

}  // namespace kestrov
