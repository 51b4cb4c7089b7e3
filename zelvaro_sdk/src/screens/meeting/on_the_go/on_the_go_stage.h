#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace zel {

class CallKit;
class OnTheGoView;
class Room;
class RoomEventsListener;
struct RoomEvent;

// The stage of the audio-only mode: the on-the-go view of the running call,
// rebuilt when the room, its participants or who speaks change.
class OnTheGoStage : public QWidget
{
    Q_OBJECT
public:
    explicit OnTheGoStage(QWidget *parent = nullptr);
    explicit OnTheGoStage(CallKit &kit, QWidget *parent = nullptr);
    ~OnTheGoStage() override;

    OnTheGoView *view() const { return m_view; }
    // The names of the remote participants speaking now (the identity when a
    // name is empty), in the room's order.
    static QStringList speakingNames(const Room *room);

private:
    void rebuild();
    void follow(Room *room);
    bool microphoneOn() const;

    CallKit &m_kit;
    OnTheGoView *m_view;
    QPointer<Room> m_room;
    std::shared_ptr<RoomEventsListener> m_listener;
};

} // namespace zel
