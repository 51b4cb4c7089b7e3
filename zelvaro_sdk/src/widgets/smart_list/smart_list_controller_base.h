#pragma once

#include "api/api_failure.h"
#include "models/smart_list_type.h"
#include "smart_list_state.h"
#include "smart_scroll_controller.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace zel {

class Clock;

// The part of a paged list controller that does not depend on the record type:
// load state, failure, scroll controller, and what the list view asks of it.
class SmartListControllerBase : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 30;

    SmartListControllerBase(SmartListType type, int initOffset, QObject *parent);

    SmartListType type() const { return m_type; }
    SmartListState state() const { return m_state; }
    const std::optional<ApiFailure> &failure() const { return m_failure; }
    int initOffset() const { return m_initOffset; }
    int limit() const { return kPageSize; }
    int refreshOffset() const { return m_refreshOffset; }
    bool firstLoad() const { return m_firstLoad; }
    SmartScrollController *scrollController() const { return m_scroll; }
    // Bumped by refresh; a load started under an older generation is dropped.
    quint64 generation() const { return m_generation; }

    // Where "Today" and "Yesterday" are taken from (the system clock by default).
    void setClock(Clock *clock) { m_clock = clock; }
    QDate today() const;

    virtual QCoro::Task<> loadMore(QString loadToId = {}) = 0;
    virtual QCoro::Task<> loadRefresh() = 0;
    virtual void refresh() = 0;
    // In state error only: clears the failure, sets loading and loads the next page.
    QCoro::Task<> retry();
    // Asks the list view that shows this list to bring the item into view and flash it.
    void scrollAndHighlight(const QString &itemId) { Q_EMIT highlightRequested(itemId); }

    // What the list view reads.
    virtual int itemCount() const = 0;
    virtual QString itemIdAt(int index) const = 0;
    // The local calendar day of the item's date, as a Julian day number.
    virtual qint64 dayAt(int index) const = 0;
    // Builds the view of an item; its neighbours are taken from [groupFirst, groupLast].
    virtual QWidget *buildItem(int index, int groupFirst, int groupLast) const = 0;
    // The number of leading items unchanged since the last call; resets the count.
    int takeStablePrefix();
    // The items whose record was replaced or changed in place since the last
    // call; resets the set.
    QSet<QString> takeTouched();
    // Whether a row of an item that only moved (its record and its neighbours
    // in the day group unchanged) may stay as it is; resets the answer. False
    // for records shared and changed behind the list's back, and after a
    // refresh.
    bool takeKeepsMovedRows();
    // The indexes at which items were inserted since the last call, in the
    // order they came, when nothing else changed; empty otherwise. Resets.
    std::vector<int> takeInsertions();

Q_SIGNALS:
    // Any change of items, state or failure.
    void changed();
    void highlightRequested(const QString &itemId);

protected:
    void setState(SmartListState state) { m_state = state; }
    void notify() { Q_EMIT changed(); }
    void markChangedFrom(int index)
    {
        m_stablePrefix = std::min(m_stablePrefix, index);
        m_onlyInsertions = false;
    }
    // One item inserted at the index, the others kept in their order.
    void markInsertedAt(int index);
    void markTouched(const QString &id) { m_touched.insert(id); }
    void markAllTouched() { m_allTouched = true; }
    // Records held by value change only through the controller.
    virtual bool recordsHeldByValue() const { return false; }

    SmartListType m_type;
    SmartListState m_state = SmartListState::loading;
    std::optional<ApiFailure> m_failure;
    int m_initOffset;
    int m_refreshOffset;
    bool m_firstLoad = true;
    quint64 m_generation = 0;
    int m_stablePrefix = 0;
    std::vector<int> m_insertions;
    bool m_onlyInsertions = false;
    QSet<QString> m_touched;
    bool m_allTouched = false;
    SmartScrollController *m_scroll;
    Clock *m_clock = nullptr;
};

} // namespace zel
