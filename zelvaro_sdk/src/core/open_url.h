#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace zel {

enum class LaunchMode { platformDefault, inAppWebView, externalApplication };

// Opens an address outside the client through the URL-launching plug-in. Only
// "http", "https", "mailto" and "tel" are opened, from every source: any other
// scheme is refused, so that no link can start a local program. Never throws;
// every failure is false plus the "url_launch_failed" event.
QCoro::Task<bool> openUrlSafely(QString address, QString source,
                                LaunchMode mode = LaunchMode::platformDefault);

bool isOpenableScheme(const QString &scheme);

} // namespace zel
