/*
 * Carries method calls and their answers over a binary messenger. invokeMethod encodes a call and
 * decodes its reply; on the other side the installed handler decodes the call and passes it on
 * with a result object that owns the reply. The public answers go through claim, which lets the
 * first one pass to the subclass hooks, where it is encoded or handed to a function.
 */
#include "method_channel.h"

#include <cstdio>

namespace engine {

MethodResult::~MethodResult() = default;

bool MethodResult::claim()
{
    if (m_answered) {
        std::fputs("A method result was answered twice; the second answer is ignored.\n", stderr);
        return false;
    }
    // Set before the hook runs, so a hook that leads back here cannot answer again.
    m_answered = true;
    return true;
}

void MethodResult::success(const Value &result)
{
    if (claim())
        onSuccess(result);
}

void MethodResult::error(const QString &code, const QString &message, const Value &details)
{
    if (claim())
        onError(code, message, details);
}

void MethodResult::notImplemented()
{
    if (claim())
        onNotImplemented();
}

// The subclass destructor has to make this call: once the base destructor runs, the overrides are
// gone and the pure virtual hook has no target.
void MethodResult::answerIfPending()
{
    if (!m_answered) {
        m_answered = true;
        onNotImplemented();
    }
}

void MethodResultFunctions::onSuccess(const Value &result)
{
    // An empty handler is allowed; the answer is dropped, yet the result counts as answered.
    if (m_handler)
        m_handler(MethodReply::success(result));
}

void MethodResultFunctions::onError(const QString &code, const QString &message,
                                    const Value &details)
{
    if (m_handler)
        m_handler(MethodReply::failure(code, message, details));
}

void MethodResultFunctions::onNotImplemented()
{
    if (m_handler)
        m_handler(MethodReply::notImplemented());
}

namespace {

class ChannelMethodResult : public MethodResult
{
public:
    explicit ChannelMethodResult(BinaryReply reply) : m_reply(std::move(reply)) {}
    ~ChannelMethodResult() override { answerIfPending(); }

protected:
    void onSuccess(const Value &result) override
    {
        m_reply(StandardMethodCodec::encodeSuccessEnvelope(result));
    }
    void onError(const QString &code, const QString &message, const Value &details) override
    {
        m_reply(StandardMethodCodec::encodeErrorEnvelope(code, message, details));
    }
    // Empty bytes are what decodeEnvelope reads as "not implemented".
    void onNotImplemented() override { m_reply(QByteArray()); }

private:
    BinaryReply m_reply;
};

} // namespace

MethodChannel::MethodChannel(BinaryMessenger *messenger, QString name)
    : m_messenger(messenger), m_name(std::move(name))
{
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    if (!handler) {
        m_messenger->setMessageHandler(m_name, nullptr);
        return;
    }
    // Name and handler are captured by value and "this" is not, since channels are often
    // temporaries, as in EventStreamListener.
    m_messenger->setMessageHandler(
        m_name, [name = m_name, handler = std::move(handler)](const QByteArray &message,
                                                               BinaryReply reply) {
            auto call = StandardMethodCodec::decodeMethodCall(message);
            if (!call) {
                std::fprintf(stderr, "Unable to construct method call from message on channel %s\n",
                             name.toUtf8().constData());
                std::fflush(stderr);
                // The caller still gets an answer and does not wait in vain.
                reply(QByteArray());
                return;
            }
            // The result now owns the reply, so the handler may keep it and answer after
            // returning.
            handler(*call, std::make_unique<ChannelMethodResult>(std::move(reply)));
        });
}

void MethodChannel::invokeMethod(const QString &method, const Value &arguments,
                                 MethodReplyHandler onReply)
{
    // Stays empty when the caller wants no answer.
    BinaryReply reply;
    if (onReply) {
        reply = [onReply = std::move(onReply)](const QByteArray &bytes) {
            onReply(StandardMethodCodec::decodeEnvelope(bytes));
        };
    }
    m_messenger->send(m_name, StandardMethodCodec::encodeMethodCall({method, arguments}),
                      std::move(reply));
}

} // namespace engine
