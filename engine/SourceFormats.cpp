/*
 * Ties each source type to its reader, the content that reader owns, and the names and labels
 * shown for it. One constant table holds it all, and the lookups search it by type, by file
 * extension, by detected content or by typed name. They return pointers or references into that
 * table, so results stay valid for the life of the process and are not to be freed.
 */
#include "engine/SourceFormats.h"

#include "engine/AvFileReader.h"
#include "engine/Mp3Reader.h"
#include "engine/WavReader.h"
#include "engine/WmaReader.h"
#include "support/Paths.h"

namespace kestrov {

namespace {

using enum SourceType;
constexpr SourceFamily kWaveContent[] = {SourceFamily::kWave};
constexpr SourceFamily kMpegContent[] = {SourceFamily::kMpegAudio};
constexpr SourceFamily kAsfContent[] = {SourceFamily::kAsf};

// Our own readers know one kind of content each; the library reader takes
// every other family it recognises, so its rows name none.
const SourceFormat kSources[] = {
    {kWav, CreateWaveReader, kWaveContent, "wav", nullptr, "Wave File(s)", nullptr},
    {kMp3, CreateMp3Reader, kMpegContent, "mp3", nullptr, "Mp3 File(s)", nullptr},
    {kWma, CreateWmaReader, kAsfContent, "wma", nullptr, "WMA File(s)", nullptr},
    {kFlac, CreateAvFileReader, {}, "flac", nullptr, "FLAC", "KvConvSkipFLAC"},
    {kOgg, CreateAvFileReader, {}, "ogg", "opus", "Ogg/Opus", "KvConvSkipOgg"},
    {kAac, CreateAvFileReader, {}, "aac", "m4a", "AAC/M4A", "KvConvSkipAAC"},
    {kOther, CreateAvFileReader, {}, "other", nullptr, "Other", "KvConvSkipOther"},
    {kNamedOnly, CreateWmaReader, {}, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

std::span<const SourceFormat> SourceFormats() { return kSources; }

const SourceFormat& SourceFormatOf(SourceType type) {
    for (const SourceFormat& source : kSources)
        if (source.type == type) return source;
    return kSources[0];  // not reached: every type has its row (SourceFormatsTest)
}

// Goes through the extension list to a type and from there to its row; null means the extension is
// not listed.
const SourceFormat* FindSourceFormat(const std::string& extension) {
    const SourceExtension* entry = FindSourceExtension(extension);
    return entry ? &SourceFormatOf(entry->type) : nullptr;
}

// Null covers unrecognised content as well as the families left to the library reader, since rows
// without families can never match.
const SourceFormat* SourceFormatOfContent(SourceFamily family) {
    for (const SourceFormat& source : kSources)
        for (const SourceFamily owned : source.families)
            if (owned == family) return &source;
    return nullptr;
}

// Either name selects the row, so "opus" gives the kOgg row and "M4A" the kAac row. The kNamedOnly
// row has no names, hence the null checks before comparing.
const SourceFormat* FindSourceFormatByTypeName(const std::string& name) {
    for (const SourceFormat& source : kSources) {
        if (source.typeName && EqualsNoCase(name, source.typeName)) return &source;
        if (source.typeAlias && EqualsNoCase(name, source.typeAlias)) return &source;
    }
    return nullptr;
}

}  // namespace kestrov
