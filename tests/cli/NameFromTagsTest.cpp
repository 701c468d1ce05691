// kestrov-convert --name and --safe-names: destinations made of the sources'
// tags, as ffmpeg wrote them, and names a FAT or NTFS stick takes.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/CliFixtures.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

using test::ShellQuote;
using test::merged::Convert;
using test::merged::Shell;

constexpr char kPattern[] = "{albumartist|artist}/{album}/{track:02} - {title}";

struct TaggedSource {
    std::string name;  // with the extension that picks ffmpeg's muxer
    std::vector<std::pair<std::string, std::string>> tags;
    std::string plain;  // the destination below -o without --safe-names
    std::string safe;   // and with it
};

// Short tones tagged by ffmpeg; a tag value may hold shell words of printf.
void MakeSources(const std::string& folder, const std::vector<TaggedSource>& sources) {
    for (const TaggedSource& source : sources) {
        std::string command = "cd " + ShellQuote(folder) + " && ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.2";
        for (const auto& [key, value] : source.tags) command += " -metadata " + ShellQuote(key + "=") + value;
        const auto made = Shell(command + " " + ShellQuote(source.name));
        ASSERT_EQ(made.status, 0) << source.name << ": " << made.output;
    }
}

// Every file below folder, relative, in name order.
std::vector<std::string> FilesBelow(const std::string& folder) {
    const auto found = Shell("cd " + ShellQuote(folder) + " && find . -type f | LC_ALL=C sort");
    std::vector<std::string> files;
    std::size_t start = 0;
    for (std::size_t end; (end = found.output.find('\n', start)) != std::string::npos; start = end + 1)
        files.push_back(found.output.substr(start + 2, end - start - 2));
    return files;
}

std::string Quoted(const std::string& text) {
    return ShellQuote(text);
}

std::vector<TaggedSource> TableOfSources() {
    std::string accents;
    for (int i = 0; i < 300; ++i) accents += "\xC3\xA9";  // é, two bytes each
    std::string cutAccents;
    for (int i = 0; i < 125; ++i) cutAccents += "\xC3\xA9";  // 250 of the 251 bytes ".mp3" leaves
    return {
        {"full.flac",
         {{"album_artist", Quoted("Band")},
          {"artist", Quoted("Singer")},
          {"album", Quoted("First")},
          {"track", Quoted("3/12")},
          {"title", Quoted("Song")}},
         "Band/First/03 - Song.mp3",
         "Band/First/03 - Song.mp3"},
        // The album artist falls back to the artist; a "/" of a value splits nothing.
        {"fallback.wav",
         {{"artist", Quoted("AC/DC")},
          {"album", Quoted("Back in Black")},
          {"track", Quoted("1")},
          {"title", Quoted("Hells Bells")}},
         "AC_DC/Back in Black/01 - Hells Bells.mp3",
         "AC_DC/Back in Black/01 - Hells Bells.mp3"},
        // No track: its place and the separator after it go.
        {"notrack.mp3",
         {{"artist", Quoted("Solo")}, {"album", Quoted("Live")}, {"title", Quoted("Encore")}},
         "Solo/Live/Encore.mp3",
         "Solo/Live/Encore.mp3"},
        // The MP4 and ASF tags of the other kinds.
        {"tune.m4a",
         {{"album_artist", Quoted("Mp4 Band")},
          {"album", Quoted("Boxes")},
          {"track", Quoted("5")},
          {"title", Quoted("Tune")}},
         "Mp4 Band/Boxes/05 - Tune.mp3",
         "Mp4 Band/Boxes/05 - Tune.mp3"},
        {"asf.wma",
         {{"album_artist", Quoted("Asf Band")},
          {"album", Quoted("Streams")},
          {"track", Quoted("6")},
          {"title", Quoted("Media")}},
         "Asf Band/Streams/06 - Media.mp3",
         "Asf Band/Streams/06 - Media.mp3"},
        // No tags at all: the source's own name, straight below -o.
        {"bare.flac", {}, "bare.mp3", "bare.mp3"},
        {"unsafe.flac",
         {{"artist", Quoted("What? Me: \"Worry\"")},
          {"album", Quoted("a<b>c|d")},
          {"track", Quoted("2")},
          {"title", Quoted("back\\slash*")}},
         "What? Me: \"Worry\"/a<b>c|d/02 - back\\slash*.mp3",
         "What_ Me_ _Worry_/a_b_c_d/02 - back_slash_.mp3"},
        {"device.flac",
         {{"artist", Quoted("Mr. Dots...")}, {"album", Quoted("CON")}, {"title", Quoted("aux ")}},
         "Mr. Dots.../CON/aux.mp3",
         "Mr. Dots/CON_/aux_.mp3"},
        // A two-line title is one line; a long one is cut to 255 bytes with the extension, between characters.
        {"lines.flac",
         {{"artist", Quoted("Lines")}, {"album", Quoted("Odd")}, {"title", "\"$(printf 'One\\nTwo')\""}},
         "Lines/Odd/One Two.mp3",
         "Lines/Odd/One Two.mp3"},
        {"long.flac",
         {{"artist", Quoted("Long")}, {"album", Quoted("Titles")}, {"title", Quoted(accents)}},
         "Long/Titles/" + cutAccents + ".mp3",
         "Long/Titles/" + cutAccents + ".mp3"},
    };
}

// One run of the whole table, without and with --safe-names: the outputs are
// exactly the expected paths, and ffprobe reads each of them.
TEST(NameFromTags, PatternTable) {
    test::TestFolder folder;
    const std::string music = folder.MakeFolder("music");
    const std::vector<TaggedSource> sources = TableOfSources();
    MakeSources(music, sources);
    for (const bool safe : {false, true}) {
        SCOPED_TRACE(safe ? "--safe-names" : "plain");
        const std::string out = folder / (safe ? "safe" : "plain");
        const auto run = Convert(std::string(safe ? "--safe-names " : "") + "-q -j 4 -t mp3 --name " +
                                 ShellQuote(kPattern) + " -o " + ShellQuote(out) + " " + ShellQuote(music));
        EXPECT_EQ(run.status, 0) << run.output;
        std::vector<std::string> expected;
        for (const TaggedSource& source : sources) expected.push_back(safe ? source.safe : source.plain);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FilesBelow(out), expected);
        for (const std::string& file : expected) {
            const auto probe =
                Shell("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of default=nw=1:nk=1 " +
                      ShellQuote(out + "/" + file));
            EXPECT_EQ(probe.output, "mp3\n") << file;
        }
    }
}

// The source's own fields need no tags; without -o the pattern's folders are
// below the source's folder; --safe-names alone mends the usual names, kept
// folders too.
TEST(NameFromTags, SourceFieldsBesideTheSourceAndSafePlainNames) {
    test::TestFolder folder;
    const std::string music = folder.MakeFolder("music");
    folder.MakeFolder("music/Live: 1999");
    MakeSources(music + "/Live: 1999",
                {{"what?.flac", {{"title", Quoted("Ignored")}, {"album", Quoted("Tour")}}, "", ""}});

    const auto kept = Convert("-q -t opus --name '{folder}/{stem}' --safe-names -o " + ShellQuote(folder / "a") + " " +
                              ShellQuote(music));
    EXPECT_EQ(kept.status, 0) << kept.output;
    const auto plain = Convert("-q -t flac --safe-names -o " + ShellQuote(folder / "b") + " " + ShellQuote(music));
    EXPECT_EQ(plain.status, 0) << plain.output;
    EXPECT_EQ(FilesBelow(folder / "a"), std::vector<std::string>{"Live_ 1999/what_.opus"});
    EXPECT_EQ(FilesBelow(folder / "b"), std::vector<std::string>{"Live_ 1999/what_.flac"});
    const auto probe =
        Shell("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of default=nw=1:nk=1 " +
              ShellQuote(folder / "a/Live_ 1999/what_.opus"));
    EXPECT_EQ(probe.output, "opus\n");

    const auto beside = Convert("-q -t ogg --name '{album}/{stem} ({ext})' " + ShellQuote(music));
    EXPECT_EQ(beside.status, 0) << beside.output;
    EXPECT_EQ(FilesBelow(music),
              (std::vector<std::string>{"Live: 1999/Tour/what? (flac).ogg", "Live: 1999/what?.flac"}));
}

// Tags that cannot be read name the file by the source's name; the run goes
// on, and two sources with the same tags are numbered.
TEST(NameFromTags, UnreadableTagsAndEqualTags) {
    test::TestFolder folder;
    const std::string music = folder.MakeFolder("music");
    // An ID3v2 header that claims far more than the file holds, before noise.
    folder.WriteFile("music/damaged.mp3", std::string("ID3\x04\x00\x00\x7f\x7f\x7f\x7f", 10) + std::string(64, 'x'));
    MakeSources(music,
                {{"a.flac", {{"title", Quoted("Same")}}, "", ""}, {"b.flac", {{"title", Quoted("Same")}}, "", ""}});

    const std::string out = folder / "out";
    const auto run = Convert("-j 4 -t flac --name '{title}' -o " + ShellQuote(out) + " " + ShellQuote(music));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("damaged.mp3"), std::string::npos) << run.output;
    EXPECT_EQ(FilesBelow(out), (std::vector<std::string>{"Same (2).flac", "Same.flac"}));
}

// Outputs named into folders beside their sources are no sources of the next
// run: running again converts nothing and makes nothing.
TEST(NameFromTags, ARunBesideTheSourcesConverges) {
    test::TestFolder folder;
    const std::string music = folder.MakeFolder("music");
    MakeSources(music,
                {{"a.flac", {{"album", Quoted("Tour")}, {"title", Quoted("Song")}}, "", ""},
                 {"b.flac", {{"title", Quoted("Other")}}, "", ""}});
    const std::vector<std::string> expected = {"Tour/Song.mp3", "Unknown/Other.mp3", "a.flac", "b.flac"};
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        const auto converted = Convert("-q -t mp3 --name '{album|\"Unknown\"}/{title}' " + ShellQuote(music));
        EXPECT_EQ(converted.status, 0) << converted.output;
        EXPECT_EQ(FilesBelow(music), expected);
    }
}

// A pattern that cannot name anything is bad usage, and names its fault.
TEST(NameFromTags, BadPatternsAreUsageErrors) {
    const struct {
        const char* pattern;
        const char* line;
    } cases[] = {
        {"{title", "a '{' without its '}' in the name pattern '{title'"},
        {"{title}x}", "a '}' without its '{' in the name pattern '{title}x}'"},
        {"{tittle}", "unknown field 'tittle' in the name pattern '{tittle}' (title, artist,"},
        {"{title|}", "an empty field in the name pattern '{title|}'"},
        {"{track:x}", "invalid width ':x' in the name pattern '{track:x}'"},
        {"../{title}", "the folder '..' in the name pattern '../{title}' is not allowed"},
        {"", "empty name pattern"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        const auto run = Convert("--name " + ShellQuote(c.pattern) + " /nonexistent");
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.output.find(std::string("kestrov-convert: ") + c.line), std::string::npos) << run.output;
    }
}

}  // namespace
}  // namespace kestrov
