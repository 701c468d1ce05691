// kestrov: the program entry. Tells the command-line forms apart, keeps a
// single running instance and passes files from further starts to it.
//
// Thread model: everything here runs on the main thread; the hand-off
// receiver is polled by a 100 ms timer of the event loop (the main
// window's, or a headless one without a display).
#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/desktop/CommandLine.h"
#include "app/desktop/HandOff.h"
#include "app/desktop/SettingsStore.h"
#include "app/desktop/ShellVerbs.h"
#include "support/Paths.h"
#include "ui/HelpWindow.h"
#include "ui/ProgramWindows.h"
#include "ui/SelectorWindow.h"
#include "ui/UserLanguage.h"

#ifndef KESTROV_VERSION
#define KESTROV_VERSION "0"
#endif

namespace kestrov {
namespace {

constexpr char kTitle[] = "Kestrov Dizaz Oduzorizi";

constexpr char kUsage[] = R"(Usage: kestrov [--help | --version | <install> | <uninstall> | <at> FILE]
Marks audio files and folders and converts them to WAV, MP3, WMA, FLAC, Ogg Vorbis, Opus or AAC.

  (no argument)   start the program; when it already runs, do nothing
  <at> FILE       hand FILE to the running program, which marks it for conversion
                  (starting the program when it does not run); "<at>FILE" also works;
                  a folder is marked with its sub-folders
  <install>       add the "Convert To" action for the audio files it converts and for
                  folders to the desktop's file managers (for this user) and end
  <uninstall>     remove what <install> added for this user and end
  -h, --help      this text
      --version   the program's version

Quote the markers in a shell: kestrov '<at>' song.mp3
Converting from the command line: kestrov-convert --help
)";

volatile std::sig_atomic_t stopRequested = 0;

void OnStopSignal(int) {
    stopRequested = 1;
}

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool HasDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"})
        if (!Variable(name).empty()) return true;
    return false;
}

bool CanConnect(const std::string& socketPath, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (socketPath.size() + offset >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path + offset, socketPath.data(), socketPath.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + socketPath.size());
    const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    close(fd);
    return connected;
}

// Whether the display the variables name answers: the platform plug-in
// aborts the process when it cannot connect. Only local X and Wayland
// sockets are tried; anything else (a remote display, another platform) is
// left to the plug-in.
bool DisplayAnswers() {
    const std::string platform = Variable("QT_QPA_PLATFORM");
    if (!platform.empty() && platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0) return true;
    const std::string wayland = Variable("WAYLAND_DISPLAY");
    if (!wayland.empty() && platform.rfind("xcb", 0) != 0) {
        const std::string socketPath = wayland[0] == '/' ? wayland : Variable("XDG_RUNTIME_DIR") + "/" + wayland;
        if (CanConnect(socketPath, false)) return true;
        if (Variable("DISPLAY").empty()) return false;
    }
    const std::string display = Variable("DISPLAY");
    if (display.empty()) return false;
    const std::size_t colon = display.rfind(':');
    // "host:N" and the like: not a local socket, not probed here.
    if (colon != 0 || colon == std::string::npos) return true;
    const std::string number =
        display.substr(1, display.find('.') == std::string::npos ? std::string::npos : display.find('.') - 1);
    const std::string socketPath = "/tmp/.X11-unix/X" + number;
    return CanConnect(socketPath, false) || CanConnect(socketPath, true);
}

// A widgets application object where there is a display to show pages and
// windows on; without one, a core object, so that "<install>" works over a
// plain terminal.
std::unique_ptr<QCoreApplication> CreateApplication(int& argc, char** argv, bool useDisplay) {
    std::unique_ptr<QCoreApplication> application;
    if (useDisplay) {
        // No display name: the platform would append it to every window's caption.
        application = std::make_unique<QApplication>(argc, argv);
        // The menu entry and the theme's icon, for the desktop's task bar (both there once installed).
        QGuiApplication::setDesktopFileName(QStringLiteral("example.ostrana.kestrov"));
        QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("kestrov")));
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrana"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestrov 3"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTROV_VERSION));
    return application;
}

// SIGTERM, SIGINT and SIGHUP (the terminal or session went away) end the
// program through onStop, called once from the event loop, so that the
// windows are destroyed and the settings saved.
void OnStopSignals(QTimer& timer, std::function<void()> onStop) {
    struct sigaction stop {};
    stop.sa_handler = OnStopSignal;
    sigemptyset(&stop.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &stop, nullptr);
    timer.setInterval(100);
    QObject::connect(&timer, &QTimer::timeout, [onStop = std::move(onStop)]() {
        if (stopRequested == 1) {
            stopRequested = 2;
            onStop();
        }
    });
    timer.start();
}

// A closed pipe on standard output (a file manager that started us and went
// away) must not end the instance with its marks: a failed write is ignored.
void IgnoreBrokenPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

// When the display goes away the platform plug-in ends the process with
// exit(), past the windows' destructors: the conversion window's choices are
// saved on the way out all the same.
const ConversionWindow* converterToSave = nullptr;

void SaveChoicesAtExit() {
    if (converterToSave != nullptr) converterToSave->SaveChoices();
}

// The instance with its windows, until the main window closes. They are
// created in this order: the file selector (the main window, whose 100 ms
// timer takes handed-over files), then the conversion window, the overwrite
// dialog, the error report and the file list window. Destroyed in reverse,
// the conversion window first saves the settings.
int RunWindows(HandOffMailbox& mailbox) {
    SelectorWindow selector(&mailbox);
    ProgramWindows windows([&selector] { selector.ShowAgain(); });
    selector.AttachWindows(windows);
    QTimer stopTimer;
    OnStopSignals(stopTimer, [&windows] { windows.Converter().RequestProgramEnd(); });
    converterToSave = &windows.Converter();
    std::atexit(SaveChoicesAtExit);
    selector.show();
    const int status = QApplication::exec();
    converterToSave = nullptr;
    return status;
}

// Without a display there are no windows: the instance keeps its
// single-instance and hand-off duties and prints each received path on its
// own line, until SIGTERM or SIGINT.
int RunHeadless(QCoreApplication& application, HandOffMailbox& mailbox) {
    std::fprintf(stderr,
                 "kestrov: no display, so no windows; files handed to this instance are printed to standard "
                 "output (kestrov-convert converts without a display). Ctrl-C ends it.\n");
    QTimer stopTimer;
    OnStopSignals(stopTimer, [&application] { application.quit(); });
    QTimer timer;
    timer.setInterval(100);
    QObject::connect(&timer, &QTimer::timeout, [&]() {
        for (const std::string& path : TakeHandedOffPaths(mailbox)) {
            if (path.empty()) continue;  // a second start: no window to raise
            std::fwrite(path.data(), 1, path.size(), stdout);
            std::fputc('\n', stdout);
        }
        std::fflush(stdout);
    });
    timer.start();
    return QCoreApplication::exec();
}

int Main(int argc, char** argv) {
    IgnoreBrokenPipes();
    HandOffMailbox mailbox;  // every process holds the mailbox for its whole run

    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const StartRequest start = ParseCommandLine(arguments);
    switch (start.kind) {
    case StartKind::kHandOff: {
        // No help page and no application object: a hand-off needs no display.
        std::vector<std::string> paths;
        for (const std::string& given : start.handOffPaths) paths.push_back(AbsoluteHandOffPath(given));
        std::size_t delivered = 0;
        const HandOffResult result = PassFilesToRunningInstance(mailbox, paths, OwnProgramPath(), {}, &delivered);
        if (result == HandOffResult::kDelivered) return 0;
        // Every file that did not reach the instance is named.
        if (paths.empty()) std::fprintf(stderr, "%s\n", HandOffProblem(result, std::string()).c_str());
        for (std::size_t i = delivered; i < paths.size(); ++i) {
            if (result == HandOffResult::kPathTooLong || result == HandOffResult::kNoPath) {
                if (!paths[i].empty() && paths[i].size() < kHandOffBlockSize) continue;
            }
            std::fprintf(stderr, "%s\n", HandOffProblem(result, paths[i]).c_str());
        }
        return result == HandOffResult::kNoPath ? 2 : 1;
    }
    case StartKind::kHelp: std::fputs(kUsage, stdout); return 0;
    case StartKind::kVersion: std::printf("kestrov %s\n", KESTROV_VERSION); return 0;
    default: break;
    }

    // A display that is named but does not answer: "<install>" and
    // "<uninstall>" do without it, a normal start says so.
    const bool displayNamed = HasDisplay();
    const bool displayAnswers = displayNamed && DisplayAnswers();
    if (displayNamed && !displayAnswers && start.kind == StartKind::kNormal) {
        std::fprintf(stderr, "kestrov: the display '%s' does not answer, so no windows can be shown\n",
                     (Variable("WAYLAND_DISPLAY").empty() ? Variable("DISPLAY") : Variable("WAYLAND_DISPLAY")).c_str());
        return 1;
    }
    std::unique_ptr<QCoreApplication> application = CreateApplication(argc, argv, displayAnswers);
    const UserLanguage language;  // the windows in the user's language, the help page included
    WindowPageOpener opener;      // the help in a window of our own where no browser is
    ShowFirstRunHelp(opener);

    if (start.kind == StartKind::kInstall) {
        if (InstallShellVerbs()) {
            const ShellVerbFiles files = ConvertVerbFilesFor(OwnProgramPath());
            std::printf(
                "kestrov: \"Convert To\" registered for every audio file it converts:\n  %s\n  %s\n  %s\n  %s\n  %s\n",
                files.desktopEntry.c_str(), files.serviceMenu.c_str(), files.nautilusScript.c_str(),
                files.nemoAction.c_str(), files.thunarTable.c_str());
            return 0;
        }
        std::fprintf(stderr, "kestrov: the \"Convert To\" action could not be written under %s\n",
                     PathFolder(ShellVerbFilePaths().desktopEntry).c_str());
        return 1;
    }
    if (start.kind == StartKind::kUninstall) {
        if (UnregisterConvertVerb()) return 0;
        std::fprintf(stderr, "kestrov: the \"Convert To\" action could not be removed entirely\n");
        return 1;
    }

    bool instanceRuns = false;
    SEvent instanceEvent(kInstanceEventName, &instanceRuns);  // held, never signalled, while this runs
    if (instanceRuns) {
        // That instance brings its window to the front (an empty path asks it to).
        for (int pass = 0; pass < 30 && !OfferPath(mailbox, std::string()); ++pass) usleep(100000);
        return 0;
    }

    auto* gui = qobject_cast<QApplication*>(application.get());
    try {
        return gui ? RunWindows(mailbox) : RunHeadless(*application, mailbox);
    } catch (const std::exception& problem) {
        // The one place where the program shows what escaped to the user.
        if (gui) QMessageBox::critical(nullptr, QString::fromUtf8(kTitle), QString::fromUtf8(problem.what()));
        std::fprintf(stderr, "kestrov: %s\n", problem.what());
        return 1;
    }
}

}  // namespace
}  // namespace kestrov

int main(int argc, char** argv) {
    return kestrov::Main(argc, argv);
}
