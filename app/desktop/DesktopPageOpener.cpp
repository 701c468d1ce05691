#include "app/desktop/DesktopPageOpener.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <cstdio>

namespace kestrov {

void DesktopPageOpener::OpenPage(const std::string& path) {
    const QUrl url = QUrl::fromLocalFile(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr && QDesktopServices::openUrl(url)) {
        return;
    }
    std::fprintf(stderr, "kestrov: open %s in a browser to read it\n", url.toString().toUtf8().constData());
}

}  // namespace kestrov
