// The controller tests need an event loop but no display: a core
// application, without any platform plug-in.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrana"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestrov 3"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
