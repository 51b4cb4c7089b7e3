/*
 * Tells the user that access was refused and lets them ask for view or edit access. A tap on a
 * role card runs choose(), which stores the role and marks the matching card. The button starts
 * requestAccess(), which checks the ids, sends the call under the loader and, on success, runs
 * markSent(). That step is one-way: the cards lose their taps and a pill takes the button's place.
 * After a failure the button and cards stay as they were, so the user can try again.
 */
#include "screens/event/event_access_denied_screen.h"

#include "api/rpc/zel_api.h"
#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/routing/zel_router.h"
#include "kit_actor_id_chip.h"
#include "kit_pill.h"
#include "utils/access_request.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "widgets/ui/loader_service.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <stdexcept>

namespace zel {

namespace {
// Names the request both for the detached task and in the recorded errors, so the two can be
// matched.
const QString kMethod = QStringLiteral("access_rule/actor/request/create");

// Wraps the body in a page at most 640 wide, whose leading action goes back one route.
ZelPage *pageOf(const QString &title, QWidget *body)
{
    ZelPage::Options options;
    options.title = title;
    options.maxWidth = 640;
    options.leadingAction = [] { ZelRouter::instance().pop(); };
    return new ZelPage(body, options);
}
} // namespace

EventRoleCard::EventRoleCard(QString title, QString description, QString icon, bool selected,
                             std::function<void()> onTap, QWidget *parent)
    : ZelWidget(parent)
    , m_selected(selected)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setTapAction(std::move(onTap));
    setAccessibleName(title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_icon = new ZelIcon(std::move(icon), 20);
    row->addWidget(m_icon);
    m_title = zelMakeLabel(title);
    row->addWidget(m_title, 1);
    m_check = new ZelIcon(zelIconPath("interface__check_circle_1.svg"), 18);
    row->addWidget(m_check);
    column->addLayout(row);
    m_description = zelMakeLabel(std::move(description));
    m_description->setWordWrap(true);
    column->addWidget(m_description);
    column->addStretch(1);
    // Comes last because setSelected() restyles the labels and icons, which must exist by then. It
    // also hides the check mark of a card that starts unselected.
    setSelected(selected);
}

// Selection shows in two ways that are refreshed separately: applyTheme() recolours the labels and
// icons, while update() repaints the background and border that paintEvent() draws.
void EventRoleCard::setSelected(bool selected)
{
    m_selected = selected;
    m_check->setVisible(selected);
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    applyTheme();
    update();
}

// An empty function takes the tap away, and the cursor then goes back to the arrow so the card no
// longer looks clickable. The cursor is picked after the action is set because it depends on the
// new one.
void EventRoleCard::setTap(std::function<void()> onTap)
{
    setTapAction(std::move(onTap));
    setCursor(hasTapAction() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void EventRoleCard::applyTheme()
{
    const ZelColor accent = zel().primary.accent;
    zelStyleLabel(m_title, zelText().titleSmall, m_selected ? accent : zel().textPrimary);
    zelStyleLabel(m_description, zelText().bodySmall, zel().textSecondary);
    // An unselected card gives its icon no colour of its own.
    m_icon->setColor(m_selected ? std::optional<ZelColor>(accent) : std::nullopt);
    m_check->setColor(accent);
}

void EventRoleCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = m_selected ? 1.5 : 1.0;
    QPainterPath path;
    // A stroke is centred on its path, so the path moves in by half the pen to keep the border
    // inside the widget. At width 200 and pen 1.5 it runs from 0.75 to 199.25, and the stroke
    // covers 0 to 200.
    path.addRoundedRect(QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), 16, 16);
    p.fillPath(path, m_selected ? zel().primary.subtle.q() : zel().surface.q());
    p.setPen(QPen(m_selected ? zel().primary.border.q() : zel().border.q(), pen));
    p.drawPath(path);
}

EventAccessDeniedScreen::EventAccessDeniedScreen(QString accId, QString actorId, QWidget *parent)
    : ZelWidget(parent)
    , m_accId(std::move(accId))
    , m_actorId(std::move(actorId))
{
    setObjectName(QStringLiteral("EventAccessDeniedScreen"));
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 24, 20, 24);
    column->setSpacing(0);
    m_heading = zelMakeLabel(t.accessDeniedTitle());
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->setAccessibleDescription(QStringLiteral("heading"));
    column->addWidget(m_heading);
    column->addSpacing(8);
    m_body = zelMakeLabel(t.accessDeniedBody());
    m_body->setAlignment(Qt::AlignCenter);
    m_body->setWordWrap(true);
    column->addWidget(m_body);
    column->addSpacing(16);
    column->addWidget(new KitActorIdChip(m_actorId), 0, Qt::AlignHCenter);
    column->addSpacing(24);
    m_roleLabel = zelMakeLabel(t.accessRequestedRole());
    column->addWidget(m_roleLabel);
    column->addSpacing(8);
    auto *cards = new QHBoxLayout;
    cards->setSpacing(12);
    const QPointer<EventAccessDeniedScreen> self(this);
    // Starts selected to agree with the initial m_role, Role::view. The two must change together,
    // or the request would ask for another role than the one marked.
    m_viewCard = new EventRoleCard(t.accessView(), t.accessViewDescription(),
                                   zelIconPath("general__eye.svg"), true, [self] {
                                       if (self)
                                           self->choose(Role::view);
                                   });
    m_viewCard->setObjectName(QStringLiteral("accessRoleView"));
    m_editCard = new EventRoleCard(t.accessEdit(), t.accessEditDescription(),
                                   zelIconPath("general__edit.svg"), false, [self] {
                                       if (self)
                                           self->choose(Role::modify);
                                   });
    m_editCard->setObjectName(QStringLiteral("accessRoleEdit"));
    cards->addWidget(m_viewCard, 1);
    cards->addWidget(m_editCard, 1);
    column->addLayout(cards);
    column->addSpacing(24);
    // A holder of its own for the button, so that markSent() can put the pill in the same spot
    // without knowing the column's order.
    m_actionSlot = new QWidget;
    auto *slot = new QVBoxLayout(m_actionSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    m_button = new QPushButton(t.accessRequest());
    m_button->setObjectName(QStringLiteral("accessRequest"));
    m_button->setMinimumHeight(44);
    m_button->setCursor(Qt::PointingHandCursor);
    connect(m_button, &QPushButton::clicked, this, [self] {
        if (self)
            detached(self->requestAccess(), kMethod);
    });
    slot->addWidget(m_button);
    column->addWidget(m_actionSlot);
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    // Lets the content follow the viewport's width, which the wrapped body text and the two equal
    // cards need.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    // The page's background shows through.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pageOf(t.accessDeniedTitle(), scroll));
}

void EventAccessDeniedScreen::choose(Role role)
{
    // Once sent, the choice is fixed, so role() keeps telling what was asked for.
    if (m_sent)
        return;
    m_role = role;
    m_viewCard->setSelected(role == Role::view);
    m_editCard->setSelected(role == Role::modify);
}

void EventAccessDeniedScreen::markSent()
{
    m_sent = true;
    m_viewCard->setTap({});
    m_editCard->setTap({});
    // Hidden at once, because deleteLater() leaves the button in place until the event loop runs
    // again. The pointer is cleared right away since applyTheme() tests it before drawing the
    // button's icon.
    m_button->hide();
    m_button->deleteLater();
    m_button = nullptr;
    m_pill = new KitPill(zelIconPath("interface__check_circle_1.svg"),
                         ZelL10nContext::l10n(this).accessRequestSent(), KitTone::success);
    m_pill->setObjectName(QStringLiteral("accessRequestSent"));
    m_pill->setAccessibleDescription(QStringLiteral("live"));
    m_actionSlot->layout()->addWidget(m_pill);
}

// Ends in one of three ways: ids that fail the check send nothing, a failed call shows a toast,
// and a good one runs markSent(). Each emits requestFinished(), unless the screen was destroyed
// during the call.
QCoro::Task<> EventAccessDeniedScreen::requestAccess()
{
    const QPointer<EventAccessDeniedScreen> self(this);
    const AccessRequest request{m_accId, m_actorId};
    if (!AccessRequest::isValid(request)) {
        // Records whether each id is present, not the ids themselves.
        ZelAnalytics::instance().recordError(
            std::make_exception_ptr(std::logic_error("Access request without a workspace id")),
            {{QStringLiteral("api_method"), ZelEventValue(kMethod)},
             {QStringLiteral("has_acc_id"), ZelEventValue(!m_accId.isEmpty())},
             {QStringLiteral("has_actor_id"), ZelEventValue(!m_actorId.isEmpty())}});
        if (self)
            AppToast::toast(self, ZelL10nContext::l10n(self).accessUnknownWorkspace());
        Q_EMIT requestFinished();
        co_return;
    }
    std::exception_ptr error;
    bool refused = false;
    try {
        // The role is read before the wait, so a card tapped while the call runs does not change
        // what was asked. View sends false, modify sends true.
        auto call = zelApi().accessRule.actorRequestCreate(request.accId, request.actorId,
                                                           m_role == Role::modify);
        co_await LoaderService::show(std::move(call));
    } catch (const RpcException &) {
        // An RPC error leads to the toast but is not recorded; other exceptions are kept for the
        // recorder below.
        refused = true;
    } catch (...) {
        error = std::current_exception();
    }
    // The screen may have been closed during the call; from here on its members and signals are
    // used.
    if (!self)
        co_return;
    if (!refused && !error) {
        markSent();
    } else {
        if (error)
            ZelAnalytics::instance().recordError(
                error, {{QStringLiteral("api_method"), ZelEventValue(kMethod)}});
        AppToast::toast(self, ZelL10nContext::l10n(self).accessRequestFailed());
    }
    Q_EMIT requestFinished();
}

void EventAccessDeniedScreen::applyTheme()
{
    zelStyleLabel(m_heading, zelText().titleLarge, zel().textPrimary);
    zelStyleLabel(m_body, zelText().bodyMedium, zel().textSecondary);
    zelStyleLabel(m_roleLabel, zelText().labelLarge, zel().textPrimary);
    if (m_button) {
        // The open lock before "Request access", in the button's text colour.
        const QColor ink = m_button->palette().color(QPalette::ButtonText);
        // The pixmap has its colour and pixel density baked in, so it is drawn anew whenever the
        // theme is applied. At a ratio of 2, the screen needs 36 pixels for the 18-unit icon.
        m_button->setIcon(QIcon(QPixmap::fromImage(ZelIconAssets::render(
            zelIconPath("general__lock_off.svg"), 18, ink, devicePixelRatioF()))));
        m_button->setIconSize(QSize(18, 18));
    }
}

} // namespace zel
