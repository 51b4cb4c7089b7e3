/*
 * Checks that query records and location strings turn into each other without loss. The rows of
 * roundTrip_data hold a path, the expected location and the map a record writes; roundTrip builds
 * the location through ZelRouter::locationOf and splits it again with ZelRouter::parseLocation.
 * The fromMap readers are tested on their own, with maps that lack keys or hold empty or malformed
 * values. None of this needs a host, a page or a signed-in user.
 */
#include "core/routing/nav_queries.h"
#include "core/routing/zel_router.h"

#include <QTest>

#include <functional>
#include <stdexcept>

using namespace zel;

// Every query record: what it writes, and that the location it makes parses
// back to the same record.
class TstNavQueries : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expectedLocation");
        QTest::addColumn<QueryMap>("written");
        // Each row parses the written map back and compares it to what was written.
        auto add = [](const char *name, const QString &path, const NavSerializable &q,
                      const QString &location) {
            // toMap turns records of different types into one QueryMap, so a single column type
            // serves every row.
            QTest::newRow(name) << path << location << q.toMap();
        };
        add("home tab", "/home", NavHomeQ(QStringLiteral("chats")), "/home?tab=chats");
        // A record without a tab still writes the key, with an empty value.
        add("home none", "/home", NavHomeQ(), "/home?tab=");
        add("search", "/search", NavSearchQ(QStringLiteral("events")), "/search?scope=events");
        add("event", "/event", NavEventQ(QStringLiteral("chat")), "/event?tab=chat");
        // Encoding works on UTF-8 bytes, so the one character "·" becomes %C2%B7; "&" must become
        // %26 or it would end the value.
        add("meeting title", "/meeting", NavMeetingQ(QStringLiteral("Daily sync · Zürich & co")),
            "/meeting?title=Daily%20sync%20%C2%B7%20Z%C3%BCrich%20%26%20co");
        add("meeting none", "/meeting", NavMeetingQ(), "/meeting?title=");
        // A bare "+" can be read as a space in a query, so it has to travel as %2B.
        add("access denied", "/event/access_denied",
            NavAccActorId(QStringLiteral("W1"), QStringLiteral("A+1")),
            "/event/access_denied?accId=W1&actorId=A%2B1");
        add("event info", "/event/info", NavEventInfoQ(QStringLiteral("chat")),
            "/event/info?routeFrom=chat");
        add("user", "/user", NavUserInfoQ(std::nullopt, 42), "/user?routeFrom=&userId=42");
        add("delete confirm", "/settings/account/delete_confirm",
            NavSettingsAccDeleteConfQ(QStringLiteral("t=1/2")),
            "/settings/account/delete_confirm?confirmToken=t%3D1%2F2");
    }
    void roundTrip()
    {
        QFETCH(QString, path);
        QFETCH(QString, expectedLocation);
        QFETCH(QueryMap, written);
        // locationOf takes a NavSerializable, but the row holds just the map, so this wrapper
        // hands the map back unchanged.
        struct Map : NavSerializable
        {
            QueryMap m;
            QueryMap toMap() const override { return m; }
        } map;
        map.m = written;
        const QString location = ZelRouter::locationOf(path, &map);
        QCOMPARE(location, expectedLocation);
        const RoutePage page = ZelRouter::parseLocation(location);
        QCOMPARE(page.path, path);
        QCOMPARE(page.query, written);
    }

    void parsedRecords()
    {
        const QueryMap none;
        QCOMPARE(NavSearchQ::fromMap(none).scope, QStringLiteral("all"));
        // A missing tab reads as a present but empty string, so NavHomeQ() does not come back from
        // its location as nullopt.
        QCOMPARE(NavHomeQ::fromMap(none).tab, std::optional<QString>(QString()));
        QCOMPARE(NavHomeQ::fromMap({{"tab", ""}}).tab, std::optional<QString>(QString()));
        QCOMPARE(NavEventQ::fromMap(none).tab, QString());
        QCOMPARE(NavMeetingQ::fromMap({{"title", " a  b "}}).title,
                 std::optional<QString>(QStringLiteral(" a  b "))); // taken as it is
        const NavAccActorId acc = NavAccActorId::fromMap({{"actorId", "A1"}});
        QCOMPARE(acc.accId, QString());
        QCOMPARE(acc.actorId, QStringLiteral("A1"));
        const NavUserInfoQ user = NavUserInfoQ::fromMap({{"routeFrom", ""}, {"userId", "42"}});
        QCOMPARE(user.userId, 42);
        QCOMPARE(user.routeFrom, std::optional<QString>(QString()));
        // Two of the four ids are given; neither may slip into its similarly named neighbour.
        const NavAppPxu pxu = NavAppPxu::fromMap({{"scriptAccId", "S"}, {"actorId", "A"}});
        QCOMPARE(pxu.scriptAccId, QStringLiteral("S"));
        QCOMPARE(pxu.scriptActorId, QString());
        QCOMPARE(pxu.accId, QString());
        QCOMPARE(pxu.actorId, QStringLiteral("A"));
        QCOMPARE(NavSettingsAccDeleteConfQ::fromMap(none).confirmToken, QString());
        QCOMPARE(NavEventInfoQ::fromMap(none).routeFrom, QString());
    }

    void userIdIsRequired_data()
    {
        QTest::addColumn<QueryMap>("query");
        QTest::newRow("absent") << QueryMap{};
        QTest::newRow("empty") << QueryMap{{"userId", ""}};
        QTest::newRow("not a number") << QueryMap{{"userId", "4x"}};
        // Only decimal digits count: with base detection "0x2a" would pass as 42.
        QTest::newRow("hex") << QueryMap{{"userId", "0x2a"}};
    }
    void userIdIsRequired()
    {
        QFETCH(QueryMap, query);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, NavUserInfoQ::fromMap(query));
    }
};

QTEST_GUILESS_MAIN(TstNavQueries)
#include "tst_nav_queries.moc"
