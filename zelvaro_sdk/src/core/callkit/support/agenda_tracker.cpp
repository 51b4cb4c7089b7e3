/*
 * Holds the agenda order of one call, fed by a load when the call starts and by stream events
 * afterwards. Both paths end in apply(), which announces only real differences. m_actorId ties
 * them together: an answer or event counts only while it matches, so start() sets that id before
 * it subscribes or loads.
 */
#include "core/callkit/support/agenda_tracker.h"

#include "api/api_failure.h"
#include "core/analytics/zel_analytics.h"
#include "core/services/actors_service.h"
#include "models/zel_actor.h"
#include "utils/detached.h"
#include "utils/logger.h"

#include <QPointer>

namespace zel {

AgendaTracker::AgendaTracker(EventsController &stream, ActorLoader loader, QObject *parent)
    : QObject(parent)
    , m_stream(stream)
    , m_loader(std::move(loader))
{
    if (!m_loader) {
        m_loader = [](QString workspaceId, QString actorId) {
            return ActorsService::instance().actorGet(std::move(workspaceId), std::move(actorId));
        };
    }
}

void AgendaTracker::start(const QString &workspaceId, const QString &actorId)
{
    // changed() is emitted here while actorId() still names the previous call; stop() clears the
    // id first.
    reset();
    m_subscription.cancel();
    m_actorId = actorId;
    if (actorId.isEmpty())
        return;
    m_subscription = m_stream.listen([this](const EventMsg &event) { onEvent(event); });
    detached(load(workspaceId, actorId), QStringLiteral("agenda"));
}

void AgendaTracker::stop()
{
    m_subscription.cancel();
    m_actorId.clear();
    reset();
}

void AgendaTracker::reset()
{
    if (m_order.isEmpty())
        return;
    m_order = AgendaOrder();
    Q_EMIT changed();
}

QCoro::Task<> AgendaTracker::load(QString workspaceId, QString actorId)
{
    // The tracker may be deleted during the wait, so after it no member may be touched before self
    // is checked.
    QPointer<AgendaTracker> self(this);
    try {
        auto fetch = m_loader(workspaceId, actorId);
        std::shared_ptr<ZelActor> actor = co_await std::move(fetch);
        // A newer call (or the end of this one) makes the answer stale.
        if (!self || self->m_actorId != actorId || !actor)
            co_return;
        self->apply(AgendaOrder::fromActorData(actor->data));
    } catch (...) {
        // Uses only the coroutine's own copies and singletons, so it also works once the tracker
        // is gone.
        const auto error = std::current_exception();
        slog().warning(QStringLiteral("Failed to load agenda order"), errorText(error));
        ZelAnalytics::instance().recordError(error, {{QStringLiteral("actor_id"), actorId}});
    }
}

void AgendaTracker::onEvent(const EventMsg &event)
{
    const auto model = event.payload.find("model");
    if (model == event.payload.end() || !model->is_object())
        return;
    const auto id = model->find("id");
    if (id == model->end())
        return;
    // The number 42 and the text "42" both match the actor "42"; other types give an empty text,
    // which is refused below.
    const QString text = id->is_string()           ? QString::fromStdString(id->get<std::string>())
                         : id->is_number_integer() ? QString::number(id->get<qint64>())
                                                   : QString();
    if (text.isEmpty() || text != m_actorId)
        return;
    const auto data = model->find("data");
    if (data == model->end() || !data->is_object())
        return;
    // An update can change the order but never clear it.
    const AgendaOrder order = AgendaOrder::fromActorData(&*data);
    if (order.isNotEmpty())
        apply(order);
}

void AgendaTracker::apply(const AgendaOrder &order)
{
    if (order == m_order)
        return;
    // Stored before the signal, so that slots already read the new order.
    m_order = order;
    slog().info(QStringLiteral("[CallKit] agenda order ") + order.toString());
    Q_EMIT changed();
}

} // namespace zel
