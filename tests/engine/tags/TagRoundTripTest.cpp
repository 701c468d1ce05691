// Tags through kestrov-convert as a user runs it: tagged sources converted to
// every target, read back by TagLib and by ffprobe, the options, and sources
// whose tags are damaged.
#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>

#include <sys/mount.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/tags/TagFixtures.h"
#include "tests/support/Shell.h"

namespace kestrov {
namespace {

using test::Kind;
using test::ShellQuote;
using test::ShellResult;

// The kinds the program writes, and reads (AIFF as a source only).
const Kind kTargets[] = {"wav", "mp3", "wma", "flac", "ogg", "opus", "m4a"};
// Tests that loop over both lists make 8 x 7 = 56 conversions.
const Kind kSources[] = {"wav", "mp3", "wma", "flac", "ogg", "opus", "m4a", "aiff"};

// The arguments reach the shell as they stand, so callers must quote each path themselves.
// Standard error is joined to the output, which lets the tests search one string for the program's
// messages.
ShellResult Convert(const std::string& arguments) {
    return test::RunShell(ShellQuote(KESTROV_CONVERT) + " -q " + arguments + " 2>&1");
}

// The tests search for this text word for word, with the path spelled as it was on the command
// line. A change of the program's wording must be made here too.
std::string Line(const std::string& source) {
    return "Tags of '" + source + "' could not be copied.";
}

// The search moves on by one character after each hit, so overlapping hits count: "aa" occurs
// twice in "aaa".
int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Seconds of audio as ffprobe finds them.
double Duration(const std::string& path) {
    const ShellResult r =
        test::RunShell("ffprobe -v error -show_entries format=duration -of csv=p=0 " + ShellQuote(path));
    // Empty output becomes 0.0, so the caller's comparison fails with a message instead of
    // std::stod throwing. Text that is no number would still throw.
    return r.output.empty() ? 0.0 : std::stod(r.output);
}

// GoogleTest builds a new object for each TEST_F, so every test has its own folder and its own
// cover, and output names need to be distinct only within one test.
class TagRoundTrip : public ::testing::Test {
protected:
    // The name must carry the extension itself. The kind decides how the audio is made and which
    // form of tags is written, and nothing here checks that the two agree.
    std::string TaggedSource(const std::string& name, const Kind& kind) {
        const std::string path = test::MakeAudio(folder, name, kind);
        test::WriteFixtureTags(path, kind, cover);
        return path;
    }

    // The folder must stay declared before the cover: members are initialised in this order, and
    // the cover's initialiser makes its file in the folder.
    test::TestFolder folder;
    const std::string cover = test::ReadBytes(test::MakeCover(folder));
};

// The source's bytes are read once before its seven conversions and compared once after them, so a
// change made by any of the seven shows up, though without saying which target caused it.
TEST_F(TagRoundTrip, EverySourceToEveryTargetKeepsTheFixedSetAndTheCover) {
    for (const Kind& source : kSources) {
        const std::string path = TaggedSource("tagged-" + source + "." + source, source);
        const std::string before = test::ReadBytes(path);
        for (const Kind& target : kTargets) {
            SCOPED_TRACE(source + " to " + target);
            // The output keeps the source's stem, so each pair gets a folder of its own. Where
            // both kinds are the same, as in wav to wav, this also keeps the output off its
            // source.
            const std::string out = folder.MakeFolder("out-" + source + "-" + target);
            const ShellResult r = Convert("-t " + target + " -o " + ShellQuote(out) + " " + ShellQuote(path));
            EXPECT_EQ(r.status, 0) << r.output;
            const std::string output = out + "/tagged-" + source + "." + target;
            test::ExpectFixedTags(output, target, cover, test::ExpectedFields(source, target));
        }
        // The comparison sits inside EXPECT_TRUE because EXPECT_EQ would print both files' raw
        // bytes on a failure.
        EXPECT_TRUE(test::ReadBytes(path) == before) << "the source changed";
    }
}

TEST_F(TagRoundTrip, AWaveTargetKeepsItsDataAndHeaderExact) {
    // Through the MP3 reader, and the library reader (whose PCM is the FLAC's own, sample for sample).
    for (const Kind& kind : {Kind("mp3"), Kind("flac")}) {
        SCOPED_TRACE(kind);
        const std::string source = TaggedSource("song-" + kind + "." + kind, kind);
        const std::string plain = folder.MakeFolder("plain-" + kind);
        const std::string tagged = folder.MakeFolder("tagged-" + kind);
        // Both runs are asserted, since everything below compares their two outputs and means
        // nothing if one is missing.
        ASSERT_EQ(Convert("-t wav --no-tags -o " + ShellQuote(plain) + " " + ShellQuote(source)).status, 0);
        ASSERT_EQ(Convert("-t wav -o " + ShellQuote(tagged) + " " + ShellQuote(source)).status, 0);
        const std::string name = "/song-" + kind + ".wav";
        const std::string without = test::ReadBytes(plain + name);
        const std::string with = test::ReadBytes(tagged + name);
        // The tags are chunks after the data: the file without them is the start
        // of the file with them, but for the RIFF size, which counts them.
        ASSERT_GT(with.size(), without.size() + cover.size());
        // The comparison starts at byte 8, behind "RIFF" and the four size bytes, and runs to the
        // end of the untagged file. The size check above guarantees that the tagged file is long
        // enough for that range.
        EXPECT_TRUE(with.compare(8, without.size() - 8, without, 8) == 0);
        std::uint32_t riffSize = 0;
        // RIFF stores this number with its low byte first, so the plain copy gives the right value
        // on a little-endian machine.
        std::memcpy(&riffSize, with.data() + 4, 4);
        // The RIFF size leaves out its own eight bytes of header: a file of 1000 bytes must say
        // 992.
        EXPECT_EQ(riffSize, with.size() - 8);
        // The set has an album artist and gains: the id3 chunk goes alone, as
        // exiftool and ffmpeg read it.
        EXPECT_NE(with.find("id3 ", without.size()), std::string::npos);
        // Both searches begin where the untagged file ends, so nothing in the header or the audio
        // can be taken for one of the added chunks.
        EXPECT_EQ(with.find("LIST", without.size()), std::string::npos);
        // ffmpeg decodes it as before, and the program reads it again.
        EXPECT_NEAR(Duration(tagged + name), Duration(plain + name), 1e-6);
        const std::string again = folder.MakeFolder("again-" + kind);
        const ShellResult r = Convert("-t mp3 -o " + ShellQuote(again) + " " + ShellQuote(tagged + name));
        EXPECT_EQ(r.status, 0) << r.output;
        // The source of this second conversion is the tagged WAV, so the expected fields are those
        // of wav to mp3, whichever kind the loop started from.
        test::ExpectFixedTags(again + "/song-" + kind + ".mp3", "mp3", cover, test::ExpectedFields("wav", "mp3"));
    }
}

TEST_F(TagRoundTrip, TheOptionsLeaveOutTagsOrPicturesAndChooseTheId3Version) {
    const std::string source = TaggedSource("song.mp3", "mp3");
    struct Case {
        const char* option;
        bool titled;
        bool pictured;
    } const cases[] = {
        {"--no-tags", false, false},
        {"--no-art", true, false},
        {"--no-tags --no-art", false, false},
    };
    // None of the three rows expects a picture. The case with a picture is covered by the ID3v2.3
    // output further down, which is checked against the cover.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // The option is part of the folder's name, so the last row makes a name with a space in
        // it; the path must be quoted in the command.
        const std::string out = folder.MakeFolder(std::string("out") + c.option);
        const std::string arguments = std::string("-t mp3 ") + c.option + " -o " + ShellQuote(out) + " ";
        ASSERT_EQ(Convert(arguments + ShellQuote(source)).status, 0);
        auto tags = test::ProbeTags(out + "/song.mp3");
        // Looking up a missing key in the map gives an empty string, which is how an absent title
        // passes.
        EXPECT_EQ(tags["title"], c.titled ? "Pašta – 日本 ✓" : "");
        // Here "no picture" must read "0". A missing key would give an empty string and fail.
        EXPECT_EQ(tags["(attached_pic)"], c.pictured ? "1" : "0");
    }

    // ID3v2.3: the version byte, and the fields 2.3 has no frame for kept as described text frames.
    const std::string out = folder.MakeFolder("v23");
    ASSERT_EQ(Convert("-t mp3 --id3v2.3 -o " + ShellQuote(out) + " " + ShellQuote(source)).status, 0);
    const std::string bytes = test::ReadBytes(out + "/song.mp3");
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("ID3\x03", 4));
    test::Fields expected = test::ExpectedFields("mp3", "mp3");
    // ID3v2.3 separates several artists with a slash inside one text value, so this field differs
    // from what the default version gives. ExpectedFields returns a copy, so the change stays in
    // this test.
    expected["ARTIST"] = "Ärne Ñ/Zoë";
    test::ExpectFixedTags(out + "/song.mp3", "mp3", cover, expected);
    EXPECT_EQ(test::ProbeTags(out + "/song.mp3")["artist"], "Ärne Ñ/Zoë");
}

TEST_F(TagRoundTrip, FolderArtGoesIntoSourcesWithoutAPictureOnlyWhenAsked) {
    // A tagged source without a picture, and its folder's cover files.
    const std::string albumFolder = folder.MakeFolder("album");
    const std::string bare = albumFolder + "/bare.mp3";
    // Moving the file, rather than copying it, gives the album its untagged audio without leaving
    // a second one behind. MakeAudio can only write at the top of the test folder by the name it
    // is given.
    std::filesystem::rename(test::MakeAudio(folder, "bare.mp3", "mp3"), bare);
    {
        // The braces end the TagLib object's life, and so close the file, before the converter
        // opens it. The second argument skips reading the audio properties, which are not needed
        // to write tags.
        TagLib::MPEG::File file(bare.c_str(), false);
        TagLib::PropertyMap map;
        map.insert("TITLE", TagLib::StringList("Bare"));
        // Passing true creates the ID3v2 tag, which the fresh file lacks; without it the call
        // could return null.
        file.ID3v2Tag(true)->setProperties(map);
        ASSERT_TRUE(file.save());
    }
    const std::string withPicture = albumFolder + "/pictured.mp3";
    std::filesystem::copy_file(TaggedSource("pictured.mp3", "mp3"), withPicture);
    std::filesystem::copy_file(test::MakeCover(folder), albumFolder + "/Folder.JPG");
    // This text is no image. If it were chosen over Folder.JPG, the byte comparison with the cover
    // below would fail.
    folder.WriteFile("album/front.png", "not the first choice");

    for (const bool embed : {false, true}) {
        SCOPED_TRACE(embed ? "embedding" : "not embedding");
        const std::string out = folder.MakeFolder(embed ? "embedded" : "plain");
        // The folder itself is the argument, so one run converts both songs and meets the cover
        // files beside them.
        const ShellResult r = Convert(std::string("-t mp3 ") + (embed ? "--embed-folder-art " : "") + "-o " +
                                      ShellQuote(out) + " " + ShellQuote(albumFolder));
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(test::ProbeTags(out + "/bare.mp3")["title"], "Bare");
        const std::vector<std::string> pictures = test::ReadPictures(out + "/bare.mp3", "mp3");
        // The count is one with the option and zero without it, so the same source proves both
        // sides.
        ASSERT_EQ(pictures.size(), embed ? 1u : 0u);
        if (embed) {
            EXPECT_TRUE(test::ProbePicture(out + "/bare.mp3") == cover);
        }
        // A source's own picture is never replaced by the folder's.
        EXPECT_EQ(test::ReadPictures(out + "/pictured.mp3", "mp3").size(), 1u);
    }
}

TEST_F(TagRoundTrip, AnAsfPictureSmallEnoughForTheContentDescriptionIsSeenByFfmpeg) {
    const std::string small = folder / "small.jpg";
    ASSERT_EQ(
        test::RunShell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120 -frames:v 1 " + ShellQuote(small))
            .status,
        0);
    const std::string smallCover = test::ReadBytes(small);
    // ASF's content description gives a value's length in 16 bits, at most 65535. Staying under
    // 65000 leaves at least 535 bytes for the picture's type, MIME type and description, which
    // share the value.
    ASSERT_LT(smallCover.size(), 65000u);
    const std::string source = test::MakeAudio(folder, "song.mp3", "mp3");
    // The tags are written directly because TaggedSource would put in the fixture's large cover.
    test::WriteFixtureTags(source, "mp3", smallCover);
    const std::string out = folder.MakeFolder("out");
    ASSERT_EQ(Convert("-t wma -o " + ShellQuote(out) + " " + ShellQuote(source)).status, 0);
    test::ExpectFixedTags(out + "/song.wma", "wma", smallCover, test::ExpectedFields("mp3", "wma"));
}

TEST_F(TagRoundTrip, Id3v1AndApeTagsOfMp3SourcesAreRead) {
    // ID3v1 holds Latin-1; APE holds UTF-8 and free names.
    const std::string v1 = test::MakeAudio(folder, "v1.mp3", "mp3");
    {
        TagLib::MPEG::File file(v1.c_str(), false);
        TagLib::ID3v1::Tag* tag = file.ID3v1Tag(true);
        // A hex escape runs on through every hex digit that follows. Here a space and an "m" end
        // the two escapes; a letter from a to f would be swallowed.
        tag->setTitle(TagLib::String("Caf\xE9 cr\xE8me", TagLib::String::Latin1));
        tag->setArtist("Old");
        tag->setTrack(3);
        // Saving this one tag and stripping the others means the title can come from nowhere but
        // ID3v1. The APE file below is saved in the same way.
        ASSERT_TRUE(file.save(TagLib::MPEG::File::ID3v1, TagLib::File::StripOthers));
    }
    const std::string ape = test::MakeAudio(folder, "ape.mp3", "mp3");
    {
        TagLib::MPEG::File file(ape.c_str(), false);
        TagLib::PropertyMap map;
        map.insert("TITLE", TagLib::StringList(TagLib::String("Ápe ✓", TagLib::String::UTF8)));
        // Number and total go in as one value, "3/12", and must come back apart, as TRACKNUMBER 3
        // and TRACKTOTAL 12.
        map.insert("TRACKNUMBER", TagLib::StringList("3/12"));
        map.insert("REPLAYGAIN_TRACK_GAIN", TagLib::StringList("-7.25 dB"));
        file.APETag(true)->setProperties(map);
        ASSERT_TRUE(file.save(TagLib::MPEG::File::APE, TagLib::File::StripOthers));
    }
    for (const Kind& target : kTargets) {
        SCOPED_TRACE(target);
        const std::string out = folder.MakeFolder("out-" + target);
        // Both sources go through a single run; their stems v1 and ape keep the outputs apart.
        const ShellResult r =
            Convert("-t " + target + " -o " + ShellQuote(out) + " " + ShellQuote(v1) + " " + ShellQuote(ape));
        EXPECT_EQ(r.status, 0) << r.output;
        auto old = test::ProbeTags(out + "/v1." + target);
        EXPECT_EQ(old["title"], "Café crème");
        EXPECT_EQ(old["artist"], "Old");
        EXPECT_EQ(old["track"].substr(0, 1), "3");
        const test::Fields fields = test::ReadFields(out + "/ape." + target, target);
        // at() throws for a missing field, which fails the test. The gain is looked up with
        // count() first because its absence is the right result for Opus.
        EXPECT_EQ(fields.at("TITLE"), "Ápe ✓");
        EXPECT_EQ(fields.at("TRACKNUMBER"), "3");
        EXPECT_EQ(fields.at("TRACKTOTAL"), "12");
        // Opus takes R128 gains only.
        EXPECT_EQ(fields.count("REPLAYGAIN_TRACK_GAIN") ? fields.at("REPLAYGAIN_TRACK_GAIN") : "",
                  target == "opus" ? "" : "-7.25 dB");
    }
}

// Containers whose tags TagLib cannot read (Matroska, CAF, TTA as ffmpeg
// writes it, AIFF's text chunks) give what FFmpeg finds in them.
TEST_F(TagRoundTrip, TagsOnlyTheLibraryReaderSeesReachTheTargets) {
    struct Case {
        const char* name;
        bool full;  // AIFF's chunks hold the title, not the rest
    } const cases[] = {{"song.mka", true}, {"song.caf", true}, {"song.tta", true}, {"song.aiff", false}};
    for (const Case& c : cases) {
        const std::string source = folder / c.name;
        const ShellResult made = test::RunShell(
            "ffmpeg -nostdin -v error -y -f lavfi -i sine=r=44100:d=1 -ac 2 -metadata title='Pašta ✓' "
            "-metadata artist='Ärne' -metadata album='Ålbum' -metadata track=3/12 " +
            ShellQuote(source) + " 2>&1");
        ASSERT_EQ(made.status, 0) << made.output;
        for (const Kind& target : {Kind("flac"), Kind("mp3")}) {
            SCOPED_TRACE(std::string(c.name) + " to " + target);
            // The four sources share the stem "song", so the folder's name includes the source's
            // full name to keep their outputs apart.
            const std::string out = folder.MakeFolder(std::string("out-") + c.name + "-" + target);
            const ShellResult r = Convert("-t " + target + " -o " + ShellQuote(out) + " " + ShellQuote(source));
            EXPECT_EQ(r.status, 0) << r.output;
            auto tags = test::ProbeTags(out + "/song." + target);
            EXPECT_EQ(tags["title"], "Pašta ✓");
            // AIFF stops after the title; the other three sources go on to the artist, album and
            // track.
            if (!c.full) continue;
            EXPECT_EQ(tags["artist"], "Ärne");
            EXPECT_EQ(tags["album"], "Ålbum");
            // The first character is enough here, because a reader may show the track as "3" or
            // "3/12". The total is checked through ReadFields, which splits it off.
            EXPECT_EQ(tags["track"].substr(0, 1), "3") << tags["track"];
            EXPECT_EQ(test::ReadFields(out + "/song." + target, target)["TRACKTOTAL"], "12");
        }
    }
}

// A disk with room for the audio but not for the cover: TagLib's save is cut
// short. The row either fails with its line and leaves nothing, or keeps
// whole audio with the tags' line; never a file that ends early.
TEST_F(TagRoundTrip, AFullDiskDuringTheTagsLeavesNoCutFile) {
    // The source lies outside the small disks, so the whole 300k of each is left to the output.
    const std::string source = TaggedSource("song.flac", "flac");
    for (const Kind& target : kTargets) {
        SCOPED_TRACE(target);
        const std::string out = folder.MakeFolder("small-" + target);
        // Mounting needs privileges that a normal user lacks. The skip leaves the whole test at
        // the first target that cannot be mounted.
        if (::mount("tmpfs", out.c_str(), "tmpfs", 0, "size=300k") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here";
        const ShellResult r = Convert("-t " + target + " -o " + ShellQuote(out) + " " + ShellQuote(source));
        const std::string output = out + "/song." + target;
        // This message tells the two permitted outcomes apart, so its wording must match the
        // program's exactly.
        const std::string unable = "Unable to write to '" + output + "': no space left on the device.";
        if (r.output.find(unable) != std::string::npos) {
            EXPECT_EQ(r.status, 1) << r.output;
            EXPECT_TRUE(std::filesystem::is_empty(out)) << "something was left";
        } else {
            // The checks in both branches are EXPECT, not ASSERT: an early return would pass over
            // the unmount and leave the disk in place when the folder is cleaned up.
            EXPECT_NE(r.output.find(Line(source)), std::string::npos) << r.output;
            // Decoding to the null output reads the file to its end, and any error on the way
            // appears as text. The duration is checked as well, since audio that stops at a clean
            // boundary may decode without complaint.
            const ShellResult decoded =
                test::RunShell("ffmpeg -nostdin -v error -i " + ShellQuote(output) + " -f null - 2>&1");
            EXPECT_EQ(decoded.output, "");
            EXPECT_NEAR(Duration(output), 1.0, 0.1);
        }
        ::umount(out.c_str());
    }
}

// Damaged tags as other programs leave them.

std::string Id3Header(unsigned version, std::uint32_t size) {
    // The size counts what follows this ten-byte header. It is written as four groups of seven
    // bits with the top bit clear, as ID3v2 asks: 1 << 20 becomes the bytes 0, 64, 0, 0. Bits
    // above the 28th are dropped.
    std::string header = "ID3";
    header += static_cast<char>(version);
    header += std::string(2, '\0');
    for (int shift = 21; shift >= 0; shift -= 7) header += static_cast<char>((size >> shift) & 0x7F);
    return header;
}

// High byte first: 500 gives 0, 0, 1, 244. ID3v2.3 frames use this plain form, while the tag
// header uses seven-bit groups, so the two helpers cannot be exchanged.
std::string BigEndian32(std::uint32_t value) {
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xFF);
    return bytes;
}

// The leading zero byte of the body marks the text as Latin-1 and counts in the size, so "Fine"
// gives 5. A claimed size other than zero changes just the size field; the body stays as it is.
std::string TitleFrame(const std::string& title, std::uint32_t claimedSize = 0) {
    const std::string body = std::string(1, '\0') + title;
    return "TIT2" + BigEndian32(claimedSize != 0 ? claimedSize : static_cast<std::uint32_t>(body.size())) +
        std::string(2, '\0') + body;
}

void Prepend(const std::string& path, const std::string& bytes) {
    // The file must be read before it is opened for writing, because trunc empties it. The stream
    // is a temporary, so the data is flushed and the file closed when the statement ends.
    const std::string audio = test::ReadBytes(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes << audio;
}

// An "id3 " chunk after the data, holding a tag.
void AppendWaveChunk(const std::string& path, const std::string& tag) {
    std::string bytes = test::ReadBytes(path);
    std::string chunk = "id3 ";
    const std::uint32_t size = static_cast<std::uint32_t>(tag.size());
    chunk.append(reinterpret_cast<const char*>(&size), 4);
    chunk += tag;
    // RIFF chunks start at even offsets. The padding byte is left out of the chunk's own size but
    // counts in the RIFF size: a tag of 25 bytes says 25 and takes up 8 + 25 + 1 = 34.
    if (tag.size() % 2 != 0) chunk += '\0';
    bytes += chunk;
    const std::uint32_t riff = static_cast<std::uint32_t>(bytes.size() - 8);
    std::memcpy(bytes.data() + 4, &riff, 4);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Each row damages one fresh file and then converts it to every target. In the first row the
// chunk's size is right, but the tag inside claims 1048576 bytes where 15 follow its header.
TEST_F(TagRoundTrip, DamagedTagsConvertTheAudioWithOneLine) {
    struct Case {
        const char* name;
        Kind kind;
        // A plain function pointer is enough because the lambdas capture nothing; one that
        // captured a variable would not convert to it.
        void (*damage)(const std::string& path);
    } const cases[] = {
        {"size-past-the-end.wav", "wav",
         [](const std::string& path) { AppendWaveChunk(path, Id3Header(3, 1 << 20) + TitleFrame("Long")); }},
        {"frame-past-the-tag.mp3", "mp3",
         [](const std::string& path) {
             // The frame takes 17 bytes but claims 500 for its body. With 20 zero bytes behind it
             // the tag is 37 bytes long, and its header says so, which leaves the frame's size as
             // the one false number.
             const std::string frames = TitleFrame("Broken", 500) + std::string(20, '\0');
             Prepend(path, Id3Header(3, static_cast<std::uint32_t>(frames.size())) + frames);
         }},
        {"no-frame-id.mp3", "mp3",
         [](const std::string& path) {
             // A whole title frame comes first, then one whose identifier has small letters and a
             // control byte, where ID3v2 allows capitals and digits. Its sizes are true, so the
             // identifier alone is wrong; the last 16 zeros are padding.
             const std::string frames =
                 TitleFrame("Fine") + "t\x01t2" + BigEndian32(2) + std::string(4, '\0') + std::string(16, '\0');
             Prepend(path, Id3Header(3, static_cast<std::uint32_t>(frames.size())) + frames);
         }},
        {"empty-picture.mp3", "mp3",
         [](const std::string& path) {
             TagLib::MPEG::File file(path.c_str(), false);
             TagLib::PropertyMap map;
             map.insert("TITLE", TagLib::StringList("Empty picture"));
             file.ID3v2Tag(true)->setProperties(map);
             auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
             frame->setMimeType("image/jpeg");
             frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
             // The tag takes ownership of the frame, so it must not be deleted here. The frame has
             // a type and a MIME type but is given no picture data.
             file.ID3v2Tag()->addFrame(frame);
             file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4);
         }},
    };
    for (const Case& c : cases) {
        const std::string source = test::MakeAudio(folder, c.name, c.kind);
        c.damage(source);
        for (const Kind& target : kTargets) {
            SCOPED_TRACE(std::string(c.name) + " to " + target);
            const std::string out = folder.MakeFolder(std::string("out-") + c.name + "-" + target);
            const ShellResult r = Convert("-t " + target + " -o " + ShellQuote(out) + " " + ShellQuote(source));
            // The exit status is 1 even though the audio is written, because the tags could not be
            // copied.
            EXPECT_EQ(r.status, 1) << r.output;
            // Exactly one line is required, so a source whose tags fail at more than one step must
            // still be reported once.
            EXPECT_EQ(Count(r.output, Line(source)), 1) << r.output;
            // The stem drops the source's extension: "no-frame-id.mp3" becomes "no-frame-id.flac"
            // for the FLAC target.
            const std::string output = out + "/" + std::filesystem::path(c.name).stem().string() + "." + target;
            EXPECT_NEAR(Duration(output), 1.0, 0.2) << r.output;
        }
    }
}

}  // namespace
}  // namespace kestrov
