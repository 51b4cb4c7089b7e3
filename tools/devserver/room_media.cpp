// The room emulation's real media: signalling towards the forwarding server and
// the active speakers measured on the audio it receives.
#include "room_hub.h"

#include "dev_server.h"
#include "gst_runtime.h"
#include "media_forwarder.h"
#include "room_frame.h"
#include "rtc_signal.h"

#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cmath>

namespace zeldev {

namespace {

using roomjson::s;

// How often the speakers are measured, and the shown level (0..1 over -50..0 dBFS)
// above which a participant counts as speaking.
constexpr int kLevelPollMs = 200;
constexpr double kSpeakingLevel = 0.2;

// Turns a linear RMS into decibels and maps -50..0 dBFS onto 0..1. An rms of 0.1 is -20 dBFS, so
// (-20 + 50) / 50 = 0.6; an rms of 0.01 is -40 dBFS and gives about 0.2, the edge of speaking. The
// early return keeps zero and negative values away from log10.
double shownLevel(double rms)
{
    if (rms <= 0)
        return 0;
    return std::clamp((20.0 * std::log10(rms) + 50.0) / 50.0, 0.0, 1.0);
}

} // namespace

// Null means GStreamer did not start. Nothing is stored in that case, so the next offer tries
// again.
MediaForwarder *RoomHub::media()
{
    if (m_media)
        return m_media.get();
    if (!GstRuntime::ensure())
        return nullptr;
    // Room and member are looked up by name for each event, since either may have left since the
    // peer was set up; the event is then dropped.
    m_media = std::make_unique<MediaForwarder>(
        [this](const QString &roomName, const QString &identity, const Json &event) {
            RoomState *r = room(roomName);
            if (RoomMember *m = r ? member(*r, identity) : nullptr)
                sendTo(*m, event);
        },
        m_server->options().mediaAddress);
    m_levelTimer = new QTimer(this);
    m_levelTimer->setInterval(kLevelPollMs);
    connect(m_levelTimer, &QTimer::timeout, this, &RoomHub::updateMediaSpeakers);
    m_levelTimer->start();
    return m_media.get();
}

void RoomHub::syncMedia(RoomState &room)
{
    if (m_media)
        m_media->sync(room);
}

void RoomHub::handleSignal(QWebSocket *socket, RoomState &room, RoomMember &me, qint64 id,
                           const QString &type, const Json &body)
{
    QString error;
    const auto signal = parseRtcSignal(type, body, &error);
    if (!signal) {
        replyError(socket, id, QStringLiteral("badSignal"), error);
        return;
    }
    // Only an offer starts media: an answer or a candidate needs a peer already.
    if (signal->kind != RtcSignal::Kind::Offer &&
        (!m_media || !m_media->hasMedia(room.name, me.identity))) {
        replyError(socket, id, QStringLiteral("badSignal"),
                   QStringLiteral("this participant has no peer connection"));
        return;
    }
    MediaForwarder *forwarder = media();
    if (!forwarder) {
        replyError(socket, id, QStringLiteral("mediaUnavailable"),
                   QStringLiteral("The server cannot forward media"));
        return;
    }
    const MediaForwarder::Outcome outcome = forwarder->apply(room, me.identity, *signal);
    if (!outcome.ok) {
        replyError(socket, id, QStringLiteral("badSignal"), outcome.message);
        return;
    }
    // The answer is written before the sync, so it precedes whatever the sync may send this
    // client.
    reply(socket, id, outcome.result);
    if (signal->kind == RtcSignal::Kind::Offer)
        syncMedia(room);
}

void RoomHub::updateMediaSpeakers()
{
    if (!m_media)
        return;
    for (auto &[name, r] : m_rooms) {
        bool changed = false;
        for (RoomMember &m : r.members) {
            // Scripted participants keep the levels the test controls give them.
            if (m.scripted || !m_media->hasMedia(name, m.identity))
                continue;
            // The loudest unmuted audio track counts. Without one, rms stays 0 and a member who
            // was speaking goes silent at this poll.
            double rms = 0;
            for (const RoomTrack &t : std::as_const(m.tracks))
                if (t.kind == QLatin1String("audio") && !t.muted && m_media->carries(t.sid))
                    rms = std::max(rms, m_media->level(t.sid));
            const double level = shownLevel(rms);
            const bool speaking = level > kSpeakingLevel;
            // Silent members that stay silent are skipped, and so are small moves of a speaker:
            // from 0.50, a level of 0.53 is ignored and 0.56 is broadcast. The comparison is with
            // the last level stored here, so a slow drift still gets through once it adds up to
            // 0.05.
            if (speaking == m.speaking && (!speaking || std::abs(level - m.level) < 0.05))
                continue;
            m.speaking = speaking;
            m.level = speaking ? level : 0.0;
            changed = true;
        }
        if (changed)
            broadcastSpeakers(r);
    }
}

} // namespace zeldev
