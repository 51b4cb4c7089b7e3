#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace zel {

// The platform's native call interface, as the engine uses it.
class CallProvider
{
public:
    virtual ~CallProvider() = default;
    // The call the platform shows as running, if any.
    virtual std::optional<QString> activeCall() const = 0;
    // Runs the operation that starts an outgoing call and waits for it.
    virtual QCoro::Task<> startOutgoingCall(std::function<QCoro::Task<>()> start) = 0;
    // Ends the platform's record of a call.
    virtual QCoro::Task<> endNativeCall(QString callId) = 0;
};

// The desktop has no native call interface: no call is ever shown as running,
// a start runs as given and an end has nothing to end.
class CallProviderDesktop : public CallProvider
{
public:
    std::optional<QString> activeCall() const override { return std::nullopt; }
    QCoro::Task<> startOutgoingCall(std::function<QCoro::Task<>()> start) override;
    QCoro::Task<> endNativeCall(QString callId) override;
};

} // namespace zel
