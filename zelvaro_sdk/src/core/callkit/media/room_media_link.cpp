/*
 * Couples a media channel to the room's request function, so that descriptions and candidates
 * cross between them in the right order. Signals of the channel start requests, and room events
 * passed to handleEvent() act on the channel. A change to the published tracks goes through
 * offer(), comes back as a local description and ends in sendOffer(), which reads the sids
 * recorded before. Subscriber offers rebuild the table of forwarded tracks, and a line is decoded
 * once it is both in that table and has brought media. Coroutines check a QPointer after an await
 * before they touch the link again.
 */
#include "core/callkit/media/room_media_link.h"

#include "core/callkit/room/room_frame.h"
#include "utils/detached.h"

#include <QPointer>

namespace zel {

namespace {

// The pointer form of dynamic_cast gives null for other exceptions, so anything that is no
// RoomError falls back to what(), read as UTF-8.
QString messageOf(const std::exception &e)
{
    if (const auto *r = dynamic_cast<const RoomError *>(&e))
        return r->message();
    return QString::fromUtf8(e.what());
}

} // namespace

RoomMediaLink::RoomMediaLink(std::unique_ptr<CallMediaChannel> media, Request request,
                             QObject *parent)
    : QObject(parent)
    , m_media(std::move(media))
    , m_request(std::move(request))
{
    CallMediaChannel *m = m_media.get();
    connect(m, &CallMediaChannel::localDescription, this,
            [this](const QString &transport, const QString &type, const QString &sdp) {
                // A publisher description of another type falls through both branches and is
                // dropped. A subscriber description is sent as the answer to the server's last
                // offer.
                if (transport == QLatin1String("publisher") && type == QLatin1String("offer")) {
                    // The server takes a candidate only once it has the offer.
                    m_holdCandidates = true;
                    detached(sendOffer(sdp), QStringLiteral("publisher offer"));
                } else if (transport == QLatin1String("subscriber"))
                    send(QStringLiteral("rtcAnswer"),
                         Json{{"transport", "subscriber"}, {"sdp", sdp.toStdString()}});
            });
    connect(m, &CallMediaChannel::localCandidate, this,
            [this](const QString &transport, const QString &candidate, int mline) {
                // The held pair stores no transport, because only publisher candidates get here.
                // Subscriber candidates go out at once, even while an offer is being prepared.
                if (m_holdCandidates && transport == QLatin1String("publisher")) {
                    m_heldCandidates.append({candidate, mline});
                    return;
                }
                send(QStringLiteral("rtcCandidate"), Json{{"transport", transport.toStdString()},
                                                          {"candidate", candidate.toStdString()},
                                                          {"sdpMLineIndex", mline}});
            });
    connect(m, &CallMediaChannel::remoteTrack, this,
            [this](const QString &mid, const QString &kind) {
                detached(remoteArrived(mid, kind), QStringLiteral("remote track"));
            });
    connect(m, &CallMediaChannel::connectionStateChanged, this,
            &RoomMediaLink::transportStateChanged);
    connect(m, &CallMediaChannel::failed, this, &RoomMediaLink::failed);
}

RoomMediaLink::~RoomMediaLink() = default;

// Sends without making the caller wait; a failure surfaces later as failed(). The lambda captures
// nothing and takes its data as parameters, since these live in the coroutine's frame while
// captures would go with the lambda object. Its own copy of the request function lets it finish
// after the link is gone.
void RoomMediaLink::send(QString type, Json body)
{
    QPointer<RoomMediaLink> self(this);
    auto task = [](QPointer<RoomMediaLink> self, Request request, QString type,
                   Json body) -> QCoro::Task<> {
        QString failure;
        try {
            co_await request(type, std::move(body));
        } catch (const std::exception &e) {
            failure = messageOf(e);
        }
        if (!failure.isEmpty() && self)
            Q_EMIT self->failed(failure);
    };
    detached(task(self, m_request, std::move(type), std::move(body)),
             QStringLiteral("media signalling"));
}

QCoro::Task<> RoomMediaLink::publish(qint64 trackId, QString sid)
{
    // Recorded before the offer, because sendOffer() builds its track list from this table.
    // Publishing the same track id again replaces its sid.
    m_sids.insert(trackId, sid);
    co_await offer();
}

QCoro::Task<> RoomMediaLink::unpublish(qint64 trackId)
{
    // An id that was not published, or was already taken off, causes no negotiation.
    if (!m_sids.remove(trackId))
        co_return;
    co_await m_media->unpublish(trackId);
    co_await offer();
}

// The await ends once the channel has been asked for an offer, not when the server has answered.
// The description arrives through the localDescription signal, and m_offering stays set until
// sendOffer() has finished.
QCoro::Task<> RoomMediaLink::offer()
{
    // One negotiation at a time: a change during one asks for another after it.
    if (m_offering) {
        m_offerAgain = true;
        co_return;
    }
    m_offering = true;
    co_await m_media->createOffer();
}

QCoro::Task<> RoomMediaLink::sendOffer(QString sdp)
{
    QPointer<RoomMediaLink> self(this);
    Json tracks = Json::array();
    // A copy, because publish() and unpublish() may change the table while mid() is awaited inside
    // the loop.
    const QHash<qint64, QString> sids = m_sids;
    for (auto it = sids.cbegin(); it != sids.cend(); ++it) {
        const QString mid = co_await m_media->mid(it.key());
        if (!self)
            co_return;
        if (!mid.isEmpty())
            tracks.push_back(Json{{"sid", it.value().toStdString()}, {"mid", mid.toStdString()}});
    }
    QString failure;
    try {
        Json body{{"transport", "publisher"}, {"sdp", sdp.toStdString()}, {"tracks", tracks}};
        // The request goes out when it is made: the held candidates follow it.
        auto sending = m_request(QStringLiteral("rtcOffer"), std::move(body));
        // Nothing suspends between making the request and emptying the list, so a new candidate
        // cannot overtake the held ones. The exchange leaves the list empty for the next offer.
        m_holdCandidates = false;
        for (const auto &[candidate, mline] : std::exchange(m_heldCandidates, {}))
            send(QStringLiteral("rtcCandidate"), Json{{"transport", "publisher"},
                                                      {"candidate", candidate.toStdString()},
                                                      {"sdpMLineIndex", mline}});
        const Json r = co_await std::move(sending);
        if (self)
            co_await m_media->setRemoteDescription(QStringLiteral("publisher"),
                                                   QStringLiteral("answer"), roomText(r, "sdp"));
    } catch (const std::exception &e) {
        failure = messageOf(e);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty())
        Q_EMIT failed(failure);
    // Cleared after a failure too, or later changes would only set m_offerAgain and wait for ever.
    // Two tracks published during one negotiation lead to one further offer, which lists both, as
    // the sids are read anew.
    m_offering = false;
    if (std::exchange(m_offerAgain, false))
        co_await offer();
}

bool RoomMediaLink::handleEvent(const QString &event, const Json &body)
{
    const QString transport = roomText(body, "transport");
    if (event == QLatin1String("rtcCandidate")) {
        // An index missing from the event is passed on as -1.
        const int mline = int(roomNumber(body, "sdpMLineIndex", -1));
        auto task = [](QPointer<RoomMediaLink> self, QString transport, QString candidate,
                       int mline) -> QCoro::Task<> {
            QString failure;
            try {
                co_await self->m_media->addRemoteCandidate(transport, candidate, mline);
            } catch (const std::exception &e) {
                failure = messageOf(e);
            }
            if (!failure.isEmpty() && self)
                Q_EMIT self->failed(failure);
        };
        // The transport names this client's peer the candidate is for.
        detached(task(QPointer<RoomMediaLink>(this), transport, roomText(body, "candidate"), mline),
                 QStringLiteral("remote candidate"));
        return true;
    }
    if (event == QLatin1String("rtcOffer") && transport == QLatin1String("subscriber")) {
        detached(answerSubscriber(roomText(body, "sdp"),
                                  body.contains("tracks") ? body["tracks"] : Json::array()),
                 QStringLiteral("subscriber offer"));
        return true;
    }
    return false;
}

// Replaces the forwarded tracks with the offer's list, then gives the offer to the channel. Say
// mid "0" showed sid A on texture 7 and now carries sid B: B starts with no kind and texture 0,
// A's picture is withdrawn, and the line is subscribed again at the end because its stream has
// already arrived.
QCoro::Task<> RoomMediaLink::answerSubscriber(QString sdp, Json tracks)
{
    QPointer<RoomMediaLink> self(this);
    QHash<QString, RemoteTrack> next;
    if (tracks.is_array()) {
        for (const Json &t : tracks) {
            RemoteTrack r;
            r.mid = roomText(t, "mid");
            r.identity = roomText(t, "identity");
            r.sid = roomText(t, "sid");
            const RemoteTrack old = m_remote.value(r.mid);
            // Only the same sid on the same line keeps its decoder state; a new sid leaves the
            // kind empty, which marks the line as not yet decoding.
            if (old.sid == r.sid) {
                r.kind = old.kind;
                r.textureId = old.textureId;
            }
            if (!r.mid.isEmpty())
                next.insert(r.mid, r);
        }
    }
    // Tracks no longer forwarded lose their pictures.
    for (const RemoteTrack &old : std::as_const(m_remote)) {
        if (next.value(old.mid).sid != old.sid && old.textureId)
            Q_EMIT remoteVideoChanged(old.identity, old.sid, 0);
    }
    // Set before the channel sees the offer, so that a remoteTrack signal raised by it finds its
    // line in the table.
    m_remote = next;
    QString failure;
    try {
        co_await m_media->setRemoteDescription(QStringLiteral("subscriber"),
                                               QStringLiteral("offer"), sdp);
    } catch (const std::exception &e) {
        failure = messageOf(e);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        Q_EMIT failed(failure);
        co_return;
    }
    // Lines forwarded again decode on their existing streams.
    QList<QPair<QString, QString>> again;
    // Collected first, as remoteArrived() writes to m_remote and suspends, which must not happen
    // while it is iterated.
    for (const RemoteTrack &r : std::as_const(m_remote))
        if (r.kind.isEmpty() && m_arrived.contains(r.mid))
            again.append({r.mid, m_arrived.value(r.mid)});
    for (const auto &[mid, kind] : again) {
        co_await remoteArrived(mid, kind);
        if (!self)
            co_return;
    }
}

QCoro::Task<> RoomMediaLink::remoteArrived(QString mid, QString kind)
{
    m_arrived.insert(mid, kind);
    // Media of a line the server no longer forwards (or never named) is
    // left undecoded.
    if (!m_remote.contains(mid))
        co_return;
    // Known as decoding from now on, so that an offer answered meanwhile does
    // not subscribe the line a second time.
    m_remote[mid].kind = kind;
    // Remembered to detect, after the await, that the line has meanwhile passed to another track;
    // the texture then is not this track's to announce.
    const QString sid = m_remote.value(mid).sid;
    QPointer<RoomMediaLink> self(this);
    const qint64 texture = co_await m_media->subscribe(mid, kind, !m_disabled.contains(sid));
    if (!self || m_remote.value(mid).sid != sid)
        co_return;
    RemoteTrack &r = m_remote[mid];
    r.mid = mid;
    r.kind = kind;
    // Turned off while it was being subscribed: its picture stays off.
    if (m_disabled.contains(sid) && texture) {
        auto off = m_media->subscribe(mid, kind, false);
        co_await std::move(off);
        if (!self || !m_remote.contains(mid))
            co_return;
        m_remote[mid].textureId = 0;
        co_return;
    }
    r.textureId = texture;
    if (texture)
        Q_EMIT remoteVideoChanged(r.identity, r.sid, texture);
}

// The choice is stored even when no such track is known yet, and remoteArrived() applies it when
// the media comes.
QCoro::Task<> RoomMediaLink::setRemoteEnabled(QString sid, bool enabled)
{
    QPointer<RoomMediaLink> self(this);
    if (enabled)
        m_disabled.remove(sid);
    else
        m_disabled.insert(sid);
    for (auto it = m_remote.begin(); it != m_remote.end(); ++it) {
        if (it->sid != sid || it->kind.isEmpty())
            continue;
        // Copied, because the iterator may be invalid after the await. The loop returns after its
        // first match and so does not use it again.
        const QString mid = it.key();
        const QString kind = it->kind;
        const qint64 texture = co_await m_media->subscribe(mid, kind, enabled);
        if (!self || !m_remote.contains(mid))
            co_return;
        RemoteTrack &r = m_remote[mid];
        r.textureId = texture;
        if (kind == QLatin1String("video"))
            Q_EMIT remoteVideoChanged(r.identity, r.sid, texture);
        co_return;
    }
}

// Searches by value, as the table is keyed by mid. A known track that is not decoding yet also
// gives 0.
qint64 RoomMediaLink::textureOf(const QString &sid) const
{
    for (const RemoteTrack &r : m_remote)
        if (r.sid == sid)
            return r.textureId;
    return 0;
}

QCoro::Task<> RoomMediaLink::close()
{
    // A second call returns at once, without waiting for the first to finish.
    if (std::exchange(m_closed, true))
        co_return;
    co_await m_media->close();
}

} // namespace zel
