/*
 * Tries the desktop's browser first, then the noBrowser_ callback, then a line on standard error;
 * the browser check comes before openUrl because its success alone does not prove that a page
 * appeared.
 */
#include "app/desktop/DesktopPageOpener.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <cstdio>

namespace kestrov {

bool DesktopHasBrowser() {
    if (!qEnvironmentVariableIsEmpty("BROWSER")) return true;
    // xdg-open is started detached and reports nothing back: with no
    // application for HTML behind it a page would open nowhere.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) return false;
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
    // Blocks the caller for up to three seconds. A query that cannot start also ends here, and a
    // killed one is waited for so that its QProcess is not destroyed while running.
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished();
        return false;
    }
    // An answer of just a newline trims to empty and counts as no browser.
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
        !query.readAllStandardOutput().trimmed().isEmpty();
}

void DesktopPageOpener::OpenPage(const std::string& path) {
    const QUrl url = QUrl::fromLocalFile(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (DesktopHasBrowser() && QDesktopServices::openUrl(url)) return;
        if (noBrowser_) {
            noBrowser_(path);
            return;
        }
    }
    std::fprintf(stderr, "kestrov: open %s in a browser to read it\n", url.toString().toUtf8().constData());
}

}  // namespace kestrov
