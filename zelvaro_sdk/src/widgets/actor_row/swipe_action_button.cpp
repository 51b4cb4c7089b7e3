#include "swipe_action_button.h"

#include "zel_icon_assets.h"
#include "zel_theme_context.h"

#include <QPainter>
#include <QPainterPath>

namespace zel {

namespace {
constexpr double kLabelGap = 2;
constexpr double kLabelInset = 4;
} // namespace

SwipeActionButton::SwipeActionButton(ZelSwipeAction action, double radius, QWidget *parent)
    : QAbstractButton(parent)
    , m_action(std::move(action))
    , m_radius(radius)
{
    setObjectName(QStringLiteral("swipe-action-") + m_action.id);
    setAccessibleName(m_action.label);
    setText(m_action.label);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void SwipeActionButton::setAction(const ZelSwipeAction &action)
{
    if (action == m_action)
        return;
    m_action = action;
    setObjectName(QStringLiteral("swipe-action-") + m_action.id);
    setAccessibleName(m_action.label);
    setText(m_action.label);
    update();
}

bool SwipeActionButton::showsLabel() const
{
    return width() >= kLabelMinWidth && height() >= kLabelMinHeight;
}

void SwipeActionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath shape;
    shape.addRoundedRect(box, m_radius, m_radius);
    p.setClipPath(shape);
    p.fillPath(shape, m_action.palette.fill.q());

    const QColor ink = m_action.palette.onFill.q();
    const ZelTextStyle style =
        ZelThemeContext::zelText(this).labelSmall.withColor(m_action.palette.onFill);
    const bool label = showsLabel();
    const double labelHeight = label ? kLabelGap + style.lineHeight() : 0;
    const double top = (box.height() - kIconSize - labelHeight) / 2;

    const QImage icon = ZelIconAssets::render(m_action.icon, kIconSize, ink, devicePixelRatioF());
    if (!icon.isNull())
        p.drawImage(QRectF((box.width() - kIconSize) / 2, top, kIconSize, kIconSize), icon);

    if (label) {
        const QFont font = style.font();
        p.setFont(font);
        p.setPen(ink);
        const QRectF textBox(kLabelInset, top + kIconSize + kLabelGap,
                             box.width() - 2 * kLabelInset, style.lineHeight());
        const QString shown =
            QFontMetricsF(font).elidedText(m_action.label, Qt::ElideRight, textBox.width());
        p.drawText(textBox, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    if (hasFocus()) {
        p.setClipping(false);
        p.setPen(QPen(ink, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(2, 2, -2, -2), m_radius - 2, m_radius - 2);
    }
}

} // namespace zel
