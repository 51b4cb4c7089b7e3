#pragma once

#include "api/ws/event_stream.h"
#include "core/callkit/support/agenda_order.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zel {

class ZelActor;

// Keeps a call's agenda order current: loads the call's actor when the call
// starts and follows realtime updates of the same actor. At most one
// subscription to the event stream exists.
class AgendaTracker : public QObject
{
    Q_OBJECT
public:
    using ActorLoader =
        std::function<QCoro::Task<std::shared_ptr<ZelActor>>(QString workspaceId, QString actorId)>;

    // An empty loader fetches through ActorsService.
    explicit AgendaTracker(EventsController &stream = eventsController(), ActorLoader loader = {},
                           QObject *parent = nullptr);

    const AgendaOrder &order() const { return m_order; }
    const QString &actorId() const { return m_actorId; }
    bool isListening() const { return m_subscription.isActive(); }

    // For a new call: the empty order (emits changed() when it was not), the previous subscription
    // cancelled; with an actor, a new subscription and a load that is not waited for. A load that
    // answers after another start (or a stop) is dropped.
    void start(const QString &workspaceId, const QString &actorId);
    // The call ended: no subscription, the empty order (emits changed() when it was not).
    void stop();

    // The position of a participant (identity, its "userId" attribute).
    std::optional<int> numberFor(const QString &identity,
                                 const std::optional<QString> &userIdAttribute) const
    {
        return m_order.numberFor(identity, userIdAttribute);
    }

    // Stores a different order, logs it and emits changed(); an equal one changes nothing.
    void apply(const AgendaOrder &order);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> load(QString workspaceId, QString actorId);
    void onEvent(const EventMsg &event);
    // Back to the empty order without a log line.
    void reset();

    EventsController &m_stream;
    ActorLoader m_loader;
    AgendaOrder m_order;
    QString m_actorId;
    EventSubscription m_subscription;
};

} // namespace zel
