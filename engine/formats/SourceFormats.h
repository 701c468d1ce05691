// The source table: one row per source type of SourceExtensions(), with the
// reader that reads it, the content it owns, and its switch in a folder scan.
// The reader table, the folder scan, kestrov-convert's --types and the file
// selector's "Convert [From]" switches read it.
#pragma once

#include <span>
#include <string>

#include "engine/readers/Readers.h"
#include "engine/readers/SourceExtensions.h"
#include "engine/readers/SourceProbe.h"

namespace kestrov {

struct SourceFormat {
    SourceType type;
    ReaderFactory create;
    // What the probe finds in a file this row's reader reads, whatever its name;
    // the content no row names goes to the library reader.
    std::span<const SourceFamily> families;
    // The --types names (the alias may be null); null for a type no scan takes.
    const char* typeName;
    const char* typeAlias;
    // The selector's switch: its caption, and the setting that keeps it off
    // (null: the design's own switches, which are not kept).
    const char* switchCaption;
    const char* skipSetting;
};

// In the order of SourceType.
std::span<const SourceFormat> SourceFormats();

// The row of a type, never null for a SourceType.
const SourceFormat& SourceFormatOf(SourceType type);

// The row of an extension (any case, with its dot); null when no reader takes it.
const SourceFormat* FindSourceFormat(const std::string& extension);

// The row whose reader owns content of this family; null for kUnknown and
// for the families no row names.
const SourceFormat* SourceFormatOfContent(SourceFamily family);

// The row a --types name (any case) names; null when none does.
const SourceFormat* FindSourceFormatByTypeName(const std::string& name);

}  // namespace kestrov
