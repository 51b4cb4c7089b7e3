#pragma once

#include "core/callkit/room/participant.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace zel {

// The reason of a room that ended because its media transports failed and
// could not be negotiated again within the room's window.
inline constexpr char kRoomMediaFailedReason[] = "mediaFailed";
// The reasons of a room whose signal connection was lost and could not be
// resumed: the server did not answer within the room's window, or it no
// longer knew the session.
inline constexpr char kRoomResumeTimeoutReason[] = "resumeTimeout";
inline constexpr char kRoomResumeRefusedReason[] = "resumeRefused";

// One event of a room, as its events listener delivers it.
struct RoomEvent
{
    enum class Type {
        Connected,
        Reconnecting,
        Reconnected,
        Disconnected,           // reason
        RecordingStatusChanged, // recording
        ParticipantConnected,
        ParticipantDisconnected,
        TrackPublished,   // remote: identity, sid
        TrackUnpublished, // remote: identity, sid
        TrackSubscribed,
        TrackUnsubscribed,
        LocalTrackPublished,
        LocalTrackUnpublished,
        TrackMuted,
        TrackUnmuted,
        ParticipantMetadataUpdated,   // metadata
        ParticipantAttributesChanged, // attributes: the changed keys only
        ConnectionQualityChanged,     // quality
        ActiveSpeakersChanged,        // speakers, loudest first
    };
    Type type;
    QString identity;
    QString sid;
    TrackSource source = TrackSource::Unknown;
    TrackKind kind = TrackKind::Audio;
    QString reason;
    QString metadata;
    RoomAttributes attributes;
    bool recording = false;
    ConnectionQuality quality = ConnectionQuality::Unknown;
    QStringList speakers;
};

// Delivers a room's events until it is disposed.
class RoomEventsListener : public QObject
{
    Q_OBJECT
public:
    bool isDisposed() const { return m_disposed; }
    // Stops delivery; completes at once (the shape lets an engine await it).
    QCoro::Task<> dispose();

Q_SIGNALS:
    void event(const zel::RoomEvent &event);

private:
    friend class Room;
    bool m_disposed = false;
};

// A meeting room: connection, participants in join order, events, text
// streams, remote procedure calls, transports and devices. Implementations:
// DevRoom (the service's room over the network) and, in tests, FakeRoom.
class Room : public QObject
{
    Q_OBJECT
public:
    using TextStreamHandler = std::function<void(const TextStreamInfo &info, const QString &text)>;
    using FailureHook = std::function<void(const RoomError &error)>;

    explicit Room(RoomOptions options, QObject *parent = nullptr);
    ~Room() override;

    const RoomOptions &options() const { return m_options; }

    // Fails with RoomError; the kind tells a join failure's reason.
    virtual QCoro::Task<> connect(QString url, QString token, RoomConnectOptions options) = 0;
    // Both may hang or fail; the caller bounds them.
    virtual QCoro::Task<> disconnect() = 0;
    virtual QCoro::Task<> dispose() = 0;

    RoomConnectionState connectionState() const { return m_state; }
    QString connectionStateName() const { return roomConnectionStateName(m_state); }
    virtual QCoro::Task<QString> serverId() = 0;
    LocalParticipant *localParticipant() const { return m_local; }
    QList<RemoteParticipant *> remoteParticipants() const { return m_remotes; }
    RemoteParticipant *remoteParticipant(const QString &identity) const;
    Participant *participant(const QString &identity) const;
    bool isRecording() const { return m_recording; }
    QList<Participant *> activeSpeakers() const;

    std::shared_ptr<RoomEventsListener> createListener();

    // Fails (RoomError, kind other) when the topic already has a handler.
    void registerTextStreamHandler(const QString &topic, TextStreamHandler handler);
    void unregisterTextStreamHandler(const QString &topic);

    // None when that transport has no peer connection; otherwise a query that
    // answers a state word or nothing, and may hang or fail.
    virtual bool hasTransport(RoomTransport transport) const = 0;
    virtual QCoro::Task<std::optional<QString>> transportState(RoomTransport transport) = 0;

    // Devices the room uses (identifiers of the hardware service).
    virtual QCoro::Task<> setAudioInput(QString deviceId);
    virtual QCoro::Task<> setVideoInput(QString deviceId);
    virtual QCoro::Task<> setAudioOutput(QString deviceId);
    QString audioInput() const { return m_audioInput; }
    QString videoInput() const { return m_videoInput; }
    QString audioOutput() const { return m_audioOutput; }

    // Where failures of the room's own asynchronous work go (a frame that
    // does not decode arrives as kind signal-decode with its text).
    void setFailureHook(FailureHook hook) { m_failureHook = std::move(hook); }

Q_SIGNALS:
    void stateChanged(zel::RoomConnectionState state);
    // The capture of a publication the room made on its own (those of the
    // join) could not start: the publication was taken back.
    void captureFailed(zel::TrackSource source, const QString &message);

protected:
    void emitEvent(const RoomEvent &event);
    void reportFailure(const RoomError &error);
    void setState(RoomConnectionState state);
    void setRecording(bool recording) { m_recording = recording; }
    void setLocal(LocalParticipant *local);
    void addRemote(RemoteParticipant *remote);
    RemoteParticipant *takeRemote(const QString &identity);
    void clearParticipants();
    void setActiveSpeakers(const QStringList &identities) { m_speakers = identities; }
    // Delivers a whole text stream to its topic's handler; false without one.
    bool deliverTextStream(const TextStreamInfo &info, const QString &text);

private:
    RoomOptions m_options;
    RoomConnectionState m_state = RoomConnectionState::Disconnected;
    LocalParticipant *m_local = nullptr;
    QList<RemoteParticipant *> m_remotes;
    bool m_recording = false;
    QStringList m_speakers;
    QList<std::weak_ptr<RoomEventsListener>> m_listeners;
    QHash<QString, TextStreamHandler> m_textHandlers;
    FailureHook m_failureHook;
    QString m_audioInput;
    QString m_videoInput;
    QString m_audioOutput;
};

} // namespace zel
