#pragma once

#include "api/ws/event_stream.h"
#include "core/callkit/call_options.h"
#include "utils/clock.h"
#include "widgets/zel_widget.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;

namespace zel {

class Room;
class RoomEventsListener;
class ZelPulse;

// The ringing card of an outgoing one-to-one call: the peer's avatar inside a
// pulsing ring, "Outgoing call", "Calling…" and the call's title.
class OutgoingCallCard : public ZelWidget
{
    Q_OBJECT
public:
    OutgoingCallCard(QWidget *avatar, QString title, QWidget *parent = nullptr);
    QLabel *titleLabel() const { return m_title; }
    QString title() const { return m_titleText; }

protected:
    void applyTheme() override;
    void retranslate() override;

private:
    QLabel *m_outgoing;
    QLabel *m_calling;
    QLabel *m_title;
    QString m_titleText;
};

// Rings the peer of a one-to-one call from inside the room layout: places the
// call, shows the card until the peer joins the room, rejects, or 55 s pass.
// The call itself stays up in every case. Empty unless ringing.
class WaitCallUser : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr qint64 kRingMs = 55000;
    // Places the call: the workspace, the actor and the called user.
    using CallCreate = std::function<QCoro::Task<>(QString accId, QString actorId, qint64 callTo)>;

    // The call is placed with the server's "meet/call/create" unless another
    // way is given.
    WaitCallUser(CallOptions options, Room *room, Clock &clock = Clock::system(),
                 CallCreate callCreate = {}, QWidget *parent = nullptr);
    ~WaitCallUser() override;

    bool ringing() const { return m_ringing; }
    OutgoingCallCard *card() const { return m_card; }
    // Whether this wait asked the server to place the call.
    bool placedCall() const { return m_placed; }

private:
    void start();
    bool peerPresent() const;
    void checkParticipant();
    void onRealtime(const struct EventMsg &event);
    void stop(bool updateState = true, bool userJoined = false, bool userReject = false);

    CallOptions m_options;
    QPointer<Room> m_room;
    Clock &m_clock;
    CallCreate m_callCreate;
    bool m_ringing = false;
    bool m_placed = false;
    bool m_removed = false;
    Clock::TimerId m_timer = 0;
    std::shared_ptr<RoomEventsListener> m_roomEvents;
    EventSubscription m_realtime;
    OutgoingCallCard *m_card = nullptr;
};

} // namespace zel
