// The dev server's notification centre data: Grace's seeded pages and the
// entries that another user's actions make, over HTTPS and the realtime socket.
#include "dev_server_fixture.h"

#include <QSet>
#include <QWebSocket>
#include <QtTest>

using namespace zeldev;

// Checks Grace's notification list over HTTPS and the matching pushes on her socket, while a
// second client, Bruno, causes the new entries. Bruno signs in once for the run; Grace's client
// and socket live inside the one test. Order matters there: the seeded list is read first, the
// socket is opened before Bruno acts, and the closing assertions build on the counts read at the
// start.
class TstDevServerNotifications : public QObject
{
    Q_OBJECT

    DevServerFixture m_fixture;
    // Declared after the fixture it is built from, so it is destroyed before it.
    std::unique_ptr<TestClient> m_bruno;

    // Gives back just the "result" member, or a null Json when the call fails. The warning carries
    // the status and body, which a later failed comparison in the caller would not show.
    Json ok(const QString &method, const Json &params, TestClient *client)
    {
        const HttpResult r = client->rpc(method, params);
        if (r.status != 200 || !r.json.contains("result"))
            qWarning() << method << r.status << r.body;
        return r.status == 200 && r.json.contains("result") ? r.json["result"] : Json();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Must come before the clients are made: a failed check in initTestCase keeps QtTest from
        // running the test itself.
        QVERIFY2(m_fixture.ok(), qPrintable(m_fixture.error()));
        m_bruno = std::make_unique<TestClient>(m_fixture);
        QVERIFY(!m_bruno->signIn(2).isEmpty());
    }

    // Grace's seeded pages (59 entries; a second page repeating five ids) and the
    // entries another user's sign, done, reject, comment and sharing make, each
    // also pushed to her socket.
    void notificationPagesAndOthersActions()
    {
        TestClient grace(m_fixture);
        QVERIFY(!grace.signIn(7).isEmpty());
        // The offset counts entries, not pages, so the second page of 30 starts at offset 30.
        auto page = [&](const char *acc, int offset) {
            return ok(QStringLiteral("notification/list"),
                      Json{{"accId", acc}, {"offset", offset}, {"limit", 30}}, &grace);
        };
        const Json first = page("ws-inbox", 0);
        QCOMPARE(first["list"].size(), 30u);
        QCOMPARE(first["unread"], 20);
        QCOMPARE(first["list"][0]["id"], "inbox-n0");
        // 59 entries split into 30 at offset 0 and 29 at offset 30; offset 60 lies past the end
        // and gives an empty list, not an error.
        QCOMPARE(page("ws-inbox", 30)["list"].size(), 29u);
        QCOMPARE(page("ws-inbox", 60)["list"].size(), 0u);
        QSet<QString> seen;
        const Json echoFirst = page("ws-echo", 0);
        for (const Json &e : echoFirst["list"])
            seen.insert(QString::fromStdString(e["id"].get<std::string>()));
        QCOMPARE(seen.size(), 30);
        // Counts overlap with the first page alone, since this loop does not add to the set. Of
        // the 10 entries on the second page, 5 have ids already seen.
        int repeated = 0;
        const Json second = page("ws-echo", 30)["list"];
        QCOMPARE(second.size(), 10u);
        for (const Json &e : second)
            repeated += seen.contains(QString::fromStdString(e["id"].get<std::string>()));
        QCOMPARE(repeated, 5);

        auto socket = grace.openRealtime(QStringLiteral("grace-dev"));
        QVERIFY(socket && socket->state() == QAbstractSocket::ConnectedState);
        QStringList pushed;
        QObject::connect(
            socket.get(), &QWebSocket::textMessageReceived, socket.get(), [&](const QString &text) {
                // With exceptions turned off, malformed text parses to a discarded value, which
                // is_object() rejects, so nothing is thrown out of the slot.
                const Json frame = Json::parse(text.toStdString(), nullptr, false);
                if (frame.is_object() && frame.value("type", "") == "notificationCreated")
                    pushed.append(QString::fromStdString(
                        frame["payload"]["entry"]["type"].get<std::string>()));
            });
        // The order of the types is checked twice below: oldest first in the pushed frames, newest
        // first in the list.
        for (const char *type : {"sign", "done", "reject", "comment"}) {
            ok(QStringLiteral("reaction/create"),
               Json{{"accId", "ws-inbox"},
                    {"rootActorId", "inbox-event"},
                    {"type", type},
                    {"description", std::string("by Bruno: ") + type}},
               m_bruno.get());
        }
        const Json made = ok(QStringLiteral("actor/create"),
                             Json{{"accId", "ws-inbox"},
                                  {"formId", 6001},
                                  {"data", Json::object()},
                                  {"title", "Launch"}},
                             m_bruno.get());
        const Json view{{"view", true},
                        {"modify", false},
                        {"remove", false},
                        {"sign", false},
                        {"execute", false}};
        // User 7 is Grace, and the rule grants her viewing alone. Creating and sharing the actor
        // together add one entry, "newEvent", to what she is pushed.
        ok(QStringLiteral("access_rule/actor/share"),
           Json{{"accId", "ws-inbox"},
                {"actorId", made["id"]},
                {"actions", Json::array({{{"action", "create"}, {"userId", 7}, {"privs", view}}})}},
           m_bruno.get());
        // Runs the event loop until the list matches exactly, so a missing, extra or reordered
        // push fails here. It also makes sure that the server has made the five entries before the
        // list is read again.
        QTRY_COMPARE(pushed, (QStringList{"sign", "done", "reject", "comment", "newEvent"}));

        const Json now = page("ws-inbox", 0);
        // The 20 unread at the start plus the five new entries.
        QCOMPARE(now["unread"], 25);
        const Json newest = now["list"][0];
        QCOMPARE(newest["type"], "newEvent");
        QCOMPARE(newest["actorId"], made["id"]);
        QCOMPARE(newest["title"], "Launch");
        QCOMPARE(newest["ownerName"], "Bruno Keller");
        QCOMPARE(newest["readAt"], Json(nullptr));
        QCOMPARE(now["list"][1]["type"], "comment");
        QCOMPARE(now["list"][1]["chatType"], "");
        QCOMPARE(now["list"][1]["description"], "by Bruno: comment");
        // Newest first, the five are newEvent, comment, reject, done and sign at indexes 0 to 4,
        // so the oldest action sits at 4.
        QCOMPARE(now["list"][4]["type"], "sign");
        // Bruno's own actions make nothing for Bruno.
        QCOMPARE(ok(QStringLiteral("notification/list"),
                    Json{{"accId", "ws-inbox"}, {"offset", 0}, {"limit", 30}},
                    m_bruno.get())["list"]
                     .size(),
                 0u);
    }
};

QTEST_MAIN(TstDevServerNotifications)
#include "tst_devserver_notifications.moc"
