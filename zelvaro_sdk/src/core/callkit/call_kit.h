#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace zel {

// The single call engine. Created on first use and never freed; the start-up
// only makes sure it exists. The call itself (rooms, devices, teardown) joins
// this class with the call engine.
class CallKit : public QObject
{
    Q_OBJECT
public:
    static CallKit &instance();

    // True exactly when the room is connected and the call is not being ended.
    // Until the call engine joins a room there is never a connected call.
    bool IsActiveCall() const { return m_activeProbe ? m_activeProbe() : false; }

    // A read-only copy of the call telemetry: microphone permission, audio
    // route, connection state and the like. Nothing is changed by reading it.
    QVariantMap diagnosticSnapshot() const;

    // Stands in for the room's connection state (tests): the probe answers
    // IsActiveCall and may throw; listeners are told at once. Empty restores
    // the engine's own answer.
    void setActiveCallForTest(std::function<bool()> probe);

    // Shares a desktop capture source (screen or window) in the current room:
    // a 1920 x 1080, 15 fps track published by the local participant. Without
    // a room nothing is published; listeners are told either way. A failure
    // to create or publish the track reaches the caller.
    QCoro::Task<> setScreenShareSource(QString sourceId);

Q_SIGNALS:
    // Any change of the call's state that views rebuild on.
    void changed();

private:
    CallKit() = default;
    std::function<bool()> m_activeProbe;
};

} // namespace zel
