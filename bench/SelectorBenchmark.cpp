// The file selector on large folders (offscreen): listing a folder of 10000
// files, and Next over a fully marked tree of 50000 files, which fills the
// conversion window's list and the file list window's list.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ui/Dialogs.h"
#include "ui/ProgramWindows.h"
#include "ui/SelectorWindow.h"

namespace kestrov {
namespace {

// A scratch home with the two folders, made once.
struct Folders {
    Folders() {
        const char* tmp = std::getenv("TMPDIR");
        // A relative TMPDIR is passed over for /tmp. mkdtemp replaces the X's in place, so root
        // can be taken from pattern only after the call.
        std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/kestrov-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        root = pattern + "/";
        // The variables are overwritten, so that what is looked up through them lands in the
        // scratch tree and not in the user's own folders.
        setenv("HOME", (root + "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "runtime").c_str(), 1);
        std::filesystem::create_directories(root + "runtime");
        // Set explicitly because create_directories leaves the mode to the umask, while a runtime
        // directory must be open to its owner alone.
        std::filesystem::permissions(root + "runtime", std::filesystem::perms::owner_all);
        many = root + "home/many/";
        std::filesystem::create_directories(many);
        for (int i = 0; i < 10000; ++i) std::ofstream(many + "song " + std::to_string(i) + ".mp3") << "x";
        big = root + "home/big/";
        // 50 folders of 1000 one-byte files give the 50000.
        for (int folder = 0; folder < 50; ++folder) {
            const std::string sub = big + "album " + std::to_string(folder) + "/";
            std::filesystem::create_directories(sub);
            for (int i = 0; i < 1000; ++i) std::ofstream(sub + "track " + std::to_string(i) + ".wav") << "x";
        }
    }
    ~Folders() {
        // The error_code overload reports instead of throwing; an exception leaving a destructor
        // would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::string root;
    std::string many;
    std::string big;
};

// Built on the first call, ahead of the caller's timed loop, then shared by both benchmarks and
// deleted at program exit.
Folders& TheFolders() {
    static Folders folders;
    return folders;
}

// Finds a direct child of the tree's second top-level item, opened before its children are walked.
// The path must match exactly, closing slash included; null when no child has it.
QTreeWidgetItem* NodeOf(SelectorWindow& window, const std::string& path) {
    QTreeWidgetItem* home = window.folderTree->topLevelItem(1);
    window.OpenNode(home);
    for (int i = 0; i < home->childCount(); ++i) {
        if (window.ItemPath(home->child(i)) == path) return home->child(i);
    }
    return nullptr;
}

void BM_ListFolderOf10000Files(benchmark::State& state) {
    Folders& folders = TheFolders();
    SelectorWindow window;
    window.show();
    window.folderTree->setCurrentItem(NodeOf(window, folders.many));
    for (auto _ : state) {
        window.FillFileList();
        QCoreApplication::processEvents();  // and draw it
    }
    state.counters["rows"] = static_cast<double>(window.RowCount());
}
BENCHMARK(BM_ListFolderOf10000Files)->Unit(benchmark::kMillisecond)->Iterations(5);

// Dialogs that answer nothing: none is asked when files are found.
class SilentDialogs : public Dialogs {
public:
    void Inform(QWidget*, const std::string&, Icon) override {}
    bool AskYesNo(QWidget*, const std::string&, Icon) override { return false; }
    // Returns at once without running the dialog, so no nested event loop can stall a run.
    int RunModal(QDialog&) override { return 0; }
    std::string ChooseFolder(QWidget*, const std::string&, const std::string&) override { return {}; }
    void OpenAddress(const std::string&) override {}
};

void BM_NextOverAMarkedTreeOf50000Files(benchmark::State& state) {
    Folders& folders = TheFolders();
    SilentDialogs dialogs;
    SelectorWindow window;
    // Holds a reference to window and a pointer to dialogs, so both are declared first and outlive
    // it.
    ProgramWindows windows([&] { window.ShowAgain(); }, &dialogs);
    window.AttachWindows(windows);
    window.show();
    window.Selection().FolderMarkPressed(window, NodeOf(window, folders.big));
    for (auto _ : state) {
        window.Next();
        // Only Next is timed. Going back to the selector and handling the queued events happen off
        // the clock, so they do not count towards the next pass.
        state.PauseTiming();
        windows.Converter().hide();
        window.ShowAgain();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(windows.Converter().Controller().RowCount());
}
BENCHMARK(BM_NextOverAMarkedTreeOf50000Files)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kestrov

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform when constructed. The final 0 keeps a
    // value the caller has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrana"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestrov 3"));
    // Takes the benchmark flags out of argv after QApplication has taken its own. The benchmarks
    // create widgets, so the application object must exist before they run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
