/*
 * Posts one message to the session bus's notification service, provided that the service already
 * has an owner on the bus.
 */
#include "ui/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace kestrov {

bool NotifyDesktop(const QString& summary, const QString& body) {
    static const QString kService = QStringLiteral("org.freedesktop.Notifications");
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A failed query yields false from value(), so it counts as no service.
    if (!bus.isConnected() || bus.interface() == nullptr || !bus.interface()->isServiceRegistered(kService).value())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/Notifications"),
                                                       kService, QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the server's).
    call << QStringLiteral("Kestrov") << 0u << QStringLiteral("kestrov") << summary << body << QStringList()
         << QVariantMap() << -1;
    // True means only that the call was queued, not that the message was shown.
    return bus.send(call);
}

}  // namespace kestrov
