/*
 * Drives AppLinksService with recorded collaborators and checks which links open an actor inside
 * the app and which go to the browser. A link is opened inside only if its site is among the known
 * ones and its path fits a route pattern. What happens otherwise depends on the entry: openLink()
 * hands a tapped link to the browser, a link delivered through the subscription is dropped, and
 * parseAndOpen() reports false. The last test builds the list of known sites from a real database
 * instead of the harness.
 */
#include "core/routing/app_links/app_links_service.h"
#include "core/routing/app_links/known_sites.h"
#include "core/storage/app_database.h"
#include "core/storage/secret_key_store.h"
#include "core/storage/token_key_provider.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using namespace std::chrono_literals;
using Params = QMap<QString, QString>;

namespace {

// The service with every collaborator recorded.
struct Harness
{
    AppLinksService service;
    // Tests may replace this list after construction, because the provider set below reads it at
    // each call.
    QStringList known{QStringLiteral("https://app.zelvaro.invalid")};
    QList<AppLinksService::OpenRequest> opened;
    QStringList browser;
    std::function<void(const QString &)> deliver;
    int subscriptions = 0;

    // The callbacks capture this, so a harness must stay where it was built; a copy or move would
    // leave them writing into the old object.
    Harness()
    {
        service.setKnownSites(
            [this]() -> QCoro::Task<QStringList> { co_return QStringList(known); });
        service.setActorOpener([this](AppLinksService::OpenRequest request) -> QCoro::Task<> {
            opened.append(request);
            co_return;
        });
        service.setUrlOpener([this](QString address, QString source) -> QCoro::Task<bool> {
            browser.append(source + QLatin1Char(' ') + address);
            co_return true;
        });
        // Keeps the service's handler instead of attaching to the platform, which lets a test feed
        // in links by calling deliver() itself.
        service.setLinkSource([this](std::function<void(const QString &)> handler) {
            ++subscriptions;
            deliver = std::move(handler);
        });
    }
};

} // namespace

class TestAppLinks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void patternTable()
    {
        // Position is checked as well as content. The two chat patterns differ only in "chats" and
        // "p2p" and lead to the same route.
        const auto &routes = AppLinksService::routes();
        QCOMPARE(routes.size(), 3);
        QCOMPARE(routes[0], std::pair(QStringLiteral("/actors_graph/:workspaceId/view/:actorId"),
                                      QStringLiteral("/event")));
        QCOMPARE(routes[1], std::pair(QStringLiteral("/chats/:workspaceId/list/chats/:actorId"),
                                      QStringLiteral("/chat")));
        QCOMPARE(routes[2], std::pair(QStringLiteral("/chats/:workspaceId/list/p2p/:actorId"),
                                      QStringLiteral("/chat")));
    }

    void recogniseKeepsAnExplicitPort_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("route");
        QTest::newRow("no port") << "https://app.zelvaro.invalid/chats/w/list/p2p/a"
                                 << "https://app.zelvaro.invalid"
                                 << "/chat";
        // The site keeps the port 8443, and the query takes no part in choosing the route.
        QTest::newRow("explicit port") << "https://127.0.0.1:8443/actors_graph/w/view/a?tab=x"
                                       << "https://127.0.0.1:8443"
                                       << "/event";
        // An empty route stands for "not recognised"; the test body derives its expectation from
        // that.
        QTest::newRow("no pattern")
            << "https://app.zelvaro.invalid/settings" << QString() << QString();
    }
    void recogniseKeepsAnExplicitPort()
    {
        QFETCH(QString, link);
        QFETCH(QString, site);
        QFETCH(QString, route);
        Harness h;
        const auto appLink = h.service.recognise(link);
        QCOMPARE(bool(appLink), !route.isEmpty());
        // Rows without a match end here, since the optional must not be dereferenced below.
        if (!appLink)
            return;
        QCOMPARE(appLink->site, site);
        QCOMPARE(appLink->route, route);
        QString text;
        QDebug(&text) << *appLink;
        QVERIFY2(text.startsWith("_AppLink(route: "), qPrintable(text));
    }

    void knownSiteRule_data()
    {
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("inside");
        const QString path = "/chats/w1/list/chats/a1";
        const QStringList byDefault{"https://app.zelvaro.invalid"};
        QTest::newRow("default server")
            << byDefault << "https://app.zelvaro.invalid" + path << true;
        QTest::newRow("host case") << byDefault << "https://APP.zelvaro.invalid" + path << true;
        // 443 is the default port of https, so naming it still means the same site, whereas 8443
        // in the next row is another one.
        QTest::newRow("default port named")
            << byDefault << "https://app.zelvaro.invalid:443" + path << true;
        QTest::newRow("other port")
            << byDefault << "https://app.zelvaro.invalid:8443" + path << false;
        QTest::newRow("other scheme") << byDefault << "http://app.zelvaro.invalid" + path << false;
        QTest::newRow("other host") << byDefault << "https://evil.example" + path << false;
        // The known host is only the beginning of this one, so a prefix comparison would wrongly
        // accept it.
        QTest::newRow("lookalike host")
            << byDefault << "https://app.zelvaro.invalid.evil" + path << false;
        // Everything before the @ is user info; the host of this link is evil.example.
        QTest::newRow("user info is no host")
            << byDefault << "https://app.zelvaro.invalid@evil.example" + path << false;
        const QStringList stored{"https://127.0.0.1:8443", "https://zelvaro.invalid"};
        QTest::newRow("stored session with port")
            << stored << "https://127.0.0.1:8443" + path << true;
        // The stored site has port 8443. Without a port the link means 443, so it does not match.
        QTest::newRow("stored site, port dropped") << stored << "https://127.0.0.1" + path << false;
        QTest::newRow("workspace address") << stored << "https://zelvaro.invalid" + path << true;
        // A known site is not enough: with no pattern for the path, the link still goes to the
        // browser.
        QTest::newRow("known site, no pattern")
            << stored << "https://zelvaro.invalid/other" << false;
        QTest::newRow("nothing known")
            << QStringList{} << "https://zelvaro.invalid" + path << false;
    }
    void knownSiteRule()
    {
        QFETCH(QStringList, known);
        QFETCH(QString, link);
        QFETCH(bool, inside);
        Harness h;
        h.known = known;
        QCoro::waitFor(h.service.openLink(link));
        QCOMPARE(h.opened.size(), inside ? 1 : 0);
        QCOMPARE(h.browser, inside ? QStringList{} : QStringList{"app_link " + link});
        // Runs after the counts above because a successful parseAndOpen() opens the actor a second
        // time. Its result must agree with what openLink() did.
        QCOMPARE(QCoro::waitFor(h.service.parseAndOpen(link)), inside);
    }

    void openingGetsTheLinksParts()
    {
        Harness h;
        h.known = {"https://127.0.0.1:8443"};
        // The workspace is percent-encoded here and must arrive decoded, as "w 1". The query pairs
        // are handed on too, while the site keeps its port.
        const QString link = "https://127.0.0.1:8443/actors_graph/w%201/view/a1?tab=chat&x=y";
        QVERIFY(QCoro::waitFor(h.service.parseAndOpen(link)));
        QCOMPARE(h.opened.size(), 1);
        const auto &request = h.opened[0];
        QCOMPARE(request.actorId, QStringLiteral("a1"));
        QCOMPARE(request.workspaceId, QStringLiteral("w 1"));
        QCOMPARE(request.route, QStringLiteral("/event"));
        QCOMPARE(request.source, QStringLiteral("app_link"));
        QCOMPARE(request.zelUrl, QStringLiteral("https://127.0.0.1:8443"));
        QCOMPARE(request.queryParameters, (Params{{"tab", "chat"}, {"x", "y"}}));
    }

    void unreadableTappedLinkGoesToTheBrowser()
    {
        Harness h;
        // The bracket of the IPv6 host is never closed, so the address cannot be parsed. The
        // browser still receives the text unchanged.
        QCoro::waitFor(h.service.openLink("http://[::1/chats"));
        QCOMPARE(h.browser, QStringList{"app_link http://[::1/chats"});
        QVERIFY(h.opened.isEmpty());
    }

    void incomingLinks()
    {
        Harness h;
        h.service.subscribeDeepLinks();
        // The second call must not attach another handler, or each incoming link would be opened
        // twice.
        h.service.subscribeDeepLinks();
        QCOMPARE(h.subscriptions, 1);
        QVERIFY(h.service.isSubscribed());
        h.deliver("https://app.zelvaro.invalid/chats/w/list/p2p/a9");
        // An unknown server's and an unreadable link are dropped, not sent to the browser.
        h.deliver("https://evil.example/chats/w/list/p2p/a8");
        h.deliver("http://[::1/chats");
        // Polls, because the handler returns nothing to wait on and the opening may finish later.
        QTRY_COMPARE(h.opened.size(), 1);
        QCOMPARE(h.opened[0].actorId, QStringLiteral("a9"));
        QVERIFY(h.browser.isEmpty());
    }

    void knownSitesFromTheDatabase()
    {
        // Declared before the database so that it is destroyed after it; the directory is removed
        // only once the file is no longer in use.
        QTemporaryDir dir;
        auto keys = std::make_shared<TokenKeyProvider>(
            std::make_unique<MemoryKeyStore>(MemoryKeyStore::Mode::Available),
            std::make_unique<MemoryKeyStore>(MemoryKeyStore::Mode::Available), 50ms);
        AppDatabase db(dir.filePath("db.sqlite"), keys);
        QCoro::waitFor(db.upsertSession("https://127.0.0.1:8443", "secret", 1));
        QCoro::waitFor(db.upsertWorkspace("w1", "Team", "active", "https://zelvaro.invalid"));
        // The default server comes first, then the site of the stored session with its port, then
        // the workspace's address.
        const QStringList sites = QCoro::waitFor(knownSites(db, "https://app.zelvaro.invalid"));
        QCOMPARE(sites, (QStringList{"https://app.zelvaro.invalid", "https://127.0.0.1:8443",
                                     "https://zelvaro.invalid"}));
    }
};

QTEST_GUILESS_MAIN(TestAppLinks)
#include "tst_app_links.moc"
