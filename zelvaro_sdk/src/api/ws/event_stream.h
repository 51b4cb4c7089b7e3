#pragma once

#include "models/event_msg.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace zel {

class EventsController;

// A listener's hold on the event stream; it stops the deliveries when
// cancelled or destroyed. Move-only.
class EventSubscription
{
public:
    EventSubscription() = default;
    ~EventSubscription() { cancel(); }
    EventSubscription(EventSubscription &&other) noexcept = default;
    EventSubscription &operator=(EventSubscription &&other) noexcept
    {
        if (this != &other) {
            cancel();
            m_listener = std::move(other.m_listener);
        }
        return *this;
    }
    EventSubscription(const EventSubscription &) = delete;
    EventSubscription &operator=(const EventSubscription &) = delete;

    void cancel();
    bool isActive() const;

private:
    friend class EventsController;
    struct Listener;
    explicit EventSubscription(std::weak_ptr<Listener> listener)
        : m_listener(std::move(listener))
    {}
    std::weak_ptr<Listener> m_listener;
};

// A broadcast stream of realtime events. Every event reaches the listeners
// that were subscribed when it was written, in the order of writing, from the
// event loop: never inside the writer's call. Nothing is buffered for later
// listeners. A listener's exception goes to the uncaught-error handler and
// the other listeners still get the event.
class EventsController : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const EventMsg &)>;

    explicit EventsController(QObject *parent = nullptr);
    ~EventsController() override;

    void add(EventMsg event);
    [[nodiscard]] EventSubscription listen(Handler handler);
    int listenerCount() const;

private:
    std::vector<std::shared_ptr<EventSubscription::Listener>> m_listeners;
};

// The process-wide stream, created at first use and never closed.
EventsController &eventsController();

} // namespace zel
