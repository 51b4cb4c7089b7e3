/*
 * Lays out and paints the card of one actor row. The constructor builds the widget tree once,
 * without the actor's texts or colours; refresh then fills it from the actor and is to be called
 * again after each change of the record. Star and muted marks and reaction pills are created by
 * showMark and showPill the first time they are needed, and afterwards just shown or hidden. The
 * actor's tint doubles as a flag: with alpha 0 paintEvent draws neither card nor bar. A left click
 * goes from press to release before the tap handler runs.
 */
#include "actor_row_card.h"

#include "actor_meeting_icon.h"
#include "actor_row_label.h"
#include "actor_row_pill.h"
#include "actor_row_texts.h"
#include "actor_unread_messages.h"
#include "app_localizations.h"
#include "event_info_panel.h"
#include "models/zel_actor.h"
#include "zel_avatar_actor.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"
#include "zel_reaction_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zel {

const QMargins ActorRowCard::kMargin(8, 2, 8, 2);

namespace {
constexpr double kMarkSize = 14;
constexpr double kUsersIconSize = 12;
} // namespace

// The actor must not be null: refresh and contentStartPadding read it unchecked.
ActorRowCard::ActorRowCard(std::shared_ptr<ZelActor> actor, QWidget *parent)
    : ZelWidget(parent)
    , m_actor(std::move(actor))
{
    setObjectName(QStringLiteral("actor-row-card"));
    m_root = new QHBoxLayout(this);
    m_root->setSpacing(12);

    auto *left = new QVBoxLayout;
    left->setSpacing(4);
    left->setAlignment(Qt::AlignTop);
    m_avatar = new ZelAvatarActor(m_actor, kAvatarSize, true, this);
    m_avatar->setObjectName(QStringLiteral("actor-row-avatar"));
    left->addWidget(m_avatar, 0, Qt::AlignHCenter);
    m_users = new QWidget(this);
    auto *users = new QHBoxLayout(m_users);
    users->setContentsMargins(0, 0, 0, 0);
    users->setSpacing(2);
    // Created without a parent: adding them to the layout of m_users makes that widget their
    // owner.
    m_usersIcon = new ZelIcon(zelIconPath("custom_icons__team.svg"), kUsersIconSize);
    m_usersCount = zelMakeLabel({});
    users->addStretch();
    users->addWidget(m_usersIcon);
    users->addWidget(m_usersCount);
    users->addStretch();
    left->addWidget(m_users, 0, Qt::AlignHCenter);
    left->addStretch();
    m_root->addLayout(left);

    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    auto *firstLine = m_firstLine = new QHBoxLayout;
    firstLine->setSpacing(4);
    m_title = new ActorRowLabel(1, this);
    QSizePolicy titlePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_title->setSizePolicy(titlePolicy);
    m_title->setObjectName(QStringLiteral("actor-row-title"));
    m_time = new ActorRowLabel(1, this);
    m_time->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_time->setObjectName(QStringLiteral("actor-row-time"));
    // The title has no stretch and the gap after it has, so the marks stay next to a short title
    // and the free width falls between them and the time. A long title gives way instead, as its
    // minimum width is 0 while the time's width is fixed.
    firstLine->addWidget(m_title, 0);
    // The star and muted marks go after the title (showMark).
    firstLine->addStretch(1);
    firstLine->addSpacing(4); // 8 in all before the time
    firstLine->addWidget(m_time, 0, Qt::AlignVCenter);
    right->addLayout(firstLine);

    auto *body = new QHBoxLayout;
    body->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_subtitle = new ActorRowLabel(2, this);
    m_subtitle->setObjectName(QStringLiteral("actor-row-subtitle"));
    texts->addWidget(m_subtitle);
    m_bottom = new QWidget(this);
    m_bottom->setObjectName(QStringLiteral("actor-row-bottom"));
    // A line that is too long is cut at the card's edge.
    m_bottom->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *bottom = new QHBoxLayout(m_bottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0); // each reaction pill keeps 4 px at its end
    m_period = new ActorRowPill(zelIconPath("general__calendar_1.svg"), {}, m_bottom);
    m_period->setObjectName(QStringLiteral("actor-row-period"));
    bottom->addWidget(m_period);
    bottom->addSpacing(4);
    // The reaction pills go between the spacing and the stretch (showPill).
    bottom->addStretch();
    texts->addWidget(m_bottom);
    body->addLayout(texts, 1);

    m_badges = new QWidget(this);
    auto *badges = new QVBoxLayout(m_badges);
    badges->setContentsMargins(0, 0, 0, 0);
    badges->setSpacing(4);
    // The counter reads the actor itself on refresh; the meeting icon starts inactive and is
    // switched there.
    m_unread = new ActorUnreadMessages(m_actor, {}, m_badges);
    m_meeting = new ActorMeetingIcon(false, {}, m_badges);
    badges->addWidget(m_unread, 0, Qt::AlignRight | Qt::AlignTop);
    badges->addWidget(m_meeting, 0, Qt::AlignRight);
    badges->addStretch();
    body->addWidget(m_badges, 0, Qt::AlignTop);
    right->addLayout(body);
    right->addStretch();
    m_root->addLayout(right, 1);

    // Screen readers read the row's one label, not its parts.
    for (QWidget *part : findChildren<QWidget *>())
        part->setAccessibleName({});
    // 64 for the card plus 2 above and 2 below make a slot of at least 68.
    setMinimumHeight(kMinHeight + kMargin.top() + kMargin.bottom());
}

int ActorRowCard::contentStartPadding() const
{
    return m_actor->color ? kColorPaddingStart : kPadding;
}

QList<ZelReactionButton *> ActorRowCard::reactionPills() const
{
    // A pill is null until its count first shows, and stays as a hidden widget once the count is
    // gone. isHidden is asked rather than isVisible, so the answer is also right for a card that
    // is not on screen yet.
    QList<ZelReactionButton *> out;
    for (auto *pill : {m_signs, m_done, m_rejects})
        if (pill && !pill->isHidden())
            out.append(pill);
    return out;
}

// The pill is passed by reference because the first showing stores the new widget in the member
// itself. A type that has never had a count costs no widget.
void ActorRowCard::showPill(ZelReactionButton *&pill, ReactionType type, bool shown)
{
    if (!pill) {
        if (!shown)
            return;
        pill = new ZelReactionButton(m_actor, type, m_bottom);
        // In the order signatures, done, rejections, after the period and its spacing.
        int at = 2;
        // Pills that exist count even while hidden, since they keep their place in the layout.
        // With signatures and rejections already made, a new done pill finds one before it and
        // goes in at 3, ahead of the rejections.
        for (ZelReactionButton *before : {m_signs, m_done, m_rejects}) {
            if (before == pill)
                break;
            if (before)
                ++at;
        }
        static_cast<QHBoxLayout *>(m_bottom->layout())->insertWidget(at, pill);
        // Screen readers read the row's one label, not its parts.
        pill->setAccessibleName({});
        for (QWidget *part : pill->findChildren<QWidget *>())
            part->setAccessibleName({});
    }
    pill->setVisible(shown);
}

bool ActorRowCard::showsStar() const
{
    // Null before the first showing, hidden after the star was taken away; both mean no star.
    return m_star && !m_star->isHidden();
}

bool ActorRowCard::showsMuted() const
{
    return m_muted && !m_muted->isHidden();
}

// Works like showPill, but on the title line. The new mark has no colour from here: refresh sets
// it right after.
void ActorRowCard::showMark(ZelIcon *&mark, const char *icon, bool shown)
{
    if (!mark) {
        if (!shown)
            return;
        mark = new ZelIcon(zelIconPath(icon), kMarkSize);
        // Right after the title, the star before the muted mark.
        const int at = mark == m_muted && m_star ? 2 : 1;
        // Index 0 is the title. A muted mark made first sits at 1, and a star made later is
        // inserted at 1 and moves it to 2, so the order holds whichever comes first. The insertion
        // also gives the mark its parent.
        m_firstLine->insertWidget(at, mark, 0, Qt::AlignVCenter);
        // Screen readers read the row's one label, not its parts.
        mark->setAccessibleName({});
    }
    mark->setVisible(shown);
}

// Sets every part again from the actor, including those to be hidden, because the same card may
// have shown an earlier state of the record. Parts are hidden before the layouts are invalidated
// at the end, so that the new measure counts just what is shown.
void ActorRowCard::refresh(const QDateTime &now)
{
    const ZelActor &a = *m_actor;
    const ZelColors &c = zel();
    const ZelTextTheme &text = zelText();
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    // Unread reactions give the title and the time more weight, the time the primary colour and
    // the subtitle the stronger one.
    const bool emphasised = a.unreadReactions > 0;
    const bool isEvent = !a.isChat();

    // The card: a tint and a start bar in the actor's colour.
    if (a.color) {
        // The tint is the actor's colour at 8 % opacity, or 14 % in the dark theme; the bar keeps
        // the colour as it is.
        m_tint = *a.color;
        m_tint.setAlphaF(isDark() ? 0.14f : 0.08f);
        m_bar = *a.color;
    } else {
        m_tint = QColor(0, 0, 0, 0);
        m_bar = m_tint;
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int start = kMargin.left() + contentStartPadding();
    const int end = kMargin.right() + kPadding;
    // Content margins are given as left and right, so start and end are swapped by hand for
    // right-to-left rows. The start is 8 + 9 = 17 with a colour and 8 + 12 = 20 without; the end
    // is 20 either way.
    m_root->setContentsMargins(rtl ? end : start, kMargin.top() + kPadding, rtl ? start : end,
                               kMargin.bottom() + kPadding);

    const QString title = ActorRowTexts::title(a, t);
    // Just for events with more than one access entry; a chat shows no participant count.
    m_users->setVisible(isEvent && a.access.size() > 1);
    m_usersIcon->setColor(c.textDisabled);
    m_usersCount->setText(QLocale().toString(a.countUsers()));
    zelStyleLabel(m_usersCount, text.labelSmall, c.textDisabled);

    const ZelTextStyle titleStyle =
        text.bodyLarge.withColor(c.textPrimary).withWeight(emphasised ? 600 : 500).withHeight(1.25);
    m_title->setStyles(titleStyle, titleStyle);
    m_title->setText(title);
    showMark(m_star, "general__star.svg", a.starred);
    showMark(m_muted, "general__notification_off.svg", a.isMuted());
    // Marks that were never needed are still null. Those made earlier are coloured again each
    // time, so they follow a change of theme.
    for (ZelIcon *mark : {m_star, m_muted})
        if (mark)
            mark->setColor(c.textDisabled);

    const qint64 seconds = ActorRowTexts::lastActivitySeconds(a);
    const ZelTextStyle timeStyle = emphasised
                                       ? text.bodySmall.withColor(c.primary.text).withWeight(500)
                                       : text.bodySmall.withColor(c.textDisabled).withWeight(400);
    m_time->setStyles(timeStyle, timeStyle);
    // 0 seconds means there is no activity to show: the text is emptied and the label hidden,
    // rather than showing a date of 1970.
    m_time->setText(seconds != 0 ? ActorRowTexts::timeText(
                                       QDateTime::fromSecsSinceEpoch(seconds).toLocalTime(), now)
                                 : QString());
    m_time->setVisible(seconds != 0);

    const auto subtitle = ActorRowTexts::subtitle(a, t);
    const ZelTextStyle body = text.bodyMedium.withHeight(1.4);
    m_subtitle->setStyles(body.withWeight(500).withColor(c.textStrong),
                          body.withColor(emphasised ? c.textStrong : c.textSecondary));
    m_subtitle->setContent(subtitle.prefix, subtitle.text);
    m_subtitle->setVisible(!subtitle.isEmpty());

    // One of the two dates is enough for the period to show.
    const bool hasPeriod = isEvent && (a.startDateSeconds != 0 || a.endDateSeconds != 0);
    const ZelTextStyle pillStyle = text.labelMedium.withWeight(400);
    m_period->setVisible(hasPeriod);
    if (hasPeriod) {
        m_period->setText(EventInfoPanel::dateLine(a));
        m_period->setColors(c.surfaceMuted, c.textSecondary, pillStyle);
    }
    // A chat gets empty strings, which hides pills by the same path as a missing count.
    const QString signs = isEvent ? a.countSignString() : QString();
    const QString done = isEvent ? a.countDoneString() : QString();
    const QString rejects = isEvent ? a.countRejectString() : QString();
    showPill(m_signs, ReactionType::sign, !signs.isEmpty());
    showPill(m_done, ReactionType::done, !done.isEmpty());
    showPill(m_rejects, ReactionType::reject, !rejects.isEmpty());
    // Hidden as a whole when nothing is in it, so that an empty line takes no height or spacing
    // under the subtitle.
    m_bottom->setVisible(isEvent &&
                         (hasPeriod || !signs.isEmpty() || !done.isEmpty() || !rejects.isEmpty()));

    m_unread->refresh();
    m_meeting->setActive(a.isActiveMeeting());
    // An idle meeting icon takes no place (nor the column's spacing above it).
    m_meeting->setVisible(a.isActiveMeeting());
    // Without a counter or a live meeting the column goes away and the texts get its width.
    m_badges->setVisible(a.unreadReactions > 0 || a.isActiveMeeting());
    // Parts were shown, hidden or given new styles: the row's layouts measure
    // again. A row the list builds is measured before it is first shown, and
    // the layouts of a widget not shown yet keep the size hints they cached.
    m_root->invalidate();
    for (QLayout *nested : m_root->findChildren<QLayout *>())
        nested->invalidate();
    updateGeometry();
    update();
}

void ActorRowCard::paintEvent(QPaintEvent *)
{
    if (m_tint.alpha() == 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect().marginsRemoved(kMargin));
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    p.fillPath(shape, m_tint);
    // The clip keeps the square bar inside the card's rounded corners.
    p.setClipPath(shape);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // In a widget 400 wide the card runs from 8 to 392, so the bar covers 8 to 11, or 389 to 392
    // in a right-to-left row.
    const QRectF bar = rtl ? QRectF(card.right() - kColorBar, card.top(), kColorBar, card.height())
                           : QRectF(card.left(), card.top(), kColorBar, card.height());
    p.fillRect(bar, m_bar);
}

void ActorRowCard::mousePressEvent(QMouseEvent *event)
{
    // Without a tap handler the press goes on to the base class. Accepting it here makes this card
    // receive the release, even one outside its bounds.
    if (event->button() == Qt::LeftButton && m_onTap) {
        m_pressed = true;
        event->accept();
        return;
    }
    ZelWidget::mousePressEvent(event);
}

void ActorRowCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        // Cleared before the bounds are checked, so a release outside ends the press without a
        // tap. The handler is looked at again because setOnTap may have emptied it since the
        // press.
        m_pressed = false;
        event->accept();
        if (rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
        return;
    }
    ZelWidget::mouseReleaseEvent(event);
}

} // namespace zel
