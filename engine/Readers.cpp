#include "engine/Readers.h"

#include "engine/AvFileReader.h"
#include "engine/Codecs.h"
#include "engine/SourceExtensions.h"
#include "support/Paths.h"

namespace kestrov {

const ReaderEntry* ReaderTable::Find(const std::string& extension) const {
    for (const ReaderEntry& entry : entries)
        if (EqualsNoCase(entry.extension, extension)) return &entry;
    return nullptr;
}

namespace {

ReaderFactory FactoryFor(SourceType type) {
    switch (type) {
    case SourceType::kWav: return CreateWaveReader;
    case SourceType::kMp3: return CreateMp3Reader;
    case SourceType::kWma:
    case SourceType::kNamedOnly: return CreateWmaReader;
    default: return CreateAvFileReader;  // everything else the demuxing library reads
    }
}

ReaderTable MakeDefaultTable() {
    ReaderTable table;
    for (const SourceExtension& entry : SourceExtensions())
        table.entries.push_back({entry.extension, FactoryFor(entry.type)});
    return table;
}

}  // namespace

const ReaderTable& DefaultReaderTable() {
    static const ReaderTable table = MakeDefaultTable();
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
