#pragma once

#include <QString>

namespace zel {

// Text for the desktop notification service's body, which is read as a small
// markup language: "&", "<" and ">" become entities so a message cannot
// style, link or hide text.
QString escapeNotificationBodyMarkup(const QString &text);

} // namespace zel
