// A call whose media transport fails, through the dev server's forwarding
// server with the media stack plug-in's media component on its test devices:
// the room reconnects with a fresh media session and Bruno hears Alice again,
// or, when her transport cannot be brought back within the room's window,
// her room ends with the media's reason. A failure that arrives while she
// leaves changes nothing.
#include "call_media_rig.h"

#include <QtTest>

#include <optional>

using namespace zel;
using zeltest::CallMediaRig;
using zeltest::wait;

class TstDevRoomMediaRecovery : public QObject
{
    Q_OBJECT
    std::unique_ptr<CallMediaRig> m_rig;

    // Alice sends a 440 Hz tone, Bruno a 660 Hz one; both hear the other.
    void joinBoth(DevRoom &alice, DevRoom &bruno)
    {
        wait(alice.setAudioInput(QStringLiteral("tone:440")));
        wait(
            alice.connect(m_rig->url(), CallMediaRig::token(*m_rig->alice), {true, false, false}));
        wait(bruno.setAudioInput(QStringLiteral("tone:660")));
        wait(
            bruno.connect(m_rig->url(), CallMediaRig::token(*m_rig->bruno), {true, false, false}));
        QTRY_VERIFY_WITH_TIMEOUT(alice.roomMedia() && bruno.roomMedia(), 30000);
        // The first media of the process also loads the codecs, which a loaded
        // machine can take long over: the wait is on the clock, not on tries.
        QVERIFY2(CallMediaRig::within(90000, [&] { return CallMediaRig::hears(bruno, 440); }),
                 "Bruno does not hear Alice");
        QVERIFY2(CallMediaRig::within(90000, [&] { return CallMediaRig::hears(alice, 660); }),
                 "Alice does not hear Bruno");
    }
    void failMedia(DevRoom &room, std::optional<bool> block = std::nullopt)
    {
        zeldev::Json body{{"identity", room.localParticipant()->identity().toStdString()}};
        if (block)
            body["block"] = *block;
        QCOMPARE(m_rig->control(QStringLiteral("media/fail"), body)["ok"], zeldev::Json(true));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_rig = std::make_unique<CallMediaRig>();
        QVERIFY2(m_rig->ok(), qPrintable(m_rig->error()));
    }
    void cleanupTestCase() { m_rig.reset(); }
    void init() { m_rig->failures.clear(); }

    void failedTransportReconnectsAndAliceIsHeardAgain()
    {
        auto alice = m_rig->makeRoom();
        auto bruno = m_rig->makeRoom();
        joinBoth(*alice, *bruno);
        if (QTest::currentTestFailed())
            return;
        QList<RoomEvent::Type> seen;
        auto listener = alice->createListener();
        connect(listener.get(), &RoomEventsListener::event, this,
                [&seen](const RoomEvent &e) { seen << e.type; });

        // The server drops her peer connections: Bruno no longer hears her,
        // and her transports fail once their checks go unanswered.
        failMedia(*alice);
        QTRY_VERIFY_WITH_TIMEOUT(!CallMediaRig::hears(*bruno, 440), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(seen.contains(RoomEvent::Type::Reconnecting), 90000);
        QCOMPARE(alice->connectionState() == RoomConnectionState::Connected,
                 seen.contains(RoomEvent::Type::Reconnected));

        // A fresh session connects: the room is back and her tone with it.
        QTRY_COMPARE_WITH_TIMEOUT(alice->connectionState(), RoomConnectionState::Connected, 30000);
        QCOMPARE(seen.count(RoomEvent::Type::Reconnecting), 1);
        QCOMPARE(seen.count(RoomEvent::Type::Reconnected), 1);
        QVERIFY(!seen.contains(RoomEvent::Type::Disconnected));
        QVERIFY(alice->roomMedia());
        QTRY_VERIFY_WITH_TIMEOUT(CallMediaRig::hears(*bruno, 440), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(CallMediaRig::hears(*alice, 660), 30000);
        // The old session's pipelines are gone: one session each.
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->host->sessionCount(), 2, 20000);

        // A failure reported while she leaves starts no reconnect.
        auto leaving = alice->disconnect();
        QVERIFY(alice->roomMedia());
        Q_EMIT alice->roomMedia()->transportStateChanged(QStringLiteral("publisher"),
                                                         QStringLiteral("failed"));
        wait(std::move(leaving));
        QCOMPARE(seen.count(RoomEvent::Type::Reconnecting), 1);
        QCOMPARE(alice->connectionState(), RoomConnectionState::Disconnected);
        wait(bruno->disconnect());
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->host->sessionCount(), 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(DevRoom::mediaSessions(), 0, 20000);
        QVERIFY2(m_rig->failures.isEmpty(),
                 qPrintable(m_rig->failures.isEmpty() ? QString() : m_rig->failures.first().message()));
    }

    void mediaThatCannotBeRestoredEndsTheCall()
    {
        auto alice = m_rig->makeRoom();
        auto bruno = m_rig->makeRoom();
        joinBoth(*alice, *bruno);
        if (QTest::currentTestFailed())
            return;
        QList<RoomEvent::Type> seen;
        QString reason;
        auto listener = alice->createListener();
        connect(listener.get(), &RoomEventsListener::event, this, [&](const RoomEvent &e) {
            seen << e.type;
            if (e.type == RoomEvent::Type::Disconnected)
                reason = e.reason;
        });
        const QString aliceId = alice->localParticipant()->identity();

        // Her peers go and none of hers connects again.
        failMedia(*alice, true);
        QTRY_VERIFY_WITH_TIMEOUT(seen.contains(RoomEvent::Type::Reconnecting), 90000);
        QCOMPARE(alice->connectionState(), RoomConnectionState::Reconnecting);
        // Within the room's window (15 s) the room gives up and ends.
        QTRY_COMPARE_WITH_TIMEOUT(reason, QString::fromLatin1(kRoomMediaFailedReason), 40000);
        QCOMPARE(alice->connectionState(), RoomConnectionState::Disconnected);
        QVERIFY(!seen.contains(RoomEvent::Type::Reconnected));
        QVERIFY(!alice->roomMedia());
        // She left the room: Bruno's call goes on without her.
        QTRY_VERIFY_WITH_TIMEOUT(!bruno->remoteParticipant(aliceId), 10000);
        QCOMPARE(bruno->connectionState(), RoomConnectionState::Connected);

        wait(bruno->disconnect());
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->host->sessionCount(), 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(DevRoom::mediaSessions(), 0, 20000);
    }
};

QTEST_MAIN(TstDevRoomMediaRecovery)
#include "tst_dev_room_media_recovery.moc"
