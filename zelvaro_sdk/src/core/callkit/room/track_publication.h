#pragma once

#include "core/callkit/room/room_types.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>

namespace zel {

class RoomBackend;

// A track of media as the room knows it. Remote video carries no media here:
// its renderer draws a frame made locally.
class RoomTrack
{
public:
    RoomTrack(RoomBackend *backend, QString identity, QString sid, TrackKind kind,
              TrackSource source, bool local);

    QString sid() const { return m_sid; }
    QString participantIdentity() const { return m_identity; }
    TrackKind kind() const { return m_kind; }
    TrackSource source() const { return m_source; }
    bool isLocal() const { return m_local; }
    // A local track whose capture delivers samples (the microphone's
    // "active" flag); the room lowers it when its capture stops delivering.
    bool isActive() const { return m_active; }
    void setActive(bool active) { m_active = active; }

    QCoro::Task<std::optional<AudioReceiverStats>> audioReceiverStats() const;
    QCoro::Task<std::optional<VideoReceiverStats>> videoReceiverStats() const;
    QCoro::Task<std::optional<AudioSenderStats>> senderStats() const;

private:
    RoomBackend *m_backend;
    QString m_identity;
    QString m_sid;
    TrackKind m_kind;
    TrackSource m_source;
    bool m_local;
    bool m_active = true;
};

// A published track of a participant. Remote ones can be subscribed,
// unsubscribed, enabled and given a preferred quality.
class TrackPublication
{
public:
    TrackPublication(RoomBackend *backend, QString identity, QString sid, QString name,
                     TrackSource source, TrackKind kind, bool muted, bool local);

    QString sid() const { return m_sid; }
    QString name() const { return m_name; }
    TrackSource source() const { return m_source; }
    TrackKind kind() const { return m_kind; }
    QString participantIdentity() const { return m_identity; }
    bool isLocal() const { return m_local; }
    bool isMuted() const { return m_muted; }
    bool subscriptionAllowed() const { return m_subscriptionAllowed; }
    bool isSubscribed() const { return m_subscribed; }
    bool isEnabled() const { return m_enabled; }
    VideoQuality preferredQuality() const { return m_quality; }
    // The track once subscribed (always for local ones); none before.
    std::shared_ptr<RoomTrack> track() const { return m_subscribed ? m_track : nullptr; }

    // Remote only; subscribing what is subscribed (and the reverse) does nothing.
    QCoro::Task<> subscribe();
    QCoro::Task<> unsubscribe();
    QCoro::Task<> setEnabled(bool enabled);
    QCoro::Task<> setVideoQuality(VideoQuality quality);

    // For room implementations.
    void applyMuted(bool muted) { m_muted = muted; }
    void applySubscribed(bool subscribed) { m_subscribed = subscribed; }
    void applySubscriptionAllowed(bool allowed) { m_subscriptionAllowed = allowed; }

private:
    RoomBackend *m_backend;
    QString m_identity;
    QString m_sid;
    QString m_name;
    TrackSource m_source;
    TrackKind m_kind;
    bool m_muted;
    bool m_local;
    bool m_subscriptionAllowed = true;
    bool m_subscribed;
    bool m_enabled = true;
    VideoQuality m_quality = VideoQuality::High;
    std::shared_ptr<RoomTrack> m_track;
};

using TrackPublicationPtr = std::shared_ptr<TrackPublication>;

} // namespace zel
