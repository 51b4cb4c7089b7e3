/*
 * Serves the search screen's three lists from a replaceable set of backend functions. People and
 * chats take one path: loadOnce answers from a cached list, joins a load already running or starts
 * a new one, and the list is then filtered and ranked locally. Events skip that path and go to the
 * server on each call. The slots live in a shared State that running loads also hold, so a load
 * can finish after the source is gone.
 */
#include "screens/search/rpc_unified_search_source.h"

#include "api/rpc/zel_api.h"
#include "core/services/load_data_service.h"
#include "providers/zel.h"
#include "screens/search/search_match.h"
#include "utils/detached.h"

#include <stdexcept>

namespace zel {

RpcUnifiedSearchSource::Backend RpcUnifiedSearchSource::Backend::application()
{
    Backend b;
    b.workspace = [] { return zelNotifier().state().workspace; };
    b.loadUsers = [](QString accId, Deliver<ZelUser> deliver) {
        return LoadDataService::instance().loadUsers(std::move(accId), std::move(deliver));
    };
    b.loadChats = [](QString accId, qint64 formId, Deliver<std::shared_ptr<ZelActor>> deliver) {
        return LoadDataService::instance().loadChats(std::move(accId), formId, std::move(deliver));
    };
    b.searchActors = [](QString accId, qint64 formId, QString query,
                        qsizetype limit) -> QCoro::Task<Actors> {
        auto task = zelApi().actor.actorSearch(accId, formId, query, limit);
        const RpcActorFilterList list = co_await std::move(task);
        co_return list.actors;
    };
    return b;
}

RpcUnifiedSearchSource::RpcUnifiedSearchSource()
    : RpcUnifiedSearchSource(Backend::application())
{}

RpcUnifiedSearchSource::RpcUnifiedSearchSource(Backend backend)
    : m_backend(std::move(backend))
{}

ZelSelectedWorkspace RpcUnifiedSearchSource::workspace() const
{
    std::optional<ZelSelectedWorkspace> ws = m_backend.workspace();
    // Inside a load this throw is caught by the load coroutine and reaches its waiters as the
    // load's error; in events() it surfaces when the caller awaits the task.
    if (!ws)
        throw std::logic_error("no workspace is selected");
    return *ws;
}

template <class T>
QCoro::Task<QList<T>>
RpcUnifiedSearchSource::loadOnce(Slot<T> State::*slot,
                                 std::function<QCoro::Task<>(Deliver<T>)> start)
{
    // The coroutine keeps its own reference to the state, because the slot reference below must
    // stay valid across the co_await.
    std::shared_ptr<State> state = m_state;
    Slot<T> &s = (*state).*slot;
    // The cache is checked before the running load, so once a first list has arrived, callers get
    // it at once even while the loader is still delivering updates.
    if (s.cached) {
        // A copy: returning the cache itself would move it out of the state.
        QList<T> cached = *s.cached;
        co_return cached;
    }
    if (s.inFlight) {
        SharedResult<QList<T>> pending = *s.inFlight;
        co_return co_await pending;
    }
    SharedResult<QList<T>> result;
    // Stored before the load starts: a load that finishes without suspending resets inFlight
    // itself, and setting it afterwards would leave a finished result in the slot.
    s.inFlight = result;
    // Every delivery replaces the cache; the first one is the load's result.
    Deliver<T> deliver = [state, slot, result](QList<T> list) mutable {
        ((*state).*slot).cached = list;
        result.setValue(std::move(list));
    };
    // The loader may go on delivering after the first list; it runs on its own.
    auto load = [](std::shared_ptr<State> state, Slot<T> State::*slot,
                   SharedResult<QList<T>> result, std::function<QCoro::Task<>(Deliver<T>)> start,
                   Deliver<T> deliver) -> QCoro::Task<> {
        try {
            auto task = start(deliver);
            co_await std::move(task);
        } catch (...) {
            result.setError(std::current_exception()); // ignored after a delivery
        }
        // The cache stays unset in this case and after an error, so the next call starts a fresh
        // load.
        result.setValue({}); // a loader that ended without delivering found nothing
        ((*state).*slot).inFlight.reset();
    };
    detached(load(state, slot, result, std::move(start), std::move(deliver)),
             QStringLiteral("search load"));
    co_return co_await result;
}

QCoro::Task<QList<ZelUser>> RpcUnifiedSearchSource::people(QString query, qsizetype limit)
{
    Backend backend = m_backend;
    std::function<QCoro::Task<>(Deliver<ZelUser>)> start =
        [this, backend](Deliver<ZelUser> deliver) -> QCoro::Task<> {
        // The workspace is read when a load starts, not when a cached list is served.
        const QString accId = workspace().id;
        return backend.loadUsers(accId, std::move(deliver));
    };
    auto task = loadOnce<ZelUser>(&State::users, std::move(start));
    const QList<ZelUser> users = co_await std::move(task);
    // Match quality outweighs the text's position: a word-start match in the second text has key 1
    // * 10 + 1 = 11 and comes before an inner match in the first, key 20. A blank query matches
    // nothing.
    co_return rankByTitle<ZelUser>(users, query, &searchPersonTexts, limit);
}

QCoro::Task<RpcUnifiedSearchSource::Actors> RpcUnifiedSearchSource::chats(QString query,
                                                                          qsizetype limit)
{
    Backend backend = m_backend;
    std::function<QCoro::Task<>(Deliver<std::shared_ptr<ZelActor>>)> start =
        [this, backend](Deliver<std::shared_ptr<ZelActor>> deliver) -> QCoro::Task<> {
        const ZelSelectedWorkspace ws = workspace();
        return backend.loadChats(ws.id, ws.formIdEvents(), std::move(deliver));
    };
    auto task = loadOnce<std::shared_ptr<ZelActor>>(&State::chats, std::move(start));
    const Actors chats = co_await std::move(task);
    // A null actor gets an empty title, which never matches, so ranking drops it.
    const std::function<QStringList(const std::shared_ptr<ZelActor> &)> titleOf =
        [](const std::shared_ptr<ZelActor> &a) { return QStringList{a ? a->title() : QString()}; };
    co_return rankByTitle(chats, query, titleOf, limit);
}

QCoro::Task<RpcUnifiedSearchSource::Actors> RpcUnifiedSearchSource::events(QString query,
                                                                           qsizetype limit)
{
    const ZelSelectedWorkspace ws = workspace();
    const qint64 formId = ws.formIdEvents();
    auto task = m_backend.searchActors(ws.id, formId, query, limit);
    const Actors found = co_await std::move(task);
    Actors out;
    // The limit was applied by the search call, before this filter, so the result can hold fewer
    // than limit events.
    for (const auto &a : found) {
        if (a && !a->isP2pChat() && !a->isGroupChat())
            out.append(a);
    }
    co_return out;
}

} // namespace zel
