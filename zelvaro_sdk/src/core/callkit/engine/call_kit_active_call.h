#pragma once

#include <QMetaObject>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace zel {

class CallKit;

// The running call as code outside the meeting screens sees it: which actor's
// call is active, a way back into it, and the engine's change notifications.
// It holds no call of its own; every answer is read from the engine.
class CallKitActiveCall
{
public:
    explicit CallKitActiveCall(CallKit &engine);
    // The process-wide engine.
    CallKitActiveCall();

    // Runs the listener on every change of the engine until it is removed or
    // the context goes away.
    QMetaObject::Connection addListener(const QObject *context,
                                        std::function<void()> listener) const;
    void removeListener(const QMetaObject::Connection &connection) const;

    // The actor of the call while one is active and its actor id is not empty.
    std::optional<QString> activeActorId() const;
    // Pushes the meeting screen for the current call, titled as the call.
    void openActiveCall() const;

private:
    CallKit &m_engine;
};

} // namespace zel
