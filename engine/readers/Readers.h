// The reader table: which reader reads a source, chosen by its extension, and
// by its content where the extension names one of our own readers and the
// content is another reader's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/pipeline/Reader.h"
#include "engine/run/ConversionContext.h"

namespace kestrov {

// Builds a reader for sourcePath; sets code to kOk first and to another ConvertError
// when it fails. A reader that failed is still returned, to be destroyed.
using ReaderFactory = std::unique_ptr<Reader> (*)(const std::string& sourcePath, ConversionContext& context,
                                                  ConvertError& code);

struct ReaderEntry {
    std::string extension;  // with its dot, compared without regard to case
    ReaderFactory create;
};

struct ReaderTable {
    std::vector<ReaderEntry> entries;
    // The reader that recognises a source by its own probe, whatever its
    // name: the one for content that no entry's own reader owns. None when null.
    ReaderFactory byContent = nullptr;
    const ReaderEntry* Find(const std::string& extension) const;
};

// The readers of this build, one per extension of SourceExtensions():
// ".WAV", ".WMA", ".WAX", ".MP3" have their own, the library reader takes the
// others (".FLAC", ".OGG", ".M4A", ".MKV", ...) and any content it recognises.
const ReaderTable& DefaultReaderTable();

// Clears the context's flags, then builds the reader for the source; none
// for an extension without a reader (code untouched then). A source that
// is no regular file gets a reader that reads nothing and kNotRegularFile. When the
// extension's reader is not the table's byContent one, the first bytes have
// a say: a source whose content belongs to another reader (a FLAC named
// ".mp3", an MP3 named ".wav") goes to that reader.
std::unique_ptr<Reader> CreateReader(const ReaderTable& readers, const std::string& sourcePath,
                                     ConversionContext& context, ConvertError& code);

}  // namespace kestrov
