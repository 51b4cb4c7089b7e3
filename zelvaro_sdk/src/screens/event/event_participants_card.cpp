/*
 * Builds the tappable card that sums up who takes part in an actor, from its access list and its
 * reaction statistics. The constructor reads both once, lays out overlapping avatars, a summary
 * line and an arrow in one row, and hands the tap to the given callback. The card keeps no
 * reference to the actor and does not listen to it, so its owner has to create a new card when the
 * actor changes. With an empty access list the constructor stops early and the card stays hidden.
 */
#include "screens/event/event_participants_card.h"
#include "zel_bidi.h"

#include "app_localizations.h"
#include "kit_section.h"
#include "models/zel_actor.h"
#include "zel_avatar.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_translated.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace zel {

namespace {
// A row whose tap anywhere runs an action.
class TapRow : public ZelWidget
{
public:
    explicit TapRow(std::function<void()> action) { setTapAction(std::move(action)); }
};

// A 28 px avatar in a 32 px circle of the card's colour: where the avatars
// overlap, the ring cuts each one out of the one before it.
class RingedAvatar : public ZelWidget
{
public:
    RingedAvatar(qint64 saId, QWidget *parent)
        : ZelWidget(parent)
    {
        setObjectName(QStringLiteral("eventParticipantAvatar"));
        setFixedSize(32, 32);
        auto *avatar = new ZelAvatar(saId, 28, this);
        // The offset leaves an even rim around the avatar: 2 + 28 + 2 = 32 px.
        avatar->setGeometry(2, 2, 28, 28);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(zel().surfaceRaised));
        p.drawEllipse(QRectF(rect()));
    }
};
} // namespace

QString EventParticipantsCard::summary(const ZelActor &actor, const AppLocalizations &t)
{
    // Signers are the access entries with the sign right; signatures are counted in the reaction
    // statistics, a separate list. With 5 entries, 3 signers and 1 signature the English text is
    // "5 people · 2 waiting to sign".
    int signers = 0;
    for (const AccessUser &entry : actor.access) {
        if (entry.privs.sign)
            ++signers;
    }
    int signedCount = 0;
    for (const ReactionsStats &stats : actor.reactionsStats) {
        if (stats.sign)
            ++signedCount;
    }
    QString out = t.eventPeopleCount(int(actor.access.size()));
    const int waiting = signers - signedCount;
    // A difference of zero or less adds nothing, so the text ends after the head count.
    if (waiting >= 1)
        out += QStringLiteral(" · ") + t.eventWaitingToSign(waiting);
    return out;
}

EventParticipantsCard::EventParticipantsCard(std::shared_ptr<ZelActor> actor,
                                             std::function<void()> onTap, QWidget *parent)
    : ZelWidget(parent)
{
    setObjectName(QStringLiteral("eventParticipants"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // An explicit hide() keeps the card hidden when its parent is shown later. Returning here
    // leaves m_summary null and m_avatars at 0, which applyTheme() has to allow for.
    if (actor->access.isEmpty()) {
        hide();
        return;
    }
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    auto *row = new TapRow(onTap);
    row->setObjectName(QStringLiteral("eventParticipantsRow"));
    row->setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Overlapping avatars: each starts 22 px after the previous one.
    auto *stack = new QWidget;
    // The early return above guarantees at least one entry, so the stack is never narrower than
    // one circle: one avatar gives 32 px, four give 32 + 22 * 3 = 98 px. The explicit template
    // argument is needed because 4 is an int and size() is not.
    const int shown = int(std::min<qsizetype>(4, actor->access.size()));
    stack->setFixedSize(32 + 22 * (shown - 1), 32);
    for (int i = 0; i < shown; ++i)
        (new RingedAvatar(actor->access.at(i).saId, stack))->move(22 * i, 0);
    m_avatars = shown;
    layout->addWidget(stack);
    m_summary = zelMakeLabel(summary(*actor, t));
    m_summary->setObjectName(QStringLiteral("eventParticipantsSummary"));
    m_summary->setWordWrap(true);
    // Room for two lines of text plus 4 px; a longer wrapped summary does not make the card
    // taller.
    m_summary->setMaximumHeight(m_summary->fontMetrics().lineSpacing() * 2 + 4);
    layout->addWidget(m_summary, 1);
    zelFollowText(m_summary);
    layout->addWidget(new ZelIcon(zelIconPath("arrow__arrow_right_1.svg"), 18));
    row->setAccessibleName(t.eventParticipants() + QStringLiteral(", ") + m_summary->text());
    row->setAccessibleDescription(t.eventParticipantsHint());
    auto *section = new KitSection(t.eventParticipants(), nullptr, row, QMargins(16, 12, 16, 12),
                                   QMargins(0, 0, 0, 12));
    outer->addWidget(section);
    ZelL10nContext::translated(
        section, [section, row, summary = m_summary](const AppLocalizations &t) {
            section->setTitle(t.eventParticipants());
            row->setAccessibleName(t.eventParticipants() + QStringLiteral(", ") + summary->text());
            row->setAccessibleDescription(t.eventParticipantsHint());
        });
}

void EventParticipantsCard::applyTheme()
{
    // The label is null when the access list was empty.
    if (m_summary)
        zelStyleLabel(m_summary, zelText().bodyMedium, zel().textSecondary);
}

} // namespace zel
