/*
 * Paints the loading ring and the tappable retry row of a list. The ring repaints whenever its
 * pulse reports a new value and derives the arc's angle from it, keeping no angle of its own.
 * Colours and the visible label are looked up at paint time, while the accessible names are stored
 * and need retranslate to set them again.
 */
#include "smart_list_spinner.h"

#include "app_localizations.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_pulse.h"

#include <QPainter>

#include <cmath>

namespace zel {

SmartListSpinner::SmartListSpinner(QWidget *parent)
    : ZelWidget(parent)
    , m_turn(new ZelPulse(this, 1000, 0.0, 1.0, false))
{
    connect(m_turn, &ZelPulse::valueChanged, this, qOverload<>(&QWidget::update));
    retranslate();
}

void SmartListSpinner::retranslate()
{
    setAccessibleName(ZelL10nContext::l10n(this).commonLoading());
}

void SmartListSpinner::showEvent(QShowEvent *event)
{
    ZelWidget::showEvent(event);
    m_turn->sync();
}

void SmartListSpinner::paintEvent(QPaintEvent *)
{
    const ZelStatusColors &p1 = zel().palette(1);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the outline, so insetting by half of 2.5 keeps the stroke inside a 24
    // pixel square.
    const QRectF ring(QPointF(width() / 2.0 - 12 + 1.25, height() / 2.0 - 12 + 1.25),
                      QSizeF(24 - 2.5, 24 - 2.5));
    p.setPen(QPen(p1.at(3).q(), 2.5));
    p.drawEllipse(ring);
    QPen arc(p1.at(7).q(), 2.5);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. Adding 90
    // degrees starts at the top and the minus turns clockwise: a value of 0.25 gives -1440 + 1440
    // = 0, three o'clock.
    const int start = int(std::lround(-m_turn->value() * 360 * 16)) + 90 * 16;
    p.drawArc(ring, start, -100 * 16);
}

SmartListErrorFooter::SmartListErrorFooter(std::function<void()> onRetry, QWidget *parent)
    : ZelWidget(parent)
{
    setTapAction(std::move(onRetry));
    setCursor(Qt::PointingHandCursor);
    retranslate();
}

QString SmartListErrorFooter::text() const
{
    return ZelL10nContext::l10n(this).listLoadMoreFailed();
}

void SmartListErrorFooter::retranslate()
{
    setAccessibleName(text());
}

void SmartListErrorFooter::paintEvent(QPaintEvent *)
{
    const ZelColor color = zel().palette(1).at(14);
    const ZelTextStyle style = zelText().labelLarge.withColor(color);
    const QFont font = style.font();
    const QString label = text();
    const double textWidth = QFontMetricsF(font).horizontalAdvance(label);
    // Icon, gap and label are centred as one: width 200 and a 100 pixel label give a total of 126,
    // x at 37 and text from 63.
    const double total = 18 + 8 + textWidth;
    const double x = (width() - total) / 2.0;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isPressed())
        p.fillRect(rect().adjusted(0, 10, 0, -10), zel().pressedOverlay.q());
    const double dpr = devicePixelRatioF();
    const QImage icon =
        ZelIconAssets::render(zelIconPath("interface__restart.svg"), 18, color.q(), dpr);
    p.drawImage(QRectF(x, (height() - 18) / 2.0, 18, 18), icon);
    p.setFont(font);
    p.setPen(color.q());
    p.drawText(QRectF(x + 26, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
}

} // namespace zel
