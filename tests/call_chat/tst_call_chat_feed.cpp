// The call chat feed on a manual clock and a stream of its own: which
// comments it takes from the realtime stream, what reaches the transcript
// hook, the unread count, the toasts and their expiry, mute, the chat being
// open, the notification suppression and the disposal.
#include "fake_analytics_client.h"

#include "core/analytics/zel_analytics.h"
#include "core/callkit/chat/call_chat_feed.h"
#include "models/zel_reaction.h"

#include <QSignalSpy>
#include <QTest>

using namespace zel;

namespace {

// The actor that every Rig's feed belongs to and the default root of the models below, so a test
// has to name another root to get a foreign comment.
const QString kActor = QStringLiteral("call-actor");
// The signed-in user of a Rig unless a case changes it; the mention texts spell the same number
// out as [user=7].
constexpr qint64 kMe = 7;

// Builds the JSON of one reaction in the shape the realtime stream carries. The defaults give a
// plain comment of the call's actor, and a case changes just the part it is about. The saId is 500
// plus the user id, so user 2 has 502 and a mix-up of the two fields would show.
Json model(const QString &id, qint64 userId, const QString &text, int attachments = 0,
           const QString &root = kActor, const std::string &type = "comment")
{
    Json m{{"id", id.toStdString()},
           {"description", text.toStdString()},
           {"rootActorId", root.toStdString()},
           {"createdAt", 1767300000},
           {"user",
            {{"id", userId}, {"saId", 500 + userId}, {"nick", "User " + std::to_string(userId)}}},
           {"data", {{"type", type}}}};
    // The array is present even with no attachments, so a count of zero is an empty list and not a
    // missing key.
    Json files = Json::array();
    for (int i = 0; i < attachments; ++i)
        files.push_back(Json{{"id", 100 + i}, {"title", "f" + std::to_string(i)}});
    m["attachments"] = files;
    return m;
}

// The parsed form, for handing to add() directly. That way skips the event stream and its checks
// of event type and root actor, which realtimeInput covers through push().
ZelReaction reaction(const QString &id, qint64 userId, const QString &text, int attachments = 0,
                     const std::string &type = "comment")
{
    return ZelReaction::fromJson(model(id, userId, text, attachments, kActor, type));
}

// Keeps the order, so a comparison checks which toasts are left as well as their sequence.
QStringList ids(const QList<CallComment> &comments)
{
    QStringList out;
    for (const auto &c : comments)
        out << c.id;
    return out;
}

} // namespace

// Comments reach the feed by two ways here: push() sends JSON through the event stream as a call
// would receive it, and add() takes a parsed reaction directly. Outcomes are read from the lists
// the Rig's callbacks fill, from the feed's own state, from a spy on its changed signal and from
// the recorded analytics.
class TstCallChatFeed : public QObject
{
    Q_OBJECT
    QStringList m_analytics;

    // One feed with its collaborators; the clock and the stream outlive it.
    struct Rig
    {
        ManualClock clock;
        EventsController events;
        // Read through a callback each time the feed asks, so a case can change the user after the
        // feed has been made.
        qint64 me = kMe;
        // Each call of the callbacks appends one entry, so comparing the whole list checks the id
        // and the number of calls together.
        QStringList ignored;
        QStringList unignored;
        QList<CallComment> hooked;
        // Declared last and so destroyed first: its destructor still calls back into the lists
        // above and lets go of the stream and the clock.
        std::unique_ptr<CallChatFeed> feed;

        Rig()
        {
            // The callbacks are, in order, the one that quiets an actor, the one that tells who is
            // signed in, the transcript hook and the one that lifts the quiet. They capture this,
            // so a Rig has to stay where it was constructed.
            feed = std::make_unique<CallChatFeed>(
                kActor, [this](const QString &id) { ignored << id; }, [this] { return me; },
                [this](const CallComment &c, const ZelReaction &) { hooked << c; },
                [this](const QString &id) { unignored << id; }, clock, events);
        }
        void push(const Json &m, const std::string &type = "createReaction")
        {
            EventMsg event;
            event.type = eventMsgTypeOf(QString::fromStdString(type));
            event.payload = Json{{"model", m}};
            events.add(event);
            // Lets the event loop deliver what the stream has queued, so the cases can check the
            // result as soon as push() returns.
            QCoreApplication::processEvents();
        }
    };

private Q_SLOTS:
    void initTestCase()
    {
        // The analytics object owns the fake client, which writes into m_analytics through the
        // pointer. The list is therefore only cleared between cases and outlives each Rig.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        // Blocks until the asynchronous setup is finished, so the first case already has its
        // events recorded.
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }
    void init() { m_analytics.clear(); }

    // Creation suppresses the actor's notifications once; disposal lifts it
    // once, stops listening and drops the listeners.
    void suppressionAndDisposal()
    {
        Rig rig;
        QCOMPARE(rig.ignored, QStringList{kActor});
        QVERIFY(rig.unignored.isEmpty());
        QCOMPARE(rig.events.listenerCount(), 1);
        QSignalSpy changed(rig.feed.get(), &CallChatFeed::changed);
        // Called twice on purpose: the second call must not lift the suppression again, or the
        // list below would hold the actor twice.
        rig.feed->dispose();
        rig.feed->dispose();
        QCOMPARE(rig.unignored, QStringList{kActor});
        QCOMPARE(rig.events.listenerCount(), 0);
        QVERIFY(rig.feed->disposed());
        // After disposal the calls are still allowed but have no effect: no signal, and nothing
        // reaches the transcript hook. A screen that keeps its pointer to the feed depends on
        // that.
        rig.feed->add(reaction(QStringLiteral("r1"), 2, QStringLiteral("late")));
        rig.feed->chatOpened();
        rig.feed->mute();
        QCOMPARE(changed.count(), 0);
        QVERIFY(rig.hooked.isEmpty());
        // Destroying a disposed feed does not lift the suppression again.
        rig.feed.reset();
        QCOMPARE(rig.unignored.size(), 1);
    }

    // A feed destroyed without disposal still lifts the suppression.
    void destructionDisposes()
    {
        Rig rig;
        // Runs the destructor while the Rig's lists and stream are still alive, so what it did can
        // be read afterwards.
        rig.feed.reset();
        QCOMPARE(rig.unignored, QStringList{kActor});
        QCOMPARE(rig.events.listenerCount(), 0);
    }

    // Only the first row meets all three conditions. Each of the others differs from it in a
    // single column, so a row that fails points at the one check that broke.
    void realtimeInput_data()
    {
        QTest::addColumn<QString>("eventType");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("reactionType");
        QTest::addColumn<bool>("taken");
        QTest::addRow("a comment of the call actor")
            << "createReaction" << kActor << "comment" << true;
        QTest::addRow("another actor's comment") << "createReaction"
                                                 << "other-actor"
                                                 << "comment" << false;
        QTest::addRow("an update") << "updateReaction" << kActor << "comment" << false;
        QTest::addRow("a rating") << "createReaction" << kActor << "rating" << false;
        QTest::addRow("a signature") << "createReaction" << kActor << "sign" << false;
        QTest::addRow("a view") << "createReaction" << kActor << "view" << false;
    }
    void realtimeInput()
    {
        QFETCH(QString, eventType);
        QFETCH(QString, root);
        QFETCH(QString, reactionType);
        QFETCH(bool, taken);
        Rig rig;
        rig.push(model(QStringLiteral("r1"), 2, QStringLiteral("hello"), 0, root,
                       reactionType.toStdString()),
                 eventType.toStdString());
        // A rejected event must leave all three untouched: no hook call, no unread and no toast.
        QCOMPARE(rig.hooked.size(), taken ? 1 : 0);
        QCOMPARE(rig.feed->unread(), taken ? 1 : 0);
        QCOMPARE(rig.feed->toasts().size(), taken ? 1 : 0);
    }

    // The root actor may come inside the tree information; models that are
    // not objects or do not read are ignored.
    void realtimeModelShapes()
    {
        // The readable model goes first and is taken. Five unusable ones follow, and since the
        // counts at the end are still 1, none of them was taken and none stopped the feed with an
        // error.
        Rig rig;
        Json inTree = model(QStringLiteral("r1"), 2, QStringLiteral("tree"));
        inTree.erase("rootActorId");
        inTree["treeInfo"] = Json{{"rootActorId", kActor.toStdString()}};
        rig.push(inTree);
        QCOMPARE(ids(rig.hooked), QStringList{QStringLiteral("r1")});
        rig.push(Json::array({1, 2}));
        rig.push(Json("text"));
        // The key is there but holds a number where a text is expected, which is another case than
        // a missing key.
        Json badRoot = model(QStringLiteral("r2"), 2, QStringLiteral("x"));
        badRoot["rootActorId"] = 5;
        rig.push(badRoot);
        Json badUser = model(QStringLiteral("r3"), 2, QStringLiteral("x"));
        badUser["user"] = "nobody";
        rig.push(badUser);
        Json noId = model(QStringLiteral("r4"), 2, QStringLiteral("x"));
        noId.erase("id");
        rig.push(noId);
        QCOMPARE(rig.hooked.size(), 1);
        QCOMPARE(rig.feed->unread(), 1);
    }

    // The comment as the hook and the toasts get it.
    void commentFields()
    {
        Rig rig;
        // The tags are dropped and the line break with its two blanks shrinks to one space, so the
        // preview reads "Hello there".
        Json m = model(QStringLiteral("r1"), 2, QStringLiteral("[b]Hello[/b]\n  [i]there[/i]"), 2);
        rig.push(m);
        QCOMPARE(rig.hooked.size(), 1);
        const CallComment c = rig.hooked.first();
        QCOMPARE(c.id, QStringLiteral("r1"));
        QCOMPARE(c.userId, 2);
        QCOMPARE(c.saId, 502);
        QCOMPARE(c.nick, QStringLiteral("User 2"));
        QCOMPARE(c.preview, QStringLiteral("Hello there"));
        QCOMPARE(c.attachmentCount, 2);
        QVERIFY(!c.mentionsMe);
        QCOMPARE(c.createdAt, QDateTime::fromSecsSinceEpoch(1767300000));
        // Comparing two QDateTime values looks at the moment only, so the line above would also
        // pass for a UTC time; the local time needs its own check.
        QCOMPARE(c.createdAt.timeSpec(), Qt::LocalTime);
        // The toast is compared as a whole with what the hook received, so both get the same
        // comment.
        QCOMPARE(rig.feed->toasts(), QList<CallComment>{c});
    }

    // A reaction without a creation time is dated now.
    void missingCreationTimeIsNow()
    {
        Rig rig;
        // Moves the manual clock away from its start, so a date left at the starting time would
        // not pass for the current one.
        rig.clock.advance(5000);
        Json m = model(QStringLiteral("r1"), 2, QStringLiteral("hi"));
        m.erase("createdAt");
        rig.push(m);
        QCOMPARE(rig.hooked.first().createdAt, rig.clock.now());
    }

    // Echoed twice: counted, hooked and shown once.
    void echoCountedOnce()
    {
        Rig rig;
        QSignalSpy changed(rig.feed.get(), &CallChatFeed::changed);
        // The same id arrives three times, twice by the stream and once by a direct call, so the
        // duplicates are recognised whichever way they come.
        const Json m = model(QStringLiteral("r1"), 2, QStringLiteral("hello"));
        rig.push(m);
        rig.push(m);
        rig.feed->add(ZelReaction::fromJson(m));
        QCOMPARE(rig.hooked.size(), 1);
        QCOMPARE(rig.feed->unread(), 1);
        QCOMPARE(ids(rig.feed->toasts()), QStringList{QStringLiteral("r1")});
        // The two repeats stay silent: listeners hear of the first arrival only.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_analytics.count(QStringLiteral("capture call_comment_shown mention=no")), 1);
    }

    // What counts is the text left after the markup and the blanks are removed: "[b][/b]" leaves
    // nothing and is dropped like an empty text. One attachment is enough to have an empty comment
    // taken.
    void emptyText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("attachments");
        QTest::addColumn<bool>("taken");
        QTest::addRow("empty, no file") << QString() << 0 << false;
        QTest::addRow("blanks, no file") << QStringLiteral("  \n ") << 0 << false;
        QTest::addRow("markup only, no file") << QStringLiteral("[b][/b]") << 0 << false;
        QTest::addRow("empty, one file") << QString() << 1 << true;
    }
    void emptyText()
    {
        QFETCH(QString, text);
        QFETCH(int, attachments);
        QFETCH(bool, taken);
        Rig rig;
        QSignalSpy changed(rig.feed.get(), &CallChatFeed::changed);
        rig.feed->add(reaction(QStringLiteral("r1"), 2, text, attachments));
        QCOMPARE(rig.hooked.size(), taken ? 1 : 0);
        QCOMPARE(rig.feed->unread(), taken ? 1 : 0);
        QCOMPARE(changed.count(), taken ? 1 : 0);
        if (taken) {
            QCOMPARE(rig.feed->toasts().first().preview, QString());
            QCOMPARE(rig.feed->toasts().first().attachmentCount, attachments);
        }
    }

    // Three comments of others in a row leave the last two, oldest first.
    void lastTwoToasts()
    {
        Rig rig;
        for (const char *id : {"r1", "r2", "r3"})
            rig.feed->add(reaction(QString::fromLatin1(id), 2, QStringLiteral("text")));
        // The arrival of r3 pushes r1 out. The unread count and the analytics still hold all
        // three, since each was shown in its turn.
        QCOMPARE(ids(rig.feed->toasts()), (QStringList{"r2", "r3"}));
        QCOMPARE(rig.feed->unread(), 3);
        QCOMPARE(m_analytics.count(QStringLiteral("capture call_comment_shown mention=no")), 3);
    }

    void expiry_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("lifeMs");
        QTest::addColumn<QString>("event");
        QTest::addRow("plain") << QStringLiteral("hello") << qint64(6000)
                               << QStringLiteral("capture call_comment_shown mention=no");
        QTest::addRow("mentioning me") << QStringLiteral("hi [user=7]Me[/user]") << qint64(10000)
                                       << QStringLiteral("capture call_comment_shown mention=yes");
    }
    // A toast stays 6 s, or 10 s when it mentions me.
    void expiry()
    {
        QFETCH(QString, text);
        QFETCH(qint64, lifeMs);
        QFETCH(QString, event);
        Rig rig;
        rig.feed->add(reaction(QStringLiteral("r1"), 2, text));
        QVERIFY(m_analytics.contains(event));
        // Created after the comment was added, so it counts the expiry alone.
        QSignalSpy changed(rig.feed.get(), &CallChatFeed::changed);
        // Stops one millisecond short, at 5999 or 9999, where the toast is still there; the next
        // single step reaches the limit and removes it.
        rig.clock.advance(lifeMs - 1);
        QCOMPARE(rig.feed->toasts().size(), 1);
        QCOMPARE(changed.count(), 0);
        rig.clock.advance(1);
        QVERIFY(rig.feed->toasts().isEmpty());
        QCOMPARE(changed.count(), 1);
        // Expiry leaves the unread count alone.
        QCOMPARE(rig.feed->unread(), 1);
    }

    // Dismissed early: gone at once; its later timer changes nothing.
    void earlyDismiss()
    {
        // Two toasts with staggered ends: r1 comes at 0 and is due at 6000, r2 comes at 3000 and
        // is due at 9000. r1 is dismissed at 3000, so the step to 6000 must pass without a signal
        // and the step to 9000 must take r2.
        Rig rig;
        rig.feed->add(reaction(QStringLiteral("r1"), 2, QStringLiteral("one")));
        rig.clock.advance(3000);
        rig.feed->add(reaction(QStringLiteral("r2"), 3, QStringLiteral("two")));
        QSignalSpy changed(rig.feed.get(), &CallChatFeed::changed);
        rig.feed->dismiss(QStringLiteral("r1"));
        QCOMPARE(ids(rig.feed->toasts()), QStringList{QStringLiteral("r2")});
        QCOMPARE(changed.count(), 1);
        // An unknown id tells nobody.
        rig.feed->dismiss(QStringLiteral("nope"));
        QCOMPARE(changed.count(), 1);
        rig.clock.advance(3000); // r1's timer would fire here
        QCOMPARE(ids(rig.feed->toasts()), QStringList{QStringLiteral("r2")});
        QCOMPARE(changed.count(), 1);
        rig.clock.advance(3000);
        QVERIFY(rig.feed->toasts().isEmpty());
        QCOMPARE(changed.count(), 2);
    }

    // My own comment reaches the transcript hook and the listeners, but no
    // toast and no unread count.
    void ownComment()
    {
        Rig rig;
        QSignalSpy changed(rig.feed.get(), &CallChatFeed::changed);
        // The author's id equals the signed-in user's, and this alone makes the comment count as
        // one's own.
        rig.feed->add(reaction(QStringLiteral("r1"), kMe, QStringLiteral("mine")));
        QCOMPARE(ids(rig.hooked), QStringList{QStringLiteral("r1")});
        QVERIFY(rig.feed->toasts().isEmpty());
        QCOMPARE(rig.feed->unread(), 0);
        QCOMPARE(changed.count(), 1);
        QVERIFY(m_analytics.filter(QStringLiteral("call_comment_shown")).isEmpty());
    }

    // With the chat open: no toasts, no unread; opening clears both; after
    // closing the next comment pops up again.
    void chatOpenAndClosed()
    {
        Rig rig;
        rig.feed->add(reaction(QStringLiteral("r1"), 2, QStringLiteral("before")));
        QCOMPARE(rig.feed->unread(), 1);
        QSignalSpy changed(rig.feed.get(), &CallChatFeed::changed);
        rig.feed->chatOpened();
        QCOMPARE(changed.count(), 1);
        QVERIFY(rig.feed->chatOpen());
        QVERIFY(rig.feed->toasts().isEmpty());
        QCOMPARE(rig.feed->unread(), 0);
        // Arrives while the chat is open: it still reaches the transcript hook, which is why two
        // comments are hooked below.
        rig.feed->add(reaction(QStringLiteral("r2"), 2, QStringLiteral("while open")));
        QVERIFY(rig.feed->toasts().isEmpty());
        QCOMPARE(rig.feed->unread(), 0);
        QCOMPARE(rig.hooked.size(), 2);
        rig.clock.advance(1000);
        rig.feed->chatClosed();
        QVERIFY(!rig.feed->chatOpen());
        // One signal each for the opening, for r2 arriving while the chat is open, and for the
        // closing.
        QCOMPARE(changed.count(), 3);
        QVERIFY(rig.feed->toasts().isEmpty());
        rig.feed->add(reaction(QStringLiteral("r3"), 2, QStringLiteral("after")));
        QCOMPARE(ids(rig.feed->toasts()), QStringList{QStringLiteral("r3")});
        QCOMPARE(rig.feed->unread(), 1);
        // The cleared toast's timer (due at 6 s) changes nothing; r3 stays to 7 s.
        rig.clock.advance(5000);
        QCOMPARE(ids(rig.feed->toasts()), QStringList{QStringLiteral("r3")});
    }

    // After mute no toast until the end, but unread still counts while closed.
    void mute()
    {
        Rig rig;
        rig.feed->add(reaction(QStringLiteral("r1"), 2, QStringLiteral("one")));
        rig.feed->add(reaction(QStringLiteral("r2"), 2, QStringLiteral("two")));
        QSignalSpy changed(rig.feed.get(), &CallChatFeed::changed);
        rig.feed->mute();
        // Two toasts vanish at once, but the listeners are told a single time.
        QCOMPARE(changed.count(), 1);
        QVERIFY(rig.feed->muted());
        QVERIFY(rig.feed->toasts().isEmpty());
        QCOMPARE(m_analytics.count(QStringLiteral("capture call_comments_muted")), 1);
        rig.feed->add(reaction(QStringLiteral("r3"), 2, QStringLiteral("three")));
        QVERIFY(rig.feed->toasts().isEmpty());
        // The two comments from before the mute and r3 after it: muting neither clears the unread
        // count nor stops it.
        QCOMPARE(rig.feed->unread(), 3);
        // Opening and closing the chat resets the unread count, so r4 alone makes 1 below. It does
        // not undo the mute, so r4 brings no toast.
        rig.feed->chatOpened();
        rig.feed->chatClosed();
        rig.feed->add(reaction(QStringLiteral("r4"), 2, QStringLiteral("four")));
        QVERIFY(rig.feed->toasts().isEmpty());
        QCOMPARE(rig.feed->unread(), 1);
        // Only r1 and r2 were ever shown; comments that arrive after the mute record no such
        // event.
        QCOMPARE(m_analytics.filter(QStringLiteral("call_comment_shown")).size(), 2);
    }

    // The id in the tag is compared as a whole, so [user=70] does not mention user 7. In the last
    // two rows the tag and the current user carry the same number, yet -1 and 0 stand for nobody
    // and never count as a mention.
    void mention_data()
    {
        QTest::addColumn<qint64>("me");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("mentions");
        QTest::addRow("my tag") << kMe << QStringLiteral("[user=7]Me[/user] look") << true;
        QTest::addRow("another's tag") << kMe << QStringLiteral("[user=70]Al[/user]") << false;
        QTest::addRow("my id as text") << kMe << QStringLiteral("user 7") << false;
        QTest::addRow("nobody signed in")
            << qint64(-1) << QStringLiteral("[user=-1]x[/user]") << false;
        QTest::addRow("user zero") << qint64(0) << QStringLiteral("[user=0]x[/user]") << false;
    }
    void mention()
    {
        QFETCH(qint64, me);
        QFETCH(QString, text);
        QFETCH(bool, mentions);
        Rig rig;
        // Set after the feed was built and before the comment arrives, which is early enough
        // because the feed asks for the user when it needs it.
        rig.me = me;
        rig.feed->add(reaction(QStringLiteral("r1"), 2, text));
        QCOMPARE(rig.hooked.first().mentionsMe, mentions);
    }

    // Nobody signed in: every comment is another's.
    void nobodySignedIn()
    {
        Rig rig;
        // The first comment's author is -1 as well, so a plain comparison of ids would take it for
        // one's own. Both must be counted and shown as another's.
        rig.me = -1;
        rig.feed->add(reaction(QStringLiteral("r1"), -1, QStringLiteral("anonymous")));
        rig.feed->add(reaction(QStringLiteral("r2"), kMe, QStringLiteral("someone")));
        QCOMPARE(rig.feed->unread(), 2);
        QCOMPARE(rig.feed->toasts().size(), 2);
    }

    // A timer that fires after disposal changes nothing.
    void timersStopWithDisposal()
    {
        Rig rig;
        rig.feed->add(reaction(QStringLiteral("r1"), 2, QStringLiteral("one")));
        // One toast holds one timer on the manual clock, and disposal takes it off the clock, so
        // nothing is left to fire.
        QCOMPARE(rig.clock.pendingTimers(), 1);
        rig.feed->dispose();
        QCOMPARE(rig.clock.pendingTimers(), 0);
        rig.clock.advance(20000);
        // Disposal leaves the list of toasts as it was. The toast is still there long after its 6
        // seconds, since no timer removes it any more.
        QCOMPARE(rig.feed->toasts().size(), 1);
    }
};

// The feed needs an event loop but no window, so this macro creates just the core application and
// the test runs without a display.
QTEST_GUILESS_MAIN(TstCallChatFeed)
#include "tst_call_chat_feed.moc"
