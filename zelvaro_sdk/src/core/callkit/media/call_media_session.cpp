/*
 * Keeps one capture per track source, opens it in the media component and hands its track to the
 * signalling link to be sent. A capture's record sits in m_prepared while it runs unsent and moves
 * to m_published when publish() takes it; most later calls find the track id there by source. The
 * methods are coroutines, so other calls can change the maps, or the session can be destroyed,
 * while one is suspended. Remote events, textures and track states are left to m_link, whose
 * signals are passed on as this object's own.
 */
#include "core/callkit/media/call_media_session.h"

#include <QPointer>

namespace zel {

// The channel is opened before the session is built, so an exception from the opening leaves here
// with no session made.
QCoro::Task<std::unique_ptr<RoomMedia>> CallMediaSession::open(Request request, QString output,
                                                               Json iceServers)
{
    std::unique_ptr<CallMediaChannel> media =
        co_await CallMediaChannel::open(output, std::move(iceServers));
    co_return std::make_unique<CallMediaSession>(std::move(media), std::move(request));
}

CallMediaSession::CallMediaSession(std::unique_ptr<CallMediaChannel> media, Request request,
                                   QObject *parent)
    : RoomMedia(parent)
    , m_link(std::move(media), std::move(request))
{
    connect(&m_link, &RoomMediaLink::remoteVideoChanged, this, &RoomMedia::remoteVideoChanged);
    connect(&m_link, &RoomMediaLink::failed, this, &RoomMedia::failed);
    connect(&m_link, &RoomMediaLink::transportStateChanged, this,
            &RoomMedia::transportStateChanged);
    // The media component reports by track id, while listeners know only sources, so the id is
    // looked up among the published records. A track that is merely prepared, or already
    // unpublished, matches nothing and its report is dropped.
    connect(&m_link.media(), &CallMediaChannel::captureStateChanged, this,
            [this](qint64 trackId, bool active) {
                for (auto it = m_published.cbegin(); it != m_published.cend(); ++it)
                    if (it->trackId == trackId)
                        Q_EMIT captureActiveChanged(TrackSource(it.key()), active);
            });
}

CallMediaSession::~CallMediaSession() = default;

// Any source that is neither microphone nor camera is opened as a screen, with deviceId naming
// what to share.
QCoro::Task<CallMediaChannel::Published>
CallMediaSession::openCapture(TrackSource source, QString deviceId, RoomOptions options)
{
    if (source == TrackSource::Microphone)
        co_return co_await m_link.media().publishMicrophone(deviceId, options.microphone);
    if (source == TrackSource::Camera)
        co_return co_await m_link.media().publishCamera(deviceId, options.camera);
    co_return co_await m_link.media().publishScreen(deviceId, options.screenShare);
}

QCoro::Task<> CallMediaSession::prepare(TrackSource source, QString deviceId, RoomOptions options)
{
    // A source that already has a capture keeps it, even if this call names another device or
    // other options.
    if (m_published.contains(int(source)) || m_prepared.contains(int(source)))
        co_return;
    // QPointer turns null when the session is destroyed, so it tells after the await whether the
    // members may still be touched.
    QPointer<CallMediaSession> self(this);
    const CallMediaChannel::Published p = co_await openCapture(source, deviceId, options);
    if (!self)
        co_return;
    // Checked again because other calls may have run during the await. Inserting over an existing
    // record would lose the track id that is needed to stop that capture.
    if (m_published.contains(int(source)) || m_prepared.contains(int(source))) {
        // Another capture of the source won the race: this one is not needed.
        co_await m_link.media().unpublish(p.trackId);
        co_return;
    }
    m_prepared.insert(int(source), p);
}

// Takes over the prepared capture or opens one, records it, applies a stored mute and only then
// sends it, so a muted source is silent before its first packet. Returns the capture's texture id,
// or 0 if the session went away meanwhile.
QCoro::Task<qint64> CallMediaSession::publish(TrackSource source, QString deviceId, QString sid,
                                              RoomOptions options)
{
    // A second call for a published source sends nothing and ignores its sid and options.
    if (m_published.contains(int(source)))
        co_return m_published.value(int(source)).textureId;
    QPointer<CallMediaSession> self(this);
    CallMediaChannel::Published p;
    // take() removes the record from m_prepared, so a later unpublish() treats the track as sent.
    // The capture keeps the device it was prepared with; deviceId is not looked at here.
    if (m_prepared.contains(int(source)))
        p = m_prepared.take(int(source));
    else
        p = co_await openCapture(source, deviceId, options);
    if (!self)
        co_return 0;
    // Recorded before the awaits below, so isPublished(), localTexture() and setMuted() already
    // find the track while it is being sent.
    m_published.insert(int(source), p);
    // Microphones get no entry, which is how setVideoQuality() knows to leave them alone.
    if (source == TrackSource::Camera)
        m_videoCaptures.insert(int(source), options.camera);
    else if (source == TrackSource::ScreenShare)
        m_videoCaptures.insert(int(source), options.screenShare);
    // A microphone muted before its capture ran starts silent.
    if (m_muted.value(int(source)))
        co_await m_link.media().setMuted(p.trackId, true);
    // Muting was another suspension, and m_link belongs to the session, so it must not be used
    // once the session is gone.
    if (!self)
        co_return 0;
    co_await m_link.publish(p.trackId, sid);
    co_return p.textureId;
}

QCoro::Task<> CallMediaSession::announce()
{
    co_await m_link.announce();
}

QCoro::Task<> CallMediaSession::unpublish(TrackSource source)
{
    // A prepared track was never given to the link, so it is ended in the media component
    // directly; a published one goes through m_link below.
    if (m_prepared.contains(int(source))) {
        // Never sent: its capture only stops.
        const qint64 track = m_prepared.take(int(source)).trackId;
        co_await m_link.media().unpublish(track);
        co_return;
    }
    const auto it = m_published.constFind(int(source));
    if (it == m_published.cend())
        co_return;
    // The id is copied first because erase() invalidates the iterator. Erasing before the await
    // makes a second unpublish() of the source find nothing and return.
    const qint64 track = it->trackId;
    m_published.erase(it);
    co_await m_link.unpublish(track);
}

// Scales from the values stored at publication, not from the current limits, so repeated calls do
// not shrink the picture further and High restores it. For 1280x720 at 2400000, Medium gives
// 640x360 at 800000, and the lowest quality 320x180 at 300000.
QCoro::Task<> CallMediaSession::setVideoQuality(TrackSource source, VideoQuality quality)
{
    const auto it = m_published.constFind(int(source));
    if (it == m_published.cend() || !m_videoCaptures.contains(int(source)))
        co_return;
    const RoomOptions::VideoCapture full = m_videoCaptures.value(int(source));
    // A half or a quarter of each side, a third or an eighth of the rate.
    const int divide = quality == VideoQuality::High ? 1 : quality == VideoQuality::Medium ? 2 : 4;
    const int rate = quality == VideoQuality::High ? 1 : quality == VideoQuality::Medium ? 3 : 8;
    // Clears the lowest bit to round down to an even number, with 2 as the floor: 1366 / 4 is 341
    // and becomes 340, while 0 or 1 becomes 2.
    const auto even = [](int v) { return qMax(2, v & ~1); };
    co_await m_link.media().setVideoLimits(it->trackId, full.maxBitrate / rate,
                                           even(full.width / divide), even(full.height / divide));
}

QCoro::Task<> CallMediaSession::setMuted(TrackSource source, bool muted)
{
    // Stored even when nothing is published, since publish() reads it later. Neither unpublish()
    // nor close() clears it, so a source published again starts with its last mute state.
    m_muted.insert(int(source), muted);
    const auto it = m_published.constFind(int(source));
    if (it != m_published.cend())
        co_await m_link.media().setMuted(it->trackId, muted);
}

bool CallMediaSession::isPublished(TrackSource source) const
{
    return m_published.contains(int(source));
}

QCoro::Task<> CallMediaSession::switchDevice(TrackSource source, QString deviceId)
{
    const auto it = m_published.constFind(int(source));
    if (it == m_published.cend())
        co_return;
    // Only the id is kept over the await; the iterator could be invalid by then.
    const qint64 track = it->trackId;
    QPointer<CallMediaSession> self(this);
    co_await m_link.media().switchDevice(track, deviceId);
    // The source may have been unpublished, or published anew as another track, during the switch.
    // Comparing the ids keeps the new device from being written into another capture's record.
    if (self && m_published.contains(int(source)) && m_published[int(source)].trackId == track)
        m_published[int(source)].deviceId = deviceId;
}

QCoro::Task<> CallMediaSession::switchOutput(QString deviceId)
{
    co_await m_link.media().switchOutput(deviceId);
}

qint64 CallMediaSession::localTexture(TrackSource source) const
{
    return m_published.value(int(source)).textureId;
}

bool CallMediaSession::handleEvent(const QString &event, const Json &body)
{
    return m_link.handleEvent(event, body);
}

QCoro::Task<> CallMediaSession::setRemoteEnabled(QString sid, bool enabled)
{
    co_await m_link.setRemoteEnabled(sid, enabled);
}

qint64 CallMediaSession::remoteTexture(const QString &sid) const
{
    return m_link.textureOf(sid);
}

QCoro::Task<> CallMediaSession::close()
{
    // Both maps are emptied before the await, so calls that arrive during the closing find no
    // track to act on.
    m_published.clear();
    m_prepared.clear();
    co_await m_link.close();
}

QString CallMediaSession::midOf(const QString &sid) const
{
    // A track whose kind is still empty is passed over even when its sid matches.
    for (const RoomMediaLink::RemoteTrack &r : m_link.remoteTracks())
        if (r.sid == sid && !r.kind.isEmpty())
            return r.mid;
    return {};
}

// Only a published source has figures; a prepared one gives nullopt, as does a source with no
// capture.
QCoro::Task<std::optional<AudioSenderStats>> CallMediaSession::senderStats(TrackSource source)
{
    const auto it = m_published.constFind(int(source));
    if (it == m_published.cend())
        co_return std::nullopt;
    const CallMediaChannel::SendStats s = co_await m_link.media().sendStats(it->trackId);
    co_return AudioSenderStats{s.bytesSent, s.packetsSent, s.level};
}

// Gives nullopt while the track has no section yet, instead of asking the media component about an
// empty one.
QCoro::Task<std::optional<AudioReceiverStats>> CallMediaSession::audioReceiverStats(QString sid)
{
    const QString mid = midOf(sid);
    if (mid.isEmpty())
        co_return std::nullopt;
    co_return co_await m_link.media().audioReceiveStats(mid);
}

// midOf() does not look at which kind the track is, so the caller must pass the sid of a video
// track here and of an audio track above.
QCoro::Task<std::optional<VideoReceiverStats>> CallMediaSession::videoReceiverStats(QString sid)
{
    const QString mid = midOf(sid);
    if (mid.isEmpty())
        co_return std::nullopt;
    co_return co_await m_link.media().videoReceiveStats(mid);
}

} // namespace zel
