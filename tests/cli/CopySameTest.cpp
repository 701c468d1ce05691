// --copy-same through kestrov-convert: a source already in the target's
// format is copied, its audio bytes as they were (as ffmpeg's stream copy and
// flac see them) and its tags those a converted row gets (as ffprobe reads
// them); and the notes --dry-run gives of copies and lossy to lossy rows.
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/cli/CliFixtures.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

using test::ShellQuote;
using ::testing::HasSubstr;
using ::testing::Not;

using test::merged::Convert;
using test::merged::Shell;

// The MD5 of the audio stream's packets as they are in the file (no decoding).
std::string StreamMd5(const std::string& path) {
    // The hash covers the packets that -map 0:a picks and nothing of the container, so two files
    // with different tags but the same frames compare equal. That is what lets a copy with
    // rewritten tags be told from a new encoding.
    return Shell("ffmpeg -nostdin -v error -i " + ShellQuote(path) + " -map 0:a -c copy -f md5 -").output;
}

// The MD5 of the decoded audio.
std::string DecodedMd5(const std::string& path) {
    // With no -c copy, ffmpeg decodes first and hashes 16-bit samples, the default of its md5
    // output. A FLAC encoded at another level would give the same hash here, so this shows equal
    // sound, while StreamMd5 shows equal bytes.
    return Shell("ffmpeg -nostdin -v error -i " + ShellQuote(path) + " -map 0:a -f md5 -").output;
}

// The file's tags as ffprobe lists them, one "key=value" a line, in its order.
std::string Tags(const std::string& path) {
    // noprint_wrappers drops the [FORMAT] lines, but ffprobe still puts "TAG:" before each key.
    // The tests therefore look for substrings such as "title=Copied Song" and not for whole lines.
    return Shell("ffprobe -v error -show_entries format_tags -of default=noprint_wrappers=1 " + ShellQuote(path))
        .output;
}

// Reads chosen entries of the first audio stream; several come back joined by commas, such as
// "pcm_s16le,44100" for codec_name and sample_rate. The line end and any trailing comma are
// stripped so that callers can compare with a bare value.
std::string Field(const std::string& path, const std::string& entry) {
    std::string out =
        Shell("ffprobe -v error -select_streams a:0 -show_entries " + entry + " -of csv=p=0 " + ShellQuote(path))
            .output;
    while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
    return out;
}

// GoogleTest builds a new fixture for each test, so each works on its own TestFolder and can reuse
// names such as report.jsonl and out.
class CopySame : public ::testing::Test {
protected:
    // A 3 s tone made by ffmpeg with the given output options and a few tags.
    std::string Make(const std::string& name, const std::string& options) {
        // The extension of the name chooses the container ffmpeg writes, unless the options name
        // one.
        const std::string path = folder / name;
        const auto r =
            Shell("ffmpeg -nostdin -v error -y -f lavfi -i 'sine=frequency=440:duration=3' " + options +
                  " -metadata title='Copied Song' -metadata artist=Someone -metadata album=Album " + ShellQuote(path));
        // A GoogleTest ASSERT can stand only in a function returning void, so a failed ffmpeg is
        // recorded here and the test goes on with the path.
        EXPECT_EQ(r.status, 0) << r.output;
        return path;
    }
    // Only builds the path. The converter names its output after the source's stem and the target,
    // so named.wav sent to mp3 is looked up as named.mp3.
    std::string Out(const std::string& sub, const std::string& name) { return folder / (sub + "/" + name); }

    test::TestFolder folder;
};

TEST_F(CopySame, Mp3AtOrBelowTheBitRateIsCopiedAboveItIsEncoded) {
    // Exactly at the limit the test sets with --mp3-bitrate 128, so it pins down that an equal
    // rate still counts as a copy.
    const std::string at = Make("at128.mp3", "-ac 2 -c:a libmp3lame -b:a 128k");
    const std::string above = Make("above.mp3", "-ac 2 -c:a libmp3lame -b:a 256k");
    // MP3 content under another name: judged by what it holds.
    const std::string named = folder / "named.wav";
    std::filesystem::copy_file(Make("vbr.mp3", "-ac 2 -c:a libmp3lame -q:a 6"), named);

    const std::string report = folder / "report.jsonl";
    // The sources may finish in any order with -j 4, so the checks below look rows up by name and
    // never by position.
    const auto r =
        Convert("-j 4 --copy-same --mp3-bitrate 128 -t mp3 -o " + ShellQuote(folder / "copy") + " --report " +
                ShellQuote(report) + " " + ShellQuote(at) + " " + ShellQuote(above) + " " + ShellQuote(named));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("1 converted, 2 copied."));
    // The same two sources without --copy-same: these encoded files supply the tags that the
    // copies are expected to carry.
    const auto plain = Convert("-q --mp3-bitrate 128 -t mp3 -o " + ShellQuote(folder / "conv") + " " + ShellQuote(at) +
                               " " + ShellQuote(named));
    ASSERT_EQ(plain.status, 0) << plain.output;

    for (const char* name : {"at128", "named"}) {
        SCOPED_TRACE(name);
        const std::string source = std::string(name) == "named" ? named : at;
        const std::string copy = Out("copy", std::string(name) + ".mp3");
        // Equal packets although the tags were written anew: only the data around the audio may
        // differ.
        EXPECT_EQ(StreamMd5(copy), StreamMd5(source));
        // The tags of a converted row: mapped from the source, not the source's own (its encoder's).
        const std::string tags = Tags(copy);
        EXPECT_EQ(tags, Tags(Out("conv", std::string(name) + ".mp3")));
        EXPECT_THAT(tags, HasSubstr("title=Copied Song"));
        // Shows that the source does carry an encoder tag; without this the next check would pass
        // even if tags were taken over unchanged.
        EXPECT_THAT(Tags(source), HasSubstr("encoder="));
        EXPECT_THAT(tags, Not(HasSubstr("encoder=")));
    }
    const std::string encoded = Out("copy", "above.mp3");
    EXPECT_NE(StreamMd5(encoded), StreamMd5(above));
    // ffprobe gives bits per second, so the 128 of the option reads as 128000.
    EXPECT_EQ(Field(encoded, "stream=bit_rate"), "128000");

    const std::string lines = test::ReadAll(report);
    // The report is matched as text. The end of the destination path followed at once by the
    // status ties each status to its own row.
    EXPECT_THAT(lines, HasSubstr("at128.mp3\",\"status\":\"copied\""));
    EXPECT_THAT(lines, HasSubstr("named.mp3\",\"status\":\"copied\""));
    EXPECT_THAT(lines, HasSubstr("above.mp3\",\"status\":\"converted\""));
}

TEST_F(CopySame, ACopyGetsTheMeasuredGainsAndNormalizingEncodes) {
    const std::string source = Make("song.mp3", "-ac 2 -c:a libmp3lame -b:a 128k");
    // The measured gain goes into the tags and leaves the audio alone, so asking for it does not
    // rule out a copy.
    const auto measured = Convert("-q --copy-same --replaygain track -t mp3 -o " + ShellQuote(folder / "gain") + " " +
                                  ShellQuote(source));
    ASSERT_EQ(measured.status, 0) << measured.output;
    const std::string copy = Out("gain", "song.mp3");
    EXPECT_EQ(StreamMd5(copy), StreamMd5(source));
    EXPECT_THAT(Tags(copy), HasSubstr("REPLAYGAIN_TRACK_GAIN="));

    const std::string report = folder / "report.jsonl";
    // Normalizing has to change the samples, which passing the packets through cannot do. The same
    // source that was copied above must therefore be encoded, even with --copy-same.
    const auto normalized = Convert("-q --copy-same --normalize -16 -t mp3 -o " + ShellQuote(folder / "norm") +
                                    " --report " + ShellQuote(report) + " " + ShellQuote(source));
    ASSERT_EQ(normalized.status, 0) << normalized.output;
    EXPECT_THAT(test::ReadAll(report), HasSubstr("\"status\":\"converted\""));
    EXPECT_NE(StreamMd5(Out("norm", "song.mp3")), StreamMd5(source));
}

TEST_F(CopySame, FlacIsCopiedWholeAndAnExistingCopyIsKeptOrReplaced) {
    const std::string source = Make("song.flac", "-ac 2 -c:a flac -compression_level 0");
    const std::string copy = Out("out", "song.flac");
    // Shared by the three runs below. It ends in a space because the source is appended to it
    // directly.
    const std::string run = "--copy-same -t flac --flac-level 8 -o " + ShellQuote(folder / "out") + " ";
    const auto first = Convert("-q " + run + ShellQuote(source));
    ASSERT_EQ(first.status, 0) << first.output;
    // flac -t decodes the whole file and compares the result with the MD5 stored in its header, so
    // a truncated or altered copy fails.
    const auto test = Shell("flac -s -t " + ShellQuote(copy));
    EXPECT_EQ(test.status, 0) << test.output;
    EXPECT_EQ(DecodedMd5(copy), DecodedMd5(source));
    EXPECT_EQ(Shell("metaflac --show-md5sum " + ShellQuote(copy)).output,
              Shell("metaflac --show-md5sum " + ShellQuote(source)).output);
    // Level 0 as it was, not re-encoded at level 8: the same size of audio.
    EXPECT_EQ(StreamMd5(copy), StreamMd5(source));
    EXPECT_THAT(Tags(copy), HasSubstr("ARTIST=Someone"));

    // Without --overwrite the copy is skipped as any destination is; with it, replaced.
    const auto kept = Convert(run + ShellQuote(source));
    // The first run left song.flac in out, so this one finds its destination taken. It runs
    // without -q because the notice is what is checked.
    EXPECT_THAT(kept.output, HasSubstr("skipped"));
    const std::string report = folder / "report.jsonl";
    const auto replaced = Convert("--overwrite --report " + ShellQuote(report) + " " + run + ShellQuote(source));
    ASSERT_EQ(replaced.status, 0) << replaced.output;
    // Replacing is still a copy: --overwrite decides whether the destination may be written, not
    // how it is made.
    EXPECT_THAT(test::ReadAll(report), HasSubstr("\"status\":\"copied\""));
    EXPECT_EQ(Shell("flac -s -t " + ShellQuote(copy)).status, 0);
}

TEST_F(CopySame, WavOfTheAskedFormatIsCopiedAnotherIsConverted) {
    const std::string same = Make("same.wav", "-ac 2 -ar 44100 -c:a pcm_s16le");
    // Differs from the WAV default in both rate and sample size, so it has to come out as 44100 Hz
    // and 16 bits like its neighbour.
    const std::string other = Make("other.wav", "-ac 2 -ar 48000 -c:a pcm_s24le");
    const std::string report = folder / "report.jsonl";
    const auto r = Convert("-q --copy-same -t wav -o " + ShellQuote(folder / "out") + " --report " +
                           ShellQuote(report) + " " + ShellQuote(same) + " " + ShellQuote(other));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(DecodedMd5(Out("out", "same.wav")), DecodedMd5(same));
    EXPECT_EQ(Field(Out("out", "same.wav"), "stream=codec_name,sample_rate"), "pcm_s16le,44100");
    EXPECT_EQ(Field(Out("out", "other.wav"), "stream=codec_name,sample_rate"), "pcm_s16le,44100");
    const std::string lines = test::ReadAll(report);
    EXPECT_THAT(lines, HasSubstr("same.wav\",\"status\":\"copied\""));
    EXPECT_THAT(lines, HasSubstr("other.wav\",\"status\":\"converted\""));
}

TEST_F(CopySame, DryRunNotesCopiesAndLossyToLossy) {
    const std::string mp3 = Make("song.mp3", "-ac 2 -c:a libmp3lame -b:a 128k");
    const std::string flac = Make("tune.flac", "-ac 2 -c:a flac");
    const std::string opus = Make("voice.opus", "-ac 2 -c:a libopus -b:a 64k");

    const auto toMp3 = Convert("--dry-run --copy-same -t mp3 -o " + ShellQuote(folder / "out") + " " + ShellQuote(mp3) +
                               " " + ShellQuote(flac) + " " + ShellQuote(opus));
    ASSERT_EQ(toMp3.status, 0) << toMp3.output;
    EXPECT_THAT(toMp3.output, HasSubstr("song.mp3 (copied: already MP3 at 128 kbit/s)\n"));
    EXPECT_THAT(toMp3.output, HasSubstr("voice.mp3 (lossy to lossy: quality is lost)\n"));
    // The line end right after the name proves that a lossless source gets no note at all.
    EXPECT_THAT(toMp3.output, HasSubstr("tune.mp3\n"));

    // The same three sources seen from another target: now the Opus file at 64 kbit/s is under the
    // limit of 128 and is the copy, while the MP3 becomes lossy to lossy.
    const auto toOpus = Convert("--dry-run --copy-same -t opus --opus-bitrate 128 -o " + ShellQuote(folder / "out") +
                                " " + ShellQuote(mp3) + " " + ShellQuote(flac) + " " + ShellQuote(opus));
    ASSERT_EQ(toOpus.status, 0) << toOpus.output;
    EXPECT_THAT(toOpus.output, HasSubstr("song.opus (lossy to lossy: quality is lost)\n"));
    EXPECT_THAT(toOpus.output, HasSubstr("tune.opus\n"));
    // Stops before the number, since the rate reported for the Opus file need not be exactly the
    // 64 kbit/s asked of the encoder.
    EXPECT_THAT(toOpus.output, HasSubstr("voice.opus (copied: already Opus at "));
    // Without --copy-same the same MP3 is one more lossy to lossy row.
    const auto plain = Convert("--dry-run -t mp3 -o " + ShellQuote(folder / "out") + " " + ShellQuote(mp3));
    EXPECT_THAT(plain.output, HasSubstr("song.mp3 (lossy to lossy: quality is lost)\n"));
    // Three dry runs named this folder as their destination, and none may have created it.
    EXPECT_FALSE(std::filesystem::exists(folder / "out"));
}

TEST_F(CopySame, DamagedMp3IsConvertedNotCopied) {
    // Frames, then a stretch of junk: not a whole MP3 stream, so not passed on as one.
    const std::string source = Make("damaged.mp3", "-ac 2 -c:a libmp3lame -b:a 128k");
    const std::string good = folder / "good.mp3";
    // Taken before the damage is done, as the undamaged control and as the frames that follow the
    // junk.
    std::filesystem::copy_file(source, good);
    // Appends 20000 random bytes and then the whole good file, so the junk lies between two runs
    // of valid frames and not just at the end.
    ASSERT_EQ(Shell("head -c 20000 /dev/urandom >> " + ShellQuote(source) + " && cat " + ShellQuote(good) + " >> " +
                    ShellQuote(source))
                  .status,
              0);
    const std::string report = folder / "report.jsonl";
    const auto r = Convert("-q --copy-same -t mp3 -o " + ShellQuote(folder / "out") + " --report " +
                           ShellQuote(report) + " " + ShellQuote(source) + " " + ShellQuote(good));
    const std::string lines = test::ReadAll(report);
    // The junk differs on each run, so the test asks only that this row is not a copy; it does not
    // demand that the conversion succeeds.
    EXPECT_THAT(lines, Not(HasSubstr("damaged.mp3\",\"status\":\"copied\"")));
    EXPECT_THAT(lines, HasSubstr("good.mp3\",\"status\":\"copied\""));
    // 2 is the status for bad usage. Both 0 and 1 are accepted, since the damaged source may be
    // reported as a problem.
    EXPECT_NE(r.status, 2) << r.output;
}

}  // namespace
}  // namespace kestrov
