/*
 * Checks the route matcher from the bottom up: splitting a path into segments, turning a pattern
 * into a definition, and matching whole links against registered patterns. A link is cut into
 * decoded segments that are compared one by one with each pattern in order of registration, and
 * the first fit supplies the pattern, its parameters and the query. Exact patterns need the same
 * number of segments, while a trailing star makes the pattern a prefix. A link that cannot be
 * parsed throws, whereas one that fits nothing gives an empty result.
 */
#include "parse_route.h"

#include <QTest>

using parse_route::MatchResult;
using parse_route::ParseRoute;
using Params = QMap<QString, QString>;

class TestParseRoute : public QObject
{
    Q_OBJECT

    static ParseRoute deepLinkRoutes()
    {
        // Each call builds a new matcher, so no test can affect the routes of another.
        ParseRoute routes;
        routes.registerRouter(QStringLiteral("/actors_graph/:workspaceId/view/:actorId"));
        routes.registerRouter(QStringLiteral("/chats/:workspaceId/list/chats/:actorId"));
        routes.registerRouter(QStringLiteral("/chats/:workspaceId/list/p2p/:actorId"));
        return routes;
    }

private Q_SLOTS:
    void segments_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("segments");
        QTest::newRow("plain") << "/a/b" << QStringList{"a", "b"};
        QTest::newRow("empty segments dropped") << "//a///b/" << QStringList{"a", "b"};
        // A star is dropped only when it is the whole segment; the next row keeps "a*".
        QTest::newRow("star dropped") << "/a/*/b" << QStringList{"a", "b"};
        QTest::newRow("star inside a segment kept") << "/a*/b" << QStringList{"a*", "b"};
        QTest::newRow("root") << "/" << QStringList{};
        // Splitting comes before decoding. The other way round, "a%2Fb" would fall apart into two
        // segments.
        QTest::newRow("encoded slash stays in its segment")
            << "/a%2Fb/c" << QStringList{"a/b", "c"};
    }
    void segments()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, segments);
        QCOMPARE(parse_route::pathSegments(path), segments);
    }

    void definition()
    {
        const auto exact = parse_route::RouteDefinition::fromPattern("/chats/:id");
        QVERIFY(!exact.wildcard);
        // The colon stays in the stored segment; it is what marks a parameter.
        QCOMPARE(exact.segments, (QStringList{"chats", ":id"}));
        const auto prefix = parse_route::RouteDefinition::fromPattern("/files/*");
        // The star itself is not among the segments. It survives only as the flag, leaving "files"
        // as the prefix to compare.
        QVERIFY(prefix.wildcard);
        QCOMPARE(prefix.segments, QStringList{"files"});
    }

    void deepLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<Params>("parameters");
        QTest::addColumn<Params>("query");
        const Params ids{{"workspaceId", "w1"}, {"actorId", "a1"}};
        QTest::newRow("event") << "https://app.example/actors_graph/w1/view/a1"
                               << "/actors_graph/:workspaceId/view/:actorId" << ids << Params{};
        QTest::newRow("chat") << "https://app.example/chats/w1/list/chats/a1"
                              << "/chats/:workspaceId/list/chats/:actorId" << ids << Params{};
        QTest::newRow("p2p") << "https://app.example/chats/w1/list/p2p/a1"
                             << "/chats/:workspaceId/list/p2p/:actorId" << ids << Params{};
        QTest::newRow("trailing slash")
            << "https://app.example/chats/w1/list/p2p/a1/"
            << "/chats/:workspaceId/list/p2p/:actorId" << ids << Params{};
        // The query is decoded ("1%202" becomes "1 2") and the fragment appears nowhere in the
        // result.
        QTest::newRow("query and fragment")
            << "https://app.example/actors_graph/w1/view/a1?tab=chat&x=1%202#frag"
            << "/actors_graph/:workspaceId/view/:actorId" << ids
            << Params{{"tab", "chat"}, {"x", "1 2"}};
        // The decoded actor id contains a slash and still fills one parameter, since the path was
        // split first.
        QTest::newRow("encoded segment")
            << "https://app.example/actors_graph/w%201/view/a%2F1"
            << "/actors_graph/:workspaceId/view/:actorId"
            << Params{{"workspaceId", "w 1"}, {"actorId", "a/1"}} << Params{};
        QTest::newRow("port kept out of the match")
            << "https://app.example:8443/chats/w1/list/chats/a1"
            << "/chats/:workspaceId/list/chats/:actorId" << ids << Params{};
        // Patterns without a star do not match as a prefix: one segment too many fails just like
        // one too few.
        QTest::newRow("extra segment") << "https://app.example/chats/w1/list/chats/a1/more"
                                       << QString() << Params{} << Params{};
        QTest::newRow("missing segment")
            << "https://app.example/chats/w1/list/chats" << QString() << Params{} << Params{};
        QTest::newRow("case-sensitive literal")
            << "https://app.example/Chats/w1/list/chats/a1" << QString() << Params{} << Params{};
        QTest::newRow("other list")
            << "https://app.example/chats/w1/list/groups/a1" << QString() << Params{} << Params{};
    }
    void deepLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, pattern);
        QFETCH(Params, parameters);
        QFETCH(Params, query);
        const auto result = deepLinkRoutes().matchRoute(link);
        // An empty pattern in the table means that the link must not match.
        if (pattern.isEmpty()) {
            QVERIFY2(!result, qPrintable(link));
            return;
        }
        QVERIFY2(result, qPrintable(link));
        // The result names the pattern as it was registered, not the path of the link.
        QCOMPARE(result->path, pattern);
        QCOMPARE(result->parameters, parameters);
        QCOMPARE(result->urlParameters, query);
    }

    void cleanPathIsTheLinksPath()
    {
        const auto result = deepLinkRoutes().matchRoute("https://h/chats/w1/list/p2p/a%201/");
        QVERIFY(result);
        // The clean path is decoded but keeps its trailing slash, although the slash plays no part
        // in matching.
        QCOMPARE(result->cleanPath, QStringLiteral("/chats/w1/list/p2p/a 1/"));
    }

    void wildcardIsAPrefixComparedLiterally()
    {
        ParseRoute routes;
        routes.registerRouter("/files/:id/*");
        routes.registerRouter("/files/*");
        // ":id" of a wildcard pattern is literal text, so the first pattern
        // fails and the second one matches as a prefix.
        auto result = routes.matchRoute("https://h/files/42/deep/er");
        QVERIFY(result);
        QCOMPARE(result->path, QStringLiteral("/files/*"));
        QVERIFY(result->parameters.isEmpty());
        // Here the link literally contains ":id", so the first pattern fits as a prefix.
        result = routes.matchRoute("https://h/files/:id/x");
        QVERIFY(result);
        QCOMPARE(result->path, QStringLiteral("/files/:id/*"));
        // The parameter is still collected, and its value is the literal text that the link and
        // the pattern share.
        QCOMPARE(result->parameters, (Params{{"id", ":id"}}));
        QVERIFY(!routes.matchRoute("https://h/other"));
    }

    void firstRegisteredWins()
    {
        ParseRoute routes;
        routes.registerRouter("/a/:x");
        // This pattern fits "/a/b" exactly, yet it never gets its turn: an earlier match ends the
        // search, and literal segments have no priority over parameters.
        routes.registerRouter("/a/b");
        const auto result = routes.matchRoute("https://h/a/b");
        QVERIFY(result);
        QCOMPARE(result->path, QStringLiteral("/a/:x"));
    }

    void invalidLinkThrows()
    {
        // The unclosed IPv6 bracket makes the link invalid. Callers therefore have to handle an
        // exception as well as an empty result.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 deepLinkRoutes().matchRoute("http://[::1/chats"));
    }

    void debugText()
    {
        const auto result = deepLinkRoutes().matchRoute("https://h/chats/w/list/p2p/a?k=v");
        QVERIFY(result);
        QString text;
        QDebug(&text) << *result;
        // Only the opening, two field names and two quoted keys are checked, so the rest of the
        // debug format may change.
        QVERIFY2(text.startsWith("MatchResult(path: "), qPrintable(text));
        QVERIFY(text.contains("cleanPath") && text.contains("urlParameters"));
        QVERIFY(text.contains("\"k\"") && text.contains("\"actorId\""));
    }
};

// Needs no GUI, so a core application is enough. The moc file is included below because a class
// with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestParseRoute)
#include "tst_parse_route.moc"
