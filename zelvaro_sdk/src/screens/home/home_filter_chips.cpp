/*
 * Draws the filter chips as a scrolling row of pills and reports taps to the owner. A pill's look
 * follows from its chip and a selected flag fixed at construction, so a new selection means
 * building a new row. The row finds pills by chip key and can scroll one to its start.
 */
#include "screens/home/home_filter_chips.h"

#include "app_localizations.h"
#include "utils/string_extensions.h"
#include "zel_icon.h"
#include "zel_localization_scope.h"
#include "zel_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>

namespace zel {

namespace {
// The 8-pixel colour dot of a stream chip.
class ColorDot : public QWidget
{
public:
    explicit ColorDot(QColor color)
        : m_color(color)
    {
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
};
} // namespace

HomeFilterPill::HomeFilterPill(EventChip chip, bool selected,
                               std::function<void(HomeFilterPill *)> onTap, QWidget *parent)
    : ZelWidget(parent)
    , m_chip(std::move(chip))
    , m_selected(selected)
{
    auto *row = new QHBoxLayout(this);
    // A pill without a label gets narrower sides, 8 pixels instead of 12.
    const int side = iconOnly() ? 8 : 12;
    row->setContentsMargins(side, 0, side, 0);
    row->setSpacing(6);
    // An icon takes precedence: a chip with both an icon and a colour shows no dot.
    if (m_chip.icon) {
        m_icon = new ZelIcon(*m_chip.icon, 16);
        row->addWidget(m_icon);
    } else if (m_chip.color) {
        m_dot = new ColorDot(*m_chip.color);
        row->addWidget(m_dot);
    }
    if (!iconOnly()) {
        // Created empty; the retranslate() call at the end of the constructor fills in the text.
        m_label = zelMakeLabel(QString());
        row->addWidget(m_label);
    }
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The handler is given the pill itself, so the owner can reach both the widget and its chip.
    setTapAction([this, onTap = std::move(onTap)] { onTap(this); });
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    retranslate();
}

ZelColor HomeFilterPill::background() const
{
    return m_selected ? zel().surfaceSelected : zel().surface;
}

ZelColor HomeFilterPill::foreground() const
{
    return m_selected ? zel().primary.text : zel().textSecondary;
}

// The icon and label are optional, hence the checks. A selected pill differs by weight, 600
// instead of 500, as well as by colour.
void HomeFilterPill::applyTheme()
{
    if (m_icon)
        m_icon->setColor(foreground());
    if (m_label)
        zelStyleLabel(m_label, zelText().labelLarge.withWeight(m_selected ? 600 : 500),
                      foreground());
}

void HomeFilterPill::retranslate()
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    const QString text = m_chip.label(l10n);
    if (m_label)
        m_label->setText(text);
    // The accessible name is set before the tooltip, which reads it back. Only a pill without a
    // visible label needs a tooltip.
    setAccessibleName(iconOnly() && m_chip.manageStreams ? l10n.homeManageStreams() : text);
    // A stream's chip is named by the server: its name is never markup.
    setToolTip(iconOnly() ? plainToolTip(accessibleName()) : QString());
}

void HomeFilterPill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ZelColor border = m_selected ? zel().primary.border : zel().divider;
    // A radius of half the height gives fully round ends: 16 at the fixed height of 32.
    zelPaintBox(p, QRectF(rect()), height() / 2.0, background(), border);
}

HomeFilterChips::HomeFilterChips(QList<EventChip> chips, QString selectedKey, TapHandler onTap,
                                 QWidget *parent)
    : ZelWidget(parent)
    , m_scroll(new QScrollArea)
{
    auto *content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(8);
    for (const EventChip &chip : chips) {
        // The manage chip is ruled out explicitly, so it stays unselected even if its key equals
        // the selected one.
        const bool selected = !chip.manageStreams && chip.key() == selectedKey;
        // Each pill hands itself over, so that the owner can scroll it into view.
        auto *pill = new HomeFilterPill(chip, selected, [onTap](HomeFilterPill *tapped) {
            if (onTap)
                onTap(tapped, tapped->chip());
        });
        // The list holds plain pointers; the pills are owned by the content widget, to which the
        // layout gives them, and live as long as the row.
        m_pills.append(pill);
        row->addWidget(pill);
    }
    row->addStretch(1);
    m_scroll->setWidget(content);
    // The content widget grows to the viewport's width, and the stretch after the last pill takes
    // the spare room, so a few chips stay at the start.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    setFixedHeight(32);
}

QSize HomeFilterChips::sizeHint() const
{
    return {ZelWidget::sizeHint().width(), 32};
}

// Gives null when no chip has the key, which scrollToPill() accepts.
HomeFilterPill *HomeFilterChips::pillFor(const QString &key) const
{
    for (HomeFilterPill *pill : m_pills)
        if (pill->chip().key() == key)
            return pill;
    return nullptr;
}

void HomeFilterChips::scrollToPill(QWidget *pill, int durationMs)
{
    if (!pill)
        return;
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    // The pill's x is measured in the scrolled content, so it serves directly as a scroll value.
    // With a range of 0 to 200, a pill at 120 scrolls to 120 and one at 260 stops at 200.
    const int target = std::clamp(pill->x(), bar->minimum(), bar->maximum());
    if (durationMs <= 0) {
        bar->setValue(target);
        return;
    }
    // No start value is set, so the slide begins at the bar's current position. The animation is a
    // child of the bar and deletes itself when it stops.
    auto *animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(durationMs);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace zel
