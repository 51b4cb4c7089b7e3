// A participant who comes back, with real media through the dev server's
// forwarding server on the media stack plug-in's test devices. Alice's first
// room goes without a leave (the application died, the laptop slept) while
// the server holds her session; she joins again under the same identity with
// the other microphone tone and camera colour, and Bruno sees her new tracks
// only and hears and sees what they carry. Or her connection is away for a
// while and her session resumes: the camera Bruno turned on meanwhile shows.
#include "call_media_rig.h"

#include <QtTest>

using namespace zel;
using zeltest::CallMediaRig;
using zeltest::wait;

namespace {

// The first media of a process also loads the codecs, which a loaded machine
// can take long over: waits for it run on the clock, not on tries.
constexpr int kFirstMediaMs = 90000;

QStringList sidsOf(const Participant *p)
{
    QStringList out;
    if (p)
        for (const auto &pub : p->trackPublications())
            out << pub->sid();
    return out;
}

} // namespace

class TstDevRoomRejoinMedia : public QObject
{
    Q_OBJECT
    std::unique_ptr<CallMediaRig> m_rig;

    QString failure() const { return m_rig->firstFailure(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_rig = std::make_unique<CallMediaRig>();
        QVERIFY2(m_rig->ok(), qPrintable(m_rig->error()));
    }
    void cleanupTestCase() { m_rig.reset(); }
    void init() { m_rig->failures.clear(); }

    void rejoinedParticipantIsSeenAndHeardAgain()
    {
        auto alice = m_rig->makeRoom();
        auto bruno = m_rig->makeRoom();
        // Bruno's own tone never reaches his output.
        m_rig->joinPair(*alice, *bruno, QStringLiteral("tone:440"),
                        QStringLiteral("colour:#ff0000"), QStringLiteral("tone:440"));
        const QString identity = alice->localParticipant()->identity();
        const QString firstCamera = CallMediaRig::sidOf(*alice, TrackSource::Camera);
        QTRY_VERIFY_WITH_TIMEOUT(alice->roomMedia() && bruno->roomMedia(), 30000);
        QVERIFY2(
            CallMediaRig::within(kFirstMediaMs, [&] { return CallMediaRig::hears(*bruno, 440); }),
            "Bruno does not hear Alice");
        QVERIFY2(CallMediaRig::within(kFirstMediaMs,
                                      [&] {
                                          return CallMediaRig::near(
                                              m_rig->remoteFrame(*bruno, firstCamera), Qt::red);
                                      }),
                 "Bruno does not see Alice's camera");
        QList<RoomEvent> seen;
        auto listener = bruno->createListener();
        connect(listener.get(), &RoomEventsListener::event, this,
                [&seen](const RoomEvent &e) { seen << e; });

        // Her first room goes without a leave: the server holds her session.
        alice.reset();
        QTRY_VERIFY_WITH_TIMEOUT(
            m_rig->control(QStringLiteral("state"), zeldev::Json::object())["participants"]
                    .dump()
                    .find("\"connected\":false") != std::string::npos,
            10000);
        QCOMPARE(
            m_rig->control(QStringLiteral("state"), zeldev::Json::object())["participants"].size(),
            2u);

        // She joins again from a fresh start, with the other tone and colour.
        auto again = m_rig->makeRoom();
        wait(again->setAudioInput(QStringLiteral("tone:660")));
        wait(again->setVideoInput(QStringLiteral("colour:#0000ff")));
        wait(again->connect(m_rig->url(), CallMediaRig::token(*m_rig->alice), {true, true, false}));
        QCOMPARE(again->localParticipant()->identity(), identity);
        const QStringList now = sidsOf(again->localParticipant());
        QCOMPARE(now.size(), 2);
        const QString camera = CallMediaRig::sidOf(*again, TrackSource::Camera);

        // Bruno's room drops the earlier session and takes the new one.
        QTRY_COMPARE_WITH_TIMEOUT(sidsOf(bruno->remoteParticipant(identity)), now, 10000);
        QCOMPARE(bruno->remoteParticipants().size(), 1);
        QVERIFY(std::any_of(seen.begin(), seen.end(), [&](const RoomEvent &e) {
            return e.type == RoomEvent::Type::ParticipantDisconnected && e.identity == identity;
        }));
        QVERIFY(std::any_of(seen.begin(), seen.end(), [&](const RoomEvent &e) {
            return e.type == RoomEvent::Type::TrackSubscribed && e.sid == camera;
        }));
        // ... and hears and sees what the new tracks carry.
        QVERIFY2(CallMediaRig::within(60000, [&] { return CallMediaRig::hears(*bruno, 660); }),
                 "Bruno does not hear Alice's new microphone");
        QVERIFY2(
            CallMediaRig::within(
                60000,
                [&] { return CallMediaRig::near(m_rig->remoteFrame(*bruno, camera), Qt::blue); }),
            "Bruno does not see Alice's new camera");
        // The earlier session is gone on the server too.
        QCOMPARE(
            m_rig->control(QStringLiteral("state"), zeldev::Json::object())["participants"].size(),
            2u);
        QVERIFY2(m_rig->failures.isEmpty(), qPrintable(failure()));

        wait(again->disconnect());
        wait(bruno->disconnect());
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->host->sessionCount(), 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(DevRoom::mediaSessions(), 0, 20000);
    }

    void cameraTurnedOnWhileAwayShowsAfterTheResume()
    {
        auto alice = m_rig->makeRoom();
        auto bruno = m_rig->makeRoom();
        wait(alice->setAudioInput(QStringLiteral("tone:440")));
        wait(
            alice->connect(m_rig->url(), CallMediaRig::token(*m_rig->alice), {true, false, false}));
        wait(bruno->setAudioInput(QStringLiteral("tone:660")));
        wait(bruno->setVideoInput(QStringLiteral("colour:#0000ff")));
        wait(
            bruno->connect(m_rig->url(), CallMediaRig::token(*m_rig->bruno), {true, false, false}));
        QTRY_VERIFY_WITH_TIMEOUT(alice->roomMedia() && bruno->roomMedia(), 30000);
        QVERIFY2(
            CallMediaRig::within(kFirstMediaMs, [&] { return CallMediaRig::hears(*alice, 660); }),
            "Alice does not hear Bruno");
        const QString brunoId = bruno->localParticipant()->identity();

        // Her connection goes and her first resume hangs: she is away a while.
        alice->setSignalTimeoutMs(4000);
        const std::string aliceId = alice->localParticipant()->identity().toStdString();
        m_rig->control(
            QStringLiteral("fault"),
            zeldev::Json{{"identity", aliceId}, {"op", "resume"}, {"mode", "hang"}, {"times", 1}});
        QCOMPARE(
            m_rig->control(QStringLiteral("drop"), zeldev::Json{{"identity", aliceId}})["dropped"],
            zeldev::Json(1));
        QTRY_COMPARE_WITH_TIMEOUT(alice->connectionState(), RoomConnectionState::Reconnecting,
                                  5000);
        // Meanwhile Bruno turns his camera on; the server offers it to her
        // while nothing reaches her.
        wait(bruno->localParticipant()->setCameraEnabled(true));
        const QString camera = CallMediaRig::sidOf(*bruno, TrackSource::Camera);
        QVERIFY(!camera.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(bruno->roomMedia()->isPublished(TrackSource::Camera), 30000);
        QCOMPARE(alice->connectionState(), RoomConnectionState::Reconnecting);

        // Back: his camera is in her room and its picture arrives.
        QTRY_COMPARE_WITH_TIMEOUT(alice->connectionState(), RoomConnectionState::Connected, 20000);
        RemoteParticipant *seen = alice->remoteParticipant(brunoId);
        QVERIFY(seen && seen->isCameraEnabled());
        QVERIFY2(
            CallMediaRig::within(
                60000,
                [&] { return CallMediaRig::near(m_rig->remoteFrame(*alice, camera), Qt::blue); }),
            "Alice does not see the camera Bruno turned on while she was away");
        QVERIFY(CallMediaRig::hears(*alice, 660));
        QVERIFY2(m_rig->failures.isEmpty(), qPrintable(failure()));

        wait(alice->disconnect());
        wait(bruno->disconnect());
        QTRY_COMPARE_WITH_TIMEOUT(m_rig->host->sessionCount(), 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(DevRoom::mediaSessions(), 0, 20000);
    }
};

QTEST_MAIN(TstDevRoomRejoinMedia)
#include "tst_dev_room_rejoin_media.moc"
