/*
 * Delivers realtime events to listeners through the Qt event loop. The controller owns the
 * listener records and a subscription holds a weak pointer, so either side may go first. Both
 * share the record's flag: cancelling clears it, and delivery checks it just before calling the
 * handler.
 */
#include "api/ws/event_stream.h"

#include "utils/detached.h"

#include <QMetaObject>

#include <algorithm>

namespace zel {

struct EventSubscription::Listener
{
    EventsController::Handler handler;
    bool active = true;
};

// Clears the flag only; the record itself stays in the controller until the next add() erases it.
void EventSubscription::cancel()
{
    if (const auto listener = m_listener.lock())
        listener->active = false;
    m_listener.reset();
}

bool EventSubscription::isActive() const
{
    const auto listener = m_listener.lock();
    return listener && listener->active;
}

EventsController::EventsController(QObject *parent)
    : QObject(parent)
{}

EventsController::~EventsController()
{
    // A delivery loop still running has its own copy of the list, so the flags stop it if a
    // handler deletes the controller.
    for (const auto &listener : m_listeners)
        listener->active = false;
}

void EventsController::add(EventMsg event)
{
    std::erase_if(m_listeners, [](const auto &l) { return !l->active; });
    if (m_listeners.empty())
        return;
    // Queued calls to one receiver run in the order they were posted.
    QMetaObject::invokeMethod(
        this,
        [listeners = m_listeners, event = std::move(event)] {
            for (const auto &listener : listeners) {
                // Checked at delivery, since a listener may be cancelled after the event was
                // queued, even by an earlier handler in this loop.
                if (!listener->active)
                    continue;
                guardedZone([&] { listener->handler(event); }, QStringLiteral("events_stream"));
            }
        },
        Qt::QueuedConnection);
}

EventSubscription EventsController::listen(Handler handler)
{
    auto listener = std::make_shared<EventSubscription::Listener>();
    listener->handler = std::move(handler);
    m_listeners.push_back(listener);
    // The caller must keep the result: destroying it cancels the listener.
    return EventSubscription(listener);
}

int EventsController::listenerCount() const
{
    return int(std::count_if(m_listeners.begin(), m_listeners.end(),
                             [](const auto &l) { return l->active; }));
}

EventsController &eventsController()
{
    // Never freed: writers and readers may outlive any owner we could give it.
    static auto *controller = new EventsController;
    return *controller;
}

} // namespace zel
