// The process-wide realtime event stream: broadcast, in order, delivered from
// the event loop, nothing replayed, a failing listener does not stop the rest.
#include "api/ws/event_stream.h"
#include "utils/detached.h"

#include <QtTest>

using namespace zel;

namespace {
// The number in the payload identifies the event, so the listeners can note which ones arrived and
// in what order.
EventMsg makeEvent(EventMsgType type, int n)
{
    EventMsg e;
    e.type = type;
    e.payload = Json{{"n", n}};
    return e;
}
} // namespace

class TstEventStream : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void broadcastInOrderAndNeverInsideTheWrite()
    {
        EventsController stream;
        QList<int> a, b;
        // The returned handle has to be kept: the listener ends when it is destroyed, as the
        // scoped one in cancelledListenerGetsNothingMore() shows.
        auto subA = stream.listen([&](const EventMsg &e) { a.append(e.payload["n"].get<int>()); });
        auto subB = stream.listen([&](const EventMsg &e) { b.append(e.payload["n"].get<int>()); });
        for (int i = 0; i < 5; ++i)
            stream.add(makeEvent(EventMsgType::createReaction, i));
        // No event loop has run since the five calls of add(), so a listener called from inside
        // add() would already have filled its list.
        QVERIFY(a.isEmpty() && b.isEmpty());
        QTRY_COMPARE(b.size(), 5);
        QCOMPARE(a, (QList<int>{0, 1, 2, 3, 4}));
        QCOMPARE(b, a);
    }

    void laterListenerGetsOnlyLaterEvents()
    {
        EventsController stream;
        QList<int> early, late;
        auto first =
            stream.listen([&](const EventMsg &e) { early.append(e.payload["n"].get<int>()); });
        // Still undelivered when the second listener joins. That listener must get event 2 only,
        // so what counts is the moment of add(), not that of delivery.
        stream.add(makeEvent(EventMsgType::updateActor, 1));
        auto second =
            stream.listen([&](const EventMsg &e) { late.append(e.payload["n"].get<int>()); });
        stream.add(makeEvent(EventMsgType::updateActor, 2));
        QTRY_COMPARE(early.size(), 2);
        QCOMPARE(late, (QList<int>{2}));
    }

    void cancelledListenerGetsNothingMore()
    {
        EventsController stream;
        int count = 0;
        auto sub = stream.listen([&](const EventMsg &) { ++count; });
        QCOMPARE(stream.listenerCount(), 1);
        stream.add(makeEvent(EventMsgType::viewActor, 1));
        sub.cancel();
        QVERIFY(!sub.isActive());
        QCOMPARE(stream.listenerCount(), 0);
        int other = 0;
        {
            auto scoped = stream.listen([&](const EventMsg &) { ++other; });
            stream.add(makeEvent(EventMsgType::viewActor, 2));
        } // destroyed before the delivery
        // Waiting for a count to stay 0 proves nothing by itself. Once this listener has received
        // event 3, the earlier two have had their turn, and the zeros below are final.
        int witness = 0;
        auto last = stream.listen([&](const EventMsg &) { ++witness; });
        stream.add(makeEvent(EventMsgType::viewActor, 3));
        QTRY_COMPARE(witness, 1);
        QCOMPARE(count, 0);
        QCOMPARE(other, 0);
    }

    void failingListenerIsReportedAndOthersContinue()
    {
        QStringList sources;
        setUncaughtHandler(
            [&](const std::exception_ptr &, const QString &source) { sources.append(source); });
        EventsController stream;
        QList<int> seen;
        auto bad = stream.listen([](const EventMsg &e) {
            // Throws for event 1 and accepts event 2, hence one report in total, while the
            // listener registered after it still sees both.
            if (e.payload["n"] == 1)
                throw std::runtime_error("malformed model");
        });
        auto good =
            stream.listen([&](const EventMsg &e) { seen.append(e.payload["n"].get<int>()); });
        stream.add(makeEvent(EventMsgType::updateActor, 1));
        stream.add(makeEvent(EventMsgType::updateActor, 2));
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(sources.size(), 1);
        setUncaughtHandler({});
    }

    void processWideStreamIsOne()
    {
        // Compares addresses: each call must return the same object, or events added in one place
        // would miss listeners registered in another.
        QCOMPARE(&eventsController(), &eventsController());
        EventMsg got;
        auto sub = eventsController().listen([&](const EventMsg &e) { got = e; });
        eventsController().add(makeEvent(EventMsgType::notificationRead, 9));
        QTRY_COMPARE(got.type, EventMsgType::notificationRead);
    }
};

QTEST_GUILESS_MAIN(TstEventStream)
#include "tst_event_stream.moc"
