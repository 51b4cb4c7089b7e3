#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <vector>

namespace zel {

// The positions of a list's day groups and rows along the scroll axis, from
// the newest end. Row heights are cached per item and width; rows not measured
// yet take the average of the measured ones. A change relays out only from the
// first changed item on, so a page appended at the old end moves nothing above.
class SmartListLayout
{
public:
    struct Group
    {
        int first = 0;
        int count = 0;
        double start = 0; // axis offset of the group's first segment
        double headerExtent = 0;
        double bodyExtent = 0;
        qint64 day = 0;
        double bodyStart(bool reverse) const { return reverse ? start : start + headerExtent; }
        double extent() const { return headerExtent + bodyExtent; }
    };
    struct Source
    {
        std::function<int()> count;
        std::function<QString(int)> idAt;
        std::function<qint64(int)> dayAt;
    };

    void setSource(Source source) { m_source = std::move(source); }
    void setReverse(bool reverse) { m_reverse = reverse; }
    void setPadding(double top, double bottom) { m_padTop = top, m_padBottom = bottom; }
    void setHeaderExtent(double extent) { m_headerExtent = extent; }
    double headerExtent() const { return m_headerExtent; }
    void setFooterExtent(double extent);
    // A new width forgets every measured height.
    bool setWidth(int width);
    int width() const { return m_width; }

    // Lays out again from an item on (0: everything).
    void relayoutFrom(int item);
    // The same for the same items, of which only measured heights changed:
    // nothing is read from the source.
    void reflowFrom(int item);
    // The same after items were inserted at these indexes, in this order, and
    // nothing else changed: only the new items are read from the source.
    void insertedAt(const std::vector<int> &indexes);
    // Records a row's measured height; returns whether its height changed.
    bool setMeasuredHeight(int item, double height);
    bool isMeasured(int item) const { return m_measured[size_t(item)] >= 0; }

    int count() const { return int(m_rowTop.size()); }
    const QString &idAt(int item) const { return m_ids[size_t(item)]; }
    double rowTop(int item) const { return m_rowTop[size_t(item)]; }
    double rowHeight(int item) const { return m_rowHeight[size_t(item)]; }
    const std::vector<Group> &groups() const { return m_groups; }
    int groupOf(int item) const;
    double footerStart() const { return m_footerStart; }
    double footerExtent() const { return m_footerExtent; }
    double contentExtent() const { return m_footerStart + m_footerExtent + m_padBottom; }
    double estimate() const;
    // Rows that overlap [from, to) along the axis: first and one past the last.
    std::pair<int, int> rowsIn(double from, double to) const;

private:
    int sourceCount() const { return m_source.count ? m_source.count() : 0; }
    void resizeRows(int n);
    // The height cache's measurement of the item, or none.
    double cachedMeasurement(const QString &id) const;
    // Places the rows from the day group holding the item before the given one;
    // unmeasured rows before the item keep the heights they were laid out with.
    void layRows(int item);

    Source m_source;
    bool m_reverse = false;
    int m_width = -1;
    double m_padTop = 0;
    double m_padBottom = 0;
    double m_headerExtent = 0;
    double m_footerExtent = 0;
    double m_footerStart = 0;
    double m_measuredSum = 0;
    int m_measuredCount = 0;
    std::vector<QString> m_ids;
    std::vector<qint64> m_days;
    std::vector<double> m_rowTop;
    std::vector<double> m_rowHeight;
    // The measured height of each row (its id's entry in the height cache),
    // negative while it has none.
    std::vector<double> m_measured;
    std::vector<Group> m_groups;
    QHash<QString, double> m_heightCache; // at m_width
};

} // namespace zel
