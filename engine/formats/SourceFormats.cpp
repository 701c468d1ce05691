/*
 * Holds the source table and the lookups that choose a reader by type, extension, probed content
 * or --types name. An extension is first turned into a SourceType and then into its row, while
 * content is matched against the families a row claims. The lookups share one constant table and
 * return pointers or references into it, so callers own nothing and results stay valid while the
 * program runs.
 */
#include "engine/formats/SourceFormats.h"

#include "engine/readers/AvFileReader.h"
#include "engine/readers/FlacReader.h"
#include "engine/readers/Mp3Reader.h"
#include "engine/readers/WavReader.h"
#include "engine/readers/WmaReader.h"
#include "support/Paths.h"

namespace kestrov {

namespace {

using enum SourceType;
// Named arrays because the rows hold spans, which only view their elements; the storage has to
// last as long as the table.
constexpr SourceFamily kWaveContent[] = {SourceFamily::kWave};
constexpr SourceFamily kMpegContent[] = {SourceFamily::kMpegAudio};
constexpr SourceFamily kAsfContent[] = {SourceFamily::kAsf};
constexpr SourceFamily kFlacContent[] = {SourceFamily::kFlac};

// Our own readers know one kind of content each; the library reader takes
// every other family it recognises, so its rows name none.
const SourceFormat kSources[] = {
    {.type = kWav,
     .create = CreateWaveReader,
     .families = kWaveContent,
     .typeName = "wav",
     .typeAlias = nullptr,
     .switchCaption = "Wave File(s)",
     .skipSetting = nullptr},
    {.type = kMp3,
     .create = CreateMp3Reader,
     .families = kMpegContent,
     .typeName = "mp3",
     .typeAlias = nullptr,
     .switchCaption = "Mp3 File(s)",
     .skipSetting = nullptr},
    {.type = kWma,
     .create = CreateWmaReader,
     .families = kAsfContent,
     .typeName = "wma",
     .typeAlias = nullptr,
     .switchCaption = "WMA File(s)",
     .skipSetting = nullptr},
    {.type = kFlac,
     .create = CreateFlacReader,
     .families = kFlacContent,
     .typeName = "flac",
     .typeAlias = nullptr,
     .switchCaption = "FLAC",
     .skipSetting = "KvConvSkipFLAC"},
    {.type = kOgg,
     .create = CreateAvFileReader,
     .families = {},
     .typeName = "ogg",
     .typeAlias = "opus",
     .switchCaption = "Ogg/Opus",
     .skipSetting = "KvConvSkipOgg"},
    {.type = kAac,
     .create = CreateAvFileReader,
     .families = {},
     .typeName = "aac",
     .typeAlias = "m4a",
     .switchCaption = "AAC/M4A",
     .skipSetting = "KvConvSkipAAC"},
    {.type = kOther,
     .create = CreateAvFileReader,
     .families = {},
     .typeName = "other",
     .typeAlias = nullptr,
     .switchCaption = "Other",
     .skipSetting = "KvConvSkipOther"},
    {.type = kNamedOnly,
     .create = CreateWmaReader,
     .families = {},
     .typeName = nullptr,
     .typeAlias = nullptr,
     .switchCaption = nullptr,
     .skipSetting = nullptr},
};

}  // namespace

std::span<const SourceFormat> SourceFormats() {
    return kSources;
}

// Searches by type instead of using it as an index, so the lookup itself does not depend on the
// order of the rows.
const SourceFormat& SourceFormatOf(SourceType type) {
    for (const SourceFormat& source : kSources)
        if (source.type == type) return source;
    return kSources[0];  // not reached: every type has its row (SourceFormatsTest)
}

// An extension without an entry gives null, so SourceFormatOf is only asked about types that the
// extension table names.
const SourceFormat* FindSourceFormat(const std::string& extension) {
    const SourceExtension* entry = FindSourceExtension(extension);
    return entry ? &SourceFormatOf(entry->type) : nullptr;
}

// The first row that claims a family wins, so a family should stand in one row only. kAsf leads to
// the WMA row; kOgg and kMp4 are claimed by none and give null, which leaves the choice to the
// caller.
const SourceFormat* SourceFormatOfContent(SourceFamily family) {
    for (const SourceFormat& source : kSources)
        for (const SourceFamily owned : source.families)
            if (owned == family) return &source;
    return nullptr;
}

// Names and aliases are equal: "opus" finds the Ogg row and "M4A" the AAC row.
const SourceFormat* FindSourceFormatByTypeName(const std::string& name) {
    for (const SourceFormat& source : kSources) {
        // The null checks come before the comparisons because most rows have no alias, and the
        // kNamedOnly row has no name either and so can never be found here.
        if (source.typeName && EqualsNoCase(name, source.typeName)) return &source;
        if (source.typeAlias && EqualsNoCase(name, source.typeAlias)) return &source;
    }
    return nullptr;
}

}  // namespace kestrov
