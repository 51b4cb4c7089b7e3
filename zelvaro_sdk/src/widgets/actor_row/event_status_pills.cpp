#include "event_status_pills.h"

#include "app_localizations.h"
#include "models/zel_actor.h"
#include "zel_bidi.h"
#include "zel_flow_layout.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_translated.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zel {

QList<EventPill> EventStatusPills::pills(const ZelActor &actor, qint64 userId,
                                         const AppLocalizations &t)
{
    const ReactionsStats mine = actor.getUserReactions(userId).value_or(ReactionsStats{});
    QList<EventPill> out;
    const QString sign = actor.countSignString();
    if (!sign.isEmpty()) {
        KitEsignState state = KitEsignState::waiting;
        if (mine.sign)
            state = KitEsignState::signed_;
        else if (actor.availableActions(userId).sign)
            state = KitEsignState::action;
        out.append({EventPill::Kind::sign, zelIconPath("files__digital_signature.svg"),
                    t.eventSignedCount(zelLocaleDigits(sign)), state});
    }
    const QString done = actor.countDoneString();
    if (!done.isEmpty()) {
        out.append({EventPill::Kind::done, zelIconPath("interface__check_circle_1.svg"),
                    t.eventDoneCount(zelLocaleDigits(done)),
                    mine.done ? KitEsignState::done : KitEsignState::waiting});
    }
    const QString reject = actor.countRejectString();
    if (!reject.isEmpty()) {
        out.append({EventPill::Kind::reject, zelIconPath("interface__close.svg"),
                    t.eventRejectedCount(zelLocaleDigits(reject)), KitEsignState::rejected});
    }
    return out;
}

bool EventStatusPills::waitingForOthers(const ZelActor &actor, qint64 userId)
{
    if (!actor.privs.sign || actor.freeze)
        return false;
    const ReactionsStats mine = actor.getUserReactions(userId).value_or(ReactionsStats{});
    if (mine.sign || mine.reject)
        return false;
    return !actor.availableActions(userId).sign;
}

EventStatusPills::EventStatusPills(std::shared_ptr<ZelActor> actor, qint64 userId,
                                   std::function<void()> onTap, QWidget *parent)
    : ZelWidget(parent)
    , m_actor(actor)
    , m_userId(userId)
{
    setObjectName(QStringLiteral("eventStatusPills"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    const QList<EventPill> list = pills(*actor, userId, t);
    if (!list.isEmpty()) {
        auto *row = new QWidget;
        auto *flow = new ZelFlowLayout(row, 8, 8);
        for (const EventPill &pill : list) {
            auto *chip = new KitEsignChip(pill.state, pill.icon, pill.text, onTap);
            flow->addWidget(chip);
            m_chips.append(chip);
        }
        column->addWidget(row);
    }
    if (waitingForOthers(*actor, userId)) {
        m_wait = zelMakeLabel(t.eventWaitPriorSigners());
        m_wait->setObjectName(QStringLiteral("eventWaitPriorSigners"));
        ZelL10nContext::translated(m_wait, [wait = m_wait](const AppLocalizations &l10n) {
            wait->setText(l10n.eventWaitPriorSigners());
        });
        m_wait->setWordWrap(true);
        column->addWidget(m_wait);
    }
    if (list.isEmpty() && !m_wait)
        hide();
}

void EventStatusPills::retranslate()
{
    if (!m_actor || m_chips.isEmpty())
        return;
    const QList<EventPill> list = pills(*m_actor, m_userId, ZelL10nContext::l10n(this));
    for (qsizetype i = 0; i < list.size() && i < m_chips.size(); ++i)
        m_chips[i]->setLabel(list[i].text);
}

void EventStatusPills::applyTheme()
{
    if (m_wait)
        zelStyleLabel(m_wait, zelText().bodySmall, zel().textSecondary);
}

} // namespace zel
