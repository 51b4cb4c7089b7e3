/*
 * Gives code outside the meeting a view of the running call by asking the engine afresh on each
 * request, so no answer here can lag behind the engine's state.
 */
#include "core/callkit/engine/call_kit_active_call.h"

#include "core/callkit/engine/call_kit.h"
#include "core/routing/app_route.h"

namespace zel {

CallKitActiveCall::CallKitActiveCall(CallKit &engine)
    : m_engine(engine)
{}

CallKitActiveCall::CallKitActiveCall()
    : CallKitActiveCall(CallKit::instance())
{}

QMetaObject::Connection CallKitActiveCall::addListener(const QObject *context,
                                                       std::function<void()> listener) const
{
    return QObject::connect(&m_engine, &CallKitSeam::changed, context, std::move(listener));
}

void CallKitActiveCall::removeListener(const QMetaObject::Connection &connection) const
{
    QObject::disconnect(connection);
}

std::optional<QString> CallKitActiveCall::activeActorId() const
{
    // An active call whose actor id is empty counts as none, so a returned id is never empty.
    if (!m_engine.IsActiveCall() || m_engine.options().actorId.isEmpty())
        return std::nullopt;
    return m_engine.options().actorId;
}

void CallKitActiveCall::openActiveCall() const
{
    const NavMeetingQ query(m_engine.options().title);
    // std::any takes a copy of the options.
    Routes::meeting.push(&query, std::any(m_engine.options()));
}

} // namespace zel
