// The program as separate processes: single instance, hand-off, the ends of
// "<install>" and "<uninstall>". Every wait polls with a generous limit, so
// that a loaded machine is slow but never wrong.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "app/desktop/HandOff.h"
#include "app/desktop/SettingsStore.h"
#include "app/desktop/ShellVerbs.h"
#include "tests/app/desktop/ScratchHome.h"

extern char** environ;

namespace kestrov {
namespace {

using namespace std::chrono_literals;
using test::ReadWholeFile;
using test::ScratchHome;

constexpr auto kPatience = 60s;

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = kPatience) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(20ms);
    }
}

// Our children, alive or ended but not yet waited for. Orphans of our
// children come to us too (we are their subreaper).
std::vector<pid_t> ChildPids() {
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return children;
    while (dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0) continue;
        const std::string stat = ReadWholeFile("/proc/" + std::string(entry->d_name) + "/stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == getpid()) {
            children.push_back(pid);
        }
    }
    closedir(proc);
    return children;
}

// The processes that hold the named object open.
std::vector<pid_t> Holders(const std::string& objectName) {
    const std::string path = NamedObjectPath(objectName);
    std::vector<pid_t> holders;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return holders;
    while (dirent* entry = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid <= 0 || pid == getpid()) continue;
        const std::string fdFolder = "/proc/" + std::string(entry->d_name) + "/fd";
        DIR* fds = opendir(fdFolder.c_str());
        if (fds == nullptr) continue;
        while (dirent* fd = readdir(fds)) {
            char target[4096];
            const ssize_t length = readlink((fdFolder + "/" + fd->d_name).c_str(), target, sizeof target);
            if (length > 0 && std::string(target, static_cast<std::size_t>(length)) == path) {
                holders.push_back(pid);
                break;
            }
        }
        closedir(fds);
    }
    closedir(proc);
    return holders;
}

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    const std::string text = ReadWholeFile(path);
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        // Both markers: no start of these tests opens a page.
        home_.WriteSettings("[General]\nShownConvHelp=0\nShownConvVerChgsr1=0\n");
        for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) home_.Unset(display);
    }

    void TearDown() override {
        // Instances started by hand-offs are our children too, by now.
        for (pid_t pid : ChildPids()) kill(pid, SIGTERM);
        WaitUntil(
            [] {
                while (waitpid(-1, nullptr, WNOHANG) > 0) {
                }
                return ChildPids().empty();
            },
            20s);
        for (pid_t pid : ChildPids()) kill(pid, SIGKILL);
        while (waitpid(-1, nullptr, WNOHANG) > 0 || !ChildPids().empty()) std::this_thread::sleep_for(10ms);
    }

    std::string Out(const std::string& name) const { return home_.Root().string() + "/" + name + ".out"; }
    std::string Err(const std::string& name) const { return home_.Root().string() + "/" + name + ".err"; }

    // Starts the program with arguments; its output goes to Out(name) and Err(name).
    pid_t Start(const std::vector<std::string>& arguments, const std::string& name, const std::string& folder = "") {
        std::vector<std::string> all{KESTROV_PROGRAM};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (const std::string& argument : all) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, Out(name).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, Err(name).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        pid_t pid = 0;
        const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(failed, 0);
        return pid;
    }

    // The exit status, or -1 when the process is still running at the limit.
    static int WaitExit(pid_t pid, std::chrono::milliseconds limit = kPatience) {
        int result = -1;
        WaitUntil(
            [&] {
                int status = 0;
                if (waitpid(pid, &status, WNOHANG) != pid) return false;
                result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return true;
            },
            limit);
        return result;
    }

    static bool IsRunning(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

    // A normal start that has become the instance.
    pid_t StartInstance(const std::string& name) {
        const pid_t pid = Start({}, name);
        EXPECT_TRUE(WaitUntil([&] { return Holders(kInstanceEventName) == std::vector<pid_t>{pid}; }));
        return pid;
    }

    bool WaitForLine(const std::string& file, const std::string& line) {
        return WaitUntil([&] {
            const std::vector<std::string> lines = Lines(file);
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        });
    }

    ScratchHome home_;
};

TEST_F(Program, ASecondNormalStartEndsAtOnceAndSilently) {
    home_.Set("QT_QPA_PLATFORM", "offscreen");  // both with a GUI application object
    const pid_t first = StartInstance("first");
    const pid_t second = Start({}, "second");
    EXPECT_EQ(WaitExit(second), 0);
    EXPECT_EQ(ReadWholeFile(Out("second")), "");
    EXPECT_EQ(ReadWholeFile(Err("second")), "");
    EXPECT_TRUE(IsRunning(first));
    EXPECT_EQ(Holders(kInstanceEventName), std::vector<pid_t>{first});
    // It asked the instance to bring its window to the front: the request was taken.
    HandOffMailbox mailbox;
    EXPECT_TRUE(WaitUntil([&] { return !mailbox.FullEvent().IsSet(); }));
    EXPECT_EQ(ReadWholeFile(Out("first")), "");
}

TEST_F(Program, AHandOffReachesTheRunningInstanceIntact) {
    const pid_t instance = StartInstance("instance");
    const std::string music = home_.Music();
    struct Case {
        std::vector<std::string> arguments;
        std::string arrives;
    };
    const Case cases[] = {
        {{"<at>", music + "/My Song – Grüße, 音楽 (live).mp3"}, music + "/My Song – Grüße, 音楽 (live).mp3"},
        {{"<at>" + music + "/joined form.wav"}, music + "/joined form.wav"},
        {{"<at>", "relative name.wma"}, music + "/relative name.wma"},  // from the sender's folder
        {{"<at>", music + "/  two  blanks  .mp3"}, music + "/  two  blanks  .mp3"},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        const pid_t sender = Start(c.arguments, "sender", music);
        EXPECT_EQ(WaitExit(sender), 0);
        EXPECT_TRUE(WaitForLine(Out("instance"), c.arrives)) << c.arrives;
        expected.push_back(c.arrives);
    }
    EXPECT_EQ(Lines(Out("instance")), expected);  // each once, in order
    EXPECT_EQ(ReadWholeFile(Err("sender")), "");
    EXPECT_TRUE(IsRunning(instance));
}

TEST_F(Program, AHandedOffFileIsMarkedInTheWindows) {
    home_.Set("QT_QPA_PLATFORM", "offscreen");
    const std::string folder = home_.Music() + "/live/deep";
    std::filesystem::create_directories(folder);
    const std::string song = folder + "/song two.wav";
    std::ofstream(song) << "RIFF";
    const pid_t instance = StartInstance("windows");
    const std::string marked = "Marked '" + song + "' for conversion.";
    // The tree opens two folders down and the row is marked; the second time it stays marked.
    for (std::size_t time = 1; time <= 2; ++time) {
        EXPECT_EQ(WaitExit(Start({"<at>", song}, "sender")), 0);
        EXPECT_TRUE(WaitUntil([&] { return Lines(Out("windows")).size() == time; }));
    }
    EXPECT_EQ(Lines(Out("windows")), (std::vector<std::string>{marked, marked}));
    EXPECT_TRUE(IsRunning(instance));
}

// What the file managers' action offers, the windows take: each kind the
// conversion reads is marked in the file list, whatever the case of its extension.
TEST_F(Program, HandedOffFilesOfEveryConvertibleKindAreMarked) {
    home_.Set("QT_QPA_PLATFORM", "offscreen");
    const std::string folder = home_.Music() + "/kinds";
    std::filesystem::create_directories(folder);
    const std::vector<std::string> names = {"disc one.flac", "talk.OPUS", "album.m4a", "radio.ogg",
                                            "old.aiff",      "tape.wv",   "film.mp4",  "show.Mka"};
    for (const std::string& name : names) std::ofstream(folder + "/" + name) << "audio";
    const pid_t instance = StartInstance("windows");
    std::vector<std::string> expected;
    for (const std::string& name : names) {
        EXPECT_EQ(WaitExit(Start({"<at>", folder + "/" + name}, "sender")), 0);
        expected.push_back("Marked '" + folder + "/" + name + "' for conversion.");
        EXPECT_TRUE(WaitUntil([&] { return Lines(Out("windows")).size() == expected.size(); })) << name;
    }
    EXPECT_EQ(Lines(Out("windows")), expected);
    EXPECT_TRUE(IsRunning(instance));
}

TEST_F(Program, TwoQuickHandOffsStartOneInstanceAndBothPathsArrive) {
    const std::string a = home_.Music() + "/a one.mp3";
    const std::string b = home_.Music() + "/b two.wav";
    // One output file for both: whichever starts the instance passes it on.
    const pid_t first = Start({"<at>", a}, "senders");
    const pid_t second = Start({"<at>", b}, "senders");
    EXPECT_EQ(WaitExit(first), 0);
    EXPECT_EQ(WaitExit(second), 0);
    EXPECT_TRUE(WaitForLine(Out("senders"), a));
    EXPECT_TRUE(WaitForLine(Out("senders"), b));
    EXPECT_EQ(Lines(Out("senders")).size(), 2u);

    const std::vector<pid_t> instances = Holders(kInstanceEventName);
    ASSERT_EQ(instances.size(), 1u);
    // A second instance would have ended at once and would still be here,
    // unwaited for.
    EXPECT_EQ(ChildPids(), instances);
}

std::string BlockText(HandOffMailbox& mailbox) {
    std::vector<char> buffer(kHandOffMailboxSize, '\0');
    mailbox.Block().CopyOut(buffer.data());
    return buffer.data();
}

TEST_F(Program, AFullSlotMakesTheNextSenderWaitAndNothingIsOverwritten) {
    // This test is the instance: it holds the instance event and the mailbox.
    SEvent instance(kInstanceEventName);
    HandOffMailbox mailbox;
    const std::string first = home_.Music() + "/first.mp3";
    const std::string second = home_.Music() + "/second.mp3";
    ASSERT_TRUE(OfferPath(mailbox, first));

    const pid_t sender = Start({"<at>", second}, "sender");
    ASSERT_TRUE(WaitUntil(
        [&] { return Holders(kHandOffFullEventName) == std::vector<pid_t>{sender}; }));  // it holds the mailbox
    std::this_thread::sleep_for(1s);                                                     // many passes of the sender
    EXPECT_TRUE(IsRunning(sender));
    EXPECT_TRUE(mailbox.FullEvent().IsSet());
    EXPECT_EQ(BlockText(mailbox), first);

    EXPECT_EQ(TakeHandedOffPath(mailbox), first);
    std::optional<std::string> next;
    EXPECT_TRUE(WaitUntil([&] { return (next = TakeHandedOffPath(mailbox)).has_value(); }));
    EXPECT_EQ(next, second);
    EXPECT_EQ(WaitExit(sender), 0);
    EXPECT_EQ(ChildPids(), std::vector<pid_t>{});  // it started no instance
}

TEST_F(Program, AKilledInstanceDoesNotStopTheNextStart) {
    const pid_t killed = StartInstance("killed");
    {
        // Perhaps still in the slot when the instance dies: a full slot must
        // not outlive the last holder either.
        HandOffMailbox mailbox;
        ASSERT_TRUE(OfferPath(mailbox, "/maybe/lost/with/the/instance.mp3"));
    }
    ASSERT_EQ(kill(killed, SIGKILL), 0);
    EXPECT_EQ(WaitExit(killed), 128 + SIGKILL);

    const pid_t next = StartInstance("next");
    EXPECT_TRUE(IsRunning(next));
    const std::string path = home_.Music() + "/after the crash.wav";
    EXPECT_EQ(WaitExit(Start({"<at>", path}, "sender")), 0);
    EXPECT_TRUE(WaitForLine(Out("next"), path));
}

// A file manager's "Convert To" over 450 files, one process per file: every
// sender ends with success and every file is marked in the running windows.
TEST_F(Program, FourHundredFiftySimultaneousHandOffsAreAllMarked) {
    home_.Set("QT_QPA_PLATFORM", "offscreen");
    const std::string folder = home_.Music() + "/many";
    std::filesystem::create_directories(folder);
    std::vector<std::string> songs;
    for (int i = 0; i < 450; ++i) {
        songs.push_back(folder + "/song " + std::to_string(i) + ".wav");
        std::ofstream(songs.back()) << "RIFF";
    }
    StartInstance("windows");
    std::vector<pid_t> senders;
    for (const std::string& song : songs) senders.push_back(Start({"<at>", song}, "senders"));
    int failures = 0;
    for (pid_t sender : senders) failures += WaitExit(sender, 120s) == 0 ? 0 : 1;
    EXPECT_EQ(failures, 0) << ReadWholeFile(Err("senders"));
    EXPECT_TRUE(WaitUntil([&] { return Lines(Out("windows")).size() >= songs.size(); }));
    std::vector<std::string> lines = Lines(Out("windows"));
    std::vector<std::string> expected;
    for (const std::string& song : songs) expected.push_back("Marked '" + song + "' for conversion.");
    std::sort(lines.begin(), lines.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
}

// Several files of one process (a file manager's %F) all arrive, in order.
TEST_F(Program, OneHandOffOfSeveralFilesDeliversEach) {
    StartInstance("instance");
    const std::string music = home_.Music();
    EXPECT_EQ(WaitExit(Start({"<at>", music + "/a.mp3", "b c.wav", "./sub//../d.wma"}, "sender", music)), 0);
    EXPECT_TRUE(WaitUntil([&] { return Lines(Out("instance")).size() == 3; }));
    EXPECT_EQ(Lines(Out("instance")),
              (std::vector<std::string>{music + "/a.mp3", music + "/b c.wav", music + "/d.wma"}));
}

// The instance's standard output is a pipe nobody reads any more (the file
// manager that started it went away): it goes on marking; SIGHUP then ends
// it as a closed session would, with the settings saved.
TEST_F(Program, AClosedOutputPipeAndSighupKeepTheMarksAndTheSettings) {
    home_.Set("QT_QPA_PLATFORM", "offscreen");
    const std::string song = home_.Music() + "/kept.wav";
    std::filesystem::create_directories(home_.Music());
    std::ofstream(song) << "RIFF";
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    std::vector<std::string> all{KESTROV_PROGRAM};
    std::vector<char*> argv{all[0].data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, Err("instance").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    pid_t instance = 0;
    ASSERT_EQ(posix_spawn(&instance, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    ASSERT_TRUE(WaitUntil([&] { return Holders(kInstanceEventName) == std::vector<pid_t>{instance}; }));

    for (int time = 0; time < 2; ++time) EXPECT_EQ(WaitExit(Start({"<at>", song}, "sender")), 0);
    // Both taken (the slot is free again) and the instance still there.
    HandOffMailbox mailbox;
    EXPECT_TRUE(WaitUntil([&] { return !mailbox.FullEvent().IsSet(); }));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(IsRunning(instance));

    ASSERT_EQ(kill(instance, SIGHUP), 0);
    EXPECT_EQ(WaitExit(instance), 0);
    EXPECT_NE(ReadWholeFile(home_.SettingsFile()).find("ConvTo"), std::string::npos)
        << ReadWholeFile(home_.SettingsFile());
}

// The display goes away under the running windows (the X server ends): the
// platform ends the process at once, and the settings are saved all the same.
TEST_F(Program, TheSettingsAreSavedWhenTheDisplayGoesAway) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb";
    // On a loaded machine the windows now and then fail to connect to a
    // server that has just said it is ready (the platform plug-in gives up at
    // once): that start ends, and a fresh server is tried.
    pid_t server = -1;
    pid_t instance = -1;
    std::string name;
    std::string failedStarts;
    for (int attempt = 0; attempt < 5 && instance < 0; ++attempt) {
        const std::string displayFile = home_.Root().string() + "/display" + std::to_string(attempt);
        const std::string pidFile = home_.Root().string() + "/xvfb.pid";
        ASSERT_EQ(std::system(("Xvfb -displayfd 1 -nolisten tcp >'" + displayFile + "' 2>/dev/null & echo $! >'" +
                               pidFile + "'")
                                  .c_str()),
                  0);
        ASSERT_TRUE(WaitUntil([&] { return ReadWholeFile(displayFile).find('\n') != std::string::npos; }, 20s));
        server = static_cast<pid_t>(std::stol(ReadWholeFile(pidFile)));
        std::string number = ReadWholeFile(displayFile);
        number.pop_back();
        home_.Set("DISPLAY", ":" + number);
        // The process ends past every destructor, so under LeakSanitizer all
        // that is alive at that moment would count as leaked.
        home_.Set("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");
        name = "windows" + std::to_string(attempt);
        const pid_t started = Start({}, name);
        bool ended = false;
        ASSERT_TRUE(WaitUntil([&] {
            ended = waitpid(started, nullptr, WNOHANG) == started;
            return ended || Holders(kInstanceEventName) == std::vector<pid_t>{started};
        }));
        if (!ended) {
            instance = started;
            break;
        }
        failedStarts += ReadWholeFile(Err(name));
        kill(server, SIGTERM);
        WaitUntil([&] { return waitpid(server, nullptr, WNOHANG) == server; }, 20s);
    }
    ASSERT_GT(instance, 0) << failedStarts;
    // A handed-over file marked says the windows exist and their loop runs.
    const std::string song = home_.Music() + "/song.wav";
    std::filesystem::create_directories(home_.Music());
    std::ofstream(song) << "RIFF";
    EXPECT_EQ(WaitExit(Start({"<at>", song}, "sender")), 0);
    ASSERT_TRUE(WaitUntil([&] { return Lines(Out(name)).size() == 1; }));
    ASSERT_EQ(kill(server, SIGTERM), 0);
    EXPECT_EQ(WaitExit(instance), 1);
    EXPECT_NE(ReadWholeFile(Err(name)).find("X11 connection broke"), std::string::npos);
    EXPECT_NE(ReadWholeFile(home_.SettingsFile()).find("KvConvTo="), std::string::npos)
        << ReadWholeFile(home_.SettingsFile());
}

// A display that is named but does not answer: "<install>" still works and
// says what it registered; a normal start says why it cannot run.
TEST_F(Program, AnUnreachableDisplayStopsOnlyTheWindows) {
    home_.Set("DISPLAY", ":97");
    EXPECT_EQ(WaitExit(Start({"<install>"}, "install")), 0);
    EXPECT_NE(ReadWholeFile(Out("install")).find("registered"), std::string::npos);
    EXPECT_NE(ReadWholeFile(Out("install")).find(ShellVerbFilePaths().desktopEntry), std::string::npos);
    EXPECT_EQ(WaitExit(Start({"<uninstall>"}, "uninstall")), 0);
    EXPECT_EQ(WaitExit(Start({}, "normal")), 1);
    EXPECT_NE(ReadWholeFile(Err("normal")).find("does not answer"), std::string::npos) << ReadWholeFile(Err("normal"));
    EXPECT_EQ(Holders(kInstanceEventName), std::vector<pid_t>{});
}

TEST_F(Program, InstallAndUninstallEndAtOnce) {
    EXPECT_EQ(WaitExit(Start({"<install>"}, "install")), 0);
    const ShellVerbFiles files = ShellVerbFilePaths();
    const std::string program = std::filesystem::canonical(KESTROV_PROGRAM).string();
    const std::string entry = ReadWholeFile(files.desktopEntry);
    EXPECT_NE(entry.find("\nExec=" + program + " \"<at>\" %F\n"), std::string::npos) << entry;
    EXPECT_TRUE(std::filesystem::exists(files.serviceMenu));
    EXPECT_NE(ReadWholeFile(files.nautilusScript).find("'" + program + "' '<at>'"), std::string::npos);

    EXPECT_NE(ReadWholeFile(files.thunarTable).find("<unique-id>kestrov-convert-to</unique-id>"), std::string::npos);

    // "<uninstall>" takes back what "<install>" wrote; for a new user it
    // changes nothing else but the first-run markers.
    std::filesystem::remove(home_.SettingsFile());
    EXPECT_EQ(WaitExit(Start({"<uninstall>"}, "uninstall")), 0);
    for (const std::string& path :
         {files.desktopEntry, files.serviceMenu, files.nautilusScript, files.nemoAction, files.thunarTable}) {
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    }
    EXPECT_TRUE(SettingExists(setting::kShownConvHelp));
    EXPECT_TRUE(SettingExists(setting::kShownConvVerChgs));
    EXPECT_NE(ReadWholeFile(Err("uninstall")).find("conv-help/help.htm"), std::string::npos);  // no display here
    EXPECT_EQ(Holders(kInstanceEventName), std::vector<pid_t>{});
    EXPECT_EQ(ChildPids(), std::vector<pid_t>{});
}

TEST_F(Program, RefusedHandOffsSayWhyAndStartNothing) {
    const std::string tooLong = "/" + std::string(kHandOffBlockSize, 'x') + ".mp3";
    EXPECT_EQ(WaitExit(Start({"<at>", tooLong}, "long")), 1);
    EXPECT_NE(ReadWholeFile(Err("long")).find("longer than 4095 bytes"), std::string::npos);
    EXPECT_EQ(WaitExit(Start({"<at>"}, "none")), 2);
    EXPECT_EQ(ReadWholeFile(Err("none")), "kestrov: <at> names no file\n");
    EXPECT_EQ(ChildPids(), std::vector<pid_t>{});
}

// A runtime folder too full for the mailbox's pages: the sender says the
// hand-off is off and ends, instead of dying on its first touch of the mapping.
TEST_F(Program, AFullRuntimeFolderTurnsTheHandOffOffWithALine) {
    const std::string runtime = (home_.Root() / "runtime").string();
    if (mount("tmpfs", runtime.c_str(), "tmpfs", 0, "size=8k,mode=0700") != 0) GTEST_SKIP() << "cannot mount a tmpfs";
    struct Unmount {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{runtime};
    {
        std::ofstream filler(runtime + "/filler", std::ios::binary);
        const std::string page(4096, 'x');
        while (filler.write(page.data(), static_cast<std::streamsize>(page.size()))) filler.flush();
    }
    EXPECT_EQ(WaitExit(Start({"<at>", "/music/song.mp3"}, "full")), 1);
    const std::string err = ReadWholeFile(Err("full"));
    EXPECT_NE(err.find("kestrov: the runtime folder is full; the single instance and the hand-off of files are off\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("not handed over: /music/song.mp3\n"), std::string::npos) << err;
    EXPECT_EQ(ChildPids(), std::vector<pid_t>{});
}

TEST_F(Program, HelpAndVersionPrintAndOpenNothing) {
    std::filesystem::remove(home_.SettingsFile());
    EXPECT_EQ(WaitExit(Start({"--version"}, "version")), 0);
    EXPECT_EQ(ReadWholeFile(Out("version")), std::string("kestrov ") + KESTROV_PROJECT_VERSION + "\n");
    EXPECT_EQ(WaitExit(Start({"--help"}, "help")), 0);
    EXPECT_NE(ReadWholeFile(Out("help")).find("<install>"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(home_.SettingsFile()));  // no first-run help
}

}  // namespace
}  // namespace kestrov
