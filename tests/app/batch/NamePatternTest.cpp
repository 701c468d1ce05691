// The name pattern's parser, its expansion and the safe names, below the
// command line: the cases a run through the program does not reach easily.
#include "app/batch/NamePattern.h"

#include <string>

#include <gtest/gtest.h>

#include "app/batch/SafeNames.h"

namespace kestrov {
namespace {

// A single brace is an error here, while a doubled one stands for itself in the expansion test.
// Width 0 and three digits are refused, and a dot folder is caught even with spaces around it.
TEST(NamePattern, ParseProblems) {
    const struct {
        const char* pattern;
        const char* problem;  // the start of the line
    } cases[] = {
        {"", "empty name pattern"},
        {"   ", "empty name pattern"},
        {"{title", "a '{' without its '}'"},
        {"x/{album}/{title", "a '{' without its '}'"},
        {"title}", "a '}' without its '{'"},
        {"{}", "an empty field"},
        {"{artist||title}", "an empty field"},
        {"{Titel}", "unknown field 'Titel'"},
        {"{track:}", "invalid width ':'"},
        {"{track:0}", "invalid width ':0'"},
        {"{track:123}", "invalid width ':123'"},
        {"./{title}", "the folder '.'"},
        {"{album}/ .. /{title}", "the folder ' .. '"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        NamePattern pattern;
        std::string problem;
        EXPECT_FALSE(pattern.Parse(c.pattern, problem));
        EXPECT_TRUE(problem.starts_with(c.problem)) << problem;
    }
}

// A parse failure is recorded but does not stop the helper. The expected names below have no
// ".mp3", so the extension passed here does not show up in the result.
std::string Named(const char* text, const NameFields& fields, bool safe = false) {
    NamePattern pattern;
    std::string problem;
    EXPECT_TRUE(pattern.Parse(text, problem)) << problem;
    return RelativeDestination(pattern, fields, ".mp3", safe);
}

TEST(NamePattern, Expansion) {
    NameFields fields;
    // GENRE holds only spaces and counts as empty, so {genre|artist} falls through to the artist.
    // A width applies to the leading number: "2/3" with width 1 gives 2, and 7 with 03 gives 007,
    // while "Song" with 02 stays as it is.
    fields.tags = {{"TITLE", "Song"},     {"ARTIST", "A, B"},     {"TRACKNUMBER", "7"},
                   {"DISCNUMBER", "2/3"}, {"DATE", "2001-05-02"}, {"GENRE", "  "}};
    // The slash in this field survives as a folder separator, unlike slashes in tag values.
    fields.folder = "x/y";
    fields.stem = "file";
    fields.extension = "FLAC";
    const struct {
        const char* pattern;
        const char* name;
    } cases[] = {
        {"{disc:1}-{track:03} {TITLE}", "2-007 Song"},
        {"{track:1}", "7"},
        {"{year} {date}", "2001 2001-05-02"},
        {"{album|\"No Album\"}/{title}", "No Album/Song"},
        {"{genre|artist}/{stem}.{ext}", "A, B/file.FLAC"},
        {"{{{title}}}", "{Song}"},
        {"{folder}/{title}", "x/y/Song"},
        // Empty places take their separators with them; empty folders go.
        {"{album}/{composer} - {title} - {label}", "Song"},
        {"//{album}//{title}", "Song"},
        {"{album}", "file"},
        {"{title:02}", "Song"},
        {"{title} - Live", "Song - Live"},
    };
    // With album, composer and label missing, "{album}/{composer} - {title} - {label}" loses its
    // folder and both dashes and leaves "Song". Plain text such as " - Live" stays, and a name
    // left entirely empty falls back to the stem.
    for (const auto& c : cases) EXPECT_EQ(Named(c.pattern, fields), c.name) << c.pattern;

    NamePattern tagFree;
    std::string problem;
    ASSERT_TRUE(tagFree.Parse("{folder}/{stem}", problem));
    EXPECT_FALSE(tagFree.ReadsTags());
}

// In the album "../.." the slash becomes an underscore, giving one harmless-looking name ".._..",
// and a title of ".." becomes "_". The stem is ".." as well, so falling back to it must not give a
// parent folder either.
TEST(NamePattern, ValuesNeverLeaveTheirComponent) {
    NameFields fields;
    // The length 5 is needed, since the string would otherwise end at the embedded NUL. That NUL
    // is dropped and the tab turns into a space.
    fields.tags = {{"TITLE", ".."}, {"ALBUM", "../.."}, {"ARTIST", std::string("a\0b\tc", 5)}};
    fields.stem = "..";
    EXPECT_EQ(Named("{album}/{artist}/{title}", fields), ".._../ab c/_");
    EXPECT_EQ(Named("{title}", fields, true), "_");
}

// Device names match in any case and with spaces before the extension. The underscore goes
// straight after the name, so "Com9 .x" becomes "Com9_ .x", while COM0 and LPT10 are not device
// names and stay.
TEST(SafeNames, Components) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"a:b*c?d\"e<f>g|h\\i", "a_b_c_d_e_f_g_h_i"},
        {"tab\there\x7f", "tabhere"},
        {"dots... ", "dots"},
        {"...", ""},
        {"con", "con_"},
        {"NUL.txt", "NUL_.txt"},
        {"Com9 .x", "Com9_ .x"},
        {"COM0", "COM0"},
        {"LPT10", "LPT10"},
        {"console", "console"},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeComponent(c.in), c.out) << c.in;

    // Cut at the limit, never inside a character, and a device name at its limit still changes.
    const std::string accents = "\xC3\xA9\xC3\xA9\xC3\xA9";
    // Each accent takes two bytes. A limit of 5 would split the third one, so the cut moves back
    // to 4.
    EXPECT_EQ(CutAtCharacter(accents, 5), "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(CutAtCharacter(accents, 6), accents);
    EXPECT_EQ(SafeComponent("a" + accents, 4), "a\xC3\xA9");
    // Appending to AUX would make 4 bytes, so the last letter gives way to the underscore.
    EXPECT_EQ(SafeComponent("AUX", 3), "AU_");
    EXPECT_EQ(SafeComponent(std::string(300, 'x')).size(), kMostComponentBytes);
}

}  // namespace
}  // namespace kestrov
