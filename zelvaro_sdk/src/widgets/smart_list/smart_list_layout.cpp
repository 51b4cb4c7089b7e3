#include "smart_list_layout.h"

#include <algorithm>

namespace zel {

namespace {
constexpr double kDefaultEstimate = 56;
constexpr double kUnmeasured = -1;
} // namespace

void SmartListLayout::setFooterExtent(double extent)
{
    m_footerExtent = extent;
}

bool SmartListLayout::setWidth(int width)
{
    if (width == m_width)
        return false;
    m_width = width;
    m_heightCache.clear();
    m_measuredSum = 0;
    m_measuredCount = 0;
    std::fill(m_measured.begin(), m_measured.end(), kUnmeasured);
    return true;
}

double SmartListLayout::estimate() const
{
    return m_measuredCount ? m_measuredSum / m_measuredCount : kDefaultEstimate;
}

int SmartListLayout::groupOf(int item) const
{
    auto it = std::upper_bound(m_groups.begin(), m_groups.end(), item,
                               [](int i, const Group &g) { return i < g.first; });
    return int(it - m_groups.begin()) - 1;
}

void SmartListLayout::resizeRows(int n)
{
    m_ids.resize(size_t(n));
    m_days.resize(size_t(n));
    m_rowTop.resize(size_t(n));
    m_rowHeight.resize(size_t(n));
    m_measured.resize(size_t(n), kUnmeasured);
}

double SmartListLayout::cachedMeasurement(const QString &id) const
{
    const auto cached = m_heightCache.constFind(id);
    return cached != m_heightCache.constEnd() ? *cached : kUnmeasured;
}

void SmartListLayout::relayoutFrom(int item)
{
    const int n = sourceCount();
    item = std::clamp(item, 0, std::min(n, count()));
    // The rows from the item on as they were: items added or removed before the
    // rest shift it, and a row found again one shift away keeps its measurement
    // without a look into the height cache.
    const int shift = n - count();
    std::vector<QString> oldIds(std::make_move_iterator(m_ids.begin() + item),
                                std::make_move_iterator(m_ids.end()));
    std::vector<double> oldMeasured(m_measured.begin() + item, m_measured.end());
    resizeRows(n);
    for (int i = item; i < n; ++i) {
        const size_t k = size_t(i);
        m_ids[k] = m_source.idAt(i);
        m_days[k] = m_source.dayAt(i);
        const int old = i - item - shift;
        if (old >= 0 && old < int(oldIds.size()) && oldIds[size_t(old)] == m_ids[k]) {
            m_measured[k] = oldMeasured[size_t(old)];
        } else {
            m_measured[k] = cachedMeasurement(m_ids[k]);
        }
    }
    layRows(item);
}

void SmartListLayout::reflowFrom(int item)
{
    if (sourceCount() != count()) {
        relayoutFrom(item);
        return;
    }
    layRows(std::clamp(item, 0, count()));
}

void SmartListLayout::insertedAt(const std::vector<int> &indexes)
{
    const int n = sourceCount();
    if (indexes.empty() || n != count() + int(indexes.size())) {
        relayoutFrom(0);
        return;
    }
    // Gaps opened in the order the items came; what was there moves along,
    // and so do the gaps opened before.
    std::vector<int> added;
    added.reserve(indexes.size());
    for (const int at : indexes) {
        if (at < 0 || at > count()) {
            relayoutFrom(0);
            return;
        }
        for (int &earlier : added)
            earlier += earlier >= at ? 1 : 0;
        added.push_back(at);
        m_ids.insert(m_ids.begin() + at, QString());
        m_days.insert(m_days.begin() + at, 0);
        m_rowTop.insert(m_rowTop.begin() + at, 0);
        m_rowHeight.insert(m_rowHeight.begin() + at, 0);
        m_measured.insert(m_measured.begin() + at, kUnmeasured);
    }
    for (const int i : added) {
        const size_t k = size_t(i);
        m_ids[k] = m_source.idAt(i);
        m_days[k] = m_source.dayAt(i);
        m_measured[k] = cachedMeasurement(m_ids[k]);
    }
    const int first = *std::min_element(added.begin(), added.end());
    layRows(first);
}

void SmartListLayout::layRows(int item)
{
    const int n = count();
    // Start again at the group holding the item before: it may continue.
    size_t g = 0;
    int from = 0;
    double axis = m_padTop;
    if (item > 0 && !m_groups.empty()) {
        g = size_t(std::max(0, groupOf(item - 1)));
        from = m_groups[g].first;
        axis = m_groups[g].start;
    }
    m_groups.resize(g);
    // Rows before the item keep the heights they were laid out with: a guess made earlier
    // stays as it was, or re-estimating them would move every row after them.
    const double guess = estimate();
    for (int i = from; i < n; ++i) {
        const size_t k = size_t(i);
        const qint64 day = m_days[k];
        if (m_groups.size() == g || m_groups.back().day != day) {
            if (m_reverse && m_groups.size() > g)
                axis += m_groups.back().headerExtent; // the header ends the group
            m_groups.push_back(Group{i, 0, axis, m_headerExtent, 0, day});
            if (!m_reverse)
                axis += m_headerExtent;
        }
        const double h = m_measured[k] >= 0 ? m_measured[k] : i < item ? m_rowHeight[k] : guess;
        m_rowTop[k] = axis;
        m_rowHeight[k] = h;
        axis += h;
        Group &group = m_groups.back();
        ++group.count;
        group.bodyExtent += h;
    }
    if (m_reverse && m_groups.size() > g)
        axis += m_groups.back().headerExtent;
    m_footerStart = axis;
}

bool SmartListLayout::setMeasuredHeight(int item, double height)
{
    const size_t k = size_t(item);
    if (!m_heightCache.contains(m_ids[k])) {
        m_measuredSum += height;
        ++m_measuredCount;
    }
    m_measured[k] = height;
    m_heightCache.insert(m_ids[k], height);
    return height != m_rowHeight[k];
}

std::pair<int, int> SmartListLayout::rowsIn(double from, double to) const
{
    // Row tops grow with the index; a row overlaps when top < to and top + h > from.
    auto first = std::upper_bound(m_rowTop.begin(), m_rowTop.end(), from);
    int a = int(first - m_rowTop.begin());
    if (a > 0 && m_rowTop[size_t(a - 1)] + m_rowHeight[size_t(a - 1)] > from)
        --a;
    auto last = std::lower_bound(m_rowTop.begin() + a, m_rowTop.end(), to);
    return {a, int(last - m_rowTop.begin())};
}

} // namespace zel
