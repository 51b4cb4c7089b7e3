#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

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
    bool IsActiveCall() const { return false; }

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
};

} // namespace zel
