// A room's session against the dev server's room emulation over real WSS,
// when the connection does not behave: a server that stops answering without
// closing is noticed and the session resumes; a request that gets no answer
// fails at its limit; what changed while the room was away arrives as events;
// a participant who joins again replaces the earlier session; and only the
// participant a call went to can answer it.
#include "core/callkit/room/dev_room.h"
#include "core/callkit/room/timed_await.h"
#include "dev_server_fixture.h"
#include "wait_task.h"

#include <QWebSocket>
#include <QtTest>

#include <functional>

using namespace zel;
using zeldev::DevServerFixture;
using zeldev::Json;
using zeldev::TestClient;
using zeltest::wait;

namespace {

const QString kActor = QStringLiteral("acme-p2p-1-2");
const std::string kRoom = kActor.toStdString();

// A room whose server frames a test can hand in as if they came on the socket.
class FedRoom : public DevRoom
{
public:
    using DevRoom::DevRoom;
    using DevRoom::onText;
};

// A participant on a bare socket: it answers nothing by itself.
class BareParticipant
{
public:
    BareParticipant(const QString &url, const QSslConfiguration &tls)
    {
        m_socket.setSslConfiguration(tls);
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString &t) {
            frames << Json::parse(t.toStdString(), nullptr, false);
        });
        m_socket.open(QUrl(url));
    }
    bool joined(const QString &token)
    {
        if (!QTest::qWaitFor([&] { return m_socket.state() == QAbstractSocket::ConnectedState; },
                             10000))
            return false;
        return answer(send("join", Json{{"token", token.toStdString()}})).value("ok", false);
    }
    // Sends a request and answers its id.
    qint64 send(const std::string &type, Json body)
    {
        body["id"] = m_nextId;
        body["type"] = type;
        m_socket.sendTextMessage(QString::fromStdString(body.dump()));
        return m_nextId++;
    }
    // The response to a request, or null when none came within 10 s.
    Json answer(qint64 id)
    {
        Json found;
        (void)QTest::qWaitFor(
            [&] {
                for (const Json &f : std::as_const(frames))
                    if (f.value("type", Json()) == Json("response") && f.value("id", Json()) == id)
                        found = f;
                return !found.is_null();
            },
            10000);
        return found;
    }
    // The first event of that word, or null when none came within 10 s.
    Json event(const char *word)
    {
        Json found;
        (void)QTest::qWaitFor(
            [&] {
                for (const Json &f : std::as_const(frames))
                    if (f.value("type", Json()) == Json("event") &&
                        f.value("event", Json()) == Json(word))
                        found = f;
                return !found.is_null();
            },
            10000);
        return found;
    }

    QList<Json> frames;

private:
    QWebSocket m_socket;
    qint64 m_nextId = 1;
};

} // namespace

class TstDevRoomSessions : public QObject
{
    Q_OBJECT
    std::unique_ptr<DevServerFixture> m_fixture;
    std::unique_ptr<TestClient> m_alice;
    std::unique_ptr<TestClient> m_bruno;
    // The time of a room that a test drives; it outlives the rooms.
    ManualClock m_clock;
    std::unique_ptr<DevRoom> m_aliceRoom;
    std::unique_ptr<DevRoom> m_brunoRoom;
    // Alice's room of the rejoin cases, a second room under her identity.
    std::unique_ptr<DevRoom> m_aliceAgain;

    QString url() const
    {
        QString u = m_fixture->site();
        u.replace(QStringLiteral("https://"), QStringLiteral("wss://"));
        return u + QStringLiteral("/rtc");
    }
    static QString token(TestClient &client)
    {
        const auto r = client.rpc(QStringLiteral("meet/token/create"),
                                  Json{{"accId", "ws-acme"}, {"actorId", kRoom}});
        return QString::fromStdString(r.json["result"]["token"].get<std::string>());
    }
    template <class R = DevRoom> std::unique_ptr<R> makeRoom(Clock &clock = Clock::system())
    {
        return std::make_unique<R>(RoomOptions{}, m_fixture->tls(), clock);
    }
    Json control(const QString &path, Json body)
    {
        body["room"] = kRoom;
        return m_alice->control(QStringLiteral("/_test/room/") + path, body).json;
    }
    // Alice then Bruno join; each sees the other.
    void joinBoth(RoomConnectOptions alice = {}, RoomConnectOptions bruno = {})
    {
        if (!m_aliceRoom)
            m_aliceRoom = makeRoom();
        m_brunoRoom = makeRoom();
        wait(m_aliceRoom->connect(url(), token(*m_alice), alice));
        wait(m_brunoRoom->connect(url(), token(*m_bruno), bruno));
        QVERIFY(
            QTest::qWaitFor([&] { return m_aliceRoom->remoteParticipants().size() == 1; }, 10000));
    }
    QString aliceId() const { return m_aliceRoom->localParticipant()->identity(); }
    QString brunoId() const { return m_brunoRoom->localParticipant()->identity(); }

    static QStringList sidsOf(const Participant *p)
    {
        QStringList out;
        if (p)
            for (const auto &pub : p->trackPublications())
                out << pub->sid();
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_fixture = std::make_unique<DevServerFixture>();
        QVERIFY2(m_fixture->ok(), qPrintable(m_fixture->error()));
        m_alice = std::make_unique<TestClient>(*m_fixture);
        m_alice->signIn(1);
        m_bruno = std::make_unique<TestClient>(*m_fixture);
        m_bruno->signIn(2);
    }
    void cleanup()
    {
        for (auto *room : {&m_aliceRoom, &m_brunoRoom, &m_aliceAgain}) {
            if (*room)
                wait((*room)->dispose());
            room->reset();
        }
        m_alice->control(QStringLiteral("/_test/reset"));
        // Let the server see the sockets go.
        QTest::qWait(50);
    }

    // The server stops answering Alice's connection without closing it: her
    // room notices within 15 s of its time, says it reconnects, and resumes
    // the same session on a new connection. Bruno never sees her leave.
    void silentConnectionIsNoticedAndResumed()
    {
        ManualClock &clock = m_clock;
        m_aliceRoom = makeRoom(clock);
        joinBoth({true, false, false});
        if (QTest::currentTestFailed())
            return;
        const QString identity = aliceId();
        QList<RoomEvent::Type> seen;
        auto listener = m_aliceRoom->createListener();
        connect(listener.get(), &RoomEventsListener::event, this,
                [&seen](const RoomEvent &e) { seen << e.type; });
        QList<RoomEvent::Type> brunoSaw;
        auto brunoListener = m_brunoRoom->createListener();
        connect(brunoListener.get(), &RoomEventsListener::event, this,
                [&brunoSaw](const RoomEvent &e) { brunoSaw << e.type; });

        // The server goes silent; her room's time runs on, second by second.
        const auto silenceUntilLost = [&]() -> qint64 {
            if (control(QStringLiteral("silence"),
                        Json{{"identity", identity.toStdString()}})["silenced"] != Json(1))
                return -2;
            for (qint64 ms = 1000; ms <= 15000; ms += 1000) {
                clock.advance(1000);
                // Lets a ping that was sent go out.
                QCoreApplication::processEvents();
                if (m_aliceRoom->connectionState() == RoomConnectionState::Reconnecting)
                    return ms;
                if (m_aliceRoom->connectionState() != RoomConnectionState::Connected)
                    return -3;
            }
            return -1;
        };
        qint64 lostAfter = silenceUntilLost();
        QVERIFY2(lostAfter > 0, qPrintable(QString::number(lostAfter)));
        // One unanswered ping is not yet a lost connection.
        QVERIFY(lostAfter > 8000);
        QCOMPARE(seen.count(RoomEvent::Type::Reconnecting), 1);

        // A new connection resumes the session (the server still answers it).
        QTRY_COMPARE_WITH_TIMEOUT(m_aliceRoom->connectionState(), RoomConnectionState::Connected,
                                  10000);
        QCOMPARE(seen.count(RoomEvent::Type::Reconnected), 1);
        QVERIFY(!seen.contains(RoomEvent::Type::Disconnected));
        QCOMPARE(aliceId(), identity);
        QCOMPARE(m_aliceRoom->localParticipant()->audioTrackPublications().size(), 1);
        wait(m_aliceRoom->localParticipant()->setMetadata(QStringLiteral("{\"back\":1}")));
        RemoteParticipant *alice = m_brunoRoom->remoteParticipant(identity);
        QVERIFY(alice);
        QTRY_COMPARE_WITH_TIMEOUT(alice->metadata(), QStringLiteral("{\"back\":1}"), 5000);
        QVERIFY(!brunoSaw.contains(RoomEvent::Type::ParticipantDisconnected));

        // The new connection is watched as the first was.
        lostAfter = silenceUntilLost();
        QVERIFY2(lostAfter > 8000, qPrintable(QString::number(lostAfter)));
        QTRY_COMPARE_WITH_TIMEOUT(m_aliceRoom->connectionState(), RoomConnectionState::Connected,
                                  10000);
        QCOMPARE(seen.count(RoomEvent::Type::Reconnecting), 2);
        QCOMPARE(seen.count(RoomEvent::Type::Reconnected), 2);
        QVERIFY(!brunoSaw.contains(RoomEvent::Type::ParticipantDisconnected));
    }

    // A request whose answer never comes fails at its limit (the signal
    // time-out) with the word "timeout"; the room stays connected, except
    // for a leave, which ends it all the same.
    void unansweredRequestsFailAtTheirLimit_data()
    {
        QTest::addColumn<QString>("op");
        QTest::newRow("metadata") << "setMetadata";
        QTest::newRow("attributes") << "setAttributes";
        QTest::newRow("transport state") << "transportState";
        QTest::newRow("leave") << "leave";
    }
    void unansweredRequestsFailAtTheirLimit()
    {
        QFETCH(QString, op);
        joinBoth();
        if (QTest::currentTestFailed())
            return;
        m_aliceRoom->setSignalTimeoutMs(500);
        control(QStringLiteral("fault"), Json{{"identity", aliceId().toStdString()},
                                              {"op", op.toStdString()},
                                              {"mode", "hang"},
                                              {"times", 1}});
        LocalParticipant *me = m_aliceRoom->localParticipant();
        const std::map<QString, std::function<QCoro::Task<>()>> calls{
            {QStringLiteral("setMetadata"), [me] { return me->setMetadata(QStringLiteral("{}")); }},
            {QStringLiteral("setAttributes"),
             [me] {
                 return me->setAttributes({{QStringLiteral("zel.captions"), QStringLiteral("1")}});
             }},
            {QStringLiteral("transportState"),
             [this]() -> QCoro::Task<> {
                 co_await m_aliceRoom->transportState(RoomTransport::Subscriber);
             }},
            {QStringLiteral("leave"), [this] { return m_aliceRoom->disconnect(); }}};
        QString code;
        RoomErrorKind kind = RoomErrorKind::Other;
        try {
            // A bound of the test's own: without a limit the request waits for ever.
            wait(awaitAtMost(Clock::system(), calls.at(op)(), 8000));
        } catch (const RoomError &e) {
            code = e.code();
            kind = e.kind();
        } catch (const AwaitTimeout &) {
            QFAIL("the request had no limit");
        }
        QCOMPARE(code, QStringLiteral("timeout"));
        QCOMPARE(kind, RoomErrorKind::SignalTimeout);
        if (op == QLatin1String("leave")) {
            QCOMPARE(m_aliceRoom->connectionState(), RoomConnectionState::Disconnected);
            return;
        }
        // The connection itself is fine: the next request is answered.
        QCOMPARE(m_aliceRoom->connectionState(), RoomConnectionState::Connected);
        wait(me->setMetadata(QStringLiteral("{\"after\":1}")));
        QTRY_COMPARE_WITH_TIMEOUT(m_brunoRoom->remoteParticipant(aliceId())->metadata(),
                                  QStringLiteral("{\"after\":1}"), 5000);
    }

    // Bruno changes something while Alice's connection is away; when her
    // session resumes, the change reaches her as the event that would have
    // told her of it, between her reconnecting and her reconnected.
    void changesDuringTheDropArriveAsEvents_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("event");
        QTest::newRow("hand raised") << "raise" << int(RoomEvent::Type::ParticipantMetadataUpdated);
        QTest::newRow("hand lowered")
            << "lower" << int(RoomEvent::Type::ParticipantMetadataUpdated);
        QTest::newRow("microphone muted") << "mute" << int(RoomEvent::Type::TrackMuted);
        QTest::newRow("microphone unmuted") << "unmute" << int(RoomEvent::Type::TrackUnmuted);
        QTest::newRow("camera published") << "camera" << int(RoomEvent::Type::TrackPublished);
        QTest::newRow("screen share stopped")
            << "unshare" << int(RoomEvent::Type::TrackUnpublished);
        QTest::newRow("attribute set")
            << "attribute" << int(RoomEvent::Type::ParticipantAttributesChanged);
    }
    void changesDuringTheDropArriveAsEvents()
    {
        QFETCH(QString, change);
        QFETCH(int, event);
        joinBoth({}, {true, false, false});
        if (QTest::currentTestFailed())
            return;
        const QString raised = QStringLiteral(
            R"({"reactions":{"raisedHand":true,"globalReactions":[],"targetedReactions":[]}})");
        const QString lowered = QStringLiteral(
            R"({"reactions":{"raisedHand":false,"globalReactions":[],"targetedReactions":[]}})");
        LocalParticipant *bruno = m_brunoRoom->localParticipant();
        RemoteParticipant *seenBruno = m_aliceRoom->remoteParticipant(brunoId());
        QVERIFY(seenBruno);
        // What Alice sees before the drop.
        if (change == QLatin1String("lower"))
            wait(bruno->setMetadata(raised));
        if (change == QLatin1String("unmute"))
            wait(bruno->setMicrophoneEnabled(false));
        if (change == QLatin1String("unshare"))
            wait(bruno->publishScreenShare(QStringLiteral("screen:0")));
        QTRY_VERIFY_WITH_TIMEOUT(
            seenBruno->metadata() == bruno->metadata() &&
                seenBruno->isMicrophoneEnabled() == bruno->isMicrophoneEnabled() &&
                seenBruno->isScreenShareEnabled() == bruno->isScreenShareEnabled(),
            5000);

        QList<RoomEvent> seen;
        auto listener = m_aliceRoom->createListener();
        connect(listener.get(), &RoomEventsListener::event, this,
                [&seen](const RoomEvent &e) { seen << e; });
        // Her first resume hangs, so the room stays away while Bruno acts.
        m_aliceRoom->setSignalTimeoutMs(3000);
        control(QStringLiteral("fault"), Json{{"identity", aliceId().toStdString()},
                                              {"op", "resume"},
                                              {"mode", "hang"},
                                              {"times", 1}});
        QCOMPARE(
            control(QStringLiteral("drop"), Json{{"identity", aliceId().toStdString()}})["dropped"],
            Json(1));
        QTRY_COMPARE_WITH_TIMEOUT(m_aliceRoom->connectionState(), RoomConnectionState::Reconnecting,
                                  5000);
        if (change == QLatin1String("raise"))
            wait(bruno->setMetadata(raised));
        else if (change == QLatin1String("lower"))
            wait(bruno->setMetadata(lowered));
        else if (change == QLatin1String("mute"))
            wait(bruno->setMicrophoneEnabled(false));
        else if (change == QLatin1String("unmute"))
            wait(bruno->setMicrophoneEnabled(true));
        else if (change == QLatin1String("camera"))
            wait(bruno->setCameraEnabled(true));
        else if (change == QLatin1String("unshare"))
            wait(bruno->setScreenShareEnabled(false));
        else if (change == QLatin1String("attribute"))
            wait(bruno->setAttributes({{QStringLiteral("zel.captions"), QStringLiteral("1")}}));
        // Nothing reached her while she was away.
        QCOMPARE(m_aliceRoom->connectionState(), RoomConnectionState::Reconnecting);

        QTRY_COMPARE_WITH_TIMEOUT(m_aliceRoom->connectionState(), RoomConnectionState::Connected,
                                  15000);
        const auto indexOf = [&seen](RoomEvent::Type type, const QString &identity = {}) {
            for (qsizetype i = 0; i < seen.size(); ++i)
                if (seen[i].type == type && (identity.isEmpty() || seen[i].identity == identity))
                    return i;
            return qsizetype(-1);
        };
        const qsizetype reconnecting = indexOf(RoomEvent::Type::Reconnecting);
        const qsizetype told = indexOf(RoomEvent::Type(event), brunoId());
        const qsizetype reconnected = indexOf(RoomEvent::Type::Reconnected);
        QVERIFY(reconnecting >= 0 && reconnected > reconnecting);
        QVERIFY2(told > reconnecting && told < reconnected, "the change was not told");
        const RoomEvent &e = seen[told];
        seenBruno = m_aliceRoom->remoteParticipant(brunoId());
        QVERIFY(seenBruno);
        if (change == QLatin1String("raise") || change == QLatin1String("lower")) {
            QCOMPARE(e.metadata, change == QLatin1String("raise") ? raised : lowered);
            QCOMPARE(seenBruno->metadata(), e.metadata);
        } else if (change == QLatin1String("mute") || change == QLatin1String("unmute")) {
            QCOMPARE(e.source, TrackSource::Microphone);
            QCOMPARE(seenBruno->isMicrophoneEnabled(), change == QLatin1String("unmute"));
        } else if (change == QLatin1String("camera")) {
            QCOMPARE(e.source, TrackSource::Camera);
            QVERIFY(seenBruno->isCameraEnabled());
        } else if (change == QLatin1String("unshare")) {
            QCOMPARE(e.source, TrackSource::ScreenShare);
            QVERIFY(!seenBruno->isScreenShareEnabled());
        } else {
            QCOMPARE(e.attributes,
                     RoomAttributes({{QStringLiteral("zel.captions"), QStringLiteral("1")}}));
            QCOMPARE(seenBruno->attributes().value(QStringLiteral("zel.captions")),
                     QStringLiteral("1"));
        }
        // Told once.
        QCOMPARE(std::count_if(seen.begin(), seen.end(),
                               [&](const RoomEvent &x) {
                                   return x.type == RoomEvent::Type(event) &&
                                          x.identity == brunoId();
                               }),
                 1);
    }

    // Alice's first room goes without a leave and her session waits on the
    // server; she joins again under the same identity with her microphone
    // and camera. Bruno sees her earlier session leave and the new one come,
    // with its own tracks only.
    void rejoinReplacesTheEarlierSession_data()
    {
        QTest::addColumn<bool>("roomGone");
        QTest::newRow("room closed without leave") << true;
        QTest::newRow("connection lost") << false;
    }
    void rejoinReplacesTheEarlierSession()
    {
        QFETCH(bool, roomGone);
        joinBoth({true, false, false});
        if (QTest::currentTestFailed())
            return;
        const QString identity = aliceId();
        const QStringList before = sidsOf(m_brunoRoom->remoteParticipant(identity));
        QCOMPARE(before.size(), 1);
        // A third participant reads what the server tells everyone.
        const QString carlaToken = QString::fromStdString(
            control(QStringLiteral("token"), Json{{"identity", "3#carla"}, {"userId", 3}})["token"]
                .get<std::string>());
        BareParticipant carla(url(), m_fixture->tls());
        QVERIFY(carla.joined(carlaToken));
        QTRY_COMPARE_WITH_TIMEOUT(m_brunoRoom->remoteParticipants().size(), 2, 5000);
        QList<RoomEvent> seen;
        auto listener = m_brunoRoom->createListener();
        connect(listener.get(), &RoomEventsListener::event, this,
                [&seen](const RoomEvent &e) { seen << e; });
        if (roomGone) {
            wait(m_aliceRoom->dispose());
        } else {
            // Her first room's first resume hangs; the next one comes after
            // the new session holds the identity, or the new join ends it.
            m_aliceRoom->setSignalTimeoutMs(1000);
            control(QStringLiteral("fault"), Json{{"identity", identity.toStdString()},
                                                  {"op", "resume"},
                                                  {"mode", "hang"},
                                                  {"times", 1}});
            control(QStringLiteral("drop"), Json{{"identity", identity.toStdString()}});
            QTRY_COMPARE_WITH_TIMEOUT(m_aliceRoom->connectionState(),
                                      RoomConnectionState::Reconnecting, 5000);
        }
        // The server holds her session for its resume window.
        const Json state = control(QStringLiteral("state"), Json::object());
        QCOMPARE(state["participants"].size(), 3u);

        m_aliceAgain = makeRoom();
        wait(m_aliceAgain->connect(url(), token(*m_alice), {true, true, false}));
        QCOMPARE(m_aliceAgain->localParticipant()->identity(), identity);
        const QStringList now = sidsOf(m_aliceAgain->localParticipant());
        QCOMPARE(now.size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(sidsOf(m_brunoRoom->remoteParticipant(identity)), now, 5000);
        RemoteParticipant *alice = m_brunoRoom->remoteParticipant(identity);
        QVERIFY(alice->isMicrophoneEnabled() && alice->isCameraEnabled());
        QCOMPARE(m_brunoRoom->remoteParticipants().size(), 2);
        // Left, then joined again, in that order.
        qsizetype left = -1;
        qsizetype joined = -1;
        for (qsizetype i = 0; i < seen.size(); ++i) {
            if (seen[i].identity != identity)
                continue;
            if (seen[i].type == RoomEvent::Type::ParticipantDisconnected && left < 0)
                left = i;
            if (seen[i].type == RoomEvent::Type::ParticipantConnected && joined < 0)
                joined = i;
        }
        QVERIFY(left >= 0);
        QVERIFY(joined > left);
        QCOMPARE(control(QStringLiteral("state"), Json::object())["participants"].size(), 3u);
        // The server said so: the earlier session left, replaced, before the
        // new one joined.
        QTRY_VERIFY_WITH_TIMEOUT(!carla.event("participantJoined").is_null(), 5000);
        qsizetype leftFrame = -1;
        qsizetype joinedFrame = -1;
        for (qsizetype i = 0; i < carla.frames.size(); ++i) {
            const Json &f = carla.frames[i];
            if (f.value("event", Json()) == Json("participantLeft") &&
                f.value("identity", Json()) == Json(identity.toStdString()) && leftFrame < 0) {
                QCOMPARE(f["reason"], Json("duplicateIdentity"));
                leftFrame = i;
            }
            if (f.value("event", Json()) == Json("participantJoined") &&
                f["participant"].value("identity", Json()) == Json(identity.toStdString()))
                joinedFrame = i;
        }
        QVERIFY(leftFrame >= 0);
        QVERIFY(joinedFrame > leftFrame);
        if (!roomGone) {
            // The earlier room learns it is over instead of resuming.
            QTRY_COMPARE_WITH_TIMEOUT(m_aliceRoom->connectionState(),
                                      RoomConnectionState::Disconnected, 15000);
            QCOMPARE(sidsOf(m_brunoRoom->remoteParticipant(identity)), now);
        }
    }

    // A join event under an identity the room already has replaces that
    // participant, whatever came before it; one under the room's own
    // identity changes nothing.
    void joinEventOfAKnownIdentity_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("a participant the room has") << "alice" << true;
        QTest::newRow("a participant new to the room") << "carla" << false;
        QTest::newRow("the room's own identity") << "self" << false;
    }
    void joinEventOfAKnownIdentity()
    {
        QFETCH(QString, who);
        QFETCH(bool, replaced);
        m_aliceRoom = makeRoom();
        auto fed = makeRoom<FedRoom>();
        FedRoom *bruno = fed.get();
        wait(m_aliceRoom->connect(url(), token(*m_alice), {true, false, false}));
        wait(bruno->connect(url(), token(*m_bruno), {}));
        m_brunoRoom = std::move(fed);
        const QString identity = who == QLatin1String("alice")  ? aliceId()
                                 : who == QLatin1String("self") ? brunoId()
                                                                : QStringLiteral("3#carla");
        const QStringList aliceBefore = sidsOf(bruno->remoteParticipant(aliceId()));
        QCOMPARE(aliceBefore.size(), 1);
        QList<RoomEvent> seen;
        auto listener = bruno->createListener();
        connect(listener.get(), &RoomEventsListener::event, this,
                [&seen](const RoomEvent &e) { seen << e; });
        const Json joinEvent{
            {"type", "event"},
            {"event", "participantJoined"},
            {"participant",
             {{"identity", identity.toStdString()},
              {"name", "Again"},
              {"tracks", {{{"sid", "TR_again"}, {"source", "camera"}, {"kind", "video"}}}}}}};
        bruno->onText(QString::fromStdString(joinEvent.dump()));

        QList<RoomEvent::Type> types;
        for (const RoomEvent &e : std::as_const(seen))
            if (e.identity == identity)
                types << e.type;
        if (who == QLatin1String("self")) {
            QVERIFY(types.isEmpty());
            QCOMPARE(bruno->remoteParticipants().size(), 1);
            QVERIFY(bruno->localParticipant()->trackPublications().isEmpty());
            return;
        }
        QList<RoomEvent::Type> expected{RoomEvent::Type::ParticipantConnected,
                                        RoomEvent::Type::TrackPublished,
                                        RoomEvent::Type::TrackSubscribed};
        if (replaced)
            expected.prepend(RoomEvent::Type::ParticipantDisconnected);
        QCOMPARE(types, expected);
        QCOMPARE(sidsOf(bruno->remoteParticipant(identity)), QStringList{"TR_again"});
        QCOMPARE(bruno->remoteParticipant(identity)->name(), QStringLiteral("Again"));
        QCOMPARE(bruno->remoteParticipants().size(), replaced ? 1 : 2);
        if (!replaced)
            QCOMPARE(sidsOf(bruno->remoteParticipant(aliceId())), aliceBefore);
    }

    // Alice calls Bruno, who answers on a bare socket. Another answer with
    // that request id (or with one never given) is refused and her call
    // keeps waiting; Bruno's own answer is the one she gets.
    void onlyTheCalledParticipantAnswers_data()
    {
        QTest::addColumn<QString>("answerer");
        QTest::addColumn<bool>("sameId");
        QTest::newRow("another participant, the call's id") << "carla" << true;
        QTest::newRow("another participant, an id never given") << "carla" << false;
        QTest::newRow("the called one, an id never given") << "bruno" << false;
    }
    void onlyTheCalledParticipantAnswers()
    {
        QFETCH(QString, answerer);
        QFETCH(bool, sameId);
        m_aliceRoom = makeRoom();
        wait(m_aliceRoom->connect(url(), token(*m_alice), {}));
        BareParticipant bruno(url(), m_fixture->tls());
        QVERIFY(bruno.joined(token(*m_bruno)));
        const QString carlaToken = QString::fromStdString(
            control(QStringLiteral("token"), Json{{"identity", "3#carla"}, {"userId", 3}})["token"]
                .get<std::string>());
        BareParticipant carla(url(), m_fixture->tls());
        QVERIFY(carla.joined(carlaToken));
        QTRY_COMPARE_WITH_TIMEOUT(m_aliceRoom->remoteParticipants().size(), 2, 5000);
        const QString brunoIdentity = m_aliceRoom->remoteParticipants().at(0)->identity();

        bool done = false;
        QString answer;
        QString failure;
        auto call = [&]() -> QCoro::Task<> {
            try {
                answer = co_await m_aliceRoom->localParticipant()->performRpc(
                    brunoIdentity, QStringLiteral("hello"), QStringLiteral("hi"), 15000);
            } catch (const RoomRpcError &e) {
                failure = e.code();
            }
            done = true;
        };
        auto running = call();
        // Whichever way the test ends, the call ends before what it writes to.
        struct EndCall
        {
            DevRoom *room;
            ~EndCall() { wait(room->dispose()); }
        } endCall{m_aliceRoom.get()};
        const Json request = bruno.event("rpcRequest");
        QVERIFY(request.is_object());
        QCOMPARE(request["method"], Json("hello"));
        const std::string requestId = request["requestId"].get<std::string>();

        BareParticipant &other = answerer == QLatin1String("carla") ? carla : bruno;
        const Json forged = other.answer(other.send(
            "rpcResponse", Json{{"requestId", sameId ? requestId : std::string("RPC_999")},
                                {"payload", "forged"}}));
        QCOMPARE(forged["ok"], Json(false));
        QCOMPARE(forged["error"]["code"], Json("unknownRpc"));
        QTest::qWait(100);
        QVERIFY2(!done, qPrintable(answer + failure));

        const Json real = bruno.answer(
            bruno.send("rpcResponse", Json{{"requestId", requestId}, {"payload", "real"}}));
        QCOMPARE(real["ok"], Json(true));
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QCOMPARE(failure, QString());
        QCOMPARE(answer, QStringLiteral("real"));
        // Answered once: the same answer again is refused.
        const Json again = bruno.answer(
            bruno.send("rpcResponse", Json{{"requestId", requestId}, {"payload", "again"}}));
        QCOMPARE(again["error"]["code"], Json("unknownRpc"));
    }
};

QTEST_GUILESS_MAIN(TstDevRoomSessions)
#include "tst_dev_room_sessions.moc"
