// A run that ends while the user works in another window is told on the
// desktop: a private session bus (dbus-daemon) with a notification service of
// the test's own receives what the program sends.
#include <signal.h>

#include <QApplication>
#include <QDBusConnection>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVariantMap>
#include <cstdio>
#include <gtest/gtest.h>

#include "tests/selector/TempTree.h"
#include "tests/ui/UiFixtures.h"
#include "ui/DesktopNotification.h"
#include "ui/ProgramWindows.h"
#include "ui/SelectorWindow.h"

namespace kestrov {
namespace {

// What a notification server receives.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Filled in step with bodies: the same index in both is one notification.
    std::vector<std::string> summaries;
    std::vector<std::string> bodies;

public slots:
    // QtDBus finds this slot by its name and parameter types, so the unused parameters must stay
    // for a standard Notify call to reach it.
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body, const QStringList&,
                const QVariantMap&, int) {
        summaries.push_back(summary.toStdString());
        bodies.push_back(body.toStdString());
        // Counted after the push, so the first id is 1; the notification standard does not allow 0
        // as an id.
        return static_cast<uint>(summaries.size());
    }
};

// A session bus of the test's own, ended with it.
class PrivateBus {
public:
    // The daemon forks into the background, so the command itself ends and pclose returns while
    // the bus lives on. If it cannot start, nothing is printed, the address stays empty and the
    // test is skipped.
    PrivateBus() {
        FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        if (out == nullptr) return;
        char line[512] = {};
        if (std::fgets(line, sizeof line, out) != nullptr) address_ = line;
        // The address line comes first, then the process id; atoi stops at the line end, so
        // "4711\n" gives 4711.
        if (std::fgets(line, sizeof line, out) != nullptr) pid_ = std::atoi(line);
        pclose(out);
        while (!address_.empty() && address_.back() == '\n') address_.pop_back();
    }
    ~PrivateBus() {
        // The check matters because kill with pid 0 would signal the test's whole process group.
        if (pid_ > 0) kill(pid_, SIGTERM);
    }
    const std::string& Address() const { return address_; }

private:
    std::string address_;
    int pid_ = 0;
};

TEST(DesktopNotification, ARunEndingBehindAnotherWindowIsToldOnTheDesktop) {
    PrivateBus bus;
    if (bus.Address().empty()) GTEST_SKIP() << "dbus-daemon could not start a session bus";
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied because the setenv below may invalidate the pointer from getenv.
    const std::string savedAddress = saved ? saved : "";
    // Must come before the first sessionBus() call, since Qt opens that connection once and keeps
    // it for the process.
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) GTEST_SKIP() << "this process met the session bus before the test's own";
    NotificationServer server;
    // The object is registered before the service name, so whoever sees the name can already call
    // Notify.
    ASSERT_TRUE(session.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(session.registerService(QStringLiteral("org.freedesktop.Notifications")));

    test::TempTree tree;
    // Set before the windows are built, so that they start from an empty settings folder.
    setenv("XDG_CONFIG_HOME", tree.Folder("config/").c_str(), 1);
    const std::string music = tree.Folder("music/");
    const std::string out = tree.Folder("out/");
    test::WriteToneWav(music + "one.wav", 20.0);
    SelectorWindow selector;
    ProgramWindows windows([&selector] { selector.ShowAgain(); });
    selector.AttachWindows(windows);
    selector.show();
    QWidget elsewhere;  // the window the user turned to during the run
    QTimer during;
    during.setInterval(5);
    // Does two jobs while events are processed: it presses the message box that would otherwise
    // wait for a user, and during the run it brings the other window forward, trying again at each
    // tick until that window is active.
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->defaultButton()->click();
        } else if (windows.Converter().RunInProgress() && !elsewhere.isActiveWindow()) {
            elsewhere.show();
            elsewhere.activateWindow();
        }
    });
    during.start();
    // Deferred so that the steps run inside the loop that exec() starts below.
    QTimer::singleShot(0, [&] {
        selector.MarkHandedOffFile(music + "one.wav");
        selector.nextButton->click();
        windows.Converter().ChooseTarget(kOutputMp3);
        windows.Converter().ChooseThisFolder();
        windows.Converter().TypeFolder(out);
        windows.Converter().Convert();
    });
    // Ends a run that hangs with status 99, so the check on exec() fails instead of waiting
    // forever.
    QTimer::singleShot(60000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
    // The program's loop has ended, so events are processed here for up to 200 times 10 ms, two
    // seconds, until the notification arrives.
    for (int wait = 0; wait < 200 && server.summaries.empty(); ++wait) QTest::qWait(10);

    // Comparing the whole list also catches a notification sent twice by then.
    EXPECT_EQ(server.summaries, std::vector<std::string>{kApplicationTitle});
    EXPECT_EQ(server.bodies,
              std::vector<std::string>{"All files have now been converted.\n1 converted, 0 skipped, 0 failed."});
    EXPECT_EQ(test::ProbeAudio(out + "one.mp3"), "mp3,44100,2");
    // Without a notification service nothing is sent, and nothing waits.
    session.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    // The connection is still open here; only the service name has gone.
    EXPECT_FALSE(NotifyDesktop(QStringLiteral("title"), QStringLiteral("body")));
    session.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    unsetenv("XDG_CONFIG_HOME");
    // An empty saved value stands for a variable that was not set, so it is removed again.
    if (savedAddress.empty()) {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    } else {
        setenv("DBUS_SESSION_BUS_ADDRESS", savedAddress.c_str(), 1);
    }
}

}  // namespace
}  // namespace kestrov

#include "NotificationTest.moc"
