// The application's search source over fake loaders: one load in flight is
// shared, every later delivery replaces the list, a list delivered before a
// failure stays, a failure before any list is retried, events come from the
// server without chats, and a workspace without an "Events" form still finds
// its people.
#include "screens/search/rpc_unified_search_source.h"
#include "search_fakes.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <stdexcept>

using namespace zel;
using searchtest::actor;
using searchtest::user;

namespace {

using Actors = RpcUnifiedSearchSource::Actors;

// A loader whose loads the test drives: each delivers what the test hands it
// and ends when the test says so, possibly with a failure.
template <class T> struct FakeLoader
{
    QStringList accIds;
    QList<qint64> formIds;
    QList<RpcUnifiedSearchSource::Deliver<T>> delivers;
    QList<SharedResult<bool>> ends;

    int calls() const { return int(delivers.size()); }
    void deliver(QList<T> list, int load = -1)
    {
        delivers[load < 0 ? calls() - 1 : load](std::move(list));
    }
    void end(int load = -1) { ends[load < 0 ? calls() - 1 : load].setValue(true); }
    void fail(int load = -1)
    {
        ends[load < 0 ? calls() - 1 : load].setError(
            std::make_exception_ptr(std::runtime_error("offline")));
    }
    // Ends every load still open, so that no coroutine is left waiting.
    void endAll()
    {
        for (auto &e : ends)
            e.setValue(true);
    }
};

template <class T>
QCoro::Task<> runLoad(FakeLoader<T> *loader, QString accId, qint64 formId,
                      RpcUnifiedSearchSource::Deliver<T> deliver)
{
    loader->accIds.append(accId);
    loader->formIds.append(formId);
    loader->delivers.append(std::move(deliver));
    SharedResult<bool> end;
    loader->ends.append(end);
    co_await end;
}

// What a call gave: its list or its failure's text.
template <class T> struct Outcome
{
    bool done = false;
    std::optional<T> value;
    QString error;
};

template <class T> QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        out->value = co_await std::move(task);
    } catch (const std::exception &e) {
        out->error = QString::fromUtf8(e.what());
    }
    out->done = true;
}

QStringList nicks(const QList<ZelUser> &users)
{
    QStringList out;
    for (const ZelUser &u : users)
        out << u.nick;
    return out;
}

QStringList titles(const Actors &actors)
{
    QStringList out;
    for (const auto &a : actors)
        out << a->title();
    return out;
}

ZelSelectedWorkspace workspace(bool withEvents)
{
    ZelSelectedWorkspace ws;
    ws.id = QStringLiteral("ws-1");
    ws.name = QStringLiteral("Acme");
    SystemForm requests;
    requests.id = 30;
    requests.title = QStringLiteral("Requests");
    ws.systemForms.append(requests);
    if (withEvents) {
        SystemForm events;
        events.id = 11;
        events.title = QStringLiteral("Events");
        ws.systemForms.append(events);
    }
    return ws;
}

} // namespace

class TstSearchSource : public QObject
{
    Q_OBJECT

    FakeLoader<ZelUser> m_users;
    FakeLoader<std::shared_ptr<ZelActor>> m_chats;
    struct SearchCall
    {
        QString accId;
        qint64 formId;
        QString query;
        qsizetype limit;
    };
    QList<SearchCall> m_searches;
    Actors m_found;
    std::optional<ZelSelectedWorkspace> m_workspace;
    std::unique_ptr<RpcUnifiedSearchSource> m_source;
    std::vector<QCoro::Task<>> m_tasks;

    std::shared_ptr<Outcome<QList<ZelUser>>> people(const QString &query, qsizetype limit = 10)
    {
        auto out = std::make_shared<Outcome<QList<ZelUser>>>();
        m_tasks.push_back(capture(m_source->people(query, limit), out));
        return out;
    }
    std::shared_ptr<Outcome<Actors>> chats(const QString &query, qsizetype limit = 10)
    {
        auto out = std::make_shared<Outcome<Actors>>();
        m_tasks.push_back(capture(m_source->chats(query, limit), out));
        return out;
    }
    std::shared_ptr<Outcome<Actors>> events(const QString &query, qsizetype limit = 10)
    {
        auto out = std::make_shared<Outcome<Actors>>();
        m_tasks.push_back(capture(m_source->events(query, limit), out));
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_users = {};
        m_chats = {};
        m_searches.clear();
        m_found.clear();
        m_workspace = workspace(true);
        RpcUnifiedSearchSource::Backend b;
        b.workspace = [this] { return m_workspace; };
        b.loadUsers = [this](QString accId, RpcUnifiedSearchSource::Deliver<ZelUser> d) {
            return runLoad(&m_users, std::move(accId), 0, std::move(d));
        };
        b.loadChats = [this](QString accId, qint64 formId,
                             RpcUnifiedSearchSource::Deliver<std::shared_ptr<ZelActor>> d) {
            return runLoad(&m_chats, std::move(accId), formId, std::move(d));
        };
        b.searchActors = [this](QString accId, qint64 formId, QString query,
                                qsizetype limit) -> QCoro::Task<Actors> {
            m_searches.append({accId, formId, query, limit});
            Actors found = m_found; // returning the member would move it out
            co_return found;
        };
        m_source = std::make_unique<RpcUnifiedSearchSource>(std::move(b));
    }
    void cleanup()
    {
        m_users.endAll();
        m_chats.endAll();
        QCoreApplication::processEvents();
        m_tasks.clear();
        m_source.reset();
    }

    // Two searches while the directory loads: one load, both answered by its
    // first list, each ranked for its own query.
    void loadInFlightIsShared()
    {
        auto first = people(QStringLiteral("an"));
        auto second = people(QStringLiteral("bo"));
        QCOMPARE(m_users.calls(), 1);
        QCOMPARE(m_users.accIds, QStringList{QStringLiteral("ws-1")});
        QVERIFY(!first->done && !second->done);
        m_users.deliver({user(1, QStringLiteral("Joanna")), user(2, QStringLiteral("Bob")),
                         user(3, QStringLiteral("Anna Bell"))});
        QVERIFY(first->done && second->done);
        QCOMPARE(nicks(*first->value), (QStringList{"Anna Bell", "Joanna"}));
        QCOMPARE(nicks(*second->value), QStringList{"Bob"});
        m_users.end();
        QCOMPARE(nicks(*people(QStringLiteral("jo"))->value), QStringList{"Joanna"});
        // Reading the directory from the cache leaves it there.
        QCOMPARE(nicks(*people(QStringLiteral("an"))->value), (QStringList{"Anna Bell", "Joanna"}));
        QCOMPARE(m_users.calls(), 1);
    }

    // The loader delivers the stored directory first, then the server's: a
    // search after the second delivery sees the second list, without a new load.
    void laterDeliveriesReplaceTheList()
    {
        auto first = people(QStringLiteral("a"));
        m_users.deliver({user(1, QStringLiteral("Ada"))});
        QCOMPARE(nicks(*first->value), QStringList{"Ada"});
        m_users.deliver({user(1, QStringLiteral("Ada")), user(4, QStringLiteral("Alan"))});
        QCOMPARE(nicks(*people(QStringLiteral("a"))->value), (QStringList{"Ada", "Alan"}));
        m_users.end();
        m_users.deliver({user(4, QStringLiteral("Alan"))}); // a late one still counts
        QCOMPARE(nicks(*people(QStringLiteral("a"))->value), QStringList{"Alan"});
        QCOMPARE(m_users.calls(), 1);
    }

    // A list came before the failure: it is the answer and it stays; the
    // failure is not reported and nothing is loaded again.
    void listBeforeFailureStays()
    {
        auto first = chats(QStringLiteral("lau"));
        m_chats.deliver(
            {actor(QStringLiteral("c1"), QStringLiteral("Launch"), QStringLiteral("group"))});
        m_chats.fail();
        QVERIFY(first->error.isEmpty());
        QCOMPARE(titles(*first->value), QStringList{"Launch"});
        auto again = chats(QStringLiteral("la"));
        QVERIFY(again->done);
        QCOMPARE(titles(*again->value), QStringList{"Launch"});
        QCOMPARE(m_chats.calls(), 1);
        QCOMPARE(m_chats.formIds, QList<qint64>{11});
    }

    // A failure before any list fails the search; the next search loads again.
    // A load that ends without delivering found nothing, and is asked again too.
    void failureBeforeAnyListIsRetried()
    {
        auto first = people(QStringLiteral("a"));
        auto shared = people(QStringLiteral("b"));
        m_users.fail();
        QCOMPARE(first->error, QStringLiteral("offline"));
        QCOMPARE(shared->error, QStringLiteral("offline"));
        auto second = people(QStringLiteral("a"));
        QCOMPARE(m_users.calls(), 2);
        m_users.end();
        QVERIFY(second->done);
        QVERIFY(second->error.isEmpty());
        QVERIFY(second->value->isEmpty());
        auto third = people(QStringLiteral("a"));
        QCOMPARE(m_users.calls(), 3);
        m_users.deliver({user(1, QStringLiteral("Ada"))});
        QCOMPARE(nicks(*third->value), QStringList{"Ada"});
    }

    // Events are asked of the server each time, with the "Events" form, and
    // its chats are dropped from the answer.
    void eventsComeFromTheServerWithoutChats()
    {
        m_found = {
            actor(QStringLiteral("e1"), QStringLiteral("Launch review")),
            actor(QStringLiteral("c1"), QStringLiteral("Launch chat"), QStringLiteral("p2p")),
            actor(QStringLiteral("c2"), QStringLiteral("Launch team"), QStringLiteral("group")),
            actor(QStringLiteral("e2"), QStringLiteral("Launch party"))};
        auto found = events(QStringLiteral("launch"), 30);
        QVERIFY(found->done);
        QCOMPARE(titles(*found->value), (QStringList{"Launch review", "Launch party"}));
        events(QStringLiteral("launch"), 30);
        QCOMPARE(m_searches.size(), 2);
        QCOMPARE(m_searches[0].accId, QStringLiteral("ws-1"));
        QCOMPARE(m_searches[0].formId, 11);
        QCOMPARE(m_searches[0].query, QStringLiteral("launch"));
        QCOMPARE(m_searches[0].limit, 30);
    }

    // Without an "Events" form the events and chats searches fail without
    // asking anything; people are still found. Without a workspace all fail.
    void workspaceWithoutEventsForm()
    {
        m_workspace = workspace(false);
        auto ev = events(QStringLiteral("a"));
        auto ch = chats(QStringLiteral("a"));
        QVERIFY(ev->done && ch->done);
        QVERIFY(!ev->value && !ev->error.isEmpty());
        QVERIFY(!ch->value && !ch->error.isEmpty());
        QVERIFY(m_searches.isEmpty());
        QCOMPARE(m_chats.calls(), 0);
        auto found = people(QStringLiteral("fa"));
        m_users.deliver({user(6, QStringLiteral("Farid Haddad"))});
        QCOMPARE(nicks(*found->value), QStringList{"Farid Haddad"});

        m_workspace.reset();
        auto none = events(QStringLiteral("a"));
        QVERIFY(none->done && !none->value);
        QVERIFY(none->error.contains(QStringLiteral("no workspace")));
    }
};

QTEST_GUILESS_MAIN(TstSearchSource)
#include "tst_search_source.moc"
