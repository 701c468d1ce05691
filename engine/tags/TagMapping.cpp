#include "engine/tags/TagMapping.h"

#include <array>

namespace kestrov {

namespace {

// Where a cell names what TagLib does with the neutral name, the copy leaves
// the field to TagLib's property map; the INFO ids, the ASF names TagLib has
// no mapping for and the free-form MP4 atoms are written by the copy itself.
constexpr std::array kFields = {
    TagField{"Title", "TITLE", "TIT2", "TITLE", "\xC2\xA9nam", "Title", "INAM"},
    TagField{"Artist (several)", "ARTIST", "TPE1", "ARTIST",
             "\xC2\xA9"
             "ART",
             "Author", "IART"},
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
             "WM/OriginalReleaseYear", ""},
    TagField{"Genre", "GENRE", "TCON", "GENRE", "\xC2\xA9gen", "WM/Genre", "IGNR"},
    TagField{"Comment", "COMMENT", "COMM", "COMMENT",
             "\xC2\xA9"
             "cmt",
             "Description", "ICMT"},
    TagField{"Composer", "COMPOSER", "TCOM", "COMPOSER", "\xC2\xA9wrt", "WM/Composer", ""},
    TagField{"Lyrics", "LYRICS", "USLT", "LYRICS", "\xC2\xA9lyr", "WM/Lyrics", ""},
    TagField{"Compilation", "COMPILATION", "TCMP", "COMPILATION", "cpil", "WM/IsCompilation", ""},
    TagField{"BPM", "BPM", "TBPM", "BPM", "tmpo", "WM/BeatsPerMinute", ""},
    TagField{"ISRC", "ISRC", "TSRC", "ISRC", "----:ISRC", "WM/ISRC", ""},
    TagField{"Label", "LABEL", "TPUB", "LABEL", "----:LABEL", "WM/Publisher", ""},
    TagField{"Copyright", "COPYRIGHT", "TCOP", "COPYRIGHT", "cprt", "Copyright", "ICOP"},
    TagField{"MusicBrainz track id", "MUSICBRAINZ_TRACKID", "UFID http://musicbrainz.org", "MUSICBRAINZ_TRACKID",
             "----:MusicBrainz Track Id", "MusicBrainz/Track Id", ""},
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
    TagField{"ReplayGain track gain", "REPLAYGAIN_TRACK_GAIN", "TXXX:REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_GAIN",
             "----:REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_GAIN", ""},
    TagField{"ReplayGain track peak", "REPLAYGAIN_TRACK_PEAK", "TXXX:REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_TRACK_PEAK",
             "----:REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_TRACK_PEAK", ""},
    TagField{"ReplayGain album gain", "REPLAYGAIN_ALBUM_GAIN", "TXXX:REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_GAIN",
             "----:REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_GAIN", ""},
    TagField{"ReplayGain album peak", "REPLAYGAIN_ALBUM_PEAK", "TXXX:REPLAYGAIN_ALBUM_PEAK", "REPLAYGAIN_ALBUM_PEAK",
             "----:REPLAYGAIN_ALBUM_PEAK", "REPLAYGAIN_ALBUM_PEAK", ""},
    TagField{"Any other text field", "(its own name)", "its frame, else TXXX:NAME", "NAME", "----:NAME", "NAME", ""},
};

}  // namespace

std::span<const TagField> TagFields() {
    return kFields;
}

std::string_view InfoIdOf(std::string_view key) {
    for (const TagField& field : kFields)
        if (field.key == key) return field.info;
    return {};
}

std::string_view AsfNameOf(std::string_view key) {
    for (const TagField& field : kFields)
        if (field.key == key) return field.asf;
    return key;
}

std::string_view KeyOfAsfName(std::string_view name) {
    for (const TagField& field : kFields)
        if (field.asf == name && field.key.front() != '(') return field.key;
    return {};
}

}  // namespace kestrov
