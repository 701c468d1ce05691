// The overwrite dialog's rename table, the error report, the file list and
// the about box.
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/desktop/SettingsStore.h"
#include "tests/ui/UiFixtures.h"
#include "ui/AboutBox.h"
#include "ui/Addresses.h"
#include "ui/HelpWindow.h"
#include "ui/OverwriteDialog.h"
#include "ui/ProgramWindows.h"
#include "ui/SelectorWindow.h"

namespace kestrov::test {
namespace {

// The dialog with the given destinations, captions edited as given (empty:
// unedited), confirmed with "&Yes".
struct Confirmed {
    // Puts a file in and clears the list before the real items, so a row or rename left behind by
    // ClearOverwriteList would upset the counts in the tests.
    explicit Confirmed(const std::vector<std::pair<std::string, std::string>>& items) : dialog(dialogs) {
        dialog.AddExistingFile("/left/over.mp3");
        dialog.ClearOverwriteList();
        for (const auto& [path, caption] : items) dialog.AddExistingFile(path);
        // Row i belongs to items[i], because rows stand in the order they were added. An empty
        // caption means "leave alone", so this helper cannot be used to test a name that was
        // deleted.
        for (std::size_t i = 0; i < items.size(); ++i)
            if (!items[i].second.empty())
                dialog.existingFiles->topLevelItem(static_cast<int>(i))
                    ->setText(0, QString::fromStdString(items[i].second));
        dialog.Confirm();
    }
    // Must stay above dialog: members are built in the order they are declared, and the dialog is
    // given this object in its constructor. It is also destroyed after the dialog.
    ScriptedDialogs dialogs;
    OverwriteDialog dialog;
};

// The caption leaves out the folder and the extension, so the user edits only the name. The full
// path stays readable in the tool tip.
TEST(OverwriteDialog, ItemsShowTheDestinationsNameWithoutItsExtension) {
    ScratchHome home;
    ScriptedDialogs dialogs;
    OverwriteDialog dialog(dialogs);
    dialog.AddExistingFile("/out/Track 01.mp3");
    ASSERT_EQ(dialog.ItemCount(), 1);
    const QTreeWidgetItem* item = dialog.existingFiles->topLevelItem(0);
    EXPECT_EQ(item->text(0).toStdString(), "Track 01");
    EXPECT_EQ(item->toolTip(0).toStdString(), "/out/Track 01.mp3");
    EXPECT_EQ(item->text(1).toStdString(), FileTypeDescription(".mp3"));
    // Without this flag the view would not open an editor on the row, and renaming would be
    // impossible.
    EXPECT_TRUE(item->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Kestrov Dizaz Oduzorizi - Overwrite Existing File(s)?");
}

// Only a caption that differs from the original name makes an entry, and a path without an entry
// is returned unchanged by ApplyRename.
TEST(OverwriteDialog, YesBuildsTheRenameTableFromChangedCaptions) {
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::string>> items;
        std::vector<std::pair<std::string, std::string>> lookups;  // path -> ApplyRename(path)
        // The size of the table after "&Yes". It can exceed the number of renames that take
        // effect, as the last case shows.
        std::size_t entries;
    };
    // A change of letter case alone is a rename, yet the lookup is exact: "/out/track.mp3" is
    // renamed while "/out/TRACK.mp3" is not. When the same destination is listed twice, both
    // renames are kept, so the size is 2, and the first, "s1", is the one applied.
    const std::vector<Case> cases = {
        {"nothing edited", {{"/out/a.mp3", ""}}, {{"/out/a.mp3", "/out/a.mp3"}}, 0},
        {"edited and restored", {{"/out/a.mp3", "a"}}, {{"/out/a.mp3", "/out/a.mp3"}}, 0},
        {"letter case only",
         {{"/out/track.mp3", "Track"}},
         {{"/out/track.mp3", "/out/Track.mp3"}, {"/out/TRACK.mp3", "/out/TRACK.mp3"}},
         1},
        {"a new name stays in the destination's folder",
         {{"/out/b.wav", "b (2)"}, {"/out/c.wav", ""}},
         {{"/out/b.wav", "/out/b (2).wav"}, {"/out/c.wav", "/out/c.wav"}},
         1},
        {"the same destination twice",
         {{"/out/s.mp3", "s1"}, {"/out/s.mp3", "s2"}},
         {{"/out/s.mp3", "/out/s1.mp3"}},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Confirmed confirmed(c.items);
        EXPECT_EQ(confirmed.dialog.result(), QDialog::Accepted);
        EXPECT_EQ(confirmed.dialog.RenameTable().size(), c.entries);
        for (const auto& [path, expected] : c.lookups) EXPECT_EQ(confirmed.dialog.ApplyRename(path), expected);
    }
}

// A rename still being typed when "&Yes" is pressed by Alt+Y, or clicked:
// it counts, inside the dialog's own modal loop, through real key events.
TEST(OverwriteDialog, YesTakesTheRenameBeingTyped) {
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Alt+Y" : "click");
        ScriptedDialogs dialogs;
        OverwriteDialog dialog(dialogs);
        dialog.AddExistingFile("/out/keep.wav");
        dialog.AddExistingFile("/out/other.wav");
        // Runs as soon as exec() below starts its event loop. The steps have to be queued
        // beforehand, because exec() does not return until the dialog closes.
        QTimer::singleShot(0, [&] {
            // Key events and shortcuts depend on the active window, which a test without a user's
            // click has to set itself.
            QApplication::setActiveWindow(&dialog);
            QTreeWidgetItem* item = dialog.existingFiles->topLevelItem(0);
            dialog.existingFiles->setCurrentItem(item);
            dialog.existingFiles->editItem(item, 0);
            auto* editor =
                qobject_cast<QLineEdit*>(dialog.existingFiles->indexWidget(dialog.existingFiles->currentIndex()));
            // A failed assertion here leaves only the lambda, with the dialog still open. The
            // ten-second timer then ends the loop.
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            QTest::keyClicks(editor, "keep-new");
            if (byKey) {
                // Sent to the editor and not to the button, as when a user presses Alt+Y while
                // still typing. The dialog must take over the text before it builds the table.
                QTest::keyClick(editor, Qt::Key_Y, Qt::AltModifier);
            } else {
                // click() does not move the focus, so the editor is still open at this point and
                // its text has not been committed by losing it.
                dialog.yesButton->click();
            }
        });
        // Ends the test with a rejection if nothing closes the dialog. With the dialog as the
        // timer's context, it does not fire after the dialog is gone.
        QTimer::singleShot(10000, &dialog, &QDialog::reject);
        ASSERT_EQ(dialog.exec(), QDialog::Accepted);
        ASSERT_EQ(dialog.RenameTable().size(), 1u);
        EXPECT_EQ(dialog.ApplyRename("/out/keep.wav"), "/out/keep-new.wav");
        // The row that was not edited gets no entry, which also shows that the typed text went to
        // the right row.
        EXPECT_EQ(dialog.ApplyRename("/out/other.wav"), "/out/other.wav");
    }
}

TEST(OverwriteDialog, ClearingForgetsTheTableAndOverlongNamesAreRefused) {
    Confirmed confirmed(std::vector<std::pair<std::string, std::string>>{{"/out/a.mp3", "z"}});
    confirmed.dialog.ClearOverwriteList();
    EXPECT_EQ(confirmed.dialog.ItemCount(), 0);
    EXPECT_EQ(confirmed.dialog.ApplyRename("/out/a.mp3"), "/out/a.mp3");

    // The helper has already accepted the dialog once. Resetting the result is what lets the check
    // below tell a refusal from that earlier "&Yes".
    confirmed.dialog.setResult(QDialog::Rejected);
    confirmed.dialog.AddExistingFile("/out/a.mp3");
    // The name alone is already kMaxPathLength characters long, so with its folder and extension
    // the new path is over the limit.
    confirmed.dialog.existingFiles->topLevelItem(0)->setText(0,
                                                             QString::fromStdString(std::string(kMaxPathLength, 'n')));
    confirmed.dialog.Confirm();
    EXPECT_EQ(confirmed.dialog.result(), QDialog::Rejected);  // stays open
    // Asserted first, because the next line reads element 0.
    ASSERT_EQ(confirmed.dialogs.informed.size(), 1u);
    EXPECT_NE(confirmed.dialogs.informed[0].find("longer than a path may be"), std::string::npos);
}

// A new name is a file name: one with a "/" or none at all is refused, and
// the dialog stays open on it.
TEST(OverwriteDialog, NamesWithASlashOrNoNameAreRefused) {
    // Covers a subfolder, an absolute path, a step to the parent folder and an empty name.
    for (const std::string caption : {"sub/a", "/out/a2", "../a", ""}) {
        SCOPED_TRACE(caption);
        ScriptedDialogs dialogs;
        OverwriteDialog dialog(dialogs);
        dialog.AddExistingFile("/out/keep.mp3");
        dialog.AddExistingFile("/out/a.mp3");
        // The second row is the bad one, so the check for the current item below shows that the
        // dialog moved to the offending row and did not just stay on the first.
        dialog.existingFiles->topLevelItem(1)->setText(0, QString::fromStdString(caption));
        // Both buttons go through the same refusal, hence the two messages expected below for one
        // bad name.
        for (QPushButton* button : {dialog.yesButton, dialog.skipButton}) button->click();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.existingFiles->currentItem(), dialog.existingFiles->topLevelItem(1));
        ASSERT_EQ(dialogs.informed.size(), 2u);
        EXPECT_EQ(dialogs.informed[0],
                  "The new name '" + caption +
                      "' is not a file name. Please give a name without '/'; the file stays "
                      "in its folder.");
        EXPECT_TRUE(dialog.RenameTable().empty());
    }
}

// Takes away one condition at a time: the right button with nothing selected, the left button with
// a selection, and finally both conditions met.
TEST(OverwriteDialog, RightButtonOpensTheRenameMenuOnlyOverASelectedItem) {
    ScriptedDialogs dialogs;
    OverwriteDialog dialog(dialogs);
    dialog.AddExistingFile("/out/a.mp3");
    dialog.show();
    dialog.ListMouseUp(Qt::RightButton, QPoint(5, 5));
    EXPECT_FALSE(dialog.renameMenu->isVisible());
    dialog.existingFiles->setCurrentItem(dialog.existingFiles->topLevelItem(0));
    dialog.ListMouseUp(Qt::LeftButton, QPoint(5, 5));
    EXPECT_FALSE(dialog.renameMenu->isVisible());
    dialog.ListMouseUp(Qt::RightButton, QPoint(5, 5));
    EXPECT_TRUE(dialog.renameMenu->isVisible());
    // The default action is the one the menu shows in bold.
    EXPECT_EQ(dialog.renameMenu->defaultAction(), dialog.renameAction);
    dialog.renameMenu->hide();
    dialog.RenameSelected();
    EXPECT_NE(dialog.existingFiles->findChild<QLineEdit*>(), nullptr);  // the caption's editor
}

// The help windows of ours that are open.
std::vector<HelpWindow*> OpenHelpWindows() {
    // Hidden top-level windows are left out, so a help window that was closed does not count. The
    // pointers do not own the windows and hold only while these exist.
    std::vector<HelpWindow*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* help = dynamic_cast<HelpWindow*>(widget); help != nullptr && help->isVisible()) shown.push_back(help);
    return shown;
}

// A stand-in for the desktop's tools in a folder of its own: PATH holds only
// it, so that nothing of the machine's own desktop answers.
void UseTools(ScratchHome& home, const std::vector<std::pair<std::string, std::string>>& tools) {
    const std::string bin = home.Root().string() + "/bin";
    std::filesystem::create_directories(bin);
    // The scripts name their shell by its full path, so they still run when PATH holds nothing but
    // this folder.
    for (const auto& [name, script] : tools) {
        std::ofstream(bin + "/" + name) << "#!/bin/sh\n" << script << "\n";
        // A file made by a stream is not executable. Without this step the tool would not be found
        // as a program.
        std::filesystem::permissions(bin + "/" + name, std::filesystem::perms::owner_all);
    }
    home.Set("PATH", bin);
    // A browser named in the environment of whoever runs the tests would otherwise answer. A test
    // that wants one sets it after this call.
    home.Unset("BROWSER");
}

TEST(Help, ABrowserIsThereOnlyWhenTheDesktopNamesOne) {
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::string>> tools;
        const char* browser;
        bool expected;
    };
    // Having xdg-open is not enough: xdg-mime must also succeed and name an application. An empty
    // answer and a failing query both count as no browser, while $BROWSER is enough by itself.
    const std::vector<Case> cases = {
        {"no tools", {}, nullptr, false},
        {"xdg-open with an application for HTML",
         {{"xdg-open", "exit 0"}, {"xdg-mime", "echo firefox.desktop"}},
         nullptr,
         true},
        {"xdg-open with nothing for HTML", {{"xdg-open", "exit 0"}, {"xdg-mime", "exit 0"}}, nullptr, false},
        {"xdg-open whose query fails", {{"xdg-open", "exit 0"}, {"xdg-mime", "exit 4"}}, nullptr, false},
        {"$BROWSER", {}, "w3m", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchHome home;
        UseTools(home, c.tools);
        // Has to come after UseTools, which removes the variable.
        if (c.browser != nullptr) home.Set("BROWSER", c.browser);
        EXPECT_EQ(DesktopHasBrowser(), c.expected);
    }
}

// With no browser, Help in the main window and the first-run help show the
// installed page in a window of ours; a page that is missing says so.
TEST(Help, WithoutABrowserThePageShowsInAWindowOfOurOwn) {
    ScratchHome home;
    // An empty list of tools leaves neither xdg-open nor $BROWSER, which forces the program's own
    // window.
    UseTools(home, {});
    SelectorWindow selector;
    ProgramWindows windows;
    selector.AttachWindows(windows);
    selector.show();
    selector.helpButton->click();
    std::vector<HelpWindow*> shown = OpenHelpWindows();
    // Asserted before element 0 is used, and also shows that one click opens one window.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->windowTitle().toStdString(), "Kestrov Dizaz Oduzorizi - Help");
    EXPECT_EQ(shown[0]->pageView->documentTitle().toStdString(), "Kestrov Dizaz Oduzorizi - Help");
    EXPECT_TRUE(shown[0]->pageView->toPlainText().contains(QStringLiteral("Convert")));
    shown[0]->closeButton->click();
    // Gives the event loop a turn, so that work left over from the close is done before the
    // windows are counted again.
    QTest::qWait(0);
    EXPECT_TRUE(OpenHelpWindows().empty());

    // Calls the opener directly with a path that does not exist. The window still opens and
    // carries the message in place of the page.
    WindowPageOpener().OpenPage(home.Root().string() + "/missing.htm");
    shown = OpenHelpWindows();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->pageView->toPlainText().toStdString(),
              "The help page '" + home.Root().string() + "/missing.htm' is not installed.");
    // Removes the window at once, so it cannot be counted by a later test in the same process.
    delete shown[0];
}

TEST(ErrorReport, KeepsProblemsInOrderUntilCleared) {
    ErrorReportWindow report;
    EXPECT_FALSE(report.HoldsText());
    // The angle brackets are deliberate: shown as rich text, "<a>" would be taken for a tag and
    // vanish from the report.
    report.AddProblemLine("Unable to read from '/m/<a>.wav'.");
    report.AddProblemLine("Unable to write to '/o/b.mp3'.");
    EXPECT_TRUE(report.HoldsText());
    // Lines are joined by a line break, with none after the last.
    EXPECT_EQ(report.ReportText(), "Unable to read from '/m/<a>.wav'.\nUnable to write to '/o/b.mp3'.");
    report.Clear();
    EXPECT_FALSE(report.HoldsText());
    EXPECT_EQ(report.windowTitle().toStdString(), "Kestrov Dizaz Oduzorizi - Conversion Complete");
}

TEST(FileList, CloseOnlyHidesAndKeepsTheRows) {
    FileListWindow list;
    list.SetHeading("Adding Selected Files");
    list.AddFileRow("/m/a", QIcon(), "12 KB", "WAV File", ".wav");
    list.SetCountCaption("1 Files");
    list.show();
    // Goes through the real close event, not hide(). The rows and the caption have to survive it,
    // since the same window is shown again later.
    list.close();
    EXPECT_FALSE(list.isVisible());
    list.show();
    EXPECT_EQ(list.fileListRows->topLevelItemCount(), 1);
    EXPECT_EQ(list.fileListRows->topLevelItem(0)->text(1).toStdString(), "12 KB");
    EXPECT_EQ(list.fileCount->text().toStdString(), "1 Files");
    EXPECT_EQ(list.windowTitle().toStdString(), "Kestrov Derid Avizuzezu");
}

TEST(AboutBox, ShowsTheVersionAndOpensItsLinks) {
    ScratchHome home;
    // Stored before the box is used, so the support link below must follow the setting and not a
    // built-in address.
    WriteSettingText(setting::kSupportPage, "https://example.org/help.htm");
    ScriptedDialogs dialogs;
    {
        AboutBox about(dialogs, nullptr, "3.1.4");
        // The line holds a placeholder until the box is shown, so the version is filled in on
        // showing and not on construction.
        EXPECT_EQ(about.versionLine->text().toStdString(), "Version X");
        about.show();
        // Made from the first two numbers of "3.1.4": 3 is the version and 1 follows the "r". The
        // last number is not shown.
        EXPECT_EQ(about.versionLine->text().toStdString(), "Version 3  r1");
        // The name is split over two labels, so it is complete only when their texts are joined.
        EXPECT_EQ(about.nameInitial->text() + about.nameRest->text(), QStringLiteral("Kestrov Dizaz Oduzorizi"));
        EXPECT_EQ(about.licence->text().toStdString(), "GNU GPL version 3 or later");
        about.OpenSupportPage();
        about.WriteSupportMail();
        about.OpenHomePage();
    }
    // Checks the targets in the order of the calls. Only the support page was stored, so the mail
    // address and the home page are the defaults.
    EXPECT_EQ(dialogs.opened,
              (std::vector<std::string>{"https://example.org/help.htm", std::string("mailto:") + kDefaultSupportMail,
                                        kDefaultHomePage}));
    // With an empty version the placeholder stays even after showing.
    AboutBox unversioned(dialogs, nullptr, "");
    unversioned.show();
    EXPECT_EQ(unversioned.versionLine->text().toStdString(), "Version X");
    std::string text;
    // Checks only that the program's own version can be turned into text, not what it says, so the
    // test need not change with each release.
    EXPECT_TRUE(VersionText(AboutBox::KestrovVersion(), text));
}

}  // namespace
}  // namespace kestrov::test
