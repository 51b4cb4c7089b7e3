#pragma once

#include "binary_messenger.h"
#include "method_channel.h"
#include "engine_export.h"
#include "standard_codec.h"

#include <functional>
#include <memory>
#include <optional>

namespace engine {

// Where a platform-side stream sends its events. After the listener cancels,
// or after endOfStream, further events are dropped.
class ENGINE_EXPORT EventSink
{
public:
    EventSink(BinaryMessenger *messenger, QString channel, std::shared_ptr<bool> active);
    void success(const Value &event);
    void error(const QString &code, const QString &message = {}, const Value &details = Value());
    void endOfStream();
    bool isActive() const { return *m_active; }

private:
    BinaryMessenger *m_messenger;
    QString m_channel;
    std::shared_ptr<bool> m_active;
};

struct StreamError
{
    QString code;
    QString message;
};

struct StreamHandler
{
    // Called when the client starts listening; an error refuses the listener.
    std::function<std::optional<StreamError>(const Value &arguments,
                                             std::unique_ptr<EventSink> sink)>
        onListen;
    std::function<std::optional<StreamError>(const Value &arguments)> onCancel;
};

// Platform side of a stream of events. The client starts and stops listening with
// the method calls "listen" and "cancel" on the channel; events travel back on the
// same channel name as success or error envelopes, and the empty message ends
// the stream.
class ENGINE_EXPORT EventChannel
{
public:
    EventChannel(BinaryMessenger *messenger, QString name);
    void setStreamHandler(StreamHandler handler);

private:
    BinaryMessenger *m_messenger;
    QString m_name;
};

// Client side of a stream of events.
class ENGINE_EXPORT EventStreamListener
{
public:
    struct Callbacks
    {
        std::function<void(const Value &)> onEvent;
        std::function<void(const QString &code, const QString &message)> onError;
        std::function<void()> onDone;
    };

    EventStreamListener(BinaryMessenger *messenger, QString name);
    ~EventStreamListener();
    void listen(Callbacks callbacks, const Value &arguments = Value(),
                MethodReplyHandler onListenReply = {});
    void cancel();
    // The messenger went away with its engine: forgets the stream without
    // touching it (neither now nor when destroyed).
    void abandon() { m_listening = false; }

private:
    BinaryMessenger *m_messenger;
    QString m_name;
    bool m_listening = false;
};

} // namespace engine
