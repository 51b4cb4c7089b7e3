/*
 * Draws the round call buttons and lets a container switch those below it to a compact size. A
 * button looks up its parent chain for the nearest CallControlDensity and caches the resulting
 * metrics; it looks again when its parent changes or when the density's flag does. Colours are not
 * cached: each paint derives them from the tone, the stage flag and the current theme, so a new
 * tone needs just a repaint.
 */
#include "screens/meeting/stage/call_control_button.h"

#include "widgets/zel_icon_assets.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace zel {

CallControlDensity::CallControlDensity(QWidget *child, bool compact, QWidget *parent)
    : QWidget(parent)
    , m_compact(compact)
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    if (child)
        box->addWidget(child);
}

void CallControlDensity::setCompact(bool compact)
{
    if (m_compact == compact)
        return;
    m_compact = compact;
    // The search covers all depths, so it also reaches buttons under a nested density. Those keep
    // their size, since compactOf() finds the nearer density first.
    for (CallControlButton *button : findChildren<CallControlButton *>())
        button->updateDensity();
}

bool CallControlDensity::compactOf(const QWidget *widget)
{
    // Starts at the parent, so a density passed in here is not asked about itself.
    for (const QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (const auto *density = qobject_cast<const CallControlDensity *>(w))
            return density->compact();
    return false;
}

CallControlButton::CallControlButton(QString icon, QString tooltip, CallButtonTone tone,
                                     std::function<void()> action, int size, int iconSize,
                                     bool stage, std::optional<bool> toggled, QWidget *parent)
    : ZelWidget(parent)
    , m_icon(std::move(icon))
    , m_tone(tone)
    , m_size(size)
    , m_iconSize(iconSize)
    , m_stage(stage)
    , m_toggled(toggled)
    , m_metrics(metrics(size, iconSize, false))
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setTapAction(std::move(action));
    // The member is already set by the initialiser; this call is for the accessible description.
    setToggled(toggled);
    // The metrics start as non-compact. This applies the density of the given parent and sets the
    // widget's fixed size.
    updateDensity();
}

CallControlButton::Metrics CallControlButton::metrics(int size, int iconSize, bool compact)
{
    if (!compact)
        return {size, iconSize};
    // Compact turns 50 into 44 but leaves a 56 button at 56; the icon becomes 20 whatever size was
    // asked for.
    return {size == 50 ? 44 : size, 20};
}

CallControlButton::Colors CallControlButton::colorsFor(CallButtonTone tone, bool stage,
                                                       const ZelColors &themed)
{
    // Used by the off tone alone. On the stage that tone takes the dark theme's palette 5, whereas
    // danger takes the stage's own palette.
    const ZelColors &table = stage ? ZelColors::dark() : themed;
    switch (tone) {
    case CallButtonTone::neutral:
        // On the stage the background is translucent white, so the stage shows through the button.
        // Off the stage the colours come from the page's theme.
        if (stage)
            return {CallStage::control(), CallStage::white(), CallStage::controlHover()};
        return {themed.color(8), themed.color(2), themed.color(9)};
    case CallButtonTone::off: {
        const ZelStatusColors &p = table.palette(5);
        return {p.at(1), p.at(14), p.at(2)};
    }
    case CallButtonTone::danger: {
        const ZelStatusColors &p = stage ? CallStage::danger() : themed.palette(5);
        return {p.at(7), p.at(10), p.at(8)};
    }
    case CallButtonTone::active: {
        const ZelStatusColors &p = stage ? CallStage::accent() : themed.palette(1);
        return {p.at(7), p.at(10), p.at(8)};
    }
    }
    // The four tones all return above; another value would get default-constructed colours.
    return {};
}

void CallControlButton::setTone(CallButtonTone tone)
{
    if (m_tone == tone)
        return;
    m_tone = tone;
    update();
}

void CallControlButton::setIcon(const QString &icon)
{
    m_icon = icon;
    update();
}

void CallControlButton::setToggled(std::optional<bool> toggled)
{
    m_toggled = toggled;
    // Assistive technology reads the toggled state from the description.
    setAccessibleDescription(!toggled   ? QString()
                             : *toggled ? QStringLiteral("on")
                                        : QStringLiteral("off"));
}

CallControlButton::Colors CallControlButton::currentColors() const
{
    return colorsFor(m_tone, m_stage, zel());
}

// m_metrics has to be stored along with the fixed size, because paintEvent() reads the icon size
// from it.
void CallControlButton::updateDensity()
{
    const Metrics next = metrics(m_size, m_iconSize, CallControlDensity::compactOf(this));
    m_metrics = next;
    setFixedSize(next.size, next.size);
    setMinimumSize(next.size, next.size);
    update();
}

bool CallControlButton::event(QEvent *event)
{
    // A button is often built without a parent and placed by a layout later. Its density can be
    // found only then, so the lookup is repeated here.
    if (event->type() == QEvent::ParentChange)
        updateDensity();
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        m_hovered = event->type() == QEvent::Enter;
        update();
    }
    return ZelWidget::event(event);
}

void CallControlButton::paintEvent(QPaintEvent *)
{
    const Colors colors = currentColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const bool highlighted = m_hovered || isPressed();
    p.setBrush(QColor(highlighted ? colors.highlight : colors.background));
    p.drawEllipse(QRectF(rect()));
    const int icon = m_metrics.iconSize;
    // Rendered for the screen's pixel ratio but drawn into a rectangle in logical pixels, which
    // keeps it sharp on dense screens. A 24 icon in a 56 button starts at (56 - 24) / 2 = 16.
    const QImage image =
        ZelIconAssets::render(m_icon, icon, colors.foreground, devicePixelRatioF());
    if (!image.isNull())
        p.drawImage(QRectF((width() - icon) / 2.0, (height() - icon) / 2.0, icon, icon), image);
}

} // namespace zel
