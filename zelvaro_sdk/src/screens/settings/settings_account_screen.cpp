/*
 * Builds the account page and the two pages that follow when the account is deleted. The account
 * page rebuilds its body from the Zel state on each change; its delete row asks the server for a
 * confirm token and passes it to the confirm page. There the button stays off until the
 * acknowledgement is given, then confirm sends the token, signs out locally and pushes the result
 * page. The requests run as detached coroutines that can outlive their page, so they hold it
 * through a QPointer or leave it alone after an await.
 */
#include "screens/settings/settings_account_screen.h"

#include "api/rpc/rpc_auth.h"
#include "api/rpc/zel_api.h"
#include "app_localizations.h"
#include "core/routing/app_route.h"
#include "core/routing/nav_queries.h"
#include "core/ui/clock_delay.h"
#include "kit_check_box.h"
#include "kit_large_title.h"
#include "kit_list_group.h"
#include "kit_list_row.h"
#include "providers/zel.h"
#include "utils/detached.h"
#include "widgets/ui/loader_service.h"
#include "zel_avatar.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_page.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zel {

namespace {
// Wraps the content so that the page behind shows through. The scroll area becomes the content's
// parent and deletes it.
QScrollArea *scrolling(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    // Has to follow setWidget, which switches the content's background fill on.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// A small caption over a selectable value.
QWidget *infoRow(const QString &caption, const QString &value, QLabel **captionOut,
                 QLabel **valueOut)
{
    // Both labels are handed back through the out parameters because the caller styles them later
    // in applyTheme; here they get no font or colour.
    auto *row = new QWidget;
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(2);
    *captionOut = zelMakeLabel(caption);
    *valueOut = zelMakeLabel(value);
    (*valueOut)->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(*captionOut);
    column->addWidget(*valueOut);
    return row;
}

// The line that toggles the acknowledgement wherever it is clicked.
class AckLine : public QWidget
{
public:
    explicit AckLine(std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press that is dragged off the line and released outside does nothing, as with a
        // button.
        if (rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// A 72 x 72 circle in the success tint behind its icon.
class SuccessBadge : public ZelWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The tint is read at each paint, so a theme change needs only a repaint. The ellipse is a
        // circle because the result screen fixes the badge at a square size.
        p.setBrush(zel().success.subtle.q());
        p.drawEllipse(rect());
    }
};
} // namespace

// The body is a snapshot: name, login and avatar id are taken once and have no setters here. The
// screen shows new data by replacing the whole body.
AccountBody::AccountBody(qint64 saId, QString name, QString login, std::function<void()> onDelete,
                         QWidget *parent)
    : ZelWidget(parent)
    , m_name(zelMakeLabel(name))
{
    setObjectName(QStringLiteral("AccountBody"));
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(16);
    column->addWidget(new KitLargeTitle(l10n.accountTitle()));
    column->addWidget(new ZelAvatar(saId, 96), 0, Qt::AlignHCenter);
    m_name->setObjectName(QStringLiteral("accountName"));
    m_name->setAlignment(Qt::AlignHCenter);
    m_name->setWordWrap(true);
    column->addWidget(m_name);

    // One pointer serves both rows, so each caption must be appended to m_captions before the next
    // infoRow call overwrites it.
    QLabel *caption = nullptr;
    QWidget *nameRow = infoRow(l10n.accountName(), name, &caption, &m_nameValue);
    m_captions << caption;
    QWidget *loginRow = infoRow(l10n.accountLogin(), login, &caption, &m_loginValue);
    m_captions << caption;
    m_nameValue->setObjectName(QStringLiteral("accountNameValue"));
    m_loginValue->setObjectName(QStringLiteral("accountLoginValue"));
    column->addWidget(new KitListGroup(l10n.accountProfile(), QString(), {nameRow, loginRow}));

    // The delete section.
    KitListRow::Options del;
    del.iconPath = zelIconPath("general__trash.svg");
    del.title = l10n.accountDelete();
    del.destructive = true;
    del.trailing = new ZelIcon(zelIconPath("arrow__arrow_right_2.svg"), 20);
    del.onTap = std::move(onDelete);
    m_delete = new KitListRow(del);
    m_delete->setObjectName(QStringLiteral("account_delete"));
    column->addWidget(
        new KitListGroup(l10n.accountDangerZone(), l10n.accountDeletePermanent(), {m_delete}));
    column->addStretch(1);
}

// Colours and fonts are set here rather than in the constructor, so they can be applied again when
// the theme changes.
void AccountBody::applyTheme()
{
    const ZelTextTheme &t = zelText();
    const ZelColors &c = zel();
    zelStyleLabel(m_name, t.headlineMedium.withWeight(600), c.textStrong);
    for (QLabel *caption : std::as_const(m_captions))
        zelStyleLabel(caption, t.labelSmall, c.textSecondary);
    zelStyleLabel(m_nameValue, t.bodyLarge, c.textPrimary);
    zelStyleLabel(m_loginValue, t.bodyLarge, c.textPrimary);
    // The row hands its trailing widget back as a general widget, so the cast finds the arrow
    // again and skips the colour if it is something else.
    if (auto *arrow = qobject_cast<ZelIcon *>(m_delete->trailingWidget()))
        arrow->setColor(c.textDanger);
}

SettingsAccountScreen::SettingsAccountScreen(QWidget *parent)
    : ZelWidget(parent)
    , m_content(new QWidget)
{
    setObjectName(QStringLiteral("SettingsAccountScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout installs itself on m_content, which is why the pointer is not kept; rebuild
    // reaches it through layout().
    new QVBoxLayout(m_content);
    m_content->layout()->setContentsMargins(0, 0, 0, 0);
    ZelPage::Options options;
    options.title = ZelL10nContext::l10n(this).accountTitle();
    options.withAppBar = false;
    options.maxWidth = 640;
    layout->addWidget(new ZelPage(scrolling(m_content), options));
    // The screen is the receiver, so Qt drops the connection when the screen is destroyed. The
    // direct call below gives the first body, as the signal reports only later changes.
    connect(&zelNotifier(), &Zel::changed, this, &SettingsAccountScreen::rebuild);
    rebuild();
}

// Replaces the body with one made from the current state. It runs for any change of that state,
// including a sign-out, when there is no user and the body gets id 0 with empty texts.
void SettingsAccountScreen::rebuild()
{
    const auto &user = zelNotifier().state().user;
    // The delete callback is stored in the row, so it checks that the screen still exists before
    // starting the coroutine on it.
    QPointer<SettingsAccountScreen> self(this);
    auto *next =
        new AccountBody(user ? user->saId : 0, user ? user->nick : QString(),
                        user ? user->login : QString(), [self] {
                            if (self)
                                detached(self->startDelete(), QStringLiteral("account_delete"));
                        });
    if (m_body) {
        // replaceWidget returns the layout item of the old body, which the caller must delete.
        // That frees the item only; the widget is removed separately below.
        delete m_content->layout()->replaceWidget(m_body, next);
        // Out of the layout the old body is still a child of m_content, so it is hidden at once to
        // keep it from being drawn over the new one. Its deletion waits for the event loop,
        // because this change may have been started from one of its own handlers.
        m_body->hide();
        m_body->deleteLater();
    } else {
        m_content->layout()->addWidget(next);
    }
    // Added to a shown screen, a new child stays hidden until shown.
    if (m_content->isVisible())
        next->show();
    m_body = next;
}

// Gets a confirm token and opens the confirm page with it. If the request throws, the exception
// leaves through detached and no page is pushed.
QCoro::Task<> SettingsAccountScreen::startDelete()
{
    auto ask = LoaderService::show(zelApi().auth.accountDelete());
    // After this await no member is used, so the coroutine can finish even if the screen has been
    // closed meanwhile.
    const RpcAuthAccountDelete reply = co_await std::move(ask);
    // The query is passed to push by address, so it must stay a named local that lives through the
    // call.
    const NavSettingsAccDeleteConfQ query(reply.confirmToken);
    Routes::settingsAccountDeleteConfirm.push(&query);
}

SettingsAccountDeleteConfirmScreen::SettingsAccountDeleteConfirmScreen(QString confirmToken,
                                                                       QWidget *parent)
    : ZelWidget(parent)
    , m_token(std::move(confirmToken))
    , m_check(new KitCheckBox)
    , m_delete(new QPushButton)
    , m_cancel(new QPushButton)
{
    setObjectName(QStringLiteral("SettingsAccountDeleteConfirmScreen"));
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(16);

    // The warning.
    m_warningBox = new QWidget;
    // The name is more than a label: applyTheme builds the style sheet selector from it, so the
    // box needs one of its own. The same holds for accountDeleteWill below.
    m_warningBox->setObjectName(QStringLiteral("accountDeleteWarning"));
    auto *warning = new QHBoxLayout(m_warningBox);
    warning->setContentsMargins(14, 14, 14, 14);
    warning->addWidget(new ZelIcon(zelIconPath("interface__attention_circle.svg"), 22), 0,
                       Qt::AlignTop);
    m_warning = zelMakeLabel(l10n.accountDeletePermanent());
    m_warning->setWordWrap(true);
    warning->addWidget(m_warning, 1);
    column->addWidget(m_warningBox);

    // What deletion does.
    m_willBox = new QWidget;
    m_willBox->setObjectName(QStringLiteral("accountDeleteWill"));
    auto *will = new QVBoxLayout(m_willBox);
    will->setContentsMargins(14, 14, 14, 14);
    auto *heading = zelMakeLabel(l10n.accountDeleteWill());
    heading->setProperty("zelRole", QStringLiteral("heading"));
    // Labels put in m_texts share one body style in applyTheme; the warning is left out because it
    // has its own.
    m_texts << heading;
    will->addWidget(heading);
    for (const QString &text :
         {l10n.accountDeleteBulletDelete(), l10n.accountDeleteBulletData(),
          l10n.accountDeleteBulletAccess(), l10n.accountDeleteBulletLogout()}) {
        auto *line = new QHBoxLayout;
        auto *cross = new ZelIcon(zelIconPath("interface__close.svg"), 18);
        // All four crosses carry this name on purpose, since applyTheme finds them by it to colour
        // them.
        cross->setObjectName(QStringLiteral("accountDeleteCross"));
        line->addWidget(cross, 0, Qt::AlignTop);
        auto *label = zelMakeLabel(text);
        label->setWordWrap(true);
        m_texts << label;
        line->addWidget(label, 1);
        will->addLayout(line);
    }
    column->addWidget(m_willBox);
    column->addStretch(1);

    // The acknowledgement: the whole line toggles it.
    m_line = new AckLine([this] { setAcknowledged(!m_ack); });
    m_line->setObjectName(QStringLiteral("accountDeleteAcknowledge"));
    auto *ack = new QHBoxLayout(m_line);
    ack->setContentsMargins(0, 0, 0, 0);
    m_check->setObjectName(QStringLiteral("accountDeleteCheck"));
    // A click on the box itself arrives here, while a click elsewhere on the line comes through
    // AckLine. Both end in setAcknowledged.
    connect(m_check, &QCheckBox::toggled, this, [this](bool on) { setAcknowledged(on); });
    ack->addWidget(m_check);
    auto *understand = zelMakeLabel(l10n.accountDeleteUnderstand());
    understand->setWordWrap(true);
    m_texts << understand;
    ack->addWidget(understand, 1);
    column->addWidget(m_line);

    auto *buttons = new QHBoxLayout;
    m_cancel->setObjectName(QStringLiteral("accountDeleteCancel"));
    m_cancel->setText(l10n.commonCancel());
    connect(m_cancel, &QPushButton::clicked, this, [] { ZelRouter::instance().pop(); });
    m_delete->setObjectName(QStringLiteral("accountDeleteButton"));
    m_delete->setText(l10n.accountDeleteButton());
    m_delete->setProperty("zelFilled", true);
    m_delete->setProperty("zelDanger", true);
    // Matches m_ack at the start; from here on setAcknowledged is what changes it.
    m_delete->setEnabled(false);
    // The coroutine is started and not awaited. A failure that confirm throws again ends in
    // detached under this label.
    connect(m_delete, &QPushButton::clicked, this,
            [this] { detached(confirm(), QStringLiteral("account_delete_confirm")); });
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_delete, 1);
    column->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ZelPage::Options options;
    options.title = l10n.accountDeleteConfirmTitle();
    options.maxWidth = 640;
    layout->addWidget(new ZelPage(scrolling(content), options));
}

// Keeps m_ack, the check box and the delete button in step.
void SettingsAccountDeleteConfirmScreen::setAcknowledged(bool on)
{
    // Stops the echo: a click on the line sets m_ack, then setChecked emits toggled, which calls
    // back with the same value and returns here. For the same reason m_ack must be assigned before
    // setChecked.
    if (on == m_ack)
        return;
    m_ack = on;
    m_check->setChecked(on);
    m_delete->setEnabled(on);
}

void SettingsAccountDeleteConfirmScreen::applyTheme()
{
    const ZelTextTheme &t = zelText();
    const ZelColors &c = zel();
    zelStyleLabel(m_warning, t.bodyMedium.withWeight(600), c.textDanger);
    for (QLabel *label : std::as_const(m_texts))
        zelStyleLabel(label, t.bodyMedium, c.textPrimary);
    const auto box = [](QWidget *w, ZelColor fill, ZelColor border) {
        // A plain QWidget subclass or container does not reliably paint a style sheet background
        // without this attribute.
        w->setAttribute(Qt::WA_StyledBackground);
        // Selecting by object name keeps the border and fill on the box; a rule without a selector
        // would pass to the labels and icons inside. The colours are written with their alpha, so
        // translucent tints survive.
        w->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3;"
                                        " border-radius: 12px; }")
                             .arg(w->objectName(), fill.q().name(QColor::HexArgb),
                                  border.q().name(QColor::HexArgb)));
    };
    box(m_warningBox, c.error.subtle, c.error.border);
    box(m_willBox, c.surfaceRaised, c.border);
    for (auto *cross : findChildren<ZelIcon *>(QStringLiteral("accountDeleteCross")))
        cross->setColor(c.textDanger);
}

// Sends the confirmation and, once it is accepted, signs out and moves to the result page.
// confirmFinished tells the outcome: false when the request fails, true at the very end.
QCoro::Task<> SettingsAccountDeleteConfirmScreen::confirm()
{
    // The page may be destroyed during any await below, so each later use of it goes through this
    // pointer. m_token is read before the first await, while the page still exists.
    QPointer<SettingsAccountDeleteConfirmScreen> self(this);
    try {
        auto call = LoaderService::show(zelApi().auth.accountDeleteConfirm(m_token));
        co_await std::move(call);
    } catch (...) {
        // The screen stays; the failure ends as the tap handler's uncaught error.
        if (self)
            Q_EMIT self->confirmFinished(false);
        throw;
    }
    // Signed out here only: the server has accepted the deletion.
    auto out = zelNotifier().logoutLocal();
    co_await std::move(out);
    // Keeps the loader up for a moment before the result page appears. The delay runs on the
    // loader's own clock, so replacing that clock also controls this wait.
    auto hold = LoaderService::show(clockDelay(LoaderService::clock(), 1000));
    co_await std::move(hold);
    Routes::settingsAccountDeleteResult.push();
    // Checked again, because the sign-out or the navigation may have removed this page.
    if (self)
        Q_EMIT self->confirmFinished(true);
}

// Builds the closing page: badge, heading, three lines of explanation and a button. It takes no
// data and makes no request, since the deletion has been accepted before it is pushed.
SettingsAccountDeleteResultScreen::SettingsAccountDeleteResultScreen(QWidget *parent)
    : ZelWidget(parent)
    , m_done(new QPushButton)
    , m_badge(new SuccessBadge)
    , m_heading(nullptr)
{
    setObjectName(QStringLiteral("SettingsAccountDeleteResultScreen"));
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 32, 24, 24);
    column->setSpacing(12);
    m_badge->setObjectName(QStringLiteral("accountDeleteBadge"));
    m_badge->setFixedSize(72, 72);
    // The layout centres the 36-pixel icon in the 72-pixel badge, leaving 18 pixels on each side;
    // the circle is painted by the badge beneath it.
    auto *badgeLayout = new QVBoxLayout(m_badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new ZelIcon(zelIconPath("interface__check_circle_1.svg"), 36), 0,
                           Qt::AlignCenter);
    column->addWidget(m_badge, 0, Qt::AlignHCenter);
    m_heading = zelMakeLabel(l10n.accountDeleteRequested());
    m_heading->setProperty("zelHeading", true);
    m_heading->setAlignment(Qt::AlignHCenter);
    m_heading->setWordWrap(true);
    column->addWidget(m_heading);
    for (const QString &text : {l10n.accountDeleteSubmitted(), l10n.accountDeleteBlocked(),
                                l10n.accountDeleteTakesDays()}) {
        auto *label = zelMakeLabel(text);
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        m_texts << label;
        column->addWidget(label);
    }
    column->addStretch(1);
    m_done->setObjectName(QStringLiteral("accountDeleteDone"));
    m_done->setText(l10n.commonDone());
    m_done->setProperty("zelFilled", true);
    m_done->setMinimumHeight(48);
    // Goes to the same place as the leading action below, so neither way out returns to the
    // confirm page with its used token.
    connect(m_done, &QPushButton::clicked, this,
            [] { ZelRouter::instance().push(QStringLiteral("/")); });
    column->addWidget(m_done);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ZelPage::Options options;
    options.title = l10n.accountDeleteResultTitle();
    options.maxWidth = 640;
    // The session is gone: back leads to the start, never to the account.
    options.leadingAction = [] { ZelRouter::instance().push(QStringLiteral("/")); };
    layout->addWidget(new ZelPage(scrolling(content), options));
}

void SettingsAccountDeleteResultScreen::applyTheme()
{
    const ZelTextTheme &t = zelText();
    const ZelColors &c = zel();
    zelStyleLabel(m_heading, t.headlineSmall.withWeight(600), c.textStrong);
    for (QLabel *label : std::as_const(m_texts))
        zelStyleLabel(label, t.bodyMedium, c.textSecondary);
    // The badge holds a single ZelIcon, so a search by type is enough and no pointer to it is
    // kept.
    if (auto *icon = m_badge->findChild<ZelIcon *>())
        icon->setColor(c.success.solid);
    // The badge takes its circle colour while painting, so setting the label and icon colours
    // alone does not renew it; the repaint does.
    update();
}

} // namespace zel
