/*
 * Builds the panels of the sheet's levels and animates the change from one level to another. The
 * stack holds plain data; buildPanel makes the widgets when a level is about to show, so going
 * back builds the lower level anew. Pushes and pops both go through startTransition, which makes
 * the current panel the outgoing one. The animation then drives applyProgress, and
 * finishTransition drops the old panel, settles the stack and places the focus. A running
 * transition must be finished before the next begins, because both use the same two panel pointers
 * and the m_popping flag.
 */
#include "bottom_action_sheet.h"

#include "core/ui/one_shot.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_media_query.h"
#include "zel_modal_sheet.h"
#include "zel_theme_context.h"

#include "app_localizations.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace zel {

namespace {
// A cubic curve, slow at both ends: 0.25 gives 4 x 0.25 x 0.25 x 0.25 = 0.0625, 0.5 gives 0.5. The
// slides and fades all use it, so they stay in step.
double eased(double t)
{
    static const QEasingCurve curve(QEasingCurve::InOutCubic);
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

// A one-pixel line in the divider colour.
class SheetDivider : public QWidget
{
public:
    SheetDivider()
    {
        setFixedHeight(1);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), ZelThemeContext::zel(this).divider.q());
    }
};

// An SVG icon painted in a colour token of the theme it is shown in.
class SheetIcon : public QWidget
{
public:
    // The colour is kept as a pointer to a ZelColors member and looked up at each paint, so a
    // repaint after a theme change picks up the new colour. A stored QColor would keep the old
    // one.
    SheetIcon(QString path, int size, ZelColor ZelColors::*token)
        : m_path(std::move(path))
        , m_token(token)
    {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor color = (ZelThemeContext::zel(this).*m_token).q();
        // Rendered for the screen's pixel ratio so that it stays sharp. Directional icons, such as
        // arrows, are then flipped in right-to-left layouts.
        QImage image = ZelIconAssets::render(m_path, width(), color, devicePixelRatioF());
        if (layoutDirection() == Qt::RightToLeft && ZelIcon::isDirectional(m_path))
            image = image.mirrored(true, false);
        QPainter(this).drawImage(QRectF(rect()), image);
    }

private:
    QString m_path;
    ZelColor ZelColors::*m_token;
};

// The back arrow: 20 px left arrow in the strong text colour, at least 44 x 44.
class BackArrowButton : public QToolButton
{
public:
    explicit BackArrowButton(const QString &tooltip)
    {
        setObjectName(QStringLiteral("sheetBack"));
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        setMinimumSize(44, 44);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAutoRaise(true);
        // The button has no icon of its own; the SheetIcon child draws the arrow in the theme's
        // colour and lets mouse events through, so clicks still reach the button.
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(
            new SheetIcon(zelIconPath("arrow__arrow_left_1.svg"), 20, &ZelColors::textStrong), 0,
            Qt::AlignCenter);
    }
};
} // namespace

// The result is a fraction of the sheet's width. On a push at t = 0.25 it is 1 - 0.0625 = 0.9375,
// or 375 px to the right on a 400 px sheet; at t = 1 it is 0 in both directions.
double SheetTransition::slideIn(double t, bool forward)
{
    return (forward ? 1.0 : -1.0) * (1.0 - eased(t));
}

// Starts at 0 and ends at 30 % of the width: -120 px on a 400 px sheet for a push, +120 px for a
// pop.
double SheetTransition::slideOut(double t, bool forward)
{
    return (forward ? -0.3 : 0.3) * eased(t);
}

double SheetTransition::fadeIn(double t)
{
    return std::clamp(eased(t), 0.0, 1.0);
}

double SheetTransition::fadeOut(double t)
{
    return std::clamp(1.0 - eased(t), 0.0, 1.0);
}

MenuLevelPanel::MenuLevelPanel(const MenuLevel &level, bool backArrow, QWidget *parent)
    : QWidget(parent)
    , m_title(level.title.value_or(QString()))
{
    setObjectName(QStringLiteral("MenuLevelPanel"));
    setAutoFillBackground(false);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    // A title that is set but empty still produces a header; an unset one does so only together
    // with an icon or a back arrow.
    m_hasHeader = level.title.has_value() || !level.icon.isEmpty() || backArrow;
    if (m_hasHeader) {
        auto *header = new QWidget;
        header->setObjectName(QStringLiteral("sheetHeader"));
        auto *row = new QHBoxLayout(header);
        row->setContentsMargins(8, 0, 16, 0);
        row->setSpacing(0);
        // The back arrow wins over an icon. Both place the title at the same x: 8 + 44 = 52 px
        // after an arrow at its minimum width, 8 + 12 + 20 + 12 = 52 px after an icon. With
        // neither, it starts at 8 + 12 = 20 px.
        if (backArrow) {
            const AppLocalizations &t = ZelL10nContext::l10n(parent);
            auto *back = new BackArrowButton(t.commonBack());
            connect(back, &QToolButton::clicked, this, &MenuLevelPanel::backRequested);
            m_back = back;
            row->addWidget(back);
        } else if (!level.icon.isEmpty()) {
            row->addSpacing(12);
            row->addWidget(new SheetIcon(level.icon, 20, &ZelColors::textSecondary));
            row->addSpacing(12);
        } else {
            row->addSpacing(12);
        }
        auto *title = new QLabel;
        title->setObjectName(QStringLiteral("sheetTitle"));
        title->setTextFormat(Qt::PlainText);
        title->setFont(ZelThemeContext::zelText(nullptr).titleMedium.font());
        title->setText(m_title);
        title->setMinimumWidth(0);
        // Ignored takes the text's width out of the layout's calculation, so a long title cannot
        // widen the sheet.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        title->setMinimumHeight(44);
        row->addWidget(title, 1);
        column->addSpacing(0);
        column->addWidget(header);
        column->addSpacing(8);
        column->addWidget(new SheetDivider);
        column->addSpacing(4);
    }
    for (const MenuItem &item : level.items) {
        // Adding the view to the layout makes the panel its parent, so the pointers in m_entries
        // are valid as long as the panel lives.
        auto *view = new MenuItemView(item);
        m_entries << view;
        column->addWidget(view);
    }
}

BottomActionSheet::BottomActionSheet(QList<MenuItem> items, std::optional<QString> title,
                                     QString icon, QWidget *parent)
    : QWidget(parent)
    , m_controller(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("BottomActionSheet"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The first level is never removed: popSubmenu stops at one level, which lets the other
    // methods read the stack's last entry without an empty check.
    m_stack.append({std::move(title), std::move(icon), std::move(items)});
    m_controller->setDuration(kTransitionMs);
    m_controller->setStartValue(0.0);
    m_controller->setEndValue(1.0);
    connect(m_controller, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { applyProgress(v.toDouble()); });
    connect(m_controller, &QVariantAnimation::finished, this, &BottomActionSheet::finishTransition);
    m_incoming = buildPanel(m_stack.first(), false);
}

// The search starts at the view's parent, so a sheet passed in does not find itself. Null gives
// null.
BottomActionSheet *BottomActionSheet::of(const QWidget *view)
{
    for (QWidget *w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *sheet = qobject_cast<BottomActionSheet *>(w))
            return sheet;
    }
    return nullptr;
}

MenuLevelPanel *BottomActionSheet::buildPanel(const MenuLevel &level, bool backArrow)
{
    auto *panel = new MenuLevelPanel(level, backArrow, this);
    connect(panel, &MenuLevelPanel::backRequested, this, &BottomActionSheet::popSubmenu);
    // The panels are not in a layout of the sheet, so their geometry is set by hand here and in
    // resizeEvent.
    panel->setGeometry(0, 0, width(), panel->layout()->totalHeightForWidth(width()));
    // A child created under a parent that is already visible stays hidden until it is shown, which
    // is the case for submenu panels.
    panel->show();
    return panel;
}

// Measures the incoming panel alone, so the sheet takes its new height as soon as a transition
// starts.
int BottomActionSheet::heightForWidth(int width) const
{
    if (!m_incoming)
        return 0;
    QLayout *layout = m_incoming->layout();
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                       : layout->totalSizeHint().height();
}

QSize BottomActionSheet::sizeHint() const
{
    const QSize hint = m_incoming ? m_incoming->layout()->totalSizeHint() : QSize();
    return QSize(hint.width(), heightForWidth(hint.width()));
}

void BottomActionSheet::pushSubmenu(QList<MenuItem> items, QString title)
{
    // A transition still running ends first, so its levels are settled.
    if (isTransitioning())
        finishTransition();
    m_stack.append({std::move(title), QString(), std::move(items)});
    startTransition(true, buildPanel(m_stack.last(), true));
}

void BottomActionSheet::popSubmenu()
{
    if (isTransitioning())
        finishTransition();
    if (m_stack.size() <= 1)
        return;
    // The level leaves the stack in finishTransition, so depth() still counts it while the panel
    // slides away. The flag has to be set before startTransition, which finishes at once when
    // animations are off.
    m_popping = true;
    // The panel below gets a back arrow if it is not the first level: with three levels 3 > 2
    // gives one, with two levels the first list returns without it.
    startTransition(false, buildPanel(m_stack.at(m_stack.size() - 2), m_stack.size() > 2));
}

void BottomActionSheet::startTransition(bool forward, MenuLevelPanel *incoming)
{
    m_forward = forward;
    m_outgoing = m_incoming;
    m_incoming = incoming;
    if (m_outgoing)
        m_outgoing->setGraphicsEffect(new QGraphicsOpacityEffect);
    m_incoming->setGraphicsEffect(new QGraphicsOpacityEffect);
    m_incoming->raise();
    // m_incoming has already changed, so the modal sheet lays itself out for the new panel's
    // height before anything moves.
    updateGeometry();
    if (ZelModalSheet *modal = ZelModalSheet::of(this))
        modal->relayout();
    if (!ZelMediaQuery::animationsEnabled(this)) {
        finishTransition();
        return;
    }
    // Puts both panels at their starting places first, otherwise the incoming one could flash at x
    // = 0 before the first tick.
    applyProgress(0.0);
    m_controller->stop();
    m_controller->start();
}

void BottomActionSheet::applyProgress(double t)
{
    // The width is read at each tick, so a resize during the transition is followed.
    const int w = width();
    if (m_outgoing) {
        m_outgoing->move(int(SheetTransition::slideOut(t, m_forward) * w), 0);
        if (auto *fx = qobject_cast<QGraphicsOpacityEffect *>(m_outgoing->graphicsEffect()))
            fx->setOpacity(SheetTransition::fadeOut(t));
    }
    if (m_incoming) {
        m_incoming->move(int(SheetTransition::slideIn(t, m_forward) * w), 0);
        if (auto *fx = qobject_cast<QGraphicsOpacityEffect *>(m_incoming->graphicsEffect()))
            fx->setOpacity(SheetTransition::fadeIn(t));
    }
}

// Runs when the animation ends, when a push or pop interrupts it, and directly when animations are
// off. Stopping the controller early does not emit finished(), so this is not entered twice.
void BottomActionSheet::finishTransition()
{
    m_controller->stop();
    // Removing the level here is why an interrupting push must finish first: with levels A and B
    // and B being popped, pushing C would otherwise give A, B, C and this would remove C.
    if (m_popping) {
        m_stack.removeLast();
        m_popping = false;
    }
    if (m_outgoing)
        m_outgoing->deleteLater();
    // The panel is deleted later because this can run inside the click of its own back button.
    // Clearing the pointer ends isTransitioning().
    m_outgoing = nullptr;
    if (m_incoming) {
        // Removing the effect also deletes it, and the panel paints directly again.
        m_incoming->setGraphicsEffect(nullptr);
        m_incoming->move(0, 0);
        // The keyboard follows the list that is shown.
        const auto entries = m_incoming->entries();
        if (m_incoming->backButton())
            m_incoming->backButton()->setFocus();
        else if (!entries.isEmpty())
            entries.first()->setFocus();
    }
    updateGeometry();
    if (ZelModalSheet *modal = ZelModalSheet::of(this))
        modal->relayout();
}

void BottomActionSheet::resizeEvent(QResizeEvent *)
{
    // Both panels get the same size, at least the height the incoming one needs, even if the sheet
    // itself is still shorter.
    for (MenuLevelPanel *panel : {m_outgoing.data(), m_incoming.data()}) {
        if (panel)
            panel->resize(width(), std::max(height(), heightForWidth(width())));
    }
}

QCoro::Task<> showBottomMenu(QWidget *context, QList<MenuItem> items, std::optional<QString> title,
                             QString icon)
{
    // A field that had the keyboard gives it up before the sheet shows.
    if (QWidget *window = context ? context->window() : nullptr) {
        if (QWidget *focused = window->focusWidget())
            focused->clearFocus();
    }
    auto *sheet = new BottomActionSheet(std::move(items), std::move(title), std::move(icon));
    ZelModalSheet *modal = ZelModalSheet::open(context, sheet, ZelModalSheet::Options{});
    if (!modal)
        co_return;
    // The constructor sets no focus, so the first entry gets it here once the sheet is open. The
    // first level has no back arrow to prefer.
    if (!sheet->currentPanel()->entries().isEmpty())
        sheet->currentPanel()->entries().first()->setFocus();
    OneShot done;
    // The lambda fires its own copy of done, which relies on copies of OneShot sharing one state.
    QObject::connect(modal, &ZelModalSheet::closed, [done]() mutable { done.fire(); });
    co_await done.wait();
}

} // namespace zel
