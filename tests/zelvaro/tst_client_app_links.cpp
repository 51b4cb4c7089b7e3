// The real client program started with a link, as the desktop starts a
// program it hands a link to: once the stored session is restored and home is
// shown, an address of an event or a chat of the service opens that event or
// chat; an address that matches no pattern opens nothing. No part of a link's
// query reaches the log.
#include "client_process.h"
#include "dev_server_fixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace zeldev;
using zeltest::ClientRun;
using zeltest::homeListPainted;
using zeltest::profileEnvironment;

namespace {

constexpr int kStartMs = 90000; // a sanitized build starts slowly
constexpr int kFlowMs = 30000;  // a step of a client that has started

// A value that must never be printed: it rides in every link's query.
const QString kSecret = QStringLiteral("s3cr3t-link-value-8d1f");

// The position of the first recorded call of the method whose parameter (by
// default "actorId") is the given actor, or -1.
int recordedFor(DevServerFixture &server, const QString &method, const QString &actorId,
                const char *key = "actorId")
{
    const auto &all = server.server().faults().recorded();
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].method == method && all[i].params.is_object() &&
            all[i].params.value(key, std::string()) == actorId.toStdString())
            return i;
    }
    return -1;
}

int firstRecorded(DevServerFixture &server, const QString &method)
{
    const auto &all = server.server().faults().recorded();
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].method == method)
            return i;
    }
    return -1;
}

} // namespace

class TestClientAppLinks : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_server;

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<DevServerFixture>();
        QVERIFY2(m_server->ok(), qPrintable(m_server->error()));
    }

    void startedWithALink_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("actorId");
        QTest::addColumn<bool>("opens");
        QTest::newRow("event") << "/actors_graph/ws-acme/view/acme-event-kickoff"
                               << "acme-event-kickoff" << true;
        QTest::newRow("group chat") << "/chats/ws-acme/list/chats/acme-group-design"
                                    << "acme-group-design" << true;
        QTest::newRow("one-to-one chat") << "/chats/ws-acme/list/p2p/acme-p2p-1-2"
                                         << "acme-p2p-1-2" << true;
        QTest::newRow("no pattern") << "/chats/ws-acme/list/other/acme-group-design"
                                    << "acme-group-design" << false;
    }
    void startedWithALink()
    {
        QFETCH(QString, path);
        QFETCH(QString, actorId);
        QFETCH(bool, opens);
        TestClient(*m_server).control(QStringLiteral("/_test/reset"));
        QTemporaryDir home;
        const QProcessEnvironment env = profileEnvironment(home.path(), *m_server);
        const QString seeded = zeltest::seedSignedIn(*m_server, env, 1, QStringLiteral("ws-acme"));
        QVERIFY2(seeded.isEmpty(), qPrintable(seeded));

        const QString link = m_server->site() + path + QStringLiteral("?tab=chat&token=") + kSecret;
        ClientRun run(env, {link});
        QProcess &app = run.app;
        const QString &output = run.output;
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY2_WITH_TIMEOUT(homeListPainted(output) || app.state() == QProcess::NotRunning,
                                  qPrintable(output.right(3000)), kStartMs);
        QVERIFY2(homeListPainted(output), qPrintable(output.right(3000)));
        DevServerFixture &server = *m_server;
        if (opens) {
            // The link's actor is read and its screen opened, after the
            // session was restored and home asked for its list.
            QTRY_VERIFY2_WITH_TIMEOUT(recordedFor(server, QStringLiteral("actor/get"), actorId) >=
                                          0,
                                      qPrintable(output.right(3000)), kFlowMs);
            const int home = firstRecorded(server, QStringLiteral("actor/filter/list"));
            QVERIFY(home >= 0);
            QVERIFY(recordedFor(server, QStringLiteral("actor/get"), actorId) > home);
            // The screen it opens (the chat, or the event on its chat tab as
            // the link's query asks) reads the actor's messages.
            QTRY_VERIFY2_WITH_TIMEOUT(
                recordedFor(server, QStringLiteral("reaction/list"), actorId, "rootActorId") >
                    recordedFor(server, QStringLiteral("actor/get"), actorId),
                qPrintable(output.right(3000)), kFlowMs);
        } else {
            QTRY_VERIFY2_WITH_TIMEOUT(
                output.contains(QStringLiteral("app link: incoming link matches no pattern")),
                qPrintable(output.right(3000)), kFlowMs);
            QCOMPARE(recordedFor(server, QStringLiteral("actor/get"), actorId), -1);
            QCOMPARE(recordedFor(server, QStringLiteral("reaction/list"), actorId, "rootActorId"),
                     -1);
        }
        QVERIFY2(!output.contains(QStringLiteral("uncaught")), qPrintable(output.right(3000)));
        QVERIFY2(!output.contains(kSecret), qPrintable(output.right(3000)));
    }
};

QTEST_MAIN(TestClientAppLinks)
#include "tst_client_app_links.moc"
