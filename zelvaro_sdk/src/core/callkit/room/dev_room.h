#pragma once

#include "core/callkit/room/local_media.h"
#include "core/callkit/room/room.h"
#include "core/callkit/room/room_backend.h"
#include "core/callkit/room/room_frame.h"
#include "core/callkit/room/room_media.h"
#include "utils/clock.h"
#include "utils/shared_result.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSslConfiguration>

#include <functional>

class QWebSocket;

namespace zel {

// The room of the service's dev server: JSON text frames over WSS at the
// workspace's room address (see tools/devserver/ROOM_PROTOCOL.md). Every
// request carries an id and gets one answer; events are pushed. A lost socket
// is resumed within the server's window with the secret of the session.
class DevRoom : public Room, private RoomBackend
{
    Q_OBJECT
public:
    // tls: the settings every connection of the client uses.
    DevRoom(RoomOptions options, QSslConfiguration tls, Clock &clock = Clock::system(),
            QObject *parent = nullptr);
    // tls: asked for them when the room opens its socket, so a room made
    // ahead of any call does not initialise the TLS back end.
    DevRoom(RoomOptions options, std::function<QSslConfiguration()> tls,
            Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~DevRoom() override;

    // How long opening the socket and the join's answer may take.
    void setSignalTimeoutMs(qint64 ms) { m_signalTimeoutMs = ms; }
    // Where the microphone, camera and screen-share publications capture
    // from; without a source they are published as records only.
    void setMediaSource(std::shared_ptr<LocalMediaSource> source);
    // How long opening a device may take before its publication fails.
    void setCaptureTimeoutMs(qint64 ms) { m_captureTimeoutMs = ms; }
    std::shared_ptr<LocalAudioTrack> microphoneTrack() const { return m_microphone; }
    std::shared_ptr<LocalVideoTrack> cameraTrack() const { return m_camera; }
    std::shared_ptr<LocalVideoTrack> screenTrack() const { return m_screen; }
    // Where the call's audio and video travel: a session opened when the
    // join succeeds and closed when the room is left. Without one the
    // publications are records only.
    void setMediaFactory(RoomMedia::Factory factory) { m_mediaFactory = std::move(factory); }
    // The call's media session while connected; null otherwise.
    RoomMedia *roomMedia() const { return m_rtc.get(); }
    // Media sessions of every room of the process not yet closed (a left
    // room's session closes after the leave).
    static int mediaSessions();

    QCoro::Task<> connect(QString url, QString token, RoomConnectOptions options) override;
    QCoro::Task<> disconnect() override;
    QCoro::Task<> dispose() override;
    QCoro::Task<QString> serverId() override;
    bool hasTransport(RoomTransport transport) const override;
    QCoro::Task<std::optional<QString>> transportState(RoomTransport transport) override;
    // A running capture or playback moves to the new device without leaving
    // the call or renegotiating; a device that cannot be opened fails the
    // switch and the old one goes on.
    QCoro::Task<> setAudioInput(QString deviceId) override;
    QCoro::Task<> setVideoInput(QString deviceId) override;
    QCoro::Task<> setAudioOutput(QString deviceId) override;

Q_SIGNALS:
    // A forwarded video track's texture came or went (0).
    void remoteVideoChanged(const QString &identity, const QString &sid, qint64 textureId);

protected:
    // Handles one text frame of the server as it arrived on the socket.
    void onText(const QString &text);

private:
    using Json = nlohmann::ordered_json;

    // RoomBackend
    QCoro::Task<> setLocalAttributes(RoomAttributes attributes) override;
    QCoro::Task<> setLocalMetadata(QString metadata) override;
    QCoro::Task<> setMicrophoneEnabled(bool enabled) override;
    QCoro::Task<> setCameraEnabled(bool enabled) override;
    QCoro::Task<> publishScreenShare(QString sourceId) override;
    QCoro::Task<> disableScreenShare() override;
    QCoro::Task<QString> performRpc(QString destination, QString method, QString payload,
                                    qint64 responseTimeoutMs) override;
    QCoro::Task<> setSubscribed(QString identity, QString sid, bool subscribed) override;
    QCoro::Task<> setTrackEnabled(QString identity, QString sid, bool enabled) override;
    QCoro::Task<> setPreferredQuality(QString identity, QString sid, VideoQuality quality) override;
    QCoro::Task<std::optional<AudioReceiverStats>> audioReceiverStats(QString identity,
                                                                      QString sid) override;
    QCoro::Task<std::optional<VideoReceiverStats>> videoReceiverStats(QString identity,
                                                                      QString sid) override;
    QCoro::Task<std::optional<AudioSenderStats>> audioSenderStats(QString sid) override;

    QCoro::Task<bool> openSocket();
    void dropSocket();
    // Sends a request and answers its result; fails with RoomError (code
    // "transport" when the socket went away, "timeout" when no answer came
    // within limitMs (0: the signal time-out), else the server's code).
    QCoro::Task<Json> request(QString type, Json body, qint64 limitMs = 0);
    // The keep-alive of the signal connection: a ping every few seconds, and
    // a connection that has said nothing for too long counts as lost (the
    // resume then runs as for a closed one).
    void startKeepAlive();
    void stopKeepAlive();
    void keepAliveTick();
    // Any frame of the server shows the connection carries.
    void heardFromServer();
    QCoro::Task<> ping();
    void connectionLost();
    // A participant whose earlier session the server replaced, or that left.
    void dropRemote(const QString &identity);
    // Brings a participant known before a resume up to the server's record,
    // announcing each difference as the event that would have told it.
    void applyResumedParticipant(RemoteParticipant *p, const Json &j);
    QCoro::Task<> publishOrUnmute(TrackSource source, bool enabled);
    // Opens the capture a publication of the source needs (nothing without a
    // media source); fails with RoomError within the capture time-out.
    QCoro::Task<> openCapture(TrackSource source);
    // Moves the running microphone captures (the call's and the room's own)
    // to the device; force: also when they seem to be on it already.
    QCoro::Task<> moveMicrophone(QString deviceId, bool force);
    template <class Track, class Open>
    QCoro::Task<std::shared_ptr<Track>> openBounded(Open open, QString what);
    void releaseCapture(TrackSource source);
    // Opens the media session after the join and sends the publications the
    // join made.
    QCoro::Task<> openRoomMedia();
    // The device (or desktop source) a publication of the source captures.
    QString captureDevice(TrackSource source) const;
    // Starts the source's capture in the media session before the track is
    // announced; answers why it could not (nothing without a session).
    QCoro::Task<std::optional<RoomError>> prepareMedia(TrackSource source);
    // Starts the source's capture in the media session under the sid;
    // answers why it could not.
    QCoro::Task<std::optional<RoomError>> sendMedia(TrackSource source, QString sid);
    QCoro::Task<> stopMedia(TrackSource source);
    // Follows a publication's mute in the media session; answers why a
    // capture turned back on could not start.
    QCoro::Task<std::optional<RoomError>> muteMedia(TrackSource source, QString sid, bool muted);
    // A publication whose capture could not start is taken back: off the
    // server, out of the local participant, its capture released.
    QCoro::Task<> withdrawPublication(TrackSource source, QString sid);
    bool handleMediaEvent(const QString &event, const Json &body);
    void closeRoomMedia();
    // A peer connection of the media session changed state; a failed one
    // starts the media's recovery.
    void onMediaTransport(const QString &transport, const QString &state);
    // A published capture stopped delivering samples, or resumed: its
    // track's active flag follows.
    void onCaptureActive(TrackSource source, bool active);
    // The room reconnects its media: a fresh session is negotiated (the
    // server drops the old peers first) until its transports connect, again
    // and again within the room's window; after that the room ends.
    QCoro::Task<> recoverMedia();
    // Whether every transport the failed session had negotiated is connected
    // in the current one.
    bool mediaRestored() const;
    static QCoro::Task<Json> requestOf(QPointer<DevRoom> room, QString type, Json body);
    void releaseCaptures();
    void onSocketClosed(QWebSocket *socket);
    void handleEvent(const RoomServerFrame &frame);
    void failPending(const QString &why);
    void applySnapshot(const Json &result, bool resume);
    RemoteParticipant *makeRemote(const Json &j);
    TrackPublicationPtr makePublication(const QString &identity, const Json &j, bool local);
    void addRemotePublication(RemoteParticipant *p, const TrackPublicationPtr &pub);
    QCoro::Task<> resumeLoop();
    QCoro::Task<> sleep(qint64 ms);
    void endWith(const QString &reason);
    void answerUnsupportedRpc(const QString &requestId);

    std::function<QSslConfiguration()> m_tls;
    Clock &m_clock;
    QWebSocket *m_socket = nullptr;
    QString m_url;
    QString m_token;
    QString m_roomSid;
    QString m_sessionId;
    QString m_resumeSecret;
    qint64 m_resumeWindowMs = 15000;
    Json m_iceServers = Json::array(); // the join answer's STUN and TURN servers
    qint64 m_signalTimeoutMs = 10000;
    qint64 m_captureTimeoutMs = 5000;
    std::shared_ptr<LocalMediaSource> m_media;
    std::shared_ptr<LocalAudioTrack> m_microphone;
    // The microphone's device went with none left: its captures run on
    // nothing until the microphone is turned on again, which moves them to
    // the device named then (the default when none is).
    bool m_microphoneAway = false;
    std::shared_ptr<LocalVideoTrack> m_camera;
    std::shared_ptr<LocalVideoTrack> m_screen;
    RoomMedia::Factory m_mediaFactory;
    std::unique_ptr<RoomMedia> m_rtc;
    bool m_rtcOpening = false;
    qint64 m_rtcGeneration = 0;
    QList<QPair<QString, Json>> m_rtcBacklog;
    // The current session's transport states, by transport.
    QHash<QString, QString> m_transportStates;
    // While the media recovers: the transports that must connect again, and
    // what settles once they have.
    bool m_recovering = false;
    QSet<QString> m_wantedTransports;
    SharedResult<bool> m_mediaUp;
    // The desktop source the next screen-share publication captures.
    QString m_screenSource;
    qint64 m_nextId = 1;
    bool m_leaving = false;
    bool m_resuming = false;
    qint64 m_joinGeneration = 0; // a recovery of an earlier join stops
    QHash<qint64, SharedResult<Json>> m_pending;
    Clock::TimerId m_keepAliveTimer = 0;
    bool m_pingWaiting = false;
    // When the waiting ping could leave (the clock's monotonic ms), or -1.
    qint64 m_pingUnansweredSinceMs = -1;
    qint64 m_pingSerial = 0;
};

} // namespace zel
