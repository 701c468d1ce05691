/*
 * Checks how settings are read from and written to an INI file, and what is built on them: the
 * first-run help pages, the wave format file's path, the program folder and the descriptions of
 * file types. Tests that touch settings make a ScratchHome first, so that the store resolves to a
 * fresh folder. Table-driven ones write raw file text and compare what the store returns, which
 * pins down hand-edited and damaged files too. Others write through the store and read back, or
 * look at the result with QSettings directly.
 */
#include <QMimeDatabase>
#include <QSettings>
#include <climits>
#include <gtest/gtest.h>

#include "app/desktop/SettingsStore.h"
#include "support/Library.h"
#include "tests/app/desktop/ScratchHome.h"

namespace kestrov {
namespace {

using test::ReadWholeFile;
using test::ScratchHome;

TEST(SettingsStore, DwordReadsFromStoredText) {
    struct Case {
        const char* stored;  // the settings file's text; nullptr: no file
        const char* name;
        std::uint32_t expected;
    };
    // Text that is no single 32-bit number reads as 0, the same as a missing value. -1 wraps to
    // 4294967295, the largest value that fits, while 4294967296 is one too many and gives 0.
    const Case cases[] = {
        {nullptr, setting::kConvTo, 0},                      // no settings at all
        {"[General]\nKvConvMono=1\n", setting::kConvTo, 0},  // value missing
        {"[General]\nKvConvToLocOpt=1\n", setting::kConvToLocOpt, 1},
        {"[General]\nKvConvToLocOpt=7\n", setting::kConvToLocOpt, 7},  // non-zero: "This Folder"
        {"[General]\nKvConvMono=255\n", setting::kConvMono, 255},      // non-zero: mono
        {"[General]\nKvConvMP3Freq=3\n", setting::kConvMp3Freq, 3},
        {"[General]\nKvConvWMAQual=4294967295\n", setting::kConvWmaQual, 0xFFFFFFFFu},  // no row
        {"[General]\nKvConvWMAQual=-1\n", setting::kConvWmaQual, 0xFFFFFFFFu},
        {"[General]\nKvConvTo=4294967296\n", setting::kConvTo, 0},  // more than 32 bits
        {"[General]\nKvConvTo=abc\n", setting::kConvTo, 0},         // not a number
        {"[General]\nKvConvTo=\n", setting::kConvTo, 0},
        {"[General]\nKvConvTo=1, 2\n", setting::kConvTo, 0},  // a list
        {"[General]\nShownConvHelp=0\n", setting::kShownConvHelp, 0},
    };
    for (const Case& c : cases) {
        // A new home for each case, so that the nullptr case really finds no file and no value
        // leaks from the case before.
        ScratchHome home;
        if (c.stored != nullptr) home.WriteSettings(c.stored);
        EXPECT_EQ(ReadSettingNumber(c.name), c.expected) << (c.stored ? c.stored : "(no file)");
    }
}

TEST(SettingsStore, StringReadsFromStoredText) {
    struct Case {
        std::string stored;
        std::string expected;
    };
    // QSettings splits an unquoted comma into a list. Here the list must come back as the original
    // text, whereas a number read from a list gives 0. The last case has PATH_MAX characters after
    // the slash, so it is over the limit and reads as empty.
    const Case cases[] = {
        {"[General]\nKvConvMono=1\n", ""},
        {"[General]\nKvConvToFolder=\n", ""},
        {"[General]\nKvConvToFolder=/home/me/Converted Music/\n", "/home/me/Converted Music/"},
        {"[General]\nKvConvToFolder=/srv/a, b/\n", "/srv/a, b/"},                 // hand-edited, unquoted comma
        {"[General]\nKvConvToFolder=/" + std::string(PATH_MAX, 'x') + "\n", ""},  // longer than a path
    };
    for (const Case& c : cases) {
        ScratchHome home;
        home.WriteSettings(c.stored);
        EXPECT_EQ(ReadSettingText(setting::kConvToFolder), c.expected) << c.stored.substr(0, 60);
    }
}

TEST(SettingsStore, WritesReadBack) {
    ScratchHome home;
    for (std::uint32_t value : {0u, 1u, 2u, 8u, 0xFFFFFFFFu}) {
        WriteSettingNumber(setting::kConvWmaQual, value);
        EXPECT_EQ(ReadSettingNumber(setting::kConvWmaQual), value);
    }
    // Each text strains the INI format in its own way: separators, quotes and backslashes, outer
    // blanks that a plain value would lose, bytes that are not valid UTF-8, and a text that looks
    // like QSettings' own type markup.
    const std::string texts[] = {"/mnt/Müzik/Ünïcode 音楽/", "/a,b;c=d \"q\" \\x/", " padded ",
                                 "/raw\xff\xfe bytes/",      "@ByteArray(x)",       ""};
    for (const std::string& text : texts) {
        WriteSettingText(setting::kConvToFolder, text);
        EXPECT_EQ(ReadSettingText(setting::kConvToFolder), text);
    }
    // An empty folder text is stored: it exists, and reads as no folder.
    EXPECT_TRUE(SettingExists(setting::kConvToFolder));
    // Never written, so it is absent yet still reads as 0. Only SettingExists tells this from a
    // stored 0.
    EXPECT_FALSE(SettingExists(setting::kConvMono));
    EXPECT_EQ(ReadSettingNumber(setting::kConvMono), 0u);
}

TEST(SettingsStore, IsTheFileOfTheOrganisationAndApplication) {
    ScratchHome home;
    WriteSettingNumber(setting::kConvTo, 2);
    // A separate QSettings object proves that the value is on the expected path under the expected
    // key, which a round trip through the store alone could not show.
    QSettings settings(QStringLiteral("Ostrana"), QStringLiteral("Kestrov 3"));
    EXPECT_EQ(settings.fileName().toStdString(), home.SettingsFile());
    EXPECT_EQ(settings.value(QStringLiteral("KvConvTo")).toInt(), 2);
}

TEST(SettingsStore, WaveFormatFileLivesInTheSettingsFolder) {
    ScratchHome home;
    // The home creates only "config". The Ostrana folder below it comes from this call, as nothing
    // here writes a setting first.
    const std::string path = WaveFormatFilePath();
    EXPECT_EQ(path, home.Config() + "/Ostrana/DizaRoravode.bin");
    EXPECT_TRUE(std::filesystem::is_directory(home.Config() + "/Ostrana"));  // so that it can be written
}

TEST(SettingsStore, ProgramFolderHoldsTheHelpPages) {
    const std::string folder = ProgramFolder();
    EXPECT_EQ(folder, ProgramFileFolder());  // the build tree: beside the program files
    const std::string help = ReadWholeFile(folder + kHelpPage);
    const std::string changes = ReadWholeFile(folder + kVersionChangesPage);
    // The search runs over raw HTML, hence the escaped angle brackets.
    for (const char* topic : {"Next", "Convert To", "&lt;install&gt;", "kestrov-convert", "Same Folder as Original"}) {
        EXPECT_NE(help.find(topic), std::string::npos) << topic;
    }
    EXPECT_NE(changes.find("help.htm"), std::string::npos);
}

// Stands in for the real opener, so that no page appears on screen; the paths are kept in the
// order of the calls.
class RecordingOpener : public PageOpener {
public:
    void OpenPage(const std::string& path) override { opened.push_back(path); }
    std::vector<std::string> opened;
};

TEST(SettingsStore, FirstRunHelpOpensEachPageOnce) {
    struct Case {
        const char* stored;
        const char* page;  // nullptr: nothing opens
    };
    const Case cases[] = {
        {nullptr, kHelpPage},  // a new user: the help page, never the changes page
        {"[General]\nShownConvHelp=0\n", kVersionChangesPage},
        {"[General]\nShownConvHelp=0\nShownConvVerChgsr1=0\n", nullptr},
        {"[General]\nShownConvVerChgsr1=5\n", kHelpPage},  // only presence counts
    };
    for (const Case& c : cases) {
        ScratchHome home;
        if (c.stored != nullptr) home.WriteSettings(c.stored);
        RecordingOpener first;
        // One call opens at most one page but leaves both markers set. With no file it opens the
        // help page and also marks the changes page as shown, so the second call has nothing left
        // to open.
        ShowFirstRunHelp(first);
        if (c.page == nullptr) {
            EXPECT_TRUE(first.opened.empty());
        } else {
            EXPECT_EQ(first.opened, std::vector<std::string>{ProgramFolder() + c.page});
        }
        EXPECT_TRUE(SettingExists(setting::kShownConvHelp));
        EXPECT_TRUE(SettingExists(setting::kShownConvVerChgs));

        RecordingOpener second;
        ShowFirstRunHelp(second);
        EXPECT_TRUE(second.opened.empty()) << (c.stored ? c.stored : "(no file)");
    }
}

TEST(SettingsStore, FileTypeDescription) {
    const QMimeDatabase database;
    // The expected texts come from the same MIME database, since its wording depends on the
    // installed data and the language.
    const std::string mp3 = database.mimeTypeForName(QStringLiteral("audio/mpeg")).comment().toStdString();
    const std::string wav = database.mimeTypeForName(QStringLiteral("audio/x-wav")).comment().toStdString();
    ASSERT_FALSE(mp3.empty());
    // The case of the extension does not matter. An unknown one gives its upper-case letters and
    // "File", so ".Qq7" becomes "QQ7 File"; with no letters only "File" is left.
    const std::pair<const char*, std::string> cases[] = {
        {".mp3", mp3},        {".MP3", mp3}, {".wav", wav}, {".xyz", "XYZ File"},
        {".Qq7", "QQ7 File"}, {".", "File"}, {"", "File"},
    };
    for (const auto& [extension, expected] : cases) {
        EXPECT_EQ(FileTypeDescription(extension), expected) << extension;
    }
    // Were the database's text equal to the fallback, the .mp3 cases would pass without any
    // lookup.
    EXPECT_NE(mp3, "MP3 File");
}

}  // namespace
}  // namespace kestrov
