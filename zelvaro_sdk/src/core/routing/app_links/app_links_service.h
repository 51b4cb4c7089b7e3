#pragma once

#include "parse_route.h"

#include <QCoro/QCoroTask>
#include <QDebug>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zel {

// A recognised link: the site it points at (with its port when it names
// one), the client route of its pattern and the parameters of both.
struct AppLink
{
    QString site;
    QString route;
    QMap<QString, QString> parameters;
    QMap<QString, QString> queryParameters;

    bool operator==(const AppLink &) const = default;
};

QDebug operator<<(QDebug debug, const AppLink &link);

// Opens the service's own event and chat pages inside the client: links the
// system hands over and links tapped in texts. A link opens inside only when
// its site is a server the client knows; every other link is treated like one
// that matched no pattern, so no link can start a sign-in on a foreign server.
class AppLinksService
{
public:
    // What the opening needs: `Zel.openActor`'s arguments.
    struct OpenRequest
    {
        QString actorId;
        QString route;
        QString source;
        QString workspaceId;
        QString zelUrl;
        QMap<QString, QString> queryParameters;
    };
    using ActorOpener = std::function<QCoro::Task<>(OpenRequest)>;
    using KnownSites = std::function<QCoro::Task<QStringList>()>;
    using UrlOpener = std::function<QCoro::Task<bool>(QString address, QString source)>;
    // Subscribes a handler to the incoming links of the deep-link plug-in.
    using LinkSource = std::function<void(std::function<void(const QString &)>)>;

    static AppLinksService &instance();
    AppLinksService();

    // The deep-link patterns and their client routes, in the order they are tried.
    static const QList<std::pair<QString, QString>> &routes();

    void subscribeDeepLinks();
    bool isSubscribed() const { return m_subscribed; }

    // The link's pattern match and site, before the known-site rule.
    std::optional<AppLink> recognise(const QString &link) const;
    // True when the link matched, points at a known server and its opening
    // was started (not awaited).
    QCoro::Task<bool> parseAndOpen(QString link);
    // For a tapped address: inside when parseAndOpen takes it, else outside
    // the client.
    QCoro::Task<> openLink(QString address);

    void setActorOpener(ActorOpener opener) { m_openActor = std::move(opener); }
    void setKnownSites(KnownSites sites) { m_knownSites = std::move(sites); }
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }
    void setLinkSource(LinkSource source) { m_linkSource = std::move(source); }

private:
    parse_route::ParseRoute m_matcher;
    ActorOpener m_openActor;
    KnownSites m_knownSites;
    UrlOpener m_openUrl;
    LinkSource m_linkSource;
    bool m_subscribed = false;
};

} // namespace zel
