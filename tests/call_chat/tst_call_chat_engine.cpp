// The call engine's chat feed over scripted rooms: made for a call with an
// actor and none without, the actor's notifications kept quiet while it runs,
// comments of the realtime stream landing in the call's transcript, and the
// feed disposed when the call ends (left or by itself) or the next one starts.
#include "call_kit_rig.h"

#include "core/callkit/chat/call_chat_feed.h"
#include "core/push/push.h"
#include "models/session_user.h"

#include <QTest>

using namespace zel;
using namespace zeltest;

namespace {

void pushComment(const QString &actorId, const QString &id, qint64 userId, const QString &text)
{
    EventMsg event;
    event.type = EventMsgType::createReaction;
    event.payload = Json{{"model",
                          {{"id", id.toStdString()},
                           {"description", text.toStdString()},
                           {"rootActorId", actorId.toStdString()},
                           {"createdAt", 1767300000},
                           {"user", {{"id", userId}, {"saId", 40}, {"nick", "Chiara Rossi"}}},
                           {"data", {{"type", "comment"}}}}}};
    eventsController().add(event);
}

ZelUser user(qint64 id)
{
    ZelUser u;
    u.id = id;
    u.nick = QStringLiteral("Me");
    return u;
}

} // namespace

class TstCallChatEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { SessionUser::setCurrent(user(7)); }
    void cleanup() { SessionUser::setCurrent(std::nullopt); }

    void feedOfACallWithAnActor()
    {
        CallKitRig rig;
        QVERIFY(!rig.kit->chatFeed());
        QVERIFY(rig.startMeeting());
        const std::shared_ptr<CallChatFeed> feed = rig.kit->chatFeed();
        QVERIFY(feed);
        QCOMPARE(feed->actorId(), QStringLiteral("actor-1"));
        QVERIFY(Push::instance().isIgnored(QStringLiteral("actor-1")));

        // Another's comment: one transcript line, a toast and an unread one;
        // mine: a transcript line only.
        pushComment(QStringLiteral("actor-1"), QStringLiteral("c1"), 12,
                    QStringLiteral("[b]Hi[/b] all"));
        pushComment(QStringLiteral("actor-1"), QStringLiteral("c2"), 7, QStringLiteral("mine"));
        pushComment(QStringLiteral("actor-2"), QStringLiteral("c3"), 12, QStringLiteral("else"));
        QTRY_COMPARE(rig.kit->transcriptSession()->store().size(), 2);
        TranscriptEntry line;
        for (const TranscriptEntry &entry : rig.kit->transcriptSession()->store().entries())
            if (entry.userId == 12)
                line = entry;
        QVERIFY(line.isComment);
        QCOMPARE(line.text, QStringLiteral("Hi all"));
        QCOMPARE(line.speaker, QStringLiteral("Chiara Rossi"));
        QCOMPARE(line.userId, 12);
        QCOMPARE(line.saId, 40);
        QCOMPARE(line.time, QDateTime::fromSecsSinceEpoch(1767300000));
        QCOMPARE(feed->unread(), 1);
        QCOMPARE(feed->toasts().size(), 1);

        // The end disposes it: notifications come back, a screen's copy is inert.
        Outcome ended;
        auto t = track(rig.kit->endCall(), &ended);
        QTRY_VERIFY(ended.done);
        QVERIFY(!rig.kit->chatFeed());
        QVERIFY(feed->disposed());
        QVERIFY(!Push::instance().isIgnored(QStringLiteral("actor-1")));
        pushComment(QStringLiteral("actor-1"), QStringLiteral("c4"), 12, QStringLiteral("late"));
        QCoreApplication::processEvents();
        QCOMPARE(feed->unread(), 1);
    }

    // A call that ends by itself (the server ends it, its resume is refused
    // or runs out of time) lets its feed go as a left call does.
    void callEndedByItselfDisposesTheFeed_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::newRow("server disconnect") << QStringLiteral("serverShutdown");
        QTest::newRow("resume refused") << QStringLiteral("resumeRefused");
        QTest::newRow("resume timed out") << QStringLiteral("resumeTimeout");
    }

    void callEndedByItselfDisposesTheFeed()
    {
        QFETCH(QString, reason);
        CallKitRig rig;
        QVERIFY(rig.startMeeting());
        const std::shared_ptr<CallChatFeed> feed = rig.kit->chatFeed();
        QVERIFY(feed);
        QVERIFY(Push::instance().isIgnored(QStringLiteral("actor-1")));
        rig.room()->endFromServer(reason);
        QTRY_VERIFY(!rig.kit->IsActiveCall());
        QVERIFY(!rig.kit->chatFeed());
        QVERIFY(feed->disposed());
        QVERIFY(!Push::instance().isIgnored(QStringLiteral("actor-1")));
        // Leaving the ended call afterwards lifts nothing twice: the chat's
        // own screen, open now, keeps its quiet.
        Push::instance().addActorToIgnore(QStringLiteral("actor-1"));
        Outcome ended;
        auto t = track(rig.kit->endCall(), &ended);
        QTRY_VERIFY(ended.done);
        QVERIFY(Push::instance().isIgnored(QStringLiteral("actor-1")));
        Push::instance().removeActorFromIgnore(QStringLiteral("actor-1"));
        QVERIFY(!Push::instance().isIgnored(QStringLiteral("actor-1")));
    }

    void noFeedWithoutActor()
    {
        CallKitRig rig;
        CallOptions options = CallKitRig::chatMeeting();
        options.actorId.clear();
        QVERIFY(rig.startMeeting(options));
        QVERIFY(!rig.kit->chatFeed());
    }

    // The next call's start disposes the previous feed and makes its own.
    void nextCallReplacesTheFeed()
    {
        CallKitRig rig;
        QVERIFY(rig.startMeeting());
        const std::shared_ptr<CallChatFeed> first = rig.kit->chatFeed();
        CallOptions next = CallKitRig::chatMeeting();
        next.actorId = QStringLiteral("actor-9");
        QVERIFY(rig.startMeeting(next));
        QVERIFY(first->disposed());
        QVERIFY(!Push::instance().isIgnored(QStringLiteral("actor-1")));
        QVERIFY(rig.kit->chatFeed() && rig.kit->chatFeed() != first);
        QCOMPARE(rig.kit->chatFeed()->actorId(), QStringLiteral("actor-9"));
        QVERIFY(Push::instance().isIgnored(QStringLiteral("actor-9")));
        rig.kit.reset();
        QVERIFY(!Push::instance().isIgnored(QStringLiteral("actor-9")));
    }
};

QTEST_GUILESS_MAIN(TstCallChatEngine)
#include "tst_call_chat_engine.moc"
