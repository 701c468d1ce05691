// The windows in the user's language: run as the user's locale says (ctest
// runs this suite in English, with LANGUAGE=de and with LANGUAGE=fr), at the
// font size of a 150 dpi desktop. The windows are driven in their event
// loop; a run's output is judged by ffprobe.
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/batch/Translation.h"
#include "app/desktop/RunCaptions.h"
#include "tests/ui/LayoutChecks.h"
#include "tests/ui/UiFixtures.h"
#include "ui/AboutBox.h"
#include "ui/ProgramWindows.h"
#include "ui/SelectorWindow.h"
#include "ui/UserLanguage.h"
#include "ui/WaveFormatChooser.h"

namespace kestrov::test {
namespace {

// What a user of each language reads.
struct Words {
    std::string language;  // as LANGUAGE names it; empty: English
    std::vector<std::string> selectorButtons;
    std::string nothingSelected;
    std::string converted;  // a converted row's state
    std::string convertedCaption;
};

const Words kEnglish{
    "", {"Exit", "Help", "About", "Next"}, "No files are selected to be converted.", "Converted", "Converted 1 of 1"};
const std::vector<Words> kLanguages = {
    kEnglish,
    {"de",
     {"Beenden", "Hilfe", "Über", "Weiter"},
     "Es sind keine Dateien zum Konvertieren ausgewählt.",
     "Konvertiert",
     "1 von 1 konvertiert"},
    {"fr",
     {"Quitter", "Aide", "À propos", "Suivant"},
     "Aucun fichier n’est sélectionné pour la conversion.",
     "Converti",
     "1 sur 1 convertis"},
};

const Words& UsersWords() {
    const char* language = std::getenv("LANGUAGE");
    for (const Words& words : kLanguages)
        if (language != nullptr && words.language == language) return words;
    return kEnglish;
}

// The fonts as QT_FONT_DPI=150 makes them on a desktop (the offscreen
// platform scales its whole screen for that variable instead).
class LanguageInTheWindows : public testing::Test {
protected:
    void SetUp() override {
        QFont font = normal_;
        font.setPointSizeF(normal_.pointSizeF() * 150.0 / 96.0);
        QApplication::setFont(font);
    }
    void TearDown() override { QApplication::setFont(normal_); }

private:
    const QFont normal_ = QApplication::font();
};

// Runs the event loop until the windows have been drawn.
void RunLoopBriefly() {
    QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

TEST_F(LanguageInTheWindows, TheSelectorSpeaksTheLanguageOfTheLocale) {
    const Words& words = UsersWords();
    const UserLanguage language;
    EXPECT_EQ(language.Translated(), !words.language.empty());
    ScratchHome home;
    ScriptedDialogs dialogs;
    SelectorWindow selector;
    ProgramWindows windows([&selector] { selector.ShowAgain(); }, &dialogs);
    selector.AttachWindows(windows);
    selector.show();
    selector.setWindowState(Qt::WindowNoState);  // the test screen is smaller than a desktop's
    selector.resize(1100, 700);
    RunLoopBriefly();

    std::vector<std::string> buttons;
    for (QToolButton* button : {selector.exitButton, selector.helpButton, selector.aboutButton, selector.nextButton})
        buttons.push_back(button->text().toStdString());
    EXPECT_EQ(buttons, words.selectorButtons);
    EXPECT_EQ(selector.nextButton->accessibleName().toStdString(), words.selectorButtons[3]);
    EXPECT_EQ(LayoutFaults(selector), std::vector<std::string>{});

    // Next with nothing marked: the box says so in the user's language.
    QTimer::singleShot(0, [&] {
        selector.nextButton->click();
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    EXPECT_EQ(dialogs.informed, std::vector<std::string>{words.nothingSelected});

    // The standard buttons of the message boxes, where Qt's own catalogue is installed.
    const QString qtCatalogue = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_") +
        QString::fromStdString(words.language) + QStringLiteral(".qm");
    if (!words.language.empty() && QFile::exists(qtCatalogue)) {
        EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
    }
}

// A run from the conversion window: the row states and the captions come
// from the controller and the run through the translator that the windows
// hand to the shared texts; the output is what was asked for.
TEST_F(LanguageInTheWindows, ARunShowsItsProgressInTheLanguageOfTheLocale) {
    const Words& words = UsersWords();
    const UserLanguage language;
    WindowsFixture fixture;
    RecordingConversionWindow& form = fixture.Form();
    WriteToneWav(fixture.Music("tone.wav"), 1.0);
    fixture.AddSource(fixture.Music("tone.wav"));
    form.ToThisFolder(fixture.Out(), kOutputFlac);
    form.show();
    QTimer::singleShot(0, [&] {
        form.Convert();
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();

    EXPECT_EQ(ProbeAudio(fixture.Out("tone.flac")), "flac,44100,2");
    EXPECT_EQ(form.Shown().rowStates, std::vector<std::string>{words.converted});
    ASSERT_FALSE(form.converted.empty());
    EXPECT_EQ(form.converted.back(), words.convertedCaption);
    EXPECT_EQ(Translate("ConversionController", "Waiting") == "Waiting", words.language.empty());
}

// The captions the run writes in English, as the windows show them: the
// numbers and the path as they came, anything of another form unchanged.
TEST_F(LanguageInTheWindows, TheRunsCaptionsAreShownInTheLanguageOfTheLocale) {
    const UserLanguage language;
    const std::string spoken = UsersWords().language;
    struct Case {
        std::string caption, de, fr;
    };
    const std::string oddPath = "/music/\xff\xfe 'quoted'.mp3";
    for (const Case& each : std::vector<Case>{
             {"Converted 3 of 12", "3 von 12 konvertiert", "3 sur 12 convertis"},
             {"Writing '" + oddPath + "'", "Schreibe \u201e" + oddPath + "\u201c",
              "\u00c9criture de \u00ab\u00a0" + oddPath + "\u00a0\u00bb"},
             {"Time Remaining : 1:02.03", "Verbleibende Zeit: 1:02.03", "Temps restant\u00a0: 1:02.03"},
             {"XRQ 45% Converted", "XRQ 45 % konvertiert", "XRQ 45\u00a0% converti"},
             {"Writing '", "Writing '", "Writing '"},
             {"Converted 3 of", "Converted 3 of", "Converted 3 of"},
         }) {
        const std::string expected = spoken == "de" ? each.de : spoken == "fr" ? each.fr : each.caption;
        EXPECT_EQ(TranslatedRunCaption(each.caption), expected);
    }
}

// Each window at the locale's language and font size: nothing cut off,
// nothing on another control, no letter underlined twice.
TEST_F(LanguageInTheWindows, EveryWindowIsLaidOutWholeInTheLanguageOfTheLocale) {
    const UserLanguage language;
    WindowsFixture fixture;
    RecordingConversionWindow& form = fixture.Form();
    form.ChooseThisFolder();
    form.show();
    for (const OutputFormat target :
         {kOutputWav, kOutputMp3, kOutputWma, kOutputFlac, kOutputVorbis, kOutputOpus, kOutputAac}) {
        form.ChooseTarget(target);
        RunLoopBriefly();
        SCOPED_TRACE("target " + std::to_string(target));
        EXPECT_EQ(LayoutFaults(form, true, 16), std::vector<std::string>{});
    }
    form.hide();

    OverwriteDialog& overwrite = fixture.Overwrite();
    overwrite.AddExistingFile(fixture.Out("Long Concert Recording, Part One.mp3"));
    ErrorReportWindow& errors = fixture.Errors();
    errors.AddProblemLine("Unable to read from '" + fixture.Music("broken.wav") + "'.");
    FileListWindow& list = fixture.FileList();
    list.SetHeading("Files To Be Converted");
    WaveFormatChooser chooser(form.Controller().Settings().waveFormat.data(), &form);
    AboutBox about(fixture.dialogs, nullptr);
    for (QWidget* window : std::vector<QWidget*>{&overwrite, &errors, &list, &chooser, &about}) {
        window->show();
        RunLoopBriefly();
        SCOPED_TRACE(window->metaObject()->className());
        EXPECT_EQ(LayoutFaults(*window), std::vector<std::string>{});
        window->hide();
    }
}

// The language is the first of the user's that has a catalogue: a region
// falls back to its language, English and a language without a catalogue
// install nothing and leave the English texts.
TEST_F(LanguageInTheWindows, TheCatalogueIsChosenByTheLanguageOfALocale) {
    struct Case {
        QLocale locale;
        bool translated;
        std::string next;
    };
    for (const Case& each : {Case{QLocale(QLocale::German, QLocale::Austria), true, "Weiter"},
                             Case{QLocale(QLocale::French, QLocale::Canada), true, "Suivant"},
                             Case{QLocale(QLocale::English, QLocale::UnitedKingdom), false, "Next"},
                             Case{QLocale(QLocale::Japanese, QLocale::Japan), false, "Next"}}) {
        SCOPED_TRACE(each.locale.name().toStdString());
        const UserLanguage language(each.locale);
        EXPECT_EQ(language.Translated(), each.translated);
        EXPECT_EQ(SelectorWindow::tr("Next").toStdString(), each.next);
    }
    EXPECT_EQ(Translate("ConversionController", "Waiting"), "Waiting");
}

}  // namespace
}  // namespace kestrov::test
