// What a screen reader learns of the windows through Qt's accessibility
// interfaces (what AT-SPI passes on), and whether their texts stay readable
// in a light and a dark theme, measured as contrast ratios.
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "tests/selector/TempTree.h"
#include "tests/ui/UiFixtures.h"
#include "ui/Contrast.h"
#include "ui/ProgramWindows.h"
#include "ui/SelectorWindow.h"

namespace kestrov {
namespace {

// The item of a tree or list whose name a reader says, or null.
QAccessibleInterface* ItemNamed(QWidget* view, const QString& name) {
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    for (int i = 0; list != nullptr && i < list->childCount(); ++i) {
        QAccessibleInterface* item = list->child(i);
        if (item != nullptr && item->text(QAccessible::Name) == name) return item;
    }
    return nullptr;
}

// A folder that only holds marks below it reads as partly checked where Qt
// passes that on, else as unchecked; its description says which mark it has.
enum class Read { kUnchecked, kPartly, kChecked };
Read StateOf(QAccessibleInterface* item) {
    const QAccessible::State state = item->state();
    EXPECT_TRUE(state.checkable) << item->text(QAccessible::Name).toStdString();
    if (state.checkStateMixed) return Read::kPartly;
    return state.checked ? Read::kChecked : Read::kUnchecked;
}
std::string Meaning(QAccessibleInterface* item) {
    return item->text(QAccessible::Description).toStdString();
}

class ReadersAndThemesTest : public ::testing::Test {
protected:
    ReadersAndThemesTest() {
        setenv("XDG_CONFIG_HOME", tree_.Folder("config/").c_str(), 1);
        album_ = tree_.Folder("music/album/");
        tree_.Folder("music/other/");
        test::WriteToneWav(album_ + "song.wav", 0.2);
        test::WriteToneWav(album_ + "intro.wav", 0.2);
    }
    ~ReadersAndThemesTest() override { unsetenv("XDG_CONFIG_HOME"); }

    test::TempTree tree_;
    std::string album_;
};

TEST_F(ReadersAndThemesTest, MarksReadAsCheckedOrUncheckedWithTheirMeaning) {
    SelectorWindow selector;
    selector.show();
    selector.MarkHandedOffFile(album_ + "song.wav");  // opens the tree down to the album
    const QTreeWidgetItem* album = SelectorWindow::Item(selector.SelectedNode());
    ASSERT_NE(album, nullptr);
    const QTreeWidgetItem* music = album->parent();

    QAccessibleInterface* song = ItemNamed(selector.fileList, QStringLiteral("song"));
    QAccessibleInterface* intro = ItemNamed(selector.fileList, QStringLiteral("intro"));
    ASSERT_TRUE(song && intro);
    EXPECT_EQ(StateOf(song), Read::kChecked);
    EXPECT_EQ(StateOf(intro), Read::kUnchecked);
    EXPECT_EQ(Meaning(song), "This File will be Converted");
    EXPECT_EQ(Meaning(intro), "File Will not be Converted");
    // The folders holding the mark are not read as converted whole; the one beside them is unmarked.
    QAccessibleInterface* albumItem = ItemNamed(selector.folderTree, QStringLiteral("album"));
    QAccessibleInterface* musicItem = ItemNamed(selector.folderTree, music->text(0));
    QAccessibleInterface* otherItem = ItemNamed(selector.folderTree, QStringLiteral("other"));
    ASSERT_TRUE(albumItem && musicItem && otherItem);
    EXPECT_NE(StateOf(albumItem), Read::kChecked);
    EXPECT_EQ(Meaning(albumItem), "Contains Files to be Converted");
    EXPECT_NE(StateOf(musicItem), Read::kChecked);
    EXPECT_EQ(Meaning(musicItem), "To Selected Files and Folders");
    EXPECT_EQ(StateOf(otherItem), Read::kUnchecked);
    EXPECT_EQ(Meaning(otherItem), "");

    // A mark changed by the keyboard is read anew; a folder marked whole reads as checked.
    selector.fileList->setCurrentItem(selector.FileRow("song.wav"));
    selector.ToggleFocusedRow();
    EXPECT_EQ(StateOf(ItemNamed(selector.fileList, QStringLiteral("song"))), Read::kUnchecked);
    selector.ToggleFocusedFolder();
    EXPECT_EQ(StateOf(ItemNamed(selector.folderTree, QStringLiteral("album"))), Read::kChecked);
    EXPECT_EQ(Meaning(ItemNamed(selector.folderTree, QStringLiteral("album"))),
              "Convert All Files in Folder (inc Sub-folders)");
    EXPECT_EQ(StateOf(ItemNamed(selector.fileList, QStringLiteral("intro"))), Read::kChecked);
}

TEST_F(ReadersAndThemesTest, ListsFieldsAndBarsHaveNamesAndEveryListItsLabel) {
    test::ScriptedDialogs dialogs;
    SelectorWindow selector;
    ProgramWindows windows({}, &dialogs);
    ConversionWindow& converter = windows.Converter();
    const auto name = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name).toStdString();
    };
    EXPECT_EQ(name(selector.folderTree), "Folders");
    EXPECT_EQ(name(selector.fileList), "Supported Audio Files");
    for (QWidget* widget : converter.findChildren<QTreeWidget*>()) EXPECT_FALSE(name(widget).empty());
    std::vector<std::string> fields;
    for (QLineEdit* field : converter.findChildren<QLineEdit*>())
        if (field->text() == QString::fromStdString(converter.Shown().folderText)) fields.push_back(name(field));
    EXPECT_EQ(fields, std::vector<std::string>{"Destination folder"});
    // Every field has a name, the name pattern's too.
    for (QLineEdit* field : converter.findChildren<QLineEdit*>()) {
        if (field->isVisibleTo(&converter) && !qobject_cast<QComboBox*>(field->parentWidget()) &&
            !qobject_cast<QAbstractSpinBox*>(field->parentWidget())) {
            EXPECT_FALSE(name(field).empty()) << field->text().toStdString();
        }
    }
    std::vector<std::string> bars;
    for (QProgressBar* bar : converter.findChildren<QProgressBar*>()) bars.push_back(name(bar));
    EXPECT_EQ(bars, (std::vector<std::string>{"File progress", "Total progress"}));
    // Each list is labelled: a reader says the caption before the value.
    int lists = 0;
    for (QComboBox* list : converter.findChildren<QComboBox*>()) {
        ++lists;
        // A list whose caption is the check box that enables it carries the name itself.
        const auto labels = QAccessible::queryAccessibleInterface(list)->relations(QAccessible::Label);
        EXPECT_TRUE(!labels.isEmpty() || !list->accessibleName().isEmpty())
            << "no label for the list showing '" << list->currentText().toStdString() << "'";
    }
    EXPECT_GE(lists, 7);
}

// The headings and the button captions read at 4.5:1 on the window's own
// background, in the light theme (where the headings keep their navy) and a dark one.
TEST_F(ReadersAndThemesTest, HeadingsAndCaptionsReadInLightAndDarkThemes) {
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    QPalette light = original;
    light.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
    light.setColor(QPalette::WindowText, Qt::black);
    light.setColor(QPalette::ButtonText, Qt::black);
    const QColor navy(0x00, 0x00, 0x80);
    ASSERT_LT(ContrastRatio(navy, dark.color(QPalette::Window)), 1.5);  // the colour that hid the headings

    for (const auto& [theme, palette] : {std::pair{"light", light}, std::pair{"dark", dark}}) {
        SCOPED_TRACE(theme);
        QApplication::setPalette(palette);
        {
            test::ScriptedDialogs dialogs;
            ProgramWindows windows({}, &dialogs);
            int headings = 0;
            for (const QLabel* label : windows.Converter().findChildren<QLabel*>()) {
                if (!label->font().bold() || label->text().isEmpty()) continue;
                ++headings;
                const QPalette shown = label->palette();
                EXPECT_GE(ContrastRatio(shown.color(QPalette::WindowText), shown.color(QPalette::Window)),
                          kReadableContrast)
                    << label->text().toStdString();
                if (palette == light) {
                    EXPECT_EQ(shown.color(QPalette::WindowText), navy);
                }
            }
            EXPECT_GE(headings, 3);

            SelectorWindow selector;
            for (QToolButton* button :
                 {selector.exitButton, selector.helpButton, selector.aboutButton, selector.nextButton}) {
                // The caption is text the button draws, not part of its picture.
                EXPECT_FALSE(button->text().isEmpty());
                EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
                const QPalette shown = button->palette();
                EXPECT_GE(ContrastRatio(shown.color(QPalette::ButtonText), shown.color(QPalette::Window)),
                          kReadableContrast)
                    << button->text().toStdString();
            }
        }
    }
    QApplication::setPalette(original);
}

}  // namespace
}  // namespace kestrov
