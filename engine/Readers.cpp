#include "engine/Readers.h"

#include "engine/AvFileReader.h"
#include "engine/Codecs.h"
#include "engine/SourceExtensions.h"
#include "engine/SourceProbe.h"
#include "support/Paths.h"
#include "support/RegularFile.h"

namespace kestrov {

// The first matching entry wins. The pointer leads into entries, so it holds only while that
// vector is unchanged.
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
    table.byContent = CreateAvFileReader;
    return table;
}

// The reader of the table that owns content of this family; null when
// nothing is known of it.
ReaderFactory FactoryForContent(const ReaderTable& readers, SourceFamily family) {
    const char* ownExtension = nullptr;
    switch (family) {
    case SourceFamily::kUnknown: return nullptr;
    case SourceFamily::kWave: ownExtension = ".WAV"; break;
    case SourceFamily::kMpegAudio: ownExtension = ".MP3"; break;
    case SourceFamily::kAsf: ownExtension = ".WMA"; break;
    default: return readers.byContent;
    }
    const ReaderEntry* entry = readers.Find(ownExtension);
    return entry ? entry->create : nullptr;
}

}  // namespace

const ReaderTable& DefaultReaderTable() {
    static const ReaderTable table = MakeDefaultTable();
    return table;
}

std::unique_ptr<Reader> CreateReader(const ReaderTable& readers, const std::string& sourcePath,
                                     ConversionContext& context, ConvertError& code) {
    context.failures.Lower(RowProblem::kWriteFailed);
    context.failures.Lower(RowProblem::kProtectedWma);
    const ReaderEntry* entry = readers.Find(PathExtension(sourcePath));
    if (!entry || !entry->create) return nullptr;
    code = ConvertError::kOk;
    if (IsNonRegularFile(sourcePath)) {
        // No reader ever opens it, nor the probe: a FIFO would block it, a device feed it for ever.
        code = ConvertError::kNotRegularFile;
        return std::make_unique<Reader>();
    }
    ReaderFactory create = entry->create;
    // Our own readers know one kind of file each; the byContent reader probes for itself.
    if (create != readers.byContent)
        if (const ReaderFactory owner = FactoryForContent(readers, FamilyOfFile(sourcePath))) create = owner;
    return create(sourcePath, context, code);
}

}  // namespace kestrov
