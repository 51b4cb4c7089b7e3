// The signal-decode guard as the room layer's failure hook, over the dev
// server's room emulation (real WSS): an undecodable frame is swallowed,
// counted and added to the diagnostics; the room stays up.
#include "core/analytics/call/call_diagnostics.h"
#include "core/analytics/zel_analytics.h"
#include "core/callkit/room/dev_room.h"
#include "core/callkit/support/livekit_signal_decode_guard.h"
#include "utils/detached.h"
#include "utils/logger.h"

#include "dev_server_fixture.h"
#include "fake_analytics_client.h"
#include "wait_task.h"

#include <QtTest>

using namespace zel;
using zeldev::DevServerFixture;
using zeldev::TestClient;
using Json = nlohmann::ordered_json;

namespace {
const QString kActor = QStringLiteral("acme-p2p-1-2");
}

class TstE2eSignalDecodeGuard : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fixture;
    // Built from a reference to the fixture, so it is declared after it: members are destroyed in
    // reverse order, and the client goes before the server it talks to.
    std::unique_ptr<TestClient> m_alice;
    // The fake analytics client writes its calls here through a raw pointer, so the list belongs
    // to the test object rather than to one test function.
    QStringList m_log;
    QStringList m_uncaught;

private Q_SLOTS:
    void initTestCase()
    {
        initLogger();
        m_fixture = std::make_unique<DevServerFixture>();
        QVERIFY2(m_fixture->ok(), qPrintable(m_fixture->error()));
        m_alice = std::make_unique<TestClient>(*m_fixture);
        m_alice->signIn(1);
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_log));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        // Records errors that nothing else caught as "source: text", so a decode failure that
        // slipped past the guard shows up as an entry in the list.
        setUncaughtHandler([this](const std::exception_ptr &error, const QString &source) {
            m_uncaught << source + QLatin1String(": ") + errorText(error);
        });
    }

    void undecodableFramesAreSwallowedAndCounted()
    {
        QStringList written;
        ManualClock clock;
        CallDiagnostics diagnostics(clock,
                                    [&](const QString &, const QString &text) { written << text; });
        LiveKitSignalDecodeGuard guard(diagnostics);
        guard.startCall();

        // The fixture gives its address as https, while the room connects over a WebSocket, so
        // only the scheme is swapped and host and port stay the same.
        QString url = m_fixture->site();
        url.replace(QStringLiteral("https://"), QStringLiteral("wss://"));
        const auto reply =
            m_alice->rpc(QStringLiteral("meet/token/create"),
                         zeldev::Json{{"accId", "ws-acme"}, {"actorId", kActor.toStdString()}});
        const QString token =
            QString::fromStdString(reply.json["result"]["token"].get<std::string>());
        DevRoom room(RoomOptions{}, m_fixture->tls());
        room.setSignalTimeoutMs(5000);
        // The hook goes in before connect, so that it is already in place when the first frame can
        // arrive.
        guard.install(room);
        zeltest::wait(room.connect(url + QStringLiteral("/rtc"), token, {}));
        // Read after connect, because the malformed-frame request below uses it to name the
        // participant in the room.
        const QString identity = room.localParticipant()->identity();

        for (int i = 0; i < 2; ++i) {
            m_alice->control(
                QStringLiteral("/_test/room/malformed"),
                zeldev::Json{{"room", kActor.toStdString()}, {"identity", identity.toStdString()}});
        }
        // The bad frames come in over the network after the control calls, so the count is polled
        // for up to five seconds instead of being compared once.
        QTRY_COMPARE_WITH_TIMEOUT(guard.count(), 2, 5000);
        QCOMPARE(room.connectionState(), RoomConnectionState::Connected);
        QVERIFY2(m_uncaught.isEmpty(), qPrintable(m_uncaught.join(u'\n')));

        const auto entries = diagnostics.snapshot();
        QCOMPARE(entries.size(), 2);
        // The code is the fallback one, for failure text that matches no more specific kind. Each
        // entry carries the running count at the time it was added, hence 1 and then 2.
        QCOMPARE(entries[0]["event"], Json("call_signal_decode_failed"));
        QCOMPARE(entries[0]["code"], Json("protobuf_decode"));
        QCOMPARE(entries[0]["count"], Json(1));
        QCOMPARE(entries[1]["count"], Json(2));
        int events = 0;
        for (const QString &line : m_log)
            events += line.startsWith(QLatin1String("capture call_signal_decode_failed")) ? 1 : 0;
        // Two failures give two diagnostics entries but a single analytics capture: the repeat is
        // counted without being sent again.
        QCOMPARE(events, 1);
        // Waits for the diagnostics text to reach the callback. With an empty list the token loop
        // below would check nothing and still pass.
        QTRY_VERIFY_WITH_TIMEOUT(!written.isEmpty(), 2000);
        // The token is a credential: it reaches no diagnostics text.
        for (const QString &text : written)
            QVERIFY(!text.contains(token));

        // The room goes on answering after the bad frames.
        zeltest::wait(room.localParticipant()->setMetadata(QStringLiteral("{}")));
        zeltest::wait(room.dispose());
    }
};

QTEST_GUILESS_MAIN(TstE2eSignalDecodeGuard)
#include "tst_e2e_signal_decode_guard.moc"
