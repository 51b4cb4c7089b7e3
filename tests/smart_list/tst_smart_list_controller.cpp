// The paged list controller: pages, states, offsets, the search for an item,
// the load generation and the ordering operations.

#include "fake_pages.h"
#include "models/attachment.h"
#include "models/zel_actor.h"
#include "pinned_date.h"
#include "smart_list_controller.h"
#include "utils/clock.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

using namespace zel;
using namespace zeltest;

// Lists hold records by value or, for the shared actors, through a pointer.
static_assert(SmartListRecord<Attachment>);
static_assert(SmartListRecord<std::shared_ptr<ZelActor>>);
static_assert(SmartListRecord<Rec>);
// The refused type matters as much as the accepted ones: without it a concept that let everything
// through would still pass here.
static_assert(!SmartListRecord<QString>);

// The test data below keeps lists of records in a column, and QTest stores column values as meta
// types. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<zeltest::Rec>)

namespace {
const QDateTime kNewest = QDateTime(QDate(2026, 1, 10), QTime(12, 0));

// The controller's constructor calls pages.loader(), so pages must be declared, and with that
// constructed, before the controller. Destruction runs the other way round and the controller goes
// first.
struct Fixture
{
    FakePages pages;
    SmartListController<Rec> controller;

    // With withRefresh the same fake serves older and newer pages, so pages.calls holds both kinds
    // in the order they were asked for. Without it the loader for newer pages is empty.
    explicit Fixture(int initOffset = 0, bool withRefresh = false)
        : controller(
              {}, pages.loader(), [](const Rec &r) { return r.at; }, SmartListType::events,
              {initOffset, withRefresh ? pages.loader() : SmartListController<Rec>::Loader{}})
    {}
    // Blocks in an event loop until this load is done. A newer page started along with it is not
    // waited for, which is why tests with a refresh loader poll with QTRY_COMPARE afterwards.
    void loadMore(const QString &toId = {}) { QCoro::waitFor(controller.loadMore(toId)); }
};

QStringList ids(const QList<Rec> &records)
{
    QStringList out;
    for (const Rec &r : records)
        out << r.id;
    return out;
}
QStringList ids(const SmartListController<Rec> &c)
{
    return ids(c.items());
}
} // namespace

class TstSmartListController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // 60 records make exactly two full pages, so nothing in the second reply tells that the list
    // has ended. Only the empty third page, asked for at offset 60, turns the state to finish.
    void pagesUntilEmpty()
    {
        Fixture f;
        f.pages.records = makeRecs(60, kNewest, 10);
        QSignalSpy changed(&f.controller, &SmartListControllerBase::changed);
        // The state is loading before anything was asked for, so a new list does not pass for an
        // empty one.
        QCOMPARE(f.controller.state(), SmartListState::loading);
        f.loadMore();
        QCOMPARE(f.controller.state(), SmartListState::ready);
        f.loadMore();
        f.loadMore();
        QCOMPARE(f.controller.count(), 60);
        QCOMPARE(f.controller.state(), SmartListState::finish);
        QCOMPARE(f.pages.calls, (QList<FakePages::Call>{{0, 30}, {30, 30}, {60, 30}}));
        QVERIFY(changed.count() >= 6); // loading and result of each page
        // Once finished, a further call returns without a request: the count of calls stays at 3.
        f.loadMore();
        QCOMPARE(f.pages.calls.size(), 3);
    }

    // Started at 45, the first load brings 45..74 and then by itself asks for the newer page at 45
    // - 30 = 15. The remaining 15 come only with an explicit loadRefresh().
    void initialOffsetLoadsNewerPagesAbove()
    {
        Fixture f(45, true);
        f.pages.records = makeRecs(200, kNewest, 10);
        f.loadMore();
        QTRY_COMPARE(f.pages.calls.size(), 2);
        QCOMPARE(f.pages.calls, (QList<FakePages::Call>{{45, 30}, {15, 30}}));
        QTRY_COMPARE(f.controller.count(), 60);
        // The refresh offset is the number of records on the server that are newer than the first
        // one held, here r0..r14.
        QCOMPARE(f.controller.refreshOffset(), 15);
        QCoro::waitFor(f.controller.loadRefresh());
        // Fewer than a page remain above, so the limit shrinks to 15. A full page of 30 from
        // offset 0 would fetch r15..r29 a second time.
        QCOMPARE(f.pages.calls.last(), (FakePages::Call{0, 15}));
        QCOMPARE(f.controller.refreshOffset(), 0);
        QCOMPARE(f.controller.count(), 75);
        QCOMPARE(ids(f.controller).first(), QStringLiteral("r0"));
        // At refresh offset 0 nothing newer is left to page in, and the call makes no request.
        QCoro::waitFor(f.controller.loadRefresh());
        QCOMPARE(f.pages.calls.size(), 3);
    }

    // Started at the first unread item, the older pages go on below what is
    // held and the newer ones above it: every record shows once.
    void pagingFromTheMiddleHoldsEachRecordOnce()
    {
        Fixture f(45, true);
        f.pages.records = makeRecs(200, kNewest, 10);
        f.loadMore();
        QTRY_COMPARE(f.controller.count(), 60); // 45..74, then 15..44
        f.loadMore();
        // The next older offset is 45 + 30 = 75, although 60 records are held by now: newer pages
        // add to the count but must not move the older end.
        QCOMPARE(f.pages.calls.last(), (FakePages::Call{75, 30}));
        QCoro::waitFor(f.controller.loadRefresh());
        QCOMPARE(f.pages.calls.last(), (FakePages::Call{0, 15}));
        f.loadMore();
        QCOMPARE(f.pages.calls.last(), (FakePages::Call{105, 30}));
        // 15 + 30 + 30 + 30 records make r0..r104, and the page at 105 ends at r134. Comparing the
        // whole id list finds gaps, repeats and a wrong order at once.
        QCOMPARE(ids(f.controller), ids(makeRecs(135, kNewest, 10)));
    }

    // An item that arrives live moves everything held one place down on the
    // server: the last newer page reaches the item it pushed out, the next
    // older page starts one further, and the live item is not added twice.
    void liveArrivalMovesBothEnds()
    {
        Fixture f(45, true);
        f.pages.records = makeRecs(200, kNewest, 10);
        f.loadMore();
        QTRY_COMPARE(f.controller.count(), 60);
        const Rec live{QStringLiteral("live"), kNewest.addSecs(60)};
        // The server's list and the controller both get the item, as with a live event. Changing
        // only one of them would put the offsets out of step with the pages.
        f.pages.records.prepend(live);
        f.controller.addItems({live});
        QCOMPARE(f.controller.refreshOffset(), 16);
        QCoro::waitFor(f.controller.loadRefresh());
        // These 16 records are the live item and r0..r14. With the old limit of 15, r14 would be
        // left out and the list would have a hole above r15.
        QCOMPARE(f.pages.calls.last(), (FakePages::Call{0, 16}));
        f.loadMore();
        // r75 now stands at index 76 on the server, so asking at 75 would bring r74 again. The
        // page ends at r104, hence the 105 records expected below.
        QCOMPARE(f.pages.calls.last(), (FakePages::Call{76, 30}));
        QStringList expected = ids(makeRecs(105, kNewest, 10));
        expected.prepend(QStringLiteral("live"));
        QCOMPARE(ids(f.controller), expected);
    }

    void heldIdsAreNotAddedAgain_data()
    {
        QTest::addColumn<QList<Rec>>("incoming");
        QTest::addColumn<QStringList>("added");
        const QDateTime later = kNewest.addSecs(60);
        // The id decides, not the date: a held record that comes in with a later date still adds
        // nothing.
        QTest::newRow("a held one") << QList<Rec>{Rec{"r1", later}} << QStringList{};
        QTest::newRow("a new and a held one")
            << QList<Rec>{Rec{"n", later}, Rec{"r2", later}} << QStringList{"n"};
        QTest::newRow("twice in one call")
            << QList<Rec>{Rec{"n", later}, Rec{"n", later}} << QStringList{"n"};
        // Thirteen records come in: r100..r109, a day older than the newest, and then r0..r2,
        // which the list already holds. Just the first ten count as added.
        QList<Rec> page = makeRecs(10, kNewest.addDays(-1), 10, 100);
        page.append(makeRecs(3, kNewest, 10));
        QTest::newRow("a page repeating held ones") << page << ids(page).mid(0, 10);
    }
    void heldIdsAreNotAddedAgain()
    {
        QFETCH(QList<Rec>, incoming);
        QFETCH(QStringList, added);
        Fixture f;
        f.pages.records = makeRecs(5, kNewest, 10);
        f.loadMore();
        const QStringList before = ids(f.controller);
        f.controller.addItems(incoming);
        QStringList now = ids(f.controller);
        // The size together with one occurrence of each id leaves no room for a lost, doubled or
        // foreign record.
        QCOMPARE(now.size(), before.size() + added.size());
        for (const QString &id : added)
            QCOMPARE(now.count(id), 1);
        for (const QString &id : before)
            QCOMPARE(now.count(id), 1);
    }

    // Dates of whole seconds: items of the same second keep the order they
    // came in, and pages keep the server's order.
    void sameDateKeepsArrivalOrder()
    {
        // The start at offset 3 splits the five records of one second: o1 and o0 come with the
        // first page, n2, n1 and n0 with the newer page, which has to land above them.
        Fixture f(3, true);
        const QDateTime second = kNewest;
        f.pages.records = {Rec{"n2", second}, Rec{"n1", second}, Rec{"n0", second},
                           Rec{"o1", second}, Rec{"o0", second}};
        f.pages.records.append(makeRecs(27, second.addSecs(-600), 10, 100));
        // The first page covers indexes 3..32 and so ends between p1 and p0, which share the date
        // of r126. The older page must put p0 below p1 although their dates are equal.
        const QDateTime edge = f.pages.records.last().at;
        f.pages.records.append({Rec{"p1", edge}, Rec{"p0", edge}});
        f.loadMore(); // o1 o0 … r126 p1, then the newer page n2 n1 n0 of the same second
        QTRY_COMPARE(f.controller.count(), 33);
        QCOMPARE(ids(f.controller).mid(0, 5), (QStringList{"n2", "n1", "n0", "o1", "o0"}));
        f.loadMore();
        QCOMPARE(ids(f.controller).mid(31), (QStringList{"r126", "p1", "p0"}));
        // Live items of a held second go above what is there, the last to arrive on top, while an
        // older page goes below its equals. Sorting by date alone could not tell these two cases
        // apart.
        f.controller.addItems({Rec{"a", second}});
        f.controller.addItems({Rec{"b", second}});
        QCOMPARE(ids(f.controller).mid(0, 4), (QStringList{"b", "a", "n2", "n1"}));
    }

    // Asking for a newer page moves the refresh offset up front. A failure has to give back what
    // it took, or the records in between would not be asked for again.
    void failedNewerPageRestoresItsOffset()
    {
        Fixture f(45, true);
        f.pages.records = makeRecs(200, kNewest, 10);
        f.pages.hold = true;
        // The task is kept in a variable because the load is still suspended at this point,
        // waiting for the held page.
        auto first = f.controller.loadMore();
        f.pages.release();
        QTRY_COMPARE(f.pages.heldCount(), 1); // the spawned newer page
        f.pages.hold = false;
        // An empty newer page leaves the state at ready. It says nothing about the older end, so
        // it must not finish the list.
        f.pages.release(QList<Rec>{});
        QTRY_COMPARE(f.controller.state(), SmartListState::ready);
        f.pages.failNext = ApiFailure(ApiFailureKind::network, "offline", "no route");
        QCoro::waitFor(f.controller.loadRefresh());
        // The failed request was for offset 0 with limit 15. Back at 15, the next loadRefresh()
        // can ask for the same records.
        QCOMPARE(f.controller.refreshOffset(), 15);
        // A newer page that fails does not put the list into the error state, since the held items
        // stay usable. The failure can still be read from failure().
        QCOMPARE(f.controller.state(), SmartListState::ready);
        QVERIFY(f.controller.failure().has_value());
    }

    void failingFirstPageRetriesAtTheSameOffset()
    {
        Fixture f(10);
        f.pages.records = makeRecs(50, kNewest, 10);
        f.pages.failNext = ApiFailure(ApiFailureKind::server, "server", "boom", 500);
        f.loadMore();
        QCOMPARE(f.controller.state(), SmartListState::error);
        QVERIFY(f.controller.failure().has_value());
        QCOMPARE(f.controller.failure()->kind(), ApiFailureKind::server);
        // A failed first page does not count as a first load, so firstLoad() stays true until a
        // page has come in.
        QVERIFY(f.controller.firstLoad());
        QCOMPARE(f.controller.count(), 0);
        // failNext fails a single request, so the retry gets its page. It must ask at 10 again:
        // had the failure moved the offset, records 10..39 would be skipped.
        QCoro::waitFor(f.controller.retry());
        QCOMPARE(f.pages.calls, (QList<FakePages::Call>{{10, 30}, {10, 30}}));
        QCOMPARE(f.controller.state(), SmartListState::ready);
        QVERIFY(!f.controller.failure().has_value());
        QCOMPARE(f.controller.count(), 30);
    }

    // retry() acts only in the error state. If it loaded in other states too, it would act as a
    // second loadMore() and fetch a page nobody asked for.
    void retryOutsideErrorDoesNothing()
    {
        Fixture f;
        f.pages.records = makeRecs(10, kNewest, 10);
        f.loadMore();
        QCoro::waitFor(f.controller.retry());
        QCOMPARE(f.pages.calls.size(), 1);
    }

    // A failure after the first page keeps the 30 held items, and the retry goes on at offset 30
    // instead of starting over.
    void laterPageFailureKeepsItems()
    {
        Fixture f;
        f.pages.records = makeRecs(90, kNewest, 10);
        f.loadMore();
        f.pages.failNext = ApiFailure(ApiFailureKind::timeout, "timeout", "slow");
        f.loadMore();
        QCOMPARE(f.controller.state(), SmartListState::error);
        QCOMPARE(f.controller.count(), 30);
        QCoro::waitFor(f.controller.retry());
        QCOMPARE(f.pages.calls.last(), (FakePages::Call{30, 30}));
        QCOMPARE(f.controller.count(), 60);
    }

    void loadToId_data()
    {
        QTest::addColumn<int>("held");
        QTest::addColumn<bool>("endless");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("expectedCalls");
        // r100 has index 100 and lies on the page of 90..119, the fourth.
        QTest::newRow("found on page 4") << 300 << false << "r100" << 4;
        QTest::newRow("on the first page") << 300 << false << "r3" << 1;
        // 150 records fill five pages. The search ends at the sixth, which is empty.
        QTest::newRow("never: first empty page") << 150 << false << "nope" << 6;
        // The endless source has no empty page to stop at, so the search needs a limit of its own.
        // The last request is at offset 100 * 30 = 3000.
        QTest::newRow("never: 101 pages at most") << 0 << true << "nope" << 101;
    }
    void loadToId()
    {
        QFETCH(int, held);
        QFETCH(bool, endless);
        QFETCH(QString, target);
        QFETCH(int, expectedCalls);
        Fixture f;
        f.pages.records = makeRecs(held, kNewest, 1);
        if (endless)
            f.pages.endless = 1;
        f.loadMore(target);
        QCOMPARE(f.pages.calls.size(), expectedCalls);
        for (int i = 0; i < expectedCalls; ++i)
            QCOMPARE(f.pages.calls.at(i).offset, i * 30);
    }

    void refreshDropsAStalePage()
    {
        Fixture f;
        f.pages.records = makeRecs(100, kNewest, 10);
        f.pages.hold = true;
        auto stale = f.controller.loadMore();
        QCOMPARE(f.pages.heldCount(), 1);
        // A refresh raises the generation by one. A reply to a request of an earlier generation
        // can then be told from a current one and dropped.
        const quint64 before = f.controller.generation();
        f.controller.refresh();
        QCOMPARE(f.controller.generation(), before + 1);
        QCOMPARE(f.pages.heldCount(), 2); // the refresh asks again, not joining the old load
        // The old page arrives first, with records the refresh must not show.
        f.pages.release(makeRecs(30, kNewest.addDays(-100), 10, 500));
        // Gives the old reply the time to arrive and be handled. Without this, the empty list
        // checked next would prove nothing.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(f.controller.count(), 0);
        // Dropping the page also means leaving the state alone: the refresh is still under way, so
        // the stale reply must not end the loading.
        QCOMPARE(f.controller.state(), SmartListState::loading);
        f.pages.release();
        QTRY_COMPARE(f.controller.count(), 30);
        QCOMPARE(ids(f.controller).first(), QStringLiteral("r0"));
        QCOMPARE(f.controller.state(), SmartListState::ready);
    }

    // A second call while a page loads does not ask for the same page again;
    // one that searches an item goes on after the joined load until it holds it.
    void loadMoreWhileRunningJoins_data()
    {
        QTest::addColumn<QString>("loadToId");
        QTest::addColumn<int>("pages");
        QTest::newRow("next page") << QString() << 1;
        QTest::newRow("item on the joined page") << QStringLiteral("r10") << 1;
        QTest::newRow("item on the third page") << QStringLiteral("r70") << 3;
        // 100 records come as 30, 30, 30 and 10, then an empty page. The short fourth page does
        // not end the search, so there are five calls.
        QTest::newRow("item that never comes") << QStringLiteral("gone") << 5;
    }
    void loadMoreWhileRunningJoins()
    {
        QFETCH(QString, loadToId);
        QFETCH(int, pages);
        Fixture f;
        f.pages.records = makeRecs(100, kNewest, 10);
        f.pages.hold = true;
        auto first = f.controller.loadMore();
        auto second = f.controller.loadMore(loadToId);
        QCOMPARE(f.pages.heldCount(), 1);
        // Holding ends before the release, so that pages the search asks for after the joined one
        // are answered at once. Otherwise waiting for the second task would not return.
        f.pages.hold = false;
        f.pages.release();
        QCoro::waitFor(std::move(second));
        QCOMPARE(f.pages.calls.size(), pages);
        QCOMPARE(f.controller.count(), std::min(100, 30 * pages));
        if (!loadToId.isEmpty() && loadToId != QLatin1String("gone"))
            QVERIFY(f.controller.holds(loadToId));
        // Both tasks have to be finished before the fixture they work on is destroyed.
        QCoro::waitFor(std::move(first));
    }

    // A page out of order is sorted on arrival. Swapped are the places 0 and 17 and the places 3
    // and 29, so the first and the last row are wrong at the start.
    void keepsNewestFirst()
    {
        Fixture f;
        QList<Rec> shuffled = makeRecs(30, kNewest, 10);
        std::swap(shuffled[0], shuffled[17]);
        std::swap(shuffled[3], shuffled[29]);
        f.pages.records = shuffled;
        f.loadMore();
        for (int i = 1; i < f.controller.count(); ++i)
            QVERIFY(f.controller.at(i - 1).at >= f.controller.at(i).at);
    }

    void addItemOnlyIfInRange_data()
    {
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("minutesAfterOldest");
        QTest::addColumn<bool>("added");
        QTest::newRow("empty list") << 0 << -1000 << true;
        QTest::newRow("newer than the oldest") << 30 << 1 << true;
        // The item must be strictly newer than the oldest held one. An equal date does not show
        // that it belongs inside the held range. An empty list has no range and takes whatever
        // comes.
        QTest::newRow("same date as the oldest") << 30 << 0 << false;
        QTest::newRow("older than everything") << 30 << -1 << false;
    }
    void addItemOnlyIfInRange()
    {
        QFETCH(int, held);
        QFETCH(int, minutesAfterOldest);
        QFETCH(bool, added);
        Fixture f;
        f.pages.records = makeRecs(held, kNewest, 10);
        f.loadMore();
        // The held records fit on one page, so the last one loaded is also the oldest. An empty
        // list has no oldest, and the newest date stands in.
        const QDateTime oldest = held ? f.controller.at(held - 1).at : kNewest;
        f.controller.addItemOnlyIfInRange(Rec{"new", oldest.addSecs(60 * minutesAfterOldest)});
        QCOMPARE(ids(f.controller).contains("new"), added);
    }

    void updateRemoveAndChange()
    {
        Fixture f;
        f.pages.records = makeRecs(5, kNewest, 10);
        f.loadMore();
        QSignalSpy changed(&f.controller, &SmartListControllerBase::changed);
        QVERIFY(!f.controller.updateWhere([](const Rec &r) { return r.id == "zz"; }, Rec{}));
        // changed is emitted even when no record matched; only the return value tells the two
        // cases apart.
        QCOMPARE(changed.count(), 1);
        QVERIFY(f.controller.updateWhere([](const Rec &r) { return r.id == "r4"; },
                                         Rec{"r4", kNewest.addSecs(60)}));
        QCOMPARE(ids(f.controller).first(), QStringLiteral("r4"));
        f.controller.removeWhere([](const Rec &r) { return r.id == "r0" || r.id == "r2"; });
        QCOMPARE(ids(f.controller), (QStringList{"r4", "r1", "r3"}));
        // changeWhere() edits in place and neither sorts nor emits, so the count stays at 3. A
        // caller that changes dates has to follow it with a call that does both.
        f.controller.changeWhere([](const Rec &r) { return r.id == "r3"; },
                                 [](Rec &r) { r.at = kNewest.addSecs(600); });
        QCOMPARE(changed.count(), 3);
        QCOMPARE(ids(f.controller).last(), QStringLiteral("r3")); // no re-sort yet
        // Adding an empty list still sorts and emits, which brings r3, now ten minutes newer than
        // the newest date, to the top.
        f.controller.addItems({});
        QCOMPARE(ids(f.controller).first(), QStringLiteral("r3"));
        QCOMPARE(changed.count(), 4);
    }

    // A record replaced by one of another date moves alone, where a stable
    // sort would put it: after held items of its date that stood above it,
    // before those that stood below.
    void replacedItemMovesAsASortWould_data()
    {
        QTest::addColumn<QString>("replaced");
        QTest::addColumn<int>("minutesAfterNewest");
        QTest::addColumn<QStringList>("expected");
        // Held: a, b (the same date), c, d, e (the same date), f.
        QTest::newRow("to the top") << "e" << 10 << QStringList{"e", "a", "b", "c", "d", "f"};
        // With the date of a and b, e comes from below them and so stops after b. In the next row
        // a comes from above d and e and stops before d.
        QTest::newRow("up among equals") << "e" << 0 << QStringList{"a", "b", "e", "c", "d", "f"};
        QTest::newRow("down among equals")
            << "a" << -20 << QStringList{"b", "c", "a", "d", "e", "f"};
        QTest::newRow("to the bottom") << "b" << -60 << QStringList{"a", "c", "d", "e", "f", "b"};
        QTest::newRow("in place") << "c" << -10 << QStringList{"a", "b", "c", "d", "e", "f"};
    }
    void replacedItemMovesAsASortWould()
    {
        QFETCH(QString, replaced);
        QFETCH(int, minutesAfterNewest);
        QFETCH(QStringList, expected);
        Fixture f;
        const auto at = [](int minutes) { return kNewest.addSecs(60LL * minutes); };
        f.pages.records = {Rec{"a", at(0)},   Rec{"b", at(0)},   Rec{"c", at(-10)},
                           Rec{"d", at(-20)}, Rec{"e", at(-20)}, Rec{"f", at(-30)}};
        f.loadMore();
        QVERIFY(f.controller.updateWhere([&](const Rec &r) { return r.id == replaced; },
                                         Rec{replaced, at(minutesAfterNewest)}));
        QCOMPARE(ids(f.controller), expected);
        // Looking up by id must still work once the record has changed its place.
        QVERIFY(f.controller.holds(replaced));
    }

    // A view lays out only what was inserted when nothing else changed: a few
    // new items give their indexes in order; any other change gives none.
    void insertionsAreToldOnlyAlone()
    {
        Fixture f;
        f.pages.records = makeRecs(10, kNewest, 10);
        f.loadMore();
        (void)f.controller.takeInsertions(); // as a view does when it attaches
        f.controller.addNewItem(Rec{"newest", kNewest.addSecs(60)});
        f.controller.addItems({Rec{"between", kNewest.addSecs(-15 * 60)}});
        // After the first insertion the list runs newest, r0, r1 (-10 min), r2 (-20 min), so the
        // item at -15 min goes to index 3. That index counts the item inserted before it.
        QCOMPARE(f.controller.takeInsertions(), (std::vector<int>{0, 3}));
        // Taking the insertions empties them; a view that asked twice must not lay out the same
        // rows twice.
        QCOMPARE(f.controller.takeInsertions(), std::vector<int>());

        f.controller.addItems({Rec{"again", kNewest.addSecs(120)}});
        // A removal shifts rows the pending index knows nothing about, so the insertion noted just
        // before it is withdrawn as well.
        f.controller.removeWhere([](const Rec &r) { return r.id == "r3"; });
        QCOMPARE(f.controller.takeInsertions(), std::vector<int>());

        // These are insertions and nothing else, but 30 at a time are too many to be told one by
        // one.
        f.controller.addItems(makeRecs(30, kNewest.addDays(-2), 10, 100)); // a page
        QCOMPARE(f.controller.takeInsertions(), std::vector<int>());

        f.controller.addItems({Rec{"last", kNewest.addSecs(180)}});
        f.controller.refresh();
        QCOMPARE(f.controller.takeInsertions(), std::vector<int>());
    }

    void groupsByCalendarDay()
    {
        Fixture f;
        ManualClock clock;
        clock.setWallTime(QDateTime(QDate(2026, 1, 10), QTime(15, 0)));
        // The clock stands at 15:00 on 10 January, so Today and Yesterday do not depend on the day
        // the test runs.
        f.controller.setClock(&clock);
        f.pages.records = {Rec{"a", QDateTime(QDate(2026, 1, 10), QTime(0, 1))},
                           Rec{"b", QDateTime(QDate(2026, 1, 9), QTime(23, 59))},
                           Rec{"c", QDateTime(QDate(2026, 1, 9), QTime(8, 0))},
                           Rec{"d", QDateTime(QDate(2025, 3, 7), QTime(8, 0))}};
        f.loadMore();
        const auto groups = f.controller.getGroupedItems();
        // a and b are two minutes apart yet fall into different groups, while b and c are almost
        // 16 hours apart and share one. The calendar day counts, not the distance in time.
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups[0].key, QStringLiteral("Today"));
        QCOMPARE(groups[1].key, QStringLiteral("Yesterday"));
        QCOMPARE(groups[1].items.size(), 2);
        QCOMPARE(groups[2].key, QStringLiteral("2025-03-07"));
    }

    void dayKeys_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("key");
        const QDate today(2024, 3, 8);
        QTest::newRow("today") << QDateTime(today, QTime(0, 0)) << today << "Today";
        QTest::newRow("yesterday late")
            << QDateTime(QDate(2024, 3, 7), QTime(23, 59)) << today << "Yesterday";
        QTest::newRow("two days ago")
            << QDateTime(QDate(2024, 3, 6), QTime(12, 0)) << today << "2024-03-06";
        // A date ahead of today gets its plain date, not Today, so a skewed clock does not mix
        // days in one group.
        QTest::newRow("tomorrow (clock skew)")
            << QDateTime(QDate(2024, 3, 9), QTime(1, 0)) << today << "2024-03-09";
        QTest::newRow("small year unpadded")
            << QDateTime(QDate(987, 1, 2), QTime(1, 0)) << today << "987-01-02";
        // The day after the clocks go forward: its midnight minus 24 h is still the
        // day before yesterday, but the calendar day before is what counts.
        QTest::newRow("after a short day")
            << QDateTime(QDate(2025, 3, 30), QTime(0, 30)) << QDate(2025, 3, 31) << "Yesterday";
    }
    void dayKeys()
    {
        QFETCH(QDateTime, date);
        QFETCH(QDate, today);
        QFETCH(QString, key);
        QCOMPARE(pinnedDateGroup(date, today), key);
    }
};

int main(int argc, char **argv)
{
    // A zone with daylight saving, so the short day is real.
    qputenv("TZ", "Europe/Berlin");
    // The zone is set before the application and the tests use local time. The application object
    // is needed for the event loops that QCoro::waitFor and QTRY_COMPARE run.
    QCoreApplication app(argc, argv);
    TstSmartListController test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_smart_list_controller.moc"
