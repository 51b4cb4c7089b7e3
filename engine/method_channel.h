#pragma once

#include "binary_messenger.h"
#include "engine_export.h"
#include "standard_codec.h"

#include <functional>
#include <memory>

namespace engine {

// The one answer to a method call. Exactly one of the three replies goes out;
// further replies are ignored, and a result released without a reply answers
// "not implemented".
class ENGINE_EXPORT MethodResult
{
public:
    virtual ~MethodResult();
    void success(const Value &result = Value());
    void error(const QString &code, const QString &message = {}, const Value &details = Value());
    void notImplemented();
    bool isAnswered() const { return m_answered; }

protected:
    // Subclasses that send their reply themselves call this from their destructor.
    void answerIfPending();
    virtual void onSuccess(const Value &result) = 0;
    virtual void onError(const QString &code, const QString &message, const Value &details) = 0;
    virtual void onNotImplemented() = 0;

private:
    bool claim();
    bool m_answered = false;
};

// A result that hands the reply to functions (used by tests and plug-ins that
// answer from code that is not a channel).
class ENGINE_EXPORT MethodResultFunctions : public MethodResult
{
public:
    using Handler = std::function<void(const MethodReply &)>;
    explicit MethodResultFunctions(Handler handler) : m_handler(std::move(handler)) {}
    ~MethodResultFunctions() override { answerIfPending(); }

protected:
    void onSuccess(const Value &result) override;
    void onError(const QString &code, const QString &message, const Value &details) override;
    void onNotImplemented() override;

private:
    Handler m_handler;
};

using MethodCallHandler =
    std::function<void(const MethodCall &call, std::unique_ptr<MethodResult> result)>;
using MethodReplyHandler = std::function<void(const MethodReply &reply)>;

// A named channel of method calls over one side of the bus, with the standard
// method codec. The channel object may be released after its handler is set;
// the handler stays with the messenger.
class ENGINE_EXPORT MethodChannel
{
public:
    MethodChannel(BinaryMessenger *messenger, QString name);

    const QString &name() const { return m_name; }

    // A message that is not a method call never reaches the handler: the channel
    // writes "Unable to construct method call from message on channel <name>" to
    // standard error and answers "not implemented".
    void setMethodCallHandler(MethodCallHandler handler);
    void invokeMethod(const QString &method, const Value &arguments = Value(),
                      MethodReplyHandler onReply = {});

private:
    BinaryMessenger *m_messenger;
    QString m_name;
};

} // namespace engine
