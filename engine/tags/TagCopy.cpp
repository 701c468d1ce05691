#include "engine/tags/TagCopy.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/rifffile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "engine/formats/TargetFormats.h"
#include "engine/readers/SourceProbe.h"
#include "engine/tags/AvTags.h"
#include "engine/tags/TagMapping.h"
#include "support/ByteCursor.h"
#include "support/Paths.h"

namespace kestrov {

namespace {

using TagLib::ByteVector;
using TagLib::PropertyMap;
using TagLib::String;
using TagLib::StringList;

// A picture as every container holds it; type is the ID3v2 picture type,
// which FLAC, Vorbis comments and ASF share.
struct Picture {
    ByteVector data;
    String mimeType;
    String description;
    int type = 3;  // front cover
    int width = 0;
    int height = 0;
    int colorDepth = 0;
    int colorCount = 0;
};

struct TagSet {
    PropertyMap fields;                 // by neutral name, totals apart from the numbers
    std::map<String, String> ownNames;  // a free name's spelling in the source, by its neutral name
    String lyricsDescription;
    std::vector<Picture> pictures;
    bool damaged = false;  // something of the source's tags could not be taken
};

using Container = TagContainer;

String Text(std::string_view text) {
    return String(std::string(text), String::UTF8);
}

std::string LowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Reading.

std::span<const std::uint8_t> BytesOf(const ByteVector& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// A 2.4 frame size read as a plain number, taken as the sync-safe one it should be.
std::uint32_t SyncSafeOf(std::uint32_t plain) {
    return (plain >> 24 & 0x7F) << 21 | (plain >> 16 & 0x7F) << 14 | (plain >> 8 & 0x7F) << 7 | (plain & 0x7F);
}

// An ID3v2 tag that claims more room than it has, or an extended header or a
// frame that runs past the tag's end, or a frame without a frame id (TagLib
// drops the rest of such a tag without a word). room: the bytes from the
// tag's start to its container's end.
bool Id3v2Damaged(TagLib::IOStream& stream, long offset, long room) {
    stream.seek(offset);
    const ByteVector headerBytes = stream.readBlock(10);
    ByteCursor header(BytesOf(headerBytes));
    if (!header.NextIs("ID3") || !header.Skip(3)) return false;
    const unsigned version = header.U8();
    header.Skip(1);  // revision
    const unsigned flags = header.U8();
    const long size = header.SyncSafe32();
    if (header.Failed()) return false;
    if (10 + size > room) return true;
    // A whole-tag unsynchronisation of 2.2 and 2.3 hides the frame sizes.
    if ((flags & 0x80) != 0 && version < 4) return false;
    const ByteVector bodyBytes = stream.readBlock(static_cast<unsigned long>(size));
    if (static_cast<long>(bodyBytes.size()) < size) return true;
    ByteCursor body(BytesOf(bodyBytes));
    if ((flags & 0x40) != 0 && size >= 4) {
        // 2.3 counts the extended header without its size field, 2.4 with it.
        ByteCursor extended = body;
        const std::uint64_t length = version == 3 ? 4 + std::uint64_t{extended.Be32()} : extended.SyncSafe32();
        if (!body.Skip(length)) return true;
    }
    const unsigned idLength = version == 2 ? 3 : 4;
    const unsigned headLength = version == 2 ? 6 : 10;
    while (body.Has(headLength)) {
        if (body.PeekU8() == 0) return false;  // padding
        for (const std::uint8_t c : body.Take(idLength))
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return true;
        std::uint64_t frameSize = version == 2 ? body.Be24() : body.Be32();
        if (version != 2) body.Skip(2);  // the frame's flags
        // 2.4 sizes are sync-safe; some writers put plain ones, which TagLib takes too.
        if (version >= 4 && body.Has(SyncSafeOf(static_cast<std::uint32_t>(frameSize))))
            frameSize = SyncSafeOf(static_cast<std::uint32_t>(frameSize));
        if (!body.Skip(frameSize)) return true;
    }
    return false;
}

// Calls visit(id, bodyOffset, bodyLength) for each chunk of a RIFF WAVE file
// until it returns true; a body that runs past the file's end is cut at it.
// True when a visit did.
template <typename Visit>
bool ForEachWavChunk(TagLib::IOStream& stream, Visit visit, bool bigEndian = false) {
    const long length = stream.length();
    for (long pos = 12; length - pos >= 8;) {
        stream.seek(pos);
        const ByteVector headBytes = stream.readBlock(8);
        ByteCursor head(BytesOf(headBytes));
        const std::span<const std::uint8_t> id = head.Take(4);
        const std::uint32_t size = bigEndian ? head.Be32() : head.Le32();
        if (head.Failed()) return false;
        const long body = pos + 8;
        const std::string_view name(reinterpret_cast<const char*>(id.data()), id.size());
        if (visit(name, body, std::min<long>(size, length - body))) return true;
        pos = body + size + (size & 1);
    }
    return false;
}

// The "id3 " chunk of a RIFF WAVE file, checked as above.
bool WavId3Damaged(TagLib::IOStream& stream) {
    bool damaged = false;
    ForEachWavChunk(stream, [&](std::string_view id, long body, long size) {
        if (id != "id3 " && id != "ID3 ") return false;
        damaged = Id3v2Damaged(stream, body, size);
        return true;
    });
    return damaged;
}

bool WavHasTagChunk(TagLib::IOStream& stream) {
    return ForEachWavChunk(
        stream, [](std::string_view id, long, long) { return id == "id3 " || id == "ID3 " || id == "LIST"; });
}

void AddPicture(TagSet& set, Picture picture) {
    if (picture.data.isEmpty()) {
        set.damaged = true;
        return;
    }
    set.pictures.push_back(std::move(picture));
}

void TakeId3v2Pictures(TagLib::ID3v2::Tag* tag, TagSet& set) {
    if (!tag) return;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
        const auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (!apic) continue;
        Picture picture;
        picture.data = apic->picture();
        picture.mimeType = apic->mimeType();
        picture.description = apic->description();
        picture.type = static_cast<int>(apic->type());
        AddPicture(set, std::move(picture));
    }
}

void TakeFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& list, TagSet& set) {
    for (const TagLib::FLAC::Picture* flac : list) {
        Picture picture;
        picture.data = flac->data();
        picture.mimeType = flac->mimeType();
        picture.description = flac->description();
        picture.type = static_cast<int>(flac->type());
        picture.width = flac->width();
        picture.height = flac->height();
        picture.colorDepth = flac->colorDepth();
        picture.colorCount = flac->numColors();
        AddPicture(set, std::move(picture));
    }
}

String AsfText(const TagLib::ASF::Attribute& attribute) {
    switch (attribute.type()) {
    case TagLib::ASF::Attribute::UnicodeType: return attribute.toString();
    case TagLib::ASF::Attribute::BoolType: return attribute.toBool() ? "1" : "0";
    case TagLib::ASF::Attribute::WordType: return String::number(attribute.toUShort());
    case TagLib::ASF::Attribute::DWordType: return String::number(static_cast<int>(attribute.toUInt()));
    case TagLib::ASF::Attribute::QWordType: return String(std::to_string(attribute.toULongLong()));
    default: return String();
    }
}

// An ASF header object as the stream holds it: the size and the object count
// its 30-byte head claims, and the bytes after that head (fewer than claimed
// where the file ends first). Not found: no head, or a size past any real header.
struct AsfHeaderObjects {
    bool found = false;
    std::uint64_t size = 0;
    std::uint32_t count = 0;
    ByteVector objects;
};

AsfHeaderObjects ReadAsfHeaderObjects(TagLib::IOStream& stream) {
    constexpr std::uint64_t kMostHeaderBytes = 64u << 20;
    AsfHeaderObjects header;
    stream.seek(0);
    const ByteVector headBytes = stream.readBlock(30);
    ByteCursor head(BytesOf(headBytes));
    head.Skip(16);
    header.size = head.Le64();
    header.count = head.Le32();
    if (head.Failed() || header.size < 30 || header.size > kMostHeaderBytes) return header;
    header.objects = stream.readBlock(static_cast<unsigned long>(header.size - 30));
    header.found = true;
    return header;
}

// The attributes TagLib's property map leaves out: pictures, the table's own
// names and free names (ours are written without a "/").
// How many values of each name the extended content description holds,
// when the header extension (with the metadata library) comes before it in
// the file. TagLib lists a name's values in the order of the objects; the
// writers and readers of ASF put the content description's first (a second
// artist or picture is in the library): empty where the orders agree.
std::map<String, unsigned> AsfContentCountsFirst(TagLib::IOStream& stream) {
    static constexpr std::uint8_t kContent[] = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                                0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
    static constexpr std::uint8_t kExtension[] = {0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11,
                                                  0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
    std::map<String, unsigned> counts;
    const AsfHeaderObjects header = ReadAsfHeaderObjects(stream);
    if (!header.found) return counts;
    ByteCursor objects(BytesOf(header.objects));
    bool extensionSeen = false;
    while (objects.Has(24)) {
        const std::span<const std::uint8_t> guid = objects.Take(16);
        const std::uint64_t size = objects.Le64();
        if (objects.Failed() || size < 24) break;
        ByteCursor body = objects.Slice(size - 24);
        if (objects.Failed()) break;
        if (std::equal(guid.begin(), guid.end(), kExtension)) extensionSeen = true;
        if (!std::equal(guid.begin(), guid.end(), kContent)) continue;
        if (!extensionSeen) return counts;
        const unsigned descriptors = body.Le16();
        for (unsigned i = 0; i < descriptors && !body.Failed(); ++i) {
            const std::span<const std::uint8_t> name = body.Take(body.Le16());
            body.Skip(2);  // the value's type
            body.Skip(body.Le16());
            if (body.Failed()) break;
            String text(ByteVector(reinterpret_cast<const char*>(name.data()), static_cast<unsigned>(name.size())),
                        String::UTF16LE);
            while (!text.isEmpty() && text[text.size() - 1] == 0) text = text.substr(0, text.size() - 1);
            ++counts[text];
        }
        return counts;
    }
    return counts;
}

// The values of a name in the order its writer gave them (see above).
TagLib::ASF::AttributeList InWritersOrder(const TagLib::ASF::AttributeList& attributes,
                                          const std::map<String, unsigned>& contentCounts, const String& name) {
    const auto count = contentCounts.find(name);
    if (count == contentCounts.end() || count->second >= attributes.size()) return attributes;
    std::vector<TagLib::ASF::Attribute> values(attributes.begin(), attributes.end());
    std::rotate(values.begin(), values.end() - count->second, values.end());
    TagLib::ASF::AttributeList ordered;
    for (const TagLib::ASF::Attribute& value : values) ordered.append(value);
    return ordered;
}

// stream (optional): the source, for the order of several values.
void TakeAsfExtras(TagLib::ASF::Tag* tag, TagSet& set, TagLib::IOStream* stream = nullptr) {
    if (!tag) return;
    const std::map<String, unsigned> contentCounts =
        stream ? AsfContentCountsFirst(*stream) : std::map<String, unsigned>();
    for (const auto& [name, listed] : tag->attributeListMap()) {
        const TagLib::ASF::AttributeList attributes = InWritersOrder(listed, contentCounts, name);
        if (name == "WM/Picture") {
            for (const TagLib::ASF::Attribute& attribute : attributes) {
                const TagLib::ASF::Picture asf = attribute.toPicture();
                if (!asf.isValid()) {
                    set.damaged = true;
                    continue;
                }
                Picture picture;
                picture.data = asf.picture();
                picture.mimeType = asf.mimeType();
                picture.description = asf.description();
                picture.type = static_cast<int>(asf.type());
                AddPicture(set, std::move(picture));
            }
            continue;
        }
        // The table's names in place of TagLib's (which has the original date
        // as a year and no names with a "/" of its own); free names with a "/"
        // are the format's own bookkeeping.
        const std::string ownName = name.to8Bit(true);
        String key = Text(KeyOfAsfName(ownName));
        const bool tableName = !key.isEmpty();
        if (!tableName && ownName.find('/') == std::string::npos) key = name.upper();
        if (key.isEmpty() || (!tableName && set.fields.contains(key))) continue;
        StringList values;
        for (const TagLib::ASF::Attribute& attribute : attributes) {
            const String value = AsfText(attribute);
            if (!value.isEmpty()) values.append(value);
        }
        if (values.isEmpty()) continue;
        set.fields.replace(key, values);
        if (!tableName && name != key) set.ownNames[key] = name;
    }
}

// APEv2 covers: binary items "Cover Art (...)", a file name, a zero byte and
// the image.
void TakeApePictures(TagLib::APE::Tag* tag, TagSet& set) {
    if (!tag) return;
    for (const auto& [key, item] : tag->itemListMap()) {
        if (item.type() != TagLib::APE::Item::Binary || !key.upper().startsWith("COVER ART")) continue;
        const ByteVector value = item.binaryData();
        const int zero = value.find('\0');
        if (zero < 0) {
            set.damaged = true;
            continue;
        }
        Picture picture;
        picture.description = String(value.mid(0, static_cast<unsigned>(zero)), String::UTF8);
        picture.data = value.mid(static_cast<unsigned>(zero) + 1);
        picture.type = key.upper() == "COVER ART (FRONT)" ? 3 : key.upper() == "COVER ART (BACK)" ? 4 : 0;
        if (picture.data.startsWith("\x89PNG")) {
            picture.mimeType = "image/png";
        } else if (picture.data.startsWith("GIF8")) {
            picture.mimeType = "image/gif";
        } else if (picture.data.startsWith("BM")) {
            picture.mimeType = "image/bmp";
        } else {
            picture.mimeType = "image/jpeg";
        }
        AddPicture(set, std::move(picture));
    }
}

void TakeId3v2Names(TagLib::ID3v2::Tag* tag, TagSet& set);

// A further ID3v2 tag of a source, merged in: the first tag's fields and
// pictures win, the others' fill in what it lacks.
void MergeId3v2(TagLib::File* file, TagLib::IOStream& stream, long offset, TagSet& set) {
    if (Id3v2Damaged(stream, offset, stream.length() - offset)) set.damaged = true;
    const TagLib::ID3v2::Tag tag(file, offset);
    TagSet more;
    more.fields = tag.properties();
    TakeId3v2Pictures(const_cast<TagLib::ID3v2::Tag*>(&tag), more);
    TakeId3v2Names(const_cast<TagLib::ID3v2::Tag*>(&tag), more);
    for (const auto& [key, values] : more.fields)
        if (!set.fields.contains(key)) set.fields.insert(key, values);
    for (const auto& [key, name] : more.ownNames) set.ownNames.emplace(key, name);
    if (set.lyricsDescription.isEmpty()) set.lyricsDescription = more.lyricsDescription;
    if (set.pictures.empty()) set.pictures = std::move(more.pictures);
    set.damaged = set.damaged || more.damaged;
}

// The ID3v2 tags that follow one another from offset (TagLib reads the first only).
void MergeFollowingId3v2(TagLib::File* file, TagLib::IOStream& stream, long offset, TagSet& set) {
    for (int tags = 0; tags < 8; ++tags) {
        stream.seek(offset);
        const ByteVector headerBytes = stream.readBlock(10);
        ByteCursor header(BytesOf(headerBytes));
        if (!header.NextIs("ID3") || !header.Skip(5)) return;
        const unsigned flags = header.U8();
        const long size = header.SyncSafe32();
        if (header.Failed()) return;
        if (tags > 0) MergeId3v2(file, stream, offset, set);
        offset += 10 + size + ((flags & 0x10) != 0 ? 10 : 0);
    }
}

constexpr char kItunesFreeForm[] = "----:com.apple.iTunes:";

// The free-form atoms that describe the encoded file, not the music.
bool Mp4FileField(const String& own) {
    for (const char* name : {"iTunSMPB", "iTunNORM", "Encoding Params", "iTunes_CDDB_IDs"})
        if (own == name) return true;
    return false;
}

// Covers, and the free-form atoms by their own names (TagLib's map leaves
// out those it does not know and upper-cases the rest).
void TakeMp4Extras(TagLib::MP4::Tag* tag, TagSet& set) {
    if (!tag) return;
    set.fields.erase("ENCODEDBY");  // the encoding tool
    for (const auto& [name, item] : tag->itemMap()) {
        if (name == "covr") {
            // MP4 keeps no picture type: the first cover is the front, the others stay unnamed.
            for (const TagLib::MP4::CoverArt& cover : item.toCoverArtList()) {
                Picture picture;
                picture.data = cover.data();
                picture.type = set.pictures.empty() ? 3 : 0;
                switch (cover.format()) {
                case TagLib::MP4::CoverArt::PNG: picture.mimeType = "image/png"; break;
                case TagLib::MP4::CoverArt::BMP: picture.mimeType = "image/bmp"; break;
                case TagLib::MP4::CoverArt::GIF: picture.mimeType = "image/gif"; break;
                default: picture.mimeType = "image/jpeg"; break;
                }
                AddPicture(set, std::move(picture));
            }
            continue;
        }
        if (!name.startsWith(kItunesFreeForm)) continue;
        const String own = name.substr(sizeof kItunesFreeForm - 1);
        if (own.isEmpty() || Mp4FileField(own)) continue;
        String key = Text(KeyOfMp4FreeForm(own.to8Bit(true)));
        const bool tableName = !key.isEmpty();
        if (!tableName) key = own.upper();
        const StringList values = item.toStringList();
        if (values.isEmpty()) continue;
        // TagLib's own key for a name it upper-cases is that name.
        set.fields.erase(own.upper());
        set.fields.replace(key, values);
        if (!tableName && own != key) set.ownNames[key] = own;
    }
}

// The described text frames by the table's names, and the source's spelling
// of the others; the lyrics under one name with their description.
void TakeId3v2Names(TagLib::ID3v2::Tag* tag, TagSet& set) {
    if (!tag) return;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("TXXX")) {
        const auto* text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
        if (!text) continue;
        const String description = text->description();
        const String taglibKey = description.upper();
        const String key = Text(KeyOfId3Description(description.to8Bit(true)));
        if (key.isEmpty()) {
            if (description != taglibKey) set.ownNames[taglibKey] = description;
            continue;
        }
        if (key != taglibKey && set.fields.contains(taglibKey)) {
            if (!set.fields.contains(key)) set.fields.insert(key, set.fields[taglibKey]);
            set.fields.erase(taglibKey);
        }
    }
    for (TagLib::ID3v2::Frame* frame : tag->frameList("USLT")) {
        const auto* lyrics = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(frame);
        if (!lyrics) continue;
        const String description = lyrics->description();
        if (!description.isEmpty()) {
            const String taglibKey = "LYRICS:" + description.upper();
            if (set.fields.contains(taglibKey)) {
                if (!set.fields.contains("LYRICS")) set.fields.insert("LYRICS", set.fields[taglibKey]);
                set.fields.erase(taglibKey);
            }
        }
        set.lyricsDescription = description;
        break;
    }
}

// The INFO list by the table's ids: whole dates, and the fields TagLib's
// map of INFO leaves out. Without an ID3v2 tag INFO is all there is.
void TakeInfo(TagLib::RIFF::Info::Tag* tag, bool hasId3v2, TagSet& set) {
    if (!tag) return;
    for (const auto& [id, value] : tag->fieldListMap()) {
        const String key = Text(KeyOfInfoId(std::string_view(id.data(), id.size())));
        if (key.isEmpty() || value.isEmpty()) continue;
        if (!hasId3v2 || !set.fields.contains(key)) set.fields.replace(key, StringList(value));
    }
}

// "3/12" becomes the number and the total; the other spellings of the total too.
void SplitCount(PropertyMap& fields, std::string_view numberKey, std::string_view totalKey, const char* otherTotalKey) {
    const String number = Text(numberKey);
    const String total = Text(totalKey);
    if (fields.contains(otherTotalKey)) {
        if (!fields.contains(total)) fields.insert(total, fields[otherTotalKey]);
        fields.erase(otherTotalKey);
    }
    // A cleared frame holds no value at all: nothing to split.
    if (!fields.contains(number) || fields[number].isEmpty()) return;
    const String value = fields[number].front();
    const int slash = value.find("/");
    if (slash < 0) return;
    const String count = value.substr(0, static_cast<unsigned>(slash)).stripWhiteSpace();
    const String of = value.substr(static_cast<unsigned>(slash) + 1).stripWhiteSpace();
    if (count.isEmpty()) {
        fields.erase(number);
    } else {
        fields.replace(number, StringList(count));
    }
    if (!of.isEmpty() && !fields.contains(total)) fields.insert(total, StringList(of));
}

// Into the neutral form: totals apart, empty values and the source's encoder
// and speakers (which the output does not share: its writer names its own) left out.
void Normalise(PropertyMap& fields) {
    SplitCount(fields, kTrackNumber, kTrackTotal, "TOTALTRACKS");
    SplitCount(fields, kDiscNumber, kDiscTotal, "TOTALDISCS");
    // What describes the source file rather than the music.
    for (const char* fileField : {"ENCODING", "ENCODER", "ENCODERSETTINGS", "LENGTH", "ITUNSMPB", "ITUNNORM",
                                  "WAVEFORMATEXTENSIBLE_CHANNEL_MASK"})
        fields.erase(fileField);
    PropertyMap kept;
    for (const auto& [key, values] : fields) {
        StringList nonEmpty;
        for (const String& value : values)
            if (!value.isEmpty()) nonEmpty.append(value);
        if (!nonEmpty.isEmpty()) kept.insert(key, nonEmpty);
    }
    fields = kept;
}

// The tags FFmpeg finds, for a source the library reader decodes that TagLib
// gives none of (it has no Matroska, CAF or AIFF text chunks, and reads TTA
// only by its ID3 tags): FFmpeg's names where they are not the neutral ones,
// the rest in upper case; what describes the file rather than the music is
// left out. The library reader's own sources only: the FFmpeg module stays
// unloaded for WAV, MP3, WMA and FLAC (TagLib reads all FLAC holds).
void ReadLibraryTags(const std::string& path, TagSet& set) {
    for (const char* own : {".wav", ".mp3", ".wma", ".wax", ".flac"})
        if (EqualsNoCase(PathExtension(path), own)) return;
    static constexpr std::pair<const char*, const char*> kNames[] = {
        {"album_artist", "ALBUMARTIST"},
        {"track", "TRACKNUMBER"},
        {"disc", "DISCNUMBER"},
        {"publisher", "LABEL"},
    };
    static constexpr const char* kFileFields[] = {"encoder",   "encoded_by",  "creation_time", "handler_name",
                                                  "vendor_id", "major_brand", "minor_version", "compatible_brands",
                                                  "duration",  "language"};
    std::vector<std::pair<std::string, std::string>> tags;
    if (!ReadAvTags(path, tags)) return;
    for (const auto& [name, value] : tags) {
        const std::string own = LowerCase(name);
        if (own.empty() || own.front() == '_' || value.empty()) continue;
        bool fileField = false;
        for (const char* skipped : kFileFields) fileField = fileField || own == skipped;
        if (fileField) continue;
        String key = String(own, String::UTF8).upper();
        for (const auto& [avName, neutral] : kNames)
            if (own == avName) key = neutral;
        if (!set.fields.contains(key)) set.fields.insert(key, StringList(Text(value)));
    }
}

// False when a source TagLib knows could not be read.
template <typename Kind>
bool IsKind(TagLib::File* file) {
    return dynamic_cast<Kind*>(file) != nullptr;
}

template <typename Kind>
std::unique_ptr<TagLib::File> ValidOrNone(std::unique_ptr<Kind> file) {
    if (!file->isValid()) return nullptr;
    return file;
}

// The file of what a source holds where its name says another kind (a FLAC
// named ".mp3" would otherwise give no tags, and say nothing); none where the
// name's kind is the content's, or the content is no kind TagLib reads.
std::unique_ptr<TagLib::File> FileForContent(SourceFamily family, TagLib::File* byName, TagLib::IOStream* stream) {
    namespace T = TagLib;
    T::ID3v2::FrameFactory* const frames = T::ID3v2::FrameFactory::instance();
    stream->seek(0);  // the RIFF files read from where the stream stands
    switch (family) {
    case SourceFamily::kWave:
        if (IsKind<T::RIFF::WAV::File>(byName)) return nullptr;
        return ValidOrNone(std::make_unique<T::RIFF::WAV::File>(stream, false));
    case SourceFamily::kMpegAudio:
        if (IsKind<T::MPEG::File>(byName)) return nullptr;
        return ValidOrNone(std::make_unique<T::MPEG::File>(stream, frames, false));
    case SourceFamily::kAsf:
        if (IsKind<T::ASF::File>(byName)) return nullptr;
        return ValidOrNone(std::make_unique<T::ASF::File>(stream, false));
    case SourceFamily::kFlac:
        if (IsKind<T::FLAC::File>(byName)) return nullptr;
        return ValidOrNone(std::make_unique<T::FLAC::File>(stream, frames, false));
    case SourceFamily::kMp4:
        if (IsKind<T::MP4::File>(byName)) return nullptr;
        return ValidOrNone(std::make_unique<T::MP4::File>(stream, false));
    case SourceFamily::kIff:
        if (IsKind<T::RIFF::AIFF::File>(byName)) return nullptr;
        return ValidOrNone(std::make_unique<T::RIFF::AIFF::File>(stream, false));
    case SourceFamily::kOgg:
        if (IsKind<T::Ogg::File>(byName)) return nullptr;
        if (auto vorbis = ValidOrNone(std::make_unique<T::Ogg::Vorbis::File>(stream, false))) return vorbis;
        if (auto opus = ValidOrNone(std::make_unique<T::Ogg::Opus::File>(stream, false))) return opus;
        return ValidOrNone(std::make_unique<T::Ogg::FLAC::File>(stream, false));
    default: return nullptr;
    }
}

// Whether an ASF header holds together: its size within the file, and each
// of the objects it counts within it. TagLib would spend minutes and
// gigabytes on one whose object claims more than the file holds.
bool AsfHeaderHoldsTogether(TagLib::IOStream& stream) {
    constexpr std::uint64_t kObjectHeader = 24;
    const auto length = static_cast<std::uint64_t>(std::max<long long>(stream.length(), 0));
    const AsfHeaderObjects header = ReadAsfHeaderObjects(stream);
    if (!header.found || header.size > length) return false;
    ByteCursor objects(BytesOf(header.objects));
    if (objects.Size() != header.size - 30 || header.count > objects.Size() / kObjectHeader) return false;
    for (std::uint32_t i = 0; i < header.count; ++i) {
        objects.Skip(16);
        const std::uint64_t size = objects.Le64();
        if (objects.Failed() || size < kObjectHeader || !objects.Skip(size - kObjectHeader)) return false;
    }
    return true;
}

// The source's file as TagLib takes it apart, by its content; null when it
// cannot, or when its header would hold TagLib up.
TagLib::FileRef OpenSource(const std::string& path, TagLib::IOStream& stream) {
    if (FamilyOfFile(path) == SourceFamily::kAsf && !AsfHeaderHoldsTogether(stream)) return TagLib::FileRef();
    stream.seek(0);
    TagLib::FileRef ref(&stream, false);
    if (std::unique_ptr<TagLib::File> byContent = FileForContent(FamilyOfFile(path), ref.file(), &stream)) {
        ref = TagLib::FileRef();  // the name's file lets go of the stream first
        ref = TagLib::FileRef(byContent.release());
    }
    return ref;
}

bool ReadSource(const std::string& path, TagSet& set) {
    TagLib::FileStream stream(path.c_str(), true);
    if (!stream.isOpen()) return false;
    TagLib::FileRef ref = OpenSource(path, stream);
    if (ref.isNull()) {
        // A file TagLib cannot take apart (a type it does not know, a header it
        // refuses) fails only when it plainly holds a tag.
        stream.seek(0);
        const ByteVector head = stream.readBlock(4);
        if (head.startsWith("ID3")) return false;
        ReadLibraryTags(path, set);
        Normalise(set.fields);
        return !(head == "RIFF" && WavHasTagChunk(stream));
    }
    TagLib::File* file = ref.file();
    set.fields = file->properties();

    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file)) {
        if (mpeg->hasID3v2Tag()) {
            if (Id3v2Damaged(stream, 0, stream.length())) set.damaged = true;
            TakeId3v2Pictures(mpeg->ID3v2Tag(), set);
            TakeId3v2Names(mpeg->ID3v2Tag(), set);
            MergeFollowingId3v2(mpeg, stream, 0, set);
        }
        if (mpeg->hasAPETag() && set.pictures.empty()) TakeApePictures(mpeg->APETag(), set);
    } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
        if (WavId3Damaged(stream)) set.damaged = true;
        if (wav->hasID3v2Tag()) {
            TakeId3v2Pictures(wav->ID3v2Tag(), set);
            TakeId3v2Names(wav->ID3v2Tag(), set);
        }
        if (wav->hasInfoTag()) TakeInfo(wav->InfoTag(), wav->hasID3v2Tag(), set);
    } else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) {
        if (aiff->hasID3v2Tag()) {
            TakeId3v2Pictures(aiff->tag(), set);
            TakeId3v2Names(aiff->tag(), set);
            // TagLib reads the first ID3 chunk; the others fill in.
            int chunks = 0;
            ForEachWavChunk(
                stream,
                [&](std::string_view id, long body, long) {
                    if (id != "ID3 " && id != "id3 ") return false;
                    if (chunks++ > 0) MergeId3v2(aiff, stream, body, set);
                    return chunks > 8;
                },
                true);
        }
    } else if (auto* asf = dynamic_cast<TagLib::ASF::File*>(file)) {
        TakeAsfExtras(asf->tag(), set, &stream);
    } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
        TakeFlacPictures(flac->pictureList(), set);
        if (set.pictures.empty() && flac->hasXiphComment()) TakeFlacPictures(flac->xiphComment()->pictureList(), set);
        // An ID3v2 tag in front of the stream fills in what the comment lacks.
        if (flac->hasID3v2Tag()) {
            stream.seek(0);
            if (stream.readBlock(3) == "ID3") MergeId3v2(flac, stream, 0, set);
        }
    } else if (auto* wavPack = dynamic_cast<TagLib::WavPack::File*>(file)) {
        TakeApePictures(wavPack->APETag(), set);
    } else if (auto* monkey = dynamic_cast<TagLib::APE::File*>(file)) {
        TakeApePictures(monkey->APETag(), set);
    } else if (auto* musepack = dynamic_cast<TagLib::MPC::File*>(file)) {
        TakeApePictures(musepack->APETag(), set);
    } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
        TakeMp4Extras(mp4->tag(), set);
    } else if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(file->tag())) {
        TakeFlacPictures(xiph->pictureList(), set);
    }
    if (set.fields.isEmpty()) ReadLibraryTags(path, set);
    Normalise(set.fields);
    return true;
}

// cover.jpg, folder.jpg or front.png beside the source, in that order, in any case.
bool FolderPicture(const std::string& sourcePath, Picture& picture) {
    static constexpr const char* kNames[] = {"cover.jpg", "folder.jpg", "front.png"};
    std::string folder = PathFolder(sourcePath);
    if (folder == sourcePath) folder = "./";
    std::error_code error;
    std::vector<std::string> entries;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path().filename().string());
    for (const char* name : kNames) {
        for (const std::string& entry : entries) {
            if (!EqualsNoCase(entry, name)) continue;
            std::ifstream in(folder + entry, std::ios::binary);
            const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (bytes.empty()) continue;
            picture.data = ByteVector(bytes.data(), static_cast<unsigned>(bytes.size()));
            picture.mimeType = EqualsNoCase(PathExtension(entry), ".png") ? "image/png" : "image/jpeg";
            picture.type = 3;
            return true;
        }
    }
    return false;
}

// Writing.

// The totals back inside the numbers ("3/12"), for the containers that keep them so.
PropertyMap JoinedCounts(const PropertyMap& neutral) {
    PropertyMap fields = neutral;
    const std::pair<std::string_view, std::string_view> pairs[] = {{kTrackNumber, kTrackTotal},
                                                                   {kDiscNumber, kDiscTotal}};
    for (const auto& [numberKey, totalKey] : pairs) {
        const String number = Text(numberKey);
        const String total = Text(totalKey);
        if (!fields.contains(number) || !fields.contains(total)) continue;
        if (fields[number].isEmpty() || fields[total].isEmpty()) continue;
        fields.replace(number, StringList(fields[number].front() + "/" + fields[total].front()));
        fields.erase(total);
    }
    return fields;
}

// Fields TagLib keeps in frames that ID3v2.3 lacks and drops as it saves a
// 2.3 tag; they go into described text frames of their own name instead.
constexpr const char* kId3v24Only[] = {"MOOD",           "DISCSUBTITLE", "RELEASEDATE",
                                       "PRODUCEDNOTICE", "ENCODINGTIME", "TAGGINGDATE"};

// The sort frames taggers write in 2.3 tags too, which TagLib drops from a
// 2.3 tag: they are written under a stand-in id that TagLib keeps, given
// their own id once the tag is saved (RestoreSortFrames).
struct SortFrame {
    const char* key;
    const char* id;
    const char* standIn;
};
constexpr SortFrame kSortFrames[] = {
    {"ALBUMSORT", "TSOA", "XSOA"}, {"TITLESORT", "TSOT", "XSOT"}, {"ARTISTSORT", "TSOP", "XSOP"}};

// Gives the stand-in frames of the 2.3 tag at offset their own ids; each keeps its size.
void RestoreSortFrames(TagLib::IOStream& stream, long offset) {
    stream.seek(offset);
    const ByteVector headerBytes = stream.readBlock(10);
    ByteCursor header(BytesOf(headerBytes));
    if (!header.NextIs("ID3") || !header.Skip(3) || header.U8() != 3) return;
    header.Skip(1);
    const unsigned flags = header.U8();
    const long size = header.SyncSafe32();
    if (header.Failed() || (flags & 0xC0) != 0) return;  // TagLib writes neither
    const ByteVector bodyBytes = stream.readBlock(static_cast<unsigned long>(size));
    ByteCursor body(BytesOf(bodyBytes));
    while (body.Has(10) && body.PeekU8() != 0) {
        const std::size_t at = body.Position();
        const std::span<const std::uint8_t> id = body.Take(4);
        const std::uint32_t frameSize = body.Be32();
        const std::string_view name(reinterpret_cast<const char*>(id.data()), id.size());
        for (const SortFrame& frame : kSortFrames) {
            if (name != frame.standIn) continue;
            stream.seek(offset + 10 + static_cast<long>(at));
            stream.writeBlock(ByteVector(frame.id, 4));
        }
        if (!body.Skip(2) || !body.Skip(frameSize)) return;
    }
}

// Fields by names of exact case.
using NamedValues = std::vector<std::pair<String, StringList>>;

// The name a free field is written under: the source's spelling, else its neutral name.
String OwnName(const TagSet& set, const String& key) {
    const auto own = set.ownNames.find(key);
    return own == set.ownNames.end() ? key : own->second;
}

void WriteId3v2(TagLib::ID3v2::Tag* tag, const TagSet& set, TagLib::ID3v2::Version version) {
    PropertyMap fields = JoinedCounts(set.fields);
    // The described frames are written by the table's names: TagLib's map
    // would upper-case them ("MUSICBRAINZ ALBUM ID"), which taggers miss.
    // (A PropertyMap upper-cases its keys too.)
    NamedValues described;
    NamedValues standIns;
    for (const auto& [key, values] : set.fields) {
        const std::string_view description = Id3DescriptionOf(key.to8Bit(true));
        if (description.empty()) continue;
        described.emplace_back(Text(description), values);
        fields.erase(key);
    }
    if (version == TagLib::ID3v2::v3) {
        // 2.3 frames hold one value: several are joined by "/", as 2.3 has it.
        const PropertyMap several = fields;
        for (const auto& [key, values] : several)
            if (values.size() > 1) fields.replace(key, StringList(values.toString("/")));
        for (auto& [description, values] : described)
            if (values.size() > 1) values = StringList(values.toString("/"));
        for (const char* key : kId3v24Only) {
            if (!fields.contains(key)) continue;
            described.emplace_back(key, fields[key]);
            fields.erase(key);
        }
        for (const SortFrame& sort : kSortFrames) {
            if (!fields.contains(sort.key)) continue;
            standIns.emplace_back(sort.standIn, fields[sort.key]);
            fields.erase(sort.key);
        }
    }
    tag->setProperties(fields);
    for (const auto& [id, values] : standIns) {
        auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id.data(String::Latin1), String::UTF16);
        frame->setText(values);
        tag->addFrame(frame);
    }
    const String::Type encoding = version == TagLib::ID3v2::v3 ? String::UTF16 : String::UTF8;
    for (TagLib::ID3v2::Frame* frame : tag->frameList("TXXX"))
        if (auto* text = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame))
            text->setDescription(OwnName(set, text->description()));
    for (const auto& [description, values] : described) {
        auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(encoding);
        frame->setDescription(description);
        frame->setText(values);
        tag->addFrame(frame);
    }
    // TagLib names the lyrics "LYRICS"; taggers write an empty description.
    for (TagLib::ID3v2::Frame* frame : tag->frameList("USLT"))
        if (auto* lyrics = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(frame))
            lyrics->setDescription(set.lyricsDescription);
    tag->removeFrames("APIC");
    for (const Picture& picture : set.pictures) {
        auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
        frame->setPicture(picture.data);
        frame->setMimeType(picture.mimeType);
        frame->setDescription(picture.description);
        frame->setType(static_cast<TagLib::ID3v2::AttachedPictureFrame::Type>(picture.type));
        tag->addFrame(frame);
    }
}

// ffmpeg reads a WAV's ID3 chunk only where there is no INFO list, and INFO
// has no album artist and no gains: an output with either gets its ID3 chunk
// alone, so that players built on ffmpeg find them.
bool InfoSaysEnough(const TagSet& set) {
    for (const auto& [key, values] : set.fields)
        if (key == "ALBUMARTIST" || key.startsWith("REPLAYGAIN_") || key.startsWith("R128_")) return false;
    return true;
}

// TagLib names the chunk "ID3 "; exiftool reads "id3 " only (ffmpeg takes
// either). Renamed in place: the chunk keeps its size and place. The offset
// of the chunk's body, or -1 without one.
long LowerCaseId3Chunk(TagLib::IOStream& stream) {
    long at = -1;
    ForEachWavChunk(stream, [&](std::string_view id, long body, long) {
        if (id != "ID3 " && id != "id3 ") return false;
        at = body;
        return true;
    });
    if (at < 0) return -1;
    stream.seek(at - 8);
    stream.writeBlock(ByteVector("id3 ", 4));
    return at;
}

// INFO holds one value a field: several are joined as "a; b".
void WriteInfo(TagLib::RIFF::Info::Tag* tag, const TagSet& set) {
    for (const TagField& field : TagFields()) {
        if (field.info.empty()) continue;
        const String key = Text(field.key);
        if (!set.fields.contains(key)) continue;
        tag->setFieldText(ByteVector(field.info.data(), static_cast<unsigned>(field.info.size())),
                          set.fields[key].toString("; "));
    }
}

TagLib::FLAC::Picture* FlacPicture(const Picture& picture) {
    auto* flac = new TagLib::FLAC::Picture;
    flac->setData(picture.data);
    flac->setMimeType(picture.mimeType);
    flac->setDescription(picture.description);
    flac->setType(static_cast<TagLib::FLAC::Picture::Type>(picture.type));
    flac->setWidth(picture.width);
    flac->setHeight(picture.height);
    flac->setColorDepth(picture.colorDepth);
    flac->setNumColors(picture.colorCount);
    return flac;
}

void WriteXiph(TagLib::Ogg::XiphComment* tag, const TagSet& set) {
    tag->setProperties(set.fields);
    tag->removeAllPictures();
    for (const Picture& picture : set.pictures) tag->addPicture(FlacPicture(picture));
}

// The fields TagLib's ASF map writes as the table has them (the content
// description, and the numbers it stores as numbers).
const std::set<std::string_view> kAsfByTagLib = {"TITLE",       "ARTIST",     "COMMENT",     "COPYRIGHT",
                                                 "TRACKNUMBER", "DISCNUMBER", "COMPILATION", "BPM"};

void WriteAsf(TagLib::ASF::Tag* tag, const TagSet& set) {
    PropertyMap fields = JoinedCounts(set.fields);
    // The track number stays a number; its total goes into an attribute of its own.
    if (set.fields.contains(Text(kTrackNumber))) {
        fields.replace(Text(kTrackNumber), set.fields[Text(kTrackNumber)]);
        if (set.fields.contains(Text(kTrackTotal))) fields.insert(Text(kTrackTotal), set.fields[Text(kTrackTotal)]);
    }
    // The content description holds one artist, title and comment.
    for (const char* single : {"TITLE", "ARTIST", "COMMENT", "COPYRIGHT"})
        if (fields.contains(single) && fields[single].size() > 1)
            fields.replace(single, StringList(fields[single].toString("; ")));
    // The table's attributes are written by their names: TagLib's map has
    // other names for some (a year for the original date) and none for others.
    PropertyMap named;
    for (const auto& [key, values] : fields) {
        if (kAsfByTagLib.find(key.to8Bit(true)) != kAsfByTagLib.end()) continue;
        if (AsfNameOf(key.to8Bit(true)).empty()) continue;
        named.insert(key, values);
    }
    for (const auto& [key, values] : named) fields.erase(key);
    PropertyMap leftOver = tag->setProperties(fields);
    for (const auto& [key, values] : named) leftOver.insert(key, values);
    for (const auto& [key, values] : leftOver) {
        const std::string_view tableName = AsfNameOf(key.to8Bit(true));
        const String name = tableName.empty() ? OwnName(set, key) : Text(tableName);
        tag->removeItem(name);
        if (key == "COMPILATION") {
            if (!values.isEmpty()) tag->setAttribute(name, TagLib::ASF::Attribute(values.front() != "0"));
            continue;
        }
        for (const String& value : values) tag->addAttribute(name, TagLib::ASF::Attribute(value));
    }
    tag->removeItem("WM/Picture");
    for (const Picture& picture : set.pictures) {
        TagLib::ASF::Picture asf;
        asf.setPicture(picture.data);
        asf.setMimeType(picture.mimeType);
        asf.setDescription(picture.description);
        asf.setType(static_cast<TagLib::ASF::Picture::Type>(picture.type));
        tag->addAttribute("WM/Picture", TagLib::ASF::Attribute(asf));
    }
}

// Whether value fits the 16-bit count that MP4 keeps for a number or its total.
bool IsMp4Count(const String& value) {
    const std::string text = value.stripWhiteSpace().to8Bit(true);
    return !text.empty() && text.size() <= 5 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        std::stoul(text) <= 0xFFFF;
}

void WriteMp4(TagLib::MP4::Tag* tag, const TagSet& set) {
    // A number or total that is no count would be stored as a made-up one (0, -1): left out.
    PropertyMap counted = set.fields;
    for (const std::string_view key : {kTrackNumber, kTrackTotal, kDiscNumber, kDiscTotal})
        if (counted.contains(Text(key)) && (counted[Text(key)].isEmpty() || !IsMp4Count(counted[Text(key)].front())))
            counted.erase(Text(key));
    // The free-form atoms are written by the table's names (TagLib's map
    // upper-cases some) and keep several values; players read the first value
    // of the other atoms only: several are joined as "a; b".
    PropertyMap fields = JoinedCounts(counted);
    NamedValues freeForm;
    for (const auto& [key, values] : counted) {
        if (!Mp4Carries(key.to8Bit(true))) {
            fields.erase(key);
            continue;
        }
        const std::string_view own = Mp4FreeFormOf(key.to8Bit(true));
        if (!own.empty()) {
            freeForm.emplace_back(Text(own), values);
            fields.erase(key);
        } else if (values.size() > 1) {
            fields.replace(key, StringList(values.toString("; ")));
        }
    }
    const PropertyMap leftOver = tag->setProperties(fields);
    for (const auto& [key, values] : leftOver) freeForm.emplace_back(OwnName(set, key), values);
    for (const auto& [name, values] : freeForm) tag->setItem(kItunesFreeForm + name, TagLib::MP4::Item(values));
    // MP4 holds JPEG, PNG, BMP and GIF covers without type or description.
    TagLib::MP4::CoverArtList covers;
    for (const Picture& picture : set.pictures) {
        const std::string mime = LowerCase(picture.mimeType.to8Bit(true));
        TagLib::MP4::CoverArt::Format format = TagLib::MP4::CoverArt::JPEG;
        if (mime == "image/png") {
            format = TagLib::MP4::CoverArt::PNG;
        } else if (mime == "image/bmp") {
            format = TagLib::MP4::CoverArt::BMP;
        } else if (mime == "image/gif") {
            format = TagLib::MP4::CoverArt::GIF;
        } else if (mime != "image/jpeg" && mime != "image/jpg") {
            continue;
        }
        covers.append(TagLib::MP4::CoverArt(format, picture.data));
    }
    if (covers.isEmpty()) {
        tag->removeItem("covr");
    } else {
        tag->setItem("covr", TagLib::MP4::Item(covers));
    }
}

// The output's file, passed through, with the length it must have once
// TagLib is done. TagLib does not look at the results of its writes: on a
// full disk a save that moves the audio along ends short, and "succeeds".
class TrackedStream : public TagLib::IOStream {
public:
    explicit TrackedStream(const std::string& path)
        : file_(path.c_str()), expected_(file_.isOpen() ? file_.length() : 0) {}

    TagLib::FileName name() const override { return file_.name(); }
    ByteVector readBlock(unsigned long length) override { return file_.readBlock(length); }
    void writeBlock(const ByteVector& data) override {
        const long end = file_.tell() + static_cast<long>(data.size());
        file_.writeBlock(data);
        expected_ = std::max(expected_, end);
    }
    void insert(const ByteVector& data, unsigned long start, unsigned long replace) override {
        const long kept = std::max(0L, expected_ - static_cast<long>(start));
        expected_ += static_cast<long>(data.size()) - std::min(static_cast<long>(replace), kept);
        expected_ = std::max(expected_, static_cast<long>(start + data.size()));
        file_.insert(data, start, replace);
    }
    void removeBlock(unsigned long start, unsigned long length) override {
        const long kept = std::max(0L, expected_ - static_cast<long>(start));
        expected_ -= std::min(static_cast<long>(length), kept);
        file_.removeBlock(start, length);
    }
    bool readOnly() const override { return file_.readOnly(); }
    bool isOpen() const override { return file_.isOpen(); }
    void seek(long offset, Position p) override { file_.seek(offset, p); }
    void clear() override { file_.clear(); }
    long tell() const override { return file_.tell(); }
    long length() override { return file_.length(); }
    void truncate(long length) override {
        expected_ = length;
        file_.truncate(length);
    }

    long ExpectedLength() const { return expected_; }

private:
    TagLib::FileStream file_;
    long expected_;
};

// The output opened as its target kind says, never by its (temporary) name.
bool WriteTags(TrackedStream& stream, Container container, const TagSet& set, const TagOptions& options) {
    const TagLib::ID3v2::Version version = options.id3v23 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
    TagLib::IOStream* const name = &stream;
    TagLib::ID3v2::FrameFactory* const frames = TagLib::ID3v2::FrameFactory::instance();
    switch (container) {
    case Container::kMp3: {
        bool saved = false;
        {
            TagLib::MPEG::File file(name, frames, false);
            if (!file.isValid() || file.readOnly()) return false;
            WriteId3v2(file.ID3v2Tag(true), set, version);
            saved = file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, version);
        }
        if (saved && version == TagLib::ID3v2::v3) RestoreSortFrames(stream, 0);
        return saved;
    }
    case Container::kWav: {
        bool saved = false;
        {
            TagLib::RIFF::WAV::File file(name, false);
            if (!file.isValid() || file.readOnly()) return false;
            WriteId3v2(file.ID3v2Tag(), set, version);
            const bool info = InfoSaysEnough(set);
            if (info) WriteInfo(file.InfoTag(), set);
            saved = file.save(info ? TagLib::RIFF::WAV::File::AllTags : TagLib::RIFF::WAV::File::ID3v2,
                              TagLib::File::StripOthers, version);
        }
        const long id3 = saved ? LowerCaseId3Chunk(stream) : -1;
        if (id3 >= 0 && version == TagLib::ID3v2::v3) RestoreSortFrames(stream, id3);
        return saved;
    }
    case Container::kAsf: {
        TagLib::ASF::File file(name, false);
        if (!file.isValid() || file.readOnly()) return false;
        WriteAsf(file.tag(), set);
        return file.save();
    }
    case Container::kFlac: {
        TagLib::FLAC::File file(name, frames, false);
        if (!file.isValid() || file.readOnly()) return false;
        file.xiphComment(true)->setProperties(set.fields);
        file.removePictures();
        for (const Picture& picture : set.pictures) file.addPicture(FlacPicture(picture));
        return file.save();
    }
    case Container::kVorbis: {
        TagLib::Ogg::Vorbis::File file(name, false);
        if (!file.isValid() || file.readOnly()) return false;
        WriteXiph(file.tag(), set);
        return file.save();
    }
    case Container::kOpus: {
        TagLib::Ogg::Opus::File file(name, false);
        if (!file.isValid() || file.readOnly()) return false;
        WriteXiph(file.tag(), set);
        return file.save();
    }
    case Container::kMp4: {
        TagLib::MP4::File file(name, false);
        if (!file.isValid() || file.readOnly()) return false;
        WriteMp4(file.tag(), set);
        return file.save();
    }
    case Container::kNone: break;
    }
    return true;
}

// Every tag of the output removed, opened as its target kind says.
bool StripAll(TrackedStream& stream, Container container) {
    TagLib::IOStream* const name = &stream;
    TagLib::ID3v2::FrameFactory* const frames = TagLib::ID3v2::FrameFactory::instance();
    switch (container) {
    case Container::kMp3: {
        TagLib::MPEG::File file(name, frames, false);
        if (!file.isValid() || file.readOnly()) return false;
        return file.strip(TagLib::MPEG::File::AllTags);
    }
    case Container::kWav: {
        TagLib::RIFF::WAV::File file(name, false);
        if (!file.isValid() || file.readOnly()) return false;
        file.strip(TagLib::RIFF::WAV::File::AllTags);
        return true;
    }
    case Container::kAsf: {
        TagLib::ASF::File file(name, false);
        if (!file.isValid() || file.readOnly()) return false;
        TagLib::ASF::Tag* tag = file.tag();
        std::vector<String> names;
        for (const auto& [key, attributes] : tag->attributeListMap()) names.push_back(key);
        for (const String& key : names) tag->removeItem(key);
        tag->setTitle(String());
        tag->setArtist(String());
        tag->setCopyright(String());
        tag->setComment(String());
        tag->setRating(String());
        return file.save();
    }
    case Container::kFlac: {
        TagLib::FLAC::File file(name, frames, false);
        if (!file.isValid() || file.readOnly()) return false;
        file.strip(TagLib::FLAC::File::AllTags);
        file.removePictures();
        return file.save();
    }
    case Container::kVorbis:
    case Container::kOpus: {
        std::unique_ptr<TagLib::Ogg::File> file;
        TagLib::Ogg::XiphComment* tag = nullptr;
        if (container == Container::kVorbis) {
            auto vorbis = std::make_unique<TagLib::Ogg::Vorbis::File>(name, false);
            tag = vorbis->tag();
            file = std::move(vorbis);
        } else {
            auto opus = std::make_unique<TagLib::Ogg::Opus::File>(name, false);
            tag = opus->tag();
            file = std::move(opus);
        }
        if (!file->isValid() || file->readOnly() || !tag) return false;
        tag->removeAllFields();
        tag->removeAllPictures();
        return file->save();
    }
    case Container::kMp4: {
        TagLib::MP4::File file(name, false);
        if (!file.isValid() || file.readOnly()) return false;
        return file.strip();
    }
    case Container::kNone: break;
    }
    return true;
}

// Front covers first, the others in the source's order, no more than an
// output is given (thousands make a file our own reader refuses). The number
// the source held when some were left out, else 0.
std::size_t CapPictures(std::vector<Picture>& pictures) {
    std::stable_partition(pictures.begin(), pictures.end(), [](const Picture& picture) { return picture.type == 3; });
    if (pictures.size() <= kMostCopiedPictures) return 0;
    const std::size_t held = pictures.size();
    pictures.resize(kMostCopiedPictures);
    return held;
}

// A picture larger than the limit on either side, scaled down by the front
// end's image code; one it cannot decode stays as it is.
void LimitPictureSizes(std::vector<Picture>& pictures, const TagOptions& options) {
    if (options.maxArtSize == 0 || !options.scalePicture) return;
    for (Picture& picture : pictures) {
        ScaledPicture scaled;
        if (!options.scalePicture(BytesOf(picture.data), options.maxArtSize, scaled) || scaled.bytes.empty()) continue;
        picture.data = ByteVector(reinterpret_cast<const char*>(scaled.bytes.data()),
                                  static_cast<unsigned int>(scaled.bytes.size()));
        picture.mimeType = Text(scaled.mimeType);
        picture.width = scaled.width;
        picture.height = scaled.height;
        picture.colorDepth = scaled.colorDepth;
        picture.colorCount = 0;
    }
}

void DropReplayGain(PropertyMap& fields) {
    PropertyMap kept;
    for (const auto& [key, values] : fields)
        if (!key.startsWith("REPLAYGAIN_")) kept.insert(key, values);
    fields = kept;
}

// The source's gains describe the source; measured ones replace them all.
void ReplaceGains(PropertyMap& fields, const TagFieldValues& measured) {
    PropertyMap kept;
    for (const auto& [key, values] : fields)
        if (!key.startsWith("REPLAYGAIN_") && !key.startsWith("R128_")) kept.insert(key, values);
    for (const auto& [key, value] : measured) kept.replace(Text(key), StringList(Text(value)));
    fields = kept;
}

// False when the tags could not be written; damaged when the output was
// left other than TagLib meant it (a write cut short).
bool WriteTarget(const std::string& path, Container container, const TagSet& set, const TagOptions& options,
                 bool& damaged) {
    long expected = 0;
    bool written = false;
    {
        TrackedStream stream(path);
        if (!stream.isOpen()) return false;
        written = WriteTags(stream, container, set, options);
        expected = stream.ExpectedLength();
    }  // closed: everything TagLib wrote has reached the file, or failed to
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    damaged = error || size != static_cast<std::uintmax_t>(expected);
    return written && !damaged;
}

// TagLib fills three name tables of its own on their first use, without a
// lock: the ASF and MP4 tables of setProperties and the ID3v2 involved-people
// table. Rows that write tags at the same moment would fill one together and
// tear it (a run that spins for ever, a crash, a tag under another name), so
// they are filled once, before any row's tags, and only read from then on.
// INFO text is written as UTF-8, which ffmpeg reads (it shows Latin-1 bytes
// as replacement characters, and reads nothing else of a WAV that has INFO);
// a source's INFO that is no UTF-8 is read as Latin-1, as older writers
// wrote it.
class InfoText : public TagLib::RIFF::Info::StringHandler {
public:
    String parse(const ByteVector& data) const override {
        ByteVector text = data;  // with the zero bytes that end it, which String leaves out
        while (!text.isEmpty() && text[text.size() - 1] == '\0') text.resize(text.size() - 1);
        const String utf8(text, String::UTF8);
        return utf8.data(String::UTF8) == text ? utf8 : String(text, String::Latin1);
    }
    ByteVector render(const String& text) const override { return text.data(String::UTF8); }
};

void FillTagLibTablesOnce() {
    static std::once_flag filled;
    static const InfoText infoText;
    std::call_once(filled, [] {
        TagLib::RIFF::Info::Tag::setStringHandler(&infoText);
        TagLib::ID3v2::TextIdentificationFrame::involvedPeopleMap();
        TagLib::ASF::Tag().setProperties(PropertyMap());
        TagLib::MP4::Tag().setProperties(PropertyMap());
    });
}

}  // namespace

bool CopyTags(const std::string& sourcePath, const std::string& outputPath, const std::string& targetExtension,
              const TagOptions& options, const TagFieldValues* measured, bool* outputDamaged,
              std::size_t* sourcePictures) {
    if (outputDamaged) *outputDamaged = false;
    if (sourcePictures) *sourcePictures = 0;
    if (!options.copyTags && !measured) return true;
    const TargetFormat* target = FindTargetByExtension(targetExtension);
    const Container container = target ? target->tags : Container::kNone;
    if (container == Container::kNone) return true;
    try {
        FillTagLibTablesOnce();
        TagSet set;
        const bool read = !options.copyTags || ReadSource(sourcePath, set);
        if (measured) ReplaceGains(set.fields, *measured);
        // Opus's players take the R128 gains only; a ReplayGain figure would be applied twice.
        if (target->gains == GainTags::kR128) DropReplayGain(set.fields);
        if (!options.copyTags || options.noArt || !target->pictures) {
            set.pictures.clear();
        } else if (set.pictures.empty() && options.embedFolderArt) {
            Picture picture;
            if (FolderPicture(sourcePath, picture)) set.pictures.push_back(std::move(picture));
        }
        const std::size_t held = CapPictures(set.pictures);
        if (sourcePictures) *sourcePictures = held;
        LimitPictureSizes(set.pictures, options);
        if (set.fields.isEmpty() && set.pictures.empty()) return read && !set.damaged;
        bool damaged = false;
        const bool written = WriteTarget(outputPath, container, set, options, damaged);
        if (outputDamaged) *outputDamaged = damaged;
        return read && !set.damaged && written;
    } catch (...) {
        return false;
    }
}

bool StripTags(const std::string& outputPath, const std::string& targetExtension, bool* outputDamaged) {
    if (outputDamaged) *outputDamaged = false;
    const TargetFormat* target = FindTargetByExtension(targetExtension);
    const Container container = target ? target->tags : Container::kNone;
    if (container == Container::kNone) return true;
    try {
        FillTagLibTablesOnce();
        long expected = 0;
        bool stripped = false;
        {
            TrackedStream stream(outputPath);
            if (!stream.isOpen()) return false;
            stripped = StripAll(stream, container);
            expected = stream.ExpectedLength();
        }
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(outputPath, error);
        const bool damaged = error || size != static_cast<std::uintmax_t>(expected);
        if (outputDamaged) *outputDamaged = damaged;
        return stripped && !damaged;
    } catch (...) {
        return false;
    }
}

TagFieldValues ReadSourceFields(const std::string& sourcePath) {
    TagFieldValues values;
    try {
        TagLib::FileStream stream(sourcePath.c_str(), true);
        if (!stream.isOpen()) return values;
        TagSet set;
        if (TagLib::FileRef ref = OpenSource(sourcePath, stream); !ref.isNull()) {
            TagLib::File* file = ref.file();
            set.fields = file->properties();
            if (auto* asf = dynamic_cast<TagLib::ASF::File*>(file)) TakeAsfExtras(asf->tag(), set, &stream);
            if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) TakeMp4Extras(mp4->tag(), set);
        }
        if (set.fields.isEmpty()) ReadLibraryTags(sourcePath, set);
        Normalise(set.fields);
        for (const auto& [key, list] : set.fields)
            values.emplace_back(key.to8Bit(true), list.toString(", ").to8Bit(true));
    } catch (...) {
        values.clear();
    }
    return values;
}

}  // namespace kestrov
