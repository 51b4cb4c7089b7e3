#pragma once

#include "core/callkit/room/participant.h"
#include "screens/meeting/video/call_participant.h"
#include "utils/clock.h"
#include "widgets/zel_widget.h"

#include <QPointer>

#include <memory>

namespace zel {

class CallKit;
class Room;
class RoomEventsListener;
struct RoomEvent;

// The one tile of the mini window: the user's camera while it is on, else
// the presenter's shared screen, else the last active speaker; it follows
// the room's events and ignores pointer input.
class ActiveSpeaker : public ZelWidget
{
    Q_OBJECT
public:
    ActiveSpeaker(CallKit &kit, Clock &clock = Clock::system(), QWidget *parent = nullptr);
    ~ActiveSpeaker() override;

    Participant *lastActiveSpeaker() const { return m_lastSpeaker; }
    RemoteParticipant *presenter() const { return m_presenter; }
    // The shown tile's key, empty when nothing is shown.
    QString shownKey() const { return m_key; }
    CallParticipant *shownTile() const { return m_tile; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onEvent(const RoomEvent &event);
    void settleAfterCreation();
    void rebuild();

    CallKit &m_kit;
    Clock &m_clock;
    QPointer<Room> m_room;
    std::shared_ptr<RoomEventsListener> m_eventsListener;
    QPointer<Participant> m_lastSpeaker;
    QPointer<RemoteParticipant> m_presenter;
    QPointer<CallParticipant> m_tile;
    QString m_key;
    bool m_screenShare = false;
};

} // namespace zel
