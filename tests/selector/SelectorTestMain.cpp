// The window tests run on the offscreen platform: no display is needed and nothing shows.
#include <QApplication>
#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrana"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestrov 3"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
