/*
 * Shows the count of one reaction on a pill that is rebuilt, not updated in place, when its look
 * changes. refresh() gets the count, icon, tone and fill from lookFor(), compares them with
 * m_look, and on a difference stores the new look, replaces the pill and calls announce(). The
 * constructor, the actor's listener and retranslate() all go through refresh(), so m_look and
 * m_pill stay in step.
 */
#include "zel_reaction_button.h"

#include "app_localizations.h"
#include "kit_pill.h"
#include "models/zel_actor.h"
#include "zel_bidi.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QHBoxLayout>
#include <QPointer>

namespace zel {

ZelReactionButton::ZelReactionButton(std::shared_ptr<ZelActor> actor, ReactionType type,
                                     QWidget *parent)
    : ZelWidget(parent)
    , m_actor(std::move(actor))
    , m_type(type)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (m_actor) {
        QPointer<ZelReactionButton> self(this);
        // The callback holds a QPointer, which turns null once the widget is destroyed, so a late
        // call does nothing.
        m_listener = m_actor->addListener([self] {
            if (self)
                self->refresh(false);
        });
    }
    // Forced because m_look is still a default Look: with a null actor the new look equals it, and
    // an unforced call would return without making a pill.
    refresh(true);
}

ZelReactionButton::~ZelReactionButton()
{
    if (m_actor)
        m_actor->removeListener(m_listener);
}

ZelReactionButton::Look ZelReactionButton::lookFor(const ZelActor &actor, ReactionType type)
{
    const ReactionsStats mine = actor.getMyReactions().value_or(ReactionsStats{});
    Look look;
    switch (type) {
    case ReactionType::sign:
        look.count = zelLocaleDigits(actor.countSignString());
        look.iconPath = zelIconPath("files__digital_signature.svg");
        // With the privilege but no signature yet, the pill is primary and solid; once signed it
        // stays primary but loses the fill; with neither it is neutral. The done case works the
        // same way with success.
        look.tone = mine.sign || actor.privs.sign ? KitTone::primary : KitTone::neutral;
        look.solid = !mine.sign && actor.privs.sign;
        break;
    case ReactionType::done:
        look.count = zelLocaleDigits(actor.countDoneString());
        look.iconPath = zelIconPath("interface__check_circle_1.svg");
        look.tone = mine.done || actor.privs.execute ? KitTone::success : KitTone::neutral;
        look.solid = !mine.done && actor.privs.execute;
        break;
    case ReactionType::reject:
        look.count = zelLocaleDigits(actor.countRejectString());
        look.iconPath = zelIconPath("interface__close_circle_1.svg");
        look.tone = KitTone::error;
        look.solid = mine.reject;
        break;
    default:
        look.iconPath = zelIconPath("interface__check.svg");
        break;
    }
    return look;
}

void ZelReactionButton::refresh(bool force)
{
    const Look next = m_actor ? lookFor(*m_actor, m_type) : Look{};
    if (!force && next == m_look)
        return;
    m_look = next;
    // Deleting the old pill also takes it out of the layout; on the first call the pointer is null
    // and delete does nothing.
    delete m_pill;
    m_pill = new KitPill(m_look.iconPath, m_look.count, m_look.tone, m_look.solid, true);
    // The pill's parts are not announced on their own: this view speaks for them.
    m_pill->setAccessibleName(QString());
    m_pill->setFocusPolicy(Qt::NoFocus);
    layout()->addWidget(m_pill);
    announce();
}

void ZelReactionButton::retranslate()
{
    // The count is written in the language's digits: a new language makes a
    // new pill at once, not at the actor's next change.
    refresh(false);
    // refresh() returns early when the digits are the same in both languages, but the reaction's
    // name may still differ, so the label is set again here.
    announce();
}

void ZelReactionButton::announce()
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    QString label;
    switch (m_type) {
    case ReactionType::sign:
        label = l10n.shellReactionSignatures();
        break;
    case ReactionType::done:
        label = l10n.shellReactionDone();
        break;
    case ReactionType::reject:
        label = l10n.shellReactionRejected();
        break;
    default:
        break;
    }
    setAccessibleName(label + QLatin1Char(' ') + m_look.count);
}

} // namespace zel
