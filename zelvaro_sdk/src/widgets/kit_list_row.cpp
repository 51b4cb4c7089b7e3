/*
 * Builds one row of a list from an Options struct and paints the hover and press ink over its
 * background. The constructor settles which parts exist and records the kind of trailing part;
 * applyTheme relies on that record to know which widgets it may recolour. Enter and leave events
 * only flip a flag and ask for a repaint, and paintEvent turns the flag and the pressed state into
 * an overlay. The corners of that overlay follow two properties that KitListGroup sets from
 * outside, so a row used alone has square ink.
 */
#include "kit_list_row.h"

#include "kit_capped_label.h"
#include "kit_icon_badge.h"
#include "zel_bidi.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zel {

// The title is read from m_o, not from options, which has been moved from by then. This needs m_o
// to stay declared before m_title in the class, as members are initialised in declaration order.
KitListRow::KitListRow(Options options, QWidget *parent)
    : ZelWidget(parent)
    , m_o(std::move(options))
    , m_title(zelMakeLabel(m_o.title))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);

    // A leading view from the caller wins over an icon path; with neither, m_leadingWidget stays
    // null and the text starts at the margin.
    if (m_o.leading) {
        m_leadingWidget = m_o.leading;
    } else if (!m_o.iconPath.isEmpty()) {
        // The parent's theme only supplies starting colours; applyTheme sets the badge's colours
        // again, with the destructive tint where asked.
        const ZelColors &c = ZelThemeContext::zel(parent);
        m_leadingWidget = new KitIconBadge(m_o.iconPath, c.textSecondary, c.surfaceMuted, 30, 18);
    }
    if (m_leadingWidget)
        row->addWidget(m_leadingWidget, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    // Title and subtitle start beside the leading view in either direction,
    // a Latin name in a mirrored row included; the value keeps to the end.
    zelFollowText(m_title);
    // A subtitle view takes the place of the subtitle text, and m_subtitle then stays null, so
    // applyTheme leaves the view's look alone.
    if (m_o.subtitleView) {
        column->addWidget(m_o.subtitleView);
    } else if (!m_o.subtitle.isEmpty()) {
        if (m_o.subtitleMaxLines > 0) {
            m_subtitle = new KitCappedLabel(m_o.subtitle, m_o.subtitleMaxLines);
        } else {
            m_subtitle = zelMakeLabel(m_o.subtitle);
            m_subtitle->setWordWrap(true);
        }
        column->addWidget(m_subtitle);
        zelFollowText(m_subtitle);
    }

    // The first match wins: a row with both chevron and selected set shows the chevron and no
    // check.
    if (m_o.trailing) {
        m_trailingKind = Trailing::view;
        m_trailingWidget = m_o.trailing;
    } else if (m_o.chevron) {
        m_trailingKind = Trailing::chevron;
        m_trailingWidget = new ZelIcon(zelIconPath("arrow__arrow_right_2.svg"), 18);
    } else if (m_o.selected) {
        m_trailingKind = Trailing::check;
        m_trailingWidget = new ZelIcon(zelIconPath("interface__check.svg"), 20);
    }

    // With a value, the text column and the end part both have stretch 1 and share the spare width
    // evenly, so a long value wraps instead of squeezing out the title. The trailing widget then
    // sits inside the end part, 4 px after the value rather than 12.
    if (!m_o.value.isEmpty()) {
        row->addLayout(column, 1);
        auto *end = new QHBoxLayout;
        end->setSpacing(4);
        m_value = zelMakeLabel(m_o.value);
        m_value->setWordWrap(true);
        m_value->setAlignment(Qt::AlignVCenter);
        zelFollowText(m_value, TextEdge::trailing);
        end->addWidget(m_value, 1);
        if (m_trailingWidget)
            end->addWidget(m_trailingWidget, 0, Qt::AlignVCenter);
        row->addLayout(end, 1);
    } else {
        row->addLayout(column, 1);
        if (m_trailingWidget)
            row->addWidget(m_trailingWidget, 0, Qt::AlignVCenter);
    }

    setMinimumHeight(54);
    setAccessibleName(m_o.title);
    // Set from the option even when a chevron or a trailing view takes the place of the check.
    setProperty("zelSelected", m_o.selected);
    if (m_o.onTap)
        setTapAction(m_o.onTap);
}

// An explicit option decides first. Otherwise a row without a trailing view of the caller's
// merges, and one with such a view merges only if the view is marked "zelSwitch" or is a checkable
// QCheckBox; a plain push button there stays a separate element.
bool KitListRow::mergesSemantics() const
{
    if (m_o.mergeSemantics)
        return *m_o.mergeSemantics;
    if (!m_o.trailing)
        return true;
    return m_o.trailing->property("zelSwitch").toBool() ||
           (qobject_cast<QAbstractButton *>(m_o.trailing) &&
            qobject_cast<QAbstractButton *>(m_o.trailing)->isCheckable() &&
            m_o.trailing->inherits("QCheckBox"));
}

void KitListRow::applyTheme()
{
    const ZelColors &c = zel();
    const ZelTextTheme &t = zelText();
    zelStyleLabel(m_title, t.bodyLarge.withWeight(m_o.emphasised ? 600 : 400),
                  m_o.destructive ? c.error.text : c.textPrimary);
    if (m_subtitle)
        zelStyleLabel(m_subtitle, t.bodySmall, c.textSecondary);
    if (m_value)
        zelStyleLabel(m_value, t.bodyMedium, c.textDisabled);
    // Only a badge made by the constructor is recoloured; a KitIconBadge passed in as the leading
    // view keeps the caller's colours.
    if (auto *badge = qobject_cast<KitIconBadge *>(m_leadingWidget); badge && !m_o.leading)
        badge->setColors(m_o.destructive ? c.error.text : c.textSecondary,
                         m_o.destructive ? c.error.subtle : c.surfaceMuted);
    // The static casts hold because the constructor creates a ZelIcon for exactly these two kinds;
    // a caller's view has the kind view and is not cast.
    if (m_trailingKind == Trailing::chevron)
        static_cast<ZelIcon *>(m_trailingWidget)->setColor(c.textDisabled);
    if (m_trailingKind == Trailing::check)
        static_cast<ZelIcon *>(m_trailingWidget)->setColor(c.primary.text);
}

void KitListRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    ZelWidget::enterEvent(event);
}

void KitListRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    ZelWidget::leaveEvent(event);
}

void KitListRow::paintEvent(QPaintEvent *)
{
    // Rows without a tap action show no hover or press ink.
    if (!hasTapAction())
        return;
    const auto overlay = ZelTheme::stateOverlay(zel(), ZelStates{m_hovered, false, isPressed()});
    if (!overlay)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool top = property("zelRoundTop").toBool();
    const bool bottom = property("zelRoundBottom").toBool();
    const QRectF r(rect());
    const double radius = 16;
    QPainterPath path;
    // If either end is rounded, all four corners start round and the half rectangles below fill in
    // the wrong ones; if neither is, the radius is 0 and the path is already a plain rectangle.
    path.addRoundedRect(r, top || bottom ? radius : 0, top || bottom ? radius : 0);
    // Square off the corners that do not meet the card's rounded edge.
    if (!top)
        path.addRect(QRectF(r.left(), r.top(), r.width(), r.height() / 2));
    // For a first row 54 px high, only top is set: this adds the half from y = 27 to 54, which
    // squares the bottom corners and leaves the top ones round.
    if (!bottom)
        path.addRect(QRectF(r.left(), r.center().y(), r.width(), r.height() / 2));
    // The shapes overlap, and the default odd-even rule would leave the overlap unfilled. The rule
    // has to be set before simplified(), which uses it to merge the shapes into one outline.
    path.setFillRule(Qt::WindingFill);
    p.fillPath(path.simplified(), overlay->q());
}

} // namespace zel
