/*
 * Turns a message into a local notification and a click on it back into an event. The event data
 * travels as JSON text in the payload, which the tap side parses and checks again before it
 * reaches the event stream. Ignored actors are counted, so several holders can silence the same
 * one.
 */
#include "core/push/push.h"

#include "api/ws/event_stream.h"
#include "core/callkit/call_kit_seam.h"
#include "core/text/bb_code.h"
#include "utils/bounded_json.h"

#include <stdexcept>

namespace zel {

Push::Push() = default;
Push::~Push() = default;

Push &Push::instance()
{
    // Never freed: notifications may be clicked until the process ends.
    static auto *push = new Push;
    return *push;
}

int Push::notificationId(const QString &identity)
{
    // FNV-1a over the UTF-8 bytes: stable across runs, unlike qHash.
    quint32 hash = 2166136261u;
    for (const char byte : identity.toUtf8()) {
        // Goes through quint8 because char may be signed: a byte such as 0xC3 would otherwise set
        // the upper bits of the hash too.
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    // Drops the top bit so the result fits a non-negative int. An empty identity keeps the start
    // value 2166136261 and gives 18652613.
    return int(hash & 0x7fffffffu);
}

QCoro::Task<> Push::show(QString ignoreKey, QString identity, QString title, QString body,
                         QString image, Json data)
{
    Q_UNUSED(image)
    if (m_ignored.contains(ignoreKey))
        co_return;
    const QString preview = bbCodeToPreview(body);
    const QString payload = QString::fromStdString(data.dump());
    auto task = showLocalNotification(preview, notificationId(identity), payload, title);
    co_await std::move(task);
}

void Push::tapLocalMessage(const QString &payload)
{
    if (payload.isEmpty())
        return;
    const Json object = parseJsonBounded(payload.toStdString());
    if (object.is_discarded())
        throw std::invalid_argument("notification payload is not valid JSON");
    if (!object.is_object())
        throw std::invalid_argument("notification payload is not a JSON object");
    EventMsg event;
    event.type = EventMsgType::appPushTap;
    event.payload = object;
    eventsController().add(std::move(event));
}

void Push::addActorToIgnore(const QString &actorId)
{
    // Two holds make the count 2; after one release it is 1 and the actor is still ignored.
    ++m_ignored[actorId];
    hideNotifications();
}

void Push::removeActorFromIgnore(const QString &actorId)
{
    const auto it = m_ignored.find(actorId);
    if (it == m_ignored.end())
        return;
    // The last release must erase the entry: lookups test only whether the key exists, so a stored
    // 0 would still silence the actor.
    if (*it <= 1)
        m_ignored.erase(it);
    else
        --*it;
}

std::pair<std::optional<QString>, std::optional<QString>> Push::getPushToken() const
{
    return {std::nullopt, std::nullopt};
}

void Push::showRemoteMessage(const RemoteMessage &message)
{
    if (message.data.value(QStringLiteral("type")).toString() == QLatin1String("sipCall"))
        CallKitSeam::instance();
}

} // namespace zel
