#pragma once

#include "core/callkit/room/room_types.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace zel {

// The work behind participants, publications and tracks: the room
// implementation (over the network, or scripted in tests) answers it.
class RoomBackend
{
public:
    virtual ~RoomBackend() = default;

    // Local participant. setAttributes merges: the given keys change, the others stay.
    virtual QCoro::Task<> setLocalAttributes(RoomAttributes attributes) = 0;
    virtual QCoro::Task<> setLocalMetadata(QString metadata) = 0;
    virtual QCoro::Task<> setMicrophoneEnabled(bool enabled) = 0;
    virtual QCoro::Task<> setCameraEnabled(bool enabled) = 0;
    virtual QCoro::Task<> publishScreenShare(QString sourceId) = 0;
    virtual QCoro::Task<> disableScreenShare() = 0;
    virtual QCoro::Task<QString> performRpc(QString destination, QString method, QString payload,
                                            qint64 responseTimeoutMs) = 0;

    // Remote publications.
    virtual QCoro::Task<> setSubscribed(QString identity, QString sid, bool subscribed) = 0;
    virtual QCoro::Task<> setTrackEnabled(QString identity, QString sid, bool enabled) = 0;
    virtual QCoro::Task<> setPreferredQuality(QString identity, QString sid,
                                              VideoQuality quality) = 0;

    // Statistics; nothing when the track has none (yet).
    virtual QCoro::Task<std::optional<AudioReceiverStats>> audioReceiverStats(QString identity,
                                                                              QString sid) = 0;
    virtual QCoro::Task<std::optional<VideoReceiverStats>> videoReceiverStats(QString identity,
                                                                              QString sid) = 0;
    virtual QCoro::Task<std::optional<AudioSenderStats>> audioSenderStats(QString sid) = 0;
};

} // namespace zel
