/*
 * Centres an icon in a fixed tap target and paints a smaller circle behind it. The tap action is
 * handed to the base class, and the tooltip also serves as the accessible name, as the button
 * shows no text.
 */
#include "kit_round_button.h"

#include "zel_icon.h"
#include "zel_paint.h"

#include <QGridLayout>
#include <QPainter>

namespace zel {

KitRoundButton::KitRoundButton(QString iconPath, QString tooltip, std::function<void()> onTap,
                               std::optional<ZelColor> iconColor, QWidget *parent)
    : ZelWidget(parent)
    , m_icon(new ZelIcon(std::move(iconPath), 20))
    , m_iconColor(iconColor)
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_icon, 0, 0, Qt::AlignCenter);
    setFixedSize(44, 44);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setTapAction(std::move(onTap));
}

void KitRoundButton::applyTheme()
{
    // A colour given by the caller stays the same across theme changes.
    m_icon->setColor(m_iconColor.value_or(zel().textStrong));
}

void KitRoundButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The 36 px box is inset by 4 on each side of the 44 px widget (4 + 36 + 4), and a radius of
    // 18, half its side, makes it a circle.
    zelPaintBox(p, QRectF(4, 4, 36, 36), 18, zel().surface, zel().divider);
}

} // namespace zel
