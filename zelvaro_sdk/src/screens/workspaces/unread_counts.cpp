#include "screens/workspaces/unread_counts.h"

#include "core/global_provider.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zel {

namespace {
// The text form of a value: a string as it is, anything else as its JSON text.
QString textOf(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return {};
    return QString::fromStdString(value.dump());
}

// "ids" and "actorId" must have their own types when present (null counts as
// absent); anything else drops the frame.
bool readFilterWellTyped(const Json &payload)
{
    const Json *ids = jr::find(payload, "ids");
    if (ids && !ids->is_null() && !ids->is_array())
        return false;
    const Json *actor = jr::find(payload, "actorId");
    return !(actor && !actor->is_null() && !actor->is_string());
}
} // namespace

int UnreadCountsState::total() const
{
    qint64 sum = 0;
    for (int count : unreadByAcc)
        sum += count;
    return int(std::clamp<qint64>(sum, 0, std::numeric_limits<int>::max()));
}

UnreadCounts &unreadCounts()
{
    return GlobalProvider::instance().read<UnreadCounts>();
}

UnreadCounts::UnreadCounts()
    : UnreadCounts(eventsController())
{}

UnreadCounts::UnreadCounts(EventsController &stream)
    : m_subscription(stream.listen([this](const EventMsg &event) { applyFrame(event); }))
{}

int UnreadCounts::intOf(const Json *value)
{
    if (!value || value->is_null())
        return 0;
    auto clamp = [](double v) {
        if (!std::isfinite(v))
            return 0;
        return int(qBound(double(std::numeric_limits<int>::min()), std::trunc(v),
                          double(std::numeric_limits<int>::max())));
    };
    if (value->is_number_integer())
        return clamp(double(value->get<qint64>()));
    if (value->is_number_unsigned())
        return clamp(double(value->get<quint64>()));
    if (value->is_number_float())
        return clamp(value->get<double>());
    bool ok = false;
    const qint64 parsed = textOf(*value).toLongLong(&ok, 10);
    return ok ? clamp(double(parsed)) : 0;
}

void UnreadCounts::setUnread(const QString &workspaceId, int count, bool keep)
{
    UnreadCountsState next = m_state;
    if (keep || count > 0)
        next.unreadByAcc.insert(workspaceId, count);
    else
        next.unreadByAcc.remove(workspaceId);
    if (next == m_state)
        return;
    m_state = std::move(next);
    Q_EMIT changed();
}

void UnreadCounts::applyFrame(const EventMsg &event)
{
    const Json &payload = event.payload;
    switch (event.type) {
    case EventMsgType::notificationCreated: {
        const Json *entry = jr::find(payload, "entry");
        if (!entry || !entry->is_object())
            return;
        const Json *acc = jr::find(*entry, "accId");
        const QString workspaceId = acc ? textOf(*acc) : QString();
        if (workspaceId.isEmpty())
            return;
        setUnread(workspaceId, intOf(jr::find(payload, "unread")));
        return;
    }
    case EventMsgType::notificationRead:
    case EventMsgType::notificationCleared: {
        const Json *acc = jr::find(payload, "accId");
        const QString workspaceId = acc ? textOf(*acc) : QString();
        if (workspaceId.isEmpty() || !readFilterWellTyped(payload))
            return;
        const int count = intOf(jr::find(payload, "unread"));
        if (event.type == EventMsgType::notificationRead) {
            setUnread(workspaceId, count);
            return;
        }
        // A workspace cleared completely with nothing unread left drops out.
        const Json *all = jr::find(payload, "all");
        const Json *entries = jr::find(payload, "entries");
        const bool keep = entries && !entries->is_null()
                              ? intOf(entries) > 0
                              : !(all && all->is_boolean() && all->get<bool>());
        setUnread(workspaceId, count, keep);
        return;
    }
    default:
        return;
    }
}

void UnreadCounts::resetForTest()
{
    m_state = UnreadCountsState{};
    Q_EMIT changed();
}

} // namespace zel
