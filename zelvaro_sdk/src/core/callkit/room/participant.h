#pragma once

#include "core/callkit/room/track_publication.h"

#include <QDateTime>
#include <QList>
#include <QObject>

namespace zel {

// A participant of a room. Identity, kind and the attributes its token binds
// come from the server; the local participant cannot change them.
class Participant : public QObject
{
    Q_OBJECT
public:
    Participant(RoomBackend *backend, QString identity, QString name, ParticipantKind kind,
                bool local, QObject *parent = nullptr);

    QString identity() const { return m_identity; }
    QString name() const { return m_name; }
    ParticipantKind kind() const { return m_kind; }
    bool isLocal() const { return m_local; }
    QString metadata() const { return m_metadata; }
    RoomAttributes attributes() const { return m_attributes; }
    bool isSpeaking() const { return m_speaking; }
    double audioLevel() const { return m_audioLevel; }
    ConnectionQuality connectionQuality() const { return m_quality; }
    QDateTime joinedAt() const { return m_joinedAt; }

    bool isMicrophoneEnabled() const { return enabledSource(TrackSource::Microphone); }
    bool isCameraEnabled() const { return enabledSource(TrackSource::Camera); }
    bool isScreenShareEnabled() const { return enabledSource(TrackSource::ScreenShare); }
    // In publication order.
    QList<TrackPublicationPtr> audioTrackPublications() const;
    QList<TrackPublicationPtr> videoTrackPublications() const;
    QList<TrackPublicationPtr> trackPublications() const { return m_publications; }
    TrackPublicationPtr publication(const QString &sid) const;
    TrackPublicationPtr publicationBySource(TrackSource source) const;

    // Set by the speaking detection (and by the room's active-speaker list).
    void setSpeaking(bool speaking, double level = -1);

    // For room implementations; each emits the matching signal.
    void applyMetadata(const QString &metadata);
    // Merges: the given keys change, the others stay.
    void applyAttributes(const RoomAttributes &changed);
    void applyConnectionQuality(ConnectionQuality quality);
    void applyJoinedAt(const QDateTime &at) { m_joinedAt = at; }
    void addPublication(TrackPublicationPtr publication);
    TrackPublicationPtr removePublication(const QString &sid);
    void applyName(const QString &name) { m_name = name; }

Q_SIGNALS:
    void metadataUpdated(const QString &metadata);
    void attributesChanged(const zel::RoomAttributes &changed);
    void connectionQualityUpdated(zel::ConnectionQuality quality);
    void changed();

protected:
    RoomBackend *backend() const { return m_backend; }

private:
    bool enabledSource(TrackSource source) const;

    RoomBackend *m_backend;
    QString m_identity;
    QString m_name;
    ParticipantKind m_kind;
    bool m_local;
    QString m_metadata;
    RoomAttributes m_attributes;
    bool m_speaking = false;
    double m_audioLevel = 0;
    ConnectionQuality m_quality = ConnectionQuality::Unknown;
    QDateTime m_joinedAt;
    QList<TrackPublicationPtr> m_publications;
};

class LocalParticipant : public Participant
{
    Q_OBJECT
public:
    LocalParticipant(RoomBackend *backend, QString identity, QString name, ParticipantKind kind,
                     QObject *parent = nullptr);

    QCoro::Task<> setMicrophoneEnabled(bool enabled);
    QCoro::Task<> setCameraEnabled(bool enabled);
    QCoro::Task<> setScreenShareEnabled(bool enabled); // only false: publishing needs a source
    QCoro::Task<> publishScreenShare(const QString &desktopSourceId);
    // Completes on the server's acknowledgement; merges with what is set.
    QCoro::Task<> setAttributes(const RoomAttributes &attributes);
    QCoro::Task<> setMetadata(const QString &metadata);
    // Answers the reply text; fails with RoomRpcError on an error reply, the
    // time-out or a transport failure.
    QCoro::Task<QString> performRpc(const QString &destinationIdentity, const QString &method,
                                    const QString &payload, qint64 responseTimeoutMs = 10000);
};

class RemoteParticipant : public Participant
{
    Q_OBJECT
public:
    using Participant::Participant;
};

} // namespace zel
