#include "screens/notifications/notification_center.h"

#include "api/api_failure.h"
#include "core/global_provider.h"
#include "core/guard/guarded.h"
#include "core/push/push.h"
#include "providers/zel.h"
#include "providers/zel_open_actor.h"
#include "screens/notifications/notification_route.h"
#include "utils/clock.h"
#include "utils/detached.h"
#include "utils/logger.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace zel {

namespace {

// The text form of a value: a string as it is, anything else as its JSON text.
QString textOf(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return {};
    return QString::fromStdString(value.dump());
}

QString accIdOf(const Json &object)
{
    const Json *acc = jr::find(object, "accId");
    return acc ? textOf(*acc) : QString();
}

// Sets one workspace's count; without keep, a count of 0 drops its key.
void putUnread(NotificationCenterState &state, const QString &accId, int count, bool keep = true)
{
    if (keep || count > 0)
        state.unreadByAcc.insert(accId, count);
    else
        state.unreadByAcc.remove(accId);
}

// Marks the matching unread entries of one feed read and lowers the count
// by as many. Entries already read keep their time.
void applyRead(NotificationCenterState &state, const QString &accId,
               const std::optional<QString> &actorId, qint64 readAt,
               const std::optional<QSet<QString>> &ids = std::nullopt, bool all = false)
{
    auto it = state.feeds.find(accId);
    if (it == state.feeds.end())
        return;
    const auto matches = [&](const ZelNotificationEntry &entry) {
        return !entry.readAt &&
               (all || (ids && ids->contains(entry.id)) || (actorId && *actorId == entry.actorId));
    };
    // Look before writing: a frame that touches nothing leaves the list shared
    // (a snapshot held elsewhere keeps its copy only when something changes).
    const QList<ZelNotificationEntry> &view = std::as_const(it->entries);
    qsizetype first = 0;
    while (first < view.size() && !matches(view[first]))
        ++first;
    if (first == view.size())
        return;
    int marked = 0;
    QList<ZelNotificationEntry> &entries = it->entries;
    for (qsizetype i = first; i < entries.size(); ++i) {
        if (!matches(std::as_const(entries)[i]))
            continue;
        entries[i] = std::as_const(entries)[i].markRead(readAt);
        ++marked;
    }
    if (state.unreadByAcc.contains(accId))
        putUnread(state, accId, std::max(0, state.unreadByAcc.value(accId) - marked));
}

// "ids" and "actorId" of a read or cleared frame; none when one is mistyped.
struct FrameFilter
{
    std::optional<QSet<QString>> ids;
    std::optional<QString> actorId;
    bool all = false;
};

std::optional<FrameFilter> readFilter(const Json &payload)
{
    FrameFilter filter;
    if (const Json *ids = jr::find(payload, "ids"); ids && !ids->is_null()) {
        if (!ids->is_array())
            return std::nullopt;
        QSet<QString> set;
        for (const Json &id : *ids)
            set.insert(textOf(id));
        filter.ids = std::move(set);
    }
    if (const Json *actor = jr::find(payload, "actorId"); actor && !actor->is_null()) {
        if (!actor->is_string())
            return std::nullopt;
        filter.actorId = textOf(*actor);
    }
    const Json *all = jr::find(payload, "all");
    filter.all = all && all->is_boolean() && all->get<bool>();
    return filter;
}

const QString kTag = QStringLiteral("[notifications] ");

} // namespace

struct NotificationCenter::Live
{
    QPointer<NotificationCenter> self;
    quint64 epoch = 0;
    bool ok() const { return self && self->m_epoch == epoch; }
};

QCoro::Task<> openNotificationInSession(ZelNotificationEntry entry)
{
    const NotificationRoute route = notificationRoute(entry);
    auto task = zelOpenActor(zelNotifier(), entry.actorId, route.path,
                             QStringLiteral("notif_center"), route.query, QString(), entry.accId);
    co_await std::move(task);
}

NotificationCenter &notificationCenter()
{
    return GlobalProvider::instance().read<NotificationCenter>();
}

NotificationCenter::NotificationCenter()
    : NotificationCenter(eventsController(), std::make_shared<RpcNotificationCenterApi>(), nullptr,
                         openNotificationInSession,
                         [](const QString &actorId) { return Push::instance().isIgnored(actorId); })
{
    followSessionUser();
}

void NotificationCenter::followSessionUser()
{
    Zel &zel = zelNotifier();
    m_userId = zel.state().user ? std::optional<qint64>(zel.state().user->id) : std::nullopt;
    connect(&zel, &Zel::signedOut, this, [this] {
        m_userId.reset();
        rebuild();
    });
    connect(&zel, &Zel::changed, this, [this, &zel] {
        const auto &user = zel.state().user;
        if (!user || (m_userId && *m_userId == user->id))
            return;
        // The first user after a sign-out finds the state already empty.
        const bool switched = m_userId.has_value();
        m_userId = user->id;
        if (switched)
            rebuild();
    });
}

NotificationCenter::NotificationCenter(EventsController &stream,
                                       std::shared_ptr<NotificationCenterApi> api, Clock *clock,
                                       NotificationOpener opener, ConversationOnScreen onScreen)
    : m_subscription(stream.listen([this](const EventMsg &event) { applyFrame(event); }))
    , m_api(std::move(api))
    , m_clock(clock ? clock : &Clock::system())
    , m_opener(std::move(opener))
    , m_onScreen(std::move(onScreen))
{}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter::Live NotificationCenter::live()
{
    return Live{QPointer<NotificationCenter>(this), m_epoch};
}

void NotificationCenter::commit(NotificationCenterState next)
{
    m_state = std::move(next);
    Q_EMIT changed();
}

qint64 NotificationCenter::nowSec() const
{
    return m_clock->now().toSecsSinceEpoch();
}

int NotificationCenter::intOf(const Json *value)
{
    if (!value || value->is_null())
        return 0;
    auto clamp = [](double v) {
        if (!std::isfinite(v))
            return 0;
        return int(qBound(double(std::numeric_limits<int>::min()), std::trunc(v),
                          double(std::numeric_limits<int>::max())));
    };
    if (value->is_number_integer())
        return clamp(double(value->get<qint64>()));
    if (value->is_number_unsigned())
        return clamp(double(value->get<quint64>()));
    if (value->is_number_float())
        return clamp(value->get<double>());
    bool ok = false;
    const qint64 parsed = textOf(*value).toLongLong(&ok, 10);
    return ok ? clamp(double(parsed)) : 0;
}

void NotificationCenter::rebuild()
{
    ++m_epoch;
    m_countsInFlight.reset();
    commit(NotificationCenterState{});
}

// ---- realtime frames ----

void NotificationCenter::applyFrame(const EventMsg &event)
{
    switch (event.type) {
    case EventMsgType::notificationCreated:
        applyCreated(event.payload);
        return;
    case EventMsgType::notificationRead:
    case EventMsgType::notificationCleared:
        applyReadOrCleared(event);
        return;
    default:
        return;
    }
}

void NotificationCenter::applyCreated(const Json &payload)
{
    const Json *json = jr::find(payload, "entry");
    if (!json || !json->is_object())
        return;
    ZelNotificationEntry entry;
    try {
        entry = ZelNotificationEntry::fromJson(*json);
    } catch (const std::exception &e) {
        slog().info(kTag + QStringLiteral("bad entry: ") + QString::fromUtf8(e.what()));
        return;
    }
    if (entry.accId.isEmpty())
        return;
    const QString accId = entry.accId;
    const QString actorId = entry.actorId;
    int unread = intOf(jr::find(payload, "unread"));
    // A message in the conversation on screen is seen as it arrives: it joins
    // the feed read and leaves the count where it was; the server is told so
    // that its count (and the next frame's) agrees.
    const bool seen = !entry.readAt && !actorId.isEmpty() && m_onScreen && m_onScreen(actorId);
    if (seen) {
        entry = entry.markRead(nowSec());
        unread = std::max(0, unread - 1);
    }
    NotificationCenterState next = std::move(m_state);
    auto it = next.feeds.find(accId);
    if (it != next.feeds.end()) {
        const bool known =
            std::any_of(it->entries.cbegin(), it->entries.cend(),
                        [&](const ZelNotificationEntry &e) { return e.id == entry.id; });
        if (!known)
            it->entries.prepend(std::move(entry));
    }
    putUnread(next, accId, unread);
    if (seen)
        applyRead(next, accId, actorId, nowSec());
    commit(std::move(next));
    if (seen)
        detached(sendRead(accId, actorId), QStringLiteral("notification_read"));
}

void NotificationCenter::applyReadOrCleared(const EventMsg &event)
{
    const Json &payload = event.payload;
    if (!payload.is_object())
        return;
    const QString accId = accIdOf(payload);
    if (accId.isEmpty())
        return;
    const std::optional<FrameFilter> filter = readFilter(payload);
    if (!filter)
        return;
    const int unread = intOf(jr::find(payload, "unread"));
    NotificationCenterState next = std::move(m_state);
    if (event.type == EventMsgType::notificationRead) {
        const Json *readAtJson = jr::find(payload, "readAt");
        const qint64 readAt = readAtJson ? intOf(readAtJson) : nowSec();
        applyRead(next, accId, filter->actorId, readAt, filter->ids, filter->all);
        putUnread(next, accId, unread);
        commit(std::move(next));
        return;
    }
    auto it = next.feeds.find(accId);
    if (it != next.feeds.end()) {
        if (filter->all) {
            if (!it->entries.isEmpty())
                it->entries.clear();
        } else {
            const auto gone = [&](const ZelNotificationEntry &e) {
                return (filter->ids && filter->ids->contains(e.id)) ||
                       (filter->actorId && *filter->actorId == e.actorId);
            };
            // Only a frame that takes something out detaches the list.
            const QList<ZelNotificationEntry> &view = std::as_const(it->entries);
            if (std::any_of(view.cbegin(), view.cend(), gone))
                it->entries.removeIf(gone);
        }
    }
    const Json *entries = jr::find(payload, "entries");
    const bool keep = entries && !entries->is_null() ? intOf(entries) > 0 : !filter->all;
    putUnread(next, accId, unread, keep);
    commit(std::move(next));
}

// ---- loads ----

QCoro::Task<> NotificationCenter::load(QString accId, bool more)
{
    const NotificationFeed *current = m_state.feed(accId);
    quint64 generation = 0;
    qint64 offset = 0;
    NotificationCenterState next = m_state;
    if (more) {
        if (!current || current->loadingMore || !current->hasMore)
            co_return;
        offset = current->entries.size();
        next.feeds.insert(accId, current->withLoadingMore(true));
    } else {
        generation = ++m_firstPageGeneration[accId];
        const NotificationFeed base = current ? *current : NotificationFeed::empty();
        next.feeds.insert(accId, base.withLoading(true).withError(std::nullopt));
    }
    commit(std::move(next));

    const Live alive = live();
    auto api = m_api;
    // A first page whose load was followed by a newer one changes nothing.
    auto superseded = [alive, accId, more, generation] {
        return !more && alive.self->m_firstPageGeneration.value(accId) != generation;
    };
    std::exception_ptr failure;
    ZelNotificationPage page;
    try {
        auto task = api->list(accId, kPageSize, offset);
        page = co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        slog().info(kTag + QStringLiteral("list failed: ") + errorText(failure));
        if (!alive.ok() || superseded())
            co_return;
        auto *self = alive.self.data();
        NotificationCenterState after = self->m_state;
        const NotificationFeed *now = after.feed(accId);
        const NotificationFeed base = now ? *now : NotificationFeed::empty();
        after.feeds.insert(
            accId, base.withLoading(false).withLoadingMore(false).withError(errorText(failure)));
        self->commit(std::move(after));
        co_return;
    }
    if (!alive.ok() || superseded())
        co_return;
    auto *self = alive.self.data();
    NotificationCenterState after = self->m_state;
    const NotificationFeed *now = after.feed(accId);
    NotificationFeed feed;
    if (more && now)
        feed.entries = now->entries;
    QSet<QString> ids;
    for (const ZelNotificationEntry &e : std::as_const(feed.entries))
        ids.insert(e.id);
    for (ZelNotificationEntry &e : page.entries) {
        if (ids.contains(e.id))
            continue;
        ids.insert(e.id);
        feed.entries.append(std::move(e));
    }
    feed.hasMore = page.entries.size() >= kPageSize;
    after.feeds.insert(accId, std::move(feed));
    const int unread = int(std::clamp<qint64>(page.unread, 0, std::numeric_limits<int>::max()));
    putUnread(after, accId, unread, more || !page.entries.isEmpty());
    self->commit(std::move(after));
}

QCoro::Task<> NotificationCenter::loadVisible(QString current, bool force)
{
    std::vector<QCoro::Task<>> tasks;
    for (const QString &accId : m_state.visibleAccIds(current)) {
        if (force || !m_state.feed(accId))
            tasks.push_back(load(accId));
    }
    for (auto &task : tasks)
        co_await std::move(task);
}

QCoro::Task<> NotificationCenter::refresh(QString current)
{
    const Live alive = live();
    auto counts = refreshCounts();
    co_await std::move(counts);
    if (!alive.ok())
        co_return;
    auto loads = alive.self.data()->loadVisible(current, true);
    co_await std::move(loads);
}

QCoro::Task<> NotificationCenter::refreshCounts()
{
    if (m_countsInFlight) {
        const SharedResult<bool> pending = *m_countsInFlight;
        co_await pending;
        co_return;
    }
    SharedResult<bool> result;
    m_countsInFlight = result;
    const Live alive = live();
    auto api = m_api;
    std::exception_ptr failure;
    std::optional<ZelNotificationUnread> reply;
    try {
        auto task = api->unread();
        reply = co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        reportGuardedFailure(failure, QStringLiteral("notification_unread"));
    if (alive.ok()) {
        auto *self = alive.self.data();
        self->m_countsInFlight.reset();
        if (reply) {
            NotificationCenterState next = self->m_state;
            next.unreadByAcc = UnreadByAcc();
            for (const auto &[accId, count] : reply->byAcc)
                next.unreadByAcc.insert(
                    accId, int(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max())));
            self->commit(std::move(next));
        }
    }
    result.setValue(true);
}

// ---- commands ----

QCoro::Task<> NotificationCenter::open(ZelNotificationEntry entry)
{
    const NotificationOpener opener = m_opener;
    bool unread = !entry.readAt;
    if (const NotificationFeed *feed = m_state.feed(entry.accId)) {
        unread = std::any_of(
            feed->entries.cbegin(), feed->entries.cend(),
            [&](const ZelNotificationEntry &e) { return e.actorId == entry.actorId && !e.readAt; });
    }
    if (unread) {
        NotificationCenterState next = m_state;
        applyRead(next, entry.accId, entry.actorId, nowSec());
        commit(std::move(next));
        detached(sendRead(entry.accId, entry.actorId), QStringLiteral("notification_read"));
    }
    if (opener) {
        auto task = opener(std::move(entry));
        co_await std::move(task);
    }
}

QCoro::Task<> NotificationCenter::sendRead(QString accId, QString actorId)
{
    const Live alive = live();
    auto api = m_api;
    try {
        auto task = api->readActor(accId, actorId);
        const ZelNotificationCounts counts = co_await std::move(task);
        if (!alive.ok())
            co_return;
        auto *self = alive.self.data();
        NotificationCenterState next = self->m_state;
        putUnread(next, accId,
                  int(std::clamp<qint64>(counts.unread, 0, std::numeric_limits<int>::max())));
        self->commit(std::move(next));
    } catch (...) {
        slog().info(kTag + QStringLiteral("read failed: ") + errorText(std::current_exception()));
    }
}

void NotificationCenter::refreshInBackground(const QString &current)
{
    detached(refresh(current), QStringLiteral("notification_refresh"));
}

QCoro::Task<> NotificationCenter::markAllRead(QString current)
{
    // A workspace is marked when its count says so, and also when its feed
    // shows unread entries that the count does not know of (a frame that came
    // without a count): the button offered by those entries must act on them.
    QStringList targets;
    for (const QString &accId : m_state.visibleAccIds(current)) {
        const NotificationFeed *feed = m_state.feed(accId);
        if (m_state.unreadByAcc.value(accId) > 0 || (feed && feed->hasUnreadEntry()))
            targets.append(accId);
    }
    if (targets.isEmpty())
        co_return;
    const NotificationCenterState snapshot = m_state;
    const qint64 readAt = nowSec();
    NotificationCenterState next = m_state;
    for (const QString &accId : std::as_const(targets)) {
        next.unreadByAcc.insert(accId, 0);
        auto it = next.feeds.find(accId);
        if (it == next.feeds.end())
            continue;
        QList<ZelNotificationEntry> entries = it->entries;
        for (ZelNotificationEntry &e : entries)
            e = e.markRead(readAt);
        it->entries = std::move(entries);
    }
    commit(std::move(next));

    const Live alive = live();
    auto api = m_api;
    std::vector<QCoro::Task<ZelNotificationCounts>> calls;
    for (const QString &accId : std::as_const(targets))
        calls.push_back(api->markWorkspaceRead(accId));
    std::exception_ptr failure;
    QList<qint64> unread;
    for (auto &call : calls) {
        try {
            const ZelNotificationCounts counts = co_await std::move(call);
            unread.append(counts.unread);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
            unread.append(0);
        }
    }
    if (alive.ok()) {
        auto *self = alive.self.data();
        if (failure) {
            self->commit(snapshot);
            // What arrived during the call comes back from the server.
            self->refreshInBackground(current);
        } else {
            NotificationCenterState after = self->m_state;
            for (qsizetype i = 0; i < targets.size(); ++i)
                putUnread(after, targets[i],
                          int(std::clamp<qint64>(unread[i], 0, std::numeric_limits<int>::max())));
            self->commit(std::move(after));
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> NotificationCenter::clearAll(QString current)
{
    QStringList targets;
    for (const QString &accId : m_state.visibleAccIds(current)) {
        const NotificationFeed *feed = m_state.feed(accId);
        if ((feed && !feed->entries.isEmpty()) || m_state.unreadByAcc.contains(accId))
            targets.append(accId);
    }
    if (targets.isEmpty())
        co_return;
    const NotificationCenterState snapshot = m_state;
    NotificationCenterState next = m_state;
    for (const QString &accId : std::as_const(targets)) {
        next.unreadByAcc.remove(accId);
        next.feeds.insert(accId, NotificationFeed::empty());
    }
    commit(std::move(next));

    const Live alive = live();
    auto api = m_api;
    std::vector<QCoro::Task<ZelNotificationCounts>> calls;
    for (const QString &accId : std::as_const(targets))
        calls.push_back(api->clearWorkspace(accId));
    std::exception_ptr failure;
    for (auto &call : calls) {
        try {
            co_await std::move(call);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (!failure)
        co_return;
    if (alive.ok()) {
        auto *self = alive.self.data();
        self->commit(snapshot);
        self->refreshInBackground(current);
    }
    std::rethrow_exception(failure);
}

void NotificationCenter::setScopeAll(bool value, QString current)
{
    NotificationCenterState next = m_state;
    next.scopeAll = value;
    commit(std::move(next));
    detached(loadVisible(current), QStringLiteral("notification_scope"));
}

} // namespace zel
