/*
 * Draws a small button in three looks and runs one stored action. Taps and direct calls meet in
 * click(), the one place that decides whether the action may run. The icon-only form has no label,
 * so the text, theme and paint code branches on the label or on the kind.
 */
#include "widgets/linked_actors/linked_buttons.h"

#include "zel_icon.h"
#include "zel_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace zel {

LinkedButton::LinkedButton(QString iconPath, double iconSize, QString tooltip,
                           std::function<void()> onTap, QWidget *parent)
    : ZelWidget(parent)
    , m_kind(Kind::icon)
    , m_icon(new ZelIcon(std::move(iconPath), iconSize))
    , m_onTap(std::move(onTap))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->addWidget(m_icon, 0, Qt::AlignCenter);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setTapAction([this] { click(); });
}

LinkedButton::LinkedButton(Kind kind, QString iconPath, double iconSize, QString text,
                           std::function<void()> onTap, QWidget *parent)
    : ZelWidget(parent)
    , m_kind(kind)
    , m_icon(new ZelIcon(std::move(iconPath), iconSize))
    , m_label(zelMakeLabel(text))
    , m_onTap(std::move(onTap))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kind == Kind::outlined ? 14 : 8, 8, kind == Kind::outlined ? 16 : 8, 8);
    row->setSpacing(8);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    // Maximum keeps the button from being stretched wider than its icon and text need.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(text);
    setTapAction([this] { click(); });
}

QString LinkedButton::text() const
{
    // An icon button keeps its text in the accessible name, which setText() changes together with
    // the tooltip.
    return m_label ? m_label->text() : accessibleName();
}

void LinkedButton::setText(const QString &text)
{
    if (m_label)
        m_label->setText(text);
    else
        setToolTip(text);
    setAccessibleName(text);
}

// A disabled button ignores direct calls too, and an empty action does nothing. The action runs
// last, so nothing here reads the button after it.
void LinkedButton::click()
{
    if (m_onTap && isEnabled())
        m_onTap();
}

void LinkedButton::applyTheme()
{
    const ZelColors &c = zel();
    m_icon->setColor(m_kind == Kind::icon ? c.icon : c.primary.text);
    if (m_label)
        zelStyleLabel(m_label, zelText().labelLarge, c.primary.text);
}

void LinkedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ZelColors &c = zel();
    // The half pixel inset puts a 1 px outline on pixel centres, so it stays sharp and inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height turns a square icon button into a circle.
    const double radius = m_kind == Kind::icon ? box.height() / 2 : 12;
    if (m_kind == Kind::outlined)
        zelPaintBox(p, box, radius, c.transparent, c.border);
    // The overlay is painted over the outline, and pressed wins over hover.
    if (isPressed() || underMouse())
        zelPaintBox(p, box, radius, isPressed() ? c.pressedOverlay : c.hoverOverlay, c.transparent);
    if (hasFocus()) {
        p.setPen(QPen(c.primary.border.q(), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
    }
}

} // namespace zel
