// The notification centre's model: realtime frames, page loads, counts and the
// commands of the centre, against a server whose replies the test hands out.
#include "api/ws/event_stream.h"
#include "notification_fakes.h"
#include "screens/notifications/notification_center.h"
#include "screens/notifications/notification_route.h"
#include "utils/clock.h"
#include "utils/detached.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace zel;
using namespace zel::test;

namespace {

const qint64 kNow = 1767225600; // the ManualClock's wall time

// The text follows the order of the map, so a comparison such as "ws-a=5,ws-b=1" checks the order
// of the workspaces as well as their counts. No counts at all give an empty text.
QString countsText(const NotificationCenterState &state)
{
    QStringList out;
    for (const auto &[acc, count] : state.unreadByAcc.items())
        out.append(acc + QLatin1Char('=') + QString::number(count));
    return out.join(QLatin1Char(','));
}

// "none" without a feed; else the ids with their read time ("-" while unread).
QString feedText(const NotificationCenterState &state, const QString &accId)
{
    const NotificationFeed *feed = state.feed(accId);
    if (!feed)
        return QStringLiteral("none");
    // A feed that exists but holds no entries gives an empty text, not "none"; several tests rely
    // on this difference to tell a cleared feed from one that was never loaded.
    QStringList out;
    for (const ZelNotificationEntry &e : feed->entries)
        out.append(e.id + QLatin1Char(':') +
                   (e.readAt ? QString::number(*e.readAt) : QStringLiteral("-")));
    return out.join(QLatin1Char(','));
}

// Builds a message for applyFrame directly, so the tests that use it need no event loop between a
// frame and its effect.
EventMsg frame(const QString &type, const QString &payload)
{
    EventMsg event;
    event.type = eventMsgTypeOf(type);
    event.payload = Json::parse(payload.toStdString());
    return event;
}

// done is set on success and on failure alike, so success is done together with not failed.
struct Outcome
{
    bool done = false;
    bool failed = false;
};

// Both parameters are taken by value, since they must live in the coroutine while it is suspended,
// long after the caller's statement has ended. The exception is caught here and turned into a
// flag, so it never reaches detached().
QCoro::Task<> track(QCoro::Task<> task, std::shared_ptr<Outcome> outcome)
{
    try {
        co_await std::move(task);
    } catch (...) {
        outcome->failed = true;
    }
    outcome->done = true;
}

// A QCoro task runs at once up to its first real wait. When this returns, the command has
// therefore made its immediate changes and sent its first request, and the test can check both
// before it settles a reply. The result may be dropped, because the running coroutine shares
// ownership of it.
std::shared_ptr<Outcome> start(QCoro::Task<> task)
{
    auto outcome = std::make_shared<Outcome>();
    detached(track(std::move(task), outcome), QStringLiteral("test"));
    return outcome;
}

// A centre over a fake server and a manual clock, with a log of the openings.
struct Fixture
{
    // The order of the members matters: center is built from stream, api and clock, and its
    // callbacks reach opened and onScreen through this. They are declared first, so they exist
    // before center and outlive it.
    EventsController stream;
    std::shared_ptr<FakeCenterApi> api = std::make_shared<FakeCenterApi>();
    ManualClock clock;
    QList<ZelNotificationEntry> opened;
    QSet<QString> onScreen; // the actors whose conversation the user is looking at
    // The first callback logs the entry and finishes at once, so opening never holds up a test.
    // The second is asked for an actor id and looks at onScreen at that moment, so a test can
    // change the set at any time.
    NotificationCenter center{
        stream, api, &clock,
        [this](ZelNotificationEntry e) -> QCoro::Task<> {
            opened.append(e);
            co_return;
        },
        [this](const QString &actorId) { return onScreen.contains(actorId); }};

    // The body runs before any member is destroyed, so coroutines woken by the failures still find
    // center and api alive. A later round fails the calls that an earlier one set off.
    ~Fixture()
    {
        // Outstanding replies may start more calls (a background refresh).
        for (int i = 0; i < 3; ++i)
            api->failPending();
    }

    // ws-a: n1 unread (actor x), n2 read at 100 (actor x), n3 unread (actor y), count 5;
    // ws-b: count 1, no feed.
    void seed()
    {
        // The request is already out when start() returns, so lists.last() below is the reply to
        // this load. It also means that seed() uses up lists[0], and later loads in a test begin
        // at lists[1].
        start(center.load(QStringLiteral("ws-a")));
        ZelNotificationPage p;
        p.entries = {entry(QStringLiteral("n1"), QStringLiteral("ws-a"), QStringLiteral("x")),
                     entry(QStringLiteral("n2"), QStringLiteral("ws-a"), QStringLiteral("x"), 100),
                     entry(QStringLiteral("n3"), QStringLiteral("ws-a"), QStringLiteral("y"))};
        // Five is more than the two unread entries on the page, so a count worked out from the
        // feed instead of taken from the reply would show up.
        p.unread = 5;
        api->lists.last().setValue(p);
        // A frame gives ws-b its count without a load, which is why it has a count but no feed.
        center.applyFrame(
            frame(QStringLiteral("notificationCreated"),
                  QStringLiteral(R"({"entry":{"id":"b1","accId":"ws-b"},"unread":1})")));
    }
};

} // namespace

// Tests that need a centre build a Fixture of their own, so no state passes from one test or data
// row to the next. The slots ending in _data supply the rows for the slot of the same name.
class TstNotificationCenter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void frames_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<QString>("feed"); // of ws-a
        // These two texts describe the state after seed(). A row that ends with both of them
        // expects the frame to be ignored altogether.
        const QString counts = QStringLiteral("ws-a=5,ws-b=1");
        const QString feed = QStringLiteral("n1:-,n2:100,n3:-");
        const QString created = QStringLiteral("notificationCreated");
        const QString read = QStringLiteral("notificationRead");
        const QString cleared = QStringLiteral("notificationCleared");

        // The new workspace goes to the end of the counts. No feed is made for it, which frames()
        // checks for ws-c.
        QTest::newRow("created without a feed: only the count, a new other workspace")
            << created << R"({"entry":{"id":"c1","accId":"ws-c"},"unread":1})"
            << "ws-a=5,ws-b=1,ws-c=1" << feed;
        QTest::newRow("created goes in front and sets the count")
            << created << R"({"entry":{"id":"n9","accId":"ws-a"},"unread":6})"
            << "ws-a=6,ws-b=1"
            << "n9:-,n1:-,n2:100,n3:-";
        // The count goes from 5 to 7 although no entry is added, so it is taken from the frame and
        // not counted up. The known n2 keeps its read time of 100, though the entry in the frame
        // carries none.
        QTest::newRow("created with a known id leaves the feed, sets the count")
            << created << R"({"entry":{"id":"n2","accId":"ws-a"},"unread":7})"
            << "ws-a=7,ws-b=1" << feed;
        // A missing number is read as 0, not as "unchanged": ws-a falls from 5 to 0 although an
        // unread entry has just joined its feed. Count and feed can thus disagree, and the
        // commands have to cope with that.
        QTest::newRow("created without unread sets 0")
            << created << R"({"entry":{"id":"n9","accId":"ws-a"}})"
            << "ws-a=0,ws-b=1"
            << "n9:-,n1:-,n2:100,n3:-";
        QTest::newRow("created with unread as text")
            << created << R"({"entry":{"accId":"ws-b"},"unread":"12"})"
            << "ws-a=5,ws-b=12" << feed;
        QTest::newRow("created with a fraction truncates")
            << created << R"({"entry":{"accId":"ws-b"},"unread":2.9})"
            << "ws-a=5,ws-b=2" << feed;
        // Text that is no number still replaces the old count of 1 with 0; the frame as such is
        // accepted.
        QTest::newRow("created with unreadable unread counts 0")
            << created << R"({"entry":{"accId":"ws-b"},"unread":"many"})"
            << "ws-a=5,ws-b=0" << feed;
        QTest::newRow("created without an entry object is ignored")
            << created << R"({"entry":"n1","unread":9})" << counts << feed;
        QTest::newRow("created for no workspace is ignored")
            << created << R"({"entry":{"id":"n9","accId":""},"unread":9})" << counts << feed;

        // n2 is named too but was read at 100 and keeps that time; only the unread n1 takes the
        // 200.
        QTest::newRow("read by ids with a time")
            << read << R"({"accId":"ws-a","ids":["n1","n2"],"readAt":200,"unread":4})"
            << "ws-a=4,ws-b=1"
            << "n1:200,n2:100,n3:-";
        // Actor x owns n1 and n2. n1 gets the time of the manual clock, n2 keeps 100, and n3
        // belongs to y and stays unread.
        QTest::newRow("read without readAt stamps now, earlier stamps stay")
            << read << R"({"accId":"ws-a","actorId":"x","unread":1})"
            << "ws-a=1,ws-b=1" << QStringLiteral("n1:%1,n2:100,n3:-").arg(kNow);
        // A null actor is treated as absent, unlike an actor of a wrong type, which drops the
        // whole frame in a row below. With all set, the empty list of ids does not narrow the
        // choice, so n1 and n3 are both stamped.
        QTest::newRow("read of all with a null actor")
            << read << R"({"accId":"ws-a","ids":[],"actorId":null,"all":true,"readAt":300})"
            << "ws-a=0,ws-b=1"
            << "n1:300,n2:100,n3:300";
        QTest::newRow("read without ids, actor or all only sets the count")
            << read << R"({"accId":"ws-a","unread":2})"
            << "ws-a=2,ws-b=1" << feed;
        QTest::newRow("read without unread sets 0")
            << read << R"({"accId":"ws-a","ids":["n3"],"readAt":5})"
            << "ws-a=0,ws-b=1"
            << "n1:-,n2:100,n3:5";
        // The number 42 becomes the key "42", appended after the seeded workspaces. This leniency
        // holds for the workspace id only: a numeric actorId is refused below.
        QTest::newRow("read with a numeric workspace id uses its text")
            << read << R"({"accId":42,"unread":4})"
            << "ws-a=5,ws-b=1,42=4" << feed;
        // A selector of the wrong type drops the frame as a whole. Even the valid unread of 0 is
        // not applied, so ws-a stays at 5.
        QTest::newRow("read with ids that are no list is dropped")
            << read << R"({"accId":"ws-a","ids":"n1","unread":0})" << counts << feed;
        QTest::newRow("read with an actor that is no text is dropped")
            << read << R"({"accId":"ws-a","actorId":7,"unread":0})" << counts << feed;
        QTest::newRow("read for no workspace is ignored")
            << read << R"({"accId":"","all":true,"unread":0})" << counts << feed;

        // The key leaves the counts, yet the expected feed is the empty text and not "none": the
        // feed remains, without entries.
        QTest::newRow("cleared completely drops the workspace")
            << cleared << R"({"accId":"ws-a","all":true,"unread":0})"
            << "ws-b=1"
            << "";
        // The three entries said to be left are enough to keep the key, so ws-a stays in the list
        // of workspaces with a count of 0.
        QTest::newRow("cleared with entries left keeps it at 0")
            << cleared << R"({"accId":"ws-a","all":true,"entries":3,"unread":0})"
            << "ws-a=0,ws-b=1"
            << "";
        // Both entries of x go, the unread n1 and the read n2. The key stays, because the frame
        // did not clear the whole workspace.
        QTest::newRow("cleared of one actor")
            << cleared << R"({"accId":"ws-a","actorId":"x","unread":1})"
            << "ws-a=1,ws-b=1"
            << "n3:-";
        QTest::newRow("cleared by ids") << cleared << R"({"accId":"ws-a","ids":["n3"],"unread":2})"
                                        << "ws-a=2,ws-b=1"
                                        << "n1:-,n2:100";
        // The flag all does not rescue the frame: the mistyped actor is refused before anything is
        // cleared.
        QTest::newRow("cleared with a mistyped actor is dropped")
            << cleared << R"({"accId":"ws-a","actorId":["x"],"all":true})" << counts << feed;
        QTest::newRow("cleared for no workspace is ignored")
            << cleared << R"({"all":true,"unread":0})" << counts << feed;
        QTest::newRow("other frames change nothing")
            << "updateActor"
            << R"({"accId":"ws-a","unread":0})" << counts << feed;
    }

    void frames()
    {
        QFETCH(QString, type);
        QFETCH(QString, payload);
        QFETCH(QString, counts);
        QFETCH(QString, feed);
        Fixture f;
        f.seed();
        QCOMPARE(countsText(f.center.state()), QStringLiteral("ws-a=5,ws-b=1"));
        // A copy taken before the frame. It serves twice: to tell whether the frame changed
        // anything, and at the end to prove that changing the model leaves values handed out
        // earlier alone.
        const NotificationCenterState before = f.center.state();
        QSignalSpy changed(&f.center, &NotificationCenter::changed);
        f.center.applyFrame(frame(type, payload));
        QCOMPARE(countsText(f.center.state()), counts);
        QCOMPARE(feedText(f.center.state(), QStringLiteral("ws-a")), feed);
        // ws-c never gets a feed, not even in the row whose frame creates its count: frames fill a
        // feed only where a load has made one.
        QCOMPARE(feedText(f.center.state(), QStringLiteral("ws-c")), QStringLiteral("none"));
        // A frame that alters count and feed together must still signal once, not once for each.
        // For a frame without effect one signal is tolerated but not required.
        if (f.center.state() == before)
            QVERIFY(changed.count() <= 1);
        else
            QCOMPARE(changed.count(), 1);
        // A value held from before the frame never changes.
        QCOMPARE(feedText(before, QStringLiteral("ws-a")), QStringLiteral("n1:-,n2:100,n3:-"));
    }

    // A notification of the conversation on screen arrives seen: it joins the
    // feed read, the count does not grow (earlier entries of that
    // conversation are seen too), and the server is told; one of any other
    // conversation counts as usual.
    void createdInTheConversationOnScreen_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<QString>("feed"); // of ws-a
        QTest::addColumn<QString>("told"); // the read calls: workspace/actor
        // A value of -1 means that no read call is expected, so the test has no reply to settle.
        QTest::addColumn<int>("replied");  // the server's count after the read call
        QTest::addColumn<QString>("settled");
        const QString now = QString::number(kNow);
        // The frame's count of 6 includes the new n9 and the older n1, both of x. Both are stamped
        // with the current time, so the expected count is 6 - 2 = 4. n3 belongs to y and stays
        // unread.
        QTest::newRow("in the chat on screen")
            << R"({"entry":{"id":"n9","accId":"ws-a","actorId":"x"},"unread":6})"
            << "ws-a=4,ws-b=1" << QStringLiteral("n9:%1,n1:%1,n2:100,n3:-").arg(now) << "ws-a/x"
            << 4 << "ws-a=4,ws-b=1";
        QTest::newRow("in another chat")
            << R"({"entry":{"id":"n9","accId":"ws-a","actorId":"y"},"unread":6})"
            << "ws-a=6,ws-b=1"
            << "n9:-,n1:-,n2:100,n3:-"
            << "" << -1 << "ws-a=6,ws-b=1";
        // Without a feed only the new entry can be taken off: 2 - 1 = 1. The server then answers
        // 3, and that number replaces the estimate.
        QTest::newRow("on screen, in a workspace without a feed")
            << R"({"entry":{"id":"b2","accId":"ws-b","actorId":"x"},"unread":2})"
            << "ws-a=5,ws-b=1"
            << "n1:-,n2:100,n3:-"
            << "ws-b/x" << 3 << "ws-a=5,ws-b=3";
        // The entry arrives read, so there is nothing to tell the server. n1 stays unread although
        // its actor is on screen, and the frame's count of 5 is used unreduced.
        QTest::newRow("on screen, already read")
            << R"({"entry":{"id":"n9","accId":"ws-a","actorId":"x","readAt":50},"unread":5})"
            << "ws-a=5,ws-b=1"
            << "n9:50,n1:-,n2:100,n3:-"
            << "" << -1 << "ws-a=5,ws-b=1";
    }
    void createdInTheConversationOnScreen()
    {
        QFETCH(QString, payload);
        QFETCH(QString, counts);
        QFETCH(QString, feed);
        QFETCH(QString, told);
        QFETCH(int, replied);
        QFETCH(QString, settled);
        Fixture f;
        f.seed();
        // n1, an unread entry of x, is already in the feed at this point, so the frame has an
        // older entry to mark as seen too.
        f.onScreen.insert(QStringLiteral("x"));
        QSignalSpy changed(&f.center, &NotificationCenter::changed);
        f.center.applyFrame(frame(QStringLiteral("notificationCreated"), payload));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(countsText(f.center.state()), counts);
        QCOMPARE(feedText(f.center.state(), QStringLiteral("ws-a")), feed);
        QStringList calls;
        // The log also holds the list call made by seed(), so the read calls are picked out by
        // their method.
        for (const CenterCall &c : f.api->calls)
            if (c.method == QLatin1String("readActor"))
                calls.append(c.accId + QLatin1Char('/') + c.actorId);
        QCOMPARE(calls.join(QLatin1Char(',')), told);
        if (replied >= 0) {
            ZelNotificationCounts reply;
            reply.unread = replied;
            f.api->counts.last().setValue(reply);
        }
        QTRY_COMPARE(countsText(f.center.state()), settled);
    }

    // Frames written to the stream reach the model from the event loop, and a
    // workspace that appears by a frame becomes visible under "All workspaces".
    void followsTheStream()
    {
        Fixture f;
        f.stream.add(EventMsg::fromWsJson(Json::parse(
            R"({"type":"notificationCreated","payload":{"entry":{"accId":"ws-b"},"unread":150}})")));
        f.stream.add(EventMsg::fromWsJson(Json::parse(
            R"({"type":"notificationCreated","payload":{"entry":{"accId":"ws-a"},"unread":2}})")));
        // Adding to the stream only queues the frames. The counts appear once the event loop runs,
        // which the retrying comparison below allows: 150 + 2 = 152.
        QVERIFY(f.center.state().unreadByAcc.isEmpty()); // never inside the writer's call
        QTRY_COMPARE(f.center.state().total(), 152);
        const NotificationCenterState &s = f.center.state();
        QVERIFY(s.hasOtherWorkspaces(QStringLiteral("ws-a")));
        // The counts are not empty here, so the right side is false and the line requires
        // hasOtherWorkspaces() to be true for an empty current id: with no current workspace, any
        // known one counts as another.
        QVERIFY(!s.hasOtherWorkspaces(QString()) == s.unreadByAcc.isEmpty());
        QCOMPARE(s.visibleAccIds(QStringLiteral("ws-a")), QStringList{"ws-a"});
        // Widening the scope loads the visible workspaces that have no feed, here both. The
        // current ws-a is listed first even though the frame for ws-b came earlier.
        f.center.setScopeAll(true, QStringLiteral("ws-a"));
        QCOMPARE(f.center.state().visibleAccIds(QStringLiteral("ws-a")),
                 (QStringList{"ws-a", "ws-b"}));
        // The newly visible workspace without a feed is loaded, the current one too.
        QCOMPARE(f.api->callsOf(QStringLiteral("list")), 2);
        // With no current workspace nothing is moved to the front, so the order is that in which
        // the counts arrived.
        QCOMPARE(f.center.state().visibleAccIds(QString()), (QStringList{"ws-b", "ws-a"}));
    }

    void visibleAccIds_data()
    {
        QTest::addColumn<bool>("scopeAll");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<bool>("others");
        QTest::newRow("this workspace") << false << "ws-b" << QStringList{"ws-b"} << true;
        QTest::newRow("all, current first, others in insertion order")
            << true << "ws-b" << QStringList{"ws-b", "ws-z", "ws-a"} << true;
        // The current workspace is listed first even when no count is known for it, so ws-q shows
        // before its first load.
        QTest::newRow("all, current without a count")
            << true << "ws-q" << QStringList{"ws-q", "ws-z", "ws-a", "ws-b"} << true;
        QTest::newRow("no current, this workspace") << false << "" << QStringList{} << true;
        QTest::newRow("no current, all")
            << true << "" << QStringList{"ws-z", "ws-a", "ws-b"} << true;
    }

    void visibleAccIds()
    {
        QFETCH(bool, scopeAll);
        QFETCH(QString, current);
        QFETCH(QStringList, visible);
        QFETCH(bool, others);
        // The state is tested on its own, without a centre, since these functions depend on
        // nothing but its counts and the scope.
        NotificationCenterState s;
        s.unreadByAcc.insert(QStringLiteral("ws-z"), 1);
        // A count of 0 does not hide a workspace: ws-a is expected among the visible ones. What
        // matters is that the key exists.
        s.unreadByAcc.insert(QStringLiteral("ws-a"), 0);
        s.unreadByAcc.insert(QStringLiteral("ws-b"), 2);
        s.unreadByAcc.insert(QStringLiteral("ws-z"), 4); // keeps its place
        s.scopeAll = scopeAll;
        QCOMPARE(s.visibleAccIds(current), visible);
        QCOMPARE(s.hasOtherWorkspaces(current), others);
        // The second value for ws-z replaces the first, so the sum is 4 + 0 + 2 = 6 and not 7.
        QCOMPARE(s.total(), 6);
        NotificationCenterState single;
        single.unreadByAcc.insert(QStringLiteral("ws-a"), 1);
        QVERIFY(!single.hasOtherWorkspaces(QStringLiteral("ws-a")));
    }

    // ---- loads ----

    void paging_data()
    {
        QTest::addColumn<int>("firstCount");
        QTest::addColumn<bool>("hasMore");
        // The reply does not say whether more entries follow. A full page of 30 is taken as a sign
        // that there may be more; one entry fewer means the end.
        QTest::newRow("exactly 30 asks for more") << 30 << true;
        QTest::newRow("29 ends") << 29 << false;
    }

    void paging()
    {
        QFETCH(int, firstCount);
        QFETCH(bool, hasMore);
        Fixture f;
        const QString ws = QStringLiteral("ws-a");
        auto first = start(f.center.load(ws));
        // The feed exists and shows as loading before the reply, so a view has something to
        // display from the start.
        QVERIFY(f.center.state().feed(ws)->loading);
        QCOMPARE(f.api->calls.last().offset, 0);
        f.api->lists[0].setValue(page(ws, 0, firstCount, 3));
        QVERIFY(first->done);
        const NotificationFeed *feed = f.center.state().feed(ws);
        QCOMPARE(feed->entries.size(), firstCount);
        QCOMPARE(feed->hasMore, hasMore);
        QVERIFY(!feed->loading);
        // The count comes from the page's own number, 3, and not from its 29 or 30 unread entries.
        QCOMPARE(f.center.state().unreadByAcc.value(ws), 3);
        start(f.center.load(ws, true));
        // After a short page a request for the next one is refused without a call to the server,
        // so the number of list calls stays at 1.
        if (!hasMore) {
            QCOMPARE(f.api->callsOf(QStringLiteral("list")), 1);
            return;
        }
        // The offset skips the 30 entries already loaded.
        QCOMPARE(f.api->calls.last().offset, 30);
        QVERIFY(f.center.state().feed(ws)->loadingMore);
        // While loading more a further next page is refused.
        start(f.center.load(ws, true));
        QCOMPARE(f.api->callsOf(QStringLiteral("list")), 2);
        // The next page repeats ids: only the new ones are added, once.
        ZelNotificationPage next = page(ws, 25, 10, 2);
        next.entries.append(entry(QStringLiteral("n40"), ws));
        next.entries.append(entry(QStringLiteral("n40"), ws));
        f.api->lists[1].setValue(next);
        // The feed is looked up again after the reply, because the pointer taken before the second
        // load need not refer to the current state any more.
        feed = f.center.state().feed(ws);
        // The reply holds n25 to n34 and n40 twice. n25 to n29 are known, so five new ids and one
        // n40 are added: 30 + 5 + 1 = 36.
        QCOMPARE(feed->entries.size(), 36);
        QCOMPARE(feed->entries.last().id, QStringLiteral("n40"));
        // Whether more follows is judged by the size of the reply, 12, and not by the 36 entries
        // now in the feed.
        QVERIFY(!feed->hasMore);
        QVERIFY(!feed->loadingMore);
        QCOMPARE(f.center.state().unreadByAcc.value(ws), 2);
        start(f.center.load(ws, true)); // no more
        QCOMPARE(f.api->callsOf(QStringLiteral("list")), 2);
    }

    void nextPageRefusedWithoutFeed()
    {
        Fixture f;
        // A next page needs a first one to continue from. Without a feed the call ends at once,
        // sends nothing and leaves no empty feed behind.
        auto more = start(f.center.load(QStringLiteral("ws-a"), true));
        QVERIFY(more->done);
        QVERIFY(f.api->calls.isEmpty());
        QVERIFY(!f.center.state().feed(QStringLiteral("ws-a")));
    }

    void failureKeepsEntries()
    {
        Fixture f;
        f.seed();
        const QString ws = QStringLiteral("ws-a");
        // Reloading the first page keeps the old entries in place until a reply arrives, and a
        // failed reply leaves them too. The failure is recorded in the feed's error flag, so
        // callers of load() need no handler.
        auto again = start(f.center.load(ws));
        QVERIFY(f.center.state().feed(ws)->loading);
        QCOMPARE(f.center.state().feed(ws)->entries.size(), 3); // stay visible
        f.api->lists.last().setError(FakeCenterApi::failure());
        QVERIFY(again->done);
        QVERIFY(!again->failed); // never thrown
        const NotificationFeed *feed = f.center.state().feed(ws);
        QVERIFY(feed->error);
        QVERIFY(!feed->loading);
        QCOMPARE(feedText(f.center.state(), ws), QStringLiteral("n1:-,n2:100,n3:-"));
        // The next load clears the error at once.
        start(f.center.load(ws));
        // The flag is reset when the load starts, while its reply is still outstanding.
        QVERIFY(!f.center.state().feed(ws)->error);
    }

    void emptyFirstPageDropsTheKey()
    {
        Fixture f;
        f.seed();
        start(f.center.load(QStringLiteral("ws-b")));
        // An empty first page with a count of 0 removes the key of ws-b, while its feed stays,
        // empty. A mark-read reply of 0 differs: it keeps the key with the value 0.
        f.api->lists.last().setValue(page(QStringLiteral("ws-b"), 0, 0, 0));
        QCOMPARE(countsText(f.center.state()), QStringLiteral("ws-a=5"));
        QCOMPARE(feedText(f.center.state(), QStringLiteral("ws-b")), QString());
    }

    // Only the newest first page of a workspace changes its feed, whichever
    // reply comes first.
    void olderFirstPageIsDropped_data()
    {
        QTest::addColumn<bool>("olderLast");
        QTest::newRow("older reply after the newer") << true;
        QTest::newRow("older reply before the newer") << false;
    }

    void olderFirstPageIsDropped()
    {
        QFETCH(bool, olderLast);
        Fixture f;
        const QString ws = QStringLiteral("ws-a");
        // A second first-page load is not refused while one is running, as a further next page
        // would be. Both requests go out, and the later one makes the earlier one obsolete.
        auto older = start(f.center.load(ws));
        auto newer = start(f.center.load(ws));
        QCOMPARE(f.api->callsOf(QStringLiteral("list")), 2);
        // The two pages share no ids and differ in their counts, 9 and 4, so any trace of the
        // obsolete reply would show in the feed or in the count.
        ZelNotificationPage old = page(ws, 0, 2, 9);
        ZelNotificationPage fresh = page(ws, 100, 3, 4);
        if (olderLast) {
            f.api->lists[1].setValue(fresh);
            f.api->lists[0].setValue(old);
        } else {
            f.api->lists[0].setValue(old);
            QVERIFY(f.center.state().feed(ws)->loading); // still waiting for the newer
            QVERIFY(f.center.state().feed(ws)->entries.isEmpty());
            f.api->lists[1].setValue(fresh);
        }
        // The superseded load still completes, so nobody waiting for it hangs; only its result is
        // thrown away.
        QVERIFY(older->done && newer->done);
        QCOMPARE(feedText(f.center.state(), ws), QStringLiteral("n100:-,n101:-,n102:-"));
        QCOMPARE(f.center.state().unreadByAcc.value(ws), 4);
        // A superseded failure changes nothing either.
        auto failing = start(f.center.load(ws));
        auto last = start(f.center.load(ws));
        // lists[2] belongs to the load that the next one has replaced, so its failure must not set
        // the error flag of the feed.
        f.api->lists[2].setError(FakeCenterApi::failure());
        QVERIFY(!f.center.state().feed(ws)->error);
        f.api->lists[3].setValue(page(ws, 0, 1, 1));
        QVERIFY(failing->done && last->done);
        QCOMPARE(feedText(f.center.state(), ws), QStringLiteral("n0:-"));
    }

    void countFetchIsShared()
    {
        Fixture f;
        f.seed();
        // The second caller joins the request already under way. One call goes out, and its single
        // reply finishes both tasks.
        auto one = start(f.center.refreshCounts());
        auto two = start(f.center.refreshCounts());
        QCOMPARE(f.api->callsOf(QStringLiteral("unread")), 1);
        ZelNotificationUnread reply;
        // ws-b is absent from the reply and so loses its count. The reply replaces the whole map
        // and is not merged into it; even the order becomes the server's, with ws-z first.
        reply.byAcc = {{QStringLiteral("ws-z"), 2}, {QStringLiteral("ws-a"), 3}};
        f.api->unreads[0].setValue(reply);
        QVERIFY(one->done && two->done);
        // Replaced in the reply's order; feeds stay.
        QCOMPARE(countsText(f.center.state()), QStringLiteral("ws-z=2,ws-a=3"));
        QCOMPARE(f.center.state().feed(QStringLiteral("ws-a"))->entries.size(), 3);
        // The slot is free again; a server without the method changes nothing,
        // a failure neither, and neither throws.
        auto three = start(f.center.refreshCounts());
        // An empty optional stands for a server that does not know the method. It ends the shared
        // request as well, so the next call sends a new one, which is unreads[2].
        f.api->unreads[1].setValue(std::nullopt);
        auto four = start(f.center.refreshCounts());
        f.api->unreads[2].setError(FakeCenterApi::failure());
        QVERIFY(three->done && four->done && !four->failed);
        QCOMPARE(countsText(f.center.state()), QStringLiteral("ws-z=2,ws-a=3"));
    }

    void rebuildDropsLateReplies()
    {
        Fixture f;
        auto load = start(f.center.load(QStringLiteral("ws-a")));
        // The rebuild happens while the load is waiting. The late reply still finishes the task,
        // but its page and count belong to the state thrown away and must not fill the new one.
        f.center.rebuild();
        f.api->lists[0].setValue(page(QStringLiteral("ws-a"), 0, 2, 2));
        QVERIFY(load->done);
        QVERIFY(f.center.state().feeds.isEmpty());
        QVERIFY(f.center.state().unreadByAcc.isEmpty());
    }

    // ---- commands ----

    // A count of 0 beside unread entries in the feed (a frame that brought no
    // count) still marks that workspace: the entries are what the user sees.
    void markAllReadTargetsUnreadEntriesWithoutACount()
    {
        Fixture f;
        f.seed();
        // This frame names no ids, no actor and not all, so it sets the count to 0 and leaves n1
        // and n3 unread.
        f.center.applyFrame(frame(QStringLiteral("notificationRead"),
                                  QStringLiteral(R"({"accId":"ws-a","unread":0})")));
        QVERIFY(f.center.state().feed(QStringLiteral("ws-a"))->hasUnreadEntry());
        QCOMPARE(countsText(f.center.state()), QStringLiteral("ws-a=0,ws-b=1"));
        auto mark = start(f.center.markAllRead(QStringLiteral("ws-a")));
        // Only ws-a is marked. The scope is the current workspace, so ws-b, although it has a
        // count of 1, is not touched.
        QCOMPARE(f.api->callsOf(QStringLiteral("markWorkspaceRead")), 1);
        // The entries are stamped before the server has answered; n2 keeps its earlier time.
        QCOMPARE(feedText(f.center.state(), QStringLiteral("ws-a")),
                 QStringLiteral("n1:%1,n2:100,n3:%1").arg(kNow));
        f.api->counts[0].setValue(ZelNotificationCounts{0});
        QVERIFY(mark->done && !mark->failed);
        QCOMPARE(countsText(f.center.state()), QStringLiteral("ws-a=0,ws-b=1"));
    }

    // Nothing unread anywhere visible: nothing is sent and nothing changes.
    void markAllReadWithNothingUnreadSendsNothing()
    {
        Fixture f;
        f.seed();
        // All entries of ws-a become read and its count 0. ws-b still has a count of 1 but is
        // outside the scope, so it gives no reason to send anything.
        f.center.applyFrame(frame(QStringLiteral("notificationRead"),
                                  QStringLiteral(R"({"accId":"ws-a","all":true,"unread":0})")));
        QVERIFY(!f.center.state().feed(QStringLiteral("ws-a"))->hasUnreadEntry());
        const NotificationCenterState before = f.center.state();
        auto mark = start(f.center.markAllRead(QStringLiteral("ws-a")));
        QVERIFY(mark->done);
        QCOMPARE(f.api->callsOf(QStringLiteral("markWorkspaceRead")), 0);
        QVERIFY(f.center.state() == before);
    }

    void markAllReadSetsTheReplies()
    {
        Fixture f;
        f.seed();
        // Widening the scope loads ws-b, the visible workspace without a feed, so lists.last() on
        // the next line is its reply.
        f.center.setScopeAll(true, QStringLiteral("ws-a"));
        f.api->lists.last().setValue(page(QStringLiteral("ws-b"), 50, 1, 1));
        auto mark = start(f.center.markAllRead(QStringLiteral("ws-a")));
        QCOMPARE(countsText(f.center.state()), QStringLiteral("ws-a=0,ws-b=0"));
        QCOMPARE(feedText(f.center.state(), QStringLiteral("ws-a")),
                 QStringLiteral("n1:%1,n2:100,n3:%1").arg(kNow));
        QCOMPARE(f.api->callsOf(QStringLiteral("markWorkspaceRead")), 2); // all at once
        // The replies are settled in reverse order to show that each goes to its own workspace:
        // counts[0] answers for ws-a and sets 2, counts[1] for ws-b and sets 0.
        f.api->counts[1].setValue(ZelNotificationCounts{0});
        f.api->counts[0].setValue(ZelNotificationCounts{2}); // arrived meanwhile
        QVERIFY(mark->done && !mark->failed);
        QCOMPARE(countsText(f.center.state()), QStringLiteral("ws-a=2,ws-b=0"));
    }

    // One of two workspaces fails: the state from before comes back, the failure
    // reaches the caller, and a background refresh brings back what the server
    // created meanwhile.
    void markAllReadFailureRestoresAndRefreshes()
    {
        Fixture f;
        f.seed();
        f.center.setScopeAll(true, QStringLiteral("ws-a"));
        f.api->lists.last().setValue(page(QStringLiteral("ws-b"), 50, 1, 1));
        // Taken after ws-b has loaded and before the command, so this is the very state that must
        // come back on failure.
        const NotificationCenterState snapshot = f.center.state();
        auto mark = start(f.center.markAllRead(QStringLiteral("ws-a")));
        QCOMPARE(f.center.state().total(), 0);
        // A notification arrives during the call.
        f.center.applyFrame(
            frame(QStringLiteral("notificationCreated"),
                  QStringLiteral(R"({"entry":{"id":"new","accId":"ws-a"},"unread":1})")));
        // ws-a succeeds and only ws-b fails, yet the whole snapshot is restored, ws-a included.
        // The command succeeds or fails as one.
        f.api->counts[0].setValue(ZelNotificationCounts{0});
        f.api->counts[1].setError(FakeCenterApi::failure());
        QVERIFY(mark->done);
        QVERIFY(mark->failed);
        QVERIFY(f.center.state() == snapshot); // the arrival is gone for now
        // The refresh runs: counts, then every visible feed.
        QCOMPARE(f.api->callsOf(QStringLiteral("unread")), 1);
        ZelNotificationUnread reply;
        reply.byAcc = {{QStringLiteral("ws-a"), 3}, {QStringLiteral("ws-b"), 1}};
        // The feeds are asked for only after the counts have arrived. Two list calls were made
        // earlier, by seed() and by the wider scope, so two more make 4.
        f.api->unreads[0].setValue(reply);
        QCOMPARE(f.api->callsOf(QStringLiteral("list")), 4);
        // page() gives n1 to n3, all unread, and the new entry goes in front. n2 ends up unread in
        // the result, which shows that the feed is replaced by the server's page and not merged
        // with the old one.
        ZelNotificationPage server = page(QStringLiteral("ws-a"), 1, 3, 3);
        server.entries.prepend(entry(QStringLiteral("new"), QStringLiteral("ws-a")));
        f.api->lists[2].setValue(server);
        f.api->lists[3].setValue(page(QStringLiteral("ws-b"), 50, 1, 1));
        QCOMPARE(feedText(f.center.state(), QStringLiteral("ws-a")),
                 QStringLiteral("new:-,n1:-,n2:-,n3:-"));
        QCOMPARE(countsText(f.center.state()), QStringLiteral("ws-a=3,ws-b=1"));
    }

    void clearAllClearsAKeyWithoutEntries()
    {
        Fixture f;
        f.seed();
        f.center.setScopeAll(true, QStringLiteral("ws-a"));
        f.api->lists.last().setValue(page(QStringLiteral("ws-b"), 0, 0, 0)); // drops ws-b's key
        // A count-only frame creates a key for ws-c with the value 0, without a feed or an entry.
        f.center.applyFrame(frame(QStringLiteral("notificationRead"),
                                  QStringLiteral(R"({"accId":"ws-c","unread":0})")));
        QCOMPARE(countsText(f.center.state()), QStringLiteral("ws-a=5,ws-c=0"));
        auto clear = start(f.center.clearAll(QStringLiteral("ws-a")));
        // Unlike marking as read, clearing also addresses a workspace with a count of 0, because
        // read entries may still be stored there. ws-b has lost its key, so it is no longer
        // visible and gets no call.
        QCOMPARE(f.api->callsOf(QStringLiteral("clearWorkspace")), 2);
        QCOMPARE(f.api->calls[f.api->calls.size() - 2].accId, QStringLiteral("ws-a"));
        QCOMPARE(f.api->calls.last().accId, QStringLiteral("ws-c"));
        // The keys are gone before any reply has arrived.
        QCOMPARE(countsText(f.center.state()), QString());
        QCOMPARE(feedText(f.center.state(), QStringLiteral("ws-c")), QString()); // empty feed
        // Clearing does not take over the number in the reply: the 4 for ws-a must not bring its
        // key back.
        f.api->counts[0].setValue(ZelNotificationCounts{4}); // counts of the reply unused
        f.api->counts[1].setValue(ZelNotificationCounts{0});
        QVERIFY(clear->done && !clear->failed);
        QCOMPARE(countsText(f.center.state()), QString());
    }

    void clearAllFailureRestores()
    {
        Fixture f;
        f.seed();
        const NotificationCenterState snapshot = f.center.state();
        auto clear = start(f.center.clearAll(QStringLiteral("ws-a")));
        QCOMPARE(feedText(f.center.state(), QStringLiteral("ws-a")), QString());
        // The failure undoes the early clearing: the entries and the count return as they were,
        // the caller sees the error, and a refresh begins on its own.
        f.api->counts[0].setError(FakeCenterApi::failure());
        QVERIFY(clear->failed);
        QVERIFY(f.center.state() == snapshot);
        QCOMPARE(f.api->callsOf(QStringLiteral("unread")), 1); // the background refresh
    }

    void open_data()
    {
        QTest::addColumn<QString>("id");
        // Whether opening the entry sends a readActor call.
        QTest::addColumn<bool>("marks");
        QTest::addColumn<QString>("feed");
        QTest::newRow("unread entry")
            << "n1" << true << QStringLiteral("n1:%1,n2:100,n3:-").arg(kNow);
        // Reading works on the whole actor. n2 is read already, but n1 has the same actor x and is
        // unread, so opening n2 marks n1.
        QTest::newRow("read entry with an unread sibling")
            << "n2" << true << QStringLiteral("n1:%1,n2:100,n3:-").arg(kNow);
        QTest::newRow("read entry without an unread sibling")
            << "n2b" << false << "n2b:50,n1:-,n2:100,n3:-";
    }

    void open()
    {
        QFETCH(QString, id);
        QFETCH(bool, marks);
        QFETCH(QString, feed);
        Fixture f;
        f.seed();
        if (id == QLatin1String("n2b")) {
            // A read entry of an actor without other entries.
            f.center.applyFrame(frame(
                QStringLiteral("notificationCreated"),
                QStringLiteral(
                    R"({"entry":{"id":"n2b","accId":"ws-a","actorId":"z","readAt":50},"unread":5})")));
        }
        // The entry is copied out of the feed before the call, because opening changes the feed it
        // came from.
        ZelNotificationEntry target;
        for (const auto &e : f.center.state().feed(QStringLiteral("ws-a"))->entries) {
            if (e.id == id)
                target = e;
        }
        QVERIFY(!target.id.isEmpty());
        auto opening = start(f.center.open(target));
        // The opening is complete while the readActor reply is still outstanding: the user does
        // not wait for the server.
        QVERIFY(opening->done);
        QCOMPARE(f.opened.size(), 1);
        QCOMPARE(f.opened[0].id, id);
        QCOMPARE(feedText(f.center.state(), QStringLiteral("ws-a")), feed);
        QCOMPARE(f.api->callsOf(QStringLiteral("readActor")), marks ? 1 : 0);
        if (!marks) {
            QCOMPARE(f.center.state().unreadByAcc.value(QStringLiteral("ws-a")), 5);
            return;
        }
        QCOMPARE(f.api->calls.last().actorId, QStringLiteral("x"));
        // x has one unread entry in the feed, so the count drops at once from 5 to 4. The reply
        // below then replaces this estimate with the server's 1.
        QCOMPARE(f.center.state().unreadByAcc.value(QStringLiteral("ws-a")), 4); // lowered by one
        f.api->counts[0].setValue(ZelNotificationCounts{1});
        QCOMPARE(f.center.state().unreadByAcc.value(QStringLiteral("ws-a")), 1);
    }

    void openWithoutFeedUsesTheEntry()
    {
        Fixture f;
        // With no feed to search for siblings, the entry's own read time decides. The first is
        // unread and sends a call; the second, read at 9, sends none. Both are opened, and the
        // failed call does not disturb that.
        start(
            f.center.open(entry(QStringLiteral("q"), QStringLiteral("ws-q"), QStringLiteral("x"))));
        QCOMPARE(f.api->callsOf(QStringLiteral("readActor")), 1);
        f.api->counts[0].setError(FakeCenterApi::failure()); // only logged
        start(f.center.open(
            entry(QStringLiteral("r"), QStringLiteral("ws-q"), QStringLiteral("x"), 9)));
        QCOMPARE(f.api->callsOf(QStringLiteral("readActor")), 1);
        QCOMPARE(f.opened.size(), 2);
    }

    void route_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("chatType");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("bucket");
        // A chat type leads to "/chat" without a tab, whatever the type of the notification.
        // Without one the path is "/event", and only "comment" and "newMeeting" pick a tab there.
        // The bucket is decided separately: a comment in a chat has its own.
        QTest::newRow("p2p comment") << "comment"
                                     << "p2p"
                                     << "/chat"
                                     << ""
                                     << "chat_message";
        QTest::newRow("group comment") << "comment"
                                       << "group"
                                       << "/chat"
                                       << ""
                                       << "chat_message";
        // Only comments change their bucket in a chat; an invitation keeps "newEvent" although it
        // opens the chat.
        QTest::newRow("chat invitation") << "newEvent"
                                         << "group"
                                         << "/chat"
                                         << ""
                                         << "newEvent";
        QTest::newRow("event comment") << "comment"
                                       << ""
                                       << "/event"
                                       << "chat"
                                       << "comment";
        QTest::newRow("meeting") << "newMeeting"
                                 << ""
                                 << "/event"
                                 << "meeting"
                                 << "newMeeting";
        QTest::newRow("signature") << "sign"
                                   << ""
                                   << "/event"
                                   << ""
                                   << "sign";
        QTest::newRow("access change") << "accessChangedOnOwnedActor"
                                       << ""
                                       << "/event"
                                       << ""
                                       << "accessChangedOnOwnedActor";
        QTest::newRow("freeze") << "freeze"
                                << ""
                                << "/event"
                                << ""
                                << "freeze";
        // A type the code does not know still gets a path, so it can be opened, and falls into the
        // bucket "other".
        QTest::newRow("unknown") << "mention"
                                 << ""
                                 << "/event"
                                 << ""
                                 << "other";
        QTest::newRow("unknown in a chat") << "mention"
                                           << "p2p"
                                           << "/chat"
                                           << ""
                                           << "other";
    }

    void route()
    {
        QFETCH(QString, type);
        QFETCH(QString, chatType);
        QFETCH(QString, path);
        QFETCH(QString, tab);
        QFETCH(QString, bucket);
        ZelNotificationEntry e = entry(QStringLiteral("n"), QStringLiteral("ws"));
        e.type = type;
        e.chatType = chatType;
        const NotificationRoute r = notificationRoute(e);
        QCOMPARE(r.path, path);
        QCOMPARE(r.query.value(QStringLiteral("tab")), tab);
        // An absent tab must be left out of the query altogether. The comparison above cannot tell
        // a missing key from an empty value, so the size is checked too.
        QCOMPARE(r.query.size(), tab.isEmpty() ? 0 : 1);
        QCOMPARE(notificationTypeBucket(e), bucket);
    }
};

// The tests need an event loop for the queued stream frames and the retrying checks, but no
// windows, so a main without the GUI is enough.
QTEST_GUILESS_MAIN(TstNotificationCenter)
#include "tst_notification_center.moc"
