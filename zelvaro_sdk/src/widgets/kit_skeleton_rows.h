#pragma once

#include "zel_widget.h"

namespace zel {

class ZelPulse;

// A block of shimmering placeholder list rows, optionally inside a card; one
// live region labelled "Loading", its parts hidden.
class KitSkeletonRows : public ZelWidget
{
    Q_OBJECT
public:
    KitSkeletonRows(int count, double leadingSize, bool boxed, QWidget *parent = nullptr);

    ZelPulse *shimmer() const { return m_shimmer; }
    // The horizontal shift of the gradient at cycle point t for a width.
    static double shimmerShift(double width, double t) { return width * (3.0 * t - 1.0); }
    static double rowHeight(double leadingSize);
    QSize sizeHint() const override;

protected:
    void applyTheme() override;
    void retranslate() override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count;
    double m_leading;
    bool m_boxed;
    ZelPulse *m_shimmer;
};

} // namespace zel
