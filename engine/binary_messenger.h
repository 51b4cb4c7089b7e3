#pragma once

#include "engine_export.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace engine {

// The reply to one message; an empty reply means "not implemented".
using BinaryReply = std::function<void(const QByteArray &reply)>;
using BinaryMessageHandler = std::function<void(const QByteArray &message, BinaryReply reply)>;

// One side of the engine's message bus: what it sends reaches the handlers of
// the other side. Plug-ins hold the platform side, the client the other.
class ENGINE_EXPORT BinaryMessenger
{
public:
    virtual ~BinaryMessenger() = default;
    // Delivers the message on a later turn of the event loop. The reply, when
    // given, runs exactly once on a later turn as well; a channel without a
    // handler, or a handler that drops its reply, answers with the empty reply.
    virtual void send(const QString &channel, const QByteArray &message, BinaryReply reply = {}) = 0;
    // A null handler removes the channel's handler.
    virtual void setMessageHandler(const QString &channel, BinaryMessageHandler handler) = 0;
    virtual bool hasHandler(const QString &channel) const = 0;
};

// The bus joining the two sides. Everything runs on the thread of the bus.
class ENGINE_EXPORT ChannelBus : public QObject
{
    Q_OBJECT
public:
    explicit ChannelBus(QObject *parent = nullptr);
    ~ChannelBus() override;

    BinaryMessenger *platformSide() const;
    BinaryMessenger *clientSide() const;

private:
    class Side;
    std::unique_ptr<Side> m_platform;
    std::unique_ptr<Side> m_client;
};

} // namespace engine
