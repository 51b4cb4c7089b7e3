/*
 * Paints a fixed-size round icon button by hand on top of QAbstractButton's click, check and focus
 * handling. No colour is kept between paints: paintEvent reads the theme each time, so a theme
 * change, a hover or a new send state needs nothing more than a repaint.
 */
#include "composer_button.h"

#include "zel_icon_assets.h"
#include "zel_paint.h"
#include "zel_theme_context.h"

#include <QAccessible>
#include <QEvent>
#include <QPainter>

namespace zel {

ComposerButton::ComposerButton(QString assetPath, QString tooltip, Look look, QWidget *parent)
    : QAbstractButton(parent)
    , m_asset(std::move(assetPath))
    , m_look(look)
{
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setCheckable(look == Look::toggle);
    setTooltipText(tooltip);
    setAttribute(Qt::WA_Hover);
}

void ComposerButton::setTooltipText(const QString &text)
{
    setToolTip(text);
    setAccessibleName(text);
}

void ComposerButton::setSendEnabled(bool enabled)
{
    // SendField refreshes this on every text change; the early return keeps assistive technology
    // from being told the same state again.
    if (enabled == m_sendEnabled)
        return;
    m_sendEnabled = enabled;
    setAccessibleDescription(enabled ? QString() : QStringLiteral("disabled"));
    QAccessible::State state;
    // The event carries which states changed, not their new values, so the bit is set for enabling
    // as well as for disabling.
    state.disabled = true;
    QAccessibleStateChangeEvent change(this, state);
    QAccessible::updateAccessibility(&change);
    update();
}

bool ComposerButton::event(QEvent *event)
{
    if (event->type() == ZelThemeScope::changeEventType())
        update();
    return QAbstractButton::event(event);
}

void ComposerButton::paintEvent(QPaintEvent *)
{
    const ZelColors &c = ZelThemeContext::zel(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // 44 less 2 on each side gives a 40 x 40 box; half its height, 20, as the corner radius makes
    // the filled box a circle.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    ZelColor iconColor = c.textSecondary;
    switch (m_look) {
    case Look::plain:
        break;
    case Look::toggle:
        if (isChecked()) {
            zelPaintBox(p, box, box.height() / 2, c.primary.fill);
            iconColor = c.primary.onFill;
        }
        break;
    case Look::send:
        zelPaintBox(p, box, box.height() / 2, m_sendEnabled ? c.primary.fill : c.surfaceMuted);
        iconColor = m_sendEnabled ? c.primary.onFill : c.textDisabled;
        break;
    }
    // Laid over the fill but under the icon, so the icon keeps its own colour.
    if (underMouse() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush((isDown() ? c.pressedOverlay : c.hoverOverlay).q());
        p.drawEllipse(box);
    }
    if (hasFocus()) {
        // A pen 2 wide reaches 1 to each side of its path, so the inset by 1 keeps the ring within
        // the box.
        p.setPen(QPen(c.primary.border.q(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box.adjusted(1, 1, -1, -1));
    }
    const double dpr = devicePixelRatioF();
    const QImage icon = ZelIconAssets::render(m_asset, kIconSize, iconColor.q(), dpr);
    if (!icon.isNull()) {
        const QPointF at((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0);
        p.drawImage(at, icon);
    }
}

} // namespace zel
