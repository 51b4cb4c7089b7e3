/*
 * Draws the header of an information page and folds it from 264 px down to its 56 px toolbar as
 * the page's content scrolls. The state shared by the geometry, the painting and the scroll
 * handling is m_collapse, from 0 to 208, and setCollapse is the place that changes it. Scrolling
 * reaches it by two paths: wheel turns go through foldByWheel before the content sees them, while
 * other scroll bar moves are noticed afterwards and partly taken back. An area takes part once
 * collapseWith has registered it. The tiles are painted by hand and get their labels from the
 * header's retranslate.
 */
#include "screens/info/widgets/app_bar.h"

#include "app_localizations.h"
#include "core/routing/zel_router.h"
#include "utils/color_hash.h"
#include "widgets/users/people_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

namespace zel {

HeaderAction::HeaderAction(QString label, QString iconPath, std::function<void()> onTap,
                           QWidget *parent)
    : ZelWidget(parent)
    , m_label(std::move(label))
    , m_icon(std::move(iconPath))
{
    setObjectName(QStringLiteral("HeaderAction"));
    setFixedSize(84, 64);
    setAccessibleName(m_label);
    setTapAction(std::move(onTap));
}

// The label is painted by hand rather than held in a QLabel, so a change needs its own repaint,
// and the accessible name must be kept in step with it.
void HeaderAction::setLabel(const QString &label)
{
    m_label = label;
    setAccessibleName(label);
    update();
}

void HeaderAction::applyTheme()
{
    update();
}

void HeaderAction::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(zel().surfaceRaised.q());
    // The half-pixel inset keeps the antialiased edge inside the widget instead of cutting it at
    // the border.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    // Rendered at the screen's pixel ratio, so a 24 px icon stays sharp on a scaled display. A
    // null image leaves the tile with its label alone.
    const QImage icon =
        ZelIconAssets::render(m_icon, 24, zel().primary.accent, devicePixelRatioF());
    if (!icon.isNull())
        p.drawImage(QRectF((width() - 24) / 2.0, 10, 24, 24), icon);
    p.setPen(zel().textPrimary.q());
    p.setFont(zelText().labelMedium.font());
    p.drawText(QRect(4, 38, width() - 8, 20), Qt::AlignCenter,
               fontMetrics().elidedText(m_label, Qt::ElideRight, width() - 8));
}

QColor PageInfoAppBar::tintFor(const QString &text)
{
    QColor c = ColorHash(text, 0.5, 0.5, 0.0, 360.0).toColor().toHsl();
    // Capped because fromHslF takes components up to 1.0: a lightness of 0.95 becomes 1.0, not
    // 1.05.
    const double lightness = std::min(1.0, c.lightnessF() + 0.1);
    return QColor::fromHslF(c.hslHueF(), c.hslSaturationF(), lightness, c.alphaF()).toRgb();
}

PageInfoAppBar::PageInfoAppBar(QString title, QColor tint, QWidget *avatar,
                               std::function<void()> onChat, std::function<void()> onMeeting,
                               std::function<void()> onCall, QWidget *parent)
    : ZelWidget(parent)
    , m_tint(tint)
    , m_onChat(std::move(onChat))
    , m_onMeeting(std::move(onMeeting))
    , m_onCall(std::move(onCall))
{
    setObjectName(QStringLiteral("PageInfoAppBar"));
    setFixedHeight(kExpandedHeight);
    // The parts are placed by hand: the toolbar stays at the top while the
    // part below it slides up under the toolbar and is cut as the header folds.
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("infoToolbar"));
    auto *toolbar = new QHBoxLayout(m_toolbar);
    toolbar->setContentsMargins(8, 0, 8, 0);
    m_back = new QToolButton;
    m_back->setObjectName(QStringLiteral("infoBack"));
    m_back->setAutoRaise(true);
    connect(m_back, &QToolButton::clicked, this, [] {
        if (ZelRouter::instance().canPop())
            ZelRouter::instance().pop();
    });
    m_title = new QLabel(title);
    m_title->setObjectName(QStringLiteral("infoTitle"));
    // Plain text keeps a title that contains markup from being rendered as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(zelText().titleMedium.font());
    // With its width hint ignored, a long title cannot force the header wider; the label gets
    // whatever the stretch leaves.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    toolbar->addWidget(m_back);
    toolbar->addWidget(m_title, 1);
    // Empty room as wide as the back button's hint balances the button on the left, so the title
    // is centred on the whole toolbar.
    toolbar->addSpacing(m_back->sizeHint().width());

    m_clip = new QWidget(this);
    m_expanded = new QWidget(m_clip);
    m_expanded->setObjectName(QStringLiteral("infoHeaderBody"));
    auto *column = new QVBoxLayout(m_expanded);
    column->setContentsMargins(8, 0, 8, 12);
    column->setSpacing(8);
    column->addStretch();
    if (avatar)
        column->addWidget(avatar, 0, Qt::AlignHCenter);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    tiles->addStretch();
    // The order chat, meeting, call is shared with the object names below and with the labels in
    // retranslate; both arrays are read by the tile's index, so a new tile needs an entry in each.
    // The labels start empty and are filled at the end of the constructor. An empty callback makes
    // its tile do nothing.
    m_actions << new HeaderAction(QString(), zelIconPath("communication__comment.svg"), [this] {
        if (m_onChat)
            m_onChat();
    }) << new HeaderAction(QString(), zelIconPath("media__camera_video.svg"), [this] {
        if (m_onMeeting)
            m_onMeeting();
    }) << new HeaderAction(QString(), zelIconPath("communication__phone.svg"), [this] {
        if (m_onCall)
            m_onCall();
    });
    const char *names[] = {"infoActionChat", "infoActionMeeting", "infoActionCall"};
    for (int i = 0; i < m_actions.size(); ++i) {
        m_actions[i]->setObjectName(QString::fromLatin1(names[i]));
        tiles->addWidget(m_actions[i]);
    }
    tiles->addStretch();
    column->addLayout(tiles);
    placeParts();
    retranslate();
}

void PageInfoAppBar::setCollapse(int collapse)
{
    // Callers may overshoot either end, as a wheel turn near the limit does, and rely on this
    // clamp.
    collapse = std::clamp(collapse, 0, kCollapseRange);
    if (collapse == m_collapse)
        return;
    m_collapse = collapse;
    setFixedHeight(kExpandedHeight - m_collapse);
    // The content below takes the room at once, so no frame shows the two overlapping.
    if (QWidget *page = parentWidget(); page && page->layout())
        page->layout()->activate();
    // Called here as well as from resizeEvent, since Qt holds back the resize event of a hidden
    // widget until it is shown.
    placeParts();
    update();
}

void PageInfoAppBar::placeParts()
{
    // The clip shrinks while the body inside keeps its full 208 px and shifts up by the same
    // amount, so the avatar and tiles are cut, not squeezed. At a collapse of 100 the clip is 108
    // px high and shows the lowest 108 px of the body.
    m_toolbar->setGeometry(0, 0, width(), kToolbarHeight);
    m_clip->setGeometry(0, kToolbarHeight, width(), kCollapseRange - m_collapse);
    m_expanded->setGeometry(0, -m_collapse, width(), kCollapseRange);
    // A folded header keeps nothing under the toolbar that a key or a click could reach.
    m_clip->setVisible(m_collapse < kCollapseRange);
}

void PageInfoAppBar::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    placeParts();
}

void PageInfoAppBar::collapseWith(QAbstractScrollArea *area)
{
    if (!area)
        return;
    m_areas.append(area);
    // Wheel events of a scroll area arrive at its viewport, so the filter has to sit there and not
    // on the area.
    area->viewport()->installEventFilter(this);
    // Keys, the scroll bar and programmatic scrolls: the header takes the way
    // down first and hands the content back what it used.
    QScrollBar *bar = area->verticalScrollBar();
    // Shared between calls of the handler, and started at the current value so that the first move
    // gives a true difference.
    auto last = std::make_shared<int>(bar->value());
    connect(bar, &QScrollBar::valueChanged, this, [this, bar, last](int value) {
        const int delta = value - *last;
        *last = value;
        // Moves up are left to the content here; unfolding is done by foldByWheel.
        if (m_movingContent || delta <= 0 || m_collapse >= kCollapseRange)
            return;
        // For example, at a collapse of 180 a jump of the bar from 0 to 50 uses 28 px: the header
        // reaches 208 and the bar is set back to 22.
        const int used = std::min(delta, kCollapseRange - m_collapse);
        setCollapse(m_collapse + used);
        // setValue emits valueChanged again and re-enters this handler; the flag stops the
        // correction from being taken for a scroll.
        m_movingContent = true;
        bar->setValue(value - used);
        m_movingContent = false;
    });
}

QAbstractScrollArea *PageInfoAppBar::shownArea() const
{
    // The pointers turn null when an area is deleted, and areas on hidden pages are passed over.
    // The first visible one in order of registration wins.
    for (const QPointer<QAbstractScrollArea> &area : m_areas) {
        if (area && area->isVisible())
            return area;
    }
    return nullptr;
}

bool PageInfoAppBar::foldByWheel(QAbstractScrollArea *area, QWheelEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))
        return false; // zoom and sideways scrolling are not the header's
    // Touchpads may report exact pixels; a plain wheel reports only an angle, 120 units to a
    // notch. With 3 lines and a step of 20, one notch down gives -120 * 3 * 20 / 120 = -60 px.
    int dy = event->pixelDelta().y();
    if (dy == 0) {
        // One notch moves the page as far as a scroll area would.
        const int step = area ? area->verticalScrollBar()->singleStep() : 20;
        dy = event->angleDelta().y() * QApplication::wheelScrollLines() * step / 120;
    }
    if (dy < 0 && m_collapse < kCollapseRange) {
        // dy is negative on the way down, so subtracting it folds. The turn that completes the
        // fold is used up whole: at 200 a turn of -60 stops at 208 and the content does not move.
        setCollapse(m_collapse - dy);
        return true;
    }
    // Without an area there is no content to scroll back first, so the header may unfold at once.
    const bool atTop =
        !area || area->verticalScrollBar()->value() <= area->verticalScrollBar()->minimum();
    if (dy > 0 && m_collapse > 0 && atTop) {
        setCollapse(m_collapse - dy);
        return true;
    }
    return false;
}

void PageInfoAppBar::wheelEvent(QWheelEvent *event)
{
    // Handles turns over the header itself, which act on the area in view; one that the header
    // does not use goes on to the base class.
    if (foldByWheel(shownArea(), event))
        event->accept();
    else
        ZelWidget::wheelEvent(event);
}

bool PageInfoAppBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        for (const QPointer<QAbstractScrollArea> &area : m_areas) {
            if (area && area->viewport() == watched &&
                foldByWheel(area, static_cast<QWheelEvent *>(event))) {
                event->accept();
                // Returning true keeps the event from the area, which would otherwise scroll its
                // content by the same turn.
                return true;
            }
        }
    }
    return ZelWidget::eventFilter(watched, event);
}

void PageInfoAppBar::retranslate()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    const QString labels[] = {t.infoActionChat(), t.infoActionMeeting(), t.infoActionCall()};
    for (int i = 0; i < m_actions.size(); ++i)
        m_actions[i]->setLabel(labels[i]);
    m_back->setToolTip(t.commonBack());
}

void PageInfoAppBar::applyTheme()
{
    // The icon is drawn in the theme's text colour, so it has to be made again when the theme
    // changes.
    m_back->setIcon(peopleIcon(zelIconPath("arrow__arrow_left_1.svg"), 24, zel().textPrimary));
}

void PageInfoAppBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The tint moves up with the folding part; the toolbar takes on the tint
    // as the header folds, so a folded header keeps its colour.
    QLinearGradient gradient(0, -m_collapse, 0, kExpandedHeight - m_collapse);
    gradient.setColorAt(0, m_tint);
    gradient.setColorAt(1, zel().surface.q());
    p.fillRect(rect(), gradient);
    if (m_collapse > 0) {
        QColor bar = m_tint;
        // The opacity follows the fold: 104 of 208 px gives 0.5, and a fully folded toolbar is
        // covered by the solid tint.
        bar.setAlphaF(double(m_collapse) / kCollapseRange);
        p.fillRect(QRect(0, 0, width(), kToolbarHeight), bar);
    }
    // Only a fully folded header gets a dividing line, since its solid colour no longer fades into
    // the page.
    if (m_collapse >= kCollapseRange) {
        p.setPen(zel().divider.q());
        p.drawLine(0, height() - 1, width(), height() - 1);
    }
}

} // namespace zel
