#include "screens/workspaces/workspace_sidebar_parts.h"

#include "app_localizations.h"
#include "screens/workspaces/workspace_monogram.h"
#include "utils/string_extensions.h"
#include "zel_counter.h"
#include "zel_icon.h"
#include "zel_localization_scope.h"
#include "zel_paint.h"
#include "zel_theme_context.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace zel {

namespace {
constexpr int kAnimationMs = 200;

// The unread dot: the badge colour with a ring in the sidebar's background.
class UnreadDot : public ZelWidget
{
public:
    explicit UnreadDot(QWidget *parent)
        : ZelWidget(parent)
    {
        setObjectName(QStringLiteral("workspace_unread_dot"));
        setFixedSize(12, 12);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const SidebarColors c = SidebarColors::of(zel());
        p.setPen(QPen(c.background.q(), 2));
        p.setBrush(c.badge.q());
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

} // namespace

void restyleDescendants(QWidget *root)
{
    for (QWidget *w : root->findChildren<QWidget *>()) {
        QEvent restyle(ZelThemeScope::changeEventType());
        QCoreApplication::sendEvent(w, &restyle);
    }
}

SidebarColors SidebarColors::of(const ZelColors &colors)
{
    return SidebarColors{
        .background = colors.surfaceSubtle,
        .divider = colors.divider,
        .accent = colors.primary.solid,
        .onAccent = colors.primary.onFill,
        .badge = colors.error.solid,
        .hover = colors.hoverOverlay,
        .pressed = colors.pressedOverlay,
        .selectedBackground = colors.surfaceSelected,
        .selectedForeground = colors.primary.textStrong,
        .strong = colors.textStrong,
        .secondary = colors.textSecondary,
        .placeholder = colors.textPlaceholder,
    };
}

// ---- SidebarLabel

SidebarLabel::SidebarLabel(QString text, bool fit, Qt::Alignment alignment, QWidget *parent)
    : ZelWidget(parent)
    , m_text(std::move(text))
    , m_fit(fit)
    , m_alignment(alignment)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SidebarLabel::setStyle(const ZelTextStyle &style, ZelColor color)
{
    m_style = style;
    m_color = color;
    updateGeometry();
    update();
}

QFont SidebarLabel::fittedFont() const
{
    QFont font = m_style.font();
    if (!m_fit || width() <= 0)
        return font;
    const double natural = QFontMetricsF(font).horizontalAdvance(m_text);
    if (natural > width() && natural > 0) {
        font.setPixelSize(std::max(1, int(font.pixelSize() * width() / natural)));
    }
    return font;
}

QString SidebarLabel::shownText() const
{
    if (m_fit)
        return m_text;
    return QFontMetrics(m_style.font()).elidedText(m_text, Qt::ElideRight, width());
}

QSize SidebarLabel::sizeHint() const
{
    const QFontMetrics fm(m_style.font());
    return {fm.horizontalAdvance(m_text),
            int(std::ceil(std::max<double>(fm.height(), m_style.lineHeight())))};
}

QSize SidebarLabel::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void SidebarLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(fittedFont());
    p.setPen(m_color.q());
    p.drawText(rect(), (m_alignment | Qt::AlignVCenter).toInt() | Qt::TextSingleLine, shownText());
}

// ---- SidebarRow

SidebarRow::SidebarRow(Options options, QWidget *parent)
    : ZelWidget(parent)
    , m_o(std::move(options))
    , m_label(new SidebarLabel(m_o.label, m_o.fitLabel, Qt::AlignLeading))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12 + 16, 8, 12 + 16, 8);
    row->setSpacing(16);
    if (m_o.leading)
        row->addWidget(m_o.leading, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 1, Qt::AlignVCenter);
    if (m_o.trailing)
        row->addWidget(m_o.trailing, 0, Qt::AlignVCenter);
    setMinimumHeight(44);
    setAccessibleName(m_o.label);
    if (m_o.onTap)
        setTapAction(m_o.onTap);
}

QRect SidebarRow::boxRect() const
{
    return rect().adjusted(12, 0, -12, 0);
}

void SidebarRow::applyTheme()
{
    const SidebarColors c = SidebarColors::of(zel());
    const ZelColor color = m_o.selected      ? c.selectedForeground
                           : m_o.strongColor ? c.strong
                                             : c.secondary;
    m_label->setStyle(zelText().bodyMedium.withWeight(m_o.bold || m_o.selected ? 600 : 400), color);
}

void SidebarRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SidebarColors c = SidebarColors::of(zel());
    const QRectF box(boxRect());
    if (m_o.selected)
        zelPaintBox(p, box, 12, c.selectedBackground);
    if (isPressed() || m_hovered || hasFocus())
        zelPaintBox(p, box, 12, isPressed() ? c.pressed : c.hover);
}

void SidebarRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    ZelWidget::enterEvent(event);
}

void SidebarRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    ZelWidget::leaveEvent(event);
}

// ---- RailButton

RailButton::RailButton(QString tooltip, std::function<void()> onTap, QWidget *content,
                       QWidget *parent)
    : ZelWidget(parent)
    , m_content(content)
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 0, 0, Qt::AlignCenter);
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(48, 48);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setTapAction(std::move(onTap));
}

void RailButton::paintEvent(QPaintEvent *)
{
    if (!(isPressed() || m_hovered || hasFocus()))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SidebarColors c = SidebarColors::of(zel());
    zelPaintBox(p, QRectF(rect()), 12, isPressed() ? c.pressed : c.hover);
}

void RailButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    ZelWidget::enterEvent(event);
}

void RailButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    ZelWidget::leaveEvent(event);
}

// ---- UnreadCount

UnreadCount::UnreadCount(int count, QWidget *parent)
    : ZelWidget(parent)
    , m_count(count)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString UnreadCount::textFor(int count)
{
    // The counters' digits everywhere: the language's own, as the times use.
    return ZelCounter::textFor(count);
}

QSize UnreadCount::sizeHint() const
{
    const ZelTextStyle style = zelText().labelSmall.withWeight(600);
    const QFontMetrics fm(style.font());
    const int h = int(std::ceil(std::max<double>(fm.height(), style.lineHeight()))) + 4;
    return {std::max(20, fm.horizontalAdvance(text()) + 12), h};
}

void UnreadCount::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SidebarColors c = SidebarColors::of(zel());
    zelPaintBox(p, QRectF(rect()), height() / 2.0, c.accent);
    p.setFont(zelText().labelSmall.withWeight(600).font());
    p.setPen(c.onAccent.q());
    p.drawText(rect(), Qt::AlignCenter, text());
}

// ---- SidebarSectionLabel

SidebarSectionLabel::SidebarSectionLabel(QString text, QWidget *parent)
    : ZelWidget(parent)
    , m_label(new SidebarLabel(text.toUpper(), false, Qt::AlignLeading))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(28, 8, 20, 8);
    layout->addWidget(m_label);
    setAccessibleName(text);
    setAccessibleDescription(QStringLiteral("heading"));
}

void SidebarSectionLabel::applyTheme()
{
    m_label->setStyle(zelText().labelSmall.withLetterSpacing(0.6), zel().textSecondary);
}

// ---- ActiveIndicator

ActiveIndicator::ActiveIndicator(bool active, QWidget *parent)
    : ZelWidget(parent)
    , m_active(active)
    , m_height(active ? 28 : 0)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("workspace_active_indicator"));
    setFixedSize(4, 28);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_height = v.toDouble();
        update();
    });
}

void ActiveIndicator::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    m_animation->stop();
    m_animation->setStartValue(m_height);
    m_animation->setEndValue(active ? 28.0 : 0.0);
    m_animation->start();
}

void ActiveIndicator::paintEvent(QPaintEvent *)
{
    if (m_height <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(0, (height() - m_height) / 2.0, width(), m_height);
    // Rounded on the end side only: a full rounding, then the start half squared off.
    QPainterPath path;
    path.addRoundedRect(bar, 2, 2);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    path.addRect(rtl ? bar.adjusted(2, 0, 0, 0) : bar.adjusted(0, 0, -2, 0));
    p.fillPath(path.simplified(), SidebarColors::of(zel()).accent.q());
}

// ---- FramedMonogram

FramedMonogram::FramedMonogram(QString name, bool active, int unread, QWidget *parent)
    : ZelWidget(parent)
    , m_active(active)
    , m_unread(unread)
    , m_dot(nullptr)
{
    // 34 + 2 padding + 2 border on each side, and room for the dot outside the corner.
    setFixedSize(42 + 4, 42 + 4);
    auto *monogram = new WorkspaceMonogram(std::move(name), 34, this);
    monogram->move(2 + 4, 4 + 4);
    // Made after the monogram so it lies over its top-end corner, 2 px outside.
    m_dot = new UnreadDot(this);
    m_dot->move(6 + 34 + 2 - 12, 8 - 2);
    m_dot->setVisible(m_unread > 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FramedMonogram::setState(bool active, int unread)
{
    m_active = active;
    m_unread = unread;
    m_dot->setVisible(unread > 0);
    update();
}

void FramedMonogram::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SidebarColors c = SidebarColors::of(zel());
    // The 2 px border drawn on its centre line around 2 px of padding.
    const QRectF frame(3, 5, 40, 40);
    if (m_active) {
        p.setPen(QPen(c.accent.q(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame, 13, 13);
    }
}

// ---- WorkspaceItem

WorkspaceItem::WorkspaceItem(Options options, QWidget *parent)
    : ZelWidget(parent)
    , m_o(std::move(options))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_o.expanded) {
        m_trailingHost = new QWidget;
        auto *trailing = new QHBoxLayout(m_trailingHost);
        trailing->setContentsMargins(0, 0, 0, 0);
        m_trailingHost->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_row = new SidebarRow({.leading = new WorkspaceMonogram(m_o.workspace.name, 28),
                                .label = m_o.workspace.name,
                                .onTap = m_o.onTap,
                                .trailing = m_trailingHost,
                                .selected = m_o.active,
                                .bold = m_o.active});
        layout->addWidget(m_row);
        rebuildTrailing();
    } else {
        setFixedSize(76, 48);
        m_framed = new FramedMonogram(m_o.workspace.name, m_o.active, m_o.unread);
        m_rail = new RailButton(plainToolTip(tooltipText()), m_o.onTap, m_framed);
        layout->addWidget(m_rail, 0, Qt::AlignCenter);
    }
    m_indicator = new ActiveIndicator(m_o.active, this);
    m_indicator->raise();
    placeIndicator();
    updateSemantics();
}

QString WorkspaceItem::tooltipText() const
{
    return m_o.shortcutHint ? m_o.workspace.name + QStringLiteral("  ") + *m_o.shortcutHint
                            : m_o.workspace.name;
}

QString WorkspaceItem::semanticLabel() const
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    QString label = m_o.active ? l10n.homeSidebarCurrentWorkspace(m_o.workspace.name)
                               : l10n.homeSidebarSwitchTo(m_o.workspace.name);
    if (m_o.unread > 0)
        label += QStringLiteral(", ") + l10n.homeSidebarUnread(m_o.unread);
    return label;
}

void WorkspaceItem::updateSemantics()
{
    setToolTip(plainToolTip(tooltipText()));
    setAccessibleName(semanticLabel());
    QWidget *button = m_row ? static_cast<QWidget *>(m_row) : m_rail;
    button->setAccessibleName(semanticLabel());
    button->setProperty("zelSelected", m_o.active);
    if (m_row)
        m_row->setToolTip(plainToolTip(tooltipText()));
}

void WorkspaceItem::setState(bool active, int unread)
{
    const bool activeChanged = active != m_o.active;
    m_o.active = active;
    m_o.unread = unread;
    m_indicator->setActive(active);
    if (m_framed)
        m_framed->setState(active, unread);
    if (m_row && activeChanged) {
        // The row's colours follow the selection; rebuild it in place.
        auto *layout = static_cast<QHBoxLayout *>(this->layout());
        SidebarRow *old = m_row;
        m_trailingHost = new QWidget;
        auto *trailing = new QHBoxLayout(m_trailingHost);
        trailing->setContentsMargins(0, 0, 0, 0);
        m_trailingHost->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_count = nullptr;
        m_hint = nullptr;
        m_row = new SidebarRow({.leading = new WorkspaceMonogram(m_o.workspace.name, 28),
                                .label = m_o.workspace.name,
                                .onTap = m_o.onTap,
                                .trailing = m_trailingHost,
                                .selected = active,
                                .bold = active});
        delete layout->replaceWidget(old, m_row);
        old->deleteLater();
        old->hide();
        m_indicator->raise();
    }
    if (m_row)
        rebuildTrailing();
    updateSemantics();
}

void WorkspaceItem::rebuildTrailing()
{
    auto *layout = m_trailingHost->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_count = nullptr;
    m_hint = nullptr;
    if (m_o.unread >= 1) {
        m_count = new UnreadCount(m_o.unread);
        layout->addWidget(m_count);
    } else if (m_o.shortcutHint) {
        // A hint is never cut: the name gives way instead.
        m_hint = zelMakeLabel(*m_o.shortcutHint);
        m_hint->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout->addWidget(m_hint);
    }
    m_trailingHost->setVisible(m_count || m_hint);
    applyTheme();
}

void WorkspaceItem::applyTheme()
{
    if (m_hint)
        zelStyleLabel(m_hint, zelText().labelSmall, zel().textPlaceholder);
}

void WorkspaceItem::retranslate()
{
    updateSemantics();
}

void WorkspaceItem::placeIndicator()
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int x = rtl ? width() - m_indicator->width() : 0;
    m_indicator->move(x, (height() - m_indicator->height()) / 2);
}

void WorkspaceItem::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    placeIndicator();
}

// ---- DestinationRow

DestinationRow::DestinationRow(HomeNavDestination destination, bool selected,
                               std::function<void()> onTap, QWidget *parent)
    : ZelWidget(parent)
    , m_destination(std::move(destination))
    , m_selected(selected)
    , m_icon(new ZelIcon(m_destination.icon, 22))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_row = new SidebarRow({.fitLabel = true,
                            .leading = m_icon,
                            .label = m_destination.label,
                            .onTap = std::move(onTap),
                            .selected = selected});
    m_row->setObjectName(QStringLiteral("home_destination_") + m_destination.id);
    m_row->setProperty("zelSelected", selected);
    layout->addWidget(m_row);
    setAccessibleName(m_destination.label);
}

void DestinationRow::applyTheme()
{
    const SidebarColors c = SidebarColors::of(zel());
    m_icon->setColor(m_selected ? c.selectedForeground : c.secondary);
}

// ---- DestinationItem

DestinationItem::DestinationItem(HomeNavDestination destination, bool selected,
                                 std::function<void()> onTap, QWidget *parent)
    : ZelWidget(parent)
    , m_destination(std::move(destination))
    , m_selected(selected)
    , m_fill(selected ? 1.0 : 0.0)
    , m_icon(new ZelIcon(m_destination.icon, 24))
    , m_label(new SidebarLabel(m_destination.label, true, Qt::AlignHCenter))
{
    setObjectName(QStringLiteral("home_destination_") + m_destination.id);
    setFixedSize(60, 56);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(2, 4, 2, 4);
    column->setSpacing(2);
    column->addStretch();
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addWidget(m_label);
    column->addStretch();
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    setToolTip(m_destination.label);
    setAccessibleName(m_destination.label);
    setProperty("zelSelected", selected);
    setTapAction(std::move(onTap));
}

void DestinationItem::applyTheme()
{
    const SidebarColors c = SidebarColors::of(zel());
    const ZelColor color = m_selected ? c.selectedForeground : c.secondary;
    m_icon->setColor(color);
    m_label->setStyle(zelText().labelSmall, color);
}

void DestinationItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SidebarColors c = SidebarColors::of(zel());
    const QRectF box(rect());
    if (m_fill > 0)
        zelPaintBox(
            p, box, 12,
            c.selectedBackground.withOpacity(m_fill * c.selectedBackground.alpha() / 255.0));
    if (isPressed() || m_hovered || hasFocus())
        zelPaintBox(p, box, 12, isPressed() ? c.pressed : c.hover);
}

void DestinationItem::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    ZelWidget::enterEvent(event);
}

void DestinationItem::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    ZelWidget::leaveEvent(event);
}

} // namespace zel
