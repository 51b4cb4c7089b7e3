#pragma once

#include "zel_widget.h"

#include <optional>

namespace zel {

class ZelPulse;

// A pulsing placeholder box in surfaceMuted (radius 9999 gives a pill or circle),
// labelled "Loading" for accessibility. It stands still when the platform asks
// for no animations.
class KitSkeleton : public ZelWidget
{
    Q_OBJECT
public:
    KitSkeleton(std::optional<double> width, double height, double radius,
                QWidget *parent = nullptr);
    ZelPulse *pulse() const { return m_pulse; }
    double opacity() const;

protected:
    void applyTheme() override;
    void retranslate() override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    double m_radius;
    ZelPulse *m_pulse;
};

} // namespace zel
