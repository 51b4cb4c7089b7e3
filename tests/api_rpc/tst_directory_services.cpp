// The link and directory services against the dev server: links to distinct
// targets, every creation tried, synchronisation to a wanted set, a missing
// hierarchy type; directories delivered page by page, partly on failure, and
// the user directory kept locally and refreshed once per run.
#include "dev_server_fixture.h"
#include "rpc_test_support.h"

#include "api/config.h"
#include "api/http/request_factory.h"
#include "api/http/rest_fallback.h"
#include "api/rpc/zel_api.h"
#include "core/services/actors_service.h"
#include "core/services/directory_pages.h"
#include "core/services/links_service.h"
#include "core/services/load_data_service.h"
#include "core/services/user_groups.h"
#include "core/storage/app_database.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zel;

namespace {

// Workspace and actor ids the tests expect in the dev server's data. KICKOFF is the source of
// every link made here; the other actors serve as targets.
const QString A = QStringLiteral("ws-acme");
const QString KICKOFF = QStringLiteral("acme-event-kickoff");
const QString DESIGN = QStringLiteral("acme-group-design");
const QString P2P = QStringLiteral("acme-p2p-1-2");
const QString SURVEY = QStringLiteral("acme-script-survey");

// Keeps the order of the links, so the comparisons below check order as well as content.
QStringList targetsOf(const QList<ZelLinkedActor> &linked)
{
    QStringList ids;
    for (const ZelLinkedActor &l : linked)
        ids << l.actor.id;
    return ids;
}

// "ok" or the failure's reason of one directory load.
template <class T, class Load> QString load(Load loadFn, std::function<void(QList<T>)> deliver)
{
    // Both callables are captured by copy. runCall keeps this lambda alive until the call has
    // finished, so the captures stay valid across the co_await.
    return runCall([loadFn, deliver]() -> QCoro::Task<> {
        auto task = loadFn(LoadDataService::instance(), deliver);
        co_await std::move(task);
    });
}

QString loadUsers(const QString &accId, std::function<void(QList<ZelUser>)> deliver)
{
    return load<ZelUser>([accId](LoadDataService &s, auto d) { return s.loadUsers(accId, d); },
                         std::move(deliver));
}

// "ok" or the failure's reason of the chats' load; each delivery is kept.
QString loadChats(QList<QList<std::shared_ptr<ZelActor>>> *deliveries)
{
    // The item type is named explicitly because it cannot be deduced from a lambda passed where a
    // std::function is expected.
    return load<std::shared_ptr<ZelActor>>(
        [](LoadDataService &s, auto d) { return s.loadChats(A, 1001, d); },
        [deliveries](QList<std::shared_ptr<ZelActor>> chats) { deliveries->append(chats); });
}

} // namespace

// The tests drive process-wide services against one server and one database file. init() resets
// the services and the server's record before each test, while rows in the database can carry
// over, so the order of the directory tests matters.
class TstDirectoryServices : public QObject
{
    Q_OBJECT

    SignedInServer m_server;
    // Declared before m_db so that the database is destroyed before its directory is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<AppDatabase> m_db;

    const QList<zeldev::RecordedRequest> &recorded() { return m_server.recorded(); }
    int countOf(const QString &method) { return m_server.countOf(method); }
    void fault(const Json &rule) { QVERIFY(m_server.fault(rule)); }
    // Sends requests of its own: graph/get each time, and edge_type/get while the type is not
    // cached. Tests that count requests must allow for that or reset the server afterwards. A
    // failed read is logged and gives an empty list.
    QList<ZelLinkedActor> linkedOfKickoff()
    {
        QString error;
        const auto linked = awaitValue(LinksService::instance().linkedActors(A, KICKOFF), &error);
        if (!linked)
            qWarning() << error;
        return linked.value_or(QList<ZelLinkedActor>{});
    }
    // Removes every link of the kickoff so that each test starts from none.
    void clearKickoffLinks()
    {
        // edgeDelete yields no value, so then() turns success into true, which lets awaitValue
        // tell it from a failure.
        for (const ZelLinkedActor &l : linkedOfKickoff())
            QVERIFY(awaitValue(zelApi().links.edgeDelete(A, l.link.id).then([] { return true; })));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        QVERIFY(m_dir.isValid());
        // Created once for the whole run; init() hands the same database to the service again and
        // does not empty it.
        m_db = std::make_unique<AppDatabase>(m_dir.filePath(QStringLiteral("db.sqlite")));
    }

    // The order matters. Clearing the links sends requests and caches the hierarchy type, so
    // LinksService is reset after it, and the server's record last. Otherwise
    // hierarchyTypeIsCachedPerWorkspace would not see exactly one edge_type/get.
    void init()
    {
        RestFallback::instance().resetForTest();
        LoadDataService::instance().resetForTest();
        LoadDataService::instance().setDatabase(m_db.get());
        clearKickoffLinks();
        LinksService::instance().resetForTest();
        QVERIFY(m_server.reset());
    }

    // The service outlives this object and was handed a plain pointer to m_db, so it is reset
    // before the database goes.
    void cleanupTestCase() { LoadDataService::instance().resetForTest(); }

    // Links.

    void linkCreatesOneEdgePerDistinctTarget()
    {
        QString error;
        // Of the four targets, the empty id, the repeated DESIGN and the source itself are
        // dropped, which leaves one edge to create.
        const auto links = awaitValue(
            LinksService::instance().link(A, KICKOFF, {DESIGN, QString(), DESIGN, KICKOFF}),
            &error);
        QVERIFY2(links, qPrintable(error));
        QCOMPARE(links->size(), 1);
        QCOMPARE(links->first().target, DESIGN);
        QCOMPARE(countOf(QStringLiteral("edge/create")), 1);
        QCOMPARE(targetsOf(linkedOfKickoff()), QStringList{DESIGN});
        // Nothing left to link: no request at all.
        QVERIFY(m_server.reset());
        const auto none =
            awaitValue(LinksService::instance().link(A, KICKOFF, {KICKOFF, QString()}));
        QVERIFY(none && none->isEmpty());
        QVERIFY(recorded().isEmpty());
    }

    void linkTriesEveryTargetAndRaisesTheFirstFailure()
    {
        // skip 1 lets the first creation through and times 1 ends the rule after one hit, so
        // DESIGN succeeds, P2P fails and SURVEY succeeds.
        fault(Json{{"match", "edge/create"},
                   {"mode", "rpcError"},
                   {"reason", "accessDenied"},
                   {"skip", 1},
                   {"times", 1}});
        QString error;
        QVERIFY(
            !awaitValue(LinksService::instance().link(A, KICKOFF, {DESIGN, P2P, SURVEY}), &error));
        QVERIFY2(error.contains(QLatin1String("accessDenied")), qPrintable(error));
        // Three requests show that the failure in the middle did not stop the rest; it is raised
        // only once all targets were tried.
        QCOMPARE(countOf(QStringLiteral("edge/create")), 3);
        QCOMPARE(targetsOf(linkedOfKickoff()), (QStringList{DESIGN, SURVEY}));
    }

    void syncAddsTheMissingAndRemovesTheUnwanted()
    {
        QVERIFY(awaitValue(LinksService::instance().link(A, KICKOFF, {DESIGN, P2P})));
        // Read before the reset, so the counts below cover the work of sync() alone.
        const QList<ZelLinkedActor> current = linkedOfKickoff();
        QCOMPARE(targetsOf(current), (QStringList{DESIGN, P2P}));
        QVERIFY(m_server.reset());
        // From {DESIGN, P2P} to {P2P, SURVEY}: SURVEY is created, DESIGN's edge is deleted and P2P
        // is left alone.
        QCOMPARE(runCall([current]() -> QCoro::Task<> {
                     auto task = LinksService::instance().sync(A, KICKOFF, current, {P2P, SURVEY});
                     co_await std::move(task);
                 }),
                 QStringLiteral("ok"));
        QCOMPARE(countOf(QStringLiteral("edge/create")), 1);
        QCOMPARE(countOf(QStringLiteral("edge/delete")), 1);
        // The last request is the deletion, so the creation came before it. current.first() is the
        // DESIGN link, as checked above.
        QCOMPARE(QString::fromStdString(recorded().last().params["edgeId"].get<std::string>()),
                 current.first().link.id);
        QCOMPARE(targetsOf(linkedOfKickoff()), (QStringList{P2P, SURVEY}));
        // Already equal: nothing is sent.
        QVERIFY(m_server.reset());
        const QList<ZelLinkedActor> now = linkedOfKickoff();
        // The wanted targets are given in the opposite order, which must not count as a
        // difference.
        QCOMPARE(runCall([now]() -> QCoro::Task<> {
                     auto task = LinksService::instance().sync(A, KICKOFF, now, {SURVEY, P2P});
                     co_await std::move(task);
                 }),
                 QStringLiteral("ok"));
        QCOMPARE(countOf(QStringLiteral("edge/create")) + countOf(QStringLiteral("edge/delete")),
                 0);
    }

    void syncTriesEveryStep()
    {
        QVERIFY(awaitValue(LinksService::instance().link(A, KICKOFF, {DESIGN, P2P})));
        const QList<ZelLinkedActor> current = linkedOfKickoff();
        // No times limit, so every creation fails while deletions still work.
        fault(Json{{"match", "edge/create"}, {"mode", "rpcError"}, {"reason", "internal"}});
        QCOMPARE(runCall([current]() -> QCoro::Task<> {
                     auto task = LinksService::instance().sync(A, KICKOFF, current, {SURVEY});
                     co_await std::move(task);
                 }),
                 QStringLiteral("internal"));
        // Both unwanted links went although the creation failed.
        QCOMPARE(countOf(QStringLiteral("edge/delete")), 2);
        QVERIFY(linkedOfKickoff().isEmpty());
    }

    void hierarchyTypeIsCachedPerWorkspace()
    {
        linkedOfKickoff();
        linkedOfKickoff();
        // Two reads share one type lookup, but the graph itself is fetched each time.
        QCOMPARE(countOf(QStringLiteral("edge_type/get")), 1);
        QCOMPARE(countOf(QStringLiteral("graph/get")), 2);
    }

    void missingHierarchyType()
    {
        // The reply is well formed, yet id 0 has to be treated as no type at all. times 1 lets the
        // later lookup reach the server's real answer.
        fault(Json{{"match", "edge_type/get"},
                   {"mode", "status"},
                   {"status", 200},
                   {"body", R"({"jsonrpc":"2.0","result":{"id":0,"name":"hierarchy"}})"},
                   {"contentType", "application/json"},
                   {"times", 1}});
        bool raised = false;
        QString text;
        // The lambda is a temporary that lives until waitFor returns, so its reference captures
        // hold throughout. It is written out here because runCall would give only the reason, not
        // the exception type.
        QCoro::waitFor([&]() -> QCoro::Task<> {
            try {
                auto task = LinksService::instance().link(A, KICKOFF, {DESIGN});
                co_await std::move(task);
            } catch (const MissingEdgeTypeException &e) {
                raised = true;
                text = QString::fromStdString(e.what());
            } catch (...) {
            }
        }());
        QVERIFY(raised);
        QCOMPARE(text,
                 QStringLiteral(
                     "MissingEdgeTypeException: no \"hierarchy\" edge type in workspace ws-acme"));
        // The type is looked up before any edge is created, so nothing was sent for the target.
        QCOMPARE(countOf(QStringLiteral("edge/create")), 0);
        // A missing type is not cached: the next call asks again.
        QVERIFY(linkedOfKickoff().isEmpty());
        // One lookup by the failed link() and one by the read just above.
        QCOMPARE(countOf(QStringLiteral("edge_type/get")), 2);
    }

    // Directories.

    void usersFromTheServerAreStoredThenDeliveredFromTheStore()
    {
        QList<QList<ZelUser>> deliveries;
        auto deliver = [&deliveries](QList<ZelUser> users) { deliveries.append(users); };
        // No users of this workspace are stored at this point, so the load has to ask the server.
        QCOMPARE(loadUsers(QStringLiteral("ws-acme"), deliver), QStringLiteral("ok"));
        QCOMPARE(deliveries.size(), 1);
        QCOMPARE(deliveries[0].size(), 9);
        // Pages until an empty one.
        QCOMPARE(countOf(QStringLiteral("user/list")), 2);
        // The first page brings 9 users and the second request starts at offset 9. Its empty
        // answer ends the paging.
        QCOMPARE(recorded().last().params["offset"].get<int>(), 9);
        // The same run: the stored list only, no refresh.
        QVERIFY(m_server.reset());
        deliveries.clear();
        QCOMPARE(loadUsers(QStringLiteral("ws-acme"), deliver), QStringLiteral("ok"));
        QCOMPARE(deliveries.size(), 1);
        QCOMPARE(deliveries[0].size(), 9);
        QCOMPARE(deliveries[0][0].id, 1);
        // Gives a refresh that was wrongly queued the chance to run before the zero count is
        // checked.
        QCoreApplication::processEvents();
        QCOMPARE(countOf(QStringLiteral("user/list")), 0);
    }

    void storedUsersFirstThenTheFreshList()
    {
        // Overwrites the users stored by the test before with one entry the server does not have,
        // so the two deliveries can be told apart.
        QVERIFY(
            awaitValue(m_db->upsertWorkspaceUsers(QStringLiteral("ws-acme"),
                                                  QStringLiteral(R"([{"id":42,"nick":"Stale"}])"))
                           .then([] { return true; })));
        QList<QList<ZelUser>> deliveries;
        auto deliver = [&deliveries](QList<ZelUser> users) { deliveries.append(users); };
        QCOMPARE(loadUsers(QStringLiteral("ws-acme"), deliver), QStringLiteral("ok"));
        // When the load returns, only the stored list has been delivered.
        QCOMPARE(deliveries.size(), 1);
        QCOMPARE(deliveries[0].size(), 1);
        QCOMPARE(deliveries[0][0].nick, QStringLiteral("Stale"));
        // The refresh runs in the background and delivers once the server answered.
        QTRY_COMPARE_WITH_TIMEOUT(deliveries.size(), 2, 20000);
        QCOMPARE(deliveries[1].size(), 9);
    }

    void aFailedPageDeliversWhatCameBefore()
    {
        // skip 1 lets the first page through, so the load fails on the second.
        fault(Json{
            {"match", "user/list"}, {"mode", "rpcError"}, {"reason", "internal"}, {"skip", 1}});
        QList<QList<ZelUser>> deliveries;
        auto deliver = [&deliveries](QList<ZelUser> users) { deliveries.append(users); };
        // ws-acme has stored users by now and would be answered from the store; ws-north still
        // needs the server.
        QCOMPARE(loadUsers(QStringLiteral("ws-north"), deliver), QStringLiteral("internal"));
        QCOMPARE(deliveries.size(), 1);
        QVERIFY(!deliveries[0].isEmpty());
        // Nothing was stored.
        const auto row = awaitValue(m_db->getWorkspaceUsers(QStringLiteral("ws-north")));
        // The outer optional says that the query worked, the inner one that there is no row.
        // Storing the partial list would let a later run start from it as if it were complete.
        QVERIFY(row && !*row);
    }

    void groupsEndWithAnEmptyPage()
    {
        QList<QList<ZelUser>> deliveries;
        auto deliver = [&deliveries](QList<ZelUser> users) { deliveries.append(users); };
        QCOMPARE(
            load<ZelUser>([](LoadDataService &s, auto d) { return s.loadGroups(A, d); }, deliver),
            QStringLiteral("ok"));
        QCOMPARE(deliveries.size(), 1);
        QCOMPARE(deliveries[0].size(), 2);
        // Two groups on the first page, then an empty page that ends the paging.
        QCOMPARE(countOf(QStringLiteral("group/list")), 2);
        // A first page that fails delivers nothing.
        deliveries.clear();
        // Without skip the first page itself fails, so there is no partial list to hand over, in
        // contrast to aFailedPageDeliversWhatCameBefore().
        fault(Json{{"match", "group/list"}, {"mode", "rpcError"}, {"reason", "internal"}});
        QCOMPARE(
            load<ZelUser>([](LoadDataService &s, auto d) { return s.loadGroups(A, d); }, deliver),
            QStringLiteral("internal"));
        QVERIFY(deliveries.isEmpty());
    }

    void chatsStopAfterAShortPage()
    {
        QList<QList<std::shared_ptr<ZelActor>>> deliveries;
        QCOMPARE(loadChats(&deliveries), QStringLiteral("ok"));
        QCOMPARE(deliveries.size(), 1);
        QVERIFY(!deliveries[0].isEmpty());
        // Fewer than 100 chats make a short page, which ends this paging at once. Users and groups
        // ask on until a page brings nothing.
        QVERIFY(deliveries[0].size() < 100);
        QCOMPARE(countOf(QStringLiteral("actor/filter/list")), 1);
        QCOMPARE(QString::fromStdString(recorded().last().params["queryData"].dump()),
                 QStringLiteral(R"({"chatType":{"$in":["p2p","group"]}})"));
    }

    // A server that ignores "offset" answers the first page every time: the
    // paging ends with the page that brings nothing new, and each item is
    // delivered once.
    void aRepeatedPageEndsThePaging_data()
    {
        QTest::addColumn<QString>("method");
        // A workspace whose users are not stored yet: the load asks the server.
        QTest::newRow("users") << QStringLiteral("user/list");
        QTest::newRow("groups") << QStringLiteral("group/list");
    }
    void aRepeatedPageEndsThePaging()
    {
        QFETCH(QString, method);
        const bool users = method == QLatin1String("user/list");
        // ws-acme's users are already stored and would be delivered without paging; groups have no
        // such store in these tests, so A will do.
        const QString accId = users ? QStringLiteral("ws-north") : A;
        QVERIFY(m_server.reset());
        // Reads one page directly to learn its size. This request is part of the three counted
        // below.
        const auto first =
            awaitValue(users ? zelApi().user.list(accId, 0) : zelApi().user.groupList(accId, 0));
        QVERIFY(first);
        const int count = int(first->users.size());
        QVERIFY(count > 0);
        // Set after the direct read, so that read got an ordinary answer.
        fault(Json{{"match", method.toStdString()}, {"mode", "samePage"}});
        QList<QList<ZelUser>> deliveries;
        auto deliver = [&deliveries](QList<ZelUser> users) { deliveries.append(users); };
        const QString outcome =
            users ? loadUsers(accId, deliver)
                  : load<ZelUser>([](LoadDataService &s, auto d) { return s.loadGroups(A, d); },
                                  deliver);
        QCOMPARE(outcome, QStringLiteral("ok"));
        QCOMPARE(deliveries.size(), 1);
        QCOMPARE(deliveries[0].size(), count);
        QSet<qint64> ids;
        for (const ZelUser &u : deliveries[0])
            ids.insert(u.id);
        // As many distinct ids as delivered items: the repeated page added no duplicates.
        QCOMPARE(ids.size(), count);
        // The count above, the first page, then the same page once more.
        QCOMPARE(countOf(method), 3);
        // The offset moves on by what was collected, even though the server ignores it.
        QCOMPARE(recorded().last().params["offset"].get<int>(), count);
    }

    void aRepeatedFullPageOfChatsEndsThePaging()
    {
        // One hundred distinct ids fill the page, so the short-page rule does not apply. The same
        // body comes back on the second request, and only the lack of new ids ends the paging.
        Json list = Json::array();
        for (int i = 0; i < 100; ++i)
            list.push_back(Json{{"id", "same-chat-" + std::to_string(i)}, {"title", "Chat"}});
        const Json reply{{"jsonrpc", "2.0"}, {"id", "x"}, {"result", {{"list", list}}}};
        fault(Json{{"match", "actor/filter/list"},
                   {"mode", "status"},
                   {"status", 200},
                   {"body", reply.dump()}});
        QList<QList<std::shared_ptr<ZelActor>>> deliveries;
        QCOMPARE(loadChats(&deliveries), QStringLiteral("ok"));
        QCOMPARE(deliveries.size(), 1);
        QCOMPARE(deliveries[0].size(), 100);
        QCOMPARE(countOf(QStringLiteral("actor/filter/list")), 2);
    }

    // The collection itself: new items only, the end at a page of nothing
    // new, and a ceiling of pages for a directory that never runs out.
    void directoryPagesEnd()
    {
        using Pages = DirectoryPages<int>;
        // The function gives the key by which items are recognised as already collected.
        Pages pages([](const int &n) { return QString::number(n); });
        // add() returns true as long as another page should be requested.
        QVERIFY(pages.add({1, 2, 3}));
        // Overlapping pages still bring what is new.
        QVERIFY(pages.add({3, 4}));
        // The repeated 3 is dropped and 4 appended, in order of first arrival.
        QCOMPARE(pages.items(), (QList<int>{1, 2, 3, 4}));
        QVERIFY(!pages.add({4, 1}));
        QCOMPARE(pages.ending(), Pages::Ending::nothingNew);
        QCOMPARE(pages.size(), 4);

        Pages empty([](const int &n) { return QString::number(n); });
        // An empty page is the normal end of a directory, so it is reported as none, not as
        // nothingNew.
        QVERIFY(!empty.add({}));
        QCOMPARE(empty.ending(), Pages::Ending::none);

        Pages endless([](const int &n) { return QString::number(n); });
        int asked = 0;
        // Call number asked brings 2 * asked and 2 * asked + 1, both always new, so only the
        // ceiling can stop the loop.
        while (endless.add({2 * asked, 2 * asked + 1}))
            ++asked;
        QCOMPARE(endless.pages(), Pages::kMaxPages);
        QCOMPARE(endless.ending(), Pages::Ending::ceiling);
        // Two items for each counted page: reaching the ceiling loses nothing that was collected.
        QCOMPARE(endless.size(), 2 * Pages::kMaxPages);
    }

    void partialDeliveryCopiesTheCollectedList()
    {
        QList<int> collected{1, 2};
        QList<QList<int>> deliveries;
        LoadDataService::Deliver<int> deliver = [&](QList<int> items) { deliveries.append(items); };
        // Adds an item before it throws, so the delivery must read collected after the failure and
        // not when the call starts.
        std::function<QCoro::Task<>()> failing = [&collected]() -> QCoro::Task<> {
            collected.append(3);
            throw RpcException(QStringLiteral("internal"), QStringLiteral("down"));
            // Never reached, but it makes the lambda a coroutine, so the exception is raised
            // through the task and not by the call itself.
            co_return;
        };
        const QString outcome = runCall([&]() -> QCoro::Task<> {
            auto task = LoadDataService::deliverPartialOnFailure<int>(collected, deliver, failing);
            co_await std::move(task);
        });
        QCOMPARE(outcome, QStringLiteral("internal"));
        QCOMPARE(deliveries, (QList<QList<int>>{{1, 2, 3}}));
        // Emptying the source must not touch the delivered list, which is a copy of its own.
        collected.clear();
        QCOMPARE(deliveries[0].size(), 3);
    }

    void serverUpdateRunsOncePerWorkspaceUnlessItFailed()
    {
        auto &service = LoadDataService::instance();
        int runs = 0;
        bool fail = true;
        std::function<QCoro::Task<>()> op = [&]() -> QCoro::Task<> {
            ++runs;
            if (fail)
                throw RpcException(QStringLiteral("internal"), QStringLiteral("down"));
            co_return;
        };
        // Drops the bool result, since runCall takes a task without a value.
        auto once = [&]() -> QCoro::Task<> {
            auto task = service.runServerUpdateOnce(QStringLiteral("w"), op);
            co_await std::move(task);
        };
        // The failed run passes its reason on and leaves the workspace unmarked, so the next call
        // may try again.
        QCOMPARE(runCall(once), QStringLiteral("internal"));
        fail = false;
        // true means that op ran in this call, false that the workspace was already updated. The
        // outer optional keeps a failure apart from false.
        QVERIFY(awaitValue(service.runServerUpdateOnce(QStringLiteral("w"), op)) ==
                std::optional<bool>(true));
        QVERIFY(awaitValue(service.runServerUpdateOnce(QStringLiteral("w"), op)) ==
                std::optional<bool>(false));
        // The failed run and the successful one; the third call did not run op.
        QCOMPARE(runs, 2);
        // Marking alone has the same effect as a successful run.
        service.markServerUpdated(QStringLiteral("v"));
        QVERIFY(awaitValue(service.runServerUpdateOnce(QStringLiteral("v"), op)) ==
                std::optional<bool>(false));
    }

    void sharedActorsThroughTheActorWrappers()
    {
        auto &actors = ActorsService::instance();
        actors.resetForTest();
        actors.setSource(std::make_shared<RpcActorSource>());
        const auto first = awaitValue(actors.actorGet(A, KICKOFF));
        const auto second = awaitValue(actors.actorGet(A, KICKOFF));
        ActorFilter filter;
        filter.accId = A;
        filter.formId = 1001;
        filter.listType = QStringLiteral("chats");
        filter.limit = 100;
        // Must stay the last request, because the check of "with" below reads recorded().last().
        const auto page = awaitValue(actors.actorsFiltersGet(filter));
        // init() does not reset this service, so it is done before the checks, where a failing one
        // would return early and leave the source set.
        actors.resetForTest();
        QVERIFY(first && *first && second);
        // The same pointer: both calls share one actor object, not two equal ones.
        QCOMPARE(second->get(), first->get());
        QCOMPARE((*first)->id, KICKOFF);
        QVERIFY(page && !page->isEmpty());
        // The list type chose the chats' "with" names.
        QVERIFY(recorded().last().params["with"].dump().find("lastReaction") != std::string::npos);
    }

    void userGroupsPerWorkspace()
    {
        UserGroups::instance().replace({{A, {101}}});
        QCOMPARE(UserGroups::instance().groupIds(A), QList<qint64>{101});
        QVERIFY(UserGroups::instance().groupIds(QStringLiteral("ws-unlisted")).isEmpty());
        // replace() swaps the whole map, so an empty one forgets every workspace. It also leaves
        // the shared instance empty.
        UserGroups::instance().replace({});
        QVERIFY(UserGroups::instance().groupIds(A).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstDirectoryServices)
#include "tst_directory_services.moc"
