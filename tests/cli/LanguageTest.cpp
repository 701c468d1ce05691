// The language kestrov-convert speaks: which one the environment names, and
// runs of the real program in German, French and English with a bad and a
// good file, the outputs checked by ffprobe and the reports read back by
// python3's json.
#include "cli/Language.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/batch/PlanCheck.h"
#include "app/batch/RunOutcome.h"
#include "app/batch/Translation.h"
#include "cli/Options.h"
#include "tests/cli/CliFixtures.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

using test::ShellQuote;
using test::merged::Shell;
using ::testing::HasSubstr;
using ::testing::Not;

// The process's locale variables as given; an empty one unset.
void SetLocale(const LocaleVariables& locale) {
    const std::pair<const char*, const std::string*> variables[] = {{"LANGUAGE", &locale.language},
                                                                    {"LC_ALL", &locale.all},
                                                                    {"LC_MESSAGES", &locale.messages},
                                                                    {"LANG", &locale.lang}};
    for (const auto& [name, value] : variables) {
        if (value->empty())
            ::unsetenv(name);
        else
            ::setenv(name, value->c_str(), 1);
    }
}

// The suite's expected lines are English: a developer whose locale names
// another language runs it in C.UTF-8, which keeps file names UTF-8. The runs
// in other languages below set their own.
class EnglishSuite : public ::testing::Environment {
public:
    void SetUp() override {
        if (!WantedLanguages(LocaleFromEnvironment()).empty()) SetLocale({"", "C.UTF-8", "", ""});
    }
};
const auto* const englishSuite = ::testing::AddGlobalTestEnvironment(new EnglishSuite);

TEST(Language, TheEnvironmentNamesTheLanguageAsForGettext) {
    struct Case {
        LocaleVariables locale;
        std::vector<std::string> wanted;
    };
    const Case cases[] = {
        {{}, {}},
        {{"", "", "", "C"}, {}},
        {{"", "", "", "POSIX"}, {}},
        {{"", "", "", "C.UTF-8"}, {}},
        {{"", "", "", "en_GB.UTF-8"}, {}},
        {{"", "", "", "de_DE.UTF-8"}, {"de_DE", "de"}},
        {{"", "", "", "de_DE@euro"}, {"de_DE", "de"}},
        {{"", "", "", "fr"}, {"fr"}},
        // LC_ALL over LC_MESSAGES over LANG.
        {{"", "fr_CA.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8"}, {"fr_CA", "fr"}},
        {{"", "", "fr_FR.UTF-8", "de_DE.UTF-8"}, {"fr_FR", "fr"}},
        // LANGUAGE's list first, in its order, then the locale's language.
        {{"fr:de", "", "", "en_US.UTF-8"}, {"fr", "de"}},
        {{":fr_FR.UTF-8::", "", "", "de_AT.UTF-8"}, {"fr_FR", "fr", "de_AT", "de"}},
        // English in the list is the program's own: what follows it is not wanted.
        {{"en:de", "", "", "de_DE.UTF-8"}, {}},
        // Under the C locale LANGUAGE does not count; nor with no locale at all.
        {{"de", "", "", "C"}, {}},
        {{"de", "C", "", "de_DE.UTF-8"}, {}},
        {{"de", "", "", ""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.language + "|" + c.locale.all + "|" + c.locale.messages + "|" + c.locale.lang);
        EXPECT_EQ(WantedLanguages(c.locale), c.wanted);
    }
}

TEST(Language, TheFirstWantedLanguageWithACatalogueIsSpoken) {
    test::TestFolder folder;
    folder.WriteFile("kestrov-convert_fr.qm", "x");
    folder.MakeFolder("kestrov-convert_it.qm");  // a folder is no catalogue
    const std::string at = folder.Path() + "/";
    EXPECT_EQ(CatalogueFile({"it:de:fr", "", "", "en_US.UTF-8"}, at), at + "kestrov-convert_fr.qm");
    EXPECT_EQ(CatalogueFile({"", "", "", "fr_CA.UTF-8"}, at), at + "kestrov-convert_fr.qm");
    EXPECT_EQ(CatalogueFile({"", "", "", "de_DE.UTF-8"}, at), "");
    EXPECT_EQ(CatalogueFile({"", "", "", "C"}, at), "");
}

// The catalogues as built, through the Qt module: each language's plural
// forms (French takes 0 as one), and numbers with its decimal sign.
TEST(Language, TheBuiltCataloguesCountAsTheirLanguageDoes) {
    struct Case {
        const char* lang;
        RunCounts counts;
        std::string countsLine;
        std::string bytes;  // of 1,550,000
    };
    const Case cases[] = {
        {"fr_FR.UTF-8", {0, 0, 0, 1, 2}, "0 converti, 1 ignoré, 2 en échec.", "1,6 Mo"},
        {"fr_FR.UTF-8", {2, 1, 3, 0, 0}, "2 convertis, 1 copié, 3 à jour.", "1,6 Mo"},
        {"de_DE.UTF-8", {0, 0, 0, 2, 1}, "0 konvertiert, 2 übersprungen, 1 fehlgeschlagen.", "1,6 MB"},
        {"C", {1, 0, 0, 2, 0}, "1 converted, 2 skipped.", "1.6 MB"},
    };
    const LocaleVariables before = LocaleFromEnvironment();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        SetLocale({"", "", "", c.lang});
        UseTranslator(nullptr);
        ASSERT_TRUE(SpeakUserLanguage());
        EXPECT_EQ(RunCountsText(c.counts, false), c.countsLine);
        EXPECT_EQ(ByteCountText(1550000), c.bytes);
    }
    UseTranslator(nullptr);
    SetLocale(before);
}

class LanguageRuns : public ::testing::Test {
protected:
    LanguageRuns() {
        const test::ShellResult made =
            Shell("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=500:duration=0.5 -ac 2 -c:a pcm_s16le " +
                  ShellQuote(good_));
        EXPECT_EQ(made.status, 0) << made.output;
        // A RIFF head that promises a WAVE and holds no chunk of one.
        folder_.WriteFile("src/bad.wav", std::string("RIFF\x10\x00\x00\x00WAVEjunkjunk", 20));
    }

    // kestrov-convert in the environment the words name, the others of its kind unset.
    test::ShellResult Run(const std::string& environment, const std::string& arguments) const {
        return Shell("env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG " + environment + " " +
                     ShellQuote(KESTROV_CONVERT) + " " + arguments + " </dev/null");
    }

    // Each row of a report without its problem line and time, as python reads it.
    std::string ReportWithoutTexts(const std::string& report) const {
        return Shell(
                   "python3 -c 'import json, sys\n"
                   "for line in open(sys.argv[1]):\n"
                   "    row = json.loads(line)\n"
                   "    print(sorted((k, v) for k, v in row.items() if k not in (\"problem\", \"seconds\")))' " +
                   ShellQuote(report))
            .output;
    }

    test::TestFolder folder_;
    const std::string source_ = folder_.MakeFolder("src");
    const std::string good_ = source_ + "/good.wav";
    const std::string bad_ = source_ + "/bad.wav";
};

TEST_F(LanguageRuns, ProblemLineAndCountsInTheUserLanguageAndTheSameReport) {
    struct Case {
        std::string environment;
        std::string convertedLine;
        std::string countsLine;
        std::string problemLine;
    };
    const Case cases[] = {
        {"LANG=C", "Converted 1 of 2: '",
         "1 converted, 1 failed; the following problems were encountered:", "Unable to read from '" + bad_ + "'."},
        {"LANG=en_US.UTF-8 LANGUAGE=de", "1 von 2 konvertiert: '",
         "1 konvertiert, 1 fehlgeschlagen; folgende Probleme sind aufgetreten:",
         "Aus '" + bad_ + "' kann nicht gelesen werden."},
        {"LANG=fr_FR.UTF-8", "Fichier 1 sur 2 converti : '",
         "1 converti, 1 en échec ; les problèmes suivants sont survenus :", "Impossible de lire '" + bad_ + "'."},
        // LANGUAGE counts for nothing under the C locale.
        {"LANG=C LANGUAGE=de", "Converted 1 of 2: '",
         "1 converted, 1 failed; the following problems were encountered:", "Unable to read from '" + bad_ + "'."},
    };
    std::string englishReport;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment);
        const std::string out = folder_.MakeFolder("out");
        const std::string report = folder_ / "report.jsonl";
        const test::ShellResult run =
            Run(c.environment,
                "-j 2 -t flac --report " + ShellQuote(report) + " -o " + ShellQuote(out) + " " + ShellQuote(source_));
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.convertedLine + out + "/good.flac'\n"));
        EXPECT_THAT(run.output, HasSubstr(c.countsLine + "\n" + c.problemLine + "\n"));
        EXPECT_EQ(
            Shell("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 " + ShellQuote(out + "/good.flac"))
                .output,
            "flac\n");
        // The report's problem is the line shown; its keys, status and reason words are the same in every language.
        EXPECT_THAT(Shell("grep -c " + ShellQuote(c.problemLine) + " " + ShellQuote(report)).output, "1\n");
        const std::string rows = ReportWithoutTexts(report);
        EXPECT_THAT(rows, HasSubstr("('reason', 'read_failed'), ('source', '" + bad_ + "'), ('status', 'failed')"));
        if (englishReport.empty()) englishReport = rows;
        EXPECT_EQ(rows, englishReport);
        std::filesystem::remove_all(out);
    }
}

// The loader's own account says which libraries came in: English needs no
// Qt, another language with a catalogue its module (and the catalogue is read).
TEST_F(LanguageRuns, OnlyAnotherLanguageThanEnglishLoadsQt) {
    const std::string arguments = "--overwrite -t flac -o " + ShellQuote(folder_ / "out") + " " + ShellQuote(good_);
    // English, and a language without a catalogue, which is English too.
    for (const char* environment : {"LD_DEBUG=libs LANG=C", "LD_DEBUG=libs LANG=es_ES.UTF-8 LANGUAGE=es:it"}) {
        SCOPED_TRACE(environment);
        const test::ShellResult english = Run(environment, arguments);
        EXPECT_EQ(english.status, 0);
        EXPECT_THAT(english.output, HasSubstr("calling init:"));
        EXPECT_THAT(english.output, Not(HasSubstr("libQt6")));
        EXPECT_THAT(english.output, Not(HasSubstr("libkestrov_qt")));
        EXPECT_THAT(english.output, HasSubstr("All files have now been converted.\n"));
    }

    const test::ShellResult german = Run("LD_DEBUG=libs LANG=de_DE.UTF-8", arguments);
    EXPECT_EQ(german.status, 0);
    EXPECT_THAT(german.output, HasSubstr("libkestrov_qt.so"));
    EXPECT_THAT(german.output, HasSubstr("Alle Dateien wurden konvertiert.\n"));
}

// The other lines a user reads: --help whole, an option error, a dry run's
// reasons, the presets, a note; English stays the source text itself.
TEST_F(LanguageRuns, HelpErrorsAndNotesInTheUserLanguage) {
    const std::string out = folder_.MakeFolder("out");
    ASSERT_EQ(Run("LANG=C", "-q -t flac -o " + ShellQuote(out) + " " + ShellQuote(good_)).status, 0);
    const std::string toOut = " -t flac -o " + ShellQuote(out) + " " + ShellQuote(good_);
    struct Case {
        std::string environment;
        std::string arguments;
        int status;
        std::string line;
    } const cases[] = {
        {"LANG=C", "--help", 0, EnglishUsage()},
        {"LANG=de_DE.UTF-8", "--help", 0,
         "Aufruf: kestrov-convert [OPTIONS] SOURCE...\nKonvertiert Audiodateien nach "},
        {"LANG=de_DE.UTF-8", "--help", 0,
         "  -t, --to FORMAT        wav, mp3, wma, flac, ogg, opus oder m4a (Vorgabe mp3)\n"},
        {"LANG=fr_FR.UTF-8", "--help", 0,
         "Usage : kestrov-convert [OPTIONS] SOURCE...\nConvertit des fichiers audio en "},
        {"LANG=fr_FR.UTF-8", "--flac-level 9 -t flac x", 2,
         "kestrov-convert: valeur '9' invalide pour niveau FLAC (0 à 8)\nEssayez 'kestrov-convert --help'.\n"},
        {"LANG=de_DE.UTF-8", "--bogus x", 2, "kestrov-convert: unbekannte Option '--bogus'\n"},
        {"LANG=fr_FR.UTF-8", "--dry-run" + toOut, 0, good_ + " -> " + out + "/good.flac (ignoré : il existe déjà)\n"},
        {"LANG=de_DE.UTF-8", "--dry-run" + toOut, 0,
         good_ + " -> " + out + "/good.flac (übersprungen: die Datei existiert bereits)\n"},
        {"LANG=de_DE.UTF-8", toOut, 0, "'" + out + "/good.flac' übersprungen: die Datei existiert bereits.\n"},
        {"LANG=de_DE.UTF-8", "--list-presets", 0, "car: mp3 192 kbit/s, Ordner behalten (mitgeliefert)\n"},
        {"LANG=fr_FR.UTF-8", "-t flac " + ShellQuote(folder_ / "gone.wav"), 1,
         "Impossible de lire '" + folder_ / "gone.wav" + "' : aucun fichier ni dossier de ce nom.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment + " " + c.arguments);
        const test::ShellResult run =
            Run(c.environment + " XDG_CONFIG_HOME=" + ShellQuote(folder_ / "config"), c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_THAT(run.output, HasSubstr(c.line));
    }
}

// What the system said is in the user's language too: a folder this user
// may not write, in German.
TEST_F(LanguageRuns, TheSystemsCauseSpeaksTheUserLanguage) {
    const bool root = ::geteuid() == 0;
    if (root && Shell("command -v setpriv").status != 0) GTEST_SKIP() << "needs setpriv to run as another user";
    const std::string locked = folder_.MakeFolder("locked");
    ASSERT_EQ(Shell("chmod 755 " + ShellQuote(folder_.Path()) + " && chmod -R a+rX " + ShellQuote(source_) +
                    " && chmod 555 " + ShellQuote(locked))
                  .status,
              0);
    const test::ShellResult asUser = Shell(
        "env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=de_DE.UTF-8 " +
        std::string(root ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "") +
        ShellQuote(KESTROV_CONVERT) + " -t flac -o " + ShellQuote(locked) + " " + ShellQuote(good_) + " </dev/null");
    EXPECT_EQ(asUser.status, 1) << asUser.output;
    EXPECT_THAT(asUser.output,
                HasSubstr("In den Ordner '" + locked + "/' kann nicht geschrieben werden: Zugriff verweigert.\n"));
    EXPECT_TRUE(std::filesystem::is_empty(locked));
}

// On a terminal the progress line is redrawn in place: its captions, made by
// the run in English, are shown in the user's language.
TEST_F(LanguageRuns, TheProgressLineSpeaksTheUserLanguage) {
    const std::string onTerminal =
        "python3 -c 'import os, pty, subprocess, sys\n"
        "master, slave = pty.openpty()\n"
        "p = subprocess.Popen(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=slave)\n"
        "os.close(slave)\n"
        "data = b\"\"\n"
        "while True:\n"
        "    try:\n"
        "        chunk = os.read(master, 65536)\n"
        "    except OSError:\n"
        "        break\n"
        "    if not chunk:\n"
        "        break\n"
        "    data += chunk\n"
        "sys.stdout.write(data.decode(\"utf-8\", \"replace\").replace(\"\\r\\x1b[K\", \"\\n\"))\n"
        "sys.exit(p.wait())' ";
    const test::ShellResult run =
        Shell("env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=de_DE.UTF-8 " + onTerminal + ShellQuote(KESTROV_CONVERT) +
              " -t flac -o " + ShellQuote(folder_ / "out") + " " + ShellQuote(good_));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_THAT(run.output, HasSubstr("100 % konvertiert  1 von 1 konvertiert"));
    EXPECT_THAT(run.output, Not(HasSubstr("Converted")));
}

}  // namespace
}  // namespace kestrov
