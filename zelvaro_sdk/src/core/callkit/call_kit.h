#pragma once

#include <QObject>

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

Q_SIGNALS:
    // Any change of the call's state that views rebuild on.
    void changed();

private:
    CallKit() = default;
};

} // namespace zel
