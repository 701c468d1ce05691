/*
 * Makes short audio files, gives them one fixed set of tags and a cover through TagLib, and checks
 * that set in a finished output. A test calls MakeAudio, then WriteFixtureTags, runs its copy, and
 * ends with ExpectFixedTags. FixedFields is the shared table: the written tags come from it
 * through FixedMap, and the expected ones through ExpectedFields. Containers store totals, several
 * artists and free names differently, so ReadFields brings them back to the table's names and
 * form. ffprobe and ffmpeg then read the output as well, so a mistake that TagLib makes both in
 * writing and in reading can still show.
 */
#include "tests/engine/tags/TagFixtures.h"

#include <taglib/aifffile.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/Shell.h"

namespace kestrov::test {

namespace {

using TagLib::ByteVector;
using TagLib::PropertyMap;
using TagLib::String;
using TagLib::StringList;

// TagLib takes a std::string as Latin-1 unless told otherwise, which would turn each non-ASCII
// letter of the fixtures into several characters.
String Text(const std::string& text) {
    return String(text, String::UTF8);
}
// The argument asks for UTF-8; without it TagLib returns Latin-1 and loses "日本".
std::string Utf8(const String& text) {
    return text.to8Bit(true);
}

// Splits at the separator, so "Ärne Ñ || Zoë" gives two values, and a text without it gives one.
// The last piece is added before the loop returns: with no further separator the count passed to
// substr is cut at the end of the text. An empty text gives one empty value, not none.
StringList Values(const std::string& joined) {
    StringList values;
    for (std::size_t start = 0;;) {
        const std::size_t end = joined.find(kValueSeparator, start);
        values.append(Text(joined.substr(start, end - start)));
        if (end == std::string::npos) return values;
        start = end + std::strlen(kValueSeparator);
    }
}

// Undoes Values. The separator is left out while the text is still empty, so empty values at the
// front leave no trace.
std::string Joined(const StringList& values) {
    std::string text;
    for (const String& value : values) text += (text.empty() ? "" : kValueSeparator) + Utf8(value);
    return text;
}

// The fixed set as a property map; joinCounts puts the totals inside the numbers.
PropertyMap FixedMap(bool joinCounts, const std::string& artistJoin = std::string()) {
    PropertyMap map;
    for (const auto& [key, value] : FixedFields()) map.insert(Text(key), Values(value));
    // ID3v2 and others keep "3" and "12" as one "3/12". These literals repeat the numbers in
    // FixedFields and must change with them.
    if (joinCounts) {
        map.replace("TRACKNUMBER", StringList("3/12"));
        map.replace("DISCNUMBER", StringList("1/2"));
        map.erase("TRACKTOTAL");
        map.erase("DISCTOTAL");
    }
    // Turns the list of artists into a single value: with "; " the two become "Ärne Ñ; Zoë".
    if (!artistJoin.empty()) map.replace("ARTIST", StringList(map["ARTIST"].toString(Text(artistJoin))));
    return map;
}

// The size is passed along because a JPEG holds zero bytes, at which a plain C string would end.
ByteVector Bytes(const std::string& bytes) {
    return ByteVector(bytes.data(), static_cast<unsigned>(bytes.size()));
}

// The tag owns the frame after addFrame, so it must not be deleted here. The description is never
// read back by ReadPictures, which returns the image bytes alone.
void AddApic(TagLib::ID3v2::Tag* tag, const std::string& cover) {
    auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
    frame->setPicture(Bytes(cover));
    frame->setMimeType("image/jpeg");
    frame->setDescription(Text("Cöver"));
    frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    tag->addFrame(frame);
}

// The caller must hand the picture on to addPicture, which takes ownership of it.
TagLib::FLAC::Picture* FlacPicture(const std::string& cover) {
    auto* picture = new TagLib::FLAC::Picture;
    picture->setData(Bytes(cover));
    picture->setMimeType("image/jpeg");
    picture->setDescription(Text("Cöver"));
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    return picture;
}

// Vorbis comments have separate fields for the totals, so the numbers are not joined.
void WriteXiph(TagLib::Ogg::XiphComment* tag, const std::string& cover) {
    tag->setProperties(FixedMap(false));
    tag->addPicture(FlacPicture(cover));
}

// Free names of the split-off containers: the field's name as it is.
void AddLeftOvers(TagLib::MP4::Tag* tag, const PropertyMap& leftOver) {
    // These are the properties for which setProperties had no place. ReadFields strips the same
    // prefix, so the two must stay alike.
    for (const auto& [key, values] : leftOver) tag->setItem("----:com.apple.iTunes:" + key, TagLib::MP4::Item(values));
}

}  // namespace

const Fields& FixedFields() {
    // Built at the first call and shared from then on. The values cover letters outside Latin-1,
    // two artists in one field and a line break in the lyrics. ExpectFixedTags repeats some of
    // them as literals for ffprobe, so a change here must be made there too.
    static const Fields fields = {
        {"TITLE", "Pašta – 日本 ✓"},
        {"ARTIST", "Ärne Ñ || Zoë"},
        {"ALBUM", "Ålbum"},
        {"ALBUMARTIST", "Ünïted"},
        {"TRACKNUMBER", "3"},
        {"TRACKTOTAL", "12"},
        {"DISCNUMBER", "1"},
        {"DISCTOTAL", "2"},
        {"DATE", "2004-05-06"},
        {"ORIGINALDATE", "1999"},
        {"GENRE", "Folk"},
        {"COMMENT", "Ça va"},
        {"COMPOSER", "Dvořák"},
        {"LYRICS", "la lá\nsecond line"},
        {"COMPILATION", "1"},
        {"BPM", "128"},
        {"ISRC", "GBAYE0000001"},
        {"LABEL", "Łabel"},
        {"MUSICBRAINZ_TRACKID", "0b7c2f1e-1111-4222-8333-944445555666"},
        {"REPLAYGAIN_TRACK_GAIN", "-7.25 dB"},
        {"REPLAYGAIN_TRACK_PEAK", "0.998871"},
        {"MOOD", "Ćalm"},
    };
    return fields;
}

// Kinds not named here, "wav" among them, get 16-bit little-endian PCM. Opus does not take the
// 44100 Hz that MakeAudio generates, hence the 48000.
std::string AudioArguments(const Kind& kind) {
    if (kind == "mp3") return "-c:a libmp3lame -b:a 128k";
    if (kind == "wma") return "-c:a wmav2 -b:a 128k";
    if (kind == "flac") return "-c:a flac";
    if (kind == "ogg") return "-c:a libvorbis";
    if (kind == "opus") return "-c:a libopus -ar 48000";
    if (kind == "m4a") return "-c:a aac -b:a 128k";
    if (kind == "aiff") return "-c:a pcm_s16be";
    return "-c:a pcm_s16le";
}

// The name's extension picks the container and the kind only the codec, so the two must fit.
// Dropping the metadata and asking for bitexact output keep ffmpeg's own tags from mixing with the
// fixture's.
std::string MakeAudio(const TestFolder& folder, const std::string& name, const Kind& kind) {
    const std::string path = folder / name;
    const ShellResult r = RunShell(
        "ffmpeg -nostdin -v error -y -f lavfi -i 'sine=frequency=440:sample_rate=44100:"
        "duration=1' -ac 2 -map_metadata -1 -fflags +bitexact " +
        AudioArguments(kind) + " " + ShellQuote(path) + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    return path;
}

// Fills the picture with random brightness, which JPEG compresses badly. The file thus becomes
// large enough to pass the 64 KB limit that matters for WMA, where a plain colour would stay tiny.
std::string MakeCover(const TestFolder& folder) {
    const std::string path = folder / "made-cover.jpg";
    // A second call in the same folder returns the same file; ReadBytes gives an empty string when
    // there is none yet.
    if (!ReadBytes(path).empty()) return path;
    const ShellResult r = RunShell(
        "ffmpeg -nostdin -v error -y -f lavfi -i \"nullsrc=s=800x600,geq=lum='random(1)*255'"
        ":cb=128:cr=128\" -frames:v 1 -q:v 3 " +
        ShellQuote(path) + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.output;
    return path;
}

// A file that cannot be opened reads as empty, the same as a file with no bytes.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Opens the file with the TagLib class that the kind names, whatever the path is called; false
// skips the audio properties, which are not needed for tags. An unknown kind takes no branch, so
// saved stays false and the check at the end fails.
void WriteFixtureTags(const std::string& path, const Kind& kind, const std::string& cover) {
    bool saved = false;
    if (kind == "mp3") {
        TagLib::MPEG::File file(path.c_str(), false);
        TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
        // 2.3 has no mood frame: a described text frame holds it, as 2.3 writers do.
        PropertyMap map = FixedMap(true);
        // Must go before setProperties, or TagLib would also make a mood frame of its own.
        map.erase("MOOD");
        tag->setProperties(map);
        // ID3v2.3 knows Latin-1 and UTF-16 but not UTF-8, and "Ćalm" does not fit in Latin-1.
        auto* mood = new TagLib::ID3v2::UserTextIdentificationFrame(String::UTF16);
        mood->setDescription("MOOD");
        mood->setText(Text(FixedFields().at("MOOD")));
        tag->addFrame(mood);
        AddApic(tag, cover);
        // Saves as 2.3 and strips the other tag types, so the source has this one tag only.
        saved = file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v3);
    } else if (kind == "wav") {
        TagLib::RIFF::WAV::File file(path.c_str(), false);
        file.ID3v2Tag()->setProperties(FixedMap(true));
        AddApic(file.ID3v2Tag(), cover);
        // Stripping the others leaves the id3 chunk without an INFO list beside it.
        saved = file.save(TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4);
    } else if (kind == "aiff") {
        TagLib::RIFF::AIFF::File file(path.c_str(), false);
        file.tag()->setProperties(FixedMap(true));
        AddApic(file.tag(), cover);
        saved = file.save();
    } else if (kind == "wma") {
        TagLib::ASF::File file(path.c_str(), false);
        TagLib::ASF::Tag* tag = file.tag();
        PropertyMap map = FixedMap(true, "; ");
        // The track total gets an attribute of its own further down, while the disc number stays
        // "1/2". One WMA source thus carries both ways of storing a total.
        map.replace("TRACKNUMBER", StringList("3"));
        const PropertyMap leftOver = tag->setProperties(map);
        // What TagLib has no ASF name for is stored under the property's own name, with its first
        // value only; COMPILATION becomes a boolean attribute instead.
        for (const auto& [key, values] : leftOver) {
            if (key == "COMPILATION") {
                tag->setAttribute("WM/IsCompilation", TagLib::ASF::Attribute(true));
            } else {
                tag->setAttribute(key, TagLib::ASF::Attribute(values.front()));
            }
        }
        tag->setAttribute("TRACKTOTAL", TagLib::ASF::Attribute(String("12")));
        TagLib::ASF::Picture picture;
        picture.setPicture(Bytes(cover));
        picture.setMimeType("image/jpeg");
        picture.setDescription(Text("Cöver"));
        picture.setType(TagLib::ASF::Picture::FrontCover);
        tag->addAttribute("WM/Picture", TagLib::ASF::Attribute(picture));
        saved = file.save();
    } else if (kind == "flac") {
        TagLib::FLAC::File file(path.c_str(), false);
        file.xiphComment(true)->setProperties(FixedMap(false));
        // In FLAC the picture is a block of the file and not part of the comment, so WriteXiph
        // does not serve here.
        file.addPicture(FlacPicture(cover));
        saved = file.save();
    } else if (kind == "ogg") {
        TagLib::Ogg::Vorbis::File file(path.c_str(), false);
        WriteXiph(file.tag(), cover);
        saved = file.save();
    } else if (kind == "opus") {
        TagLib::Ogg::Opus::File file(path.c_str(), false);
        WriteXiph(file.tag(), cover);
        saved = file.save();
    } else if (kind == "m4a") {
        TagLib::MP4::File file(path.c_str(), false);
        AddLeftOvers(file.tag(), file.tag()->setProperties(FixedMap(true)));
        file.tag()->setItem("covr",
                            TagLib::MP4::Item(TagLib::MP4::CoverArtList().append(
                                TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::JPEG, Bytes(cover)))));
        saved = file.save();
    }
    // A failure ends this function but not the test that called it, which goes on with an
    // incompletely tagged file.
    ASSERT_TRUE(saved) << path;
}

// Starts from TagLib's property map, adds the attributes that the map leaves out, and then splits
// joined totals. The result can be compared with FixedFields whatever the container; several
// values are joined again by Joined.
Fields ReadFields(const std::string& path, const Kind& kind) {
    PropertyMap map;
    // Names are compared in upper case, and what is already in the map wins, so a free name cannot
    // add a second value to a known field.
    auto addFree = [&map](const String& name, const StringList& values) {
        if (!map.contains(name.upper()) && !values.isEmpty()) map.insert(name.upper(), values);
    };
    if (kind == "mp3") {
        TagLib::MPEG::File file(path.c_str(), false);
        map = file.properties();
    } else if (kind == "wav") {
        TagLib::RIFF::WAV::File file(path.c_str(), false);
        map = file.properties();
    } else if (kind == "wma") {
        TagLib::ASF::File file(path.c_str(), false);
        map = file.properties();
        for (const auto& [name, attributes] : file.tag()->attributeListMap()) {
            if (name == "WM/IsCompilation")
                map.insert("COMPILATION", StringList(attributes.front().toBool() ? "1" : "0"));
            // Uses replace because insert would append to an ORIGINALDATE already in the map.
            if (name == "WM/OriginalReleaseTime") map.replace("ORIGINALDATE", attributes.front().toString());
            // Names such as "WM/AlbumTitle" are left to the property map; only bare names such as
            // "TRACKTOTAL" are free ones. TagLib's find returns -1 when there is no match, hence
            // the comparison with 0.
            if (name.find("/") >= 0) continue;
            StringList values;
            for (const auto& attribute : attributes) values.append(attribute.toString());
            addFree(name, values);
        }
    } else if (kind == "flac") {
        TagLib::FLAC::File file(path.c_str(), false);
        map = file.properties();
    } else if (kind == "ogg") {
        TagLib::Ogg::Vorbis::File file(path.c_str(), false);
        map = file.properties();
    } else if (kind == "opus") {
        TagLib::Ogg::Opus::File file(path.c_str(), false);
        map = file.properties();
    } else if (kind == "m4a") {
        TagLib::MP4::File file(path.c_str(), false);
        map = file.properties();
        for (const auto& [name, item] : file.tag()->itemMap()) {
            const String prefix = "----:com.apple.iTunes:";
            // "----:com.apple.iTunes:LABEL" becomes "LABEL". Names with a space are not taken as
            // free fields.
            if (name.startsWith(prefix) && name.find(" ") < 0) addFree(name.substr(prefix.size()), item.toStringList());
        }
    }
    Fields fields;
    for (const auto& [key, values] : map) fields[Utf8(key)] = Joined(values);
    for (const auto& [number, total] : {std::pair{"TRACKNUMBER", "TRACKTOTAL"}, std::pair{"DISCNUMBER", "DISCTOTAL"}}) {
        // A copy, because the field is overwritten below before the total is cut from the old
        // text: "3/12" gives number "3" and total "12". A total found this way replaces one that
        // was stored separately.
        const std::string value = fields[number];
        const std::size_t slash = value.find('/');
        if (slash != std::string::npos) {
            fields[number] = value.substr(0, slash);
            fields[total] = value.substr(slash + 1);
        }
        // The lookup above creates an empty entry when the number is missing; without this it
        // would look like a field that is present.
        if (fields[number].empty()) fields.erase(number);
    }
    // These tell how the file was made and are not part of the fixed set.
    fields.erase("ENCODER");
    fields.erase("ENCODING");
    fields.erase("ENCODEDBY");
    return fields;
}

// Returns the image bytes in the order the tag holds them, without type or description. No
// picture, or an unknown kind, gives an empty list.
std::vector<std::string> ReadPictures(const std::string& path, const Kind& kind) {
    std::vector<std::string> pictures;
    // Copies the bytes out, since TagLib's data goes away with the file object at the end of each
    // branch.
    auto add = [&pictures](const ByteVector& data) { pictures.emplace_back(data.data(), data.size()); };
    auto apics = [&add](TagLib::ID3v2::Tag* tag) {
        // An MP3 without an ID3v2 tag gives a null pointer here.
        if (!tag) return;
        for (auto* frame : tag->frameList("APIC"))
            if (auto* apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame)) add(apic->picture());
    };
    if (kind == "mp3") {
        TagLib::MPEG::File file(path.c_str(), false);
        apics(file.ID3v2Tag());
    } else if (kind == "wav") {
        TagLib::RIFF::WAV::File file(path.c_str(), false);
        apics(file.ID3v2Tag());
    } else if (kind == "wma") {
        TagLib::ASF::File file(path.c_str(), false);
        const auto& attributes = file.tag()->attributeListMap();
        if (attributes.contains("WM/Picture"))
            for (const auto& attribute : attributes["WM/Picture"]) add(attribute.toPicture().picture());
    } else if (kind == "flac") {
        TagLib::FLAC::File file(path.c_str(), false);
        for (auto* picture : file.pictureList()) add(picture->data());
    } else if (kind == "ogg") {
        TagLib::Ogg::Vorbis::File file(path.c_str(), false);
        for (auto* picture : file.tag()->pictureList()) add(picture->data());
    } else if (kind == "opus") {
        TagLib::Ogg::Opus::File file(path.c_str(), false);
        for (auto* picture : file.tag()->pictureList()) add(picture->data());
    } else if (kind == "m4a") {
        TagLib::MP4::File file(path.c_str(), false);
        if (file.tag()->contains("covr"))
            for (const auto& cover : file.tag()->item("covr").toCoverArtList()) add(cover.data());
    }
    return pictures;
}

// WMA fixtures are written with the artists already joined, so the join shows in all their
// targets. An m4a joins them only as a target: flac to m4a expects "Ärne Ñ; Zoë", but m4a to flac
// still expects two values.
Fields ExpectedFields(const Kind& source, const Kind& target) {
    Fields fields = FixedFields();
    if (source == "wma" || target == "wma" || target == "m4a") fields["ARTIST"] = "Ärne Ñ; Zoë";
    return fields;
}

std::map<std::string, std::string> ProbeTags(const std::string& path) {
    const ShellResult r = RunShell("ffprobe -v error -show_format -show_streams -of flat=s=_ " + ShellQuote(path));
    // The container's tags, and the audio stream's (where Ogg keeps its comments) for the fields it lacks.
    std::map<std::string, std::string> format;
    // Keyed by the line's start, such as "streams_stream_0", which is the same text that
    // audioStream takes from the codec_type line. A stream's tags can therefore be collected
    // before it is known which stream is the audio.
    std::map<std::string, std::map<std::string, std::string>> streams;
    std::string audioStream;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) {
        const std::size_t typeAt = line.find("_codec_type=\"audio\"");
        if (typeAt != std::string::npos) audioStream = line.substr(0, typeAt);
        const std::size_t tagAt = line.find("_tags_");
        const std::size_t equals = line.find('=');
        // Skips lines without a tag, and those where "_tags_" stands only in the value, after the
        // "=".
        if (tagAt == std::string::npos || equals == std::string::npos || equals < tagAt) continue;
        std::string key = line.substr(tagAt + 6, equals - tagAt - 6);
        // Ogg comments often come in upper case and other tags in lower case; one form lets the
        // checks use one name.
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
        std::string& kept = (line.rfind("format_", 0) == 0 ? format : streams[line.substr(0, tagAt)])[key];
        // A key that comes again is added with ";", so "a" and "b" give "a;b".
        kept = kept.empty() ? value : kept + ";" + value;
    }
    // emplace does not overwrite, so the container's tag wins over the stream's. Without an audio
    // stream the lookup finds an empty map and adds nothing.
    for (const auto& [key, value] : streams[audioStream]) format.emplace(key, value);
    format["(attached_pic)"] = r.output.find("disposition_attached_pic=1") == std::string::npos ? "0" : "1";
    return format;
}

// Copies the picture stream without encoding it again, so the result can be compared with the
// cover byte for byte. The messages are not redirected into the output as in MakeAudio, since they
// would mix with the image.
std::string ProbePicture(const std::string& path) {
    return RunShell("ffmpeg -nostdin -v error -i " + ShellQuote(path) +
                    " -map 0:v:0 -c copy -frames:v 1 -f image2pipe -")
        .output;
}

void ExpectFixedTags(const std::string& output, const Kind& target, const std::string& cover, const Fields& expected) {
    const Fields read = ReadFields(output, target);
    // Opus files carry R128 gains only: a ReplayGain figure would be applied on top of them.
    const bool r128Only = target == "opus";
    // Looks up the expected fields only; others in the output do not fail here.
    for (const auto& [key, value] : expected) {
        const auto it = read.find(key);
        if (r128Only && key.rfind("REPLAYGAIN_", 0) == 0) {
            EXPECT_TRUE(it == read.end()) << key << " reached an Opus file";
            continue;
        }
        EXPECT_TRUE(it != read.end() && it->second == value)
            << key << ": '" << (it == read.end() ? std::string("(none)") : it->second) << "', not '" << value << "'";
    }
    const std::vector<std::string> pictures = ReadPictures(output, target);
    // Stops here on another count, because the next line reads the first picture.
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_TRUE(pictures[0] == cover) << "the picture's bytes differ";

    // ffprobe, on its own: the fields every target shows it, and the cover.
    std::map<std::string, std::string> probed = ProbeTags(output);
    EXPECT_EQ(probed["title"], "Pašta – 日本 ✓");
    EXPECT_EQ(probed["album"], "Ålbum");
    EXPECT_EQ(probed["genre"], "Folk");
    EXPECT_NE(probed["artist"].find("Ärne Ñ"), std::string::npos) << probed["artist"];
    // ffmpeg reads the first of an ID3v2.4 frame's values only (a WAV's too:
    // with an album artist it has no INFO list, whose artist would be joined).
    if (target != "mp3" && target != "wav") {
        EXPECT_NE(probed["artist"].find("Zoë"), std::string::npos) << probed["artist"];
    }
    // Only the first character is compared, as ffprobe may show "3" or "3/12" depending on the
    // container.
    EXPECT_EQ(probed["track"].substr(0, 1), "3") << probed["track"];
    EXPECT_EQ(probed["disc"].substr(0, 1), "1") << probed["disc"];
    EXPECT_EQ(probed["album_artist"], "Ünïted");
    // A missing key reads as an empty string, which is what an Opus output must give.
    EXPECT_EQ(probed["replaygain_track_gain"], r128Only ? "" : "-7.25 dB");
    // ffmpeg reads ASF pictures of the content description only, which holds up
    // to 64 KB; larger ones are in the metadata library, where TagLib finds them.
    if (target == "wma" && cover.size() > 65535) return;
    // A WMA output with a large cover has returned by now, so checks meant for every target belong
    // above that return.
    EXPECT_EQ(probed["(attached_pic)"], "1");
    EXPECT_TRUE(ProbePicture(output) == cover) << "ffmpeg's copy of the picture differs";
}

}  // namespace kestrov::test
