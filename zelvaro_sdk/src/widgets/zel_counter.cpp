/*
 * Paints a count centred on a filled pill whose width follows the text. Text, font and colours are
 * worked out afresh from the count, the muted flag and the theme, so the size hint and the
 * painting agree.
 */
#include "zel_counter.h"

#include "zel_paint.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

namespace zel {

ZelCounter::ZelCounter(int count, bool muted, QWidget *parent)
    : ZelWidget(parent)
    , m_count(count)
    , m_muted(muted)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString ZelCounter::textFor(int count)
{
    // The language's digits, as the times beside the counter use them.
    const QLocale locale;
    return count < 100 ? locale.toString(count) : locale.toString(99) + QLatin1Char('+');
}

void ZelCounter::setCount(int count)
{
    m_count = count;
    // Another count can need another width, so the layout has to ask for the hint again.
    updateGeometry();
    update();
}

ZelColor ZelCounter::fillColor() const
{
    return (m_muted ? zel().neutral : zel().primary).fill;
}

ZelTextStyle ZelCounter::textStyle() const
{
    const ZelStatusColors &palette = m_muted ? zel().neutral : zel().primary;
    return zelText().labelSmall.withSize(11).withWeight(600).withHeight(1.0).withColor(
        palette.onFill);
}

QSize ZelCounter::sizeHint() const
{
    const QFontMetricsF fm(textStyle().font());
    // Text 18 wide gives 30, while text 5 wide gives 20 instead of 17.
    const double w = std::max(20.0, fm.horizontalAdvance(text()) + 12.0);
    return QSize(int(std::ceil(w)), 20);
}

void ZelCounter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    zelPaintBox(p, QRectF(rect()), 9999, fillColor());
    const ZelTextStyle style = textStyle();
    p.setFont(style.font());
    p.setPen(style.color.q());
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace zel
