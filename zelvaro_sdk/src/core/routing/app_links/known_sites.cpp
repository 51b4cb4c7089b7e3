/*
 * Reduces addresses to sites and gathers the servers known to the client. sameSite compares two
 * texts through siteKey, which evens out case and default ports. The gathered list holds the
 * default server, then session sites, then workspace addresses, as stored: duplicates and
 * differing spellings stay in it, so its entries need sameSite rather than a plain text
 * comparison.
 */
#include "core/routing/app_links/known_sites.h"

#include "api/config.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"

#include <optional>
#include <tuple>

namespace zel {

QString siteOf(const QUrl &url)
{
    QString site = url.scheme() + QLatin1String("://") + url.host(QUrl::FullyEncoded);
    if (url.port() != -1)
        site += QLatin1Char(':') + QString::number(url.port());
    return site;
}

namespace {

std::optional<std::tuple<QString, QString, int>> siteKey(const QString &site)
{
    const QUrl url(site.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || scheme.isEmpty())
        return std::nullopt;
    const int defaultPort = scheme == QLatin1String("https")  ? 443
                            : scheme == QLatin1String("http") ? 80
                                                              : -1;
    return std::tuple{scheme, url.host(QUrl::FullyEncoded).toLower(), url.port(defaultPort)};
}

} // namespace

bool sameSite(const QString &a, const QString &b)
{
    const auto left = siteKey(a);
    // A site without a scheme or host has no key and matches nothing, not even the same text.
    return left && left == siteKey(b);
}

QCoro::Task<QStringList> knownSites(AppDatabase &db, QString defaultServer)
{
    QStringList sites{defaultServer};
    const auto sessions = co_await db.getSessionsAll();
    for (const Session &session : sessions)
        sites.append(session.site);
    const auto workspaces = co_await db.getWorkspacesAll();
    for (const Workspace &workspace : workspaces)
        sites.append(workspace.zelUrl);
    co_return sites;
}

QCoro::Task<QStringList> knownSitesFromStorage()
{
    auto task = knownSites(Storage::db(), Config::apiBaseUrl());
    co_return co_await std::move(task);
}

} // namespace zel
