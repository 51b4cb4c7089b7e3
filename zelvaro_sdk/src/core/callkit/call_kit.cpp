#include "core/callkit/call_kit.h"

namespace zel {

CallKit &CallKit::instance()
{
    static auto *kit = new CallKit;
    return *kit;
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
