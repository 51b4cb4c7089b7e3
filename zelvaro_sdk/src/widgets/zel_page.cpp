/*
 * Builds the page as nested widgets: the quick-action host is given m_stack, whose layout holds
 * the background around a column of app bar and body. The floating button and the loading layer
 * are children of m_stack outside that layout, so placeOverlays sets their geometry by hand when
 * m_stack resizes (seen through the event filter) and when the page is shown. The app bar has no
 * layout either: AppBar::place has to run again after a change of width, direction, title, font or
 * leading button. The full title travels in the label's zelFullText property, since the label may
 * hold a shortened copy.
 */
#include "zel_page.h"

#include "app_localizations.h"
#include "utils/zel_ui_hooks.h"
#include "zel_constrained_content.h"
#include "zel_floating_button.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_media_query.h"
#include "zel_page_background.h"

#include "quick_action_menu.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace zel {

namespace {

constexpr int kBarHeight = 56;
constexpr int kFloatingInset = 15;

// The button comes back without a parent; the caller has to hand it to one, as AppBar's
// constructor does.
QToolButton *iconButton(const QString &iconPath)
{
    auto *button = new QToolButton;
    button->setFixedSize(48, 48);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ZelIcon(iconPath, 24), 0, Qt::AlignCenter);
    return button;
}

// The transparent app bar: leading button at the start, the actions at the
// end, the title centred over the whole bar and cut to the room between them.
class AppBar : public ZelWidget
{
public:
    AppBar(QToolButton *leading, QLabel *title, const QList<QToolButton *> &trailing)
        : m_leading(leading)
        , m_title(title)
        , m_trailing(trailing)
    {
        // With no layout in the bar, the widgets are made children here and place() alone
        // positions them; as children they are deleted with the bar.
        setFixedHeight(kBarHeight);
        m_leading->setParent(this);
        m_title->setParent(this);
        for (QToolButton *b : m_trailing)
            b->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
    bool event(QEvent *e) override
    {
        // A change of direction mirrors everything without resizing the bar, so resizeEvent alone
        // would miss it.
        if (e->type() == QEvent::LayoutDirectionChange || e->type() == QEvent::ShowToParent)
            place();
        return ZelWidget::event(e);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The half-unit pen is centred a quarter unit above the edge, so the line fills just the
        // lowest half unit of the bar.
        p.setPen(QPen(zel().divider.q(), 0.5));
        p.drawLine(QPointF(0, height() - 0.25), QPointF(width(), height() - 0.25));
    }

public:
    void place()
    {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int y = (height() - 48) / 2;
        // Turns an offset from the start edge into x: in a bar 400 wide, offset 4 and width 48
        // give 4, or 348 when the layout runs right to left.
        auto at = [&](int startOffset, int w) {
            return rtl ? width() - startOffset - w : startOffset;
        };
        int start = 4;
        // isHidden rather than isVisible: a button that was not hidden itself counts even while
        // the page is not on screen yet.
        if (!m_leading->isHidden()) {
            m_leading->move(at(start, 48), y);
            start += 48;
        }
        int end = m_trailing.isEmpty() ? 0 : 4; // the gap after the actions
        // Runs backwards so that the last action sits nearest the end edge: with two actions in a
        // width of 400, the last goes to 348 and the first to 300.
        for (int i = m_trailing.size() - 1; i >= 0; --i) {
            m_trailing[i]->move(rtl ? end : width() - end - 48, y);
            end += 48;
        }
        // The larger side is kept free on both sides so that the title stays centred over the
        // whole bar. In a width of 400 with the leading button and two actions, start is 52 and
        // end is 100, so side is 108 and the title gets 184.
        const int side = std::max(start, end) + 8;
        const int room = std::max(0, width() - 2 * side);
        // Starts from the full text: shortening the label's current text again could not bring
        // back the cut part when the bar widens.
        const QString full = m_title->property("zelFullText").toString();
        m_title->setText(m_title->fontMetrics().elidedText(full, Qt::ElideRight, room));
        const int w = std::min(room, m_title->sizeHint().width());
        m_title->setGeometry((width() - w) / 2, 0, w, height());
    }

private:
    QToolButton *m_leading;
    QLabel *m_title;
    QList<QToolButton *> m_trailing;
};

// The scrim with a turning ring that takes every pointer event.
class LoadingLayer : public ZelWidget
{
public:
    explicit LoadingLayer(QWidget *parent)
        : ZelWidget(parent)
    {
        setObjectName(QStringLiteral("zelPageLoading"));
        setAttribute(Qt::WA_NoMousePropagation);
    }

protected:
    void showEvent(QShowEvent *e) override
    {
        ZelWidget::showEvent(e);
        // The guard keeps a single timer running; with animations disabled the ring is drawn
        // standing still.
        if (!m_timer && !ZelPlatformSettings::instance().disableAnimations())
            m_timer = startTimer(16);
        // Key presses go to the focused widget, so taking the focus keeps typing from reaching a
        // field under the layer.
        setFocus(Qt::OtherFocusReason);
    }
    void hideEvent(QHideEvent *e) override
    {
        ZelWidget::hideEvent(e);
        // Clearing the id together with the timer lets the next show start a new one.
        if (m_timer)
            killTimer(std::exchange(m_timer, 0));
    }
    void timerEvent(QTimerEvent *) override
    {
        // Sixty steps of 6 degrees make a turn, about 960 ms at 16 ms a step.
        m_angle = (m_angle + 6) % 360;
        update();
    }
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *e) override { e->accept(); }
    void wheelEvent(QWheelEvent *e) override { e->accept(); }
    void keyPressEvent(QKeyEvent *e) override { e->accept(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), zel().scrim.q());
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF ring(width() / 2.0 - 18, height() / 2.0 - 18, 36, 36);
        QPen pen(zel().primary.fill.q(), 4);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock, so the
        // negated angle turns the ring clockwise; a span of 270 degrees leaves a quarter open.
        p.drawArc(ring, -m_angle * 16, 270 * 16);
    }

private:
    int m_timer = 0;
    int m_angle = 0;
};

// Takes the taps that no view inside the body took.
class TapArea : public QWidget
{
public:
    explicit TapArea(QWidget *child)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(child);
        setAccessibleName(QString());
    }
    bool pressed = false;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        // Another button pressed in the middle of a tap clears the flag and so cancels the tap.
        pressed = e->button() == Qt::LeftButton;
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        e->accept();
        // A tap needs a left press here and a release still inside; the exchange resets the flag
        // whatever the outcome.
        if (!std::exchange(pressed, false) || !rect().contains(e->position().toPoint()))
            return;
        // The focus goes nowhere: a focused field inside the page lets go of
        // it (and of the keyboard); with nothing focused nothing changes.
        QWidget *focused = QApplication::focusWidget();
        // window() is the top-level widget around the page, so a focused widget in another window
        // keeps its focus.
        QWidget *page = window();
        if (focused && page->isAncestorOf(focused))
            focused->clearFocus();
    }
};

} // namespace

ZelPage::ZelPage(QWidget *body, Options options, QWidget *parent)
    : ZelWidget(parent)
    , m_options(std::move(options))
    , m_body(body)
    , m_stack(new QWidget)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The quick-action overlay host around everything serves the menus of
    // every row and card inside the page.
    m_quickActions = new qam::QuickActionMenu(m_stack);
    outer->addWidget(m_quickActions);

    auto *stackLayout = new QVBoxLayout(m_stack);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    stackLayout->setSpacing(0);
    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    if (m_options.withAppBar)
        columnLayout->addWidget(buildAppBar());
    columnLayout->addWidget(buildBody(body), 1);
    stackLayout->addWidget(new ZelPageBackground(column));

    if (m_options.floatingButton) {
        // setParent hides the widget it moves, so the button has to be shown again.
        m_options.floatingButton->setParent(m_stack);
        m_options.floatingButton->show();
    }
    m_loading = new LoadingLayer(m_stack);
    m_loading->setVisible(m_options.loading);
    m_stack->installEventFilter(this);
    placeOverlays();
    retranslate();
}

ZelPage::ZelPage(QWidget *body, QWidget *parent)
    : ZelPage(body, Options(), parent)
{}

QWidget *ZelPage::buildAppBar()
{
    const QString title = m_options.title.value_or(QString());
    m_title = zelMakeLabel(title);
    m_title->setProperty("zelFullText", title);
    m_title->setObjectName(QStringLiteral("zelPageTitle"));
    m_leading = iconButton(m_options.leadingIcon.isEmpty() ? zelIconPath("arrow__arrow_left_1.svg")
                                                           : m_options.leadingIcon);
    m_leading->setObjectName(QStringLiteral("zelPageLeading"));
    connect(m_leading, &QToolButton::clicked, this, [this] {
        if (m_options.leadingAction)
            m_options.leadingAction();
        else
            ZelUiHooks::goBack();
    });
    for (const Trailing &t : m_options.trailing) {
        QToolButton *button = iconButton(t.icon);
        button->setToolTip(t.tooltip);
        button->setAccessibleName(t.tooltip);
        // The callback is copied into the lambda, which then does not depend on the loop's
        // reference; an empty one is skipped, as calling it would throw.
        std::function<void()> tap = t.onTap;
        connect(button, &QToolButton::clicked, this, [tap] {
            if (tap)
                tap();
        });
        m_trailing.append(button);
    }
    // AppBar copies the list of actions, so it is built only after the loop has filled it;
    // refreshLeading in turn needs m_appBar to place the result.
    m_appBar = new AppBar(m_leading, m_title, m_trailing);
    refreshLeading();
    return m_appBar;
}

QWidget *ZelPage::buildBody(QWidget *body)
{
    QWidget *content = body;
    // The tap area goes around the width limit, not inside it, so that it spans the room beside a
    // narrow body too.
    if (m_options.maxWidth)
        content = new ZelConstrainedContent(*m_options.maxWidth, body);
    m_tapArea = new TapArea(content);
    m_tapArea->setObjectName(QStringLiteral("zelPageTapArea"));
    return m_tapArea;
}

QToolButton *ZelPage::leadingButton() const
{
    return m_leading && !m_leading->isHidden() ? m_leading : nullptr;
}

void ZelPage::setTitle(const QString &title)
{
    if (!m_title)
        return;
    // The property has to change before place() runs, because place() shortens the text it finds
    // there and sets it on the label.
    m_title->setProperty("zelFullText", title);
    m_title->setText(title);
    if (auto *bar = dynamic_cast<AppBar *>(m_appBar))
        bar->place();
}

void ZelPage::setLoading(bool loading)
{
    // The flag is kept apart from the layer's visibility, so isLoading() answers correctly even
    // while the page is not on screen.
    m_options.loading = loading;
    m_loading->setVisible(loading);
    if (loading)
        m_loading->raise();
}

bool ZelPage::isLoading() const
{
    return m_options.loading;
}

void ZelPage::refreshLeading()
{
    if (!m_leading)
        return;
    // A leading icon is always there; the back arrow only with a page to go back to.
    const bool show = !m_options.leadingIcon.isEmpty() || ZelUiHooks::canGoBack();
    // Hiding the button gives its room to the title: in a bar 400 wide without actions, the title
    // may take 376 instead of 280.
    m_leading->setVisible(show);
    if (auto *bar = static_cast<AppBar *>(m_appBar))
        bar->place();
}

void ZelPage::showEvent(QShowEvent *event)
{
    refreshLeading();
    // A page shown again by going back is shown before the page above it has
    // left the stack: look again once the navigation is over.
    QMetaObject::invokeMethod(this, &ZelPage::refreshLeading, Qt::QueuedConnection);
    ZelWidget::showEvent(event);
    // The event filter reacts to resizes alone; a floating button whose size hint changed while
    // the page was hidden gets its place here.
    placeOverlays();
}

void ZelPage::retranslate()
{
    if (!m_leading)
        return;
    // A leading icon of the page's own has no tooltip.
    const QString tip =
        m_options.leadingIcon.isEmpty() ? ZelL10nContext::l10n(this).commonBack() : QString();
    m_leading->setToolTip(tip);
    m_leading->setAccessibleName(tip);
}

void ZelPage::applyTheme()
{
    // The new font measures differently, so the title is shortened and centred again. A title
    // implies a bar, as buildAppBar creates both.
    if (m_title) {
        zelStyleLabel(m_title, zelText().titleLarge, zel().textPrimary);
        static_cast<AppBar *>(m_appBar)->place();
    }
}

bool ZelPage::eventFilter(QObject *watched, QEvent *event)
{
    // m_stack already has its new size when this event arrives, and the event still goes on to it
    // afterwards.
    if (watched == m_stack && event->type() == QEvent::Resize)
        placeOverlays();
    return ZelWidget::eventFilter(watched, event);
}

void ZelPage::placeOverlays()
{
    const QRect area = m_stack->rect();
    if (ZelFloatingButton *fab = m_options.floatingButton) {
        fab->adjustSize();
        const QSize size = fab->sizeHint().expandedTo(fab->minimumSize());
        // QRect::right() is one less than the true edge, hence the + 1. In an area 400 by 600, a
        // button of 56 by 56 lands at 329, 529, or at x 15 when the layout runs right to left.
        const int x = layoutDirection() == Qt::RightToLeft
                          ? area.left() + kFloatingInset
                          : area.right() + 1 - kFloatingInset - size.width();
        fab->setGeometry(x, area.bottom() + 1 - kFloatingInset - size.height(), size.width(),
                         size.height());
        fab->raise();
    }
    // The loading layer lies above the floating button and takes its taps too.
    m_loading->setGeometry(area);
    m_loading->raise();
}

} // namespace zel
