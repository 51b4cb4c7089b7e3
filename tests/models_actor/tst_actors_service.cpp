/*
 * Checks that ActorsService keeps one shared object per actor identifier, whichever call brought
 * the data in, and pins down the results of diffLinks, linkTargets and the text of
 * MissingEdgeTypeException. FakeActorSource plays the server: a test fills its map or page, runs a
 * service task to its end with QCoro::waitFor, then compares object pointers, listener counts and
 * recorded calls. The service is one instance for the whole process, so init() has to reset it and
 * plug in a new fake before each test function. failureOf turns a failed task into text that can
 * be compared.
 */
#include "core/services/actors_service.h"
#include "core/services/links_diff.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <stdexcept>

using namespace zel;

namespace {
Json parse(const char *text)
{
    return Json::parse(text);
}

// Answers each fetch with a fresh parse of the JSON it holds, as the server
// wrappers do; records what was asked.
class FakeActorSource : public ActorSource
{
public:
    // Replies by actor identifier. Inserting under an existing key replaces the reply, which is
    // how a test makes the next fetch return different data.
    QMap<QString, Json> actors;
    QList<Json> page;
    QStringList calls;
    // Read by actorGet and updateActor alone; the other three calls answer normally even when it
    // is set.
    bool fail = false;

    QCoro::Task<std::shared_ptr<ZelActor>> actorGet(QString accId, QString actorId) override
    {
        calls << QStringLiteral("get ") + accId + u' ' + actorId;
        // Thrown inside a coroutine, the exception is stored in the task and comes out where the
        // task is awaited, not at the call.
        if (fail)
            throw std::runtime_error("refused");
        co_return ZelActor::fromJson(actors.value(actorId), Json(accId.toStdString()));
    }
    QCoro::Task<std::shared_ptr<ZelActor>> actorGetByRef(QString accId, qint64 formId,
                                                         QString ref) override
    {
        calls << QStringLiteral("ref %1 %2 %3").arg(accId).arg(formId).arg(ref);
        // Form and ref are only recorded; the reply is the first actor in key order, so the map
        // must not be empty.
        co_return ZelActor::fromJson(actors.first(), Json(accId.toStdString()));
    }
    QCoro::Task<QList<std::shared_ptr<ZelActor>>> actorsFiltersGet(ActorFilter filter) override
    {
        calls << QStringLiteral("filter %1 %2").arg(filter.offset).arg(filter.limit);
        QList<std::shared_ptr<ZelActor>> list;
        for (const Json &j : page)
            list.append(ZelActor::fromJson(j, Json(filter.accId.toStdString())));
        co_return list;
    }
    // Writes answer with the actor held under the identifier they name ("new"
    // for a creation), as the server returns the written actor.
    QCoro::Task<std::shared_ptr<ZelActor>> createActor(ActorCreate create) override
    {
        // A missing ref is recorded as "-". Ref and title share one arg() call, so a %4 inside ref
        // is left alone.
        calls << QStringLiteral("create %1 %2 %3 %4")
                     .arg(create.accId)
                     .arg(create.formId)
                     .arg(create.ref.value_or(QStringLiteral("-")), create.title);
        co_return ZelActor::fromJson(actors.value(QStringLiteral("new")),
                                     Json(create.accId.toStdString()));
    }
    QCoro::Task<std::shared_ptr<ZelActor>> updateActor(ActorUpdate update) override
    {
        calls << QStringLiteral("update %1 %2 %3").arg(update.accId, update.actorId, update.title);
        if (fail)
            throw std::runtime_error("refused");
        co_return ZelActor::fromJson(actors.value(update.actorId),
                                     Json(update.accId.toStdString()));
    }
};

// Returns the message of the task's exception, or an empty string on success, so comparing with an
// expected text also fails when nothing was thrown. The service call is evaluated before this
// function starts: an exception thrown by the call itself, not through the task, would escape the
// catch.
QCoro::Task<QString> failureOf(QCoro::Task<std::shared_ptr<ZelActor>> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

ZelLinkedActor linked(const char *actorId, const char *linkId)
{
    ZelLinkedActor l;
    l.actor.id = QString::fromLatin1(actorId);
    l.link.id = QString::fromLatin1(linkId);
    return l;
}
} // namespace

class TestActorsService : public QObject
{
    Q_OBJECT
    std::shared_ptr<FakeActorSource> m_source;

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so actors and recorded calls
    // from one do not reach the next.
    void init()
    {
        ActorsService::instance().resetForTest();
        m_source = std::make_shared<FakeActorSource>();
        ActorsService::instance().setSource(m_source);
    }

    void twoFetchesGiveOneObject()
    {
        auto &service = ActorsService::instance();
        m_source->actors.insert(QStringLiteral("a1"), parse(R"({"id":"a1","title":"One"})"));
        const auto first =
            QCoro::waitFor(service.actorGet(QStringLiteral("w"), QStringLiteral("a1")));
        int notified = 0;
        // Added after the first fetch, so the counter sees only the merges that follow.
        first->addListener([&] { ++notified; });

        m_source->actors.insert(QStringLiteral("a1"), parse(R"({"id":"a1","title":"Two"})"));
        const auto second =
            QCoro::waitFor(service.actorGet(QStringLiteral("w"), QStringLiteral("a1")));
        // Pointers are compared, not contents: the second reply must be merged into the object the
        // first caller still holds.
        QCOMPARE(second.get(), first.get());
        QCOMPARE(first->title(), QStringLiteral("Two"));
        QCOMPARE(notified, 1);

        const auto third =
            QCoro::waitFor(service.actorGetByRef(QStringLiteral("w"), 4, QStringLiteral("r")));
        QCOMPARE(third.get(), first.get());
        // The reply by ref carries the same title "Two" and still raises the count from 1 to 2, so
        // a merge notifies even without a change.
        QCOMPARE(notified, 2);
        QCOMPARE(service.size(), 1);
        QCOMPARE(m_source->calls,
                 (QStringList{QStringLiteral("get w a1"), QStringLiteral("get w a1"),
                              QStringLiteral("ref w 4 r")}));
    }

    void pagesMergeIntoHeldActors()
    {
        auto &service = ActorsService::instance();
        const auto held = service.actor(ZelActor::fromJson(parse(R"({"id":"b","updatedAt":1})")));
        // The page below has no such value; it is set here to show that a merge keeps fields the
        // reply leaves out.
        held->update({.maxReadTimeOtherUsers = 5});
        int notified = 0;
        held->addListener([&] { ++notified; });
        m_source->page = {parse(R"({"id":"c"})"), parse(R"({"id":"b","updatedAt":9})"),
                          parse(R"({"id":"d"})")};
        ActorFilter filter;
        filter.accId = QStringLiteral("w");
        filter.offset = 30;
        filter.limit = 30;
        const auto list = QCoro::waitFor(service.actorsFiltersGet(filter));
        QCOMPARE(list.size(), 3);
        QCOMPARE(list[0]->id, QStringLiteral("c"));
        QCOMPARE(list[1].get(), held.get());
        QCOMPARE(held->updatedAt, 9);
        QCOMPARE(held->maxReadTimeOtherUsers, 5);
        QCOMPARE(notified, 1);
        QCOMPARE(service.size(), 3);
        QCOMPARE(service.find(QStringLiteral("d")).get(), list[2].get());
        // The same page again changes nothing in identity and notifies once more.
        const auto again = service.actors(list);
        QCOMPARE(again, list);
        // The list already consists of the shared objects, so passing it back gives the same
        // pointers and the count stays at 1.
        QCOMPARE(notified, 1);
    }

    void writesShareTheHeldActor()
    {
        auto &service = ActorsService::instance();
        m_source->actors.insert(QStringLiteral("new"), parse(R"({"id":"n1","title":"Plan"})"));
        ActorCreate create;
        create.accId = QStringLiteral("w");
        create.formId = 7;
        create.ref = QStringLiteral("r1");
        create.title = QStringLiteral("Plan");
        const auto created = QCoro::waitFor(service.createActor(create));
        QCOMPARE(created->id, QStringLiteral("n1"));
        QCOMPARE(service.find(QStringLiteral("n1")).get(), created.get());
        int notified = 0;
        created->addListener([&] { ++notified; });

        m_source->actors.insert(QStringLiteral("n1"), parse(R"({"id":"n1","title":"Renamed"})"));
        ActorUpdate update;
        update.accId = QStringLiteral("w");
        update.actorId = QStringLiteral("n1");
        update.title = QStringLiteral("Renamed");
        const auto updated = QCoro::waitFor(service.updateActor(update));
        QCOMPARE(updated.get(), created.get());
        QCOMPARE(created->title(), QStringLiteral("Renamed"));
        QCOMPARE(notified, 1);
        QCOMPARE(m_source->calls, (QStringList{QStringLiteral("create w 7 r1 Plan"),
                                               QStringLiteral("update w n1 Renamed")}));

        // A refused update leaves the held actor as it was.
        m_source->fail = true;
        QCOMPARE(QCoro::waitFor(failureOf(service.updateActor(update))), QStringLiteral("refused"));
        QCOMPARE(created->title(), QStringLiteral("Renamed"));
        QCOMPARE(notified, 1);
    }

    void failuresReachTheCaller()
    {
        m_source->fail = true;
        QCOMPARE(QCoro::waitFor(failureOf(
                     ActorsService::instance().actorGet(QStringLiteral("w"), QStringLiteral("x")))),
                 QStringLiteral("refused"));
        // A refused fetch leaves no empty entry behind for x.
        QCOMPARE(ActorsService::instance().size(), 0);
        // Without a source the service gives its own message, and gives it through the task, since
        // failureOf can catch it only there.
        ActorsService::instance().setSource(nullptr);
        QCOMPARE(QCoro::waitFor(failureOf(
                     ActorsService::instance().actorGet(QStringLiteral("w"), QStringLiteral("x")))),
                 QStringLiteral("ActorsService has no actor source"));
    }

    void diff_data()
    {
        QTest::addColumn<QList<ZelLinkedActor>>("current");
        QTest::addColumn<QStringList>("wanted");
        QTest::addColumn<QStringList>("toAdd");
        QTest::addColumn<QStringList>("toRemove"); // link identifiers
        // b is in both lists and stays; c is wanted but not linked, so it is added; a is linked
        // but not wanted, so its link la goes.
        QTest::newRow("a,b towards b,c")
            << QList<ZelLinkedActor>{linked("a", "la"), linked("b", "lb")} << QStringList{"b", "c"}
            << QStringList{"c"} << QStringList{"la"};
        QTest::newRow("same set") << QList<ZelLinkedActor>{linked("a", "la")} << QStringList{"a"}
                                  << QStringList{} << QStringList{};
        QTest::newRow("empty wanted ids ignored")
            << QList<ZelLinkedActor>{linked("a", "la"), linked("b", "lb")}
            << QStringList{"", "b", "d", "e"} << QStringList{"d", "e"} << QStringList{"la"};
        QTest::newRow("nothing wanted")
            << QList<ZelLinkedActor>{linked("a", "la"), linked("b", "lb")} << QStringList{}
            << QStringList{} << QStringList{"la", "lb"};
    }
    void diff()
    {
        QFETCH(QList<ZelLinkedActor>, current);
        QFETCH(QStringList, wanted);
        QFETCH(QStringList, toAdd);
        QFETCH(QStringList, toRemove);
        const LinksDiff d = diffLinks(current, wanted);
        QCOMPARE(d.toAdd, toAdd);
        QStringList removed;
        // toRemove holds whole linked actors. Their link identifiers are compared by position, so
        // the order counts too: la before lb.
        for (const auto &l : d.toRemove)
            removed << l.link.id;
        QCOMPARE(removed, toRemove);
        QCOMPARE(d.isEmpty(), toAdd.isEmpty() && toRemove.isEmpty());
    }

    void linkTargetsDropEmptySourceAndRepeats()
    {
        // Each target is kept at its first place: a stays, then the empty one, the second a and
        // the source s drop out, and b stays.
        QCOMPARE(linkTargets(QStringLiteral("s"), {"a", "", "a", "s", "b"}),
                 (QStringList{"a", "b"}));
        QVERIFY(linkTargets(QStringLiteral("s"), {"s", ""}).isEmpty());
    }

    void missingEdgeTypeText()
    {
        const MissingEdgeTypeException e(QStringLiteral("ws9"));
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral(
                     "MissingEdgeTypeException: no \"hierarchy\" edge type in workspace ws9"));
        QCOMPARE(e.typeName(), QStringLiteral("hierarchy"));
    }
};

// Needs no display. The moc file is included because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestActorsService)
#include "tst_actors_service.moc"
