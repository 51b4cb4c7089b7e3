#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace zel {

// What a call is for: every caller describes its call with one and pushes
// "/meeting"; the meeting screen starts the call from it.
struct CallOptions
{
    QString actorId;
    QString workspaceId;
    // Empty for every call this client starts, until the engine gives it one.
    QString callId;
    QString title;
    bool microphoneOn = false;
    bool cameraOn = false;
    // The peer of a one-to-one call.
    std::optional<qint64> peerUserId;
    std::optional<qint64> peerSaId;
    // Run at most once when the call ends.
    std::function<void()> onCallEnded;

    // The same call with another call identifier.
    CallOptions copyWith(QString newCallId) const
    {
        CallOptions copy = *this;
        copy.callId = std::move(newCallId);
        return copy;
    }
};

} // namespace zel
