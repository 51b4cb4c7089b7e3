#pragma once

#include "core/callkit/room/room.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>

namespace zel {

// The voice assistant of the room's main agent: the client only asks the
// agent to start or stop it. Lives as long as the engine and acts on its
// current room.
class VoiceAiController : public QObject
{
    Q_OBJECT
public:
    explicit VoiceAiController(std::function<Room *()> room, QObject *parent = nullptr);

    bool isOn() const { return m_on; }

    // On only once the agent has answered. Never throws.
    QCoro::Task<> start();
    // Tells the agent (when it is there) and turns off in any case.
    QCoro::Task<> stop();
    // Stop when on, else start.
    QCoro::Task<> toggle();
    // Off without contacting the agent (a new call).
    void reset();

Q_SIGNALS:
    void changed();

private:
    std::function<Room *()> m_room;
    bool m_on = false;
};

} // namespace zel
