#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace zel {

// A link's site: scheme, "://", host and, when the link names one, its port.
QString siteOf(const QUrl &url);

// Two sites are the same when scheme, host and port agree; a scheme's default
// port counts as named ("https://h" is "https://h:443"). Case does not matter.
bool sameSite(const QString &a, const QString &b);

class AppDatabase;

// The servers the client knows: the default server, every stored session's
// site and every stored workspace's address.
QCoro::Task<QStringList> knownSites(AppDatabase &db, QString defaultServer);
// The same from the process's database and the configured default server.
QCoro::Task<QStringList> knownSitesFromStorage();

} // namespace zel
