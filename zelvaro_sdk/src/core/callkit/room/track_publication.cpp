/*
 * Keeps the client-side state of a published track and passes changes and statistics queries on to
 * the room backend. A publication owns one RoomTrack, and both hold the same raw backend pointer,
 * which must outlive them. Requests that do not fit the track, or would change nothing, end
 * without reaching the backend.
 */
#include "core/callkit/room/track_publication.h"

#include "core/callkit/room/room_backend.h"

namespace zel {

RoomTrack::RoomTrack(RoomBackend *backend, QString identity, QString sid, TrackKind kind,
                     TrackSource source, bool local)
    : m_backend(backend)
    , m_identity(std::move(identity))
    , m_sid(std::move(sid))
    , m_kind(kind)
    , m_source(source)
    , m_local(local)
{}

QCoro::Task<std::optional<AudioReceiverStats>> RoomTrack::audioReceiverStats() const
{
    // Receiver statistics exist for remote tracks only, so a local track or one of the other kind
    // answers nothing without asking the backend.
    if (m_local || m_kind != TrackKind::Audio)
        co_return std::nullopt;
    co_return co_await m_backend->audioReceiverStats(m_identity, m_sid);
}

QCoro::Task<std::optional<VideoReceiverStats>> RoomTrack::videoReceiverStats() const
{
    if (m_local || m_kind != TrackKind::Video)
        co_return std::nullopt;
    co_return co_await m_backend->videoReceiverStats(m_identity, m_sid);
}

QCoro::Task<std::optional<AudioSenderStats>> RoomTrack::senderStats() const
{
    if (!m_local || m_kind != TrackKind::Audio)
        co_return std::nullopt;
    co_return co_await m_backend->audioSenderStats(m_sid);
}

// The track is built at once from the stored identity and sid, since the parameters have already
// been moved from. It is kept across unsubscribing, so a later subscription hands out the same
// RoomTrack. A local publication starts out subscribed.
TrackPublication::TrackPublication(RoomBackend *backend, QString identity, QString sid,
                                   QString name, TrackSource source, TrackKind kind, bool muted,
                                   bool local)
    : m_backend(backend)
    , m_identity(std::move(identity))
    , m_sid(std::move(sid))
    , m_name(std::move(name))
    , m_source(source)
    , m_kind(kind)
    , m_muted(muted)
    , m_local(local)
    , m_subscribed(local)
    , m_track(std::make_shared<RoomTrack>(backend, m_identity, m_sid, kind, source, local))
{}

QCoro::Task<> TrackPublication::subscribe()
{
    if (m_local || m_subscribed)
        co_return;
    co_await m_backend->setSubscribed(m_identity, m_sid, true);
    // Set only after the backend call succeeds. If that throws, the flag keeps its old value and a
    // later call tries again; the other setters follow the same order.
    m_subscribed = true;
}

QCoro::Task<> TrackPublication::unsubscribe()
{
    if (m_local || !m_subscribed)
        co_return;
    co_await m_backend->setSubscribed(m_identity, m_sid, false);
    m_subscribed = false;
}

QCoro::Task<> TrackPublication::setEnabled(bool enabled)
{
    if (m_local || m_enabled == enabled)
        co_return;
    co_await m_backend->setTrackEnabled(m_identity, m_sid, enabled);
    m_enabled = enabled;
}

QCoro::Task<> TrackPublication::setVideoQuality(VideoQuality quality)
{
    // Quality starts as High, so asking for High on a fresh publication sends nothing.
    if (m_local || m_kind != TrackKind::Video || m_quality == quality)
        co_return;
    co_await m_backend->setPreferredQuality(m_identity, m_sid, quality);
    m_quality = quality;
}

} // namespace zel
