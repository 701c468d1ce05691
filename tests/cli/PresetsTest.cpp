// kestrov-convert's presets and its cover size limit, through the real
// program with a settings folder of the test's own: outputs are read by
// ffprobe and metaflac, the presets file is one the test writes.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/cli/CliFixtures.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

namespace fs = std::filesystem;
using test::ShellQuote;
using test::merged::Shell;
using ::testing::HasSubstr;
using ::testing::Not;

// Each test runs the converter as a child process and judges it from outside, by its exit status,
// its printed text and the files it leaves. The fixture owns a temporary folder that holds the
// sources, the outputs and the settings folder, so a test writes its presets file before the run
// that should read it. Source and Picture make the input with ffmpeg, and the free functions below
// the fixture turn ffprobe's answers into values to compare. The member `config` is built from
// `folder`, so `folder` must stay declared first.
class Presets : public ::testing::Test {
protected:
    // kestrov-convert with the test's own settings folder.
    test::ShellResult Run(const std::string& arguments) const {
        // The assignment in front sets the variable for this one command only. `arguments` goes to
        // the shell as it is, so callers quote every path themselves. Input from /dev/null ends at
        // once, so a run cannot sit waiting for a terminal.
        return Shell("XDG_CONFIG_HOME=" + ShellQuote(config) + " " + ShellQuote(KESTROV_CONVERT) + " " + arguments +
                     " </dev/null");
    }
    void WritePresets(const std::string& text) const {
        // A folder that already exists is no error here, so a test may call this again to replace
        // the file.
        fs::create_directories(config + "/Ostrana");
        // WriteFile takes a path relative to the test folder, so this "config" has to name the
        // same place as the member `config`.
        folder.WriteFile("config/Ostrana/presets.json", text);
    }
    // A picture of that size made by ffmpeg ("png" or "jpg").
    std::string Picture(int width, int height, const std::string& kind) const {
        // The size and kind are in the name, so a test can find the picture again without keeping
        // the path, as the last test does with cover-200x100.png.
        const std::string path =
            folder / ("cover-" + std::to_string(width) + "x" + std::to_string(height) + "." + kind);
        // testsrc has no end of its own; one frame is what makes this a still picture and lets
        // ffmpeg finish.
        const auto r = Shell("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=" + std::to_string(width) + "x" +
                             std::to_string(height) + " -frames:v 1 " + ShellQuote(path));
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
        // method returns a string.
        EXPECT_EQ(r.status, 0) << r.output;
        return path;
    }
    // A tone of that length, with the picture as its front cover when one is given.
    std::string Source(const std::string& name, const std::string& picture = {}, double seconds = 1) const {
        const std::string path = folder / name;
        // `name` may hold folders: "music/a/one.wav" needs music/a to exist before ffmpeg can
        // write there.
        fs::create_directories(fs::path(path).parent_path());
        std::string command =
            "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=" + std::to_string(seconds) + " -ac 2";
        // The picture is copied and not encoded again, so the bytes in the source equal the
        // picture file's. The byte for byte check of the small cover rests on that. The
        // attached_pic mark makes the stream a cover instead of a video track.
        if (!picture.empty())
            command += " -i " + ShellQuote(picture) + " -map 0 -map 1 -c:v copy -disposition:v attached_pic";
        // For the other names ffmpeg picks the audio encoder from the file's extension.
        if (path.ends_with(".mp3")) command += " -c:a libmp3lame -id3v2_version 3";
        const auto r = Shell(command + " " + ShellQuote(path));
        EXPECT_EQ(r.status, 0) << r.output;
        return path;
    }

    test::TestFolder folder;
    std::string config = folder / "config";
};

// "codec,WIDTH,HEIGHT" of each picture stream, as ffprobe reads them.
std::vector<std::string> Pictures(const std::string& path) {
    // The exit status is not checked here; callers compare the whole list, so a missing or extra
    // picture shows up as a mismatch.
    const std::string out = Shell(
                                "ffprobe -v error -select_streams v -show_entries stream=codec_name,width,height "
                                "-of csv=p=0 " +
                                ShellQuote(path))
                                .output;
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Only text ended by a newline becomes a line, and empty lines are dropped. For
    // "png,500,333\n" the newline is found at 11, the eleven characters before it are kept, and
    // the next search from 12 finds nothing and ends the loop.
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        if (end > start) lines.push_back(out.substr(start, end - start));
    return lines;
}

std::string AudioCodec(const std::string& path) {
    // The trailing newlines are stripped so that callers can compare with a bare codec name.
    std::string out =
        Shell("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 " + ShellQuote(path))
            .output;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// The whole file's bit rate in bit/s, as ffprobe gives it.
long FileBitRate(const std::string& path) {
    const auto r = Shell("ffprobe -v error -show_entries format=bit_rate -of csv=p=0 " + ShellQuote(path));
    // atol gives 0 for text that does not start with a number, so an ffprobe error fails the
    // caller's comparison instead of throwing.
    return std::atol(r.output.c_str());
}

// This asks for the audio stream's own rate, not the file's, so tags and covers do not count and a
// constant rate can be compared exactly.
long Mp3BitRate(const std::string& path) {
    const auto r =
        Shell("ffprobe -v error -select_streams a:0 -show_entries stream=bit_rate -of csv=p=0 " + ShellQuote(path));
    return std::atol(r.output.c_str());
}

TEST_F(Presets, ListsTheShippedOnesAndTheFilesWithAFilesPresetInPlaceOfAShippedOne) {
    auto r = Run("--list-presets");
    // No presets file exists yet, and that is not an error: the shipped list comes out with status
    // 0.
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output,
              "car: mp3 192 kbit/s, keep tree (shipped)\n"
              "phone: opus 96 kbit/s, keep tree, covers at most 500 px (shipped)\n"
              "archive: flac level 8, keep tree (shipped)\n");

    // "Car" takes the place of the shipped "car" although the case differs, and keeps its position
    // at the top; a new name goes to the end. "stick" leaves keep_tree out and is listed as
    // keeping the tree.
    WritePresets(R"({"presets": [
        {"name": "Car", "target": "m4a", "quality": 128, "keep_tree": false},
        {"name": "stick", "target": "mp3", "quality": 128, "max_art_size": 300, "name_pattern": "{artist} - {title}"}
    ]})");
    r = Run("--list-presets");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output,
              "Car: m4a 128 kbit/s, flat\n"
              "phone: opus 96 kbit/s, keep tree, covers at most 500 px (shipped)\n"
              "archive: flac level 8, keep tree (shipped)\n"
              "stick: mp3 128 kbit/s, keep tree, covers at most 300 px, names \"{artist} - {title}\"\n");
}

// The phone preset: Opus at 96 kbit/s (VBR: the file's rate within 12 %), and
// covers at most 500 px a side, PNG staying PNG and JPEG staying JPEG, the
// aspect ratio kept.
TEST_F(Presets, PhoneGivesOpusAt96WithCoversScaledTo500) {
    // Six seconds instead of one, so the container's headers weigh less in the file's overall
    // rate. There is no cover, which would count in that rate too.
    Source("music/plain.wav", {}, 6);
    // The longer side, 1200, comes down to 500, a factor of 5/12, which takes 800 to 333.3 and so
    // to 333. One picture is wide and the other tall, so the limit is tried on both sides.
    Source("music/album/png.flac", Picture(1200, 800, "png"));
    Source("music/album/jpeg.mp3", Picture(800, 1200, "jpg"));
    const auto r = Run("-q --preset phone -o " + ShellQuote(folder / "out") + " " + ShellQuote(folder / "music"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(AudioCodec(folder / "out/plain.opus"), "opus");
    // Opus spends 96 kbit/s as its VBR does: the same as the option asks.
    const auto asked = Run("-q -t opus --opus-bitrate 96 -o " + ShellQuote(folder / "asked") + " " +
                           ShellQuote(folder / "music/plain.wav"));
    ASSERT_EQ(asked.status, 0) << asked.output;
    // The two runs may differ by 1920 bit/s. The check against the nominal rate is far wider,
    // 67200 to 124800, since a VBR encoder spends what the signal needs.
    EXPECT_NEAR(static_cast<double>(FileBitRate(folder / "out/plain.opus")),
                static_cast<double>(FileBitRate(folder / "asked/plain.opus")), 96000 * 0.02);
    EXPECT_NEAR(static_cast<double>(FileBitRate(folder / "out/plain.opus")), 96000, 96000 * 0.3);
    // The tree is kept below -o.
    EXPECT_EQ(Pictures(folder / "out/album/png.opus"), std::vector<std::string>{"png,500,333"});
    EXPECT_EQ(Pictures(folder / "out/album/jpeg.opus"), std::vector<std::string>{"mjpeg,333,500"});
}

// An option given beats the preset's value, before or after it; the preset's other values stay.
TEST_F(Presets, AnOptionGivenBeatsThePresetWhereverItStands) {
    const std::string source = Source("song.wav");
    // The last row shows that a preset's quality belongs to its target: with phone's opus replaced
    // by mp3 the result is 192 kbit/s, not phone's 96.
    struct Case {
        const char* options;
        const char* output;
        long kbps;
    } cases[] = {
        {"--preset car", "song.mp3", 192},
        {"--preset car --mp3-bitrate 320", "song.mp3", 320},
        {"--mp3-bitrate 320 --preset=car", "song.mp3", 320},
        {"--preset phone -t mp3", "song.mp3", 192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string out = folder / "out";
        // Every case writes the same song.mp3, so one left from the round before could be measured
        // in place of this round's.
        fs::remove_all(out);
        const auto r = Run(std::string("-q ") + c.options + " -o " + ShellQuote(out) + " " + ShellQuote(source));
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(Mp3BitRate(out + "/" + c.output), c.kbps * 1000);
    }
    // The phone preset's cover limit stays when only the target is changed.
    Source("covered.flac", Picture(1200, 800, "png"));
    const auto r =
        Run("-q --preset phone -t flac -o " + ShellQuote(folder / "out") + " " + ShellQuote(folder / "covered.flac"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Pictures(folder / "out/covered.flac"), std::vector<std::string>{"png,500,333"});
}

TEST_F(Presets, AFilesPresetIsUsedWithItsTargetQualityAndFlatTree) {
    // The file's "archive" replaces the shipped one, which keeps the tree. With it,
    // music/a/one.wav becomes out/one.flac and not out/a/one.flac, which is how the test tells the
    // two apart. Quality 0 has to count as a real FLAC level here, not as a missing value.
    WritePresets(R"({"presets": [{"name": "archive", "target": "flac", "quality": 0, "keep_tree": false},
                                 {"name": "small", "target": "mp3", "quality": 64}]})");
    Source("music/a/one.wav");
    Source("music/b/two.wav");
    auto r = Run("-q --preset ARCHIVE -o " + ShellQuote(folder / "out") + " " + ShellQuote(folder / "music"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(AudioCodec(folder / "out/one.flac"), "flac");
    EXPECT_EQ(AudioCodec(folder / "out/two.flac"), "flac");
    EXPECT_FALSE(fs::exists(folder / "out/a"));

    r = Run("-q --preset small -o " + ShellQuote(folder / "small") + " " + ShellQuote(folder / "music/a/one.wav"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Mp3BitRate(folder / "small/one.mp3"), 64000);
}

// A preset's name pattern names the outputs from their tags; --name given beats it.
TEST_F(Presets, APresetsNamePatternNamesTheOutputs) {
    WritePresets(R"({"presets": [{"name": "stick", "target": "mp3", "quality": 128,
                                  "name_pattern": "{artist}/{title}"},
                                 {"name": "broken", "target": "mp3", "quality": 128, "name_pattern": "{nope}"}]})");
    const std::string source = folder / "one.flac";
    // The pattern is filled from these two tags; its slash makes a folder, so the output is
    // Band/Song.mp3.
    ASSERT_EQ(Shell("ffmpeg -nostdin -v error -f lavfi -i sine=duration=1 -metadata artist=Band -metadata title=Song " +
                    ShellQuote(source))
                  .status,
              0);
    auto r = Run("-q --preset stick -o " + ShellQuote(folder / "out") + " " + ShellQuote(source));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(AudioCodec(folder / "out/Band/Song.mp3"), HasSubstr("mp3"));
    r = Run("-q --preset stick --name '{title}' -o " + ShellQuote(folder / "given") + " " + ShellQuote(source));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(AudioCodec(folder / "given/Song.mp3"), HasSubstr("mp3"));
    // "broken" was in the file during the two runs above and did not disturb them; its pattern
    // matters only once that preset is chosen, and then it ends the run with status 2.
    r = Run("-q --preset broken -o " + ShellQuote(folder / "bad") + " " + ShellQuote(source));
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.output, HasSubstr("the preset 'broken' names files by a pattern that does not parse"));
}

TEST_F(Presets, AnUnknownNameIsAUsageErrorThatListsTheNames) {
    WritePresets(R"({"presets": [{"name": "stick", "target": "wav"}]})");
    const std::string source = Source("song.wav");
    const auto r = Run("--preset bike " + ShellQuote(source));
    EXPECT_EQ(r.status, 2);
    // The names are the shipped ones in their own order, then the file's.
    EXPECT_THAT(r.output, HasSubstr("unknown preset 'bike' (car, phone, archive or stick)"));
    // Without -o an output would land beside the source, so this shows that no other preset was
    // used instead.
    EXPECT_FALSE(fs::exists(folder / "song.mp3"));
}

// A damaged or hostile presets file: a line that names it, the shipped
// presets still convert, the file is not changed, nothing stalls.
TEST_F(Presets, ADamagedPresetsFileGivesALineAndTheShippedOnesStillWork) {
    // `content` is a std::string because the binary case starts with a zero byte: the explicit
    // length 5 keeps all its bytes, where a plain literal would end at once. The deep case opens
    // 100000 brackets, enough to exhaust the stack of a parser that recurses without a limit. The
    // large case is valid JSON followed by 2 MiB of spaces, so its size is the only ground for
    // refusing it.
    struct Case {
        const char* what;
        std::string content;
        const char* line;
    } cases[] = {
        {"not JSON", "{\"presets\": [ {\"name\": \"car\",", "is damaged (not JSON at line 1, column"},
        {"nested deep", std::string(100000, '[') + std::string(100000, ']'), "it nests deeper than a list of presets"},
        {"no list", R"({"presets": {"car": 1}})", "is damaged (no list of presets)"},
        {"huge number", R"({"presets": [{"name": "x", "target": "ogg", "quality": 1e999}]})",
         "is damaged (a number out of range)"},
        {"binary", std::string("\x00\xff\xfe{\x01", 5), "is damaged (not JSON"},
        {"too large", "{\"presets\": []}" + std::string(2 << 20, ' '), "it is larger than 1024 KiB"},
    };
    const std::string source = Source("song.wav");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WritePresets(c.content);
        fs::remove_all(folder / "out");
        auto r = Run("--preset car -o " + ShellQuote(folder / "out") + " " + ShellQuote(source));
        // A damaged file does not fail a conversion with a shipped preset, but the listing below,
        // whose answer is then incomplete, exits with 1.
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_THAT(r.output, HasSubstr("The presets file '" + config + "/Ostrana/presets.json'"));
        EXPECT_THAT(r.output, HasSubstr(c.line));
        EXPECT_THAT(r.output, HasSubstr("only the shipped presets can be used."));
        EXPECT_EQ(Mp3BitRate(folder / "out/song.mp3"), 192000);
        r = Run("--list-presets");
        EXPECT_EQ(r.status, 1);
        EXPECT_THAT(r.output, HasSubstr("phone: opus 96 kbit/s"));
        // Read after both runs, so neither of them may have rewritten or repaired the file.
        EXPECT_EQ(test::ReadAll(config + "/Ostrana/presets.json"), c.content);
    }

    // A FIFO in its place is not waited on.
    fs::remove(config + "/Ostrana/presets.json");
    ASSERT_EQ(::mkfifo((config + "/Ostrana/presets.json").c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here; a
    // program that simply opened the file would hang this test.
    const auto r = Run("--list-presets");
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.output, HasSubstr("could not be read (it is not a regular file)"));
}

// A bad preset is left out with a line; the file's good ones still count.
TEST_F(Presets, ADamagedPresetIsLeftOutAndTheOthersKept) {
    // Presets are numbered from 1 by their place in the list, and the bare 7 counts too, as preset
    // 8. The ninth quality is 2^64 - 1, which would turn into -1 if narrowed to a signed 64-bit
    // number. "good" carries an unknown key, which must be ignored and not cost the preset its
    // place.
    WritePresets(R"({"presets": [
        {"name": "a", "target": "ogg", "quality": 11},
        {"name": "b", "target": "tape"},
        {"name": "", "target": "mp3"},
        {"name": "d", "target": "mp3", "quality": 100},
        {"name": "e", "target": "flac", "max_art_size": -5},
        {"name": "f", "target": "wav", "quality": 3},
        {"name": "g", "target": "flac", "keep_tree": "yes"},
        7,
        {"name": "i", "target": "ogg", "quality": 18446744073709551615},
        {"name": "good", "target": "opus", "quality": 64, "future": [1]}
    ]})");
    const auto r = Run("--list-presets");
    EXPECT_EQ(r.status, 1);
    // The third preset's line has no name in brackets, because its name is empty.
    for (const char* line : {
             "Preset 1 ('a') of the presets file '",
             "is left out: its quality is not one of the ogg target's.",
             "Preset 2 ('b') of",
             "its target is not one of wav, mp3",
             "Preset 3 of",
             "it has no name of 1 to 64 bytes.",
             "Preset 4 ('d') of",
             "Preset 5 ('e') of",
             "max_art_size is not 0 (any size) or 1 to 16384 pixels.",
             "Preset 6 ('f') of",
             "its quality is not one of the wav target's.",
             "Preset 7 ('g') of",
             "keep_tree is not true or false.",
             "Preset 8 of",
             "it is not an object.",
             "Preset 9 ('i') of the presets file '",
         })
        EXPECT_THAT(r.output, HasSubstr(line));
    EXPECT_THAT(r.output, HasSubstr("good: opus 64 kbit/s, keep tree\n"));
    // The leading newline ties the match to the start of a listing line, so the complaint about
    // preset 'a' does not trigger it.
    EXPECT_THAT(r.output, Not(HasSubstr("\na: ")));
}

// --max-art-size on MP3 and FLAC targets: a larger picture is scaled to fit,
// a smaller one, one Qt cannot decode and one whose header claims a huge
// size are copied byte for byte.
TEST_F(Presets, MaxArtSizeScalesLargePicturesAndCopiesTheOthers) {
    const std::string big = Source("big.flac", Picture(1200, 800, "png"));
    const std::string jpeg = Source("jpeg.mp3", Picture(1200, 800, "jpg"));
    const std::string small = Source("small.flac", Picture(200, 100, "png"));
    // A picture whose bytes are no image at all, named a JPEG.
    const std::string garbage = folder.WriteFile("garbage.bin", std::string(3000, '\x5a'));
    const std::string odd = Source("odd.flac");
    // 3 is the front cover type. Giving the size by hand lets metaflac store bytes that it could
    // not read a size from.
    ASSERT_EQ(
        Shell("metaflac --import-picture-from='3|image/jpeg||300x200x24|" + garbage + "' " + ShellQuote(odd)).status,
        0);
    // A JPEG whose header claims 60000 x 60000 pixels, its data cut short.
    std::string bomb = test::ReadAll(Picture(64, 48, "jpg"));
    // FF C0 starts the baseline frame header: two bytes of marker, two of length and one of
    // precision, then height and width in two bytes each. So the four bytes from offset 5 are the
    // size, and EA 60 is 60000. Decoded at three bytes a pixel, such a picture would take 10.8 GB.
    const std::size_t frame = bomb.find("\xff\xc0");
    ASSERT_NE(frame, std::string::npos);
    bomb.replace(frame + 5, 4, "\xea\x60\xea\x60");
    // The frame header stays whole, and FF D9, the end of image marker, closes the shortened file.
    bomb = bomb.substr(0, frame + 200) + "\xff\xd9";
    const std::string claimed = folder.WriteFile("bomb.jpg", bomb);
    const std::string huge = Source("huge.flac");
    // The picture block itself says 1 x 1; the huge size stands only in the JPEG's own header.
    ASSERT_EQ(Shell("metaflac --import-picture-from='3|image/jpeg||1x1x24|" + claimed + "' " + ShellQuote(huge)).status,
              0);
    for (const char* target : {"mp3", "flac"}) {
        SCOPED_TRACE(target);
        const std::string out = folder / (std::string("out-") + target);
        const auto r =
            Run(std::string("-q -t ") + target + " --max-art-size 300 -o " + ShellQuote(out) + " " + ShellQuote(big) +
                " " + ShellQuote(jpeg) + " " + ShellQuote(small) + " " + ShellQuote(odd) + " " + ShellQuote(huge));
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string ext = std::string(".") + target;
        // 1200 x 800 with a limit of 300 is scaled by 1/4, to 300 x 200; 200 x 100 already fits
        // and is not enlarged.
        EXPECT_EQ(Pictures(out + "/big" + ext), std::vector<std::string>{"png,300,200"});
        EXPECT_EQ(Pictures(out + "/jpeg" + ext), std::vector<std::string>{"mjpeg,300,200"});
        EXPECT_EQ(Pictures(out + "/small" + ext), std::vector<std::string>{"png,200,100"});
    }
    // The FLAC outputs' pictures as metaflac exports them.
    const std::string out = folder / "out-flac";
    // Takes the picture's raw bytes out of a FLAC output, since ffprobe's codec and size could not
    // show whether a picture was encoded again.
    const auto exported = [&](const std::string& name) {
        const std::string picture = folder / (name + ".exported");
        Shell("metaflac --export-picture-to=" + ShellQuote(picture) + " " + ShellQuote(out + "/" + name + ".flac"));
        return test::ReadAll(picture);
    };
    EXPECT_EQ(exported("small"), test::ReadAll(folder / "cover-200x100.png"));
    EXPECT_EQ(exported("odd"), std::string(3000, '\x5a'));
    EXPECT_EQ(exported("huge"), bomb);
    // A FLAC picture block stores the width apart from the image, so it has to be updated along
    // with the scaled picture.
    EXPECT_THAT(Shell("metaflac --list --block-type=PICTURE " + ShellQuote(out + "/big.flac")).output,
                HasSubstr("width: 300"));

    // 0 and 16385 lie just outside the range at either end. The option refuses 0, although a
    // presets file may use it for any size.
    for (const char* bad : {"0", "16385", "12px", ""}) {
        const auto r = Run(std::string("--max-art-size '") + bad + "' " + ShellQuote(big));
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_THAT(r.output, HasSubstr("for --max-art-size (1 to 16384 pixels)"));
    }
}

}  // namespace
}  // namespace kestrov
