/*
 * Runs a stream of events over a message channel, seen from both ends. EventChannel answers
 * "listen" and "cancel" and gives the stream handler a sink; EventStreamListener sends those calls
 * and sorts the messages that come back into its callbacks. The sink and its channel share one
 * flag per listener, and clearing it silences the sink wherever the handler keeps it.
 */
#include "event_channel.h"

#include "method_channel.h"

namespace engine {

EventSink::EventSink(BinaryMessenger *messenger, QString channel, std::shared_ptr<bool> active)
    : m_messenger(messenger), m_channel(std::move(channel)), m_active(std::move(active))
{
}

void EventSink::success(const Value &event)
{
    if (*m_active)
        m_messenger->send(m_channel, StandardMethodCodec::encodeSuccessEnvelope(event));
}

void EventSink::error(const QString &code, const QString &message, const Value &details)
{
    if (*m_active)
        m_messenger->send(m_channel,
                          StandardMethodCodec::encodeErrorEnvelope(code, message, details));
}

void EventSink::endOfStream()
{
    // The flag falls before the message goes out, so a second call sends nothing and a later
    // "cancel" is answered with an error.
    if (*m_active) {
        *m_active = false;
        m_messenger->send(m_channel, QByteArray());
    }
}

EventChannel::EventChannel(BinaryMessenger *messenger, QString name)
    : m_messenger(messenger), m_name(std::move(name))
{
}

void EventChannel::setStreamHandler(StreamHandler handler)
{
    MethodChannel channel(m_messenger, m_name);
    // A handler without onListen removes the channel's handler, even if onCancel is set.
    if (!handler.onListen) {
        channel.setMethodCallHandler(nullptr);
        return;
    }
    // The outer pointer is the handler's state and lasts from call to call; the inner flag belongs
    // to one listener. A new listen makes a new flag, so the old sink stays silent while the new
    // one sends.
    auto active = std::make_shared<std::shared_ptr<bool>>();
    channel.setMethodCallHandler([messenger = m_messenger, name = m_name,
                                  handler = std::move(handler),
                                  active](const MethodCall &call,
                                          std::unique_ptr<MethodResult> result) {
        if (call.method == QLatin1String("listen")) {
            // A second listen replaces the first listener, as a restart.
            if (*active)
                **active = false;
            *active = std::make_shared<bool>(true);
            // The flag is already true, so onListen may send events before it returns; they go out
            // ahead of the answer to "listen".
            auto error = handler.onListen(call.arguments,
                                          std::make_unique<EventSink>(messenger, name, *active));
            // The refused handler may have kept its sink, so that is switched off too.
            if (error) {
                **active = false;
                result->error(error->code, error->message);
            } else {
                result->success();
            }
        } else if (call.method == QLatin1String("cancel")) {
            // This holds before the first listen and after a refusal, a cancel or the end of the
            // stream.
            if (!*active || !**active) {
                result->error(QStringLiteral("error"), QStringLiteral("No active stream to cancel"));
                return;
            }
            **active = false;
            std::optional<StreamError> error;
            if (handler.onCancel)
                error = handler.onCancel(call.arguments);
            if (error)
                result->error(error->code, error->message);
            else
                result->success();
        } else {
            result->notImplemented();
        }
    });
}

EventStreamListener::EventStreamListener(BinaryMessenger *messenger, QString name)
    : m_messenger(messenger), m_name(std::move(name))
{
}

EventStreamListener::~EventStreamListener()
{
    cancel();
}

void EventStreamListener::listen(Callbacks callbacks, const Value &arguments,
                                 MethodReplyHandler onListenReply)
{
    // The handler is in place before "listen" goes out, because events may come back at once.
    m_messenger->setMessageHandler(
        m_name, [callbacks = std::move(callbacks)](const QByteArray &message, BinaryReply reply) {
            if (message.isEmpty()) {
                if (callbacks.onDone)
                    callbacks.onDone();
            } else {
                // A message that cannot be decoded comes out as a failure and so reaches onError.
                MethodReply event = StandardMethodCodec::decodeEnvelope(message);
                if (event.isSuccess()) {
                    if (callbacks.onEvent)
                        callbacks.onEvent(event.value);
                } else if (callbacks.onError) {
                    callbacks.onError(event.code, event.message);
                }
            }
            reply(QByteArray());
        });
    m_listening = true;
    MethodChannel(m_messenger, m_name).invokeMethod(QStringLiteral("listen"), arguments,
                                                    std::move(onListenReply));
}

void EventStreamListener::cancel()
{
    if (!m_listening)
        return;
    // Clearing the flag first makes a repeated cancel, or the destructor after it, do nothing.
    // Removing the handler before sending "cancel" keeps late events from the callbacks.
    m_listening = false;
    m_messenger->setMessageHandler(m_name, nullptr);
    MethodChannel(m_messenger, m_name).invokeMethod(QStringLiteral("cancel"));
}

} // namespace engine
