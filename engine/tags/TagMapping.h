// The one table of tag fields: the neutral name every source is read into
// and what each container calls it. TagLib's own property names are the
// neutral names; the table gives each container's name as taggers write it
// (TagLib's map upper-cases or renames several) and the totals that some
// containers keep beside the number and others inside it.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace kestrov {

struct TagField {
    std::string_view label;   // as docs/tags.md names it
    std::string_view key;     // the neutral (property) name
    std::string_view id3v2;   // frame, "TXXX:NAME" for a described text frame
    std::string_view vorbis;  // Vorbis comment name (FLAC, Ogg Vorbis, Opus)
    std::string_view mp4;     // atom, "----:NAME" for a free-form iTunes atom
    std::string_view asf;     // attribute name
    std::string_view info;    // RIFF INFO id; empty: not in INFO
};

// Every field the copy maps by name; any other text field is carried under
// its own name where the target can hold free names.
std::span<const TagField> TagFields();

// The INFO id of a neutral name, or empty; and back.
std::string_view InfoIdOf(std::string_view key);
std::string_view KeyOfInfoId(std::string_view id);
// The ASF attribute of a neutral name in the table, or empty.
std::string_view AsfNameOf(std::string_view key);
// The description of the ID3v2 "TXXX" frame of a neutral name, or empty
// where the field has a frame of its own.
std::string_view Id3DescriptionOf(std::string_view key);
// The name after "----:com.apple.iTunes:" of a neutral name's free-form MP4
// atom, or empty where the field has an atom of its own.
std::string_view Mp4FreeFormOf(std::string_view key);
// False for the fields MP4 leaves out (the encoding tool describes the file).
bool Mp4Carries(std::string_view key);
// The neutral name of a source's ASF attribute, TXXX description or free-form
// atom name, in any case, or empty when the table does not have it.
std::string_view KeyOfAsfName(std::string_view name);
std::string_view KeyOfId3Description(std::string_view description);
std::string_view KeyOfMp4FreeForm(std::string_view name);

// The neutral names of the counts that go with the number fields.
inline constexpr std::string_view kTrackNumber = "TRACKNUMBER";
inline constexpr std::string_view kTrackTotal = "TRACKTOTAL";
inline constexpr std::string_view kDiscNumber = "DISCNUMBER";
inline constexpr std::string_view kDiscTotal = "DISCTOTAL";

}  // namespace kestrov
