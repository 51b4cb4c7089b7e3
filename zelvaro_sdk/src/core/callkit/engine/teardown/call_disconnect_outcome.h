#pragma once

#include <QString>

namespace zel {

// How the teardown of a call's room ended.
enum class CallDisconnectOutcome {
    completed,    // the room disconnected within the limit
    notConnected, // the room was already disconnected; it was only disposed
    timedOut,     // the disconnect passed its limit; the room was disposed
    failed,       // the disconnect failed; the room was disposed
    abandoned,    // the disposal failed or passed its limit
};

inline QString callDisconnectOutcomeName(CallDisconnectOutcome outcome)
{
    switch (outcome) {
    case CallDisconnectOutcome::completed:
        return QStringLiteral("completed");
    case CallDisconnectOutcome::notConnected:
        return QStringLiteral("notConnected");
    case CallDisconnectOutcome::timedOut:
        return QStringLiteral("timedOut");
    case CallDisconnectOutcome::failed:
        return QStringLiteral("failed");
    case CallDisconnectOutcome::abandoned:
        return QStringLiteral("abandoned");
    }
    return {};
}

} // namespace zel
