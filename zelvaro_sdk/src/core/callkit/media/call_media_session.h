#pragma once

#include "core/callkit/media/room_media_link.h"
#include "core/callkit/room/room_media.h"

#include <QHash>

#include <memory>

namespace zel {

// A room's media over the media stack plug-in: one capture per source,
// published through the room's signalling link.
class CallMediaSession : public RoomMedia
{
    Q_OBJECT
public:
    // The room factory of the running client: a session of the plug-in's
    // media component, opened on the first call.
    static QCoro::Task<std::unique_ptr<RoomMedia>> open(Request request, QString output,
                                                        Json iceServers);

    explicit CallMediaSession(std::unique_ptr<CallMediaChannel> media, Request request,
                              QObject *parent = nullptr);
    ~CallMediaSession() override;

    RoomMediaLink &link() { return m_link; }

    QCoro::Task<qint64> publish(TrackSource source, QString deviceId, QString sid,
                                RoomOptions options) override;
    QCoro::Task<> prepare(TrackSource source, QString deviceId, RoomOptions options) override;
    QCoro::Task<> unpublish(TrackSource source) override;
    QCoro::Task<> setVideoQuality(TrackSource source, VideoQuality quality) override;
    QCoro::Task<> announce() override;
    QCoro::Task<> setMuted(TrackSource source, bool muted) override;
    bool isPublished(TrackSource source) const override;
    QCoro::Task<> switchDevice(TrackSource source, QString deviceId) override;
    QCoro::Task<> switchOutput(QString deviceId) override;
    qint64 localTexture(TrackSource source) const override;
    bool handleEvent(const QString &event, const Json &body) override;
    QCoro::Task<> setRemoteEnabled(QString sid, bool enabled) override;
    qint64 remoteTexture(const QString &sid) const override;
    QCoro::Task<> close() override;
    QCoro::Task<std::optional<AudioSenderStats>> senderStats(TrackSource source) override;
    QCoro::Task<std::optional<AudioReceiverStats>> audioReceiverStats(QString sid) override;
    QCoro::Task<std::optional<VideoReceiverStats>> videoReceiverStats(QString sid) override;

private:
    // The section a forwarded track arrives on; empty before it did.
    QString midOf(const QString &sid) const;

    // Opens the source's capture in the media component, not yet sent.
    QCoro::Task<CallMediaChannel::Published> openCapture(TrackSource source, QString deviceId,
                                                         RoomOptions options);

    RoomMediaLink m_link;
    QHash<int, CallMediaChannel::Published> m_published; // by TrackSource
    // Captures running before their publication: not sent yet.
    QHash<int, CallMediaChannel::Published> m_prepared; // by TrackSource
    QHash<int, bool> m_muted;
    // The full size and rate of each video source, as it was published.
    QHash<int, RoomOptions::VideoCapture> m_videoCaptures;
};

} // namespace zel
