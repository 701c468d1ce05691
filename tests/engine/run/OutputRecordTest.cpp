// The record an output keeps of its source: what a later run reads back must
// be exactly what was written, and an attribute that is not a record of ours
// (a stranger's, a damaged or crafted one) is no record at all.
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <fstream>

#include "engine/run/OutputRecord.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

TEST(OutputRecord, ReadsBackWhatWasWrittenAndNothingElse) {
    test::TestFolder folder;
    // The line break and the accented letter matter: the record's text is made of lines, and a
    // path that itself holds a line break must still come back whole.
    const std::string source = folder / "a\nb é.flac";
    std::ofstream(source) << "not audio";
    const std::string output = folder / "a.mp3";
    std::ofstream(output) << "x";
    ConversionSettings settings;
    std::optional<OutputRecord> record = RecordOfSource(source, settings);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->sourceSize, 9u);
    ASSERT_TRUE(WriteOutputRecord(output, *record));
    // Both sides are optionals, so a failed read is empty and differs from the filled record.
    EXPECT_EQ(ReadOutputRecord(output), record);

    EXPECT_FALSE(ReadOutputRecord(folder / "missing.mp3"));
    EXPECT_FALSE(RecordOfSource(folder / "missing.flac", settings));
    const std::string stranger = folder / "b.mp3";
    std::ofstream(stranger) << "x";
    EXPECT_FALSE(ReadOutputRecord(stranger));
    // Until here the file had no attribute at all. Now it has one under the right name whose 4
    // bytes are no record. The test needs a file system that takes extended attributes.
    ASSERT_EQ(::setxattr(stranger.c_str(), kOutputRecordAttribute, "junk", 4, 0), 0);
    EXPECT_FALSE(ReadOutputRecord(stranger));
}

TEST(OutputRecord, RefusesTextsItDidNotMake) {
    // A negative modification time is valid and must survive the round trip, while a negative size
    // is refused below.
    OutputRecord record{"/music/a.flac", 12, -5, "target=1 kbps=128"};
    const std::string good = FormatOutputRecord(record);
    EXPECT_EQ(ParseOutputRecord(good), record);
    // The texts fail in different ways, such as another version number, a size too large for 64
    // bits, a relative path or a missing settings line. The length 55 keeps the NUL, at index 54,
    // inside the string; a bare literal would stop before it and the case would test nothing. In
    // the last text the added letters would merely lengthen the source path, so only the size
    // limit can refuse it.
    for (const std::string& bad : {
             std::string(),
             std::string("kestrov-output 2\nsize=1\nmodified=1\nsettings=\nsource=/a"),
             std::string("kestrov-output 1\nsize=-1\nmodified=1\nsettings=\nsource=/a"),
             std::string("kestrov-output 1\nsize=99999999999999999999999\nmodified=1\nsettings=\nsource=/a"),
             std::string("kestrov-output 1\nsize=1\nmodified=x\nsettings=\nsource=/a"),
             std::string("kestrov-output 1\nsize=1\nmodified=1\nsettings=\nsource=relative"),
             std::string("kestrov-output 1\nsize=1\nmodified=1\nsettings=\nsource="),
             std::string("kestrov-output 1\nsize=1\nmodified=1\nsource=/a"),
             std::string("kestrov-output 1\nsize=1\nmodified=1\nsettings=\nsource=/a\0b", 55),
             good + std::string(kMostOutputRecordBytes, 'x'),
         }) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParseOutputRecord(bad));
    }
}

TEST(OutputRecord, SettingsThatChangeTheOutputChangeTheFingerprint) {
    const ConversionSettings base;
    // Applies one change to a fresh copy of base, so changes do not add up, and tells whether the
    // fingerprint moved.
    auto changed = [&](auto change) {
        ConversionSettings settings = base;
        change(settings);
        return SettingsFingerprint(settings) != SettingsFingerprint(base);
    };
    EXPECT_TRUE(changed([](ConversionSettings& s) { s.mp3Bitrate = 320; }));
    EXPECT_TRUE(changed([](ConversionSettings& s) { s.outputFormat = kOutputOpus; }));
    EXPECT_TRUE(changed([](ConversionSettings& s) { s.tags.noArt = true; }));
    EXPECT_TRUE(changed([](ConversionSettings& s) { s.tags.maxArtSize = 500; }));
    EXPECT_TRUE(changed([](ConversionSettings& s) { s.loudness.mode = LoudnessMode::kTrackTags; }));
    // Another target's quality does not shape an MP3.
    EXPECT_FALSE(changed([](ConversionSettings& s) { s.opusBitrate = 64; }));
}

TEST(OutputRecord, Mp3FingerprintTakesOnlyTheChosenBitrateMode) {
    ConversionSettings constant;
    constant.outputFormat = kOutputMp3;
    // The text records of constant-bitrate outputs already hold.
    EXPECT_EQ(SettingsFingerprint(constant), "target=1 rate=44100 stereo=1 kbps=128 tags=1000 loudness=0");
    // The copies differ from constant in the mode alone, so a different fingerprint can only come
    // from the mode.
    ConversionSettings variable = constant, average = constant;
    variable.mp3Mode = kMp3Variable;
    average.mp3Mode = kMp3Average;
    const std::string fingerprints[] = {SettingsFingerprint(constant), SettingsFingerprint(variable),
                                        SettingsFingerprint(average)};
    EXPECT_NE(fingerprints[0], fingerprints[1]);
    EXPECT_NE(fingerprints[1], fingerprints[2]);
    EXPECT_NE(fingerprints[0], fingerprints[2]);
    // The settings come by value: a change stays within its call, and the same three settings can
    // serve several checks.
    auto changes = [](ConversionSettings settings, auto change) {
        const std::string before = SettingsFingerprint(settings);
        change(settings);
        return SettingsFingerprint(settings) != before;
    };
    // A value equal to the default would make a setting that counts look as if it did not. For the
    // bitrate, the text above shows 128 as the default, against 320 here.
    const auto quality = [](ConversionSettings& s) { s.mp3VbrQuality = 0; };
    const auto mean = [](ConversionSettings& s) { s.mp3AbrBitrate = 256; };
    const auto bitrate = [](ConversionSettings& s) { s.mp3Bitrate = 320; };
    EXPECT_TRUE(changes(variable, quality));
    EXPECT_FALSE(changes(variable, mean));
    EXPECT_FALSE(changes(variable, bitrate));
    EXPECT_TRUE(changes(average, mean));
    EXPECT_FALSE(changes(average, quality));
    EXPECT_FALSE(changes(constant, quality));
    EXPECT_FALSE(changes(constant, mean));
}

}  // namespace
}  // namespace kestrov
