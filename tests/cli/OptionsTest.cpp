/*
 * Checks how command-line words become settings, and how a batch picks its sources and names its
 * outputs, without converting any audio. The command-line tests send their words through Parse
 * into a new CliOptions, then compare the settings or look for a fragment of the error text.
 * Tables of cases pin the defaults, the limits and the conflicts between options, while other
 * tests walk the program's own quality and wave format lists, so a row added there is covered
 * without an edit here. The last parts call DestinationRule and FolderScan directly; the scan
 * works on a temporary folder whose files are told apart by name.
 */
#include <gtest/gtest.h>

#include "app/batch/Destination.h"
#include "app/batch/FolderScan.h"
#include "app/batch/TargetChoices.h"
#include "cli/Options.h"
#include "cli/WaveFormatNames.h"
#include "tests/cli/ParseFixture.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

using test::Parse;

// One long command line mixes the accepted spellings: a value as the next word, a value joined to
// its short option as in -j3, and "--", after which "-b.mp3" is a source although it starts with a
// dash.
TEST(CommandLine, SettingsFromOptions) {
    CliOptions o;
    std::string error;
    ASSERT_TRUE(
        Parse({"-t", "mp3", "--mp3-rate", "32000", "--mono", "--mp3-bitrate", "56", "--types", "mp3,WAV,opus,Other",
               "--no-recurse", "-o", "out", "--overwrite", "-q", "-j3", "a.wav", "--", "-b.mp3"},
              o, error))
        << error;
    CliOptions wma;
    // The WMA quality is an index into a table, not a rate: 6 must set both the sample rate,
    // 32000, and the bit rate, 48. The value is joined by "=" here, the other long form.
    ASSERT_TRUE(Parse({"-t", "wma", "--wma-quality=6", "a.wav"}, wma, error)) << error;
    EXPECT_EQ(wma.settings.outputFormat, kOutputWma);
    EXPECT_EQ(wma.settings.wmaSampleRate, 32000u);
    EXPECT_EQ(wma.settings.wmaBitrate, 48u);
    EXPECT_EQ(o.settings.mp3SampleRate, 32000u);
    EXPECT_EQ(o.settings.mp3Stereo, 0);
    EXPECT_EQ(o.settings.mp3Bitrate, 56u);
    // The list "mp3,WAV,opus,Other" is read without regard to case and replaces the default
    // choice, so the types it leaves out are refused. There is no separate type for opus: naming
    // it switches on kOgg.
    EXPECT_TRUE(o.types.Takes(SourceType::kMp3) && o.types.Takes(SourceType::kWav) && !o.types.Takes(SourceType::kWma));
    EXPECT_TRUE(o.types.Takes(SourceType::kOgg) && o.types.Takes(SourceType::kOther) &&
                !o.types.Takes(SourceType::kFlac) && !o.types.Takes(SourceType::kAac));
    EXPECT_FALSE(o.recurse);
    EXPECT_EQ(o.outputFolder, "out");
    EXPECT_TRUE(o.overwrite && o.quiet);
    EXPECT_EQ(o.jobs, 3);
    EXPECT_EQ(o.sources, (std::vector<std::string>{"a.wav", "-b.mp3"}));
}

// Each row states the four encoder values, not just the one it sets, so an option that spills into
// another encoder's setting fails. In the opus row 510 is given, and FLAC 5, AAC 192 and Vorbis 5
// must stay at their defaults.
TEST(CommandLine, EncodedTargetsAndTheirValues) {
    struct Case {
        std::vector<std::string> args;
        OutputFormat format;
        std::uint32_t flac, opus, aac;
        std::int32_t vorbis;
    } const cases[] = {
        {{"-t", "FLAC", "x"}, kOutputFlac, 5, 128, 192, 5},
        {{"-t", "ogg", "--vorbis-quality=-1", "x"}, kOutputVorbis, 5, 128, 192, -1},
        {{"--to", "opus", "--opus-bitrate", "510", "x"}, kOutputOpus, 5, 510, 192, 5},
        {{"-t", "m4a", "--aac-bitrate", "64", "x"}, kOutputAac, 5, 128, 64, 5},
    };
    for (const Case& c : cases) {
        CliOptions o;
        std::string error;
        ASSERT_TRUE(Parse(c.args, o, error)) << error;
        EXPECT_EQ(o.settings.outputFormat, c.format);
        EXPECT_EQ(o.settings.flacLevel, c.flac);
        EXPECT_EQ(o.settings.vorbisQuality, c.vorbis);
        EXPECT_EQ(o.settings.opusBitrate, c.opus);
        EXPECT_EQ(o.settings.aacBitrate, c.aac);
    }
}

// The mode follows from which option was given, and the values of the modes not chosen keep their
// defaults, quality 2 and mean 160. With "--mp3-abr 32" the mean becomes 32 and the quality stays
// 2; with "--mp3-vbr 0" it is the other way round, 0 and 160.
TEST(CommandLine, Mp3BitrateModes) {
    struct Case {
        std::vector<std::string> args;
        std::uint8_t mode;
        std::uint32_t quality, mean;
    } const cases[] = {
        {{"x"}, kMp3Constant, 2, 160},
        {{"--mp3-bitrate", "320", "x"}, kMp3Constant, 2, 160},
        {{"--mp3-vbr", "0", "x"}, kMp3Variable, 0, 160},
        {{"-t", "mp3", "--mp3-vbr=9", "--mono", "x"}, kMp3Variable, 9, 160},
        {{"--mp3-vbr", "4", "--mp3-vbr", "6", "x"}, kMp3Variable, 6, 160},  // the last counts
        {{"--mp3-abr", "32", "x"}, kMp3Average, 2, 32},
        {{"--mp3-abr", "320", "--mp3-rate", "48000", "x"}, kMp3Average, 2, 320},
        // An option beats the preset's bitrate wherever it stands.
        {{"--mp3-vbr", "0", "--preset", "car", "x"}, kMp3Variable, 0, 160},
        {{"--preset", "car", "x"}, kMp3Constant, 2, 160},
    };
    for (const Case& c : cases) {
        CliOptions o;
        std::string error;
        ASSERT_TRUE(Parse(c.args, o, error)) << error;
        EXPECT_EQ(o.settings.mp3Mode, c.mode) << c.args[0];
        EXPECT_EQ(o.settings.mp3VbrQuality, c.quality) << c.args[0];
        EXPECT_EQ(o.settings.mp3AbrBitrate, c.mean) << c.args[0];
    }
    // The help text must list both options together with their value names, so renaming a
    // placeholder there fails here too.
    for (const char* option : {"--mp3-vbr N", "--mp3-abr KBPS"})
        EXPECT_NE(std::string(EnglishUsage()).find(option), std::string::npos) << option;
}

// A lone source must be enough. Changing a default in the program breaks this test, and several
// rows of the tables above that rely on untouched values.
TEST(CommandLine, Defaults) {
    CliOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"x.wav"}, o, error));
    EXPECT_EQ(o.settings.outputFormat, kOutputMp3);
    EXPECT_EQ(o.settings.mp3Bitrate, 192u);
    EXPECT_EQ(o.settings.mp3SampleRate, 44100u);
    EXPECT_EQ(o.settings.mp3Stereo, 1);
    EXPECT_EQ(o.settings.wmaBitrate, 160u);
    const WaveFormat* wave = o.settings.WaveFormatRecord();
    // The unary plus passes a promoted copy of the field, since EXPECT_EQ takes its arguments by
    // reference and would otherwise bind to the field inside the record.
    EXPECT_EQ(+wave->formatTag, kWaveFormatPcm);
    EXPECT_EQ(+wave->samplesPerSec, 44100u);
    EXPECT_EQ(+wave->bitsPerSample, 16);
    EXPECT_TRUE(o.recurse);
}

// A fragment holds just the part of the message that matters for its case. "--mono -t opus" must
// fail although the target comes later, so options are matched to the target after the whole line
// is read. "--mp3-bitrate 192" fails with -t flac although 192 is the default, so what counts is
// that the option was given. Conflict messages name the two options in the order they were typed.
TEST(CommandLine, BadUsageNamesTheOptionOrValue) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "no SOURCE"},
        {{"-t", "aiff", "x"}, "'aiff'"},
        {{"-t", "flac", "--flac-level", "9", "x"}, "invalid FLAC level '9' (0 to 8)"},
        {{"--vorbis-quality", "-2", "x"}, "'-2' (-1 to 10)"},
        {{"--opus-bitrate", "96", "x"}, "option '--opus-bitrate' applies to -t opus only, not to -t mp3"},
        {{"-t", "flac", "--mp3-bitrate", "192", "x"}, "option '--mp3-bitrate' applies to -t mp3 only, not to -t flac"},
        {{"--mono", "-t", "opus", "x"}, "'--mono' applies to -t mp3 only"},
        {{"-t", "mp3", "--wma-quality", "2", "x"}, "'--wma-quality' applies to -t wma only"},
        {{"-j0", "x"}, "invalid number of files at once '0' for -j"},
        {{"-jx", "x"}, "'x' for -j"},
        {{"--opus-bitrate", "511", "x"}, "'511' (6 to 510)"},
        {{"--aac-bitrate", "192k", "x"}, "'192k' (64 to 320)"},
        {{"--mp3-bitrate", "100", "x"}, "'100'"},
        {{"--mp3-rate", "22050", "x"}, "'22050'"},
        {{"--wma-quality", "8", "x"}, "'8'"},
        {{"--types", "wav,midi", "x"}, "'wav,midi'"},
        {{"--frobnicate", "x"}, "'--frobnicate'"},
        {{"x", "-o"}, "'-o'"},
        {{"--wave-format", "pcm:44100", "x"}, "'pcm:44100'"},
        {{"--wave-format", "pcm:44100:2:12", "x"}, "'pcm:44100:2:12'"},
        {{"--wave-format", "ima-adpcm:44100:2:4", "x"}, "pcm only"},
        {{"--wave-format", "gsm610:44100:2", "x"}, "no gsm610 format"},
        {{"--quiet=yes", "x"}, "'--quiet'"},
        {{"--mp3-vbr", "10", "x"}, "invalid MP3 VBR quality '10' (0 to 9)"},
        {{"--mp3-vbr", "-1", "x"}, "'-1'"},
        {{"--mp3-vbr", "V2", "x"}, "'V2'"},
        {{"--mp3-vbr", "", "x"}, "''"},
        {{"--mp3-abr", "31", "x"}, "invalid MP3 average bit rate '31' (32 to 320)"},
        {{"--mp3-abr", "321", "x"}, "'321'"},
        {{"--mp3-abr"}, "'--mp3-abr' needs a value"},
        {{"-t", "flac", "--mp3-vbr", "2", "x"}, "option '--mp3-vbr' applies to -t mp3 only, not to -t flac"},
        {{"--mp3-abr", "160", "-t", "opus", "x"}, "option '--mp3-abr' applies to -t mp3 only, not to -t opus"},
        {{"--mp3-vbr", "2", "--mp3-bitrate", "192", "x"},
         "options '--mp3-vbr' and '--mp3-bitrate' both choose the MP3 bit rate; give one"},
        {{"--mp3-bitrate", "192", "--mp3-abr=160", "x"}, "options '--mp3-bitrate' and '--mp3-abr' both choose"},
        {{"--mp3-abr", "160", "--mp3-vbr", "0", "x"}, "options '--mp3-abr' and '--mp3-vbr' both choose"},
    };
    // The error string is new for each case, so a message left by an earlier case cannot satisfy a
    // later one. EXPECT instead of ASSERT lets the remaining cases run after a failure.
    for (const auto& [args, fragment] : cases) {
        CliOptions o;
        std::string error;
        EXPECT_FALSE(Parse(args, o, error)) << fragment;
        EXPECT_NE(error.find(fragment), std::string::npos) << error;
    }
}

// Every quality row is reachable from the command line and sets that row's values.
TEST(CommandLine, EveryQualityRowParses) {
    for (const QualityRow& row : kMp3BitrateRows) {
        CliOptions o;
        std::string error;
        ASSERT_TRUE(Parse({"--mp3-bitrate", std::to_string(row.kbps), "x"}, o, error)) << error;
        EXPECT_EQ(o.settings.mp3Bitrate, row.kbps);
    }
    for (const QualityRow& row : kMp3RateRows) {
        CliOptions o;
        std::string error;
        ASSERT_TRUE(Parse({"--mp3-rate", std::to_string(row.rate), "x"}, o, error)) << error;
        EXPECT_EQ(o.settings.mp3SampleRate, row.rate);
    }
    // The row's index is the quality number the user types. The usage test above rejects 8, so a
    // ninth row in this table would make the two tests contradict each other.
    for (std::size_t i = 0; i < kWmaQualityRows.size(); ++i) {
        CliOptions o;
        std::string error;
        ASSERT_TRUE(Parse({"-t", "wma", "--wma-quality", std::to_string(i), "x"}, o, error)) << error;
        EXPECT_EQ(o.settings.wmaSampleRate, kWmaQualityRows[i].rate);
        EXPECT_EQ(o.settings.wmaBitrate, kWmaQualityRows[i].kbps);
    }
}

// Guards the printed list against the parser: a name the program offers must be one it accepts.
TEST(CommandLine, EveryListedWaveFormatParses) {
    const auto names = ListWaveFormatNames();
    ASSERT_FALSE(names.empty());
    for (const std::string& line : names) {
        // A listed line is the name, a tab and further text. Without a tab, find gives npos and
        // substr keeps the whole line.
        const std::string name = line.substr(0, line.find('\t'));
        std::vector<std::uint8_t> record;
        std::string error;
        ASSERT_TRUE(ParseWaveFormatName(name, record, error)) << line << ": " << error;
        const auto* format = reinterpret_cast<const WaveFormat*>(record.data());
        // The record is the fixed header followed by extraSize bytes, so its length must agree
        // with the count it carries; a mismatch would send a reader past the end or leave bytes
        // unread.
        EXPECT_EQ(record.size(), sizeof(WaveFormat) + format->extraSize) << line;
    }
}

// The source's extension is replaced, whatever its case: "Track 01.WAV" gives "Track 01.mp3". The
// dot in "/a.b/track" belongs to the folder, so nothing is cut and ".wav" is appended. A folder
// given as "/out/" gets no second slash, and an empty folder with toThisFolder set yields the bare
// name "x.wav".
TEST(DestinationRule, FolderNameAndExtension) {
    struct Case {
        bool toThisFolder;
        const char* folder;
        std::uint8_t format;
        const char* source;
        const char* destination;
    } const cases[] = {
        {false, "", kOutputMp3, "/music/Track 01.WAV", "/music/Track 01.mp3"},
        {true, "/out", kOutputMp3, "/music/Track 01.WAV", "/out/Track 01.mp3"},
        {true, "/out/", kOutputWma, "/music/a.mp3", "/out/a.wma"},
        {false, "", kOutputWav, "/a.b/track", "/a.b/track.wav"},
        {true, "", kOutputWav, "/music/x.mp3", "x.wav"},
    };
    for (const Case& c : cases) {
        DestinationRule rule{c.toThisFolder, c.folder, c.format};
        EXPECT_EQ(rule.DestinationFor(c.source), c.destination) << c.source;
    }
}

TEST(FolderScan, DepthFirstInNameOrderConvertibleOnly) {
    test::TestFolder folder;
    folder.MakeFolder("b/inner");
    folder.MakeFolder("skip");
    // The names are created out of order, so the expected order must come from the scan. Folder b
    // is visited between a.MP3 and c.wav, and its inner folder before x.wav; y.txt and d.mid are
    // of no convertible type.
    for (const char* name : {"c.wav", "a.MP3", "b/inner/z.wma", "b/y.txt", "b/x.wav", "skip/s.wav", "d.mid"})
        folder.WriteFile(name);
    std::vector<std::string> found;
    FolderScan scan;
    // Cuts the temporary folder's path and one slash. The lambda holds found by reference, so the
    // copy given to the second scan below fills the same vector.
    scan.addFile = [&](const std::string& path) { found.push_back(path.substr(folder.Path().size() + 1)); };
    // Folders reach this callback with a trailing slash; comparing without it would never match,
    // and skip/s.wav would be listed.
    scan.skipFolder = [&](const std::string& path) { return path == folder / "skip/"; };
    scan.AddFolderFiles(folder.Path(), true);
    EXPECT_EQ(found, (std::vector<std::string>{"a.MP3", "b/inner/z.wma", "b/x.wav", "c.wav"}));

    // One object gives each real file once, also over several calls.
    found.clear();
    scan.AddFolderFiles(folder.Path() + "/b/", true);
    EXPECT_TRUE(found.empty());

    // A new object remembers nothing of the first scan, so c.wav can be found again. With MP3
    // switched off and no recursion, a.MP3 and the contents of b drop out.
    FolderScan ownFiles;
    ownFiles.addFile = scan.addFile;
    ownFiles.types.Set(SourceType::kMp3, false);
    ownFiles.AddFolderFiles(folder.Path() + "/", false);
    EXPECT_EQ(found, std::vector<std::string>{"c.wav"});
}

// Copying tags is on by default and --no-tags turns it off, while the other three start off and
// are turned on. These are plain switches, so "--no-art=yes" is an error that names the option.
TEST(CommandLine, TagOptions) {
    CliOptions plain;
    std::string error;
    ASSERT_TRUE(Parse({"x.mp3"}, plain, error));
    EXPECT_TRUE(plain.settings.tags.copyTags);
    EXPECT_FALSE(plain.settings.tags.id3v23 || plain.settings.tags.embedFolderArt || plain.settings.tags.noArt);

    CliOptions all;
    ASSERT_TRUE(Parse({"--no-tags", "--id3v2.3", "--embed-folder-art", "--no-art", "x.mp3"}, all, error)) << error;
    EXPECT_FALSE(all.settings.tags.copyTags);
    EXPECT_TRUE(all.settings.tags.id3v23 && all.settings.tags.embedFolderArt && all.settings.tags.noArt);

    CliOptions bad;
    EXPECT_FALSE(Parse({"--no-art=yes", "x.mp3"}, bad, error));
    EXPECT_NE(error.find("--no-art"), std::string::npos);
    for (const char* option : {"--no-tags", "--id3v2.3", "--embed-folder-art", "--no-art"})
        EXPECT_NE(std::string(EnglishUsage()).find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace kestrov
