#pragma once

#include "core/callkit/room/room.h"
#include "core/callkit/room/room_backend.h"
#include "utils/shared_result.h"

#include <QHash>
#include <QStringList>

namespace zel {

// A room in this process for unit tests: participants, publications, events,
// statistics and text streams are scripted, and every operation answers,
// fails or hangs on command. Operation names: "connect", "disconnect",
// "dispose", "setAttributes", "setMetadata", "microphone", "camera",
// "screenShare", "rpc", "subscribe", "stats", "transportState".
class FakeRoom : public Room, public RoomBackend
{
    Q_OBJECT
public:
    enum class Mode { Answer, Fail, Hang };

    explicit FakeRoom(RoomOptions options = {}, QObject *parent = nullptr);

    // What an operation does from now on; a failure is a RoomError of `kind`.
    void script(const QString &operation, Mode mode, RoomErrorKind kind = RoomErrorKind::Other);
    // Lets every hung operation go on (and answer) now.
    void releaseHung();
    // Makes every hung operation fail now (a RoomError of `kind`).
    void failHung(RoomErrorKind kind = RoomErrorKind::Other);
    int hungCount() const { return int(m_hung.size()); }
    // Every operation called, in order.
    QStringList calls() const { return m_calls; }
    QString lastUrl() const { return m_url; }
    QString lastToken() const { return m_token; }
    RoomConnectOptions lastConnectOptions() const { return m_connectOptions; }

    // Scripting the room.
    void setLocalIdentity(const QString &identity, const QString &name = {});
    RemoteParticipant *addRemote(const QString &identity,
                                 ParticipantKind kind = ParticipantKind::Standard,
                                 const RoomAttributes &attributes = {});
    void removeRemote(const QString &identity);
    TrackPublicationPtr publishRemote(const QString &identity, const QString &sid,
                                      TrackSource source, const QString &name = {});
    void unpublishRemote(const QString &identity, const QString &sid);
    void setSpeakers(const QStringList &identities);
    void setRecordingNow(bool recording);
    void dropConnection();    // reconnecting
    void restoreConnection(); // reconnected
    void resumeSilently();    // connected again, without the reconnected event
    void endFromServer(const QString &reason);
    void emitRaw(const RoomEvent &event) { emitEvent(event); }
    void sendText(const TextStreamInfo &info, const QString &text)
    {
        deliverTextStream(info, text);
    }
    void failAsync(const RoomError &error) { reportFailure(error); }
    void setRpcAnswer(const QString &method, const QString &answer)
    {
        m_rpcAnswers.insert(method, answer);
    }
    void setAudioStats(const QString &sid, const AudioReceiverStats &stats)
    {
        m_audio.insert(sid, stats);
    }
    void setVideoStats(const QString &sid, const VideoReceiverStats &stats)
    {
        m_video.insert(sid, stats);
    }
    void setSenderStats(const QString &sid, const AudioSenderStats &stats)
    {
        m_sender.insert(sid, stats);
    }
    void setTransport(RoomTransport transport, bool exists, std::optional<QString> state);
    // A microphone that acknowledges every switch, the join's included, and
    // stays as it is.
    void setMicrophoneStuck(bool stuck) { m_microphoneStuck = stuck; }

    QCoro::Task<> connect(QString url, QString token, RoomConnectOptions options) override;
    QCoro::Task<> disconnect() override;
    QCoro::Task<> dispose() override;
    QCoro::Task<QString> serverId() override;
    bool hasTransport(RoomTransport transport) const override;
    QCoro::Task<std::optional<QString>> transportState(RoomTransport transport) override;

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

private:
    // Answers, fails or hangs as scripted.
    QCoro::Task<> gate(QString operation);
    QCoro::Task<> toggleLocal(TrackSource source, bool enabled, QString operation);

    struct Script
    {
        Mode mode = Mode::Answer;
        RoomErrorKind kind = RoomErrorKind::Other;
    };
    QHash<QString, Script> m_scripts;
    QList<SharedResult<bool>> m_hung;
    QStringList m_calls;
    QString m_url;
    QString m_token;
    RoomConnectOptions m_connectOptions;
    QString m_identity = QStringLiteral("local");
    QString m_name = QStringLiteral("Local");
    int m_nextSid = 1;
    QHash<QString, QString> m_rpcAnswers;
    QHash<QString, AudioReceiverStats> m_audio;
    QHash<QString, VideoReceiverStats> m_video;
    QHash<QString, AudioSenderStats> m_sender;
    bool m_microphoneStuck = false;
    bool m_publisher = false;
    bool m_subscriber = true;
    std::optional<QString> m_publisherState;
    std::optional<QString> m_subscriberState = QStringLiteral("connected");
};

} // namespace zel
