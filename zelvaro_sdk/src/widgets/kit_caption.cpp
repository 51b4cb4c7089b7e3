/*
 * Paints one upper-case line itself, without a child label. sizeHint() and paintEvent() share
 * style() and shownText(), so the width is measured with the font and letters that are drawn.
 */
#include "kit_caption.h"

#include <QFontMetricsF>
#include <QPainter>

namespace zel {

KitCaption::KitCaption(const QString &text, QWidget *parent)
    : ZelWidget(parent)
    , m_text(text)
{
    // The accessible name keeps the original case; only the painted text is upper case.
    setAccessibleName(text);
    setProperty("zelHeading", true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString KitCaption::shownText() const
{
    return m_text.toUpper();
}

ZelTextStyle KitCaption::style() const
{
    return zelText().labelMedium.withColor(zel().textDisabled).withLetterSpacing(0.4);
}

QSize KitCaption::sizeHint() const
{
    const QFontMetricsF fm(style().font());
    // Rounded up so that a fraction is not lost: an advance of 80.2 asks for 81 px.
    return QSize(int(std::ceil(fm.horizontalAdvance(shownText()))),
                 int(std::ceil(style().lineHeight())));
}

QSize KitCaption::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void KitCaption::paintEvent(QPaintEvent *)
{
    const ZelTextStyle s = style();
    QPainter p(this);
    p.setFont(s.font());
    p.setPen(s.color.q());
    const QFontMetrics fm(p.font());
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(shownText(), Qt::ElideRight, width()));
}

} // namespace zel
