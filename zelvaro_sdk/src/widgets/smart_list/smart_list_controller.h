#pragma once

#include "core/guard/guarded.h"
#include "pinned_date.h"
#include "smart_list_controller_base.h"
#include "smart_list_record.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace zel {

// One day of a list: its day key and its items, in the list's order.
template <class T> struct SmartListGroup
{
    QString key;
    QList<T> items;
};

// The model behind every paged list: loads pages of 30 older items from a
// loader the owning screen supplies (and newer ones above a start in the
// middle), keeps them newest first by the screen's date, and tracks whether it
// is loading, ready, finished or failed.
//
// Loads are serialised by a generation: refresh() starts a new one and a page
// of an older load is dropped when it arrives; a loadMore() while one runs
// waits for the running one instead of asking for the same offset again.
template <SmartListRecord T> class SmartListController : public SmartListControllerBase
{
public:
    using Loader = std::function<QCoro::Task<QList<T>>(int offset, int limit)>;
    using ItemBuilder = std::function<QWidget *(const T &item, const T *previous, const T *next)>;
    using DateOf = std::function<QDateTime(const T &item)>;
    using Test = std::function<bool(const T &item)>;

    struct Options
    {
        int initOffset = 0;
        Loader onLoadRefresh; // pages of newer items above the first loaded one
    };

    SmartListController(ItemBuilder itemBuilder, Loader loader, DateOf dateOf, SmartListType type,
                        Options options = {}, QObject *parent = nullptr)
        : SmartListControllerBase(type, options.initOffset, parent)
        , m_itemBuilder(std::move(itemBuilder))
        , m_loader(std::move(loader))
        , m_onLoadRefresh(std::move(options.onLoadRefresh))
        , m_dateOf(std::move(dateOf))
    {}

    int count() const { return int(m_entries.size()); }
    const T &at(int index) const { return m_entries[size_t(index)].item; }
    QList<T> items() const
    {
        QList<T> out;
        out.reserve(count());
        for (const Entry &e : m_entries)
            out.append(e.item);
        return out;
    }
    const ItemBuilder &itemBuilder() const { return m_itemBuilder; }
    const DateOf &dateOf() const { return m_dateOf; }

    // Loads the next page of older items; with loadToId, keeps loading (at most
    // 100 further pages, and never past an empty one) until that item is held.
    QCoro::Task<> loadMore(QString loadToId = {}) override
    {
        if (m_running) {
            auto joined = m_running->future();
            co_await joined;
            co_return;
        }
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        m_running = promise;
        QPointer<QObject> self(this);
        auto task = runPages(std::move(loadToId));
        co_await std::move(task);
        promise->finish();
        if (self && m_running == promise)
            m_running.reset();
    }

    // Loads the page of newer items above the first loaded one.
    QCoro::Task<> loadRefresh() override
    {
        if (m_refreshOffset <= 0 || !m_onLoadRefresh)
            co_return;
        const quint64 generation = m_generation;
        setState(SmartListState::loading);
        notify();
        const int previous = m_refreshOffset;
        m_refreshOffset = std::max(0, previous - kPageSize);
        const int offset = m_refreshOffset;
        std::optional<ApiFailure> failed;
        QPointer<QObject> self(this);
        auto task = fetchPage(m_onLoadRefresh, offset, previous - offset,
                              QStringLiteral("smart_list_load_refresh"), listKeys(offset), failed);
        std::optional<QList<T>> page = co_await std::move(task);
        if (!self || generation != m_generation)
            co_return;
        if (!page) {
            m_failure = failed;
            m_refreshOffset = previous;
            setState(SmartListState::ready);
            notify();
            co_return;
        }
        setState(SmartListState::ready);
        m_scroll->retainOffset();
        addItems(*page);
    }

    // Clears the items and loads again from the start; a load still running is dropped.
    void refresh() override
    {
        ++m_generation;
        m_running.reset();
        m_entries.clear();
        markChangedFrom(0);
        markAllTouched();
        setState(SmartListState::loading);
        notify();
        QPointer<SmartListController> self(this);
        guardedUnawaited(
            [self]() -> QCoro::Task<> {
                if (self)
                    co_await self->loadMore();
            },
            QStringLiteral("smart_list_refresh"));
    }

    // Adds items, re-sorts newest first and notifies; with none it only re-sorts
    // (after records were changed in place) and notifies.
    void addItems(const QList<T> &items)
    {
        if (items.isEmpty()) {
            resortAll();
            if constexpr (!kHeldByValue)
                markChangedFrom(0); // shared records changed in place may have changed day
            notify();
            return;
        }
        if (items.size() <= kFewItems) {
            // A few new items (a message that just arrived) go straight to their
            // place, after the items of the same date: nothing else is moved.
            for (const T &item : items) {
                Entry entry = makeEntry(item);
                const auto at =
                    std::upper_bound(m_entries.begin(), m_entries.end(), entry, newestFirst);
                const int index = int(at - m_entries.begin());
                m_entries.insert(at, std::move(entry));
                markInsertedAt(index);
            }
            notify();
            return;
        }
        const size_t head = m_entries.size();
        for (const T &item : items)
            m_entries.push_back(makeEntry(item));
        const auto mid = m_entries.begin() + qsizetype(head);
        std::stable_sort(mid, m_entries.end(), newestFirst);
        // A page of older items lands behind what is held: nothing above it moves.
        if (head > 0 && newestFirst(*mid, m_entries[head - 1])) {
            const auto firstMoved =
                std::upper_bound(m_entries.begin(), mid, *mid, newestFirst) - m_entries.begin();
            std::inplace_merge(m_entries.begin(), mid, m_entries.end(), newestFirst);
            markChangedFrom(int(firstMoved));
        } else {
            markChangedFrom(int(head));
        }
        notify();
    }

    // Keeps the items that fail the test, sorted, and notifies.
    void removeWhere(const Test &test)
    {
        const auto first = std::find_if(m_entries.begin(), m_entries.end(),
                                        [&](const Entry &e) { return test(e.item); });
        markChangedFrom(int(first - m_entries.begin()));
        m_entries.erase(
            std::remove_if(first, m_entries.end(), [&](const Entry &e) { return test(e.item); }),
            m_entries.end());
        resortAll();
        notify();
    }

    // Runs change on each item that passes the test; no re-sort, no notification.
    void changeWhere(const Test &test, const std::function<void(T &item)> &change)
    {
        for (size_t i = 0; i < m_entries.size(); ++i) {
            Entry &e = m_entries[i];
            if (!test(e.item))
                continue;
            change(e.item);
            e = makeEntry(std::move(e.item));
            markChangedFrom(int(i));
            markTouched(smartListRecordId(e.item));
        }
    }

    // Replaces every item that passes the test by the given one, re-sorts and
    // notifies (also when nothing matched). Whether any item matched.
    bool updateWhere(const Test &test, const T &item)
    {
        bool any = false;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (!test(m_entries[i].item))
                continue;
            markTouched(smartListRecordId(m_entries[i].item));
            markTouched(smartListRecordId(item));
            m_entries[i] = makeEntry(item);
            markChangedFrom(int(i));
            any = true;
        }
        resortAll();
        notify();
        return any;
    }

    // Inserts one new item keeping the view in place; follows it when the user
    // is at the newest end (within 200 px) or when asked to.
    void addNewItem(const T &item, bool scrollToEnd = false)
    {
        SmartScrollController *scroll = m_scroll;
        const bool attached = scroll->hasPosition();
        const double offset = attached ? scroll->pixels() : 0;
        scroll->retainOffset();
        addItems({item});
        if (attached && (scrollToEnd || offset < 200)) {
            QTimer::singleShot(0, scroll, [scroll] {
                if (scroll->hasPosition())
                    scroll->animateTo(0, 400, QEasingCurve::InOutCubic);
            });
        }
    }

    // Adds the item only when the list is empty or its oldest item is older;
    // an item older than everything held is left to paging.
    void addItemOnlyIfInRange(const T &item)
    {
        if (m_entries.empty() || m_entries.back().key < dateKey(m_dateOf(item)))
            addItems({item});
    }

    // The items in runs of the same day key, in order.
    QList<SmartListGroup<T>> getGroupedItems() const
    {
        QList<SmartListGroup<T>> groups;
        const QDate today = this->today();
        qint64 day = 0;
        for (const Entry &e : m_entries) {
            if (groups.isEmpty() || e.day != day) {
                day = e.day;
                groups.append({pinnedDateGroup(QDate::fromJulianDay(day), today), {}});
            }
            groups.last().items.append(e.item);
        }
        return groups;
    }

    int itemCount() const override { return count(); }
    bool recordsHeldByValue() const override { return kHeldByValue; }
    QString itemIdAt(int index) const override { return smartListRecordId(at(index)); }
    qint64 dayAt(int index) const override { return m_entries[size_t(index)].day; }
    QWidget *buildItem(int index, int groupFirst, int groupLast) const override
    {
        if (!m_itemBuilder)
            return nullptr;
        const T *previous = index > groupFirst ? &at(index - 1) : nullptr;
        const T *next = index < groupLast ? &at(index + 1) : nullptr;
        return m_itemBuilder(at(index), previous, next);
    }

private:
    struct Entry
    {
        T item;
        qint64 key; // milliseconds since the epoch of the item's date
        qint64 day; // its local calendar day
    };

    // Records held by value change only through this controller, which keeps
    // their sort keys current; shared records may change behind its back.
    static constexpr bool kHeldByValue = std::derived_from<T, SmartListItem>;
    static constexpr int kFewItems = 4;

    static bool newestFirst(const Entry &a, const Entry &b) { return a.key > b.key; }
    static qint64 dateKey(const QDateTime &date)
    {
        return date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    }
    Entry makeEntry(T item) const
    {
        const QDateTime date = m_dateOf(item);
        return Entry{std::move(item), dateKey(date), date.toLocalTime().date().toJulianDay()};
    }
    void resortAll()
    {
        if constexpr (!kHeldByValue) {
            for (size_t i = 0; i < m_entries.size(); ++i)
                m_entries[i] = makeEntry(std::move(m_entries[i].item));
        }
        if (std::is_sorted(m_entries.begin(), m_entries.end(), newestFirst))
            return;
        std::stable_sort(m_entries.begin(), m_entries.end(), newestFirst);
        markChangedFrom(0);
    }
    static ZelEventParameters listKeys(SmartListType type, int offset)
    {
        return {{QStringLiteral("list_type"), smartListTypeName(type)},
                {QStringLiteral("offset"), qint64(offset)}};
    }
    ZelEventParameters listKeys(int offset) const { return listKeys(m_type, offset); }

    // One page from a loader under a guarded operation; a failure lands in `failed`.
    static QCoro::Task<std::optional<QList<T>>> fetchPage(Loader loader, int offset, int limit,
                                                          QString name, ZelEventParameters keys,
                                                          std::optional<ApiFailure> &failed)
    {
        auto op = [loader, offset, limit]() { return loader(offset, limit); };
        FailureCallback onFailure = [&failed](const ApiFailure &f) { failed = f; };
        auto task =
            guardedAsync(std::move(op), std::move(name), std::move(keys), std::move(onFailure));
        co_return co_await std::move(task);
    }

    // The pages of one loadMore: the next page, and more while searching loadToId.
    QCoro::Task<> runPages(QString loadToId)
    {
        QPointer<QObject> self(this);
        for (int cycle = 0;; ++cycle) {
            if (m_state == SmartListState::finish)
                co_return;
            const quint64 generation = m_generation;
            setState(SmartListState::loading);
            notify();
            const bool first = m_firstLoad;
            const int offset = first ? m_initOffset : count();
            m_firstLoad = false;
            std::optional<ApiFailure> failed;
            auto task = fetchPage(m_loader, offset, kPageSize,
                                  QStringLiteral("smart_list_load_more"), listKeys(offset), failed);
            std::optional<QList<T>> page = co_await std::move(task);
            if (!self || generation != m_generation)
                co_return;
            if (!page) {
                m_failure = failed;
                if (first)
                    m_firstLoad = true;
                setState(SmartListState::error);
                notify();
                co_return;
            }
            m_failure.reset();
            setState(page->isEmpty() ? SmartListState::finish : SmartListState::ready);
            addItems(*page);
            if (m_initOffset > 0 && m_refreshOffset == m_initOffset) {
                QPointer<SmartListController> controller(this);
                guardedUnawaited(
                    [controller]() -> QCoro::Task<> {
                        if (controller)
                            co_await controller->loadRefresh();
                    },
                    QStringLiteral("smart_list_load_refresh_spawn"));
            }
            if (loadToId.isEmpty() || cycle >= 100)
                co_return;
            if (std::any_of(page->begin(), page->end(),
                            [&](const T &item) { return smartListRecordId(item) == loadToId; }))
                co_return;
        }
    }

    ItemBuilder m_itemBuilder;
    Loader m_loader;
    Loader m_onLoadRefresh;
    DateOf m_dateOf;
    // A deque: new items arrive at the newest end, its front.
    std::deque<Entry> m_entries;
    std::shared_ptr<QPromise<void>> m_running;
};

} // namespace zel
