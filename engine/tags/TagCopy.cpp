#include "engine/tags/TagCopy.h"

#include <taglib/aifffile.h>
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
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/rifffile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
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
    PropertyMap fields;  // by neutral name, totals apart from the numbers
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
bool ForEachWavChunk(TagLib::IOStream& stream, Visit visit) {
    const long length = stream.length();
    for (long pos = 12; length - pos >= 8;) {
        stream.seek(pos);
        const ByteVector headBytes = stream.readBlock(8);
        ByteCursor head(BytesOf(headBytes));
        const std::span<const std::uint8_t> id = head.Take(4);
        const std::uint32_t size = head.Le32();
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

// The attributes TagLib's property map leaves out: pictures, the table's own
// names and free names (ours are written without a "/").
void TakeAsfExtras(TagLib::ASF::Tag* tag, TagSet& set) {
    if (!tag) return;
    for (const auto& [name, attributes] : tag->attributeListMap()) {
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
        const std::string ownName = name.to8Bit(true);
        String key = Text(KeyOfAsfName(ownName));
        if (key.isEmpty() && ownName.find('/') == std::string::npos) key = name.upper();
        if (key.isEmpty() || set.fields.contains(key)) continue;
        StringList values;
        for (const TagLib::ASF::Attribute& attribute : attributes) {
            const String value = AsfText(attribute);
            if (!value.isEmpty()) values.append(value);
        }
        if (!values.isEmpty()) set.fields.insert(key, values);
    }
}

constexpr char kItunesFreeForm[] = "----:com.apple.iTunes:";

// Covers, and the free-form atoms of one word TagLib's map leaves out.
void TakeMp4Extras(TagLib::MP4::Tag* tag, TagSet& set) {
    if (!tag) return;
    for (const auto& [name, item] : tag->itemMap()) {
        if (name == "covr") {
            for (const TagLib::MP4::CoverArt& cover : item.toCoverArtList()) {
                Picture picture;
                picture.data = cover.data();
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
        if (own.isEmpty() || own.find(" ") >= 0) continue;
        const String key = own.upper();
        if (set.fields.contains(key)) continue;
        const StringList values = item.toStringList();
        if (!values.isEmpty()) set.fields.insert(key, values);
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
    fields.erase("ENCODING");
    fields.erase("ENCODER");
    fields.erase("WAVEFORMATEXTENSIBLE_CHANNEL_MASK");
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

// The source's file as TagLib takes it apart, by its content; null when it cannot.
TagLib::FileRef OpenSource(const std::string& path, TagLib::IOStream& stream) {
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
        }
    } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
        if (WavId3Damaged(stream)) set.damaged = true;
        if (wav->hasID3v2Tag()) TakeId3v2Pictures(wav->ID3v2Tag(), set);
    } else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) {
        if (aiff->hasID3v2Tag()) TakeId3v2Pictures(aiff->tag(), set);
    } else if (auto* asf = dynamic_cast<TagLib::ASF::File*>(file)) {
        TakeAsfExtras(asf->tag(), set);
    } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) {
        TakeFlacPictures(flac->pictureList(), set);
        if (set.pictures.empty() && flac->hasXiphComment()) TakeFlacPictures(flac->xiphComment()->pictureList(), set);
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
constexpr const char* kId3v24Only[] = {"MOOD",        "ALBUMSORT",      "TITLESORT",    "ARTISTSORT", "DISCSUBTITLE",
                                       "RELEASEDATE", "PRODUCEDNOTICE", "ENCODINGTIME", "TAGGINGDATE"};

void WriteId3v2(TagLib::ID3v2::Tag* tag, const TagSet& set, TagLib::ID3v2::Version version) {
    PropertyMap fields = JoinedCounts(set.fields);
    PropertyMap described;
    if (version == TagLib::ID3v2::v3) {
        // 2.3 frames hold one value: several are joined by "/", as 2.3 has it.
        for (const auto& [key, values] : set.fields)
            if (values.size() > 1 && fields.contains(key)) fields.replace(key, StringList(values.toString("/")));
        for (const char* key : kId3v24Only) {
            if (!fields.contains(key)) continue;
            described.insert(key, fields[key]);
            fields.erase(key);
        }
    }
    tag->setProperties(fields);
    for (const auto& [key, values] : described) {
        auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(String::UTF16);
        frame->setDescription(key);
        frame->setText(values);
        tag->addFrame(frame);
    }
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
    const PropertyMap leftOver = tag->setProperties(fields);
    for (const auto& [key, values] : leftOver) {
        const String name = Text(AsfNameOf(key.to8Bit(true)));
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
    // Players read the first value of an atom only: several are joined as "a; b".
    PropertyMap fields = JoinedCounts(counted);
    for (const auto& [key, values] : counted)
        if (values.size() > 1) fields.replace(key, StringList(values.toString("; ")));
    const PropertyMap leftOver = tag->setProperties(fields);
    for (const auto& [key, values] : leftOver) tag->setItem(kItunesFreeForm + key, TagLib::MP4::Item(values));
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
        TagLib::MPEG::File file(name, frames, false);
        if (!file.isValid() || file.readOnly()) return false;
        WriteId3v2(file.ID3v2Tag(true), set, version);
        return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, version);
    }
    case Container::kWav: {
        TagLib::RIFF::WAV::File file(name, false);
        if (!file.isValid() || file.readOnly()) return false;
        WriteId3v2(file.ID3v2Tag(), set, version);
        WriteInfo(file.InfoTag(), set);
        return file.save(TagLib::RIFF::WAV::File::AllTags, TagLib::File::StripOthers, version);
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
void FillTagLibTablesOnce() {
    static std::once_flag filled;
    std::call_once(filled, [] {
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
            if (auto* asf = dynamic_cast<TagLib::ASF::File*>(file)) TakeAsfExtras(asf->tag(), set);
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
