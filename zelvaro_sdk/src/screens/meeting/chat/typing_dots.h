#pragma once

#include "widgets/zel_widget.h"

namespace zel {

class ZelPulse;

// Three 6 x 6 dots, 4 apart, that light one after another (400 ms each, a
// 1,200 ms cycle) under a line that is still being spoken; still, with the
// first one lit, when the platform asks for reduced animations.
class TypingDots : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kDot = 6;
    static constexpr int kGap = 4;
    static constexpr int kCycleMs = 1200;

    explicit TypingDots(QWidget *parent = nullptr);

    // The opacity of dot i (0, 1, 2) at the point t (0 to 1) of the cycle.
    static double dotOpacity(int i, double t);
    // The point of the cycle shown now.
    double phase() const;
    ZelPulse *pulse() const { return m_pulse; }

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void retranslate() override;

private:
    ZelPulse *m_pulse;
};

} // namespace zel
