/*
 * Draws a one-pixel line across its width, mirrored in right-to-left layouts, and lets mouse
 * events through.
 */
#include "kit_divider.h"

#include <QPainter>
#include <QStyle>

namespace zel {

KitDivider::KitDivider(int startInset, QWidget *parent)
    : ZelWidget(parent)
    , m_startInset(startInset)
{
    setObjectName(QStringLiteral("KitDivider"));
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void KitDivider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // An inset of 16 in a width of 100 leaves 84 pixels; an inset beyond the width leaves none.
    const QRect line(m_startInset, 0, std::max(0, width() - m_startInset), 1);
    p.fillRect(QStyle::visualRect(layoutDirection(), rect(), line), zel().divider.q());
}

} // namespace zel
