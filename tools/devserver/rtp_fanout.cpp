/*
 * Forwards RTP packets from each published track to the subscriber slots routed to it, rewriting
 * the header for each slot. Tracks are held by sid and found for an incoming packet through a
 * source key made of publisher and mid; bindTrack ties the two together, and route attaches slots
 * to a bound track. The same object relays key frame requests back towards the publisher and works
 * out which media section a stream belongs to. One mutex guards all the maps, so calls may come
 * from different threads.
 */
#include "rtp_fanout.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <chrono>

namespace zeldev {

RtpFanout::~RtpFanout()
{
    // The map owns one reference for each pad, taken in setKeyFramePad.
    for (GstPad *pad : std::as_const(m_keyFramePads))
        gst_object_unref(pad);
}

// A steady clock, so a change of the system time can't stretch or shrink the intervals. Only
// differences between two values mean anything.
qint64 RtpFanout::clockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The line feed marks where the publisher ends. Removal by prefix relies on it: "p1\n" does not
// match the key "p10\n0".
QString RtpFanout::sourceKey(const QString &publisher, const QString &mid)
{
    return publisher + QLatin1Char('\n') + mid;
}

// Keeps both maps one to one. Binding the same pair again does nothing. If the source had another
// sid, that track goes, along with its list of outputs. If the sid was bound to another source, it
// moves over and keeps its outputs and counters, so subscribers stay routed.
void RtpFanout::bindTrack(const QString &publisher, const QString &mid, const QString &sid,
                          bool audio)
{
    std::lock_guard lock(m_mutex);
    const QString source = sourceKey(publisher, mid);
    const QString old = m_sidBySource.value(source);
    if (old == sid)
        return;
    if (!old.isEmpty())
        m_tracks.remove(old);
    Track &t = m_tracks[sid];
    // Drops the way in from the former source; otherwise packets from two sources would land in
    // one track.
    if (!t.source.isEmpty())
        m_sidBySource.remove(t.source);
    t.sid = sid;
    t.source = source;
    if (!t.counters)
        t.counters = std::make_shared<RtpTrackCounters>(audio, audio ? 48000 : 90000);
    m_sidBySource.insert(source, sid);
}

// Forgets the track but leaves the source's key frame pad in place, so binding the same source
// again can still ask for key frames.
void RtpFanout::unbindTrack(const QString &sid)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_tracks.find(sid);
    if (it == m_tracks.end())
        return;
    m_sidBySource.remove(it->source);
    m_tracks.erase(it);
}

void RtpFanout::unbindPublisher(const QString &publisher)
{
    std::lock_guard lock(m_mutex);
    const QString prefix = publisher + QLatin1Char('\n');
    for (auto it = m_tracks.begin(); it != m_tracks.end();) {
        if (it->source.startsWith(prefix)) {
            m_sidBySource.remove(it->source);
            it = m_tracks.erase(it);
        } else {
            ++it;
        }
    }
    m_offered.remove(publisher);
    for (auto it = m_keyFrameAsked.begin(); it != m_keyFrameAsked.end();)
        it = it.key().startsWith(prefix) ? m_keyFrameAsked.erase(it) : std::next(it);
    for (auto it = m_keyFrameRequests.begin(); it != m_keyFrameRequests.end();)
        it = it.key().startsWith(prefix) ? m_keyFrameRequests.erase(it) : std::next(it);
    for (auto it = m_keyFramePads.begin(); it != m_keyFramePads.end();) {
        if (it.key().startsWith(prefix)) {
            gst_object_unref(it.value());
            it = m_keyFramePads.erase(it);
        } else {
            ++it;
        }
    }
}

// Replaces the publisher's whole list, so each call must carry all media of the current offer.
void RtpFanout::setOffered(const QString &publisher, const QList<OfferedMedia> &media)
{
    std::lock_guard lock(m_mutex);
    m_offered.insert(publisher, media);
}

// Goes from sure to vague: the section that announces the SSRC, then the only sending section of
// that kind without announced SSRCs, then the only sending one of that kind, and last the
// transceiver's mid unless that is of the other kind. Say "0" is audio, "1" is video with SSRCs
// and "2" is video without, the last two sending: an unknown video SSRC resolves to "2". If
// neither video section had SSRCs, the transceiver would decide, and "0" would give an empty
// result.
QString RtpFanout::resolveMid(const QString &publisher, bool audio, quint32 ssrc,
                              const QString &transceiverMid) const
{
    std::lock_guard lock(m_mutex);
    const QList<OfferedMedia> media = m_offered.value(publisher);
    for (const OfferedMedia &m : media)
        if (m.ssrcs.contains(ssrc))
            return m.mid;
    // With everything bundled, webrtcbin 1.22 can hand a stream that the offer
    // did not announce to any transceiver, even one of the other kind.
    const auto only = [&](bool unannounced) -> QString {
        QString mid;
        int count = 0;
        for (const OfferedMedia &m : media)
            if (m.audio == audio && m.sending && (!unannounced || m.ssrcs.isEmpty())) {
                mid = m.mid;
                ++count;
            }
        // Two candidates are as good as none here: guessing between them could show one video in
        // place of another.
        return count == 1 ? mid : QString();
    };
    if (const QString mid = only(true); !mid.isEmpty())
        return mid;
    if (const QString mid = only(false); !mid.isEmpty())
        return mid;
    for (const OfferedMedia &m : media)
        if (m.mid == transceiverMid && m.audio != audio)
            return {};
    return transceiverMid;
}

bool RtpFanout::hasTrack(const QString &sid) const
{
    std::lock_guard lock(m_mutex);
    return m_tracks.contains(sid);
}

// The shared pointer lets the caller go on reading the counters after the track is unbound.
std::shared_ptr<RtpTrackCounters> RtpFanout::counters(const QString &sid) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_tracks.constFind(sid);
    return it == m_tracks.constEnd() ? nullptr : it->counters;
}

void RtpFanout::setKeyFramePad(const QString &source, GstPad *pad)
{
    std::lock_guard lock(m_mutex);
    // The old reference is released before the new one is taken, so the caller must hold its own
    // reference during the call, in case both are the same pad.
    if (GstPad *old = m_keyFramePads.take(source))
        gst_object_unref(old);
    m_keyFramePads.insert(source, GST_PAD(gst_object_ref(pad)));
}

void RtpFanout::requestKeyFrame(const QString &sid)
{
    GstPad *pad = nullptr;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_tracks.constFind(sid);
        if (it == m_tracks.constEnd())
            return;
        // Every subscriber that lost the picture asks, each of them once per
        // frame until a key frame comes: the publisher hears one request per
        // interval, and a later one if the key frame got lost too.
        const qint64 now = clockMs();
        const auto last = m_keyFrameAsked.constFind(it->source);
        if (last != m_keyFrameAsked.constEnd() && now - *last < kKeyFrameRequestGapMs)
            return;
        pad = m_keyFramePads.value(it->source);
        if (!pad)
            return;
        // Noted only once a pad is known, so a request that can't be sent does not use up the
        // interval.
        m_keyFrameAsked.insert(it->source, now);
        ++m_keyFrameRequests[it->source];
        // A reference of our own keeps the pad alive after the lock is released, when
        // unbindPublisher may drop the one in the map. The event is pushed outside the lock so
        // that nothing it meets on its way has to wait for m_mutex.
        gst_object_ref(pad);
    }
    // Pushed upstream from the forwarding sink, the event travels into the
    // publisher's RTP session, which sends the publisher a picture loss
    // indication (it has no other way back to the encoder).
    gst_pad_push_event(pad,
                       gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
    gst_object_unref(pad);
}

quint64 RtpFanout::keyFrameRequests(const QString &sid) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_tracks.constFind(sid);
    return it == m_tracks.constEnd() ? 0 : m_keyFrameRequests.value(it->source);
}

// Finds the track by comparing the slot's address, without reading from it. The sid is copied out
// and the lock released first, because requestKeyFrame takes the same lock.
void RtpFanout::requestKeyFrameFor(const RtpSlotOutput *slot)
{
    QString sid;
    {
        std::lock_guard lock(m_mutex);
        for (const Track &t : std::as_const(m_tracks))
            for (const auto &out : t.outputs)
                if (out.get() == slot)
                    sid = t.sid;
    }
    if (!sid.isEmpty())
        requestKeyFrame(sid);
}

// The caller must hold m_mutex and use the pointer only while it does, since an unbind erases the
// entry.
RtpFanout::Track *RtpFanout::trackForSource(const QString &source)
{
    const auto sid = m_sidBySource.constFind(source);
    if (sid == m_sidBySource.constEnd())
        return nullptr;
    const auto it = m_tracks.find(*sid);
    return it == m_tracks.end() ? nullptr : &*it;
}

void RtpFanout::route(const QString &sid, const std::shared_ptr<RtpSlotOutput> &slot)
{
    std::lock_guard lock(m_mutex);
    // Removed everywhere first, so a slot is fed by one track at most. With an unknown sid the
    // slot ends up unrouted, and binding that sid later does not bring it back.
    for (Track &t : m_tracks)
        t.outputs.removeAll(slot);
    const auto it = m_tracks.find(sid);
    if (it != m_tracks.end())
        it->outputs.append(slot);
}

void RtpFanout::unroute(const std::shared_ptr<RtpSlotOutput> &slot)
{
    std::lock_guard lock(m_mutex);
    for (Track &t : m_tracks)
        t.outputs.removeAll(slot);
}

// Sums over the slots routed at this moment. The count lives in the slot, so it leaves the sum
// when the slot does.
quint64 RtpFanout::forwardedPackets(const QString &sid) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_tracks.constFind(sid);
    quint64 n = 0;
    if (it != m_tracks.constEnd())
        for (const auto &out : it->outputs)
            n += out->forwarded.load();
    return n;
}

// The incoming buffer is only read and stays the caller's; each slot gets a full copy. Packets of
// an unbound source, or without a valid RTP header, are dropped.
void RtpFanout::push(const QString &source, GstBuffer *buffer)
{
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    std::lock_guard lock(m_mutex);
    Track *t = trackForSource(source);
    RtpHeader h;
    if (!t || !parseRtpHeader(map.data, map.size, &h)) {
        gst_buffer_unmap(buffer, &map);
        return;
    }
    // Counted once for each packet received, whether or not any slot is listening.
    t->counters->addPacket(map.data, map.size, clockMs());
    for (const auto &out : std::as_const(t->outputs)) {
        GstBuffer *copy = gst_buffer_new_allocate(nullptr, map.size, nullptr);
        GstMapInfo w;
        gst_buffer_map(copy, &w, GST_MAP_WRITE);
        memcpy(w.data, map.data, map.size);
        // The top bit is the marker and must survive; the low seven are the payload type the
        // subscriber agreed on. With 0xE0 coming in and type 102, the byte becomes 0xE6.
        w.data[1] = quint8((w.data[1] & 0x80) | (out->payloadType & 0x7f));
        // Each slot numbers its own packets, so the subscriber sees no jump when the slot is
        // routed to another track. It wraps from 65535 to 0, as RTP expects. The timestamp in
        // bytes 4 to 7 is passed on as it came.
        const quint16 seq = out->nextSequence++;
        w.data[2] = quint8(seq >> 8);
        w.data[3] = quint8(seq);
        w.data[8] = quint8(out->ssrc >> 24);
        w.data[9] = quint8(out->ssrc >> 16);
        w.data[10] = quint8(out->ssrc >> 8);
        w.data[11] = quint8(out->ssrc);
        gst_buffer_unmap(copy, &w);
        ++out->forwarded;
        // The appsrc takes over the copy, so it must not be released or touched after this.
        gst_app_src_push_buffer(GST_APP_SRC(out->appsrc), copy);
    }
    gst_buffer_unmap(buffer, &map);
}

void RtpFanout::addLevel(const QString &source, double rms, double seconds)
{
    std::lock_guard lock(m_mutex);
    if (Track *t = trackForSource(source))
        t->counters->addLevel(rms, seconds, clockMs());
}

} // namespace zeldev
