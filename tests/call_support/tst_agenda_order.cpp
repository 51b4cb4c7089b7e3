/*
 * Checks the rules that turn an actor's agenda data into speaker positions, and the tracker that
 * keeps those positions current during a call. The first half feeds AgendaOrder with JSON or pairs
 * and compares its text, numbers, sorting and hash. The second half gives AgendaTracker an event
 * stream and a loader whose answers are parked in a list until the test settles them, so late,
 * stale and failed answers can be played in a chosen order. Stream and fetches are declared before
 * the tracker in each test, so they outlive it. Events put on the stream are checked after one
 * turn of the event loop, answers to a fetch at once.
 */
#include "core/callkit/support/agenda_order.h"
#include "core/callkit/support/agenda_tracker.h"
#include "models/zel_actor.h"
#include "utils/logger.h"
#include "utils/shared_result.h"

#include "stderr_capture.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace zel;
using Json = nlohmann::ordered_json;

// Has to stand at global scope, since the macro specialises a Qt template and does not compile
// inside the anonymous namespace below.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

using Pairs = std::vector<std::pair<qint64, int>>;

// The nested braces become objects, because nlohmann reads a list of pairs with text first as an
// object: the result is {"agenda":{"list":[...]}}.
Json agenda(const Json &items)
{
    return Json{{"agenda", {{"list", items}}}};
}

// One agenda item. The ids are Json values, so a row can mix numbers, text and other types:
// users({12, "x7"}) gives {"users":[{"id":12},{"id":"x7"}]}.
Json users(std::initializer_list<Json> ids)
{
    Json list = Json::array();
    for (const Json &id : ids)
        list.push_back(Json{{"id", id}});
    return Json{{"users", list}};
}

// An actor fetch that answers when the test says so.
struct PendingFetches
{
    // In the order the tracker asked, so index 0 is the oldest fetch. The result here and the one
    // awaited in loader() share their state: setting this one resumes the waiting coroutine.
    QList<std::pair<QString, SharedResult<std::shared_ptr<ZelActor>>>> list;

    // Fetches still open end with no actor, so no coroutine is left waiting.
    ~PendingFetches()
    {
        // Goes over the answered ones as well, so this relies on a second setValue being harmless.
        for (auto &fetch : list)
            fetch.second.setValue(nullptr);
    }

    AgendaTracker::ActorLoader loader()
    {
        // The body runs up to its co_await as soon as it is called, so the fetch is in the list
        // when start() returns. The lambda's captured pointer is used before that suspension and
        // not after it; from then on the coroutine needs only its own local result.
        return [this](QString, QString actorId) -> QCoro::Task<std::shared_ptr<ZelActor>> {
            SharedResult<std::shared_ptr<ZelActor>> result;
            list.append({actorId, result});
            co_return co_await result;
        };
    }
    static std::shared_ptr<ZelActor> actor(const QString &id, const Json &data)
    {
        auto a = std::make_shared<ZelActor>();
        a->id = id;
        a->data = data;
        return a;
    }
};

// Wraps a model the way the stream carries it, under "model" in the payload. The model is passed
// raw so that tests can leave out the data or give it a wrong type.
EventMsg update(const Json &model)
{
    EventMsg e;
    e.type = EventMsgType::updateActor;
    e.payload = Json{{"model", model}};
    return e;
}

} // namespace

class TestAgendaOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Some tests below look for log lines on stderr, so logging has to be set up before the first
    // of them.
    void initTestCase() { initLogger(); }

    // The actor data travels through the table as dumped text and is parsed again in
    // fromActorData(); the expected order is compared through toString().
    void fromActorData_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("order");
        const auto row = [](const char *name, const Json &data, const char *order) {
            QTest::newRow(name) << QByteArray::fromStdString(data.dump())
                                << QString::fromUtf8(order);
        };
        // User 15 is in both items and keeps the first position, 1. User 20 is in the second item
        // alone and gets 2.
        row("two items", agenda(Json::array({users({12, 15}), users({15, 20})})),
            "AgendaOrder({12: 1, 15: 1, 20: 2})");
        // Text that reads as a whole number counts as an id. "x7", 3.5 and true are dropped
        // without dropping their neighbour 12.
        row("ids as text", agenda(Json::array({users({"12", "x7", 3.5, true}), users({"9"})})),
            "AgendaOrder({12: 1, 9: 2})");
        // Skipped items still use up their position. The text, the item whose users are no list
        // and the item without users take 1 to 3, so the fourth gives its one usable id, 6, the
        // number 4.
        row("malformed items skipped one by one",
            agenda(Json::array(
                {"text", Json{{"users", "no"}}, Json{{"title", "none"}},
                 Json{{"users", Json::array({5, Json{{"name", "no id"}}, Json{{"id", 6}}})}}})),
            "AgendaOrder({6: 4})");
        row("no agenda", Json{{"other", 1}}, "AgendaOrder({})");
        row("agenda not an object", Json{{"agenda", Json::array()}}, "AgendaOrder({})");
        row("no list", Json{{"agenda", {{"items", Json::array()}}}}, "AgendaOrder({})");
        row("empty list", agenda(Json::array()), "AgendaOrder({})");
        row("not an object", Json::array({1, 2}), "AgendaOrder({})");
    }
    void fromActorData()
    {
        // The data goes in by pointer here; noDataIsEmpty() covers the optional form and the null
        // pointer.
        QFETCH(QByteArray, data);
        QFETCH(QString, order);
        const Json json = Json::parse(data.toStdString());
        const AgendaOrder o = AgendaOrder::fromActorData(&json);
        QCOMPARE(o.toString(), order);
        // Ties isEmpty() to the text form, so the two cannot drift apart unnoticed.
        QCOMPARE(o.isEmpty(), order == QLatin1String("AgendaOrder({})"));
        QCOMPARE(o.isNotEmpty(), !o.isEmpty());
    }

    void noDataIsEmpty()
    {
        QVERIFY(AgendaOrder::fromActorData(std::optional<Json>()).isEmpty());
        QVERIFY(AgendaOrder::fromActorData(nullptr) == AgendaOrder());
    }

    void numberFor_data()
    {
        QTest::addColumn<QString>("identity");
        // A marker of its own is needed for no attribute, because the empty text is a case too, in
        // the last row.
        QTest::addColumn<QString>("attribute"); // "-" for none
        QTest::addColumn<int>("number");        // 0 for none
        QTest::newRow("attribute") << "whatever"
                                   << "15" << 1;
        // The attribute's 20 gives 2; the identity's 12 would have given 1.
        QTest::newRow("attribute wins over identity") << "12#desktop"
                                                      << "20" << 2;
        QTest::newRow("identity before #") << "34#desktop"
                                           << "-" << 3;
        // An attribute that is no number counts as absent, so the 20 before the # decides.
        QTest::newRow("bad attribute falls back") << "20#web"
                                                  << "abc" << 2;
        QTest::newRow("identity without #") << "12"
                                            << "-" << 1;
        QTest::newRow("unknown user") << "99#desktop"
                                      << "-" << 0;
        QTest::newRow("no user id") << "agent-xyz"
                                    << "-" << 0;
        // The empty attribute falls back to the identity, where the part before the # is "x". The
        // 34 after it is not tried, although the order has a number for 34.
        QTest::newRow("empty attribute") << "x#34"
                                         << "" << 0;
    }
    void numberFor()
    {
        QFETCH(QString, identity);
        QFETCH(QString, attribute);
        QFETCH(int, number);
        const AgendaOrder order = AgendaOrder::fromPairs({{12, 1}, {15, 1}, {20, 2}, {34, 3}});
        const std::optional<QString> attr =
            attribute == QLatin1String("-") ? std::nullopt : std::optional<QString>(attribute);
        const std::optional<int> got = order.numberFor(identity, attr);
        QCOMPARE(got.value_or(0), number);
        // Tells no number apart from a number that is 0, which value_or(0) alone would let pass as
        // the same.
        QCOMPARE(got.has_value(), number != 0);
    }

    // An unknown id, no id and an empty order all give no number rather than a default.
    void numberForUserId()
    {
        const AgendaOrder order = AgendaOrder::fromPairs({{12, 1}});
        QCOMPARE(order.numberForUserId(12), std::optional<int>(1));
        QCOMPARE(order.numberForUserId(13), std::optional<int>());
        QCOMPARE(order.numberForUserId(std::nullopt), std::optional<int>());
        QCOMPARE(AgendaOrder().numberForUserId(12), std::optional<int>());
    }

    void sorted_data()
    {
        QTest::addColumn<QList<int>>("positions"); // 0 for none
        QTest::addColumn<QStringList>("expected");
        // The items are named a, b, c, d by index. c has 1 and a has 2, then b and d follow
        // without a number, in the order they came in.
        QTest::newRow("2, none, 1, none")
            << QList<int>{2, 0, 1, 0} << QStringList{"c", "a", "b", "d"};
        // The sort has to be stable: a, b and d share position 1 and stay in that order, while c
        // goes behind them.
        QTest::newRow("equal positions keep input order")
            << QList<int>{1, 1, 0, 1} << QStringList{"a", "b", "d", "c"};
        QTest::newRow("none at all keeps order")
            << QList<int>{0, 0, 0} << QStringList{"a", "b", "c"};
        QTest::newRow("descending") << QList<int>{3, 2, 1} << QStringList{"c", "b", "a"};
        QTest::newRow("empty") << QList<int>{} << QStringList{};
    }
    void sorted()
    {
        QFETCH(QList<int>, positions);
        QFETCH(QStringList, expected);
        QList<std::pair<QString, int>> items;
        for (int i = 0; i < positions.size(); ++i)
            items.append({QString(QChar(u'a' + i)), positions.at(i)});
        // Static, with the position read through the function given, so any item type can be
        // sorted without an AgendaOrder at hand.
        const auto out = AgendaOrder::sorted<std::pair<QString, int>>(
            items, [](const std::pair<QString, int> &item) {
                return item.second ? std::optional<int>(item.second) : std::nullopt;
            });
        QStringList names;
        for (const auto &item : out)
            names << item.first;
        QCOMPARE(names, expected);
    }

    // The order in which pairs are added must not matter for equality, and equal orders must hash
    // alike or they would break as keys of a QHash.
    void equalityAndHashFollowTheMap()
    {
        const AgendaOrder a = AgendaOrder::fromPairs({{12, 1}, {15, 2}});
        const AgendaOrder b = AgendaOrder::fromPairs({{15, 2}, {12, 1}});
        const AgendaOrder c = AgendaOrder::fromPairs({{12, 1}, {15, 3}});
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(a != c);
        QVERIFY(a != AgendaOrder());
        QVERIFY(AgendaOrder::fromPairs({}) == AgendaOrder());
        QCOMPARE(qHash(AgendaOrder::fromPairs({})), qHash(AgendaOrder()));
        // A repeated id keeps its first position.
        QCOMPARE(AgendaOrder::fromPairs({{7, 1}, {7, 2}}).toString(), "AgendaOrder({7: 1})");
    }

    // Tracking: the engine's agenda of a call.

    void loadAppliesTheActorsOrder()
    {
        EventsController stream;
        PendingFetches fetches;
        AgendaTracker tracker(stream, fetches.loader());
        QSignalSpy changed(&tracker, &AgendaTracker::changed);
        tracker.start(QStringLiteral("w1"), QStringLiteral("a1"));
        QVERIFY(tracker.isListening());
        QCOMPARE(fetches.list.size(), 1);
        QCOMPARE(fetches.list.first().first, QStringLiteral("a1"));
        // Begun after start() and before the answer, so the line found below was logged while the
        // answer was applied.
        StderrCapture err;
        fetches.list.first().second.setValue(
            PendingFetches::actor("a1", agenda(Json::array({users({12})}))));
        // The answer is applied inside setValue, without a turn of the event loop. One signal in
        // all also shows that start() on a still empty order notified nobody.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(tracker.order().toString(), "AgendaOrder({12: 1})");
        QVERIFY(err.text().contains("[CallKit] agenda order AgendaOrder({12: 1})"));
        QCOMPARE(tracker.numberFor("12#desktop", std::nullopt), std::optional<int>(1));
    }

    void aFetchAnsweringAfterANewerCallIsDropped()
    {
        EventsController stream;
        PendingFetches fetches;
        AgendaTracker tracker(stream, fetches.loader());
        QSignalSpy changed(&tracker, &AgendaTracker::changed);
        tracker.start(QStringLiteral("w1"), QStringLiteral("old"));
        tracker.start(QStringLiteral("w1"), QStringLiteral("new"));
        QCOMPARE(fetches.list.size(), 2);
        // The older fetch answers while the newer one is still open. Taking it would show the
        // agenda of a call that has been replaced.
        fetches.list[0].second.setValue(
            PendingFetches::actor("old", agenda(Json::array({users({1})}))));
        QVERIFY(tracker.order().isEmpty());
        QCOMPARE(changed.size(), 0);
        fetches.list[1].second.setValue(
            PendingFetches::actor("new", agenda(Json::array({users({2})}))));
        QCOMPARE(tracker.order().toString(), "AgendaOrder({2: 1})");
        // After the end, a late answer is dropped too.
        tracker.start(QStringLiteral("w1"), QStringLiteral("third"));
        // Stopping before the answer leaves the third fetch open; its answer below must not fill
        // the order of a tracker at rest.
        tracker.stop();
        fetches.list[2].second.setValue(
            PendingFetches::actor("third", agenda(Json::array({users({3})}))));
        QVERIFY(tracker.order().isEmpty());
        QVERIFY(!tracker.isListening());
    }

    void realtimeUpdatesOfTheCallsActor()
    {
        // The fetch made by start() is not answered in this test, so each order seen here comes
        // from the stream.
        EventsController stream;
        PendingFetches fetches;
        AgendaTracker tracker(stream, fetches.loader());
        QSignalSpy changed(&tracker, &AgendaTracker::changed);
        tracker.start(QStringLiteral("w1"), QStringLiteral("a1"));
        QCOMPARE(stream.listenerCount(), 1);

        stream.add(update(Json{{"id", "a1"}, {"data", agenda(Json::array({users({5, 6})}))}}));
        // Gives the stream a turn of the event loop to deliver before the checks.
        QCoreApplication::processEvents();
        QCOMPARE(tracker.order().toString(), "AgendaOrder({5: 1, 6: 1})");
        QCOMPARE(changed.size(), 1);

        // Without agenda, another actor, no data, not an object: nothing changes.
        stream.add(update(Json{{"id", "a1"}, {"data", Json{{"title", "x"}}}}));
        stream.add(update(Json{{"id", "a2"}, {"data", agenda(Json::array({users({9})}))}}));
        stream.add(update(Json{{"id", "a1"}}));
        stream.add(update(Json{{"id", "a1"}, {"data", "text"}}));
        EventMsg noModel;
        noModel.payload = Json{{"model", "a1"}};
        stream.add(noModel);
        QCoreApplication::processEvents();
        QCOMPARE(tracker.order().toString(), "AgendaOrder({5: 1, 6: 1})");
        QCOMPARE(changed.size(), 1);

        // An equal order notifies nobody and logs nothing.
        StderrCapture err;
        // 5 and 6 have changed places inside one item. Both still have position 1, so the map is
        // the same as before.
        stream.add(update(Json{{"id", "a1"}, {"data", agenda(Json::array({users({6, 5})}))}}));
        QCoreApplication::processEvents();
        QCOMPARE(changed.size(), 1);
        QVERIFY(!err.text().contains("agenda order"));

        // A new call: at most one subscription, the order emptied.
        tracker.start(QStringLiteral("w1"), QStringLiteral("a2"));
        // The subscription for a1 is replaced and not added to; a second one would apply each
        // event twice.
        QCOMPARE(stream.listenerCount(), 1);
        QVERIFY(tracker.order().isEmpty());
        // The second signal comes from emptying the order {5: 1, 6: 1}. Had it been empty already,
        // there would be nothing to tell.
        QCOMPARE(changed.size(), 2);
        tracker.stop();
        QCOMPARE(stream.listenerCount(), 0);
    }

    // An empty actor id makes start() neither fetch nor subscribe.
    void noActorNoTracking()
    {
        EventsController stream;
        PendingFetches fetches;
        AgendaTracker tracker(stream, fetches.loader());
        tracker.start(QStringLiteral("w1"), QString());
        QCOMPARE(fetches.list.size(), 0);
        QCOMPARE(stream.listenerCount(), 0);
        QVERIFY(tracker.order().isEmpty());
    }

    void aFailedFetchLeavesTheOrderEmpty()
    {
        EventsController stream;
        AgendaTracker tracker(stream,
                              [](QString, QString) -> QCoro::Task<std::shared_ptr<ZelActor>> {
                                  throw std::runtime_error("offline");
                                  // Not reached, but its presence makes the lambda a coroutine.
                                  // The exception is then kept in the task and comes out where the
                                  // tracker awaits it, instead of being thrown from the call
                                  // itself.
                                  co_return std::shared_ptr<ZelActor>();
                              });
        // Begun before start(), since the loader fails as soon as it is called.
        StderrCapture err;
        tracker.start(QStringLiteral("w1"), QStringLiteral("a1"));
        QCoreApplication::processEvents();
        const QByteArray printed = err.text();
        QVERIFY2(printed.contains("Failed to load agenda order"), printed.constData());
        QVERIFY(tracker.order().isEmpty());
        // A realtime update can still bring one.
        stream.add(update(Json{{"id", "a1"}, {"data", agenda(Json::array({users({4})}))}}));
        QCoreApplication::processEvents();
        QCOMPARE(tracker.order().toString(), "AgendaOrder({4: 1})");
    }
};

// A QCoreApplication is enough: the tests need an event loop but no window.
QTEST_GUILESS_MAIN(TestAgendaOrder)
#include "tst_agenda_order.moc"
