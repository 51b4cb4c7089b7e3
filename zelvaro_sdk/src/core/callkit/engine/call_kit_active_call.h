#pragma once

#include "core/callkit/engine/call_kit.h"
#include "core/routing/app_route.h"

#include <QMetaObject>
#include <QString>

#include <functional>
#include <optional>

namespace zel {

// The running call as code outside the meeting screens sees it: which actor's
// call is active, a way back into it, and the engine's change notifications.
// It holds no call of its own; every answer is read from the engine. Inline,
// so that a reader needs nothing of the engine's library but the engine.
class CallKitActiveCall
{
public:
    explicit CallKitActiveCall(CallKit &engine)
        : m_engine(engine)
    {}
    // The process-wide engine.
    CallKitActiveCall()
        : CallKitActiveCall(CallKit::instance())
    {}

    // Runs the listener on every change of the engine until it is removed or
    // the context goes away.
    QMetaObject::Connection addListener(const QObject *context,
                                        std::function<void()> listener) const
    {
        return QObject::connect(&m_engine, &CallKitSeam::changed, context, std::move(listener));
    }
    void removeListener(const QMetaObject::Connection &connection) const
    {
        QObject::disconnect(connection);
    }

    // The actor of the call while one is active and its actor id is not empty.
    std::optional<QString> activeActorId() const
    {
        if (!m_engine.IsActiveCall() || m_engine.options().actorId.isEmpty())
            return std::nullopt;
        return m_engine.options().actorId;
    }

    // Pushes the meeting screen for the current call, titled as the call,
    // with the call's options passed along.
    void openActiveCall() const
    {
        const NavMeetingQ query(m_engine.options().title);
        Routes::meeting.push(&query, std::any(m_engine.options()));
    }

private:
    CallKit &m_engine;
};

} // namespace zel
