// Tags through kestrov-convert, read back by mutagen under the names the
// MusicBrainz tagger's mapping gives each container (reference_tags.py), and
// WAV outputs as ffprobe and exiftool read them.
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

using test::ShellQuote;
using test::ShellResult;
using Lines = std::map<std::string, std::string>;

// Debian's python3, where python3-mutagen is.
const std::string kReference =
    "/usr/bin/python3 " + ShellQuote(KESTROV_SOURCE_DIR "/tests/engine/tags/reference_tags.py");

// Folds stderr into the output, so a failed expectation can print a tool's message, and gives the
// command an empty stdin, so that nothing waits for input. The redirections are appended as text
// and bind to the last command in the string, so pass one command only.
ShellResult Shell(const std::string& command) {
    return test::RunShell(command + " 2>&1 </dev/null");
}

// The arguments go into the command line as they stand, so each path or value with special
// characters must already be quoted by the caller.
ShellResult Convert(const std::string& arguments) {
    return Shell(ShellQuote(KESTROV_CONVERT) + " -q " + arguments);
}

// A file's fields by their internal names, as "name" -> "v1|v2".
Lines Read(const std::string& path) {
    // A failed read is recorded but does not stop the test; the comparison that follows then
    // reports the fields as missing.
    const ShellResult r = Shell(kReference + " read " + ShellQuote(path));
    EXPECT_EQ(r.status, 0) << r.output;
    Lines lines;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) {
        // The split is at the first "=", so a value may itself hold one: "title=a=b" gives "title"
        // and "a=b". Lines without "=" are passed over, and a name that comes twice keeps its last
        // value.
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) lines[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return lines;
}

// Compares in both directions: each expected field must be there with exactly that value, and a
// field that is not in the table fails too. A table must therefore be complete; this is how a
// leaked encoder name or channel mask shows up.
void ExpectLines(const Lines& read, const Lines& expected) {
    for (const auto& [key, value] : expected) {
        const auto it = read.find(key);
        EXPECT_TRUE(it != read.end() && it->second == value)
            << key << ": '" << (it == read.end() ? std::string("(none)") : it->second) << "', not '" << value << "'";
    }
    for (const auto& [key, value] : read) EXPECT_TRUE(expected.count(key)) << "unexpected " << key << "=" << value;
}

// Makes half a second of stereo tone and returns its path. The name's extension picks the
// container, and the codec too unless the arguments choose one; these stand just before the output
// path, so ffmpeg takes them as output options. There is no -y, so a name that already exists in
// the folder makes ffmpeg fail.
std::string Tone(const test::TestFolder& folder, const std::string& name, const std::string& arguments = "") {
    const std::string path = folder / name;
    const ShellResult r =
        Shell("ffmpeg -nostdin -v error -f lavfi -i sine=f=440:d=0.5 -ac 2 " + arguments + " " + ShellQuote(path));
    EXPECT_EQ(r.status, 0) << r.output;
    return path;
}

// Makes a square one-colour picture: side 64 becomes "s=64x64". The extension chooses JPEG or PNG,
// and the limit of one frame is needed because the colour source never ends by itself.
std::string Image(const test::TestFolder& folder, const std::string& name, const std::string& color, int side) {
    const std::string path = folder / name;
    const ShellResult r = Shell("ffmpeg -nostdin -v error -f lavfi -i color=" + color + ":s=" + std::to_string(side) +
                                "x" + std::to_string(side) + " -frames:v 1 " + ShellQuote(path));
    EXPECT_EQ(r.status, 0) << r.output;
    return path;
}

// Kept apart from the table because the two ids are joined with "|" where a container keeps
// several values and with "/" in ID3v2.3.
constexpr char kArtistId1[] = "e0e0e0e0-0000-4000-8000-000000000005";
constexpr char kArtistId2[] = "e0e0e0e0-0000-4000-8000-000000000006";

// What reference_tags.py's rich set reads as in a container that keeps all of it.
Lines RichLines() {
    // Several values stand in one line, split by "|". The line break in the lyrics is expected as
    // a backslash and an "n", since Read takes one field per line and a real break would cut the
    // value in two.
    return {
        {"title", "Ünïcode 标题 🎵"},
        {"artist", "Alpha|Béta"},
        {"artists", "Alpha|Béta"},
        {"album", "Album ☃"},
        {"albumartist", "Alpha & Béta"},
        {"artistsort", "Alpha, The"},
        {"albumartistsort", "Alpha & Beta"},
        {"albumsort", "Album, An"},
        {"titlesort", "Unicode"},
        {"composersort", "Gamma, C."},
        {"composer", "C. Gamma"},
        {"tracknumber", "3"},
        {"totaltracks", "12"},
        {"discnumber", "1"},
        {"totaldiscs", "2"},
        {"date", "2000-05-10"},
        {"originaldate", "1999-01-02"},
        {"lyrics", "la la\\nla ♪"},
        {"label", "Label"},
        {"barcode", "0123456789012"},
        {"catalognumber", "CAT-1"},
        {"media", "CD"},
        {"releasecountry", "DE"},
        {"releasetype", "album"},
        {"releasestatus", "official"},
        {"acoustid_id", "a0a0a0a0-0000-4000-8000-000000000001"},
        {"musicbrainz_recordingid", "b0b0b0b0-0000-4000-8000-000000000002"},
        {"musicbrainz_trackid", "c0c0c0c0-0000-4000-8000-000000000003"},
        {"musicbrainz_albumid", "d0d0d0d0-0000-4000-8000-000000000004"},
        {"musicbrainz_artistid", std::string(kArtistId1) + "|" + kArtistId2},
        {"musicbrainz_albumartistid", "f0f0f0f0-0000-4000-8000-000000000007"},
        {"musicbrainz_releasegroupid", "a1a1a1a1-0000-4000-8000-000000000008"},
        {"musicbrainz_workid", "b1b1b1b1-0000-4000-8000-000000000009"},
        // front, back, artist
        {"picturetypes", "3|4|8"},
    };
}

// Tags one FLAC with the rich set and two pictures, converts it to each target, and compares each
// output with RichLines as adjusted for that container. The WAV checks at the end use the file
// that the loop's "wav" target has left behind.
TEST(ReferenceNames, ARichSourceReachesEveryTargetUnderTheTaggersNames) {
    test::TestFolder folder;
    const std::string source = Tone(folder, "rich.flac");
    const std::string front = Image(folder, "front.jpg", "red", 64);
    const std::string back = Image(folder, "back.png", "blue", 32);
    const ShellResult tagged =
        Shell(kReference + " rich " + ShellQuote(source) + " " + ShellQuote(front) + " " + ShellQuote(back));
    ASSERT_EQ(tagged.status, 0) << tagged.output;

    // What each container cannot say as the others do; nothing of the
    // source's encoder, encoder settings or channel mask anywhere.
    const std::string joinedIds = std::string(kArtistId1) + "/" + kArtistId2;
    // How a container departs from RichLines: changes replaces or adds fields, absent takes them
    // out. For m4a, "originaldate" goes and the free-form name with the same date comes in its
    // place.
    struct Target {
        const char* name;
        const char* arguments;
        Lines changes;
        std::vector<std::string> absent;
    } const targets[] = {
        {"mp3", "-t mp3", {{"lyrics:description", ""}}, {}},
        {"mp3 2.3",
         "-t mp3 --id3v2.3",
         {{"lyrics:description", ""},
          {"artist", "Alpha/Béta"},
          {"artists", "Alpha/Béta"},
          {"musicbrainz_artistid", joinedIds},
          {"originaldate", "1999"}},
         {}},
        {"wav", "-t wav", {{"lyrics:description", ""}}, {}},
        {"m4a",
         "-t m4a",
         {{"artist", "Alpha; Béta"},
          {"other:----:com.apple.iTunes:originaldate", "1999-01-02"},
          // MP4 covers have no type: JPEG, PNG, JPEG in the front-first order.
          {"pictureformats", "13|14|13"}},
         {"originaldate", "picturetypes"}},
        {"wma", "-t wma", {{"artist", "Alpha; Béta"}, {"other:TRACKTOTAL", "12"}}, {"totaltracks"}},
        {"flac", "-t flac", {}, {}},
        {"ogg", "-t ogg", {}, {}},
        {"opus", "-t opus", {}, {}},
    };
    for (const Target& target : targets) {
        SCOPED_TRACE(target.name);
        // One folder per target, because "mp3" and "mp3 2.3" both write rich.mp3.
        const std::string out = folder.MakeFolder(std::string("out-") + target.name);
        const ShellResult r =
            Convert(std::string(target.arguments) + " -o " + ShellQuote(out) + " " + ShellQuote(source));
        ASSERT_EQ(r.status, 0) << r.output;
        // The output's extension is the word after "-t ". In "-t mp3 --id3v2.3" the next space is
        // at 6, so 6 - 3 = 3 characters give "mp3"; in "-t wav" there is none, and the huge count
        // is cut at the string's end, which gives "wav".
        const std::string kind =
            std::string(target.arguments).substr(3, std::string(target.arguments).find(' ', 3) - 3);
        Lines expected = RichLines();
        for (const auto& [key, value] : target.changes) expected[key] = value;
        for (const std::string& key : target.absent) expected.erase(key);
        Lines read = Read(out + "/rich." + kind);
        // The WMA writer's own encoder attribute describes the output.
        read.erase("other:WM/EncodingSettings");
        ExpectLines(read, expected);
    }

    // A WAV output: an id3 chunk that exiftool reads, and no INFO list, with
    // which ffmpeg would leave out the album artist.
    const std::string wav = folder / "out-wav/rich.wav";
    // The whole output is compared, line end included, and Shell adds stderr to it, so a warning
    // from exiftool fails this as well.
    EXPECT_EQ(Shell("exiftool -s3 -ID3v2_4:Band " + ShellQuote(wav)).output, "Alpha & Béta\n");
    const ShellResult probed =
        Shell("ffprobe -v error -show_entries format_tags=album_artist -of csv=p=0 " + ShellQuote(wav));
    EXPECT_EQ(probed.output, "Alpha & Béta\n");
}

TEST(ReferenceNames, AWavOutputWithoutAlbumArtistOrGainsKeepsItsInfoListInUtf8) {
    test::TestFolder folder;
    const std::string source =
        Tone(folder, "plain.mp3", "-metadata " + ShellQuote("title=Café ✓") + " -metadata artist=Zoë");
    const std::string out = folder.MakeFolder("out");
    ASSERT_EQ(Convert("-t wav -o " + ShellQuote(out) + " " + ShellQuote(source)).status, 0);
    const std::string wav = out + "/plain.wav";
    // ffmpeg reads INFO as UTF-8 (and the id3 chunk not at all beside it).
    EXPECT_EQ(Shell("ffprobe -v error -show_entries format_tags=title -of csv=p=0 " + ShellQuote(wav)).output,
              "Café ✓\n");
    EXPECT_EQ(Shell("exiftool -s3 -ID3v2_4:Title " + ShellQuote(wav)).output, "Café ✓\n");
    // A missing artist reads as an empty string here, which fails the comparison.
    EXPECT_EQ(Read(wav)["artist"], "Zoë");
}

// Converts eight sources in one call, each tagged in another program's manner. All outputs land in
// one folder under the source's stem, so the stems must differ; that is why the cases can be found
// by stem alone.
TEST(ReferenceNames, WhatOtherTaggersLeaveInTheSourcesReachesAFlac) {
    test::TestFolder folder;
    const std::string sources = folder.MakeFolder("in");
    const std::string cover = Image(folder, "cover.jpg", "red", 64);
    Tone(folder, "in/free.m4a", "-c:a aac");
    Tone(folder, "in/slash.wma", "-c:a wmav2");
    Tone(folder, "in/ape.wv", "-c:a wavpack");
    // Here -bitexact keeps ffmpeg's own encoder entry out of the two WAV files.
    Tone(folder, "in/info.wav", "-bitexact");
    Tone(folder, "in/info-utf8.wav", "-bitexact");
    // Version 0 makes ffmpeg write no ID3v2 tag, so the file does not start out with one of
    // ffmpeg's.
    Tone(folder, "in/two.mp3", "-id3v2_version 0");
    Tone(folder, "in/prefixed.flac");
    Tone(folder, "in/twice.aiff");
    const ShellResult made = Shell(kReference + " sources " + ShellQuote(sources) + " " + ShellQuote(cover));
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string out = folder.MakeFolder("out");
    std::string names;
    for (const char* name :
         {"free.m4a", "slash.wma", "ape.wv", "info.wav", "info-utf8.wav", "two.mp3", "prefixed.flac", "twice.aiff"})
        names += " " + ShellQuote(sources + "/" + name);
    const ShellResult r = Convert("-t flac -o " + ShellQuote(out) + names);
    EXPECT_EQ(r.status, 0) << r.output;
    // Eight conversions must not print a single line, warnings on stderr included.
    EXPECT_EQ(r.output, "");

    // The name is the stem shared by source and output, and expected is the full list of fields,
    // since ExpectLines rejects others. In picturetypes 3 is the front cover and 0 is "other", so
    // "3|0" means that just the first cover counts as the front.
    struct Case {
        const char* name;
        Lines expected;
    } const cases[] = {
        // Free-form names with spaces; several values; the second cover no front; no iTunSMPB.
        {"free",
         {{"title", "Free"},
          {"acoustid_id", "acoustid-1"},
          {"musicbrainz_discid", "disc-id-1"},
          {"musicbrainz_originalalbumid", "original-album-1"},
          {"artists", "One|Two"},
          {"picturetypes", "3|0"}}},
        // Names with "/", values and pictures in the writer's order (the front cover first).
        {"slash",
         {{"title", "Slash"},
          {"originaldate", "1999-01-02"},
          {"composersort", "Gamma, C."},
          {"musicbrainz_discid", "disc-id-2"},
          {"artists", "First|Second|Third"},
          {"picturetypes", "3|4|8"}}},
        {"ape", {{"title", "Ape"}, {"picturetypes", "3|4"}}},
        // A whole date, Latin-1 text, the engineer.
        {"info", {{"title", "Café"}, {"date", "2000-05-10"}, {"other:ENGINEER", "Engineer"}}},
        {"info-utf8", {{"title", "Café ✓"}}},
        // The first tag wins; the second fills in.
        {"two",
         {{"title", "First"},
          {"artist", "Artist"},
          {"album", "From the second"},
          {"musicbrainz_albumid", "album-id-2"}}},
        {"prefixed", {{"title", "Prefixed"}, {"album", "Prefix album"}}},
        {"twice", {{"title", "Twice"}, {"album", "Two"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectLines(Read(out + "/" + c.name + ".flac"), c.expected);
    }
}

}  // namespace
}  // namespace kestrov
