#include "engine/readers/Readers.h"

#include "engine/formats/SourceFormats.h"
#include "engine/readers/AvFileReader.h"
#include "support/Paths.h"
#include "support/RegularFile.h"

namespace kestrov {

const ReaderEntry* ReaderTable::Find(const std::string& extension) const {
    for (const ReaderEntry& entry : entries)
        if (EqualsNoCase(entry.extension, extension)) return &entry;
    return nullptr;
}

namespace {

ReaderTable MakeDefaultTable() {
    ReaderTable table;
    for (const SourceExtension& entry : SourceExtensions())
        table.entries.push_back({entry.extension, SourceFormatOf(entry.type).create});
    table.byContent = CreateAvFileReader;
    return table;
}

// The reader of the table that owns content of this family: the one its
// row's first extension has; the table's byContent one for a family no row
// owns, null when nothing is known of it.
ReaderFactory FactoryForContent(const ReaderTable& readers, SourceFamily family) {
    if (family == SourceFamily::kUnknown) return nullptr;
    const SourceFormat* owner = SourceFormatOfContent(family);
    if (!owner) return readers.byContent;
    for (const SourceExtension& entry : SourceExtensions()) {
        if (entry.type != owner->type) continue;
        const ReaderEntry* reader = readers.Find(entry.extension);
        return reader ? reader->create : nullptr;
    }
    return nullptr;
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
