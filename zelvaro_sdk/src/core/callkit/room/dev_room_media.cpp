/*
 * Runs the room's side of the media session: one RoomMedia, made by the factory, that captures
 * local tracks and takes the server's rtcOffer and rtcCandidate events. openRoomMedia creates it,
 * replays the events that came in meanwhile, then publishes what the local participant already
 * has; a capture that cannot start has its publication withdrawn. Later mutes and unmutes go
 * through muteMedia, which starts or stops captures with sendMedia and stopMedia. These methods
 * suspend, so the room or the session may go while they wait; weak pointers and m_rtcGeneration
 * tell them so. closeRoomMedia detaches the session at once and lets it finish closing in the
 * background.
 */
#include "core/callkit/room/dev_room.h"

#include "core/callkit/room/dev_room_support.h"
#include "utils/detached.h"

#include <QDebug>

// The call's media session: opened after the join, fed with the local
// publications, told the server's offers and candidates, closed on leave.

namespace zel {

using devroom::eventOf;
using devroom::Json;

namespace {

// A video capture of the media session, as the views read local captures.
class SessionVideoTrack : public LocalVideoTrack
{
public:
    SessionVideoTrack(RoomMedia *media, TrackSource source, QString deviceId,
                      RoomOptions::VideoCapture options)
        : m_media(media)
        , m_source(source)
        , m_deviceId(std::move(deviceId))
        , m_options(options)
    {}
    QString deviceId() const override { return m_deviceId; }
    RoomOptions::VideoCapture options() const override { return m_options; }
    // 0, the value for no texture, once the session is gone.
    qint64 textureId() const override { return m_media ? m_media->localTexture(m_source) : 0; }
    // The capture moves to the other camera inside the session.
    QCoro::Task<> switchCamera(QString deviceId) override
    {
        if (QPointer<RoomMedia> media = m_media)
            co_await media->switchDevice(m_source, deviceId);
        // A switch that throws does not get here, so the old id stays. With the session gone there
        // is nothing to switch and just the recorded id changes.
        m_deviceId = deviceId;
    }
    // The session owns the capture: it stops when the room unpublishes or leaves.
    QCoro::Task<> stop() override { co_return; }

private:
    // Weak, because the track is handed out as a shared pointer and a view may hold it longer than
    // the session lives.
    QPointer<RoomMedia> m_media;
    TrackSource m_source;
    QString m_deviceId;
    RoomOptions::VideoCapture m_options;
};

// Raised as soon as the factory delivers a session and lowered when closeMedia is through, so a
// session that is still closing, or was discarded on arrival, counts too.
int g_sessions = 0;

// Owns the session in its own coroutine frame and uses nothing of the room, so it can run on after
// the room is deleted. A close that fails is logged and still lowers the count.
QCoro::Task<> closeMedia(std::unique_ptr<RoomMedia> media)
{
    try {
        co_await media->close();
    } catch (const std::exception &e) {
        qWarning() << "room media: closing failed:" << e.what();
    }
    --g_sessions;
}

} // namespace

int DevRoom::mediaSessions()
{
    return g_sessions;
}

// Does nothing without a factory, with a session in place or while one is opening. The generation
// is noted before the factory is awaited: if it is 4 here and closeRoomMedia makes it 5 meanwhile,
// the session that arrives is closed again instead of being adopted.
QCoro::Task<> DevRoom::openRoomMedia()
{
    if (!m_mediaFactory || m_rtc || m_rtcOpening)
        co_return;
    m_rtcOpening = true;
    QPointer<DevRoom> self(this);
    const qint64 generation = m_rtcGeneration;
    // A plain function, not a coroutine: self is passed by value into the frame of the static
    // requestOf, so a waiting request does not depend on this lambda staying alive.
    RoomMedia::Request request = [self](QString type, Json body) -> QCoro::Task<Json> {
        return requestOf(self, std::move(type), std::move(body));
    };
    std::unique_ptr<RoomMedia> media;
    // Kept until the check for a stale opening is done, so that an opening given up meanwhile
    // neither clears a newer one's backlog nor logs.
    std::optional<RoomError> failure;
    try {
        media = co_await m_mediaFactory(std::move(request), audioOutput(), m_iceServers);
    } catch (const RoomError &e) {
        failure.emplace(e);
    } catch (const std::exception &e) {
        failure.emplace(RoomErrorKind::Other, QString::fromUtf8(e.what()),
                        QStringLiteral("mediaUnavailable"));
    }
    // Counted before the stale check, because closeMedia lowers the count for a discarded session
    // as well.
    if (media)
        ++g_sessions;
    // self is tested first, as the other conditions read members. After a generation change
    // m_rtcOpening is not touched: closeRoomMedia has cleared it, and a newer opening may have set
    // it again.
    if (!self || generation != m_rtcGeneration ||
        connectionState() == RoomConnectionState::Disconnected) {
        if (media)
            detached(closeMedia(std::move(media)), QStringLiteral("room media close"));
        co_return;
    }
    m_rtcOpening = false;
    if (failure) {
        // The call goes on without media (a machine without the media
        // framework, a media stack that has no call component).
        m_rtcBacklog.clear();
        qWarning() << "room media: unavailable:" << failure->message();
        co_return;
    }
    // From here to the end of the replay nothing suspends, so no new event can overtake those in
    // the backlog.
    m_rtc = std::move(media);
    QObject::connect(m_rtc.get(), &RoomMedia::failed, this,
                     [](const QString &message) { qWarning() << "room media:" << message; });
    QObject::connect(m_rtc.get(), &RoomMedia::remoteVideoChanged, this,
                     &DevRoom::remoteVideoChanged);
    QObject::connect(m_rtc.get(), &RoomMedia::transportStateChanged, this,
                     &DevRoom::onMediaTransport);
    QObject::connect(m_rtc.get(), &RoomMedia::captureActiveChanged, this,
                     &DevRoom::onCaptureActive);
    // A fresh session's captures start out delivering.
    onCaptureActive(TrackSource::Microphone, true);
    // What the server said while the session opened.
    for (const auto &[event, body] : std::exchange(m_rtcBacklog, {}))
        m_rtc->handleEvent(event, body);
    LocalParticipant *local = localParticipant();
    if (!local)
        co_return;
    // Collected first: the sending loop suspends, and withdrawPublication removes entries from the
    // participant's publications.
    QList<QPair<TrackSource, QString>> sending;
    for (const TrackPublicationPtr &pub : local->trackPublications()) {
        // A muted microphone still captures (and sends silence); a camera
        // that is off does not.
        if (pub->isMuted() && pub->source() != TrackSource::Microphone)
            continue;
        sending.append({pub->source(), pub->sid()});
    }
    for (const auto &[source, sid] : sending) {
        const std::optional<RoomError> failure = co_await sendMedia(source, sid);
        if (!self)
            co_return;
        if (!failure)
            continue;
        // What the join published does not run: nobody is told it does.
        qWarning() << "room media: the capture of" << trackSourceName(source)
                   << "could not start:" << failure->message();
        co_await withdrawPublication(source, sid);
        if (!self)
            co_return;
        // Comes after the withdrawal, so a listener no longer finds the publication on the local
        // participant.
        Q_EMIT captureFailed(source, failure->message());
    }
    // With nothing to send, no publish call reaches the session, so it is asked to negotiate here.
    // A failure is logged and the session stays.
    if (sending.isEmpty() && m_rtc) {
        try {
            co_await m_rtc->announce();
        } catch (const std::exception &e) {
            qWarning() << "room media: the transport could not be negotiated:" << e.what();
        }
    }
}

QCoro::Task<Json> DevRoom::requestOf(QPointer<DevRoom> room, QString type, Json body)
{
    // A session that is still closing can outlive its room. Its requests then fail with the code
    // "transport", as they do for a lost socket.
    if (!room)
        throw RoomError(RoomErrorKind::Other, QStringLiteral("the room is gone"),
                        QStringLiteral("transport"));
    co_return co_await room->request(std::move(type), std::move(body));
}

QString DevRoom::captureDevice(TrackSource source) const
{
    return source == TrackSource::Microphone ? audioInput()
           : source == TrackSource::Camera   ? videoInput()
                                             : m_screenSource;
}

namespace {
// Rethrows the exception to sort it by type: a RoomError keeps its own code, anything else gets
// "captureFailed". The pointer must not be null. The result holds a value on each path, which
// withdrawPublication relies on when it dereferences it.
std::optional<RoomError> captureError(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const RoomError &e) {
        return e;
    } catch (const std::exception &e) {
        return RoomError(RoomErrorKind::Other, QString::fromUtf8(e.what()),
                         QStringLiteral("captureFailed"));
    } catch (...) {
        return RoomError(RoomErrorKind::Other, QStringLiteral("the capture failed"),
                         QStringLiteral("captureFailed"));
    }
}
} // namespace

QCoro::Task<std::optional<RoomError>> DevRoom::prepareMedia(TrackSource source)
{
    if (!m_rtc || m_rtc->isPublished(source))
        co_return std::nullopt;
    std::exception_ptr failure;
    try {
        co_await m_rtc->prepare(source, captureDevice(source), options());
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return captureError(failure);
    co_return std::nullopt;
}

// An empty answer does not prove that the source is being sent: it also stands for no session, a
// source published before, or a room or session that went during the publish. Callers withdraw or
// report on an error alone.
QCoro::Task<std::optional<RoomError>> DevRoom::sendMedia(TrackSource source, QString sid)
{
    if (!m_rtc || m_rtc->isPublished(source))
        co_return std::nullopt;
    QPointer<DevRoom> self(this);
    QPointer<RoomMedia> media(m_rtc.get());
    // Read before the publish is awaited, so the track made below names the device the session was
    // given even if the selection changes meanwhile.
    const QString device = captureDevice(source);
    LocalParticipant *local = localParticipant();
    const auto pub = local ? local->publicationBySource(source) : nullptr;
    if (source == TrackSource::Microphone && pub && pub->isMuted())
        co_await m_rtc->setMuted(source, true);
    std::exception_ptr failure;
    try {
        co_await m_rtc->publish(source, device, sid, options());
    } catch (...) {
        failure = std::current_exception();
    }
    // With the room or the session destroyed, even a failure is dropped: there is no publication
    // left here to take back for it.
    if (!self || !media)
        co_return std::nullopt;
    if (failure)
        co_return captureError(failure);
    const RoomOptions::VideoCapture capture =
        source == TrackSource::Camera ? options().camera : options().screenShare;
    // A camera track that is already set is kept; stopMedia and closeRoomMedia tell the two kinds
    // apart by their type.
    if (source == TrackSource::Camera && !m_camera)
        m_camera = std::make_shared<SessionVideoTrack>(media, source, device, capture);
    if (source == TrackSource::ScreenShare && !m_screen)
        m_screen = std::make_shared<SessionVideoTrack>(media, source, device, capture);
    // The own tile picks the capture up.
    if (source != TrackSource::Microphone && localParticipant())
        Q_EMIT localParticipant()->changed();
    co_return std::nullopt;
}

// Works from the outside in: the server first, then the capture and the session, last the local
// record and its event. A server that refuses or cannot be reached does not stop the local part.
QCoro::Task<> DevRoom::withdrawPublication(TrackSource source, QString sid)
{
    QPointer<DevRoom> self(this);
    std::exception_ptr failure;
    // The body is built in a statement of its own: GCC 12 cannot compile a
    // braced list inside a co_await's expression ("array used as initializer").
    Json body{{"sid", sid.toStdString()}};
    try {
        co_await request(QStringLiteral("unpublish"), std::move(body));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        qWarning() << "room: a publication whose capture failed could not be taken back:"
                   << captureError(failure)->message();
    releaseCapture(source);
    co_await stopMedia(source);
    if (!self)
        co_return;
    LocalParticipant *local = localParticipant();
    const TrackPublicationPtr pub = local ? local->publication(sid) : nullptr;
    // removePublication answers whether this call took it out, so the event is not sent twice if
    // another path was faster during the awaits. pub keeps the record alive for the fields read
    // below.
    if (pub && local->removePublication(sid)) {
        RoomEvent e = eventOf(RoomEvent::Type::LocalTrackUnpublished, local->identity());
        e.sid = sid;
        e.source = pub->source();
        e.kind = pub->kind();
        emitEvent(e);
        // Asked for again, since a handler of the event may have changed the room.
        if (localParticipant())
            Q_EMIT localParticipant()->changed();
    }
}

// Drops just the tracks that stand for a session capture; one of another type is left for
// releaseCapture. The track goes before the unpublish is awaited, so nobody is handed a capture
// that is ending.
QCoro::Task<> DevRoom::stopMedia(TrackSource source)
{
    if (source == TrackSource::Camera && std::dynamic_pointer_cast<SessionVideoTrack>(m_camera))
        m_camera.reset();
    if (source == TrackSource::ScreenShare &&
        std::dynamic_pointer_cast<SessionVideoTrack>(m_screen))
        m_screen.reset();
    if (!m_rtc)
        co_return;
    try {
        co_await m_rtc->unpublish(source);
    } catch (const std::exception &e) {
        qWarning() << "room media: unpublishing failed:" << e.what();
    }
}

QCoro::Task<std::optional<RoomError>> DevRoom::muteMedia(TrackSource source, QString sid,
                                                         bool muted)
{
    QPointer<DevRoom> self(this);
    if (source == TrackSource::Microphone && !muted && m_microphoneAway) {
        // Its device went while it was off: it comes back on the one named
        // now (the default when none is). Without any, it stays silent.
        try {
            // Forced, because the captures may still seem to be on that device. If the move fails,
            // m_microphoneAway stays set and the next unmute tries again.
            co_await moveMicrophone(audioInput(), true);
            if (self)
                m_microphoneAway = false;
        } catch (const std::exception &e) {
            qWarning() << "room media: the microphone has no device:" << e.what();
        }
        if (!self)
            co_return std::nullopt;
    }
    if (!m_rtc)
        co_return std::nullopt;
    if (source == TrackSource::Microphone) {
        // The capture keeps running: a muted microphone sends silence.
        try {
            co_await m_rtc->setMuted(source, muted);
        } catch (const std::exception &e) {
            qWarning() << "room media: muting failed:" << e.what();
        }
        if (!self)
            co_return std::nullopt;
        // Returns at once when the microphone is already published; otherwise its capture starts
        // now and a failure reaches the caller.
        co_return co_await sendMedia(source, sid);
    }
    if (muted) {
        // A camera turned off stops capturing.
        co_await stopMedia(source);
        co_return std::nullopt;
    }
    // Turning the camera off unpublished it, so this publishes it afresh and makes a new track for
    // the views.
    co_return co_await sendMedia(source, sid);
}

void DevRoom::onCaptureActive(TrackSource source, bool active)
{
    LocalParticipant *local = localParticipant();
    const TrackPublicationPtr pub = local ? local->publicationBySource(source) : nullptr;
    const std::shared_ptr<RoomTrack> track = pub ? pub->track() : nullptr;
    // Without a change nothing is announced, so openRoomMedia can report the microphone active for
    // each new session.
    if (!track || track->isActive() == active)
        return;
    track->setActive(active);
    Q_EMIT local->changed();
}

bool DevRoom::handleMediaEvent(const QString &event, const Json &body)
{
    if (event != QLatin1String("rtcOffer") && event != QLatin1String("rtcCandidate"))
        return false;
    // While a session opens, events wait in order of arrival. With neither a session nor an
    // opening they are dropped.
    if (m_rtc)
        m_rtc->handleEvent(event, body);
    else if (m_rtcOpening)
        m_rtcBacklog.append({event, body});
    // Tells the caller that the event belonged to the media, even when it was dropped.
    return true;
}

void DevRoom::closeRoomMedia()
{
    // Makes an opening still under way stale: it compares the generation when the factory returns.
    ++m_rtcGeneration;
    m_rtcOpening = false;
    m_rtcBacklog.clear();
    m_transportStates.clear();
    if (std::dynamic_pointer_cast<SessionVideoTrack>(m_camera))
        m_camera.reset();
    if (std::dynamic_pointer_cast<SessionVideoTrack>(m_screen))
        m_screen.reset();
    // The move empties m_rtc before the close begins, so the room counts as having no session from
    // here on and a new one can be opened while the old one closes.
    if (auto media = std::move(m_rtc)) {
        // What a closing session still reports is no longer the room's.
        QObject::disconnect(media.get(), nullptr, this, nullptr);
        detached(closeMedia(std::move(media)), QStringLiteral("room media close"));
    }
}

} // namespace zel
