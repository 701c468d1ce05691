// The "Convert To" action in Thunar's table: added beside the user's own
// actions without touching them, replaced on a second install, taken out
// again by uninstalling, and a table that is not one left alone.
#include <QXmlStreamReader>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "app/desktop/ShellVerbs.h"
#include "app/desktop/ThunarActions.h"
#include "tests/app/desktop/ScratchHome.h"

namespace kestrov {
namespace {

using test::ReadWholeFile;
using test::ScratchHome;

// Two actions as Thunar writes them, with an entity, a comment and a name
// that is not ASCII, which a rewrite through a parser would not keep as they are.
constexpr char kOtherActions[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<actions>\n"
    "<action>\n"
    "\t<icon>utilities-terminal</icon>\n"
    "\t<name>Terminal hier öffnen</name>\n"
    "\t<submenu></submenu>\n"
    "\t<unique-id>1700000000000000-1</unique-id>\n"
    "\t<command>exo-open --working-directory %f --launch TerminalEmulator &amp;&amp; true</command>\n"
    "\t<description>Example for a custom action</description>\n"
    "\t<range></range>\n"
    "\t<patterns>*</patterns>\n"
    "\t<startup-notify/>\n"
    "\t<directories/>\n"
    "</action>\n"
    "<!-- kept by hand -->\n"
    "<action><icon></icon><name>Count</name><unique-id>x-2</unique-id><command>wc %F</command>"
    "<patterns>*.txt</patterns><text-files/></action>\n"
    "</actions>\n";

// The values of every element named name, in document order.
std::vector<QString> Values(const QString& table, const char* name) {
    std::vector<QString> values;
    QXmlStreamReader reader(table);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String(name)) values.push_back(reader.readElementText());
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return values;
}

ThunarAction Action(const char* command) {
    return {QStringLiteral("Convert To"), QStringLiteral("Mark the files"), QStringLiteral("kestrov"),
            QString::fromUtf8(command), QStringLiteral("*.mp3;*.MP3")};
}

TEST(ThunarActions, AddingKeepsTheOtherActionsAndRemovingRestoresTheTable) {
    struct Case {
        const char* name;
        QString before;
        std::size_t others;
        bool fileExists = true;
    };
    const Case cases[] = {
        {"no table", QString(), 0, false},
        {"a blank file", QStringLiteral(""), 0},
        {"empty table", EmptyThunarTable(), 0},
        {"other actions", QString::fromUtf8(kOtherActions), 2},
        {"no line break before the end", QStringLiteral("<actions><action><unique-id>a</unique-id></action></actions>"),
         1},
        {"no line break at all", QStringLiteral("<actions>\r\n<action><unique-id>a</unique-id></action></actions>"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString table = c.before;
        ASSERT_TRUE(AddThunarAction(table, Action("'/usr/bin/kestrov' '<at>' %F"), c.fileExists));
        const QString once = table;
        ASSERT_TRUE(AddThunarAction(table, Action("'/opt/k/kestrov' '<at>' %F")));  // a second install replaces it
        const std::vector<QString> ids = Values(table, "unique-id");
        ASSERT_EQ(ids.size(), c.others + 1);
        EXPECT_EQ(ids.back(), QLatin1String(kThunarActionId));
        EXPECT_EQ(Values(table, "command").back(), QStringLiteral("'/opt/k/kestrov' '<at>' %F"));
        EXPECT_TRUE(table.contains(QStringLiteral("&lt;at&gt;")));
        if (!c.before.isEmpty()) {
            EXPECT_TRUE(table.startsWith(c.before.left(c.before.indexOf(QStringLiteral("</actions>")))));
        }

        // Taken out again, the text is as it was; where there was no file, ours goes.
        ASSERT_TRUE(RemoveThunarAction(table));
        EXPECT_EQ(table.toStdString(), (c.fileExists ? c.before : OwnThunarTable()).toStdString());
        EXPECT_NE(once, table);
    }
}

TEST(ThunarActions, ATextThatIsNoTableIsLeftAlone) {
    for (const char* text : {"<menu><action/></menu>", "<actions><action>", "not xml at all", "<actions/><actions/>"}) {
        QString table = QString::fromUtf8(text);
        EXPECT_FALSE(AddThunarAction(table, Action("k %F"))) << text;
        EXPECT_FALSE(RemoveThunarAction(table)) << text;
        EXPECT_EQ(table, QString::fromUtf8(text));
    }
}

// Through the registration, in a scratch home: the user's uca.xml (none, an
// empty one, one with actions of the user's) gains the action, a second
// install leaves one, and uninstalling leaves the file as it was, byte for
// byte (or no file, when there was none), and no other file of ours.
TEST(ThunarActions, InstallTwiceThenUninstallInTheUsersTable) {
    enum class Before { kNoFile, kEmptyFile, kEmptyTable, kUserActions };
    for (const Before before : {Before::kNoFile, Before::kEmptyFile, Before::kEmptyTable, Before::kUserActions}) {
        const bool hadTable = before == Before::kUserActions;
        SCOPED_TRACE(static_cast<int>(before));
        ScratchHome home;
        const ShellVerbFiles files = ShellVerbFilePaths();
        ASSERT_EQ(files.thunarTable, home.Config() + "/Thunar/uca.xml");
        const std::string text = hadTable   ? kOtherActions
            : before == Before::kEmptyTable ? EmptyThunarTable().toStdString()
                                            : "";
        if (before != Before::kNoFile) {
            std::filesystem::create_directories(home.Config() + "/Thunar");
            std::ofstream(files.thunarTable, std::ios::binary) << text;
            std::filesystem::permissions(files.thunarTable,
                                         std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        }
        const std::string program = "/opt/My Apps/kestrov";
        ASSERT_TRUE(RegisterConvertVerb({".mp3", ".wav", ".wma"}, program));
        ASSERT_TRUE(RegisterConvertVerb({".mp3", ".wav", ".wma"}, program));
        const QString table = QString::fromStdString(ReadWholeFile(files.thunarTable));
        if (before != Before::kNoFile) {  // the user's own file keeps its permissions
            EXPECT_EQ(std::filesystem::status(files.thunarTable).permissions(),
                      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        }
        EXPECT_EQ(Values(table, "unique-id").size(), hadTable ? 3u : 1u);
        EXPECT_EQ(Values(table, "command").back(), QStringLiteral("'/opt/My Apps/kestrov' '<at>' %F"));
        EXPECT_EQ(Values(table, "patterns").back(), QStringLiteral("*.mp3;*.MP3;*.wav;*.WAV;*.wma;*.WMA"));
        const std::string nemo = ReadWholeFile(files.nemoAction);
        EXPECT_NE(nemo.find("\nExec='/opt/My Apps/kestrov' '<at>' %F\n"), std::string::npos) << nemo;
        EXPECT_NE(nemo.find("\nExtensions=dir;mp3;wav;wma;\n"), std::string::npos) << nemo;

        // A file of the same name that is not ours stays.
        std::ofstream(files.nautilusScript, std::ios::trunc) << "#!/bin/sh\necho mine\n";
        ASSERT_TRUE(UnregisterConvertVerb());
        if (before != Before::kNoFile) {
            EXPECT_EQ(ReadWholeFile(files.thunarTable), text);
        } else {
            EXPECT_FALSE(std::filesystem::exists(files.thunarTable));
        }
        for (const std::string& path : {files.desktopEntry, files.serviceMenu, files.nemoAction}) {
            EXPECT_FALSE(std::filesystem::exists(path)) << path;
        }
        EXPECT_EQ(ReadWholeFile(files.nautilusScript), "#!/bin/sh\necho mine\n");
        ASSERT_TRUE(UnregisterConvertVerb());  // nothing left to remove
    }
}

// Thunar and Nemo put the selected files, each quoted for a shell, in place of
// %F and split the command as a shell does: one call gets them all, after the marker.
TEST(ThunarActions, TheCommandsHandEverySelectedFileOverInOneCall) {
    ScratchHome home;
    const std::string record = home.Root().string() + "/record";
    const std::string program = home.Root().string() + "/fake kestrov's";
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done >> '" + record +
            "'\necho >> '" + record + "'\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    ASSERT_TRUE(RegisterConvertVerb({".mp3", ".wav", ".wma"}, program));
    const ShellVerbFiles files = ShellVerbFilePaths();
    const std::string nemo = ReadWholeFile(files.nemoAction);
    const std::size_t exec = nemo.find("\nExec=") + 6;
    const std::string commands[] = {
        Values(QString::fromStdString(ReadWholeFile(files.thunarTable)), "command").back().toStdString(),
        nemo.substr(exec, nemo.find('\n', exec) - exec)};
    for (const std::string& command : commands) {
        std::string line;
        for (std::size_t i = 0; i < command.size(); ++i) {  // the key file's "\\" is one "\" (none in Thunar's)
            line += command[i];
            if (command[i] == '\\' && i + 1 < command.size() && command[i + 1] == '\\') ++i;
        }
        line.replace(line.find("%F"), 2, "'/music/a song.mp3' '/music/it'\\''s.WAV'");
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
    }
    const std::string once = "<at>|/music/a song.mp3|/music/it's.WAV|\n";
    EXPECT_EQ(ReadWholeFile(record), once + once);
}

// A uca.xml that Thunar could not read either is neither rewritten nor removed.
TEST(ThunarActions, ABrokenUserTableIsNotRewritten) {
    ScratchHome home;
    const ShellVerbFiles files = ShellVerbFilePaths();
    std::filesystem::create_directories(home.Config() + "/Thunar");
    std::ofstream(files.thunarTable, std::ios::binary) << "<actions><action>";
    EXPECT_FALSE(RegisterConvertVerb({".mp3"}, "/usr/bin/kestrov"));
    EXPECT_TRUE(std::filesystem::exists(files.desktopEntry));  // the other file managers still get theirs
    EXPECT_FALSE(UnregisterConvertVerb());
    EXPECT_EQ(ReadWholeFile(files.thunarTable), "<actions><action>");
}

}  // namespace
}  // namespace kestrov
