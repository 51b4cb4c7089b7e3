#include "core/callkit/call_kit.h"

namespace zel {

CallKit &CallKit::instance()
{
    static auto *kit = new CallKit;
    return *kit;
}

QVariantMap CallKit::diagnosticSnapshot() const
{
    // The idle engine's telemetry: no room, no devices in use.
    return QVariantMap{
        {QStringLiteral("connection_state"), QStringLiteral("disconnected")},
        {QStringLiteral("active_call"), false},
        {QStringLiteral("mic_permission"), QStringLiteral("unknown")},
        {QStringLiteral("audio_route"), QStringLiteral("none")},
        {QStringLiteral("participants"), 0},
    };
}

void CallKit::setActiveCallForTest(std::function<bool()> probe)
{
    m_activeProbe = std::move(probe);
    Q_EMIT changed();
}

QCoro::Task<> CallKit::setScreenShareSource(QString sourceId)
{
    // No room exists before the call engine joins one, so there is nothing to
    // publish into yet.
    Q_UNUSED(sourceId)
    Q_EMIT changed();
    co_return;
}

} // namespace zel
