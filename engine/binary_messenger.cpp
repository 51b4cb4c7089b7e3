/*
 * Joins two messengers inside one process by posting each message to the event loop of the bus. A
 * send wraps its reply in a shared ReplyOnce and queues a call that looks up the peer's handler.
 * The handler gets a closure sharing that wrapper, so the reply goes out either when it is called
 * or when the last copy is released.
 */
#include "binary_messenger.h"

#include <QMetaObject>
#include <QPointer>

#include <atomic>

namespace engine {

namespace {

// Makes sure the sender hears exactly once, even when a handler forgets to answer.
struct ReplyOnce
{
    // Becomes null once the bus is destroyed; the reply is then dropped, as there is no event loop
    // object left to run it on.
    QPointer<QObject> context;
    BinaryReply callback;
    std::atomic_bool done{false};

    void deliver(const QByteArray &reply)
    {
        // The exchange lets just the first call through, so the destructor's empty reply does
        // nothing after a real answer.
        if (done.exchange(true) || !callback)
            return;
        auto cb = std::move(callback);
        if (!context)
            return;
        QMetaObject::invokeMethod(
            context, [cb = std::move(cb), reply] { cb(reply); }, Qt::QueuedConnection);
    }

    ~ReplyOnce() { deliver(QByteArray()); }
};

} // namespace

class ChannelBus::Side : public BinaryMessenger
{
public:
    explicit Side(ChannelBus *bus) : m_bus(bus) {}

    void connectTo(Side *peer) { m_peer = peer; }

    void send(const QString &channel, const QByteArray &message, BinaryReply reply) override
    {
        auto once = std::make_shared<ReplyOnce>();
        once->context = m_bus;
        once->callback = std::move(reply);
        Side *peer = m_peer;
        QMetaObject::invokeMethod(
            m_bus,
            [peer, channel, message, once]() mutable {
                // Looked up at delivery, not at sending: a handler set in between still gets the
                // message.
                auto it = peer->m_handlers.constFind(channel);
                if (it == peer->m_handlers.constEnd() || !*it)
                    return; // `once` answers "not implemented" when released
                // Copy: the handler may replace itself while it runs.
                BinaryMessageHandler handler = *it;
                handler(message, [once](const QByteArray &r) { once->deliver(r); });
            },
            Qt::QueuedConnection);
    }

    void setMessageHandler(const QString &channel, BinaryMessageHandler handler) override
    {
        if (handler)
            m_handlers.insert(channel, std::move(handler));
        else
            m_handlers.remove(channel);
    }

    bool hasHandler(const QString &channel) const override { return m_handlers.contains(channel); }

private:
    ChannelBus *m_bus;
    Side *m_peer = nullptr;
    QHash<QString, BinaryMessageHandler> m_handlers;
};

ChannelBus::ChannelBus(QObject *parent)
    : QObject(parent), m_platform(std::make_unique<Side>(this)),
      m_client(std::make_unique<Side>(this))
{
    m_platform->connectTo(m_client.get());
    m_client->connectTo(m_platform.get());
}

// Defined here because the unique pointers need the complete Side type to delete it.
ChannelBus::~ChannelBus() = default;

BinaryMessenger *ChannelBus::platformSide() const
{
    return m_platform.get();
}

BinaryMessenger *ChannelBus::clientSide() const
{
    return m_client.get();
}

} // namespace engine
