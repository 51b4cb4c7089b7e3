/*
 * Holds what a room knows about one participant and tells observers when it changes. A room
 * implementation feeds it through setSpeaking, the apply functions and the publication list; the
 * signals go out after the fields are written, so a slot reads the new state. Metadata and
 * attributes over their size limits are logged and refused, leaving the old value. The local
 * participant's requests run the other way: they go to the RoomBackend and write no field here.
 */
#include "core/callkit/room/participant.h"

#include "core/callkit/room/room_backend.h"
#include "utils/logger.h"

namespace zel {

Participant::Participant(RoomBackend *backend, QString identity, QString name, ParticipantKind kind,
                         bool local, QObject *parent)
    : QObject(parent)
    , m_backend(backend)
    , m_identity(std::move(identity))
    , m_name(std::move(name))
    , m_kind(kind)
    , m_local(local)
{}

QList<TrackPublicationPtr> Participant::audioTrackPublications() const
{
    QList<TrackPublicationPtr> out;
    for (const auto &p : m_publications)
        if (p->kind() == TrackKind::Audio)
            out << p;
    return out;
}

QList<TrackPublicationPtr> Participant::videoTrackPublications() const
{
    QList<TrackPublicationPtr> out;
    for (const auto &p : m_publications)
        if (p->kind() == TrackKind::Video)
            out << p;
    return out;
}

TrackPublicationPtr Participant::publication(const QString &sid) const
{
    for (const auto &p : m_publications)
        if (p->sid() == sid)
            return p;
    return nullptr;
}

// With several publications of one source, the one added first wins.
TrackPublicationPtr Participant::publicationBySource(TrackSource source) const
{
    for (const auto &p : m_publications)
        if (p->source() == source)
            return p;
    return nullptr;
}

// A source with no publication and one whose publication is muted both count as disabled.
bool Participant::enabledSource(TrackSource source) const
{
    const auto p = publicationBySource(source);
    return p && !p->isMuted();
}

// A negative level means none was given: the last level stays while speaking and falls to 0
// otherwise. After (true, 0.6), a plain true keeps 0.6 and emits nothing, and a plain false stores
// 0 and emits changed().
void Participant::setSpeaking(bool speaking, double level)
{
    const double newLevel = level >= 0 ? level : (speaking ? m_audioLevel : 0.0);
    if (speaking == m_speaking && newLevel == m_audioLevel)
        return;
    m_speaking = speaking;
    m_audioLevel = newLevel;
    Q_EMIT changed();
}

void Participant::applyMetadata(const QString &metadata)
{
    if (metadata == m_metadata)
        return;
    // Refused whole rather than cut; a text of exactly the limit still passes.
    if (metadata.size() > kMaxParticipantMetadataChars) {
        slog().info(QStringLiteral("[Room] metadata of %1 refused: %2 characters")
                        .arg(m_identity)
                        .arg(metadata.size()));
        return;
    }
    m_metadata = metadata;
    Q_EMIT metadataUpdated(metadata);
    Q_EMIT changed();
}

// All or nothing: the limit is checked on a merged copy, so a replaced value counts once and a
// refusal leaves m_attributes untouched. With a=1, b=2 stored, an update of b=3, c=4 counts 6
// characters, and the signal carries b and c but not a.
void Participant::applyAttributes(const RoomAttributes &changedAttributes)
{
    RoomAttributes merged = m_attributes;
    for (auto it = changedAttributes.begin(); it != changedAttributes.end(); ++it)
        merged.insert(it.key(), it.value());
    qsizetype total = 0;
    for (auto it = merged.begin(); it != merged.end(); ++it)
        total += it.key().size() + it.value().size();
    if (total > kMaxParticipantAttributesChars) {
        slog().info(QStringLiteral("[Room] attributes of %1 refused: %2 characters")
                        .arg(m_identity)
                        .arg(total));
        return;
    }
    RoomAttributes really;
    for (auto it = changedAttributes.begin(); it != changedAttributes.end(); ++it) {
        // value() gives an empty string for an unknown key, so contains() is needed to notice a
        // new key whose value is empty.
        if (m_attributes.value(it.key()) != it.value() || !m_attributes.contains(it.key())) {
            m_attributes.insert(it.key(), it.value());
            really.insert(it.key(), it.value());
        }
    }
    if (really.isEmpty())
        return;
    Q_EMIT attributesChanged(really);
    Q_EMIT changed();
}

void Participant::applyConnectionQuality(ConnectionQuality quality)
{
    if (quality == m_quality)
        return;
    m_quality = quality;
    Q_EMIT connectionQualityUpdated(quality);
    Q_EMIT changed();
}

void Participant::addPublication(TrackPublicationPtr publication)
{
    m_publications.append(std::move(publication));
    Q_EMIT changed();
}

// Null, with no signal, when the sid is unknown. Otherwise the publication has left the list
// before changed() goes out, and the returned pointer hands it to the caller.
TrackPublicationPtr Participant::removePublication(const QString &sid)
{
    for (qsizetype i = 0; i < m_publications.size(); ++i) {
        if (m_publications[i]->sid() == sid) {
            auto p = m_publications.takeAt(i);
            Q_EMIT changed();
            return p;
        }
    }
    return nullptr;
}

LocalParticipant::LocalParticipant(RoomBackend *backend, QString identity, QString name,
                                   ParticipantKind kind, QObject *parent)
    : Participant(backend, std::move(identity), std::move(name), kind, true, parent)
{}

QCoro::Task<> LocalParticipant::setMicrophoneEnabled(bool enabled)
{
    return backend()->setMicrophoneEnabled(enabled);
}

QCoro::Task<> LocalParticipant::setCameraEnabled(bool enabled)
{
    return backend()->setCameraEnabled(enabled);
}

QCoro::Task<> LocalParticipant::setScreenShareEnabled(bool enabled)
{
    // As this function is a coroutine, the error travels in the task and reaches the caller on
    // awaiting it, not at the call.
    if (enabled)
        throw RoomError(
            RoomErrorKind::Other,
            QStringLiteral("screen share needs a desktop source: use publishScreenShare"));
    co_await backend()->disableScreenShare();
}

QCoro::Task<> LocalParticipant::publishScreenShare(const QString &desktopSourceId)
{
    return backend()->publishScreenShare(desktopSourceId);
}

QCoro::Task<> LocalParticipant::setAttributes(const RoomAttributes &attributes)
{
    return backend()->setLocalAttributes(attributes);
}

QCoro::Task<> LocalParticipant::setMetadata(const QString &metadata)
{
    return backend()->setLocalMetadata(metadata);
}

QCoro::Task<QString> LocalParticipant::performRpc(const QString &destinationIdentity,
                                                  const QString &method, const QString &payload,
                                                  qint64 responseTimeoutMs)
{
    return backend()->performRpc(destinationIdentity, method, payload, responseTimeoutMs);
}

} // namespace zel
