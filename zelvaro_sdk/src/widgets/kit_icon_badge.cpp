/*
 * Centres an icon in a fixed square and paints a rounded background behind it. The background
 * colour is kept here, while the icon holds its own.
 */
#include "kit_icon_badge.h"

#include "zel_icon.h"
#include "zel_paint.h"

#include <QGridLayout>
#include <QPainter>

namespace zel {

KitIconBadge::KitIconBadge(QString iconPath, ZelColor iconColor, ZelColor background,
                           double boxSize, double iconSize, QWidget *parent)
    : ZelWidget(parent)
    , m_background(background)
    , m_icon(new ZelIcon(std::move(iconPath), iconSize, iconColor))
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_icon, 0, 0, Qt::AlignCenter);
    // Fractional sizes are rounded to whole pixels, so 30.5 becomes 31.
    setFixedSize(qRound(boxSize), qRound(boxSize));
}

void KitIconBadge::setColors(ZelColor iconColor, ZelColor background)
{
    m_icon->setColor(iconColor);
    m_background = background;
    // The background is painted by this widget, so a new colour shows only after a repaint.
    update();
}

void KitIconBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    zelPaintBox(p, QRectF(rect()), 10, m_background);
}

} // namespace zel
