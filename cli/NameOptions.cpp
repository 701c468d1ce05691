/*
 * Parses the two options that decide output names into a NameOptions, and holds their help text.
 * Reading a value or refusing one is left to the caller's value and flag functions, which also
 * supply the message when they fail.
 */
#include "cli/NameOptions.h"

#include "app/batch/Translation.h"

namespace kestrov {

// The help template continues with --wave-format right behind this block, so the final line break
// must stay.
const char* const kNameUsage = KESTROV_TRANSLATE_NOOP(
    "Usage", R"(      --name PATTERN     name each file from its source's tags, below DIR (or below
                         its source's folder), as in
                         "{albumartist|artist}/{album}/{track:02} - {title}"; fields:
                         title, artist, album, albumartist, track, tracktotal, disc,
                         disctotal, date, year, originaldate, genre, composer,
                         conductor, label, folder (the source's folders below SOURCE),
                         stem (its name), ext; {a|b}: the first that is not empty,
                         {a|"text"}: text instead, :02 pads a number; a missing field
                         goes with the spaces and hyphens around it; the extension is
                         always the target's
      --safe-names       names a FAT or NTFS stick takes: no : * ? " < > | \ (each
                         becomes _), no control characters, no trailing dot or space,
                         no device names (CON becomes CON_), at most 255 bytes
)");

OptionMatch ParseNameOption(const std::string& arg, const std::function<bool(std::string&)>& value,
                            const std::function<bool(bool&)>& flag, NameOptions& names, std::string& error) {
    if (arg == "--safe-names") return flag(names.safeNames) ? OptionMatch::kTaken : OptionMatch::kBad;
    if (arg != "--name") return OptionMatch::kNotMine;
    std::string text;
    if (!value(text)) return OptionMatch::kBad;
    // Parsed into a new object, so names.pattern keeps its earlier value when the text is bad.
    // From the assignment on it is shared as const; a second --name replaces the pointer, not the
    // pattern.
    auto pattern = std::make_shared<NamePattern>();
    if (!pattern->Parse(text, error)) return OptionMatch::kBad;
    names.pattern = std::move(pattern);
    return OptionMatch::kTaken;
}

}  // namespace kestrov
