/*
 * Translates tag field names between the neutral name and what ID3v2, MP4, ASF and RIFF INFO call
 * the same field, by scanning one constant table. The forward lookups find a row by its exact
 * neutral key and take the wanted part of a cell; the reverse ones compare cells row by row and
 * give the key of the first match. An empty view means there is no such name, so callers test for
 * that instead of an error. Results are views of string literals, valid for the whole run, and no
 * state changes, so threads may call in any order.
 */
#include "engine/tags/TagMapping.h"

#include <array>

namespace kestrov {

namespace {

// The names are the MusicBrainz tagger's, exact case. Where a cell names a
// frame or atom of the field's own, the copy leaves it to TagLib's property
// map; the described ID3v2 frames ("TXXX:"), the free-form MP4 atoms
// ("----:"), the ASF attributes and the INFO ids are written by the copy
// itself, by these names.
constexpr std::array kFields = {
    TagField{"Title", "TITLE", "TIT2", "TITLE",
             "\xC2\xA9"
             "nam",
             "Title", "INAM"},
    TagField{"Artist (several)", "ARTIST", "TPE1", "ARTIST",
             "\xC2\xA9"
             "ART",
             "Author", "IART"},
    TagField{"Artists", "ARTISTS", "TXXX:Artists", "ARTISTS", "----:ARTISTS", "WM/ARTISTS", ""},
    TagField{"Album", "ALBUM", "TALB", "ALBUM",
             "\xC2\xA9"
             "alb",
             "WM/AlbumTitle", "IPRD"},
    TagField{"Album artist", "ALBUMARTIST", "TPE2", "ALBUMARTIST", "aART", "WM/AlbumArtist", ""},
    TagField{"Track number", "TRACKNUMBER", "TRCK (n/total)", "TRACKNUMBER", "trkn", "WM/TrackNumber", "ITRK"},
    TagField{"Track total", "TRACKTOTAL", "TRCK (n/total)", "TRACKTOTAL", "trkn", "TRACKTOTAL", ""},
    TagField{"Disc number", "DISCNUMBER", "TPOS (n/total)", "DISCNUMBER", "disk", "WM/PartOfSet (n/total)", ""},
    TagField{"Disc total", "DISCTOTAL", "TPOS (n/total)", "DISCTOTAL", "disk", "WM/PartOfSet (n/total)", ""},
    TagField{"Date", "DATE", "TDRC (2.3: TYER, TDAT)", "DATE",
             "\xC2\xA9"
             "day",
             "WM/Year", "ICRD"},
    TagField{"Original date", "ORIGINALDATE", "TDOR (2.3: TORY)", "ORIGINALDATE", "----:originaldate",
             "WM/OriginalReleaseTime", ""},
    TagField{"Original year", "ORIGINALYEAR", "TXXX:ORIGINALYEAR", "ORIGINALYEAR", "----:ORIGINALYEAR",
             "WM/OriginalReleaseYear", ""},
    TagField{"Genre", "GENRE", "TCON", "GENRE",
             "\xC2\xA9"
             "gen",
             "WM/Genre", "IGNR"},
    TagField{"Comment", "COMMENT", "COMM", "COMMENT",
             "\xC2\xA9"
             "cmt",
             "Description", "ICMT"},
    TagField{"Composer", "COMPOSER", "TCOM", "COMPOSER",
             "\xC2\xA9"
             "wrt",
             "WM/Composer", ""},
    TagField{"Lyrics", "LYRICS", "USLT", "LYRICS",
             "\xC2\xA9"
             "lyr",
             "WM/Lyrics", ""},
    TagField{"Compilation", "COMPILATION", "TCMP", "COMPILATION", "cpil", "WM/IsCompilation", ""},
    TagField{"BPM", "BPM", "TBPM", "BPM", "tmpo", "WM/BeatsPerMinute", ""},
    TagField{"Artist sort order", "ARTISTSORT", "TSOP", "ARTISTSORT", "soar", "WM/ArtistSortOrder", ""},
    TagField{"Album artist sort order", "ALBUMARTISTSORT", "TSO2", "ALBUMARTISTSORT", "soaa", "WM/AlbumArtistSortOrder",
             ""},
    TagField{"Album sort order", "ALBUMSORT", "TSOA", "ALBUMSORT", "soal", "WM/AlbumSortOrder", ""},
    TagField{"Title sort order", "TITLESORT", "TSOT", "TITLESORT", "sonm", "WM/TitleSortOrder", ""},
    TagField{"Composer sort order", "COMPOSERSORT", "TSOC", "COMPOSERSORT", "soco", "WM/ComposerSortOrder", ""},
    TagField{"Conductor", "CONDUCTOR", "TPE3", "CONDUCTOR", "----:CONDUCTOR", "WM/Conductor", ""},
    TagField{"Lyricist", "LYRICIST", "TEXT", "LYRICIST", "----:LYRICIST", "WM/Writer", ""},
    TagField{"Remixer", "REMIXER", "TPE4", "REMIXER", "----:REMIXER", "WM/ModifiedBy", ""},
    TagField{"Subtitle", "SUBTITLE", "TIT3", "SUBTITLE", "----:SUBTITLE", "WM/SubTitle", ""},
    TagField{"Disc subtitle", "DISCSUBTITLE", "TSST", "DISCSUBTITLE", "----:DISCSUBTITLE", "WM/SetSubTitle", ""},
    TagField{"Grouping", "GROUPING", "TIT1", "GROUPING",
             "\xC2\xA9"
             "grp",
             "WM/ContentGroupDescription", ""},
    TagField{"Mood", "MOOD", "TMOO", "MOOD", "----:MOOD", "WM/Mood", ""},
    TagField{"Media", "MEDIA", "TMED", "MEDIA", "----:MEDIA", "WM/Media", ""},
    TagField{"Language", "LANGUAGE", "TLAN", "LANGUAGE", "----:LANGUAGE", "WM/Language", ""},
    TagField{"Initial key", "INITIALKEY", "TKEY", "INITIALKEY", "----:initialkey", "WM/InitialKey", ""},
    TagField{"Encoded by", "ENCODEDBY", "TENC", "ENCODEDBY", "", "WM/EncodedBy", ""},
    TagField{"ISRC", "ISRC", "TSRC", "ISRC", "----:ISRC", "WM/ISRC", ""},
    TagField{"Label", "LABEL", "TPUB", "LABEL", "----:LABEL", "WM/Publisher", ""},
    TagField{"Barcode", "BARCODE", "TXXX:BARCODE", "BARCODE", "----:BARCODE", "WM/Barcode", ""},
    TagField{"Catalogue number", "CATALOGNUMBER", "TXXX:CATALOGNUMBER", "CATALOGNUMBER", "----:CATALOGNUMBER",
             "WM/CatalogNo", ""},
    TagField{"ASIN", "ASIN", "TXXX:ASIN", "ASIN", "----:ASIN", "ASIN", ""},
    TagField{"Script", "SCRIPT", "TXXX:SCRIPT", "SCRIPT", "----:SCRIPT", "WM/Script", ""},
    TagField{"License", "LICENSE", "TXXX:LICENSE", "LICENSE", "----:LICENSE", "LICENSE", ""},
    TagField{"Director", "DIRECTOR", "TXXX:DIRECTOR", "DIRECTOR",
             "\xC2\xA9"
             "dir",
             "WM/Director", ""},
    TagField{"Work", "WORK", "TXXX:WORK", "WORK",
             "\xC2\xA9"
             "wrk",
             "WM/Work", ""},
    TagField{"Writer", "WRITER", "TXXX:Writer", "WRITER", "----:WRITER", "WRITER", ""},
    TagField{"Original album", "ORIGINALALBUM", "TOAL", "ORIGINALALBUM", "----:ORIGINALALBUM", "WM/OriginalAlbumTitle",
             ""},
    TagField{"Original artist", "ORIGINALARTIST", "TOPE", "ORIGINALARTIST", "----:ORIGINALARTIST", "WM/OriginalArtist",
             ""},
    TagField{"Original file name", "ORIGINALFILENAME", "TOFN", "ORIGINALFILENAME", "----:ORIGINALFILENAME",
             "WM/OriginalFilename", ""},
    TagField{"Copyright", "COPYRIGHT", "TCOP", "COPYRIGHT", "cprt", "Copyright", "ICOP"},
    TagField{"Engineer", "ENGINEER", "TIPL engineer", "ENGINEER", "----:ENGINEER", "WM/Engineer", "IENG"},
    TagField{"Producer", "PRODUCER", "TIPL producer", "PRODUCER", "----:PRODUCER", "WM/Producer", ""},
    TagField{"Mix-DJ", "DJMIXER", "TIPL DJ-mix", "DJMIXER", "----:DJMIXER", "WM/DJMixer", ""},
    TagField{"Mixer", "MIXER", "TIPL mix", "MIXER", "----:MIXER", "WM/Mixer", ""},
    TagField{"Release country", "RELEASECOUNTRY", "TXXX:MusicBrainz Album Release Country", "RELEASECOUNTRY",
             "----:MusicBrainz Album Release Country", "MusicBrainz/Album Release Country", ""},
    TagField{"Release status", "RELEASESTATUS", "TXXX:MusicBrainz Album Status", "RELEASESTATUS",
             "----:MusicBrainz Album Status", "MusicBrainz/Album Status", ""},
    TagField{"Release type", "RELEASETYPE", "TXXX:MusicBrainz Album Type", "RELEASETYPE", "----:MusicBrainz Album Type",
             "MusicBrainz/Album Type", ""},
    TagField{"MusicBrainz recording id", "MUSICBRAINZ_TRACKID", "UFID http://musicbrainz.org", "MUSICBRAINZ_TRACKID",
             "----:MusicBrainz Track Id", "MusicBrainz/Track Id", ""},
    TagField{"MusicBrainz track id", "MUSICBRAINZ_RELEASETRACKID", "TXXX:MusicBrainz Release Track Id",
             "MUSICBRAINZ_RELEASETRACKID", "----:MusicBrainz Release Track Id", "MusicBrainz/Release Track Id", ""},
    TagField{"MusicBrainz album id", "MUSICBRAINZ_ALBUMID", "TXXX:MusicBrainz Album Id", "MUSICBRAINZ_ALBUMID",
             "----:MusicBrainz Album Id", "MusicBrainz/Album Id", ""},
    TagField{"MusicBrainz artist id", "MUSICBRAINZ_ARTISTID", "TXXX:MusicBrainz Artist Id", "MUSICBRAINZ_ARTISTID",
             "----:MusicBrainz Artist Id", "MusicBrainz/Artist Id", ""},
    TagField{"MusicBrainz album artist id", "MUSICBRAINZ_ALBUMARTISTID", "TXXX:MusicBrainz Album Artist Id",
             "MUSICBRAINZ_ALBUMARTISTID", "----:MusicBrainz Album Artist Id", "MusicBrainz/Album Artist Id", ""},
    TagField{"MusicBrainz release group id", "MUSICBRAINZ_RELEASEGROUPID", "TXXX:MusicBrainz Release Group Id",
             "MUSICBRAINZ_RELEASEGROUPID", "----:MusicBrainz Release Group Id", "MusicBrainz/Release Group Id", ""},
    TagField{"MusicBrainz work id", "MUSICBRAINZ_WORKID", "TXXX:MusicBrainz Work Id", "MUSICBRAINZ_WORKID",
             "----:MusicBrainz Work Id", "MusicBrainz/Work Id", ""},
    TagField{"MusicBrainz composer id", "MUSICBRAINZ_COMPOSERID", "TXXX:MusicBrainz Composer Id",
             "MUSICBRAINZ_COMPOSERID", "----:MusicBrainz Composer Id", "MusicBrainz/Composer Id", ""},
    TagField{"MusicBrainz disc id", "MUSICBRAINZ_DISCID", "TXXX:MusicBrainz Disc Id", "MUSICBRAINZ_DISCID",
             "----:MusicBrainz Disc Id", "MusicBrainz/Disc Id", ""},
    TagField{"MusicBrainz original artist id", "MUSICBRAINZ_ORIGINALARTISTID", "TXXX:MusicBrainz Original Artist Id",
             "MUSICBRAINZ_ORIGINALARTISTID", "----:MusicBrainz Original Artist Id", "MusicBrainz/Original Artist Id",
             ""},
    TagField{"MusicBrainz original album id", "MUSICBRAINZ_ORIGINALALBUMID", "TXXX:MusicBrainz Original Album Id",
             "MUSICBRAINZ_ORIGINALALBUMID", "----:MusicBrainz Original Album Id", "MusicBrainz/Original Album Id", ""},
    TagField{"MusicBrainz TRM id", "MUSICBRAINZ_TRMID", "TXXX:MusicBrainz TRM Id", "MUSICBRAINZ_TRMID",
             "----:MusicBrainz TRM Id", "MusicBrainz/TRM Id", ""},
    TagField{"AcoustID", "ACOUSTID_ID", "TXXX:Acoustid Id", "ACOUSTID_ID", "----:Acoustid Id", "Acoustid/Id", ""},
    TagField{"AcoustID fingerprint", "ACOUSTID_FINGERPRINT", "TXXX:Acoustid Fingerprint", "ACOUSTID_FINGERPRINT",
             "----:Acoustid Fingerprint", "Acoustid/Fingerprint", ""},
    TagField{"MusicIP PUID", "MUSICIP_PUID", "TXXX:MusicIP PUID", "MUSICIP_PUID", "----:MusicIP PUID", "MusicIP/PUID",
             ""},
    TagField{"ReplayGain track gain", "REPLAYGAIN_TRACK_GAIN", "TXXX:REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_GAIN",
             "----:REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_GAIN", ""},
    TagField{"ReplayGain track peak", "REPLAYGAIN_TRACK_PEAK", "TXXX:REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_TRACK_PEAK",
             "----:REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_TRACK_PEAK", ""},
    TagField{"ReplayGain album gain", "REPLAYGAIN_ALBUM_GAIN", "TXXX:REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_GAIN",
             "----:REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_GAIN", ""},
    TagField{"ReplayGain album peak", "REPLAYGAIN_ALBUM_PEAK", "TXXX:REPLAYGAIN_ALBUM_PEAK", "REPLAYGAIN_ALBUM_PEAK",
             "----:REPLAYGAIN_ALBUM_PEAK", "REPLAYGAIN_ALBUM_PEAK", ""},
    TagField{"ReplayGain reference loudness", "REPLAYGAIN_REFERENCE_LOUDNESS", "TXXX:REPLAYGAIN_REFERENCE_LOUDNESS",
             "REPLAYGAIN_REFERENCE_LOUDNESS", "----:REPLAYGAIN_REFERENCE_LOUDNESS", "REPLAYGAIN_REFERENCE_LOUDNESS",
             ""},
    TagField{"Any other text field", "(its own name)", "its frame, else TXXX:Name", "NAME", "----:Name", "Name", ""},
};

}  // namespace

// The span covers the constant array itself, without a copy. A caller that walks it also meets the
// last row, whose key "(its own name)" stands for the remaining fields and is no real property
// name, and cells that carry a note, such as "TRCK (n/total)".
std::span<const TagField> TagFields() {
    return kFields;
}

namespace {

// Equality without regard to ASCII case, so "musicbrainz album id" matches "MusicBrainz Album Id".
// Other bytes, UTF-8 sequences among them, must match exactly, and the locale plays no part.
bool SameNoCase(std::string_view a, std::string_view b) {
    // Equal lengths are settled first, since the loop indexes b by the length of a. Two empty
    // views compare equal, which is why the lookups by description and free-form name test for an
    // empty cell beforehand.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // 'T' is 'A' + 19 and becomes 'a' + 19, 't'. The range test also holds for negative char
        // values, which std::tolower does not accept without a cast.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Finds a row by its neutral name in exact case: "ALBUM" hits, "Album" gives null. The pointer
// leads into the constant table, so it needs no release. Callers must check for null, as a source
// may hold fields the table does not list.
const TagField* FieldOf(std::string_view key) {
    for (const TagField& field : kFields)
        if (field.key == key) return &field;
    return nullptr;
}

// The part after prefix of a cell, or empty when the cell is of another kind.
std::string_view After(std::string_view cell, std::string_view prefix) {
    // The result still points into the cell. "TXXX:Artists" with "TXXX:" gives "Artists", while
    // "TPE1" and "TIPL mix" give nothing. The prefix has to stand at the very start, so the last
    // row's ID3v2 cell, which mentions it further in, yields nothing either.
    return cell.starts_with(prefix) ? cell.substr(prefix.size()) : std::string_view();
}

// Both prefixes must match the spelling of the table's cells letter for letter: a cell written
// with another one would count as a frame or atom of the field's own and drop out of the lookups
// below.
constexpr std::string_view kDescribed = "TXXX:";
constexpr std::string_view kFreeForm = "----:";

}  // namespace

// Two cases share the empty answer: a key the table lacks and a row without an INFO id. "GENRE"
// gives "IGNR", "COMPOSER" gives an empty view.
std::string_view InfoIdOf(std::string_view key) {
    const TagField* field = FieldOf(key);
    return field ? field->info : std::string_view();
}

// Ids are compared in exact case, unlike the names of the other containers: "IPRD" gives "ALBUM",
// "iprd" nothing. No id stands in two rows, so the order of the rows does not decide the answer.
std::string_view KeyOfInfoId(std::string_view id) {
    // Most rows have an empty INFO cell. Without the first test an empty id would match the
    // earliest of them and come back as "ARTISTS".
    for (const TagField& field : kFields)
        if (!field.info.empty() && field.info == id) return field.key;
    return {};
}

// "ALBUM" gives "WM/AlbumTitle". "DISCNUMBER" and "DISCTOTAL" give an empty view although they are
// in the table, because both share one attribute that holds number and total together; a caller
// cannot take empty to mean an unknown key.
std::string_view AsfNameOf(std::string_view key) {
    // The row may be null; the test of the pointer comes first in the condition below and shields
    // the two after it.
    const TagField* field = FieldOf(key);
    // A cell that describes ("WM/PartOfSet (n/total)") names no attribute of its own.
    const bool named = field && field->key.front() != '(' && field->asf.find(" (") == std::string_view::npos;
    return named ? field->asf : std::string_view();
}

// Case is ignored, so "wm/albumtitle" gives "ALBUM". A plain "WM/PartOfSet" finds no row, because
// the disc cells carry their note, and comes back empty.
std::string_view KeyOfAsfName(std::string_view name) {
    // The last row's ASF cell is the placeholder "Name"; the test for '(' keeps a real attribute
    // called "Name" from turning into "(its own name)". front() needs a key that is not empty, so
    // a new row must have one.
    for (const TagField& field : kFields)
        if (SameNoCase(field.asf, name) && field.key.front() != '(') return field.key;
    return {};
}

// The description can differ from the key: "RELEASETYPE" gives "MusicBrainz Album Type". "TITLE"
// gives an empty view, its cell being the plain frame TIT2, and so does a key the table lacks.
std::string_view Id3DescriptionOf(std::string_view key) {
    const TagField* field = FieldOf(key);
    return field ? After(field->id3v2, kDescribed) : std::string_view();
}

// Turns a description back into the table's own spelling of the key, whatever case the source
// used: "acoustid id" gives "ACOUSTID_ID". No description stands in two rows.
std::string_view KeyOfId3Description(std::string_view description) {
    for (const TagField& field : kFields) {
        const std::string_view own = After(field.id3v2, kDescribed);
        // Cells of other kinds come out empty and must be skipped, for an empty description would
        // otherwise equal the first of them and be taken for "TITLE".
        if (!own.empty() && SameNoCase(own, description)) return field.key;
    }
    return {};
}

// The name keeps the cell's spelling: "INITIALKEY" gives "initialkey" in lower case. "COMPILATION"
// gives an empty view because it has the atom cpil, and so does "ENCODEDBY", which has no atom at
// all; Mp4Carries tells these two apart.
std::string_view Mp4FreeFormOf(std::string_view key) {
    const TagField* field = FieldOf(key);
    return field ? After(field->mp4, kFreeForm) : std::string_view();
}

// A key missing from the table counts as carried, so a custom field is not ruled out for being
// unknown. Within the table an empty MP4 cell is the mark for leaving a field out, and "ENCODEDBY"
// is the one row that has it.
bool Mp4Carries(std::string_view key) {
    const TagField* field = FieldOf(key);
    return !field || !field->mp4.empty();
}

// Takes the bare name, without the prefix, in any case: "musicbrainz track id" gives
// "MUSICBRAINZ_TRACKID", the key the table labels as the recording id, while "MusicBrainz Release
// Track Id" leads to a key of its own.
std::string_view KeyOfMp4FreeForm(std::string_view name) {
    for (const TagField& field : kFields) {
        const std::string_view own = After(field.mp4, kFreeForm);
        // Fields with an atom of their own give an empty name here; the first test keeps a
        // nameless atom from matching the "TITLE" row.
        if (!own.empty() && SameNoCase(own, name)) return field.key;
    }
    return {};
}

}  // namespace kestrov
