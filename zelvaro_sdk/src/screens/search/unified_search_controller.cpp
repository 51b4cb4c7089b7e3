/*
 * Turns query, scope and retry requests into numbered search runs and keeps the list of recent
 * searches. A query change waits out the debounce timer, while a scope change or retry starts its
 * run at once. Each of them raises m_run, and a run writes its outcome only if its number still
 * matches after all sources have answered. The recent list changes in memory first, is announced
 * through changed(), and is then saved. Coroutines that touch the controller after a wait check a
 * QPointer and m_disposed first.
 */
#include "screens/search/unified_search_controller.h"

#include "api/api_failure.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "screens/search/search_match.h"
#include "utils/clock.h"
#include "utils/detached.h"
#include "utils/logger.h"

#include <functional>

namespace zel {

namespace {

const QString kSurface = QStringLiteral("search");

// Carries a source's hits together with how it ended. started tells a source that ran and found
// nothing from one that was disabled, which run() needs to tell an error from an empty result.
template <class T> struct Outcome
{
    QList<T> list;
    bool started = false;
    bool failed = false;
};

// One source of a run: a disabled one yields nothing and is not counted; a
// failing one is logged and yields nothing.
template <class T>
QCoro::Task<Outcome<T>> guarded(bool enabled, std::function<QCoro::Task<QList<T>>()> call,
                                QString scopeId)
{
    Outcome<T> out;
    if (!enabled)
        co_return out;
    out.started = true;
    try {
        // Both the call and the wait sit inside the try, so a throw from either marks this source
        // as failed and leaves the other sources' hits usable.
        auto task = call();
        out.list = co_await std::move(task);
    } catch (...) {
        out.failed = true;
        out.list.clear();
        slog().info(QStringLiteral("[search] ") + scopeId + QStringLiteral(" failed: ") +
                    errorText(std::current_exception()));
    }
    co_return out;
}

} // namespace

UnifiedSearchController::UnifiedSearchController(SearchScope scope,
                                                 std::shared_ptr<RecentSearchStore> store,
                                                 std::shared_ptr<UnifiedSearchSource> source,
                                                 Clock *clock, QObject *parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_source(std::move(source))
    , m_clock(clock ? clock : &Clock::system())
    , m_scope(scope)
{}

UnifiedSearchController::~UnifiedSearchController()
{
    dispose();
}

void UnifiedSearchController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

void UnifiedSearchController::cancelDebounce()
{
    // Zero stands for no pending timer, so calling this twice is harmless.
    if (m_debounce)
        m_clock->cancelTimer(m_debounce);
    m_debounce = 0;
}

void UnifiedSearchController::setQuery(const QString &text)
{
    if (m_disposed)
        return;
    // Trimming comes before the comparison, so typing a space after "ann" neither restarts the
    // timer nor outdates a run in flight.
    const QString query = SearchMatch::trimmed(text);
    if (query == m_query)
        return;
    m_query = query;
    cancelDebounce();
    // The number goes up even when the query becomes empty; otherwise a run still in flight could
    // fill in results under an empty field.
    const quint64 n = ++m_run;
    if (!m_query.isEmpty()) {
        m_status = SearchStatus::loading;
        // The previous results stay while the new ones load.
        m_debounce = m_clock->startTimer(kDebounceMs, [this, n] {
            m_debounce = 0;
            startRun(n);
        });
    } else {
        m_status = SearchStatus::idle;
        m_results = {};
    }
    notify();
}

void UnifiedSearchController::rerunNow()
{
    cancelDebounce();
    const quint64 n = ++m_run;
    // With no query there is nothing to run, but listeners still have to hear about a new scope.
    if (m_query.isEmpty()) {
        notify();
        return;
    }
    m_status = SearchStatus::loading;
    // Unlike setQuery(), this drops the old results, since they may belong to another scope.
    m_results = {};
    notify();
    startRun(n);
}

void UnifiedSearchController::setScope(SearchScope scope)
{
    if (m_disposed || scope == m_scope)
        return;
    m_scope = scope;
    ZelAnalytics::instance().track(ZelEvents::searchScopeChanged(SearchScopes::id(scope)));
    rerunNow();
}

void UnifiedSearchController::retry()
{
    if (!m_disposed)
        rerunNow();
}

void UnifiedSearchController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    cancelDebounce();
}

void UnifiedSearchController::startRun(quint64 n)
{
    detached(run(QPointer<UnifiedSearchController>(this), m_source, m_query, m_scope, n),
             QStringLiteral("search run"));
}

QCoro::Task<> UnifiedSearchController::run(QPointer<UnifiedSearchController> self,
                                           std::shared_ptr<UnifiedSearchSource> source,
                                           QString query, SearchScope scope, quint64 n)
{
    using Actors = std::shared_ptr<ZelActor>;
    const QString scopeId = SearchScopes::id(scope);
    const qsizetype limit = scope == SearchScope::all ? kLimitAll : kLimitScope;
    const bool all = scope == SearchScope::all;
    const bool chatsOn = all || scope == SearchScope::chats;
    // A one-character query skips events. In scope all, chats and people still run; in scope
    // events nothing starts, so the run ends as ready with no results.
    const bool eventsOn =
        (all || scope == SearchScope::events) && SearchMatch::graphemeCount(query) >= 2;
    const bool peopleOn = all || scope == SearchScope::people;

    // The three sources run side by side; each task starts when it is made.
    auto chatsTask = guarded<Actors>(
        chatsOn, [source, query, limit] { return source->chats(query, limit); }, scopeId);
    auto eventsTask = guarded<Actors>(
        eventsOn, [source, query, limit] { return source->events(query, limit); }, scopeId);
    auto peopleTask = guarded<ZelUser>(
        peopleOn, [source, query, limit] { return source->people(query, limit); }, scopeId);
    const Outcome<Actors> chats = co_await std::move(chatsTask);
    const Outcome<Actors> events = co_await std::move(eventsTask);
    const Outcome<ZelUser> people = co_await std::move(peopleTask);

    // The QPointer is tested first because the controller may have been deleted during the waits.
    // The number then rejects an outdated run: if run 4 ends after run 5 was started, it changes
    // nothing.
    if (!self || self->m_disposed || self->m_run != n)
        co_return;
    const int started = int(chats.started) + int(events.started) + int(people.started);
    const int failed = int(chats.failed) + int(events.failed) + int(people.failed);
    // Only a complete failure is an error. With three sources started and two failed, the third
    // one's hits are shown as ready; with three failed, the status is error.
    if (started > 0 && failed == started) {
        self->m_status = SearchStatus::error;
        self->m_results = {};
        ZelAnalytics::instance().track(ZelEvents::uiErrorState(kSurface, QStringLiteral("retry")));
    } else {
        self->m_status = SearchStatus::ready;
        self->m_results = SearchResults{chats.list, events.list, people.list};
        ZelAnalytics::instance().track(ZelEvents::searchPerformed(
            scopeId, SearchMatch::graphemeCount(query), self->m_results.total()));
    }
    self->notify();
}

QCoro::Task<> UnifiedSearchController::loadRecent()
{
    // Local copies serve the code after the wait, when this may no longer exist.
    QPointer<UnifiedSearchController> self(this);
    std::shared_ptr<RecentSearchStore> store = m_store;
    QStringList loaded;
    try {
        auto task = store->load();
        loaded = co_await std::move(task);
    } catch (...) {
        slog().info(QStringLiteral("[search] recent load: ") + errorText(std::current_exception()));
        co_return;
    }
    if (!self || self->m_disposed)
        co_return;
    self->m_recent = loaded.mid(0, kMaxRecent);
    self->notify();
}

QCoro::Task<> UnifiedSearchController::saveRecent()
{
    if (m_disposed)
        co_return;
    std::shared_ptr<RecentSearchStore> store = m_store;
    // A snapshot is saved, so later changes to m_recent do not affect a save that is under way.
    const QStringList entries = m_recent;
    try {
        auto task = store->save(entries);
        co_await std::move(task);
    } catch (...) {
        slog().info(QStringLiteral("[search] recent save: ") + errorText(std::current_exception()));
    }
}

QCoro::Task<> UnifiedSearchController::remember(QString text)
{
    if (m_disposed)
        co_return;
    QString entry = SearchMatch::trimmed(text);
    if (entry.isEmpty())
        co_return;
    // The cut comes before the duplicate check, so an overlong text matches the shortened entry
    // stored for it earlier.
    entry = SearchMatch::leftGraphemes(entry, kMaxRecentLength);
    QStringList next{entry};
    const QString lower = entry.toLower();
    for (const QString &e : std::as_const(m_recent)) {
        // The new entry already counts as one. With ten other entries stored, nine are kept and
        // the last one drops out.
        if (next.size() >= kMaxRecent)
            break;
        // Case is ignored and the new spelling wins: remembering "foo" over "bar", "Foo" gives
        // "foo", "bar".
        if (e.toLower() != lower)
            next.append(e);
    }
    m_recent = next;
    notify();
    co_await saveRecent();
}

QCoro::Task<> UnifiedSearchController::removeRecent(QString text)
{
    if (m_disposed)
        co_return;
    // Removal needs the exact stored text, whereas remember() matches without regard to case.
    m_recent.removeAll(text);
    notify();
    co_await saveRecent();
}

QCoro::Task<> UnifiedSearchController::clearRecent()
{
    if (m_disposed)
        co_return;
    m_recent.clear();
    notify();
    co_await saveRecent();
}

QCoro::Task<> UnifiedSearchController::submit()
{
    return remember(m_query);
}

QCoro::Task<> UnifiedSearchController::opened(SearchHit hit, int position)
{
    // Rows count from 0 here but from 1 in the event, so the top row is reported as 1.
    ZelAnalytics::instance().track(ZelEvents::searchResultOpened(searchHitType(hit), position + 1));
    co_await remember(m_query);
}

} // namespace zel
