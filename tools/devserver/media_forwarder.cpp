/*
 * Relays WebRTC audio and video between the members of a room. A client's offer is checked against
 * the tracks it has published and answered by its publisher peer; the incoming streams then run
 * through small GStreamer chains into the shared fan-out, which sync() tells what tracks to route
 * to which subscriber slots. A slot is an appsrc feeding the subscriber peer's webrtcbin, and it
 * is reused once its track goes away. When sync() changes the slots a new subscriber offer goes
 * out, held back while an earlier one awaits its answer. sync() serves participants with an entry,
 * which an accepted first offer leaves behind.
 */
#include "media_forwarder.h"

#include "room_frame.h"
#include "room_hub.h"
#include "rtp_fanout.h"
#include "sdp_answer.h"
#include "webrtc_peer.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/video/video.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace zeldev {

namespace {

using roomjson::s;

// Both numbers go into the slot caps and into RtpSlotOutput::payloadType, so what is negotiated
// and what the output is told to use stay equal.
constexpr int kOpusPayload = 111;
constexpr int kVp8Payload = 96;

// The caller owns the returned caps and must unref them. addSlot() uses the same caps for the
// appsrc and as the transceiver's codec preference.
GstCaps *slotCaps(bool audio, quint32 ssrc)
{
    return audio ? gst_caps_new_simple("application/x-rtp", "media", G_TYPE_STRING, "audio",
                                       "encoding-name", G_TYPE_STRING, "OPUS", "payload",
                                       G_TYPE_INT, kOpusPayload, "clock-rate", G_TYPE_INT, 48000,
                                       "encoding-params", G_TYPE_STRING, "2", "ssrc", G_TYPE_UINT,
                                       ssrc, nullptr)
                 : gst_caps_new_simple("application/x-rtp", "media", G_TYPE_STRING, "video",
                                       "encoding-name", G_TYPE_STRING, "VP8", "payload", G_TYPE_INT,
                                       kVp8Payload, "clock-rate", G_TYPE_INT, 90000,
                                       "rtcp-fb-nack-pli", G_TYPE_BOOLEAN, TRUE, "ssrc",
                                       G_TYPE_UINT, ssrc, nullptr);
}

// The ICE user fragment of a description (its first media's, or the session's).
QString iceUfrag(const QString &text)
{
    GstSDPMessage *sdp = nullptr;
    const QByteArray utf8 = text.toUtf8();
    if (gst_sdp_message_new_from_text(utf8.constData(), &sdp) != GST_SDP_OK)
        return {};
    const char *ufrag = gst_sdp_message_get_attribute_val(sdp, "ice-ufrag");
    // Descriptions may carry the ICE credentials per media section instead of at session level, so
    // the first section is the fallback.
    if (!ufrag && gst_sdp_message_medias_len(sdp) > 0)
        ufrag = gst_sdp_media_get_attribute_val(gst_sdp_message_get_media(sdp, 0), "ice-ufrag");
    // The attribute text belongs to the parsed message, so it is copied before the message is
    // freed. A null string means no fragment was found, and the callers then skip their
    // comparison.
    const QString out = ufrag ? QString::fromUtf8(ufrag) : QString();
    gst_sdp_message_free(sdp);
    return out;
}

// The media sections of a description: mid, kind and the SSRCs it announces.
QList<OfferedMedia> offeredMedia(const QString &text)
{
    // Text that does not parse gives an empty list, the same result as a description without media
    // sections.
    QList<OfferedMedia> out;
    GstSDPMessage *sdp = nullptr;
    const QByteArray utf8 = text.toUtf8();
    if (gst_sdp_message_new_from_text(utf8.constData(), &sdp) != GST_SDP_OK)
        return out;
    for (guint i = 0; i < gst_sdp_message_medias_len(sdp); ++i) {
        const GstSDPMedia *m = gst_sdp_message_get_media(sdp, i);
        OfferedMedia media;
        media.mid = QString::fromUtf8(gst_sdp_media_get_attribute_val(m, "mid"));
        media.audio = g_strcmp0(gst_sdp_media_get_media(m), "audio") == 0;
        // A section without a direction attribute is send-and-receive by SDP's default, so it
        // counts as sending unless it is marked inactive or recvonly.
        media.sending = !gst_sdp_media_get_attribute_val(m, "inactive") &&
                        !gst_sdp_media_get_attribute_val(m, "recvonly");
        for (guint a = 0; a < gst_sdp_media_attributes_len(m); ++a) {
            const GstSDPAttribute *attr = gst_sdp_media_get_attribute(m, a);
            // One SSRC usually has several attribute lines, such as "1234 cname:x" and "1234
            // msid:y". The number before the first space is taken and repeats are skipped, so
            // these two lines give the single entry 1234.
            if (g_strcmp0(attr->key, "ssrc") != 0 || !attr->value)
                continue;
            bool ok = false;
            const quint32 ssrc =
                QString::fromUtf8(attr->value).section(QLatin1Char(' '), 0, 0).toUInt(&ok);
            if (ok && !media.ssrcs.contains(ssrc))
                media.ssrcs << ssrc;
        }
        out << media;
    }
    gst_sdp_message_free(sdp);
    return out;
}

// Keyed by mid, with the same words RoomTrack::kind is compared to in applyOffer(). A mid that is
// not in the offer looks up as an empty string there.
QHash<QString, QString> mediaKinds(const QList<OfferedMedia> &media)
{
    QHash<QString, QString> out;
    for (const OfferedMedia &m : media)
        out.insert(m.mid, m.audio ? QStringLiteral("audio") : QStringLiteral("video"));
    return out;
}

// The result points into the given room state, so it must not be kept beyond it. Null means the
// identity is not a member.
const RoomMember *findMember(const RoomState &room, const QString &identity)
{
    for (const RoomMember &m : room.members)
        if (m.identity == identity)
            return &m;
    return nullptr;
}

// Owned by the appsink it is installed on. Its shared pointer keeps the fan-out alive while a
// streaming thread may still deliver samples.
struct SinkContext
{
    std::shared_ptr<RtpFanout> fanout;
    QString source;
};

// Runs on a GStreamer streaming thread. The buffer is borrowed from the sample, so it is handed on
// before the sample is released.
GstFlowReturn forwardSample(GstAppSink *sink, gpointer data)
{
    auto *ctx = static_cast<SinkContext *>(data);
    if (GstSample *sample = gst_app_sink_pull_sample(sink)) {
        if (GstBuffer *buffer = gst_sample_get_buffer(sample))
            ctx->fanout->push(ctx->source, buffer);
        gst_sample_unref(sample);
    }
    return GST_FLOW_OK;
}

// Reports the RMS of one decoded buffer together with its duration. Samples 0.5 and -0.5 give
// sqrt(0.5 / 2) = 0.5, and 960 samples at 48000 Hz last 0.02 s. It relies on the capsfilter in
// linkPublisherPad(): F32LE allows the cast to float, and a single channel makes the sample count
// divided by the rate a duration.
GstFlowReturn measureSample(GstAppSink *sink, gpointer data)
{
    auto *ctx = static_cast<SinkContext *>(data);
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    int rate = 48000;
    if (GstCaps *caps = gst_sample_get_caps(sample))
        gst_structure_get_int(gst_caps_get_structure(caps, 0), "rate", &rate);
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (buffer && rate > 0 && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        const auto *f = reinterpret_cast<const float *>(map.data);
        const std::size_t n = map.size / sizeof(float);
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i)
            sum += double(f[i]) * f[i];
        // An empty buffer would otherwise divide by zero.
        if (n > 0)
            ctx->fanout->addLevel(ctx->source, std::sqrt(sum / double(n)), double(n) / rate);
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

// Builds the end of a chain: forwarding RTP packets, or measuring decoded audio when measure is
// set. The caller adds the floating element to a bin, which takes ownership.
GstElement *makeSink(const std::shared_ptr<RtpFanout> &fanout, const QString &source, bool measure)
{
    GstElement *sink = gst_element_factory_make("appsink", nullptr);
    // Samples are handed over on arrival instead of waiting for the clock, and the state change
    // does not wait for a first buffer, which may be long in coming from a muted source. A full
    // queue drops its oldest buffer rather than blocking the stream.
    g_object_set(sink, "sync", FALSE, "async", FALSE, "max-buffers", 200, "drop", TRUE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = measure ? &measureSample : &forwardSample;
    // The appsink takes over the context and frees it through the destroy function.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, new SinkContext{fanout, source},
                               [](gpointer d) { delete static_cast<SinkContext *>(d); });
    return sink;
}

// Watches events travelling upstream out of the subscriber's webrtcbin. The weak pointer keeps the
// probe from prolonging the fan-out's life, and the event continues on its way whether or not a
// request was made.
GstPadProbeReturn keyFrameWanted(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (event && gst_video_event_is_force_key_unit(event)) {
        auto *ctx = static_cast<std::pair<std::weak_ptr<RtpFanout>, RtpSlotOutput *> *>(data);
        if (auto fanout = ctx->first.lock())
            fanout->requestKeyFrameFor(ctx->second);
    }
    return GST_PAD_PROBE_OK;
}

} // namespace

MediaForwarder::MediaForwarder(EventSink sink, const QString &address, QObject *parent)
    : QObject(parent)
    , m_sink(std::move(sink))
    , m_address(address)
    , m_fanout(std::make_shared<RtpFanout>())
{}

MediaForwarder::~MediaForwarder()
{
    // Slots hold references taken by hand, so teardown has to go through releaseSlots() while the
    // fan-out and the peers still exist.
    clear();
}

// The separator keeps the two parts distinct: room "ab" with "c" and room "a" with "bc" would
// otherwise share a key.
QString MediaForwarder::key(const QString &room, const QString &identity)
{
    return room + QLatin1Char('\n') + identity;
}

// Creates the entry if there is none. Since hasMedia() goes by the entry's existence, a caller
// whose work then fails has to erase a new entry again, as apply() does.
MediaForwarder::Participant &MediaForwarder::participant(const QString &room,
                                                         const QString &identity)
{
    Participant &p = m_participants[key(room, identity)];
    p.room = room;
    p.identity = identity;
    return p;
}

bool MediaForwarder::hasMedia(const QString &room, const QString &identity) const
{
    return m_participants.count(key(room, identity)) > 0;
}

// Dispatches one client signal. Offers may create the participant's entry, while answers and
// candidates need an existing one and are refused without it.
MediaForwarder::Outcome MediaForwarder::apply(const RoomState &room, const QString &identity,
                                              const RtcSignal &signal)
{
    switch (signal.kind) {
    case RtcSignal::Kind::Offer: {
        // A refused first offer leaves the participant without media, as before it.
        const bool known = hasMedia(room.name, identity);
        // Whether the participant was known has to be read before this call, because participant()
        // inserts the entry.
        Outcome outcome = applyOffer(room, participant(room.name, identity), signal);
        if (!outcome.ok && !known)
            m_participants.erase(key(room.name, identity));
        return outcome;
    }
    case RtcSignal::Kind::Answer:
    case RtcSignal::Kind::Candidate: {
        // Every candidate is tried as it comes; the end of them changes nothing.
        if (signal.endOfCandidates)
            return {};
        const auto it = m_participants.find(key(room.name, identity));
        if (it == m_participants.end())
            return {false, QStringLiteral("this participant has no peer connection")};
        return signal.kind == RtcSignal::Kind::Answer ? applyAnswer(it->second, signal)
                                                      : applyCandidate(it->second, signal);
    }
    }
    return {false, QStringLiteral("unknown signal")};
}

// Starts a peer for one direction and forwards its gathered candidates to the client. Returns null
// with error set by the peer when it cannot start; storing the result is left to the caller.
std::unique_ptr<WebRtcPeer> MediaForwarder::makePeer(Participant &p, const QString &transport,
                                                     QString *error)
{
    auto peer = std::make_unique<WebRtcPeer>(transport + QLatin1Char(':') + p.identity, m_address);
    WebRtcPeer::PadHandler onPad;
    if (transport == QLatin1String("publisher")) {
        // The handler captures the fan-out and a key string by value, not the forwarder or the
        // participant, so it does not depend on how long either of them lives.
        onPad = [fanout = m_fanout, publisher = key(p.room, p.identity)](GstElement *pipeline,
                                                                         GstPad *pad) {
            linkPublisherPad(fanout, publisher, pipeline, pad);
        };
    } else {
        // The subscriber peer only sends; what the client sends back is drained.
        onPad = [](GstElement *pipeline, GstPad *pad) {
            GstElement *sink = gst_element_factory_make("fakesink", nullptr);
            g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
            gst_bin_add(GST_BIN(pipeline), sink);
            gst_element_sync_state_with_parent(sink);
            // The static pad comes with its own reference, which is given back once the link is
            // made.
            GstPad *in = gst_element_get_static_pad(sink, "sink");
            gst_pad_link(pad, in);
            gst_object_unref(in);
        };
    }
    if (!peer->start(std::move(onPad), error))
        return nullptr;
    // Copies for the lambda below, which must not hold a reference to the participant: its entry
    // can be erased independently.
    const QString room = p.room;
    const QString identity = p.identity;
    connect(peer.get(), &WebRtcPeer::candidateGathered, this,
            [this, room, identity, transport](unsigned mline, const QString &candidate) {
                // Checked when a candidate arrives, not when the peer is made, so setBlocked()
                // takes effect on a running transport.
                if (m_blocked.contains(key(room, identity)))
                    return;
                m_sink(room, identity,
                       Json{{"type", "event"},
                            {"event", "rtcCandidate"},
                            {"transport", s(transport)},
                            {"candidate", s(candidate)},
                            {"sdpMLineIndex", mline}});
            });
    return peer;
}

// All checks on the tracks, the codecs and the ICE fragment come before the peer or the fan-out is
// touched, so an offer they refuse leaves the running media as it was. Bindings change only after
// the peer has produced an answer.
MediaForwarder::Outcome MediaForwarder::applyOffer(const RoomState &room, Participant &p,
                                                   const RtcSignal &signal)
{
    // Every track named must be one this participant published, of the m-line's kind.
    const RoomMember *self = findMember(room, p.identity);
    const QList<OfferedMedia> offered = offeredMedia(signal.sdp);
    const QHash<QString, QString> kinds = mediaKinds(offered);
    for (const RtcSignal::TrackMid &t : signal.tracks) {
        const RoomTrack *track = nullptr;
        if (self)
            for (const RoomTrack &each : self->tracks)
                if (each.sid == t.sid)
                    track = &each;
        if (!track)
            return {false, QStringLiteral("the offer names a track this participant has not "
                                          "published: ") +
                               t.sid};
        // A mid missing from the offer has an empty kind, so a track of kind "audio" or "video" is
        // refused here in that case too.
        if (kinds.value(t.mid) != track->kind)
            return {false, QStringLiteral("the offer carries track %1 on a %2 section")
                               .arg(t.sid, kinds.value(t.mid))};
    }
    QString error;
    const auto forwardable = forwardableOffer(signal.sdp, &error);
    if (!forwardable)
        return {false, error};
    // New ICE credentials on a running transport ask for an ICE restart,
    // which the server's peer connection cannot do: the client starts its
    // media over instead (rtcRestart), rather than being answered with the
    // old credentials.
    const QString ufrag = iceUfrag(signal.sdp);
    if (p.publisher && !p.publisherUfrag.isEmpty() && ufrag != p.publisherUfrag)
        return {false, QStringLiteral("an ICE restart is not supported here: start the media "
                                      "over with rtcRestart")};
    if (!p.publisher) {
        p.publisher = makePeer(p, QStringLiteral("publisher"), &error);
        if (!p.publisher)
            return {false, error};
    }
    const auto answer = p.publisher->answerOffer(*forwardable, &error);
    if (!answer)
        return {false, QStringLiteral("the offer was not accepted: ") + error};
    // Stored only after acceptance, so a refused offer cannot replace the fragment that later
    // offers and candidates are compared with.
    p.publisherUfrag = ufrag;
    // The offer is the whole set the publisher sends: tracks it no longer names stop.
    const QString publisher = key(p.room, p.identity);
    // The fan-out gets the offered sections with their SSRCs here; linkPublisherPad() later asks
    // it to resolve the mid of an incoming stream.
    m_fanout->setOffered(publisher, offered);
    // If the member has tracks A and B and the offer names just A, B is unbound here and A is
    // bound again below.
    if (self)
        for (const RoomTrack &t : self->tracks) {
            bool named = false;
            for (const RtcSignal::TrackMid &m : signal.tracks)
                named = named || m.sid == t.sid;
            if (!named)
                m_fanout->unbindTrack(t.sid);
        }
    for (const RtcSignal::TrackMid &t : signal.tracks)
        m_fanout->bindTrack(publisher, t.mid, t.sid, kinds.value(t.mid) == QLatin1String("audio"));
    return {true, {}, Json{{"sdp", s(publisherAnswer(signal.sdp, *answer))}}};
}

// Completes the outstanding subscriber offer. An answer without such an offer, or with a different
// number of media sections, is turned away before it reaches the peer.
MediaForwarder::Outcome MediaForwarder::applyAnswer(Participant &p, const RtcSignal &signal)
{
    if (!p.subscriber || !p.subscriber->awaitingAnswer())
        return {false, QStringLiteral("no subscriber offer awaits an answer")};
    GstSDPMessage *sdp = nullptr;
    const QByteArray utf8 = signal.sdp.toUtf8();
    if (gst_sdp_message_new_from_text(utf8.constData(), &sdp) != GST_SDP_OK)
        return {false, QStringLiteral("the description does not parse")};
    const guint medias = gst_sdp_message_medias_len(sdp);
    gst_sdp_message_free(sdp);
    if (medias != p.subscriber->offeredMediaCount())
        return {false, QStringLiteral("the answer does not match the offer's media")};
    QString error;
    if (!p.subscriber->applyAnswer(signal.sdp, &error))
        return {false, QStringLiteral("the answer was not accepted: ") + error};
    // From here on, applyCandidate() can compare the subscriber's candidates with this fragment.
    // While it is empty, candidates pass that check.
    p.subscriberUfrag = iceUfrag(signal.sdp);
    // Slots changed while the answer was outstanding. One new offer, built from the slots as they
    // are now, covers all those changes.
    if (p.renegotiate)
        offerTo(p);
    return {};
}

// Hands a client's candidate to the peer of the named transport. Any transport word other than
// "publisher" selects the subscriber.
MediaForwarder::Outcome MediaForwarder::applyCandidate(Participant &p, const RtcSignal &signal)
{
    const bool publisher = signal.transport == QLatin1String("publisher");
    WebRtcPeer *peer = publisher ? p.publisher.get() : p.subscriber.get();
    if (!peer)
        return {false,
                QStringLiteral("the %1 transport has no peer connection").arg(signal.transport)};
    // The cast lets one comparison cover both ends: an index of -1 becomes 4294967295 and is
    // refused like one that is too high.
    if (unsigned(signal.mlineIndex) >= peer->mediaCount())
        return {false, QStringLiteral("sdpMLineIndex names no media of this transport")};
    // A candidate carrying another session's user fragment belongs to someone else.
    const QString ufrag = publisher ? p.publisherUfrag : p.subscriberUfrag;
    if (!signal.candidateUfrag.isEmpty() && !ufrag.isEmpty() && signal.candidateUfrag != ufrag)
        return {false, QStringLiteral("the candidate belongs to another transport")};
    // A blocked participant's candidate is dropped but reported as accepted, so the client sees no
    // error.
    if (m_blocked.contains(key(p.room, p.identity)))
        return {};
    // Every candidate is tried: pairs the server's address cannot reach
    // simply fail, and a client that reaches it from an address it did not
    // announce is taken as peer-reflexive.
    peer->addCandidate(unsigned(signal.mlineIndex), signal.candidate);
    return {};
}

// Attaches a processing chain to a new stream from a publisher. The plain chain is pad, queue,
// appsink; for Opus a tee in front adds a second branch that decodes and measures. The incoming
// pad is linked last, when the elements behind it have been started and data has somewhere to go.
void MediaForwarder::linkPublisherPad(const std::shared_ptr<RtpFanout> &fanout,
                                      const QString &publisher, GstElement *pipeline, GstPad *pad)
{
    QString mid;
    // Reading a property that the pad does not have would make GLib log a warning, so its
    // existence is checked first. Without a transceiver the mid stays empty and resolveMid() is
    // left with the SSRC and the kind.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(pad), "transceiver")) {
        GObject *transceiver = nullptr;
        g_object_get(pad, "transceiver", &transceiver, nullptr);
        if (transceiver) {
            gchar *text = nullptr;
            g_object_get(transceiver, "mid", &text, nullptr);
            mid = QString::fromUtf8(text);
            g_free(text);
            g_object_unref(transceiver);
        }
    }
    // Current caps exist once they have been negotiated on the pad; before that, the caps it could
    // carry are the best description there is.
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    // Empty caps have no structure to read. The media and encoding strings are owned by the caps,
    // so they are evaluated before the unref below.
    const GstStructure *st =
        caps && !gst_caps_is_empty(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
    const char *media = st ? gst_structure_get_string(st, "media") : nullptr;
    const char *encoding = st ? gst_structure_get_string(st, "encoding-name") : nullptr;
    const bool audio = media && strcmp(media, "audio") == 0;
    const bool opus = encoding && g_ascii_strcasecmp(encoding, "OPUS") == 0;
    guint ssrc = 0;
    if (st)
        gst_structure_get_uint(st, "ssrc", &ssrc);
    if (caps)
        gst_caps_unref(caps);
    // With everything bundled, webrtcbin 1.22 can hand a stream to the wrong
    // transceiver: the offer's SSRCs decide.
    mid = fanout->resolveMid(publisher, audio, ssrc, mid);
    const QString source = RtpFanout::sourceKey(publisher, mid);
    GstBin *bin = GST_BIN(pipeline);
    GstElement *queue = gst_element_factory_make("queue", nullptr);
    GstElement *forward = makeSink(fanout, source, false);
    gst_bin_add_many(bin, queue, forward, nullptr);
    gst_element_link(queue, forward);
    // The element that the incoming pad is linked to: the queue, or the tee when the level is
    // measured as well.
    GstElement *head = queue;
    if (audio && opus) {
        // The level is measured on a decoded copy; the forwarded packets stay as they came.
        GstElement *tee = gst_element_factory_make("tee", nullptr);
        // Each tee branch has its own queue and therefore its own thread, so slow decoding does
        // not hold up the forwarded packets.
        GstElement *q2 = gst_element_factory_make("queue", nullptr);
        GstElement *depay = gst_element_factory_make("rtpopusdepay", nullptr);
        GstElement *dec = gst_element_factory_make("opusdec", nullptr);
        GstElement *convert = gst_element_factory_make("audioconvert", nullptr);
        GstElement *filter = gst_element_factory_make("capsfilter", nullptr);
        GstCaps *raw = gst_caps_from_string("audio/x-raw,format=F32LE,channels=1");
        g_object_set(filter, "caps", raw, nullptr);
        gst_caps_unref(raw);
        GstElement *measure = makeSink(fanout, source, true);
        gst_bin_add_many(bin, tee, q2, depay, dec, convert, filter, measure, nullptr);
        gst_element_link_many(q2, depay, dec, convert, filter, measure, nullptr);
        gst_element_link(tee, queue);
        gst_element_link(tee, q2);
        // Started from the sink back towards the tee, so an element is not running before the one
        // it pushes into.
        for (GstElement *e : {measure, filter, convert, dec, depay, q2})
            gst_element_sync_state_with_parent(e);
        head = tee;
    }
    gst_element_sync_state_with_parent(forward);
    gst_element_sync_state_with_parent(queue);
    if (head != queue)
        gst_element_sync_state_with_parent(head);
    // Key frames matter for video alone. The pad is handed over before the stream is linked, so a
    // request can already find it when the first packets arrive.
    if (!audio) {
        GstPad *sinkPad = gst_element_get_static_pad(forward, "sink");
        fanout->setKeyFramePad(source, sinkPad);
        gst_object_unref(sinkPad);
    }
    GstPad *in = gst_element_get_static_pad(head, "sink");
    gst_pad_link(pad, in);
    gst_object_unref(in);
}

// Adds one sending section to the subscriber peer, creating the peer on first use. Returns null
// only when that peer cannot start. The result points into p.slots, so use it before another slot
// is added.
MediaForwarder::Slot *MediaForwarder::addSlot(Participant &p, bool audio)
{
    QString error;
    if (!p.subscriber) {
        p.subscriber = makePeer(p, QStringLiteral("subscriber"), &error);
        if (!p.subscriber) {
            qWarning("room media: %s", qPrintable(error));
            return nullptr;
        }
    }
    auto output = std::make_shared<RtpSlotOutput>();
    // Setting the lowest bit rules out zero: a random 0 becomes 1, and 6 becomes 7.
    output->ssrc = QRandomGenerator::global()->generate() | 1u;
    output->payloadType = quint8(audio ? kOpusPayload : kVp8Payload);
    // RTP streams start at a random sequence number; the cast keeps the low 16 bits, the width of
    // the RTP field.
    output->nextSequence = quint16(QRandomGenerator::global()->generate());
    GstElement *appsrc = gst_element_factory_make("appsrc", nullptr);
    GstCaps *caps = slotCaps(audio, output->ssrc);
    // Packets are stamped with the pipeline's running time as they enter. The limit of 2 MiB
    // bounds what can queue up when the subscriber's side stalls.
    g_object_set(appsrc, "caps", caps, "is-live", TRUE, "format", GST_FORMAT_TIME, "do-timestamp",
                 TRUE, "max-bytes", guint64(2 * 1024 * 1024), nullptr);
    // Older GStreamer versions lack this property, hence the lookup. Where it exists, a full queue
    // loses old packets instead of new ones.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(appsrc), "leaky-type"))
        g_object_set(appsrc, "leaky-type", 1 /* downstream: drop the oldest */, nullptr);
    GstElement *pipeline = p.subscriber->pipeline();
    gst_bin_add(GST_BIN(pipeline), appsrc);
    // The bin owns the element; this extra reference belongs to the output and is given back in
    // releaseSlots().
    output->appsrc = GST_ELEMENT(gst_object_ref(appsrc));
    // Requesting the pad makes webrtcbin create the transceiver that is read from it below, so the
    // slot order follows the transceiver order that offerTo() relies on.
    GstPad *sinkPad = gst_element_request_pad_simple(p.subscriber->webrtc(), "sink_%u");
    GstPad *srcPad = gst_element_get_static_pad(appsrc, "src");
    gst_pad_link(srcPad, sinkPad);
    // A picture lost at the subscriber asks the publisher for a key frame.
    gst_pad_add_probe(
        srcPad, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM, keyFrameWanted,
        new std::pair<std::weak_ptr<RtpFanout>, RtpSlotOutput *>(m_fanout, output.get()),
        [](gpointer d) {
            delete static_cast<std::pair<std::weak_ptr<RtpFanout>, RtpSlotOutput *> *>(d);
        });
    gst_object_unref(srcPad);
    GObject *transceiver = nullptr;
    g_object_get(sinkPad, "transceiver", &transceiver, nullptr);
    gst_object_unref(sinkPad);
    if (transceiver)
        g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY,
                     "codec-preferences", caps, nullptr);
    gst_caps_unref(caps);
    gst_element_sync_state_with_parent(appsrc);
    Slot slot;
    slot.output = output;
    slot.appsrc = appsrc;
    // The reference obtained from g_object_get() passes to the slot, and releaseSlots() drops it.
    slot.transceiver = transceiver;
    slot.audio = audio;
    p.slots.push_back(slot);
    return &p.slots.back();
}

// Unrouting comes first, so that the fan-out has let go of an output before its appsrc reference
// is dropped. The pointer is then cleared because the output is shared and may outlive the slot.
void MediaForwarder::releaseSlots(Participant &p)
{
    for (Slot &slot : p.slots) {
        m_fanout->unroute(slot.output);
        if (slot.transceiver)
            g_object_unref(slot.transceiver);
        gst_object_unref(slot.output->appsrc);
        slot.output->appsrc = nullptr;
    }
    p.slots.clear();
}

// Brings the subscriptions of the room's participants in line with its state. For each one it
// lists the wanted tracks, frees slots whose track is no longer wanted, fills free slots of the
// right kind or adds new ones, and makes an offer if anything changed. Calling it again with the
// same state changes nothing.
void MediaForwarder::sync(const RoomState &room)
{
    for (auto &[k, p] : m_participants) {
        if (p.room != room.name)
            continue;
        const RoomMember *self = findMember(room, p.identity);
        if (!self)
            continue;
        struct Want
        {
            QString sid;
            QString publisher;
            bool audio;
        };
        std::vector<Want> wanted;
        // Wanted are tracks of other members that the fan-out carries and that this member has
        // neither unsubscribed from nor has disabled.
        for (const RoomMember &m : room.members) {
            if (m.identity == p.identity)
                continue;
            for (const RoomTrack &t : m.tracks)
                if (m_fanout->hasTrack(t.sid) && !self->unsubscribed.contains(t.sid) &&
                    !self->disabled.contains(t.sid))
                    wanted.push_back({t.sid, m.identity, t.kind == QLatin1String("audio")});
        }
        bool changed = false;
        for (Slot &slot : p.slots) {
            if (slot.sid.isEmpty())
                continue;
            const bool keep = std::any_of(wanted.begin(), wanted.end(),
                                          [&](const Want &w) { return w.sid == slot.sid; });
            if (keep)
                continue;
            // The section stays send-only with nothing sent: webrtcbin 1.22
            // refuses an answer that turns an inactive section back on, so an
            // inactive one could never carry a later track.
            m_fanout->unroute(slot.output);
            // The slot's counter runs on across tracks, so the share of the leaving track is
            // saved. With a baseline of 0 and a counter of 500, track A keeps 500; if B then takes
            // the slot, its baseline is 500, and a counter of 620 means 120 packets for B.
            p.sentBefore[slot.sid] += slot.output->forwarded.load() - slot.baseline;
            slot.sid.clear();
            slot.publisher.clear();
            changed = true;
        }
        for (const Want &w : wanted) {
            const bool present = std::any_of(p.slots.begin(), p.slots.end(),
                                             [&](const Slot &sl) { return sl.sid == w.sid; });
            if (present)
                continue;
            // Freed slots are reused before a new one is added, which keeps the number of media
            // sections from growing with every track change. The kind has to match, as a slot's
            // caps are fixed.
            Slot *slot = nullptr;
            for (Slot &each : p.slots)
                if (!slot && each.sid.isEmpty() && each.audio == w.audio)
                    slot = &each;
            if (!slot)
                slot = addSlot(p, w.audio);
            // addSlot() fails only while there is no subscriber peer, and then there are no slots
            // at all, so the remaining tracks could not be placed either.
            if (!slot)
                break;
            slot->sid = w.sid;
            slot->publisher = w.publisher;
            // Taken before routing, so that the first packet sent for this track is already
            // counted.
            slot->baseline = slot->output->forwarded.load();
            m_fanout->route(w.sid, slot->output);
            // A decoder joining in the middle of a video stream can show nothing until a key frame
            // comes.
            if (!w.audio)
                m_fanout->requestKeyFrame(w.sid);
            changed = true;
        }
        if (changed)
            offerTo(p);
    }
}

// Makes a subscriber offer from the current slots and sends it to the client. While an earlier
// offer is unanswered it just notes that another is needed, and applyAnswer() calls it again.
void MediaForwarder::offerTo(Participant &p)
{
    if (!p.subscriber)
        return;
    if (p.subscriber->awaitingAnswer()) {
        p.renegotiate = true;
        return;
    }
    p.renegotiate = false;
    QString error;
    const auto sdp = p.subscriber->makeOffer(&error);
    if (!sdp) {
        qWarning("room media: no offer for %s: %s", qPrintable(p.identity), qPrintable(error));
        return;
    }
    // A transceiver learns its mid only from the answer; until then the
    // offer's media section in its place names it (slots are added in the
    // order of their transceivers, and the offer has one section each).
    const QList<OfferedMedia> offered = offeredMedia(*sdp);
    Json tracks = Json::array();
    int line = -1;
    for (const Slot &slot : p.slots) {
        if (!slot.transceiver)
            continue;
        ++line;
        if (slot.sid.isEmpty())
            continue;
        gchar *text = nullptr;
        g_object_get(slot.transceiver, "mid", &text, nullptr);
        QString mid = QString::fromUtf8(text);
        g_free(text);
        if (mid.isEmpty() && line < offered.size())
            mid = offered.at(line).mid;
        tracks.push_back(
            Json{{"mid", s(mid)}, {"identity", s(slot.publisher)}, {"sid", s(slot.sid)}});
    }
    // Kept in the participant so that resendOffer() can repeat exactly this offer.
    p.offerEvent = Json{{"type", "event"},
                        {"event", "rtcOffer"},
                        {"transport", "subscriber"},
                        {"sdp", s(*sdp)},
                        {"tracks", tracks}};
    m_sink(p.room, p.identity, p.offerEvent);
}

// Repeats the stored offer without creating a new one, so the peer's negotiation state is
// untouched. Once the offer has been answered there is nothing to repeat.
void MediaForwarder::resendOffer(const QString &room, const QString &identity)
{
    const auto it = m_participants.find(key(room, identity));
    if (it == m_participants.end())
        return;
    Participant &p = it->second;
    if (p.subscriber && p.subscriber->awaitingAnswer() && !p.offerEvent.is_null())
        m_sink(p.room, p.identity, p.offerEvent);
}

// Slots are released and the publisher's tracks unbound before the peers go, so the fan-out is
// detached from the pipelines first. Does nothing for an unknown participant.
void MediaForwarder::removeParticipant(const QString &room, const QString &identity)
{
    const auto it = m_participants.find(key(room, identity));
    if (it == m_participants.end())
        return;
    Participant &p = it->second;
    releaseSlots(p);
    m_fanout->unbindPublisher(key(room, identity));
    p.publisher.reset();
    p.subscriber.reset();
    // clear() passes references to strings inside this very entry, so room and identity must not
    // be read after the erase.
    m_participants.erase(it);
}

// Only the fan-out is changed here. Subscriber slots that still name the track are freed by a
// later sync(), once hasTrack() no longer reports it.
void MediaForwarder::removeTrack(const QString &sid)
{
    m_fanout->unbindTrack(sid);
}

// Stops ICE candidates in both directions; candidates already added and media already flowing are
// not touched. The mark is separate from the participant's entry: it can be set before there is
// one, and removeParticipant() leaves it in place.
void MediaForwarder::setBlocked(const QString &room, const QString &identity, bool blocked)
{
    if (blocked)
        m_blocked.insert(key(room, identity));
    else
        m_blocked.remove(key(room, identity));
}

void MediaForwarder::clear()
{
    m_blocked.clear();
    // removeParticipant() erases the entry, so the loop takes the first one anew each time instead
    // of holding an iterator.
    while (!m_participants.empty()) {
        const Participant &p = m_participants.begin()->second;
        removeParticipant(p.room, p.identity);
    }
}

// No value means there is no such participant or no peer for that transport. Words other than
// "publisher" are read as the subscriber.
std::optional<QString> MediaForwarder::transportState(const QString &room, const QString &identity,
                                                      const QString &transport) const
{
    const auto it = m_participants.find(key(room, identity));
    if (it == m_participants.end())
        return std::nullopt;
    const WebRtcPeer *peer = transport == QLatin1String("publisher") ? it->second.publisher.get()
                                                                     : it->second.subscriber.get();
    if (!peer)
        return std::nullopt;
    return peer->stateWord();
}

QString MediaForwarder::remoteAddress(const QString &room, const QString &identity,
                                      const QString &transport) const
{
    const auto it = m_participants.find(key(room, identity));
    if (it == m_participants.end())
        return {};
    const WebRtcPeer *peer = transport == QLatin1String("publisher") ? it->second.publisher.get()
                                                                     : it->second.subscriber.get();
    return peer ? peer->remoteAddress() : QString();
}

bool MediaForwarder::carries(const QString &sid) const
{
    return m_fanout->hasTrack(sid);
}

// No value when the fan-out has no counters for the track; otherwise a snapshot taken at the
// fan-out's own clock.
std::optional<Json> MediaForwarder::stats(const QString &sid) const
{
    const auto counters = m_fanout->counters(sid);
    if (!counters)
        return std::nullopt;
    return counters->snapshot(RtpFanout::clockMs());
}

// An unknown track reads as silence, 0.0.
double MediaForwarder::level(const QString &sid) const
{
    const auto counters = m_fanout->counters(sid);
    return counters ? counters->level(RtpFanout::clockMs()) : 0.0;
}

// Adds what earlier slots sent of this track to what its present slot has sent since its baseline.
// With 500 saved, a baseline of 620 and a counter at 650, the result is 530.
quint64 MediaForwarder::packetsSent(const QString &room, const QString &subscriber,
                                    const QString &sid) const
{
    const auto it = m_participants.find(key(room, subscriber));
    if (it == m_participants.end())
        return 0;
    quint64 n = it->second.sentBefore.value(sid);
    for (const Slot &slot : it->second.slots)
        if (slot.sid == sid)
            n += slot.output->forwarded.load() - slot.baseline;
    return n;
}

quint64 MediaForwarder::forwardedPackets(const QString &sid) const
{
    return m_fanout->forwardedPackets(sid);
}

} // namespace zeldev
