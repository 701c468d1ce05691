// A pattern that names a converted file from its source's tags:
// "{albumartist|artist}/{album}/{track:02} - {title}". Text outside braces is
// taken as it is, "/" starts a folder, "{{" and "}}" are braces. A place
// names a field, or several separated by "|" of which the first that is not
// empty counts; a quoted alternative ("Unknown Album") is text of its own.
// ":02" after the fields pads a number ("3", "3/12") to two digits.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/tags/TagCopy.h"

namespace kestrov {

// What a pattern's places are filled from.
struct NameFields {
    TagFieldValues tags;    // by neutral name, as ReadSourceFields gives them
    std::string folder;     // the source's folders below the argument that brought it in ("a/b"), or empty
    std::string stem;       // the source's name without its extension
    std::string extension;  // the source's extension without its dot
};

class NamePattern {
public:
    // False, with problem naming what is wrong, for a pattern that is empty,
    // holds a "{" without its "}" (or the other way round), an empty or
    // unknown field, a bad width, or a "." or ".." folder of its own.
    bool Parse(std::string_view text, std::string& problem);

    // Whether any place names a tag field: a pattern of the source's name and
    // folders alone reads no tags.
    bool ReadsTags() const { return readsTags_; }

    // The relative path, "/" between its components, none of which a value
    // splits: a value's "/" becomes "_", its control characters spaces (NUL
    // left out) and its leading and trailing spaces trimmed. A place left empty leaves
    // kEmptyPlace. Components may still be empty, "." or ".."; RelativeDestination
    // makes a path of them.
    static constexpr char kEmptyPlace = '\x01';
    std::string Expand(const NameFields& fields) const;

    // The field names a place may hold, for the help and the messages.
    static std::string FieldNames();

private:
    struct Alternative {
        bool literal = false;
        std::string text;  // the literal, or the field's name
    };
    struct Piece {
        std::string text;                       // literal text when alternatives is empty
        std::vector<Alternative> alternatives;  // a place
        int width = 0;                          // digits a number is padded to
    };

    std::vector<Piece> pieces_;
    bool readsTags_ = false;
};

// The path below the destination folder that a pattern gives: the components
// of pattern.Expand(fields) with the empty ones, "." and ".." left out, each
// cut to 255 bytes (the file name with extension, the target's, counted in),
// made safe with safeNames; a file name left empty is the source's name.
std::string RelativeDestination(const NamePattern& pattern, const NameFields& fields, const std::string& extension,
                                bool safeNames);

// The same for a name without a pattern ("a/b/song" with its kept folders):
// each component made safe and cut; unchanged without safeNames.
std::string SafeRelativePath(const std::string& relativePath, const std::string& extension);

}  // namespace kestrov
