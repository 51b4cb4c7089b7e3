/*
 * Shows a list of invites as rows with a role, a date and two answer buttons. The list is held by
 * shared pointer, so a change made here is seen by its other holders. An answer runs from a button
 * through settle to the server; once that succeeds, the invite leaves the list and rebuild creates
 * the rows anew. A language change takes the same rebuild path.
 */
#include "widgets/access/invites_widget.h"
#include "zel_bidi.h"

#include "api/rpc/zel_api.h"
#include "app_localizations.h"
#include "kit_pill.h"
#include "utils/detached.h"
#include "utils/string_extensions.h"
#include "utils/zel_date_formats.h"
#include "widgets/ui/loader_service.h"
#include "widgets/users/people_icon.h"
#include "zel_avatar.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_theme_context.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zel {

// A null list is replaced by an empty one, so rebuild and settle can dereference m_invites without
// a check.
InvitesWidget::InvitesWidget(QString accId, SharedInvites invites, QWidget *parent)
    : ZelWidget(parent)
    , m_accId(std::move(accId))
    , m_invites(invites ? std::move(invites) : std::make_shared<QList<ZelInvite>>())
{
    setObjectName(QStringLiteral("InvitesWidget"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll);
    rebuild();
}

int InvitesWidget::rowCount() const
{
    return int(m_rows.size());
}

QWidget *InvitesWidget::row(int index) const
{
    // QList::value gives null for an index out of range, and the two button getters below pass
    // that null on.
    return m_rows.value(index);
}

QPushButton *InvitesWidget::acceptButton(int index) const
{
    QWidget *r = row(index);
    // The button names are the same in each row, so the search has to start at the row, not at the
    // widget.
    return r ? r->findChild<QPushButton *>(QStringLiteral("inviteAccept")) : nullptr;
}

QPushButton *InvitesWidget::rejectButton(int index) const
{
    QWidget *r = row(index);
    return r ? r->findChild<QPushButton *>(QStringLiteral("inviteReject")) : nullptr;
}

QString InvitesWidget::roleText(const ZelInvite &invite, QWidget *context)
{
    const AppLocalizations &t = ZelL10nContext::l10n(context);
    return invite.modify ? t.eventRoleEditor() : t.eventRoleViewer();
}

void InvitesWidget::retranslate()
{
    rebuild();
}

void InvitesWidget::rebuild()
{
    // These pointers belong to the old body, which the scroll area deletes when setWidget installs
    // the new one.
    m_rows.clear();
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    const ZelColors &c = ZelThemeContext::zel(this);
    const ZelTextTheme &text = ZelThemeContext::zelText(this);
    auto *body = new QWidget;
    auto *list = new QVBoxLayout(body);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (const ZelInvite &invite : std::as_const(*m_invites)) {
        auto *item = new QFrame;
        item->setObjectName(QStringLiteral("invite-%1").arg(invite.id));
        item->setFrameShape(QFrame::NoFrame);
        // The selector names this one frame, for example QFrame#invite-42 for id 42. Without it
        // the border would also reach the labels inside, since QLabel is a QFrame.
        item->setStyleSheet(QStringLiteral("QFrame#%1 { border-bottom: 1px solid %2; }")
                                .arg(item->objectName(), c.border.q().name(QColor::HexArgb)));
        auto *row = new QHBoxLayout(item);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(12);
        row->addWidget(new ZelAvatar(invite.saId, 40), 0, Qt::AlignTop);
        auto *column = new QVBoxLayout;
        column->setSpacing(4);
        QLabel *name = zelMakeLabel(truncate(invite.userName, kNameLength));
        name->setObjectName(QStringLiteral("inviteName"));
        name->setTextFormat(Qt::PlainText);
        QFont nameFont = text.bodyLarge.font();
        nameFont.setWeight(QFont::Medium);
        name->setFont(nameFont);
        column->addWidget(name);
        zelFollowText(name);
        auto *meta = new QHBoxLayout;
        meta->setSpacing(8);
        // Icon, text and tone follow the same modify flag that roleText reads, so they agree with
        // each other.
        auto *pill = new KitPill(invite.modify ? zelIconPath("general__edit.svg")
                                               : zelIconPath("general__eye.svg"),
                                 roleText(invite, this),
                                 invite.modify ? KitTone::primary : KitTone::neutral, false, true);
        pill->setObjectName(QStringLiteral("inviteRole"));
        meta->addWidget(pill);
        // updatedAt counts seconds, not milliseconds, and is shown in local time. The rows share
        // one cached format.
        QLabel *date = zelMakeLabel(ZelDateFormats::of(QStringLiteral("MMM dd, yyyy; HH:mm"))
                                        .format(QDateTime::fromSecsSinceEpoch(invite.updatedAt)));
        date->setFont(text.bodySmall.font());
        date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QPalette muted = date->palette();
        muted.setColor(QPalette::WindowText, c.textSecondary);
        date->setPalette(muted);
        meta->addWidget(date, 1);
        zelFollowText(date, TextEdge::trailing);
        column->addLayout(meta);
        column->addSpacing(8);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        auto *reject = new QPushButton(
            peopleIcon(zelIconPath("interface__close_circle_1.svg"), 18, c.error.accent),
            t.eventRequestReject());
        reject->setObjectName(QStringLiteral("inviteReject"));
        QPalette rejectPalette = reject->palette();
        rejectPalette.setColor(QPalette::ButtonText, c.error.accent);
        reject->setPalette(rejectPalette);
        auto *accept = new QPushButton(
            peopleIcon(zelIconPath("interface__check_circle_1.svg"), 18, c.success.onFill),
            t.eventRequestAccept());
        accept->setObjectName(QStringLiteral("inviteAccept"));
        QPalette acceptPalette = accept->palette();
        acceptPalette.setColor(QPalette::Button, c.success.fill);
        acceptPalette.setColor(QPalette::ButtonText, c.success.onFill);
        accept->setPalette(acceptPalette);
        // The buttons keep the id and not the invite, which is a reference into a list that can
        // change before the click.
        const qint64 id = invite.id;
        connect(reject, &QPushButton::clicked, this, [this, id] { settle(id, false); });
        connect(accept, &QPushButton::clicked, this, [this, id] { settle(id, true); });
        buttons->addWidget(reject, 1);
        buttons->addWidget(accept, 1);
        column->addLayout(buttons);
        row->addLayout(column, 1);
        list->addWidget(item);
        m_rows << item;
    }
    // Takes up the spare height, so a few rows stay together at the top.
    list->addStretch();
    m_scroll->setWidget(body);
    // Has to follow setWidget, which switches the background fill of its widget on.
    body->setAutoFillBackground(false);
}

void InvitesWidget::settle(qint64 inviteId, bool accept)
{
    // The widget may be closed while the request runs. The weak pointer detects that, and the
    // shared list is still updated for its other holders.
    QPointer<InvitesWidget> self(this);
    SharedInvites invites = m_invites;
    const QString accId = m_accId;
    // Takes its data as parameters instead of captures: a coroutine keeps its parameters in its
    // own frame, while captures would die with this lambda when settle returns.
    auto run = [](QPointer<InvitesWidget> self, SharedInvites invites, QString accId,
                  qint64 inviteId, bool accept) -> QCoro::Task<> {
        RpcAccessRule &rpc = zelApi().accessRule;
        auto call = accept ? rpc.actorRequestConfirm(accId, inviteId)
                           : rpc.actorRequestCancel(accId, inviteId);
        auto shown = LoaderService::show(std::move(call));
        co_await std::move(shown);
        // If the awaited call throws, this line is not reached and the invite stays listed.
        // Removal goes by id because the list may have changed during the wait; with no match,
        // nothing is removed.
        invites->removeIf([inviteId](const ZelInvite &i) { return i.id == inviteId; });
        if (self)
            self->rebuild();
    };
    detached(run(self, invites, accId, inviteId, accept),
             accept ? QStringLiteral("invite_accept") : QStringLiteral("invite_reject"));
}

} // namespace zel
