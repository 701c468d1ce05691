/*
 * Checks the files that put the convert action into desktop file managers, and how a command line
 * is quoted inside them. Most tests build a ScratchHome first, call RegisterConvertVerb, then read
 * the written files back through the paths from ShellVerbFilePaths and compare single keys with
 * ValueOf and Split. Two tests go further and run the written Nautilus script against a small
 * shell program that logs its arguments, then poll that log. The last test writes nothing and
 * compares the entries kept in dist/ with the extensions and types the code reports.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/batch/FolderScan.h"
#include "app/desktop/ShellVerbs.h"
#include "tests/app/desktop/ScratchHome.h"

// POSIX leaves this declaration to the program; RunTool passes it on so the child gets the test's
// own environment.
extern char** environ;

namespace kestrov {
namespace {

using test::ReadWholeFile;
using test::ScratchHome;

// The line of text that starts with key, without the key.
std::string ValueOf(const std::string& text, const std::string& key) {
    // The leading line break ties the key to the start of a line, so "Exec=" does not match inside
    // "TryExec=". A key on the very first line is not found either, which suits files that open
    // with a group header.
    const std::size_t at = text.find("\n" + key);
    if (at == std::string::npos) return std::string();
    // With "A\nExec=k\n" and "Exec=", at is 1, start is 1 + 1 + 5 = 7 and the value is "k".
    const std::size_t start = at + 1 + key.size();
    // On a last line without a line break find gives npos; the length is then huge and substr cuts
    // it at the end of the text.
    return text.substr(start, text.find('\n', start) - start);
}

// Looks at the owner's execute bit alone; a missing file counts as not executable.
bool IsExecutable(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IXUSR) != 0;
}

// The exit status of a tool found on PATH with its output on a pipe; -1 when
// it cannot run.
int RunTool(const std::vector<std::string>& arguments, std::string* output) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output and standard error share one pipe, so a caller sees complaints and ordinary
    // output in a single string.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    std::vector<char*> argv;
    // The pointers lead into the strings of arguments, which outlive the spawn; the null added
    // afterwards ends the list.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // The result is an error number, with 0 for success, and errno is not the place to look.
    const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its write end before reading: while it stays open, read never reports
    // the end and the loop below would hang.
    close(pipeEnds[1]);
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) output->append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    // Checked only now so that the pipe is closed on this path too; without a child there is
    // nothing to wait for.
    if (failed != 0) return -1;
    int status = 0;
    // Waiting comes after the pipe is drained, since a child that fills the pipe would block and
    // never exit.
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit status and also gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ShellVerbs, ExecArgumentsAreQuotedAsDesktopEntriesWant) {
    // A plain path stays bare, while a space or "<" brings quotes. A percent sign is doubled
    // without quotes, because a single one starts a field code such as %F. One backslash ends up
    // as four: doubled for the quoting, then again for the key file's string escapes. A line break
    // cannot be expressed, and the empty result says so.
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/kestrov", "/usr/bin/kestrov"},
        {"<at>", "\"<at>\""},
        {"/opt/My Apps/kestrov", "\"/opt/My Apps/kestrov\""},
        {"/opt/100%/kestrov", "/opt/100%%/kestrov"},
        {"/opt/a$b\"c`d/k", "\"/opt/a\\\\$b\\\\\"c\\\\`d/k\""},  // \$ \" \` inside quotes, each \ doubled
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},      // \\ inside quotes, doubled again
        {"/opt/line\nbreak", ""},
    };
    for (const auto& [argument, expected] : cases) EXPECT_EQ(DesktopExecArgument(argument), expected) << argument;
}

TEST(ShellVerbs, RegistrationWritesThreeFilesThatRunTheProgramWithTheMarker) {
    ScratchHome home;
    // The types' defaults, which registering leaves alone.
    const std::string defaults = "[Default Applications]\naudio/mpeg=player.desktop\n";
    std::filesystem::create_directories(home.Config());
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // registering starts.
    std::ofstream(home.Config() + "/mimeapps.list") << defaults;

    const std::string program = "/opt/kestrov/bin/kestrov";
    ASSERT_TRUE(RegisterConvertVerb({".mp3", ".wav", ".wma"}, program));
    const ShellVerbFiles files = ShellVerbFilePaths();
    EXPECT_EQ(files.desktopEntry, home.Data() + "/applications/kestrov-convert-to.desktop");

    const std::string entry = ReadWholeFile(files.desktopEntry);
    EXPECT_EQ(ValueOf(entry, "Exec="), program + " \"<at>\" %F");
    // Types follow the order of the extensions passed in, with the folder type last and a
    // semicolon after each.
    EXPECT_EQ(ValueOf(entry, "MimeType="), "audio/mpeg;audio/x-wav;audio/x-ms-wma;inode/directory;");
    const std::string menu = ReadWholeFile(files.serviceMenu);
    EXPECT_EQ(ValueOf(menu, "Exec="), program + " \"<at>\" %F");
    EXPECT_EQ(ValueOf(menu, "MimeType="), "audio/mpeg;audio/x-wav;audio/x-ms-wma;inode/directory;");
    EXPECT_TRUE(IsExecutable(files.serviceMenu));
    const std::string script = ReadWholeFile(files.nautilusScript);
    // The script is shell code, so program and marker stand in single quotes, while "$file" needs
    // double quotes to be expanded and still keep its spaces.
    EXPECT_NE(script.find("'" + program + "' '<at>' \"$file\""), std::string::npos) << script;
    EXPECT_TRUE(IsExecutable(files.nautilusScript));

    EXPECT_EQ(ReadWholeFile(home.Config() + "/mimeapps.list"), defaults);
    EXPECT_FALSE(std::filesystem::exists(home.Data() + "/applications/mimeapps.list"));

    std::string report;
    const int status = RunTool({"desktop-file-validate", files.desktopEntry}, &report);
    // Skipping leaves the test at once, so this check comes after those that need no outside tool.
    if (status < 0) GTEST_SKIP() << "desktop-file-validate is not on PATH";
    EXPECT_EQ(status, 0) << report;
    EXPECT_EQ(report, "");  // not even a hint
}

TEST(ShellVerbs, RegisteringAgainOverwritesTheCommand) {
    ScratchHome home;
    ASSERT_TRUE(RegisterConvertVerb({".mp3", ".wav", ".wma"}, "/old/place/kestrov"));
    // The second path has a space, so the new command differs in its quoting as well as its place.
    ASSERT_TRUE(RegisterConvertVerb({".mp3", ".wav", ".wma"}, "/new place/kestrov"));
    const ShellVerbFiles files = ShellVerbFilePaths();
    EXPECT_EQ(ValueOf(ReadWholeFile(files.desktopEntry), "Exec="), "\"/new place/kestrov\" \"<at>\" %F");
    EXPECT_EQ(ValueOf(ReadWholeFile(files.serviceMenu), "Exec="), "\"/new place/kestrov\" \"<at>\" %F");
    const std::string script = ReadWholeFile(files.nautilusScript);
    EXPECT_NE(script.find("'/new place/kestrov'"), std::string::npos);
    EXPECT_EQ(script.find("/old/place"), std::string::npos);
}

// An installed program whose prefix offers the Dolphin and Nemo entries to
// every user: registering writes the user's other entries only.
TEST(ShellVerbs, AnInstallationsOwnEntriesAreNotWrittenAgainForTheUser) {
    ScratchHome home;
    // The entries sit in share/ beside the program's bin/, the layout by which an installation is
    // recognised as offering its own.
    const std::string prefix = home.Root().string() + "/usr";
    const std::string program = prefix + "/bin/kestrov";
    for (const std::string relative :
         {"/share/kio/servicemenus/kestrov-convert-to.desktop", "/share/nemo/actions/kestrov-convert-to.nemo_action"}) {
        std::filesystem::create_directories(std::filesystem::path(prefix + relative).parent_path());
        // A bare group header is enough here: the entry counts as present without any keys.
        std::ofstream(prefix + relative) << "[Desktop Entry]\n";
    }
    ASSERT_TRUE(RegisterConvertVerb({".mp3", ".wav", ".wma"}, program));
    const ShellVerbFiles user = ShellVerbFilePaths();
    const ShellVerbFiles used = ConvertVerbFilesFor(program);
    EXPECT_EQ(used.serviceMenu, prefix + "/share/kio/servicemenus/kestrov-convert-to.desktop");
    EXPECT_EQ(used.nemoAction, prefix + "/share/nemo/actions/kestrov-convert-to.nemo_action");
    EXPECT_FALSE(std::filesystem::exists(user.serviceMenu));
    EXPECT_FALSE(std::filesystem::exists(user.nemoAction));
    for (const std::string& path : {user.desktopEntry, user.nautilusScript, user.thunarTable}) {
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    }
    // Elsewhere (the build tree) every entry is the user's.
    EXPECT_EQ(ConvertVerbFilesFor(home.Root().string() + "/build/bin/kestrov").nemoAction, user.nemoAction);
}

TEST(ShellVerbs, NautilusScriptHandsOverEachSelectedAudioFile) {
    ScratchHome home;
    // A stand-in program that records its arguments, one per line.
    const std::string record = home.Root().string() + "/record";
    // The space in the name shows whether the script quotes the program's path.
    const std::string program = home.Root().string() + "/fake kestrov";
    std::ofstream(program) << "#!/bin/sh\nprintf '%s|%s\\n' \"$1\" \"$2\" >> '" + record + "'\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    ASSERT_TRUE(RegisterConvertVerb({".mp3", ".wav", ".wma"}, program));

    std::string output;
    // Relative names must come out with the folder the script was started in, an absolute one
    // unchanged, and upper or mixed case endings must still match.
    const std::string command = "cd '" + home.Music() + "' && '" + ShellVerbFilePaths().nautilusScript +
        "' 'a song.MP3' /abs/b.wav notes.txt c.Wma";
    ASSERT_EQ(RunTool({"/bin/sh", "-c", command}, &output), 0) << output;
    // The copies run in the background: wait for all three lines.
    std::string lines;
    // Gives up after 500 rounds of 20 ms, about ten seconds, and lets the checks below report what
    // is missing.
    for (int i = 0; i < 500 && std::count(lines.begin(), lines.end(), '\n') < 3; ++i) {
        usleep(20000);
        lines = ReadWholeFile(record);
    }
    // Each line is searched for on its own because background copies may finish in any order.
    for (const std::string& expected : {"<at>|" + home.Music() + "/a song.MP3\n", std::string("<at>|/abs/b.wav\n"),
                                        "<at>|" + home.Music() + "/c.Wma\n"}) {
        EXPECT_NE(lines.find(expected), std::string::npos) << lines;
    }
    EXPECT_EQ(lines.find("notes.txt"), std::string::npos);
}

// Empty items are dropped, so the closing semicolon adds none: "a;;b;" gives "a" and "b".
std::vector<std::string> Split(const std::string& list, char separator) {
    std::vector<std::string> items;
    for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = std::min(list.find(separator, start), list.size());
        if (end > start) items.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

// The action the program installs is offered on every type the conversion
// takes, in each file manager, and on no other kind of file.
TEST(ShellVerbs, TheInstalledActionCoversEveryConvertibleType) {
    ScratchHome home;
    // A stand-in program that records its arguments, one per line.
    const std::string record = home.Root().string() + "/record";
    const std::string program = home.Root().string() + "/fake kestrov";
    std::ofstream(program) << "#!/bin/sh\nprintf '%s|%s\\n' \"$1\" \"$2\" >> '" + record + "'\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    ASSERT_TRUE(RegisterConvertVerb(ConvertibleExtensions(), program));
    const ShellVerbFiles files = ShellVerbFilePaths();

    const std::vector<std::string> types = Split(ValueOf(ReadWholeFile(files.desktopEntry), "MimeType="), ';');
    // Compares order as well as content, so both entries must list the types alike.
    EXPECT_EQ(Split(ValueOf(ReadWholeFile(files.serviceMenu), "MimeType="), ';'), types);
    for (const char* type : {"audio/mpeg", "audio/x-wav", "audio/x-ms-wma", "audio/flac", "audio/ogg",
                             "audio/x-vorbis+ogg", "audio/x-opus+ogg", "audio/mp4", "audio/aac", "audio/x-aiff",
                             "audio/x-wavpack", "audio/x-ape", "audio/x-musepack", "audio/ac3", "audio/x-matroska",
                             "audio/basic", "audio/x-tta", "video/mp4", "video/webm"}) {
        EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << type;
    }
    // Video kinds that only share an extension (".mp2", ".ogg") with a source kind.
    for (const char* type : {"video/mpeg", "video/ogg"}) {
        EXPECT_EQ(std::find(types.begin(), types.end(), type), types.end()) << type;
    }
    const std::vector<std::string> extensions = Split(ValueOf(ReadWholeFile(files.nemoAction), "Extensions="), ';');
    for (const char* extension : {"flac", "ogg", "oga", "opus", "m4a", "aac", "aiff", "wv", "ape", "mka", "mp4"}) {
        EXPECT_NE(std::find(extensions.begin(), extensions.end(), extension), extensions.end()) << extension;
    }
    const std::string table = ReadWholeFile(files.thunarTable);
    EXPECT_NE(table.find("*.flac;*.FLAC;"), std::string::npos) << table;
    EXPECT_NE(table.find("*.opus;*.OPUS;"), std::string::npos) << table;
    EXPECT_NE(table.find("<directories/>"), std::string::npos) << table;  // offered on folders too
    EXPECT_NE(std::find(types.begin(), types.end(), kFolderMimeType), types.end());

    std::string report;
    // Without the validator only this check is left out, as the script still has to be run below.
    if (RunTool({"desktop-file-validate", files.desktopEntry}, &report) >= 0) {
        EXPECT_EQ(report, "");
    }

    // Nautilus hands over the new kinds in any case, and folders, and still nothing else.
    std::filesystem::create_directories(home.Music() + "/New Album");
    std::string output;
    // Seven names go in and five lines are awaited, since the picture and the text file are
    // dropped. The folder has no ending to match, so it has to exist for the script to recognise
    // it.
    const std::string command = "cd '" + home.Music() + "' && '" + files.nautilusScript +
        "' 'disc one.flac' talk.OPUS /abs/album.M4a cover.jpg notes.txt old.Aiff 'New Album'";
    ASSERT_EQ(RunTool({"/bin/sh", "-c", command}, &output), 0) << output;
    std::string lines;
    for (int i = 0; i < 500 && std::count(lines.begin(), lines.end(), '\n') < 5; ++i) {
        usleep(20000);
        lines = ReadWholeFile(record);
    }
    for (const std::string& expected :
         {"<at>|" + home.Music() + "/disc one.flac\n", "<at>|" + home.Music() + "/talk.OPUS\n",
          std::string("<at>|/abs/album.M4a\n"), "<at>|" + home.Music() + "/old.Aiff\n",
          "<at>|" + home.Music() + "/New Album\n"}) {
        EXPECT_NE(lines.find(expected), std::string::npos) << lines;
    }
    EXPECT_EQ(lines.find("cover.jpg"), std::string::npos);
    EXPECT_EQ(lines.find("notes.txt"), std::string::npos);
}

// The installation's own Dolphin and Nemo entries (dist/) offer what a
// user's registration offers: every type this machine's MIME database gives.
TEST(ShellVerbs, TheInstalledEntriesNameTheSameTypes) {
    const std::string dist = std::string(KESTROV_SOURCE_DIR) + "/dist/";
    const std::vector<std::string> menuTypes =
        Split(ValueOf(ReadWholeFile(dist + "kestrov-convert-to.desktop"), "MimeType="), ';');
    // Checked in one direction only: the installed entry may name further types that this
    // machine's database does not give.
    for (const std::string& type : MimeTypesOf(ConvertibleExtensions())) {
        EXPECT_NE(std::find(menuTypes.begin(), menuTypes.end(), type), menuTypes.end()) << type;
    }
    EXPECT_NE(std::find(menuTypes.begin(), menuTypes.end(), kFolderMimeType), menuTypes.end());
    std::vector<std::string> expected{"dir"};  // folders, marked with their sub-folders
    for (const std::string& extension : ConvertibleExtensions()) expected.push_back(extension.substr(1));
    // Unlike the types, the extensions must match exactly and in order, so a change to
    // ConvertibleExtensions needs the same change in the dist/ entry.
    EXPECT_EQ(Split(ValueOf(ReadWholeFile(dist + "kestrov-convert-to.nemo_action"), "Extensions="), ';'), expected);
}

}  // namespace
}  // namespace kestrov
