// The end of a run in the program's event loop with real message boxes: the
// box says how many rows converted, were skipped and failed, and its "Open
// Folder" hands the destination to the desktop.
#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <gtest/gtest.h>

#include "tests/selector/TempTree.h"
#include "tests/ui/UiFixtures.h"
#include "ui/ProgramWindows.h"
#include "ui/SelectorWindow.h"

namespace kestrov {
namespace {

// Stands in for the file manager: the addresses the desktop was asked to open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // The handler is called by slot name, which is why Open must be a slot of a Q_OBJECT class. It
    // covers only the "file" scheme, and nothing reaches the real desktop while it is set.
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    // The handler table belongs to the whole process, so the entry must go before this object
    // does.
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    std::vector<std::string> urls;

public slots:
    void Open(const QUrl& url) { urls.push_back(url.toString().toStdString()); }
};

struct SeenBox {
    std::string text;
    std::string counts;
    std::vector<std::string> buttons;
};

TEST(RunEnd, TheEndSaysTheCountsAndOpenFolderOpensTheDestination) {
    test::TempTree tree;
    setenv("XDG_CONFIG_HOME", tree.Folder("config/").c_str(), 1);
    const std::string music = tree.Folder("music/");
    const std::string out = tree.Folder("out/");
    test::WriteToneWav(music + "one.wav", 0.5);
    test::WriteToneWav(music + "two.wav", 0.5);
    OpenedUrls opened;
    SelectorWindow selector;
    ProgramWindows windows([&selector] { selector.ShowAgain(); });
    selector.AttachWindows(windows);
    selector.show();

    std::vector<SeenBox> boxes;
    QTimer presser;
    presser.setInterval(20);
    // A modal box runs an event loop of its own, and this timer keeps firing inside it. That lets
    // the test press a button while the code that opened the box is still waiting for an answer.
    QObject::connect(&presser, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        SeenBox seen{box->text().toStdString(), box->informativeText().toStdString(), {}};
        QAbstractButton* openFolder = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            // Mnemonic ampersands are taken out, since the platform's style may add them to
            // standard captions. Button order depends on the style as well, hence the sort before
            // the comparison below.
            seen.buttons.push_back(button->text().remove(QLatin1Char('&')).toStdString());
            if (button->text() == QStringLiteral("Open Folder")) openFolder = button;
        }
        // Recorded before the click, because the click ends the box.
        boxes.push_back(seen);
        (openFolder != nullptr ? openFolder : box->buttons().value(0))->click();
    });
    presser.start();
    // Queued so that it runs once exec() has started and the whole run happens inside the event
    // loop. The captured locals outlive it, as exec() is called from this same function.
    QTimer::singleShot(0, [&] {
        selector.MarkHandedOffFile(music + "one.wav");
        selector.MarkHandedOffFile(music + "two.wav");
        selector.nextButton->click();
        windows.Converter().ChooseTarget(kOutputFlac);
        windows.Converter().ChooseThisFolder();
        windows.Converter().TypeFolder(out);
        windows.Converter().Convert();
    });
    // If the run never ends, this stops the loop after 60 seconds with code 99, so the check for 0
    // fails instead of the test hanging.
    QTimer::singleShot(60000, [] { QCoreApplication::exit(99); });

    EXPECT_EQ(QApplication::exec(), 0);
    // Exactly one box may appear in the whole run; this is an ASSERT because the lines below index
    // boxes[0].
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "All files have now been converted.");
    EXPECT_EQ(boxes[0].counts, "2 converted, 0 skipped, 0 failed.");
    std::sort(boxes[0].buttons.begin(), boxes[0].buttons.end());
    EXPECT_EQ(boxes[0].buttons, (std::vector<std::string>{"OK", "Open Folder"}));
    EXPECT_EQ(opened.urls,
              std::vector<std::string>{QUrl::fromLocalFile(QString::fromStdString(out)).toString().toStdString()});
    EXPECT_EQ(test::ProbeAudio(out + "one.flac"), "flac,44100,2");
    EXPECT_EQ(test::ProbeAudio(out + "two.flac"), "flac,44100,2");
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace kestrov

#include "RunEndTest.moc"
