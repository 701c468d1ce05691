// kestrov-window-batch: the windows as the program makes them, offscreen,
// converting a folder of WAV files to 192 kbit/s MP3. Inside the
// application's event loop each file of the folder is handed to the file
// selector (as a hand-off marks it), then Next, MP3, 192 kbit/s, "This
// Folder" and Convert; the end message is answered at once. Prints the
// milliseconds from Convert to the run's end; bench/batch.sh sets it against
// kestrov-convert on the same folder.
//
//   QT_QPA_PLATFORM=offscreen kestrov-window-batch SOURCE_FOLDER OUTPUT_FOLDER
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/SFind.h"
#include "ui/Dialogs.h"
#include "ui/OverwriteDialog.h"
#include "ui/ProgramWindows.h"
#include "ui/SelectorWindow.h"

namespace kestrov {
namespace {

// The user who answers every box at once: OK, Yes, each dialog confirmed.
class AnsweringDialogs : public Dialogs {
public:
    void Inform(QWidget*, const std::string& text, Icon) override { lastMessage = text; }
    bool AskYesNo(QWidget*, const std::string&, Icon) override { return true; }
    int RunModal(QDialog& dialog) override {
        if (auto* overwrite = dynamic_cast<OverwriteDialog*>(&dialog)) {
            overwrite->Confirm();
            return overwrite->result();
        }
        return QDialog::Accepted;
    }
    std::string ChooseFolder(QWidget*, const std::string&, const std::string&) override { return {}; }
    void OpenAddress(const std::string&) override {}

    std::string lastMessage;
};

int Main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kestrov-window-batch SOURCE_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    QApplication application(argc, argv);
    // The selector finds a file by its whole path.
    std::string sources = std::filesystem::absolute(argv[1]).lexically_normal().string();
    if (sources.back() != '/') sources += '/';
    const std::string out = std::filesystem::absolute(argv[2]).lexically_normal().string();

    AnsweringDialogs dialogs;
    SelectorWindow selector;
    ProgramWindows windows([&selector] { selector.ShowAgain(); }, &dialogs);
    selector.AttachWindows(windows);
    selector.show();

    double convertMs = -1;
    QTimer::singleShot(0, [&] {
        SFind files("*.wav", sources);
        while (files.Next()) selector.MarkHandedOffFile(files.FullPath());
        selector.Next();
        ConversionWindow& converter = windows.Converter();
        converter.ChooseTarget(kOutputMp3);
        converter.ChooseMp3Bitrate(2);  // 192 Kbps
        converter.ChooseThisFolder();
        converter.TypeFolder(out);
        const auto start = std::chrono::steady_clock::now();
        converter.Convert();
        convertMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        QCoreApplication::quit();
    });
    QApplication::exec();
    std::printf("%.0f\n", convertMs);
    if (dialogs.lastMessage != "All files have now been converted.") {
        std::fprintf(stderr, "kestrov-window-batch: the run ended with '%s'\n", dialogs.lastMessage.c_str());
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace kestrov

int main(int argc, char** argv) {
    return kestrov::Main(argc, argv);
}
