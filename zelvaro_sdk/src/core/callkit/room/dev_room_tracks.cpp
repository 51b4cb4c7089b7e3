#include "core/callkit/room/dev_room.h"

#include "core/callkit/room/dev_room_support.h"
#include "core/callkit/room/timed_await.h"
#include "utils/detached.h"

#include <QDebug>

// Tracks: publishing local ones and the device captures behind them,
// subscribing remote ones, and their statistics.

namespace zel {

using devroom::eventOf;
using devroom::field;
using devroom::Json;

namespace {

template <class Track> QCoro::Task<> stopLate(SharedResult<std::shared_ptr<Track>> late)
{
    try {
        const std::shared_ptr<Track> track = co_await late;
        if (track)
            co_await track->stop();
    } catch (...) {
        // It never started: nothing holds the device.
    }
}

template <class Track> QCoro::Task<> stopTrack(std::shared_ptr<Track> track)
{
    try {
        co_await track->stop();
    } catch (...) {
        // A capture that has already gone has nothing left to release.
    }
}

} // namespace

void DevRoom::setMediaSource(std::shared_ptr<LocalMediaSource> source)
{
    m_media = std::move(source);
}

template <class Track, class Open>
QCoro::Task<std::shared_ptr<Track>> DevRoom::openBounded(Open open, QString what)
{
    SharedResult<std::shared_ptr<Track>> late;
    std::optional<RoomError> failure;
    std::shared_ptr<Track> track;
    try {
        track = co_await awaitAtMost(m_clock, open(), m_captureTimeoutMs, late);
    } catch (const AwaitTimeout &) {
        failure.emplace(RoomErrorKind::Other,
                        QStringLiteral("The %1 did not start in time").arg(what),
                        QStringLiteral("captureTimeout"));
        // Whenever it does start, it is released.
        detached(stopLate<Track>(late), QStringLiteral("room capture release"));
    } catch (const RoomError &e) {
        failure.emplace(e);
    } catch (const std::exception &e) {
        failure.emplace(RoomErrorKind::Other, QString::fromUtf8(e.what()),
                        QStringLiteral("captureFailed"));
    }
    if (failure)
        throw *failure;
    co_return track;
}

QCoro::Task<> DevRoom::openCapture(TrackSource source)
{
    if (!m_media)
        co_return;
    QPointer<DevRoom> self(this);
    std::shared_ptr<LocalMediaSource> media = m_media;
    if (source == TrackSource::Microphone && !m_microphone) {
        const QString device = audioInput();
        const RoomOptions::AudioCapture capture = options().microphone;
        // Named before the await: GCC 12 destroys a lambda temporary of an
        // awaited expression twice.
        auto open = [media, device, capture] { return media->openMicrophone(device, capture); };
        auto opening = openBounded<LocalAudioTrack>(open, QStringLiteral("microphone"));
        auto track = co_await std::move(opening);
        if (self)
            m_microphone = track;
        else
            detached(stopTrack(track), QStringLiteral("room capture release"));
    } else if (source == TrackSource::Camera && !m_camera) {
        const QString device = videoInput();
        const RoomOptions::VideoCapture capture = options().camera;
        auto open = [media, device, capture] { return media->openCamera(device, capture); };
        auto opening = openBounded<LocalVideoTrack>(open, QStringLiteral("camera"));
        auto track = co_await std::move(opening);
        if (self)
            m_camera = track;
        else
            detached(stopTrack(track), QStringLiteral("room capture release"));
    } else if (source == TrackSource::ScreenShare &&
               (!m_screen || m_screen->deviceId() != m_screenSource)) {
        const QString desktop = m_screenSource;
        const RoomOptions::VideoCapture capture = options().screenShare;
        auto open = [media, desktop, capture] { return media->openScreen(desktop, capture); };
        auto opening = openBounded<LocalVideoTrack>(open, QStringLiteral("screen share"));
        auto track = co_await std::move(opening);
        if (!self) {
            detached(stopTrack(track), QStringLiteral("room capture release"));
            co_return;
        }
        // Another source replaces the running one once it runs.
        if (auto old = std::exchange(m_screen, track))
            detached(stopTrack(old), QStringLiteral("room capture release"));
    }
}

void DevRoom::releaseCapture(TrackSource source)
{
    if (source == TrackSource::Microphone && m_microphone)
        detached(stopTrack(std::exchange(m_microphone, nullptr)),
                 QStringLiteral("room capture release"));
    if (source == TrackSource::Camera && m_camera)
        detached(stopTrack(std::exchange(m_camera, nullptr)),
                 QStringLiteral("room capture release"));
    if (source == TrackSource::ScreenShare && m_screen)
        detached(stopTrack(std::exchange(m_screen, nullptr)),
                 QStringLiteral("room capture release"));
}

void DevRoom::releaseCaptures()
{
    closeRoomMedia();
    releaseCapture(TrackSource::Microphone);
    releaseCapture(TrackSource::Camera);
    releaseCapture(TrackSource::ScreenShare);
}

QCoro::Task<> DevRoom::setAudioInput(QString deviceId)
{
    QPointer<DevRoom> self(this);
    if (deviceId.isEmpty()) {
        // No device named: the one in use went and none is left. Opening the
        // default now would fail, so the captures stay where they are,
        // silent, until the microphone is turned on again.
        m_microphoneAway = m_microphone || (m_rtc && m_rtc->isPublished(TrackSource::Microphone));
        co_await Room::setAudioInput(deviceId);
        co_return;
    }
    co_await moveMicrophone(deviceId, m_microphoneAway);
    if (!self)
        co_return;
    m_microphoneAway = false;
    co_await Room::setAudioInput(deviceId);
}

QCoro::Task<> DevRoom::moveMicrophone(QString deviceId, bool force)
{
    QPointer<DevRoom> self(this);
    if (m_rtc && m_rtc->isPublished(TrackSource::Microphone) &&
        (force || audioInput() != deviceId)) {
        // The call's capture moves to the device; what it sends stays
        // negotiated. A device that cannot be opened fails the switch and the
        // old one keeps sending.
        co_await m_rtc->switchDevice(TrackSource::Microphone, deviceId);
        if (!self)
            co_return;
    }
    if (m_media && m_microphone && (force || m_microphone->deviceId() != deviceId)) {
        // The new capture runs before the old one stops, so a failure keeps the call audible.
        std::shared_ptr<LocalMediaSource> media = m_media;
        const RoomOptions::AudioCapture capture = options().microphone;
        auto open = [media, deviceId, capture] { return media->openMicrophone(deviceId, capture); };
        auto opening = openBounded<LocalAudioTrack>(open, QStringLiteral("microphone"));
        auto track = co_await std::move(opening);
        if (!self) {
            detached(stopTrack(track), QStringLiteral("room capture release"));
            co_return;
        }
        if (auto old = std::exchange(m_microphone, track))
            detached(stopTrack(old), QStringLiteral("room capture release"));
    }
}

QCoro::Task<> DevRoom::setVideoInput(QString deviceId)
{
    QPointer<DevRoom> self(this);
    // The running camera, the call's or a local capture, moves to the device.
    // No device named: the camera that went had none left to replace it. It
    // is being turned off, and turning it on opens the default.
    const bool forgetting = deviceId.isEmpty();
    if (std::shared_ptr<LocalVideoTrack> camera = m_camera;
        camera && !forgetting && camera->deviceId() != deviceId)
        co_await camera->switchCamera(deviceId);
    if (self)
        co_await Room::setVideoInput(deviceId);
}

QCoro::Task<> DevRoom::setAudioOutput(QString deviceId)
{
    QPointer<DevRoom> self(this);
    // What the call plays moves to the device while it plays.
    if (m_rtc && audioOutput() != deviceId)
        co_await m_rtc->switchOutput(deviceId);
    if (self)
        co_await Room::setAudioOutput(deviceId);
}

QCoro::Task<> DevRoom::publishOrUnmute(TrackSource source, bool enabled)
{
    QPointer<DevRoom> self(this);
    LocalParticipant *local = localParticipant();
    if (!local)
        throw RoomError(RoomErrorKind::Other, QStringLiteral("not connected"));
    if (auto pub = local->publicationBySource(source)) {
        if (pub->isMuted() == !enabled)
            co_return;
        // A capture turned back on runs before anyone is told it is on.
        if (enabled && source != TrackSource::Microphone) {
            const std::optional<RoomError> failure = co_await prepareMedia(source);
            if (!self)
                co_return;
            if (failure)
                throw *failure;
        }
        std::exception_ptr refused;
        try {
            co_await request(QStringLiteral("mute"), [&] {
                return Json{{"sid", pub->sid().toStdString()}, {"muted", !enabled}};
            }());
        } catch (...) {
            refused = std::current_exception();
        }
        if (!self)
            co_return;
        if (refused) {
            // Still off: the capture opened for it stops.
            if (enabled && source != TrackSource::Microphone)
                co_await stopMedia(source);
            std::rethrow_exception(refused);
        }
        pub->applyMuted(!enabled);
        if (localParticipant())
            Q_EMIT localParticipant()->changed();
        const std::optional<RoomError> failure = co_await muteMedia(source, pub->sid(), !enabled);
        if (!self || !failure)
            co_return;
        // It does not run after all: it is off again, for everyone.
        std::exception_ptr muting;
        try {
            co_await request(QStringLiteral("mute"), [&] {
                return Json{{"sid", pub->sid().toStdString()}, {"muted", true}};
            }());
        } catch (...) {
            muting = std::current_exception();
        }
        if (!self)
            co_return;
        if (muting)
            qWarning() << "room: a track whose capture failed could not be muted again";
        pub->applyMuted(true);
        if (localParticipant())
            Q_EMIT localParticipant()->changed();
        throw *failure;
    }
    if (!enabled)
        co_return;
    // The capture runs first: only what runs is published.
    co_await openCapture(source);
    if (!self)
        co_return;
    if (const std::optional<RoomError> failure = co_await prepareMedia(source)) {
        if (self)
            releaseCapture(source);
        throw *failure;
    }
    if (!self)
        co_return;
    Json r;
    std::exception_ptr failure;
    try {
        r = co_await request(QStringLiteral("publish"), [&] {
            return Json{{"source", trackSourceName(source).toStdString()}};
        }());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        // Nothing was published: the device is not kept busy for it.
        releaseCapture(source);
        co_await stopMedia(source);
        std::rethrow_exception(failure);
    }
    if (!localParticipant())
        co_return;
    const Json &j = field(r, "publication");
    const QString sid = roomText(j, "sid");
    if (!localParticipant()->publication(sid)) {
        auto pub = makePublication(localParticipant()->identity(), j, true);
        localParticipant()->addPublication(pub);
        RoomEvent e = eventOf(RoomEvent::Type::LocalTrackPublished, localParticipant()->identity());
        e.sid = pub->sid();
        e.source = pub->source();
        e.kind = pub->kind();
        emitEvent(e);
    }
    if (!self)
        co_return;
    const std::optional<RoomError> sending = co_await sendMedia(source, sid);
    if (!self || !sending)
        co_return;
    co_await withdrawPublication(source, sid);
    throw *sending;
}

QCoro::Task<> DevRoom::setMicrophoneEnabled(bool enabled)
{
    co_await publishOrUnmute(TrackSource::Microphone, enabled);
}

QCoro::Task<> DevRoom::setCameraEnabled(bool enabled)
{
    co_await publishOrUnmute(TrackSource::Camera, enabled);
}

QCoro::Task<> DevRoom::publishScreenShare(QString sourceId)
{
    if (sourceId.isEmpty())
        throw RoomError(RoomErrorKind::Other, QStringLiteral("no desktop source given"));
    QPointer<DevRoom> self(this);
    m_screenSource = sourceId;
    // A share already published moves to the new source; the publication stays.
    LocalParticipant *local = localParticipant();
    if (local && local->publicationBySource(TrackSource::ScreenShare))
        co_await openCapture(TrackSource::ScreenShare);
    if (self)
        co_await publishOrUnmute(TrackSource::ScreenShare, true);
}

QCoro::Task<> DevRoom::disableScreenShare()
{
    QPointer<DevRoom> self(this);
    LocalParticipant *local = localParticipant();
    const auto pub = local ? local->publicationBySource(TrackSource::ScreenShare) : nullptr;
    if (!pub) {
        releaseCapture(TrackSource::ScreenShare);
        co_return;
    }
    co_await request(QStringLiteral("unpublish"), [&] {
        return Json{{"sid", pub->sid().toStdString()}};
    }());
    if (self)
        releaseCapture(TrackSource::ScreenShare);
    if (self)
        co_await stopMedia(TrackSource::ScreenShare);
    if (self && localParticipant() && localParticipant()->removePublication(pub->sid())) {
        RoomEvent e =
            eventOf(RoomEvent::Type::LocalTrackUnpublished, localParticipant()->identity());
        e.sid = pub->sid();
        e.source = pub->source();
        e.kind = pub->kind();
        emitEvent(e);
    }
}

QCoro::Task<> DevRoom::setSubscribed(QString identity, QString sid, bool subscribed)
{
    Q_UNUSED(identity);
    QPointer<DevRoom> self(this);
    co_await request(QStringLiteral("subscribe"), [&] {
        return Json{{"sid", sid.toStdString()}, {"subscribed", subscribed}};
    }());
    if (!self)
        co_return;
    RoomEvent e =
        eventOf(subscribed ? RoomEvent::Type::TrackSubscribed : RoomEvent::Type::TrackUnsubscribed,
                identity);
    e.sid = sid;
    if (Participant *p = participant(identity))
        if (auto pub = p->publication(sid)) {
            e.source = pub->source();
            e.kind = pub->kind();
            // Listeners of the event read the publication's new state.
            pub->applySubscribed(subscribed);
        }
    emitEvent(e);
}

QCoro::Task<> DevRoom::setTrackEnabled(QString identity, QString sid, bool enabled)
{
    Q_UNUSED(identity);
    QPointer<DevRoom> self(this);
    co_await request(QStringLiteral("trackSettings"), [&] {
        return Json{{"sid", sid.toStdString()}, {"enabled", enabled}};
    }());
    // A disabled track is not decoded.
    if (self && m_rtc)
        co_await m_rtc->setRemoteEnabled(sid, enabled);
}

QCoro::Task<> DevRoom::setPreferredQuality(QString identity, QString sid, VideoQuality quality)
{
    Q_UNUSED(identity);
    const std::string word = quality == VideoQuality::Low      ? std::string("low")
                             : quality == VideoQuality::Medium ? std::string("medium")
                                                               : std::string("high");
    co_await request(QStringLiteral("trackSettings"), [&] {
        return Json{{"sid", sid.toStdString()}, {"quality", word}};
    }());
}

// What this client sends and receives is counted on its own transports; the
// server answers for the rest: a track whose media has not reached this
// client (yet), and a room without a media session.
QCoro::Task<std::optional<AudioReceiverStats>> DevRoom::audioReceiverStats(QString identity,
                                                                           QString sid)
{
    QPointer<DevRoom> self(this);
    if (m_rtc) {
        std::optional<AudioReceiverStats> own;
        try {
            own = co_await m_rtc->audioReceiverStats(sid);
        } catch (const std::exception &) {
            // The session went away: the server still answers.
        }
        if (own || !self)
            co_return own;
    }
    const Json r = co_await request(QStringLiteral("stats"), [&] {
        return Json{{"identity", identity.toStdString()}, {"sid", sid.toStdString()}};
    }());
    if (roomText(r, "kind") != QLatin1String("audio"))
        co_return std::nullopt;
    AudioReceiverStats s;
    s.packetsLost = qint64(roomNumber(r, "packetsLost"));
    // What reached this participant: the forwarding server's count of that
    // track sent to it, when the server forwards it; the publisher's otherwise.
    s.packetsReceived =
        qint64(roomNumber(r, r.contains("packetsSent") ? "packetsSent" : "packets"));
    s.jitter = roomNumber(r, "jitter");
    s.codecMimeType = roomText(r, "codec");
    s.totalAudioEnergy = roomNumber(r, "totalAudioEnergy");
    s.totalSamplesDuration = roomNumber(r, "totalSamplesDuration");
    co_return s;
}

QCoro::Task<std::optional<VideoReceiverStats>> DevRoom::videoReceiverStats(QString identity,
                                                                           QString sid)
{
    QPointer<DevRoom> self(this);
    if (m_rtc) {
        std::optional<VideoReceiverStats> own;
        try {
            own = co_await m_rtc->videoReceiverStats(sid);
        } catch (const std::exception &) {
            // The session went away: the server still answers.
        }
        if (own || !self)
            co_return own;
    }
    const Json r = co_await request(QStringLiteral("stats"), [&] {
        return Json{{"identity", identity.toStdString()}, {"sid", sid.toStdString()}};
    }());
    if (roomText(r, "kind") != QLatin1String("video"))
        co_return std::nullopt;
    VideoReceiverStats s;
    s.bytesReceived = qint64(roomNumber(r, "bytes"));
    s.framesPerSecond = roomNumber(r, "framesPerSecond");
    s.frameWidth = int(roomNumber(r, "frameWidth"));
    s.frameHeight = int(roomNumber(r, "frameHeight"));
    co_return s;
}

QCoro::Task<std::optional<AudioSenderStats>> DevRoom::audioSenderStats(QString sid)
{
    QPointer<DevRoom> self(this);
    LocalParticipant *local = localParticipant();
    const TrackPublicationPtr pub = local ? local->publication(sid) : nullptr;
    const bool microphone = pub && pub->source() == TrackSource::Microphone;
    if (m_rtc && microphone && m_rtc->isPublished(TrackSource::Microphone)) {
        std::optional<AudioSenderStats> own;
        try {
            own = co_await m_rtc->senderStats(TrackSource::Microphone);
        } catch (const std::exception &) {
            // The session went away: the server still answers.
        }
        if (own || !self)
            co_return own;
    }
    const QString identity = localParticipant() ? localParticipant()->identity() : QString();
    const Json r = co_await request(QStringLiteral("stats"), [&] {
        return Json{{"identity", identity.toStdString()}, {"sid", sid.toStdString()}};
    }());
    if (roomText(r, "kind") != QLatin1String("audio"))
        co_return std::nullopt;
    AudioSenderStats s{qint64(roomNumber(r, "bytes")), qint64(roomNumber(r, "packets"))};
    // A capture of the room's own media source is measured where it runs.
    if (std::shared_ptr<LocalAudioTrack> capture = self && microphone ? m_microphone : nullptr) {
        try {
            auto reading = capture->stats();
            const AudioCaptureStats read = co_await std::move(reading);
            s.audioLevel = read.level;
        } catch (const std::exception &) {
            // A capture that has gone reads as silent.
        }
    }
    co_return s;
}

} // namespace zel
