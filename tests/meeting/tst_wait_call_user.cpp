// The outgoing-call wait over a scripted room: who stops the ringing, what is
// ignored, the 55 s limit on a manual clock, removal while ringing, and a wait
// made again with the peer already in the room.
#include "fake_room.h"

#include "api/ws/event_stream.h"
#include "models/event_msg.h"
#include "screens/meeting/wait_call_user.h"
#include "utils/app_toast.h"

#include <QLabel>
#include <QTest>

using namespace zel;

namespace {

constexpr qint64 kPeer = 42;
constexpr qint64 kPeerSa = 4242;

CallOptions oneToOne()
{
    CallOptions options;
    options.actorId = QStringLiteral("p2p-chat");
    options.workspaceId = QStringLiteral("ws1");
    options.title = QStringLiteral("Chiara");
    options.peerUserId = kPeer;
    options.peerSaId = kPeerSa;
    return options;
}

RoomAttributes userIdOf(qint64 id)
{
    RoomAttributes attributes;
    attributes.insert(QStringLiteral("userId"), QString::number(id));
    return attributes;
}

EventMsg reject(const Json &model, const Json &user)
{
    EventMsg event;
    event.type = EventMsgType::sipReject;
    event.payload = Json::object();
    if (!model.is_null())
        event.payload["model"] = model;
    if (!user.is_null())
        event.payload["user"] = user;
    return event;
}

} // namespace

class TestWaitCallUser : public QObject
{
    Q_OBJECT
    ManualClock m_clock;
    std::unique_ptr<FakeRoom> m_room;
    QStringList m_toasts;
    QList<std::tuple<QString, QString, qint64>> m_placed;

    WaitCallUser *make(CallOptions options = oneToOne(), QWidget *parent = nullptr)
    {
        return new WaitCallUser(
            std::move(options), m_room.get(), m_clock,
            [this](QString acc, QString actor, qint64 to) -> QCoro::Task<> {
                m_placed.append({acc, actor, to});
                co_return;
            },
            parent);
    }

private Q_SLOTS:
    void initTestCase()
    {
        AppToast::setPresenter([this](QWidget *, const QString &text) { m_toasts << text; });
    }

    void init()
    {
        m_toasts.clear();
        m_placed.clear();
        m_room = std::make_unique<FakeRoom>();
        m_room->setLocalIdentity(QStringLiteral("1#a"));
    }
    void cleanup() { m_room.reset(); }

    // Without a peer's service account nothing happens at all.
    void withoutPeerNothingHappens()
    {
        const int listeners = eventsController().listenerCount();
        CallOptions options = oneToOne();
        options.peerSaId.reset();
        std::unique_ptr<WaitCallUser> wait(make(options));
        QVERIFY(!wait->ringing());
        QVERIFY(!wait->card());
        QVERIFY(m_placed.isEmpty());
        QCOMPARE(eventsController().listenerCount(), listeners);
        QCOMPARE(m_clock.pendingTimers(), 0);
    }

    // Ringing: the call is placed once, under the wait's own name; the card
    // shows the texts and the title.
    void ringsAndPlacesTheCall()
    {
        QWidget host;
        WaitCallUser *wait = make(oneToOne(), &host);
        host.resize(420, 120);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(wait->ringing());
        QVERIFY(wait->isVisible());
        QVERIFY(wait->card() && wait->card()->isVisible());
        QCOMPARE(m_placed.size(), 1);
        QCOMPARE(m_placed[0],
                 std::make_tuple(QStringLiteral("ws1"), QStringLiteral("p2p-chat"), kPeer));
        QCOMPARE(wait->card()->title(), QStringLiteral("Chiara"));
        QCOMPARE(wait->card()->accessibleName(), QStringLiteral("Outgoing call, calling"));
        QStringList texts;
        for (QLabel *label : wait->card()->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(QStringLiteral("Outgoing call")), qPrintable(texts.join('|')));
        QVERIFY(texts.contains(QStringLiteral("Calling…")));
    }

    // Another participant does not stop the ringing; the peer does.
    void peerJoiningHidesTheCard()
    {
        std::unique_ptr<WaitCallUser> wait(make());
        m_room->addRemote(QStringLiteral("7#x"), ParticipantKind::Standard, userIdOf(7));
        QVERIFY(wait->ringing());
        m_room->addRemote(QStringLiteral("42#c"), ParticipantKind::Standard, userIdOf(kPeer));
        QVERIFY(!wait->ringing());
        QVERIFY(!wait->card());
        QVERIFY(m_toasts.isEmpty());
    }

    void rejection_data()
    {
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<bool>("stops");
        const auto row = [](const char *name, const char *model, const char *user, bool stops) {
            QTest::addRow("%s", name) << QByteArray(model) << QByteArray(user) << stops;
        };
        row("match", R"({"id":"p2p-chat"})", R"({"id":42})", true);
        row("match, id as text", R"({"id":"p2p-chat"})", R"({"id":"42"})", true);
        row("other actor", R"({"id":"other"})", R"({"id":42})", false);
        row("other user", R"({"id":"p2p-chat"})", R"({"id":7})", false);
        row("no model", "null", R"({"id":42})", false);
        row("no user", R"({"id":"p2p-chat"})", "null", false);
        row("model not an object", R"("p2p-chat")", R"({"id":42})", false);
    }
    void rejection()
    {
        QFETCH(QByteArray, model);
        QFETCH(QByteArray, user);
        QFETCH(bool, stops);
        std::unique_ptr<WaitCallUser> wait(make());
        eventsController().add(
            reject(Json::parse(model.toStdString()), Json::parse(user.toStdString())));
        // The stream delivers on the next turn of the event loop.
        QCoreApplication::processEvents();
        QCOMPARE(wait->ringing(), !stops);
        QCOMPARE(m_toasts, stops ? QStringList{QStringLiteral("User busy!")} : QStringList());
        if (stops) {
            // Every matching event toasts, also after the ringing stopped.
            eventsController().add(
                reject(Json::parse(model.toStdString()), Json::parse(user.toStdString())));
            QCoreApplication::processEvents();
            QCOMPARE(m_toasts.size(), 2);
        }
    }

    // After 55 s the card goes; the room is untouched.
    void ringingEndsAfter55Seconds()
    {
        std::unique_ptr<WaitCallUser> wait(make());
        m_clock.advance(WaitCallUser::kRingMs - 1);
        QVERIFY(wait->ringing());
        m_clock.advance(1);
        QVERIFY(!wait->ringing());
        QVERIFY(!wait->card());
        QVERIFY(!m_room->calls().contains(QStringLiteral("disconnect")));
        // The peer joining later changes nothing.
        m_room->addRemote(QStringLiteral("42#c"), ParticipantKind::Standard, userIdOf(kPeer));
        QVERIFY(!wait->ringing());
    }

    // Removed while ringing: it stops listening and its delay does nothing.
    void removalWhileRinging()
    {
        const int listeners = eventsController().listenerCount();
        WaitCallUser *wait = make();
        QCOMPARE(eventsController().listenerCount(), listeners + 1);
        delete wait;
        QCOMPARE(eventsController().listenerCount(), listeners);
        m_clock.advance(WaitCallUser::kRingMs);
        m_room->addRemote(QStringLiteral("42#c"), ParticipantKind::Standard, userIdOf(kPeer));
        eventsController().add(reject(Json{{"id", "p2p-chat"}}, Json{{"id", kPeer}}));
        QCoreApplication::processEvents();
        QVERIFY(m_toasts.isEmpty());
    }

    // A wait made again (after a reconnection) with the peer in the room
    // neither calls again nor rings.
    void peerAlreadyPresent()
    {
        m_room->addRemote(QStringLiteral("42#c"), ParticipantKind::Standard, userIdOf(kPeer));
        std::unique_ptr<WaitCallUser> wait(make());
        QVERIFY(!wait->ringing());
        QVERIFY(!wait->card());
        QVERIFY(m_placed.isEmpty());
        QCOMPARE(m_clock.pendingTimers(), 0);
    }
};

QTEST_MAIN(TestWaitCallUser)
#include "tst_wait_call_user.moc"
