#pragma once

#include "core/callkit/room/room_types.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace zel {

// A call's media transport, driven by the room: captures published under the
// server's sids, the offers and candidates of the room's signalling, and the
// decoding of what the server forwards. Failures of its calls come out as
// RoomError.
class RoomMedia : public QObject
{
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    // Sends one request on the room's socket and answers its result.
    using Request = std::function<QCoro::Task<Json>(QString type, Json body)>;
    // Opens a session playing on the output device (empty: the default),
    // whose ICE uses the STUN and TURN servers the room named (the join
    // answer's "iceServers": [{urls, username, credential}]).
    using Factory = std::function<QCoro::Task<std::unique_ptr<RoomMedia>>(
        Request request, QString output, Json iceServers)>;

    using QObject::QObject;

    // Starts the source's capture on the device and sends it under the
    // server's sid; answers the texture of a video capture (0 for audio).
    virtual QCoro::Task<qint64> publish(TrackSource source, QString deviceId, QString sid,
                                        RoomOptions options) = 0;
    // Starts the source's capture before the room announces it, so that a
    // device that cannot be opened fails before anyone sees the track; the
    // next publish of the source sends this capture. Nothing where captures
    // start only when published.
    virtual QCoro::Task<> prepare(TrackSource source, QString deviceId, RoomOptions options)
    {
        Q_UNUSED(source)
        Q_UNUSED(deviceId)
        Q_UNUSED(options)
        co_return;
    }
    // Takes the source off the transport (or drops its prepared capture);
    // its capture stops.
    virtual QCoro::Task<> unpublish(TrackSource source) = 0;
    // Negotiates the transport with nothing to send: a participant who only
    // listens and watches still needs it, or nothing is forwarded to them.
    virtual QCoro::Task<> announce() = 0;
    // The one layer a published video sends: its full size and bit rate
    // (high), or less of both for receivers that ask for less.
    virtual QCoro::Task<> setVideoQuality(TrackSource source, VideoQuality quality)
    {
        Q_UNUSED(source)
        Q_UNUSED(quality)
        co_return;
    }
    // A muted capture keeps running and sends silence or black.
    virtual QCoro::Task<> setMuted(TrackSource source, bool muted) = 0;
    virtual bool isPublished(TrackSource source) const = 0;
    // Moves the source's running capture to another device without
    // renegotiating; nothing when the source is not published. Fails with
    // RoomError ("noDevice") and keeps the old device.
    virtual QCoro::Task<> switchDevice(TrackSource source, QString deviceId) = 0;
    // Moves the playback to another output device; fails as above.
    virtual QCoro::Task<> switchOutput(QString deviceId) = 0;
    // The texture a published video capture draws to; 0 when none.
    virtual qint64 localTexture(TrackSource source) const = 0;
    // One of the server's media events; false when it is not one.
    virtual bool handleEvent(const QString &event, const Json &body) = 0;
    // Stops or resumes decoding a forwarded track.
    virtual QCoro::Task<> setRemoteEnabled(QString sid, bool enabled) = 0;
    // The texture of a forwarded video track; 0 when none (yet).
    virtual qint64 remoteTexture(const QString &sid) const = 0;
    // Stops every capture and pipeline; idempotent.
    virtual QCoro::Task<> close() = 0;

    // The session's own counters. A published microphone: what the
    // publisher sent and the captured level; none when it is not published.
    virtual QCoro::Task<std::optional<AudioSenderStats>> senderStats(TrackSource source) = 0;
    // A forwarded track: what the subscriber received and decoded; none
    // before its stream arrived (or for a track of the other kind).
    virtual QCoro::Task<std::optional<AudioReceiverStats>> audioReceiverStats(QString sid) = 0;
    virtual QCoro::Task<std::optional<VideoReceiverStats>> videoReceiverStats(QString sid) = 0;

Q_SIGNALS:
    // A forwarded video track's texture came or went (0).
    void remoteVideoChanged(const QString &identity, const QString &sid, qint64 textureId);
    // A peer connection's state word ("publisher" or "subscriber"; "new",
    // "connecting", "connected", "disconnected", "failed", "closed"). "failed"
    // is also reported when its ICE transport fails.
    void transportStateChanged(const QString &transport, const QString &state);
    void failed(const QString &message);
    // A published capture stopped delivering samples, or resumed.
    void captureActiveChanged(zel::TrackSource source, bool active);
};

} // namespace zel
