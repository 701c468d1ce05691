// A message in the desktop's notification area (the freedesktop
// Notifications service on the session bus), for a run that ends while the
// user works elsewhere.
#pragma once

#include <QString>

namespace kestrov {

// Sends without waiting for an answer; false, and nothing shown, where there
// is no session bus or no notification service on it.
bool NotifyDesktop(const QString& summary, const QString& body);

}  // namespace kestrov
