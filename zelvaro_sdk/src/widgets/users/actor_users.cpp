/*
 * Shows who has access to an actor and lets those with the right change it. An ActorListener in
 * the scroll area calls build(), which makes all rows anew from the actor's access list and the
 * loaded presets. Edits from a row or the add button meet in applyChanges(), which sends them to
 * the server and writes the answer into the actor; no row is changed by hand. Network calls run as
 * detached coroutines that can outlive the widget, so callbacks hold it through a QPointer and
 * test it before use.
 */
#include "widgets/users/actor_users.h"

#include "kit_divider.h"

#include "actor_listener.h"
#include "api/rpc/zel_api.h"
#include "app_localizations.h"
#include "kit_badge.h"
#include "providers/zel.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "utils/string_extensions.h"
#include "widgets/access/users_popups.h"
#include "widgets/users/access_texts.h"
#include "widgets/users/people_icon.h"
#include "zel_avatar.h"
#include "zel_bidi.h"
#include "zel_floating_button.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_modal_sheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace zel {

namespace {

// Empty when nobody is signed in, so that callers don't compare against a made-up id.
std::optional<qint64> signedInId()
{
    const std::optional<ZelUser> me = zelNotifier().state().user;
    return me ? std::optional<qint64>(me->id) : std::nullopt;
}

QLabel *heading(const QString &text, QWidget *context)
{
    QLabel *label = zelMakeLabel(text);
    label->setFont(ZelThemeContext::zelText(context).titleSmall.font());
    return label;
}

// One member's row; a tap opens the rights dialog when the row may be edited.
class AccessRow : public ZelWidget
{
public:
    using ZelWidget::setTapAction;
};

QWidget *divider()
{
    return new KitDivider;
}

} // namespace

ActorUsers::ActorUsers(std::shared_ptr<ZelActor> actor, QWidget *parent)
    : ZelWidget(parent)
    , m_actor(std::move(actor))
{
    setObjectName(QStringLiteral("ActorUsers"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    QPointer<ActorUsers> self(this);
    // The listener may ask for content when this widget is already gone; it then gets an empty
    // widget, since it expects one in any case.
    m_listener = new ActorListener(
        m_actor, [self](QWidget *) -> QWidget * { return self ? self->build() : new QWidget; });
    m_scroll->setWidget(m_listener);
    // QScrollArea::setWidget() switches the background fill on, so it must be switched off after
    // that call, not before.
    m_listener->setAutoFillBackground(false); // the page shows through
    outer->addWidget(m_scroll);
    updateAddButton();
}

// Creates or removes the button only when its presence disagrees with canManage(), so calling it
// on each rebuild costs little and never makes a second button.
void ActorUsers::updateAddButton()
{
    // Rights change while the tab is open (granted or withdrawn elsewhere):
    // the button comes and goes with them.
    if (canManage() == bool(m_add))
        return;
    if (m_add) {
        // Deletion waits for the event loop, so the button is hidden first to vanish at once.
        m_add->hide();
        m_add->deleteLater();
        m_add = nullptr;
        return;
    }
    QPointer<ActorUsers> self(this);
    m_add = new ZelFloatingButton(
        [self] {
            if (self)
                self->openAdd();
        },
        zelIconPath("custom_icons__profile_plus.svg"), ZelL10nContext::l10n(this).infoAddUsers(),
        this);
    m_add->setObjectName(QStringLiteral("actorUsersAdd"));
    placeAddButton();
    // A child added to a widget already on screen stays hidden until it is shown explicitly; one
    // added earlier appears together with its parent.
    if (isVisible())
        m_add->show();
}

ActorUsers::~ActorUsers() = default;

void ActorUsers::showEvent(QShowEvent *event)
{
    ZelWidget::showEvent(event);
    // The flag is set before the request, so presets are asked for once, on the first show, and a
    // failed request isn't repeated on later ones.
    if (!m_presetsRequested) {
        m_presetsRequested = true;
        loadPresets();
    }
    placeAddButton();
}

void ActorUsers::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    placeAddButton();
}

// Puts the button near the bottom trailing corner. QRect::right() is the width minus one, so for
// an area 400 px wide and a button of 56 px the left edge is 399 - 16 - 56 = 327; in a
// right-to-left layout visualRect() mirrors that to 17.
void ActorUsers::placeAddButton()
{
    if (!m_add)
        return;
    const QSize size = m_add->sizeHint();
    const QRect area(QPoint(0, 0), this->size());
    const QRect logical(area.right() - 16 - size.width(), area.bottom() - 16 - size.height(),
                        size.width(), size.height());
    m_add->setGeometry(QStyle::visualRect(layoutDirection(), area, logical));
    // The scroll area is a sibling, so the button has to be raised to stay above it.
    m_add->raise();
}

// Decides whether the add button exists: it takes the modify right or ownership, and a p2p chat
// never has one.
bool ActorUsers::canManage() const
{
    return m_actor && !m_actor->isP2pChat() && (m_actor->privs.modify || m_actor->isOwner());
}

// Even someone who may modify the actor can't edit the owner's row or their own, so nobody changes
// their own rights from this list.
bool ActorUsers::canEditRow(const AccessUser &entry) const
{
    if (!m_actor || !(m_actor->privs.modify || m_actor->isOwner()))
        return false;
    if (entry.userId == m_actor->user.id)
        return false;
    const std::optional<qint64> me = signedInId();
    return !(me && entry.userId == *me);
}

// Fetches the preset access of the actor's form and, if there is any, rebuilds the list with a
// second section for it.
void ActorUsers::loadPresets()
{
    // An actor that names no workspace (a route opened without one) has no form to ask about.
    if (!m_actor || m_actor->accId.isEmpty())
        return;
    QPointer<ActorUsers> self(this);
    // The lambda captures nothing and takes its data as parameters. Parameters are copied into the
    // coroutine's frame, while captures would die with the lambda object when this function
    // returns, with the call still pending.
    auto run = [](QPointer<ActorUsers> self, QString accId, qint64 formId) -> QCoro::Task<> {
        auto call = zelApi().accessRule.templateActorsList(accId, formId);
        RpcAccessRuleList answer;
        try {
            answer = co_await std::move(call);
        } catch (const ApiFailure &e) {
            // Presets are a shortcut: without them the list is complete and still editable.
            slog().warning(QStringLiteral("access presets unavailable: ") +
                           QString::fromUtf8(e.what()));
        }
        // The widget may have been destroyed during the await. A failed call also leaves here, as
        // its answer is still empty.
        if (!self || answer.users.isEmpty())
            co_return;
        self->m_presets = answer.users;
        // A new listener builds the access part again, now with the presets.
        if (QWidget *old = self->m_scroll->takeWidget())
            old->deleteLater();
        self->m_listener = new ActorListener(self->m_actor, [self](QWidget *) -> QWidget * {
            return self ? self->build() : new QWidget;
        });
        // From here on the lookups such as rowFor() search the new listener's content, so
        // m_listener and the scroll area's widget must be replaced together.
        self->m_scroll->setWidget(self->m_listener);
        self->m_listener->setAutoFillBackground(false);
        self->placeAddButton();
    };
    detached(run(self, m_actor->accId, m_actor->formId), QStringLiteral("actor_users_presets"));
}

QStringList ActorUsers::names() const
{
    QStringList out;
    if (m_actor) {
        for (const AccessUser &user : m_actor->access)
            out << user.name;
    }
    return out;
}

// Finds a row by the object name memberRow() gave it. Preset rows have another prefix and are not
// found here. The pointer lasts only until the next rebuild.
QWidget *ActorUsers::rowFor(qint64 userId) const
{
    if (!m_listener || !m_listener->content())
        return nullptr;
    return m_listener->content()->findChild<QWidget *>(QStringLiteral("accessRow-%1").arg(userId));
}

QLabel *ActorUsers::summaryLabel() const
{
    if (!m_listener || !m_listener->content())
        return nullptr;
    return m_listener->content()->findChild<QLabel *>(QStringLiteral("accessSummary"));
}

// Null until presets have arrived, since build() adds the heading only for a non-empty preset
// list.
QWidget *ActorUsers::presetsHeading() const
{
    if (!m_listener || !m_listener->content())
        return nullptr;
    return m_listener->content()->findChild<QWidget *>(QStringLiteral("accessPresetsHeading"));
}

// Returns a new widget tree without a parent for the listener to take over. A missing actor gives
// an empty list with its summary.
QWidget *ActorUsers::build()
{
    // Built again on every notification of the actor, so also after a change of rights.
    updateAddButton();
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, kBottomRoom);
    column->setSpacing(8);
    column->addWidget(heading(t.infoWhoHasAccess(), this));
    // The copy keeps the loop on one list even if the actor's own list is replaced meanwhile.
    const QList<AccessUser> access = m_actor ? m_actor->access : QList<AccessUser>();
    for (int i = 0; i < access.size(); ++i) {
        // Dividers stand only between rows: three members get two.
        if (i > 0)
            column->addWidget(divider());
        column->addWidget(memberRow(access.at(i), false));
    }
    QLabel *summary = zelMakeLabel(zelLocaleDigits(sharedSummary(access, t)));
    summary->setObjectName(QStringLiteral("accessSummary"));
    QPalette muted = summary->palette();
    muted.setColor(QPalette::WindowText, ZelThemeContext::zel(this).textSecondary);
    summary->setPalette(muted);
    column->addWidget(summary);
    if (!m_presets.isEmpty()) {
        QLabel *presets = heading(t.infoPresetAccess(), this);
        presets->setObjectName(QStringLiteral("accessPresetsHeading"));
        column->addWidget(presets);
        for (int i = 0; i < m_presets.size(); ++i) {
            if (i > 0)
                column->addWidget(divider());
            column->addWidget(memberRow(m_presets.at(i), true));
        }
    }
    column->addStretch();
    return body;
}

// Builds the row of a member or, with readOnly, of a preset. The object name tells the two apart,
// so a user found in both lists keeps two distinct rows.
QWidget *ActorUsers::memberRow(const AccessUser &entry, bool readOnly)
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    auto *row = new AccessRow;
    row->setObjectName(readOnly ? QStringLiteral("presetRow-%1").arg(entry.userId)
                                : QStringLiteral("accessRow-%1").arg(entry.userId));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(12);
    line->addWidget(new ZelAvatar(entry.saId, 36));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    QLabel *name = zelMakeLabel(truncate(entry.name, kNameLength));
    name->setObjectName(QStringLiteral("accessName"));
    // A name is foreign text, so any markup in it is shown literally.
    name->setTextFormat(Qt::PlainText);
    titleLine->addWidget(name);
    if (!entry.userType.isEmpty()) {
        // A type other than group or user is shown as the server sent it, and an empty one gets no
        // badge.
        const QString type = entry.userType == QLatin1String("group")  ? t.infoTypeGroup()
                             : entry.userType == QLatin1String("user") ? t.infoTypeUser()
                                                                       : entry.userType;
        auto *badge = new KitBadge(type, KitTone::neutral);
        badge->setObjectName(QStringLiteral("accessType"));
        titleLine->addWidget(badge);
    }
    titleLine->addStretch();
    texts->addLayout(titleLine);
    auto *subtitleLine = new QHBoxLayout;
    const bool owner = m_actor && entry.userId == m_actor->user.id;
    // Ownership goes before the rights: an owner who may also sign is labelled as the owner, not
    // as Signer.
    QLabel *role = zelMakeLabel(owner ? t.infoOwner() : accessRoleLabel(entry.privs, t));
    role->setObjectName(QStringLiteral("accessRole"));
    subtitleLine->addWidget(role);
    const std::optional<ReactionsStats> acts =
        m_actor ? m_actor->getUserReactions(entry.userId) : std::nullopt;
    if (acts && acts->view) {
        auto *eye = new QLabel;
        eye->setObjectName(QStringLiteral("accessViewed"));
        eye->setPixmap(
            peopleIcon(zelIconPath("general__eye.svg"), 14, zel().textSecondary).pixmap(14, 14));
        eye->setAccessibleName(t.infoViewed());
        subtitleLine->addWidget(eye);
    }
    subtitleLine->addStretch();
    texts->addLayout(subtitleLine);
    line->addLayout(texts, 1);
    // A name reads in its own script, beside the avatar in either direction.
    zelFollowText(name);
    // The badges are tested independently, so a member who signed and is done gets both. Waiting
    // can't appear beside signed or rejected, because isAccessWaiting() rules those out.
    auto addBadge = [line](const QString &text, KitTone tone, const char *name) {
        auto *badge = new KitBadge(text, tone);
        badge->setObjectName(QString::fromLatin1(name));
        line->addWidget(badge);
    };
    if (acts && acts->sign)
        addBadge(t.infoBadgeSigned(), KitTone::success, "badgeSigned");
    if (acts && acts->done)
        addBadge(t.infoBadgeDone(), KitTone::success, "badgeDone");
    if (acts && acts->reject)
        addBadge(t.infoBadgeRejected(), KitTone::error, "badgeRejected");
    if (m_actor && isAccessWaiting(*m_actor, entry))
        addBadge(t.infoBadgeWaiting(), KitTone::neutral, "badgeWaiting");
    if (!readOnly && canEditRow(entry)) {
        QPointer<ActorUsers> self(this);
        // The tap comes long after this call, when the entry behind the reference may be gone, so
        // the action keeps its own copy.
        const AccessUser member = entry;
        row->setTapAction([self, member] {
            if (!self)
                return;
            const ZelUser user = member.toUser();
            // The dialog starts from the member's rights as they were when the row was built, and
            // its result goes out as a list of one.
            showSingleUserAccessPopup(
                self,
                [self, user](AccessUserPrivs privs) {
                    if (self)
                        self->applyChanges({AccessUserWithPrivs{user, privs}});
                },
                member.privs, user);
        });
    }
    return row;
}

void ActorUsers::openAdd()
{
    if (!m_actor)
        return;
    // People who already have access are passed as excluded; their rights are changed through
    // their rows.
    QSet<qint64> excluded;
    for (const AccessUser &entry : std::as_const(m_actor->access))
        excluded.insert(entry.userId);
    QPointer<ActorUsers> self(this);
    // The callback needs the sheet, which exists only once the call has returned. Both share this
    // holder, filled by the assignment below, and the QPointer inside turns null if the sheet is
    // destroyed first.
    auto sheet = std::make_shared<QPointer<ZelModalSheet>>();
    *sheet = showMultiUsersAccessPopup(
        this, excluded,
        [self, sheet](QList<ZelUser> users, AccessUserPrivs privs) {
            // The sheet is dismissed before the test of self, so it closes even if this widget is
            // already gone.
            if (*sheet)
                (*sheet)->dismiss();
            if (!self)
                return;
            QList<AccessUserWithPrivs> picked;
            for (const ZelUser &user : users)
                picked.append({user, privs});
            self->applyChanges(picked);
        },
        m_actor->accId, m_loader);
}

// Turns the edits into shares, sends them in one call and takes over the list the server answers
// with. Without an actor or any users it does nothing.
void ActorUsers::applyChanges(QList<AccessUserWithPrivs> users)
{
    if (!m_actor || users.isEmpty())
        return;
    QList<AccessShare> shares;
    for (const AccessUserWithPrivs &entry : users) {
        // Rights equal to a default-made set mean that access is withdrawn and are sent as
        // "delete". Any other set is sent as "create", also for a member already in the list.
        const bool none = entry.privs == AccessUserPrivs{};
        shares.append({none ? QStringLiteral("delete") : QStringLiteral("create"), entry.user.id,
                       entry.privs});
    }
    QPointer<ActorUsers> self(this);
    // The coroutine holds the actor by shared pointer, so a successful answer still reaches it
    // when this widget was closed during the call.
    auto run = [](QPointer<ActorUsers> self, std::shared_ptr<ZelActor> actor,
                  QList<AccessShare> shares) -> QCoro::Task<> {
        auto call = zelApi().accessRule.actorShare(actor->accId, actor->id, shares);
        RpcAccessRuleList answer;
        try {
            answer = co_await std::move(call);
        } catch (const ApiFailure &e) {
            // Refused or unreachable: the list stays what the server last
            // gave, and the user learns that the change did not happen.
            slog().warning(QStringLiteral("access change failed: ") + QString::fromUtf8(e.what()));
            if (self)
                AppToast::toast(self, ZelL10nContext::l10n(self).commonSomethingWentWrong());
            co_return;
        }
        ZelActor::Changes changes;
        // The server's list replaces the local one as a whole, so changes made elsewhere in the
        // meantime come in as well.
        changes.access = answer.users;
        actor->update(changes);
        // The actor is updated in any case; only the message needs the widget to be alive.
        if (self)
            AppToast::toast(self, ZelL10nContext::l10n(self).infoAccessUpdated());
    };
    detached(run(self, m_actor, std::move(shares)), QStringLiteral("actor_users_share"));
}

} // namespace zel
