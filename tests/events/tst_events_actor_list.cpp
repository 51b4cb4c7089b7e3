/*
 * Sends realtime frames, written as JSON, through an EventsController and Events into an
 * EventsActorList, and checks what they do to the ActorListController behind it. The list starts
 * with three actors, and the tests look at the order of ids, at the held actor objects and at the
 * refetches recorded by a fake source. deliver() puts a frame on the stream and waits until the
 * stream has handed out a message. Actors come from the ActorsService singleton, so it is reset
 * both before and after each test.
 */
#include "core/events/events.h"
#include "core/services/actors_service.h"
#include "models/zel_reaction.h"
#include "screens/home/events_actor_list.h"
#include "utils/logger.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace zel;

namespace {

// The server's answers to the actor refetch, recorded.
class FakeActorSource : public ActorSource
{
public:
    // One "workspace/actor" entry for each actorGet call, in call order.
    QStringList fetched;
    QCoro::Task<std::shared_ptr<ZelActor>> actorGet(QString accId, QString actorId) override
    {
        fetched.append(accId + '/' + actorId);
        // The update time of 500 is chosen to move a row: it lies above the 300 of a1 and far
        // below a3, so a refetched a2 climbs from last place to the middle.
        co_return ZelActor::fromJson(
            Json{{"id", actorId.toStdString()}, {"title", "refetched"}, {"updatedAt", 500}},
            Json(accId.toStdString()));
    }
    QCoro::Task<std::shared_ptr<ZelActor>> actorGetByRef(QString, qint64, QString) override
    {
        // There is no co_return here, so this is a plain function and it throws at the call
        // itself, not when a task is awaited.
        throw std::logic_error("unused");
    }
    QCoro::Task<QList<std::shared_ptr<ZelActor>>> actorsFiltersGet(ActorFilter) override
    {
        co_return {};
    }
    QCoro::Task<std::shared_ptr<ZelActor>> createActor(ActorCreate) override
    {
        throw std::logic_error("this source does not write actors");
        // Never reached, but its presence makes the function a coroutine: the exception is then
        // kept in the task and rethrown to whoever awaits it. The same holds for updateActor.
        co_return std::shared_ptr<ZelActor>();
    }
    QCoro::Task<std::shared_ptr<ZelActor>> updateActor(ActorUpdate) override
    {
        throw std::logic_error("this source does not write actors");
        co_return std::shared_ptr<ZelActor>();
    }
};

// The defaults fit the session set in init(): user 42 has access, the workspace is w1 and the form
// is 7. A test that wants an actor to be refused or dropped changes one of these or passes a chat
// type.
Json actorJson(const char *id, qint64 updatedAt, const char *chatType = nullptr)
{
    Json model{{"id", id},
               {"accId", "w1"},
               {"formId", 7},
               {"title", id},
               {"updatedAt", updatedAt},
               {"access", Json::array({Json{{"userId", 42}, {"name", "me"}}})}};
    if (chatType)
        model["data"] = Json{{"chatType", chatType}};
    return model;
}

} // namespace

class TestEventsActorList : public QObject
{
    Q_OBJECT
    std::unique_ptr<EventsController> m_stream;
    std::unique_ptr<Events> m_events;
    std::unique_ptr<ActorListController> m_controller;
    std::unique_ptr<EventsActorList> m_list;
    std::shared_ptr<FakeActorSource> m_source;

    QStringList ids() const
    {
        // Follows the controller's own item order, so comparing the result also checks the
        // sorting.
        QStringList out;
        for (const auto &actor : m_controller->items())
            out.append(actor->id);
        return out;
    }
    std::shared_ptr<ZelActor> actor(const QString &id) const
    {
        for (const auto &a : m_controller->items()) {
            if (a->id == id)
                return a;
        }
        return nullptr;
    }
    void deliver(const Json &frame)
    {
        // Captured by reference in the listener below, which therefore must not run once this
        // method has returned.
        bool done = false;
        m_stream->add(EventMsg::fromWsJson(frame));
        auto marker = m_stream->listen([&](const EventMsg &) { done = true; });
        // An empty message that gives the marker something to receive, as the marker starts
        // listening only after the frame was added. Work the frame starts beyond the stream, such
        // as a refetch, may still be running afterwards, so tests wait for that with QTRY macros.
        m_stream->add(EventMsg());
        QTRY_VERIFY(done);
    }

private Q_SLOTS:
    void initTestCase() { initLogger(); }

    void init()
    {
        m_source = std::make_shared<FakeActorSource>();
        ActorsService::instance().resetForTest();
        // The reset comes first and the fake source second, so that refetches in the test go to
        // this source.
        ActorsService::instance().setSource(m_source);
        m_stream = std::make_unique<EventsController>();
        m_events = std::make_unique<Events>(*m_stream);
        m_events->setSessionReader([] { return EventsSession{42, "w1", 7}; });
        // Swallows notifications, so that the reactions delivered here do not show anything on the
        // desktop.
        m_events->setNotificationShower(
            [](QString, QString, ZelNotification) -> QCoro::Task<> { co_return; });
        // The page loader returns nothing, so the list holds just what the tests add or deliver.
        // The last callback gives the time by which rows are sorted.
        m_controller = std::make_unique<ActorListController>(
            nullptr,
            [](int, int) -> QCoro::Task<QList<std::shared_ptr<ZelActor>>> { co_return {}; },
            [](const std::shared_ptr<ZelActor> &a) { return a->updated(); }, SmartListType::events);
        // Added as a1, a2, a3 with the times 300, 200 and 8,640,000. Sorted newest first, the list
        // reads a3, a1, a2, which is the starting order the tests rely on.
        m_controller->addItems(
            {ActorsService::instance().actor(ZelActor::fromJson(actorJson("a1", 300), Json("w1"))),
             ActorsService::instance().actor(ZelActor::fromJson(actorJson("a2", 200), Json("w1"))),
             ActorsService::instance().actor(
                 ZelActor::fromJson(actorJson("a3", 100 * 86400), Json("w1")))});
        m_list = std::make_unique<EventsActorList>(m_controller.get());
        m_events->setActorsController(m_list.get());
    }

    void cleanup()
    {
        // Users go before what they use: Events was given both the list and the stream, and the
        // list was given the controller.
        m_events.reset();
        m_list.reset();
        m_controller.reset();
        m_stream.reset();
        ActorsService::instance().resetForTest();
    }

    // The held actor takes the title, description, access, data and privileges
    // of the change and nothing else: a newer update time, a star or an unread
    // count in the frame leave the row where it was.
    void updateInPlace_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("updateActor") << "updateActor";
        QTest::newRow("viewActor") << "viewActor";
        QTest::newRow("updateAccess") << "updateAccess";
        QTest::newRow("createAccess") << "createAccess";
    }
    void updateInPlace()
    {
        QFETCH(QString, type);
        // Kept to show that the frame changes this very object; other holders of the pointer would
        // not notice a replacement.
        const auto held = actor("a2");
        QCOMPARE(ids(), (QStringList{"a3", "a1", "a2"}));
        // The time in the frame is 25,920,000, above the 8,640,000 of a3. If it were taken over,
        // a2 would jump to the top and the order check at the end would fail.
        Json model = actorJson("a2", 300 * 86400);
        model["title"] = "renamed";
        model["description"] = "new words";
        model["data"] = Json{{"place", "hall"}};
        model["access"].push_back(Json{{"userId", 5}, {"name", "x"}});
        model["starred"] = true;
        model["unreadReactions"] = 9;
        // Created before the frame is delivered, as a spy records only signals sent after it
        // exists.
        QSignalSpy resorted(m_controller.get(), &SmartListControllerBase::changed);
        deliver(Json{{"type", type.toStdString()},
                     {"payload", {{"model", model}, {"privs", {{"modify", true}}}}}});
        QCOMPARE(actor("a2"), held);
        QCOMPARE(held->title(), QStringLiteral("renamed"));
        QCOMPARE(held->description, QStringLiteral("new words"));
        QCOMPARE(held->data, (Json{{"place", "hall"}}));
        QCOMPARE(held->access.size(), 2);
        QVERIFY(held->privs.modify);
        QCOMPARE(held->updatedAt, 200);
        QCOMPARE(held->starred, false);
        QCOMPARE(held->unreadReactions, 0);
        // Re-sorted by the unchanged time: the order stays.
        QTRY_VERIFY(!resorted.isEmpty());
        QCOMPARE(ids(), (QStringList{"a3", "a1", "a2"}));
    }

    void newActorInRange()
    {
        // Newer than the oldest loaded actor: added; older: left to paging.
        deliver(
            Json{{"type", "updateActor"}, {"payload", {{"model", actorJson("new", 150 * 86400)}}}});
        deliver(Json{{"type", "updateActor"}, {"payload", {{"model", actorJson("old", 1)}}}});
        // Its time of 17,280,000 is the newest of all, so only the chat type can keep it out: this
        // controller is an events list.
        deliver(Json{{"type", "updateActor"},
                     {"payload", {{"model", actorJson("chat", 200 * 86400, "p2p")}}}});
        // The time of "new", 12,960,000, is above the 8,640,000 of a3, so it goes first. The frame
        // for "old" has the time 1, below the 200 of a2, the oldest row.
        QCOMPARE(ids(), (QStringList{"new", "a3", "a1", "a2"}));
    }

    void accessRemoved()
    {
        Json model = actorJson("a1", 300);
        // The access list that remains names only user 5. The session's user 42 is no longer in
        // it, so the row has to go.
        model["access"] = Json::array({Json{{"userId", 5}, {"name", "x"}}});
        deliver(Json{{"type", "deleteAccess"}, {"payload", {{"model", model}}}});
        QCOMPARE(ids(), (QStringList{"a3", "a2"}));
    }

    void signEntryRefetches()
    {
        const Json reaction{{"id", "r1"},
                            {"rootActorId", "a2"},
                            {"user", {{"id", 9}}},
                            {"data", {{"type", "sign"}}}};
        deliver(Json{{"type", "createReaction"}, {"payload", {{"model", reaction}}}});
        QVERIFY(actor("a2")->lastReaction);
        QCOMPARE(actor("a2")->lastReaction->id, QStringLiteral("r1"));
        // The refetch may finish after deliver() has returned, so this and the next checks poll.
        QTRY_COMPARE(m_source->fetched, QStringList{"w1/a2"});
        QTRY_COMPARE(actor("a2")->title(), QStringLiteral("refetched"));
        // The refreshed copy is newer: the list is sorted again after the refetch.
        QTRY_COMPARE(ids(), (QStringList{"a3", "a2", "a1"}));

        // A plain comment is no execution step: no refetch.
        deliver(Json{{"type", "createReaction"},
                     {"payload", {{"model", {{"id", "r2"}, {"rootActorId", "a1"}}}}}});
        // The comment still becomes the actor's latest reaction; only the refetch is left out.
        QCOMPARE(actor("a1")->lastReaction->id, QStringLiteral("r2"));
        QCOMPARE(m_source->fetched.size(), 1);
    }

    void editAndDeleteTouchOnlyTheLatest()
    {
        deliver(Json{{"type", "createReaction"},
                     {"payload",
                      {{"model", {{"id", "r1"}, {"rootActorId", "a1"}, {"description", "v1"}}}}}});
        const auto latest = actor("a1")->lastReaction;
        deliver(Json{{"type", "updateReaction"},
                     {"payload", {{"model", {{"id", "older"}, {"rootActorId", "a1"}}}}}});
        deliver(Json{{"type", "deleteReaction"},
                     {"payload", {{"model", {{"id", "older"}, {"rootActorId", "a1"}}}}}});
        // Compares pointers: a change or deletion of a reaction other than r1 must leave the held
        // one untouched.
        QCOMPARE(actor("a1")->lastReaction, latest);
        deliver(Json{{"type", "updateReaction"},
                     {"payload",
                      {{"model", {{"id", "r1"}, {"rootActorId", "a1"}, {"description", "v2"}}}}}});
        QCOMPARE(actor("a1")->lastReaction->description, QStringLiteral("v2"));
        deliver(Json{{"type", "deleteReaction"},
                     {"payload", {{"model", {{"id", "r1"}, {"rootActorId", "a1"}}}}}});
        // Deleting the latest reaction leaves the actor with none; no earlier one takes its place.
        QVERIFY(!actor("a1")->lastReaction);
    }

    void readMarks()
    {
        deliver(Json{
            {"type", "readReaction"},
            {"payload", {{"userId", 42}, {"model", {{"rootActorId", "a1"}, {"readTime", 77}}}}}});
        // User 42 is the session's own user, and reading one's own chat says nothing about others,
        // so the mark stays at 0. The same frame from user 5 raises it to 77.
        QCOMPARE(actor("a1")->maxReadTimeOtherUsers, 0);
        deliver(Json{
            {"type", "readReaction"},
            {"payload", {{"userId", 5}, {"model", {{"rootActorId", "a1"}, {"readTime", 77}}}}}});
        QCOMPARE(actor("a1")->maxReadTimeOtherUsers, 77);
    }

    void destroyedControllerIsNone()
    {
        // The list and Events stay alive and registered while their controller is gone. Lookups
        // must then find nothing, and frames that would update or remove a row must pass without
        // touching the destroyed object.
        m_controller.reset();
        QVERIFY(!m_list->containsActor("a1"));
        deliver(Json{{"type", "updateActor"}, {"payload", {{"model", actorJson("a1", 1)}}}});
        deliver(Json{{"type", "deleteAccess"}, {"payload", {{"model", actorJson("a1", 1)}}}});
    }
};

QTEST_MAIN(TestEventsActorList)
#include "tst_events_actor_list.moc"
#include <stdexcept>
