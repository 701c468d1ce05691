/*
 * Turns a name pattern and a source's values into a path below the destination folder. Parse
 * splits the pattern into an ordered list of literals and places; Expand, which needs a successful
 * Parse, fills the places and joins it all into one string with slashes between components.
 * RelativeDestination then finishes that string component by component, using the mark Expand
 * leaves for a place without a value. Tag values are cleaned before they are joined, so a tag
 * cannot add a folder. SafeRelativePath does the finishing for names built without a pattern.
 */
#include "app/batch/NamePattern.h"

#include <array>
#include <cctype>

#include "app/batch/SafeNames.h"
#include "app/batch/Translation.h"

namespace kestrov {

namespace {

// A place's field names, with the neutral tag name each stands for; the
// source's own fields have none.
struct FieldName {
    std::string_view name;
    std::string_view key;
};

constexpr std::string_view kFolder = "folder";
constexpr std::string_view kStem = "stem";
constexpr std::string_view kExtension = "ext";
constexpr std::string_view kYear = "year";

// The names must be lower case, since FindField lowers only the text it is given. The array size
// must match the rows: with a row too few, an entry with an empty name would be left at the end.
constexpr std::array<FieldName, 18> kFieldNames = {{
    {"title", "TITLE"},
    {"artist", "ARTIST"},
    {"album", "ALBUM"},
    {"albumartist", "ALBUMARTIST"},
    {"track", "TRACKNUMBER"},
    {"tracktotal", "TRACKTOTAL"},
    {"disc", "DISCNUMBER"},
    {"disctotal", "DISCTOTAL"},
    {"date", "DATE"},
    {kYear, "DATE"},
    {"originaldate", "ORIGINALDATE"},
    {"genre", "GENRE"},
    {"composer", "COMPOSER"},
    {"conductor", "CONDUCTOR"},
    {"label", "LABEL"},
    {kFolder, ""},
    {kStem, ""},
    {kExtension, ""},
}};

const FieldName* FindField(std::string_view name) {
    for (const FieldName& field : kFieldNames) {
        if (field.name.size() != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(name[i])) == field.name[i];
        if (same) return &field;
    }
    return nullptr;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// A value as one component's text: no "/" to split it, a control character
// (a tab, the line break of a two-line title) a space, NUL left out.
std::string CleanValue(std::string_view value, bool keepFolders) {
    std::string clean;
    clean.reserve(value.size());
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0) continue;
        // This also turns a \x01 in a value into a space, so that it cannot pass for kEmptyPlace.
        // Bytes from 0x80 up are kept, which leaves UTF-8 text whole.
        if (byte < 0x20 || byte == 0x7F) {
            clean += ' ';
        } else {
            clean += c == '/' && !keepFolders ? '_' : c;
        }
    }
    return std::string(Trimmed(clean));
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "3" and "3/12" padded to width digits; any other text as it is.
std::string Padded(const std::string& value, int width) {
    std::size_t digits = 0;
    while (digits < value.size() && IsDigit(value[digits])) ++digits;
    // "3rd" comes back unchanged because its digits are followed by something other than a slash.
    // Without a width "3/12" does too.
    if (width <= 0 || digits == 0 || (digits < value.size() && value[digits] != '/')) return value;
    // Leading zeros go before padding, so "007" at width 2 becomes "7" and then "07". The last
    // digit stays, so "0" gives "00", and a number longer than the width is not cut.
    std::string number = value.substr(0, digits);
    while (number.size() > 1 && number.front() == '0') number.erase(0, 1);
    if (number.size() < static_cast<std::size_t>(width)) number.insert(0, width - number.size(), '0');
    return number;
}

// A field's value, padded to width where it is a number ("3/12" too).
std::string FieldValue(const FieldName& field, const NameFields& fields, int width) {
    if (field.name == kFolder) return CleanValue(fields.folder, true);
    if (field.name == kStem) return CleanValue(Padded(fields.stem, width), false);
    if (field.name == kExtension) return CleanValue(fields.extension, false);
    // The first tag with the field's key decides, even when its cleaned value is empty.
    for (const auto& [key, value] : fields.tags) {
        if (key != field.key) continue;
        // Padding comes before cleaning, because it looks for the slash of "3/12" that cleaning
        // turns into "_".
        std::string clean = CleanValue(Padded(std::string(Trimmed(value)), width), false);
        // The year of a full date ("2001-05-02").
        if (field.name == kYear && clean.size() >= 4 && IsDigit(clean[0]) && IsDigit(clean[1]) && IsDigit(clean[2]) &&
            IsDigit(clean[3]))
            clean.resize(4);
        return clean;
    }
    return {};
}

// A component the pattern gives, as it goes into the path; empty to leave it out.
// Where a place was left empty the separators it stood between go too:
// "{track:02} - {title}" without a track is the title alone.
std::string FinishedComponent(std::string_view expanded, std::size_t most, bool safeNames) {
    std::string text;
    bool emptyPlace = false;
    for (const char c : expanded) {
        if (c == NamePattern::kEmptyPlace) {
            emptyPlace = true;
        } else {
            text += c;
        }
    }
    std::string_view component = text;
    constexpr std::string_view kSeparators = " -_";
    // Separators are trimmed only at the ends, and only after an empty place, so a "_" the pattern
    // itself starts with is otherwise kept. An empty place in the middle leaves the separators on
    // both sides of it.
    if (emptyPlace) {
        while (!component.empty() && kSeparators.find(component.front()) != std::string_view::npos)
            component.remove_prefix(1);
        while (!component.empty() && kSeparators.find(component.back()) != std::string_view::npos)
            component.remove_suffix(1);
    }
    component = Trimmed(component);
    // Tested on the trimmed text, since a tag value may itself be ".." and would lead out of the
    // destination folder.
    if (component == "." || component == "..") return {};
    if (safeNames) return SafeComponent(component, most);
    // Trimmed once more because the cut may leave a space at the end.
    return std::string(Trimmed(CutAtCharacter(component, most)));
}

// With ".flac", 5 of the 255 bytes go to the extension and 250 remain for the name. The fallback
// of 1 keeps the unsigned subtraction from wrapping round.
std::size_t MostNameBytes(const std::string& extension) {
    return extension.size() < kMostComponentBytes ? kMostComponentBytes - extension.size() : 1;
}

}  // namespace

std::string NamePattern::FieldNames() {
    std::string text;
    for (const FieldName& field : kFieldNames) {
        if (!text.empty()) text += ", ";
        text += field.name;
    }
    return text;
}

// Reads the pattern in one pass and replaces whatever an earlier call stored. After a failure
// pieces_ may hold the part read so far, so the result is usable only when this returns true.
bool NamePattern::Parse(std::string_view text, std::string& problem) {
    pieces_.clear();
    readsTags_ = false;
    const std::string quoted = "'" + std::string(text) + "'";
    if (Trimmed(text).empty()) {
        problem = Translate("NamePattern", "empty name pattern");
        return false;
    }
    Piece literal;
    auto closeLiteral = [&] {
        if (!literal.text.empty()) pieces_.push_back(std::move(literal));
        // Assigned afresh because a moved-from string has no specified content.
        literal = Piece();
    };
    // The pattern's own folders: a "." or ".." of its own would leave the destination or say nothing.
    std::string ownComponent;
    // A component with a place is not judged here, as its text is known only once the place is
    // filled; FinishedComponent drops it then if it comes out as "." or "..".
    bool componentHasPlace = false;
    auto endComponent = [&] {
        if (!componentHasPlace && (Trimmed(ownComponent) == "." || Trimmed(ownComponent) == "..")) {
            problem = FillArguments(Translate("NamePattern", "the folder '%1' in the name pattern %2 is not allowed"),
                                    {ownComponent, quoted});
            return false;
        }
        ownComponent.clear();
        componentHasPlace = false;
        return true;
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        // Doubled braces are tested before single ones: "{{{title}}}" is a literal "{", the place
        // {title} and a literal "}".
        if ((c == '{' || c == '}') && at + 1 < text.size() && text[at + 1] == c) {
            literal.text += c;
            ownComponent += c;
            ++at;
            continue;
        }
        if (c == '}') {
            problem = FillArguments(Translate("NamePattern", "a '}' without its '{' in the name pattern %1"), {quoted});
            return false;
        }
        if (c != '{') {
            // Control characters in the pattern are dropped, which also keeps a literal from
            // holding kEmptyPlace.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) continue;
            if (c == '/' && !endComponent()) return false;
            literal.text += c;
            if (c != '/') ownComponent += c;
            continue;
        }
        // The first "}" ends the place, even inside a quoted text.
        const std::size_t close = text.find('}', at + 1);
        if (close == std::string_view::npos) {
            problem = FillArguments(Translate("NamePattern", "a '{' without its '}' in the name pattern %1"), {quoted});
            return false;
        }
        std::string_view inside = text.substr(at + 1, close - at - 1);
        Piece place;
        // Only the last colon can start a width, and only with no quote after it, so the colon in
        // {album|"Vol: 1"} stays part of the text.
        if (const std::size_t colon = inside.rfind(':');
            colon != std::string_view::npos && inside.find('"', colon) == std::string_view::npos) {
            const std::string_view width = inside.substr(colon + 1);
            // One or two digits other than zero, so a width lies between 1 and 99 and std::stoi
            // below cannot fail.
            if (width.empty() || width.size() > 2 || !IsDigit(width[0]) || (width.size() == 2 && !IsDigit(width[1])) ||
                (width == "0" || width == "00")) {
                problem = FillArguments(Translate("NamePattern",
                                                  "invalid width ':%1' in the name pattern %2 (digits "
                                                  "to pad a number to, as in {track:02})"),
                                        {width, quoted});
                return false;
            }
            place.width = std::stoi(std::string(width));
            inside = inside.substr(0, colon);
        }
        for (std::size_t start = 0;;) {
            const std::size_t bar = inside.find('|', start);
            const std::string_view name =
                Trimmed(inside.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
            Alternative alternative;
            // The size test keeps a single quote mark from counting as both the opening and the
            // closing one. Spaces inside the quotes are kept here.
            if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
                alternative.literal = true;
                alternative.text = name.substr(1, name.size() - 2);
            } else if (name.empty()) {
                problem = FillArguments(Translate("NamePattern", "an empty field in the name pattern %1"), {quoted});
                return false;
            } else if (const FieldName* field = FindField(name)) {
                // The table's own spelling is stored, so the lookup in Expand finds the field
                // again and its result can be dereferenced unchecked.
                alternative.text = field->name;
                if (!field->key.empty()) readsTags_ = true;
            } else {
                problem = FillArguments(Translate("NamePattern", "unknown field '%1' in the name pattern %2 (%3)"),
                                        {name, quoted, FieldNames()});
                return false;
            }
            place.alternatives.push_back(std::move(alternative));
            if (bar == std::string_view::npos) break;
            start = bar + 1;
        }
        // The text before the place has to be stored first, or the pieces would be out of order.
        closeLiteral();
        pieces_.push_back(std::move(place));
        componentHasPlace = true;
        at = close;
    }
    // The last component has no slash after it to trigger this check.
    if (!endComponent()) return false;
    closeLiteral();
    return true;
}

std::string NamePattern::Expand(const NameFields& fields) const {
    std::string path;
    for (const Piece& piece : pieces_) {
        // A piece without alternatives is a literal; Parse refuses an empty field, so a place has
        // at least one.
        if (piece.alternatives.empty()) {
            path += piece.text;
            continue;
        }
        std::string value;
        for (const Alternative& alternative : piece.alternatives) {
            // A quoted text is cleaned like a value, so "AC/DC" in a pattern becomes "AC_DC" and
            // starts no folder.
            value = alternative.literal ? CleanValue(alternative.text, false)
                                        : FieldValue(*FindField(alternative.text), fields, piece.width);
            if (!value.empty()) break;
        }
        path += value.empty() ? std::string(1, kEmptyPlace) : value;
    }
    return path;
}

std::string RelativeDestination(const NamePattern& pattern, const NameFields& fields, const std::string& extension,
                                bool safeNames) {
    const std::string expanded = pattern.Expand(fields);
    const std::size_t lastSlash = expanded.rfind('/');
    std::string relative;
    if (lastSlash != std::string::npos) {
        // For "a//b" the last slash is at 2: the loop takes "a", drops the empty component, and
        // stops at 3, leaving "b" as the name.
        for (std::size_t start = 0; start <= lastSlash;) {
            const std::size_t slash = expanded.find('/', start);
            const std::string folder = FinishedComponent(std::string_view(expanded).substr(start, slash - start),
                                                         kMostComponentBytes, safeNames);
            if (!folder.empty()) relative += folder + "/";
            start = slash + 1;
        }
    }
    const std::string_view nameText =
        lastSlash == std::string::npos ? std::string_view(expanded) : std::string_view(expanded).substr(lastSlash + 1);
    std::string name = FinishedComponent(nameText, MostNameBytes(extension), safeNames);
    // A title of ".", for example, comes out empty and the source's stem takes its place; a stem
    // that fails as well gives "_", since a file needs some name.
    if (name.empty()) name = FinishedComponent(fields.stem, MostNameBytes(extension), safeNames);
    if (name.empty()) name = "_";
    return relative + name;
}

// Each slash ends a folder and the text after the last one is the name, which alone must leave
// room for the extension. A folder that comes out empty is left out, an empty name becomes "_".
std::string SafeRelativePath(const std::string& relativePath, const std::string& extension) {
    std::string safe;
    for (std::size_t start = 0;;) {
        const std::size_t slash = relativePath.find('/', start);
        if (slash == std::string::npos) {
            std::string name = SafeComponent(std::string_view(relativePath).substr(start), MostNameBytes(extension));
            return safe + (name.empty() ? "_" : name);
        }
        const std::string folder = SafeComponent(std::string_view(relativePath).substr(start, slash - start));
        if (!folder.empty()) safe += folder + "/";
        start = slash + 1;
    }
}

}  // namespace kestrov
