#pragma once

#include "models/zel_reaction.h"
#include "zel_widget.h"

#include <QDateTime>
#include <QMargins>

#include <functional>
#include <memory>

class QHBoxLayout;
class QLabel;

namespace zel {

class ActorMeetingIcon;
class ActorRowLabel;
class ActorRowPill;
class ActorUnreadMessages;
class ZelActor;
class ZelIcon;
class ZelReactionButton;

// The card of an actor's list row, drawn inside its slot's margin: the
// actor's avatar with the participant count under it; the title with star and mute
// marks and the time; the subtitle; for events the period and the sign, done
// and reject counts; the unread counter above the live-meeting icon. An actor
// with a colour tints the card and gets a bar on the start side.
class ActorRowCard : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kMinHeight = 64;
    static constexpr double kRadius = 12;
    static constexpr int kPadding = 12;
    static constexpr int kColorPaddingStart = 9;
    static constexpr int kColorBar = 3;
    static constexpr int kAvatarSize = 44;
    static const QMargins kMargin; // 8 horizontal, 2 vertical

    ActorRowCard(std::shared_ptr<ZelActor> actor, QWidget *parent = nullptr);

    // Reads the actor again; now fixes "today" of the time column.
    void refresh(const QDateTime &now);

    // A click (press and release inside); the row's context menu takes the rest.
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }

    // The parts (tests look at them).
    ActorRowLabel *titleLabel() const { return m_title; }
    ActorRowLabel *subtitleLabel() const { return m_subtitle; }
    ActorRowLabel *timeLabel() const { return m_time; }
    // The star and muted marks, made when the row first shows one (null before).
    ZelIcon *starIcon() const { return m_star; }
    ZelIcon *mutedIcon() const { return m_muted; }
    bool showsStar() const;
    bool showsMuted() const;
    QWidget *usersIndicator() const { return m_users; }
    QLabel *usersCount() const { return m_usersCount; }
    QWidget *avatar() const { return m_avatar; }
    QWidget *bottomPanel() const { return m_bottom; }
    ActorRowPill *periodPill() const { return m_period; }
    // The sign, done and reject pills now shown.
    QList<ZelReactionButton *> reactionPills() const;
    QWidget *badgeColumn() const { return m_badges; }
    ActorUnreadMessages *unread() const { return m_unread; }
    ActorMeetingIcon *meetingIcon() const { return m_meeting; }
    bool hasColorBar() const { return m_tint.alpha() > 0; }
    QColor tint() const { return m_tint; }
    int contentStartPadding() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void showPill(ZelReactionButton *&pill, ReactionType type, bool shown);
    void showMark(ZelIcon *&mark, const char *icon, bool shown);

    std::shared_ptr<ZelActor> m_actor;
    std::function<void()> m_onTap;
    bool m_pressed = false;
    QColor m_tint;
    QColor m_bar;

    QHBoxLayout *m_root;
    QWidget *m_avatar;
    QWidget *m_users;
    ZelIcon *m_usersIcon;
    QLabel *m_usersCount;
    QHBoxLayout *m_firstLine;
    ActorRowLabel *m_title;
    // Made when first shown: most rows show neither.
    ZelIcon *m_star = nullptr;
    ZelIcon *m_muted = nullptr;
    ActorRowLabel *m_time;
    ActorRowLabel *m_subtitle;
    QWidget *m_bottom;
    ActorRowPill *m_period;
    // Made when a count first shows: most rows show none.
    ZelReactionButton *m_signs = nullptr;
    ZelReactionButton *m_done = nullptr;
    ZelReactionButton *m_rejects = nullptr;
    QWidget *m_badges;
    ActorUnreadMessages *m_unread;
    ActorMeetingIcon *m_meeting;
};

} // namespace zel
