// The call engine's lifecycle against the dev server's rooms: a call replaced
// while its room token is still on its way never joins the new call's room
// (nor spoils the new call's own join); and a call that ends by itself (the
// server disconnects it, refuses its resume, or the resume runs out of time)
// lets its chat go, so that chat's notifications are heard again.
#include "core/callkit/chat/call_chat_feed.h"
#include "core/callkit/engine/call_kit.h"
#include "core/callkit/room/dev_room.h"
#include "core/push/push.h"
#include "utils/logger.h"

#include "call_kit_rig.h"
#include "dev_call_engine.h"
#include "dev_server_fixture.h"

#include <QCoro/QCoroSignal>
#include <QtTest>

using namespace zel;
using zeldev::DevServerFixture;
using zeldev::TestClient;
using zeltest::LogRecorder;
using zeltest::Outcome;
using zeltest::track;
using Json = nlohmann::ordered_json;

namespace {
const QString kGroup = QStringLiteral("acme-group-design");
const QString kP2p = QStringLiteral("acme-p2p-1-2");
constexpr int kFlowMs = 15000;

// The room tokens the engine asks for, each held until the test lets it go;
// then the server's own token is fetched.
class HeldTokens : public QObject
{
    Q_OBJECT
public:
    using Fetch = std::function<QCoro::Task<QString>(QString workspaceId, QString actorId)>;

    // The actor of each request, in the order asked.
    QStringList asked;

    QCoro::Task<QString> fetch(Fetch real, QString workspaceId, QString actorId)
    {
        const int index = int(asked.size());
        asked << actorId;
        while (!m_released.contains(index))
            co_await qCoro(this, &HeldTokens::released);
        auto fetching = real(workspaceId, actorId);
        co_return co_await std::move(fetching);
    }

    void release(int index)
    {
        m_released.insert(index);
        Q_EMIT released();
    }

Q_SIGNALS:
    void released();

private:
    QSet<int> m_released;
};

CallOptions meetingOf(const QString &actorId, bool microphoneOn)
{
    CallOptions options;
    options.actorId = actorId;
    options.workspaceId = QStringLiteral("ws-acme");
    options.title = actorId;
    options.microphoneOn = microphoneOn;
    return options;
}

} // namespace

class TstE2eCallLifecycle : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fixture;
    std::unique_ptr<TestClient> m_alice;

    // The identities the server has in an actor's room.
    QStringList membersOf(const QString &actorId)
    {
        const Json state = m_alice
                               ->control(QStringLiteral("/_test/room/state"),
                                         zeldev::Json{{"room", actorId.toStdString()}})
                               .json;
        QStringList out;
        for (const Json &member : state.value("participants", Json::array()))
            out << QString::fromStdString(member.value("identity", std::string()));
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        initLogger();
        m_fixture = std::make_unique<DevServerFixture>();
        QVERIFY2(m_fixture->ok(), qPrintable(m_fixture->error()));
        m_alice = std::make_unique<TestClient>(*m_fixture);
        m_alice->signIn(1);
    }

    void cleanup() { m_alice->control(QStringLiteral("/_test/reset")); }

    // A meeting is left while "Connecting…" and another (or the same) one is
    // opened before the first token came. Whichever token comes first, the
    // replaced call's join stops: the running call is the new one, in its
    // own room, once, with the microphone it asked for.
    void replacedCallWhileItsTokenIsOnItsWay_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("secondTokenFirst");
        QTest::newRow("another meeting, the old token first") << kGroup << kP2p << false;
        QTest::newRow("the same meeting, the old token first") << kP2p << kP2p << false;
        QTest::newRow("another meeting, the new token first") << kGroup << kP2p << true;
    }

    void replacedCallWhileItsTokenIsOnItsWay()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, secondTokenFirst);
        HeldTokens held;
        zeltest::DevCallEngine engine(*m_fixture, *m_alice, [&held](CallKitDeps &deps) {
            deps.roomToken = [&held, real = deps.roomToken](QString workspaceId, QString actorId) {
                return held.fetch(real, std::move(workspaceId), std::move(actorId));
            };
        });
        CallKit &kit = *engine.kit;
        LogRecorder logs;

        // The first meeting waits for its token; the second replaces it (a
        // one-to-one call, with the microphone on) and waits for its own.
        Outcome firstStart;
        auto a = track(kit.startCall(meetingOf(first, false)), &firstStart);
        QTRY_COMPARE(held.asked.size(), 1);
        Outcome secondStart;
        auto b = track(kit.startCall(meetingOf(second, true)), &secondStart);
        QTRY_COMPARE_WITH_TIMEOUT(held.asked.size(), 2, kFlowMs);
        QCOMPARE(held.asked, (QStringList{first, second}));
        QCOMPARE(kit.callGeneration(), 2);

        held.release(secondTokenFirst ? 1 : 0);
        QTRY_VERIFY_WITH_TIMEOUT((secondTokenFirst ? secondStart : firstStart).done, kFlowMs);
        held.release(secondTokenFirst ? 0 : 1);
        QTRY_VERIFY_WITH_TIMEOUT(firstStart.done && secondStart.done, kFlowMs);
        QVERIFY2(!firstStart.error && !secondStart.error,
                 qPrintable(firstStart.errorText() + secondStart.errorText()));

        // The new call runs in its own room, joined once.
        QVERIFY(kit.IsActiveCall());
        QVERIFY(!kit.ended());
        QCOMPARE(kit.options().actorId, second);
        QVERIFY(logs.mentions(QStringLiteral("join of a replaced call stopped")));
        QCOMPARE(logs.count(QStringLiteral("Failed to join room")), 0);
        const QString identity = kit.room()->localParticipant()->identity();
        QTRY_COMPARE_WITH_TIMEOUT(membersOf(second).count(identity), 1, kFlowMs);
        if (first != second)
            QVERIFY(!membersOf(first).contains(identity));
        // The new call keeps the microphone it asked for.
        QTRY_VERIFY_WITH_TIMEOUT(kit.room()->localParticipant()->isMicrophoneEnabled(), kFlowMs);
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
        QVERIFY(kit.room()->localParticipant()->isMicrophoneEnabled());

        Outcome ended;
        auto e = track(kit.endCall(), &ended);
        QTRY_VERIFY_WITH_TIMEOUT(ended.done, kFlowMs);
    }

    // The call ends without anyone leaving it: its chat feed goes, and the
    // chat's desktop notifications are no longer kept quiet.
    void callEndedByItselfReleasesItsChat_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the server disconnects")
            << QStringLiteral("disconnect") << QStringLiteral("serverShutdown");
        QTest::newRow("the resume is refused")
            << QStringLiteral("refuse") << QStringLiteral("resumeRefused");
        QTest::newRow("the resume runs out of time")
            << QStringLiteral("timeout") << QStringLiteral("resumeTimeout");
    }

    void callEndedByItselfReleasesItsChat()
    {
        QFETCH(QString, how);
        QFETCH(QString, reason);
        zeltest::DevCallEngine engine(*m_fixture, *m_alice);
        CallKit &kit = *engine.kit;
        int endedHooks = 0;
        CallOptions options = meetingOf(kGroup, false);
        options.onCallEnded = [&endedHooks] { ++endedHooks; };
        Outcome started;
        auto s = track(kit.startCall(options), &started);
        QTRY_VERIFY_WITH_TIMEOUT(started.done, kFlowMs);
        QVERIFY(kit.IsActiveCall());
        const std::shared_ptr<CallChatFeed> feed = kit.chatFeed();
        QVERIFY(feed);
        QVERIFY(Push::instance().isIgnored(kGroup));

        QString ended;
        auto listener = kit.room()->createListener();
        connect(listener.get(), &RoomEventsListener::event, this, [&ended](const RoomEvent &e) {
            if (e.type == RoomEvent::Type::Disconnected)
                ended = e.reason;
        });
        const std::string identity = kit.room()->localParticipant()->identity().toStdString();
        const zeldev::Json who{{"room", kGroup.toStdString()}, {"identity", identity}};
        if (how == QLatin1String("disconnect")) {
            m_alice->control(QStringLiteral("/_test/room/disconnect"), who);
        } else {
            zeldev::Json fault{{"room", kGroup.toStdString()}, {"op", "resume"}};
            fault["mode"] = how == QLatin1String("refuse") ? "refuse" : "hang";
            m_alice->control(QStringLiteral("/_test/room/fault"), fault);
            m_alice->control(QStringLiteral("/_test/room/drop"), who);
        }
        // A hung resume is given up once its window (15 s) has passed on the
        // rooms' clock.
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (how == QLatin1String("timeout"))
                    engine.clock.advance(500);
                return !ended.isEmpty();
            },
            kFlowMs * 2));
        QCOMPARE(ended, reason);
        QVERIFY(!kit.IsActiveCall());
        QCOMPARE(endedHooks, 1);

        QVERIFY(!kit.chatFeed());
        QVERIFY(feed->disposed());
        QVERIFY(!Push::instance().isIgnored(kGroup));
        // Leaving afterwards changes nothing more.
        Outcome left;
        auto l = track(kit.endCall(), &left);
        QTRY_VERIFY_WITH_TIMEOUT(left.done, kFlowMs);
        QVERIFY(!Push::instance().isIgnored(kGroup));
        QCOMPARE(endedHooks, 1);
    }
};

QTEST_MAIN(TstE2eCallLifecycle)
#include "tst_e2e_call_lifecycle.moc"
