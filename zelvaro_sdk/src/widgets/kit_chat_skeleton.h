#pragma once

#include "zel_widget.h"

#include <array>

namespace zel {

class ZelPulse;

// The chat's loading placeholder: six message bubbles on both sides, stacked
// at the bottom, with a shimmer running over them. The shimmer stands still
// while the platform asks for no animations and starts when that is lifted.
// One live region labelled "Loading conversation"; its parts are hidden.
class KitChatSkeleton : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kPeriodMs = 1400;
    static constexpr double kGap = 12;
    static constexpr double kRadius = 16;

    struct Bubble
    {
        bool own; // on the end side, where the user's own messages stand
        double widthShare;
        double height;
    };
    static constexpr std::array<Bubble, 6> kBubbles{{{false, 0.62, 56},
                                                     {false, 0.44, 40},
                                                     {true, 0.52, 40},
                                                     {false, 0.7, 72},
                                                     {true, 0.38, 40},
                                                     {true, 0.58, 56}}};

    explicit KitChatSkeleton(QWidget *parent = nullptr);

    ZelPulse *shimmer() const { return m_shimmer; }
    // The bubbles' boxes in this view's coordinates, top first.
    QList<QRectF> bubbleRects() const;
    // The gradient's sideways shift for an area width at cycle point v.
    static double shimmerShift(double width, double v) { return width * (3.0 * v - 1.0); }
    QSize sizeHint() const override;

protected:
    void applyTheme() override;
    void retranslate() override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ZelPulse *m_shimmer;
};

} // namespace zel
