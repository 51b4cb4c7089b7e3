/*
 * Gathers what changed in the list between two reads by the view. Mark calls lower the stable
 * prefix or add to the touched and inserted records, and take calls hand these over and start them
 * afresh. Retry leads a failed list back into the derived class's loadMore.
 */
#include "smart_list_controller_base.h"

#include "utils/clock.h"

#include <QPointer>

#include <algorithm>

#include <utility>

namespace zel {

SmartListControllerBase::SmartListControllerBase(SmartListType type, int initOffset,
                                                 QObject *parent)
    : QObject(parent)
    , m_type(type)
    , m_initOffset(initOffset)
    , m_refreshOffset(initOffset)
    , m_scroll(new SmartScrollController(this))
{}

QDate SmartListControllerBase::today() const
{
    return (m_clock ? m_clock : &Clock::system())->now().toLocalTime().date();
}

QCoro::Task<> SmartListControllerBase::retry()
{
    // Loading is set before loadMore starts, so a second call made meanwhile stops here.
    if (m_state != SmartListState::error)
        co_return;
    m_failure.reset();
    m_state = SmartListState::loading;
    notify();
    auto task = loadMore();
    co_await std::move(task);
}

QSet<QString> SmartListControllerBase::takeTouched()
{
    return std::exchange(m_touched, {});
}

bool SmartListControllerBase::takeKeepsMovedRows()
{
    return recordsHeldByValue() && !std::exchange(m_allTouched, false);
}

void SmartListControllerBase::markInsertedAt(int index)
{
    m_stablePrefix = std::min(m_stablePrefix, index);
    // Many at once are laid out as any other change.
    constexpr size_t kMostKept = 64;
    // A 65th insertion voids the record, and takeInsertions then returns an empty list.
    if (m_onlyInsertions && m_insertions.size() < kMostKept)
        m_insertions.push_back(index);
    else
        m_onlyInsertions = false;
}

std::vector<int> SmartListControllerBase::takeInsertions()
{
    std::vector<int> taken = m_onlyInsertions ? std::move(m_insertions) : std::vector<int>();
    m_insertions.clear();
    m_onlyInsertions = true;
    return taken;
}

int SmartListControllerBase::takeStablePrefix()
{
    // The list may have shrunk below the mark: 30 with 12 items left gives 12.
    const int prefix = std::min(m_stablePrefix, itemCount());
    m_stablePrefix = itemCount();
    return prefix;
}

} // namespace zel
