/*
 * Draws an icon and a label on a rounded, shadowed box that is smaller than the widget itself.
 * applyTheme works out the room the shadows need and keeps it in m_room, on which the layout
 * margins, buttonRect and the painting depend; until it has run, the box fills the widget.
 */
#include "zel_floating_button.h"

#include "zel_icon.h"
#include "zel_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace zel {

ZelFloatingButton::ZelFloatingButton(std::function<void()> onTap, QString iconPath, QString label,
                                     QWidget *parent)
    : ZelWidget(parent)
    , m_icon(new ZelIcon(std::move(iconPath), 20))
    , m_label(zelMakeLabel(label))
{
    auto *row = new QHBoxLayout(this);
    row->setSpacing(8);
    row->addWidget(m_icon);
    row->addWidget(m_label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
    setTapAction(std::move(onTap));
}

QRect ZelFloatingButton::buttonRect() const
{
    return rect().adjusted(m_room, m_room, -m_room, -m_room);
}

ZelColor ZelFloatingButton::currentFill() const
{
    return isPressed() ? zel().primary.fillPressed : zel().primary.fill;
}

void ZelFloatingButton::applyTheme()
{
    // Room around the button for its shadows, which a widget can only paint inside itself.
    m_room = int(shadowExtent(zelShadows().level(7)));
    // The padding adds to the room: with a room of 20, the content starts 36 from the left and 32
    // from the top.
    layout()->setContentsMargins(m_room + 16, m_room + 12, m_room + 16, m_room + 12);
    m_icon->setColor(zel().primary.onFill);
    zelStyleLabel(m_label, zelText().labelLarge.withWeight(600), zel().primary.onFill);
}

void ZelFloatingButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF box(buttonRect());
    paintBoxShadows(p, box, 16, zelShadows().level(7));
    zelPaintBox(p, box, 16, currentFill());
}

} // namespace zel
