/*
 * Paints three dots whose opacities come from one running pulse. Each paint reads the pulse a
 * single time, so the three dots show the same moment of the cycle.
 */
#include "screens/meeting/chat/typing_dots.h"

#include "app_localizations.h"
#include "widgets/zel_pulse.h"
#include "zel_localization_scope.h"

#include <QPainter>

#include <cmath>

namespace zel {

TypingDots::TypingDots(QWidget *parent)
    : ZelWidget(parent)
    , m_pulse(new ZelPulse(this, kCycleMs, 0.0, 1.0, false))
{
    setObjectName(QStringLiteral("TypingDots"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    retranslate();
}

double TypingDots::dotOpacity(int i, double t)
{
    // Dot i is lit during the i-th third of the cycle. Adding 3 keeps the argument positive, since
    // fmod would keep a negative sign. At t = 0.5, dot 0 gets 1.5 and is dim, while dot 1 gets 0.5
    // and is lit.
    const double step = std::fmod(3.0 * t - i + 3.0, 3.0);
    return step < 1.0 ? 1.0 : 0.35;
}

double TypingDots::phase() const
{
    return m_pulse->value();
}

QSize TypingDots::sizeHint() const
{
    return {3 * kDot + 2 * kGap, kDot};
}

void TypingDots::showEvent(QShowEvent *event)
{
    ZelWidget::showEvent(event);
    // After the first frame: the animation runs unless the platform asks
    // for reduced animations.
    m_pulse->sync();
}

void TypingDots::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double t = phase();
    const double top = (height() - kDot) / 2.0;
    for (int i = 0; i < 3; ++i) {
        p.setBrush(zel().textSecondary.withOpacity(dotOpacity(i, t)).q());
        p.drawEllipse(QRectF(i * (kDot + kGap), top, kDot, kDot));
    }
}

void TypingDots::retranslate()
{
    setAccessibleName(ZelL10nContext::l10n(this).transcriptLiveTyping());
}

} // namespace zel
