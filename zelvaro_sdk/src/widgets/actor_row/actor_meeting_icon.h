#pragma once

#include "zel_widget.h"

#include <QMargins>

class QVariantAnimation;

namespace zel {

// The camera icon of an actor whose meeting is in progress, its opacity
// pulsing from 1.0 to 0.2 in 1 s and back, for as long as the meeting is
// active. Nothing (0 x 0) while inactive.
class ActorMeetingIcon : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kPeriodMs = 1000;
    static constexpr double kIconSize = 20;

    explicit ActorMeetingIcon(bool active, QMargins insets = {}, QWidget *parent = nullptr);
    ~ActorMeetingIcon() override;

    bool isActive() const { return m_active; }
    // A new value starts or stops the pulse; the same value leaves it alone.
    void setActive(bool active);
    bool isPulsing() const;
    double opacity() const;
    // How many times the pulse was started (a rebuild with the same value must not restart it).
    int pulseStarts() const { return m_starts; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void retranslate() override;

private:
    void sync();

    bool m_active;
    QMargins m_insets;
    QVariantAnimation *m_controller;
    int m_starts = 0;
};

} // namespace zel
