// kestrov-ui-screenshots FOLDER: draws each window as a user sees it and
// writes PNG files into FOLDER: the conversion window with each format
// panel, its progress panel during a run, the overwrite dialog, the error
// report, the file list, the format chooser, the about box and the file
// selector with a marked file. Runs on the
// display it is given (scripts/screenshots gives it Xvfb), with settings of
// its own, never the user's, in the language of the locale (LANGUAGE=de
// QT_FONT_DPI=150: as a German user with large fonts sees them). A window
// with a control cut off or on another one is named and fails the run.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>

#include "tests/ui/LayoutChecks.h"
#include "tests/ui/UiFixtures.h"
#include "ui/AboutBox.h"
#include "ui/SelectorWindow.h"
#include "ui/UserLanguage.h"
#include "ui/WaveFormatChooser.h"

using namespace kestrov;
using namespace kestrov::test;

namespace {

std::string folder;
int failures = 0;

void Save(QWidget& widget, const std::string& name) {
    QApplication::processEvents();
    for (const std::string& fault : LayoutFaults(widget)) {
        std::fprintf(stderr, "kestrov-ui-screenshots: %s: %s\n", name.c_str(), fault.c_str());
        ++failures;
    }
    const std::string path = folder + "/" + name + ".png";
    if (!widget.grab().save(QString::fromStdString(path))) {
        std::fprintf(stderr, "kestrov-ui-screenshots: cannot write %s\n", path.c_str());
        ++failures;
        return;
    }
    std::printf("%s\n", path.c_str());
}

void ShowAndSave(QWidget& widget, const std::string& name) {
    widget.show();
    QApplication::processEvents();
    Save(widget, name);
    widget.hide();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: kestrov-ui-screenshots FOLDER\n");
        return 2;
    }
    folder = argv[1];
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrana"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestrov 3"));
    const UserLanguage language;

    WindowsFixture fixture;
    RecordingConversionWindow& form = fixture.Form();
    WriteToneWav(fixture.Music("Long Concert Recording, Part One.wav"), 800.0);
    WriteToneWav(fixture.Music("Track 02.wav"), 1.0);
    fixture.AddSource(fixture.Music("Long Concert Recording, Part One.wav"));
    fixture.AddSource(fixture.Music("Track 02.wav"));

    form.show();
    for (auto [target, name] : {std::pair{kOutputWav, "converter-wav"}, std::pair{kOutputMp3, "converter-mp3"},
                                std::pair{kOutputWma, "converter-wma"}, std::pair{kOutputFlac, "converter-flac"},
                                std::pair{kOutputAac, "converter-m4a"}}) {
        form.ChooseTarget(target);
        Save(form, name);
    }
    form.ToThisFolder(fixture.Out(), kOutputMp3);
    Save(form, "converter-this-folder");

    // The progress panel once the run shows its first estimate of the time
    // remaining, however long that takes on a loaded machine; then the run is cancelled.
    bool grabbed = false;
    form.onTimeRemaining = [&](const std::string&) {
        if (grabbed) return;
        grabbed = true;
        QTimer::singleShot(0, &form, [&] {
            Save(form, "converter-progress");
            form.Cancel();
        });
    };
    form.Convert();
    if (!grabbed || fixture.dialogs.informed.size() != 1) {
        std::fprintf(stderr, "kestrov-ui-screenshots: the run ended before its progress was drawn (%d, %s)\n",
                     grabbed ? 1 : 0, fixture.dialogs.informed.empty() ? "" : fixture.dialogs.informed[0].c_str());
        ++failures;
    }

    OverwriteDialog& overwrite = fixture.Overwrite();
    overwrite.ClearOverwriteList();
    overwrite.AddExistingFile(fixture.Out("Long Concert Recording, Part One.mp3"));
    overwrite.AddExistingFile(fixture.Out("Track 02.mp3"));
    ShowAndSave(overwrite, "overwrite");

    ErrorReportWindow& errors = fixture.Errors();
    errors.Clear();
    errors.AddProblemLine("Unable to read from '" + fixture.Music("broken.wav") + "'.");
    errors.AddProblemLine("'.mid' file type is not supported. Error whilst converting '" + fixture.Music("tune.mid") +
                          "'.");
    ShowAndSave(errors, "error-report");

    FileListWindow& list = fixture.FileList();
    list.SetHeading("Files To Be Converted");
    list.AddFileRow(PathWithoutExtension(fixture.Music("Long Concert Recording, Part One.wav")), FileTypeIcon("a.wav"),
                    "15,504 KB", "WAV audio", ".wav");
    list.AddFileRow(PathWithoutExtension(fixture.Music("Track 02.wav")), FileTypeIcon("a.wav"), "173 KB", "WAV audio",
                    ".wav");
    list.SetCountCaption("2 Files");
    ShowAndSave(list, "file-list");

    WaveFormatChooser chooser(form.Controller().Settings().waveFormat.data(), &form);
    ShowAndSave(chooser, "format-chooser");

    AboutBox about(fixture.dialogs, nullptr);
    ShowAndSave(about, "about");

    // The main window with a marked file: the tree opened down to it, its row marked.
    SelectorWindow selector;
    selector.resize(1100, 700);
    selector.show();
    selector.MarkHandedOffFile(fixture.Music("Track 02.wav"));
    Save(selector, "file-selector");
    return failures == 0 ? 0 : 1;
}
