/*
 * Recognises links to the client's own pages and opens them in the app. A link is matched against
 * the route patterns, then its site is compared with the known sites, and only then is the actor
 * opening started. Incoming deep links that fail a check are dropped, while links opened from
 * within the app fall back to the ordinary address opening. The opener, site list, address opening
 * and link source are held as callables, with the defaults set in the constructor.
 */
#include "core/routing/app_links/app_links_service.h"

#include "core/app_binding.h"
#include "core/open_url.h"
#include "core/routing/app_links/known_sites.h"
#include "engine/event_channel.h"
#include "utils/detached.h"
#include "utils/logger.h"

#include <QUrl>

#include <memory>

namespace zel {

namespace {

// Until the session notifier's actor opening is installed, a recognised
// link is only logged.
QCoro::Task<> logOnlyOpener(AppLinksService::OpenRequest request)
{
    slog().info(QLatin1String("app link: no actor opening installed for ") + request.route);
    co_return;
}

void listenToDeepLinkPlugin(std::function<void(const QString &)> handler)
{
    // Without a messenger there is nothing to listen on; returning before the static below is
    // reached leaves it uncreated, so a later call could still set it up.
    engine::BinaryMessenger *messenger = AppBinding::messenger();
    if (!messenger) {
        slog().warning(QStringLiteral("app links: no engine messenger, incoming links ignored"));
        return;
    }
    // Listens for the life of the process.
    static auto *listener =
        new engine::EventStreamListener(messenger, QStringLiteral("zelvaro/deep_links/events"));
    listener->listen({[handler](const engine::Value &value) {
                          // Values other than strings are ignored.
                          if (const auto *text = value.get<std::string>())
                              handler(QString::fromStdString(*text));
                      },
                      {},
                      {}});
}

} // namespace

QDebug operator<<(QDebug debug, const AppLink &link)
{
    // Restores the caller's spacing setting, which the nospace call below changes.
    QDebugStateSaver saver(debug);
    debug.nospace() << "_AppLink(route: " << link.route << ", parameters: " << link.parameters
                    << ", queryParameters: " << link.queryParameters << ')';
    return debug;
}

const QList<std::pair<QString, QString>> &AppLinksService::routes()
{
    // Each pair is a link pattern and the client route it opens. The constructor registers the
    // patterns and recognition looks the route up by the same text, so a new link type needs only
    // a new row. The names actorId and workspaceId are read back when the link is opened.
    static const QList<std::pair<QString, QString>> table{
        {QStringLiteral("/actors_graph/:workspaceId/view/:actorId"), QStringLiteral("/event")},
        {QStringLiteral("/chats/:workspaceId/list/chats/:actorId"), QStringLiteral("/chat")},
        {QStringLiteral("/chats/:workspaceId/list/p2p/:actorId"), QStringLiteral("/chat")},
    };
    return table;
}

AppLinksService &AppLinksService::instance()
{
    static auto *service = new AppLinksService;
    return *service;
}

AppLinksService::AppLinksService()
    : m_openActor(logOnlyOpener)
    , m_knownSites(knownSitesFromStorage)
    , m_openUrl([](QString address, QString source) {
        return openUrlSafely(std::move(address), std::move(source));
    })
    , m_linkSource(listenToDeepLinkPlugin)
{
    for (const auto &[pattern, route] : routes())
        m_matcher.registerRouter(pattern);
}

void AppLinksService::subscribeDeepLinks()
{
    if (m_subscribed)
        return;
    m_subscribed = true;
    // The inner lambda captures nothing and takes the service and link as parameters. Parameters
    // are copied into the coroutine's frame, whereas captures would be gone with the temporary
    // lambda once the coroutine first suspends.
    m_linkSource([this](const QString &link) {
        // A malformed link fails in parsing; the zone logs it and drops it.
        detached(
            [](AppLinksService *self, QString link) -> QCoro::Task<> {
                // An incoming link that matches no pattern is dropped; the
                // line names no part of it (its query may carry anything).
                if (!self->recognise(link)) {
                    slog().info(QStringLiteral("app link: incoming link matches no pattern, "
                                               "dropped"));
                    co_return;
                }
                co_await self->parseAndOpen(std::move(link));
            }(this, link),
            QStringLiteral("app_link"));
    });
}

std::optional<AppLink> AppLinksService::recognise(const QString &link) const
{
    const auto match = m_matcher.matchRoute(link);
    if (!match)
        return std::nullopt;
    QString route;
    for (const auto &[pattern, clientRoute] : routes()) {
        // The matcher reports the pattern that matched, not the link's own path. A link fitting
        // the p2p pattern therefore gets "/chat", the same route as the chats pattern.
        if (pattern == match->path)
            route = clientRoute;
    }
    return AppLink{siteOf(QUrl(link)), route, match->parameters, match->urlParameters};
}

QCoro::Task<bool> AppLinksService::parseAndOpen(QString link)
{
    const auto appLink = recognise(link);
    if (!appLink)
        co_return false;
    auto sitesTask = m_knownSites();
    const QStringList known = co_await std::move(sitesTask);
    // An empty list of known sites matches nothing, so the link is then refused.
    const bool isKnown = std::any_of(known.begin(), known.end(), [&](const QString &site) {
        return sameSite(site, appLink->site);
    });
    if (!isKnown) {
        slog().info(QLatin1String("app link to an unknown server: ") + appLink->site);
        co_return false;
    }
    OpenRequest request{appLink->parameters.value(QStringLiteral("actorId")),
                        appLink->route,
                        QStringLiteral("app_link"),
                        appLink->parameters.value(QStringLiteral("workspaceId")),
                        appLink->site,
                        appLink->queryParameters};
    // The opening runs on its own and is not awaited. True therefore means the link was accepted,
    // not that the actor has opened, and a later failure in the opener does not send the link to
    // the browser.
    detached(m_openActor(std::move(request)), QStringLiteral("app_link"));
    co_return true;
}

QCoro::Task<> AppLinksService::openLink(QString address)
{
    bool opened = false;
    try {
        // Passes a copy, because the address is needed again for the fallback.
        opened = co_await parseAndOpen(address);
    } catch (const std::invalid_argument &) {
        // Not a link we can read: the browser's opening refuses or opens it.
    }
    // Reached with false for an unmatched link, an unknown server or an unreadable address. The
    // fallback stands outside the handler because C++ does not allow co_await inside a catch
    // block.
    if (!opened) {
        auto task = m_openUrl(address, QStringLiteral("app_link"));
        co_await std::move(task);
    }
}

} // namespace zel
