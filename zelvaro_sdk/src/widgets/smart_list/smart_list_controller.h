#pragma once

#include "core/guard/guarded.h"
#include "pinned_date.h"
#include "smart_list_controller_base.h"
#include "smart_list_record.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <functional>
#include <iterator>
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
// waits for the running one instead of asking for the same offset again (and
// a search for an item goes on after it).
//
// The list may start in the middle of the history (at the first unread item):
// the next older page is asked where the held items end on the server, and
// the next newer one where they begin, which moves up as items arrive live.
// An item whose id is already held is never added twice.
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
    // Whether an item with that id is held.
    bool holds(const QString &id) const { return m_heldIds.contains(id); }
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
    // A call that arrives while a load runs waits for it; a search for an item
    // then goes on from where that load ended, unless it brought the item.
    QCoro::Task<> loadMore(QString loadToId = {}) override
    {
        QPointer<QObject> self(this);
        while (m_running) {
            auto joined = m_running->future();
            co_await joined;
            if (!self || loadToId.isEmpty() || holds(loadToId) ||
                m_state == SmartListState::finish || m_state == SmartListState::error)
                co_return;
        }
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        m_running = promise;
        auto task = runPages(std::move(loadToId));
        co_await std::move(task);
        // Free the slot before waking those who joined: they may start a load.
        if (self && m_running == promise)
            m_running.reset();
        promise->finish();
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
        m_newerAdded += insertPage(*page, Page::newer);
        notify();
    }

    // Clears the items and loads again from the start; a load still running is dropped.
    void refresh() override
    {
        dropAll();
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

    // Drops the items and starts again at the newest end with this page of
    // the newest items, fetched by the caller (a load still running is
    // dropped). The next older page starts below it.
    void restartWith(const QList<T> &newestPage)
    {
        dropAll();
        m_initOffset = 0;
        m_refreshOffset = 0;
        m_firstLoad = false;
        m_failure.reset();
        insertPage(newestPage, Page::older);
        setState(newestPage.size() < kPageSize ? SmartListState::finish : SmartListState::ready);
        notify();
    }

    // Everything from the newest end of the server's list down to the oldest
    // held item is held now (the gap above a start in the middle was filled):
    // the next older page starts where the held items end.
    void markHeldFromNewest()
    {
        m_initOffset = 0;
        m_refreshOffset = 0;
        m_newerAdded = 0;
        m_olderSkipped = 0;
        m_firstLoad = false;
    }

    // Adds items that arrived outside paging (new ones), re-sorts newest first
    // and notifies; with none it only re-sorts (after records were changed in
    // place) and notifies. Items whose id is already held are dropped. A new
    // item stands above the held items of the same date: it came later.
    void addItems(const QList<T> &items)
    {
        if (items.isEmpty()) {
            resortAll();
            if constexpr (!kHeldByValue)
                markChangedFrom(0); // shared records changed in place may have changed day
            notify();
            return;
        }
        const QList<T> fresh = newOnly(items);
        // Each one moves what is held one place further from the newest end
        // on the server: the next newer page starts that much lower.
        if (m_refreshOffset > 0)
            m_refreshOffset += int(fresh.size());
        if (fresh.size() <= kFewItems) {
            // A few new items (a message that just arrived) go straight to their
            // place: nothing else is moved.
            for (const T &item : fresh) {
                Entry entry = makeEntry(item);
                const auto at =
                    std::lower_bound(m_entries.begin(), m_entries.end(), entry, newestFirst);
                const int index = int(at - m_entries.begin());
                hold(smartListRecordId(item));
                m_entries.insert(at, std::move(entry));
                markInsertedAt(index);
            }
            notify();
            return;
        }
        insertSorted(fresh, Page::older);
        notify();
    }

    // Where the next page of older items starts on the server: past the first
    // page and every item held since, less those of the newer pages.
    int olderOffset() const { return m_initOffset + count() - m_newerAdded + m_olderSkipped; }

    // Keeps the items that fail the test, sorted, and notifies.
    void removeWhere(const Test &test)
    {
        size_t kept = 0;
        size_t first = m_entries.size();
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (test(m_entries[i].item)) {
                first = std::min(first, i);
                release(smartListRecordId(m_entries[i].item));
                continue;
            }
            if (kept != i)
                m_entries[kept] = std::move(m_entries[i]);
            ++kept;
        }
        markChangedFrom(int(first));
        m_entries.erase(m_entries.begin() + qsizetype(kept), m_entries.end());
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
            const QString before = smartListRecordId(e.item);
            change(e.item);
            e = makeEntry(std::move(e.item));
            const QString after = smartListRecordId(e.item);
            if (after != before) {
                release(before);
                hold(after);
            }
            markChangedFrom(int(i));
            markTouched(after);
        }
    }

    // Replaces every item that passes the test by the given one, re-sorts and
    // notifies (also when nothing matched). Whether any item matched.
    bool updateWhere(const Test &test, const T &item)
    {
        bool any = false;
        int replaced = 0;
        size_t last = 0;
        const QString id = smartListRecordId(item);
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (!test(m_entries[i].item))
                continue;
            const QString before = smartListRecordId(m_entries[i].item);
            markTouched(before);
            markTouched(id);
            release(before);
            hold(id);
            m_entries[i] = makeEntry(item);
            markChangedFrom(int(i));
            any = true;
            ++replaced;
            last = i;
        }
        // One record replaced (a message by the server's copy) moves alone.
        if (!kHeldByValue || replaced != 1 || !placeOne(last))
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
    enum class Page { older, newer };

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
    // The items whose id is neither held nor earlier in the list.
    QList<T> newOnly(const QList<T> &items) const
    {
        QList<T> out;
        out.reserve(items.size());
        QSet<QString> taken;
        for (const T &item : items) {
            const QString id = smartListRecordId(item);
            if (m_heldIds.contains(id) || taken.contains(id))
                continue;
            taken.insert(id);
            out.append(item);
        }
        return out;
    }
    // Forgets every item and the load running (its page is dropped when it comes).
    void dropAll()
    {
        ++m_generation;
        m_running.reset();
        m_entries.clear();
        m_heldIds.clear();
        m_newerAdded = 0;
        m_olderSkipped = 0;
        markChangedFrom(0);
        markAllTouched();
    }
    void hold(const QString &id) { ++m_heldIds[id]; }
    void release(const QString &id)
    {
        const auto it = m_heldIds.find(id);
        if (it != m_heldIds.end() && --*it <= 0)
            m_heldIds.erase(it);
    }

    // Adds a page of new items in the server's order; a page of newer items
    // goes above held items of the same date, a page of older ones below.
    // How many were added.
    int insertPage(const QList<T> &items, Page page)
    {
        const QList<T> fresh = newOnly(items);
        insertSorted(fresh, page);
        return int(fresh.size());
    }

    void insertSorted(const QList<T> &fresh, Page page)
    {
        if (fresh.isEmpty())
            return;
        const size_t head = m_entries.size();
        if (page == Page::newer && head > 0) {
            std::deque<Entry> merged;
            for (const T &item : fresh) {
                hold(smartListRecordId(item));
                merged.push_back(makeEntry(item));
            }
            std::stable_sort(merged.begin(), merged.end(), newestFirst);
            const auto pageSize = qsizetype(merged.size());
            std::move(m_entries.begin(), m_entries.end(), std::back_inserter(merged));
            m_entries = std::move(merged);
            std::inplace_merge(m_entries.begin(), m_entries.begin() + pageSize, m_entries.end(),
                               newestFirst);
            markChangedFrom(0);
            return;
        }
        for (const T &item : fresh) {
            hold(smartListRecordId(item));
            m_entries.push_back(makeEntry(item));
        }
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
    }

    // Moves the entry at the index to its place when everything else is in
    // order, as a stable sort would; false (nothing moved) otherwise.
    bool placeOne(size_t i)
    {
        const auto begin = m_entries.begin();
        const auto at = begin + qsizetype(i);
        const auto end = m_entries.end();
        if (!std::is_sorted(begin, at, newestFirst) || !std::is_sorted(at + 1, end, newestFirst))
            return false;
        if (i > 0 && i + 1 < m_entries.size() && newestFirst(*(at + 1), *(at - 1)))
            return false;
        const bool newerThanAbove = i > 0 && newestFirst(*at, *(at - 1));
        const bool olderThanBelow = i + 1 < m_entries.size() && newestFirst(*(at + 1), *at);
        if (!newerThanAbove && !olderThanBelow)
            return true;
        Entry moved = std::move(*at);
        m_entries.erase(at);
        const auto from = m_entries.begin();
        const size_t to =
            newerThanAbove
                ? size_t(std::upper_bound(from, from + qsizetype(i), moved, newestFirst) - from)
                : size_t(
                      std::lower_bound(from + qsizetype(i), m_entries.end(), moved, newestFirst) -
                      from);
        m_entries.insert(m_entries.begin() + qsizetype(to), std::move(moved));
        markChangedFrom(int(std::min(i, to)));
        return true;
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
            const int offset = first ? m_initOffset : olderOffset();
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
            // A page holding nothing new (the ends drifted a whole page) is
            // stepped over, so paging never asks the same page for ever.
            if (insertPage(*page, Page::older) == 0)
                m_olderSkipped += int(page->size());
            notify();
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
    // Items added by pages of newer items, which leave the older end where it is.
    int m_newerAdded = 0;
    int m_olderSkipped = 0;
    // How many held items carry each id (one, unless changed to share one).
    QHash<QString, int> m_heldIds;
};

} // namespace zel
