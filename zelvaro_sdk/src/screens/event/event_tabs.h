#pragma once

#include "zel_widget.h"

#include <memory>

namespace zel {

class ActorMeetingIcon;
class ActorUnreadMessages;
class KitSegmentedTabs;
class ZelActor;

// The event screen's tab strip (details, chat, meeting, people) with the
// chat's unread counter and the live-meeting indicator as badges. A tab is
// reported once it is settled and only when it differs from the last one
// reported; the start tab is never reported.
class EventTabs : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr int kCount = 4;
    // Between a tab's label and its badge.
    static constexpr int kBadgeGap = 4;

    EventTabs(std::shared_ptr<ZelActor> actor, int initialIndex, QWidget *parent = nullptr);
    ~EventTabs() override;

    int currentIndex() const;
    // Moves to a tab as a tap on it does.
    void animateTo(int index);
    int reported() const { return m_reported; }
    KitSegmentedTabs *strip() const { return m_strip; }
    ActorUnreadMessages *unreadBadge() const { return m_unread; }
    ActorMeetingIcon *meetingBadge() const { return m_meeting; }

Q_SIGNALS:
    void currentChanged(int index);

protected:
    void retranslate() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onTab(int index);
    void placeBadges();

    std::shared_ptr<ZelActor> m_actor;
    quint64 m_listener = 0;
    KitSegmentedTabs *m_strip;
    ActorUnreadMessages *m_unread;
    ActorMeetingIcon *m_meeting;
    int m_reported;
};

} // namespace zel
