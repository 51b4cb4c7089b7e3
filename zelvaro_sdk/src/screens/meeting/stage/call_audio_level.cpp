/*
 * Paints a small level meter of rising bars and describes the same value to assistive technology.
 * lit() turns the level into a bar count that both the painting and the accessible description
 * use, so the two agree. A changed level refreshes the description and schedules a repaint.
 */
#include "screens/meeting/stage/call_audio_level.h"

#include "app_localizations.h"
#include "zel_localization_scope.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zel {

CallAudioLevel::CallAudioLevel(double level, int height, int barWidth, bool dark, QWidget *parent)
    : ZelWidget(parent)
    , m_level(level)
    , m_height(height)
    , m_barWidth(barWidth)
    , m_dark(dark)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    retranslate();
}

// A level of 0.5 gives 2.5 and lights 3 bars, while 0.09 gives 0.45 and lights none. The finite
// check comes first because clamp lets NaN through, and NaN has no valid conversion to int.
int CallAudioLevel::lit(double level)
{
    if (!std::isfinite(level))
        return 0;
    // std::round rounds halves away from zero.
    return int(std::round(std::clamp(level, 0.0, 1.0) * kBars));
}

void CallAudioLevel::setLevel(double level)
{
    if (level == m_level)
        return;
    m_level = level;
    retranslate();
    update();
}

ZelColor CallAudioLevel::litColor() const
{
    return (m_dark ? ZelColors::dark() : zel()).palette(3).at(7);
}

ZelColor CallAudioLevel::unlitColor() const
{
    return (m_dark ? ZelColors::dark() : zel()).color(27);
}

QSize CallAudioLevel::sizeHint() const
{
    // Bars plus a gap of one pixel between neighbours: 5 * 3 + 4 = 19 wide at the default bar
    // width.
    return QSize(kBars * m_barWidth + (kBars - 1), m_height);
}

void CallAudioLevel::retranslate()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    setAccessibleName(t.callAudioLevel());
    setAccessibleDescription(t.callAudioLevelValue(lit(m_level), kBars));
}

void CallAudioLevel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const int on = lit(m_level);
    for (int i = 1; i <= kBars; ++i) {
        // At a height of 14 the bars are 2.8, 5.6, 8.4, 11.2 and 14 high, all standing on the
        // bottom edge.
        const double h = double(i) * m_height / kBars;
        const QRectF bar((i - 1) * (m_barWidth + 1), height() - h, m_barWidth, h);
        p.setBrush(QColor(i <= on ? litColor() : unlitColor()));
        p.drawRoundedRect(bar, m_barWidth / 2.0, m_barWidth / 2.0);
    }
}

} // namespace zel
