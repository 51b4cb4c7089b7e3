/*
 * Wraps one GStreamer webrtcbin element in its own pipeline and turns its promise-based
 * negotiation into blocking calls. start() must succeed before the other methods are used, since
 * they all work on the element it creates. One side then calls answerOffer(), or makeOffer()
 * followed by applyAnswer(), while candidates travel separately through candidateGathered and
 * addCandidate(). GStreamer's signals arrive on its own threads: candidates are passed on to the
 * object's thread, but new pads are handled right where they appear.
 */
#include "webrtc_peer.h"

#include <algorithm>

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <QMetaObject>
#include <QPointer>

namespace zeldev {

namespace {

// Runs one webrtcbin action that answers through a promise and waits for it.
// webrtcbin does the work on its own thread, so waiting here cannot deadlock.
GstStructure *runPromise(const std::function<void(GstPromise *)> &emit, QString *error)
{
    // The caller owns the returned structure and has to free it. Null always means failure, and
    // *error has been set by then.
    GstPromise *promise = gst_promise_new();
    emit(promise);
    const GstPromiseResult result = gst_promise_wait(promise);
    if (result != GST_PROMISE_RESULT_REPLIED) {
        gst_promise_unref(promise);
        *error = QStringLiteral("the peer connection did not answer");
        return nullptr;
    }
    // The reply belongs to the promise and dies with it, so it is copied before the unref. Some
    // actions succeed without any reply; an empty structure stands for that, which keeps null for
    // failures alone.
    const GstStructure *reply = gst_promise_get_reply(promise);
    GstStructure *copy = reply ? gst_structure_copy(reply) : gst_structure_new_empty("reply");
    gst_promise_unref(promise);
    if (gst_structure_has_field(copy, "error")) {
        GError *e = nullptr;
        // An answered promise can still report a failure in its "error" field. The structure hands
        // out a copy of the error, which is why it is cleared here as well.
        gst_structure_get(copy, "error", G_TYPE_ERROR, &e, nullptr);
        *error = e ? QString::fromUtf8(e->message) : QStringLiteral("negotiation failed");
        g_clear_error(&e);
        gst_structure_free(copy);
        return nullptr;
    }
    return copy;
}

// Parses the text and applies it as the local or remote description, depending on the action name.
// It returns only once webrtcbin has answered, so the next negotiation step can rely on it.
bool setDescription(GstElement *webrtc, const char *action, GstWebRTCSDPType type,
                    const QString &text, QString *error)
{
    GstSDPMessage *sdp = nullptr;
    const QByteArray utf8 = text.toUtf8();
    if (gst_sdp_message_new_from_text(utf8.constData(), &sdp) != GST_SDP_OK) {
        *error = QStringLiteral("the description does not parse");
        return false;
    }
    // The session description takes over sdp, so freeing desc below releases both.
    GstWebRTCSessionDescription *desc = gst_webrtc_session_description_new(type, sdp);
    GstStructure *reply =
        runPromise([&](GstPromise *p) { g_signal_emit_by_name(webrtc, action, desc, p); }, error);
    gst_webrtc_session_description_free(desc);
    if (!reply)
        return false;
    gst_structure_free(reply);
    return true;
}

QString sdpText(const GstSDPMessage *sdp)
{
    gchar *text = gst_sdp_message_as_text(sdp);
    const QString out = QString::fromUtf8(text);
    g_free(text);
    return out;
}

// Takes the description made by create-offer or create-answer out of its reply.
GstWebRTCSessionDescription *takeDescription(GstStructure *reply, const char *field)
{
    // Consumes the reply in every case and accepts null, so the result of runPromise() can be
    // passed straight in. The returned description is a copy that the caller frees; null means
    // that the field was missing or of another type.
    GstWebRTCSessionDescription *desc = nullptr;
    if (reply && gst_structure_has_field_typed(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION))
        gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &desc, nullptr);
    if (reply)
        gst_structure_free(reply);
    return desc;
}

// Runs synchronously on whichever thread posted the message, so it must not touch the peer. Its
// label is a separate copy of the string for that reason. Errors are logged, and no message is
// left to queue up on the bus.
GstBusSyncReply logBusErrors(GstBus *, GstMessage *message, gpointer label)
{
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError *e = nullptr;
        gst_message_parse_error(message, &e, nullptr);
        qWarning("room media %s: %s", static_cast<const char *>(label), e ? e->message : "?");
        g_clear_error(&e);
    }
    // A dropped message is the handler's to release; one kept would hold the
    // peer connection's pipeline, its sockets and threads for good.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

} // namespace

WebRtcPeer::WebRtcPeer(const QString &label, const QString &address, QObject *parent)
    : QObject(parent)
    , m_label(label)
    , m_address(address)
{}

WebRtcPeer::~WebRtcPeer()
{
    // A peer that was never started has no pipeline and nothing to release.
    if (!m_pipeline)
        return;
    // Stopping joins webrtcbin's and the streaming threads: no callback runs after it.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    // Has to come before the pipeline is released, because the pipeline owns webrtcbin and
    // m_webrtc is only a borrowed pointer.
    g_signal_handlers_disconnect_by_data(m_webrtc, this);
    GstBus *bus = gst_element_get_bus(m_pipeline);
    // Removing the handler also frees the label copy that start() gave it.
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(m_pipeline);
}

bool WebRtcPeer::start(PadHandler onPad, QString *error)
{
    // Stored before the pipeline runs, since onPadAdded() reads it from another thread.
    m_onPad = std::move(onPad);
    m_pipeline = gst_pipeline_new(m_label.toUtf8().constData());
    m_webrtc = gst_element_factory_make("webrtcbin", "webrtc");
    if (!m_pipeline || !m_webrtc) {
        if (m_webrtc)
            gst_object_unref(m_webrtc);
        *error = QStringLiteral("webrtcbin is not available");
        return false;
    }
    // From here on the pipeline owns webrtcbin, which stays valid exactly as long as the pipeline
    // does.
    gst_bin_add(GST_BIN(m_pipeline), m_webrtc);
    GstBus *bus = gst_element_get_bus(m_pipeline);
    // The UTF-8 buffer is a temporary that is gone after this statement, so the handler gets a
    // duplicate, released with g_free when the handler is replaced.
    gst_bus_set_sync_handler(bus, logBusErrors, g_strdup(m_label.toUtf8().constData()), g_free);
    gst_object_unref(bus);
    // Both ends bundle everything on one transport; with different policies the
    // negotiation fails.
    g_object_set(m_webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    // ICE over UDP on the media address only (loopback by default: nothing
    // leaves the machine unless asked), without port mapping.
    GObject *ice = nullptr;
    // Reading an object property yields a new reference, so both this object and the agent inside
    // it are released after use.
    g_object_get(m_webrtc, "ice-agent", &ice, nullptr);
    if (ice) {
        // Each property or signal is looked up before use, as setting an unknown one only produces
        // a GLib warning. An ICE implementation that lacks one keeps its default.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "ice-tcp"))
            g_object_set(ice, "ice-tcp", FALSE, nullptr);
        // The signal returns a boolean, and the emission needs a place to store it.
        gboolean added = FALSE;
        if (g_signal_lookup("add-local-ip-address", G_OBJECT_TYPE(ice)))
            g_signal_emit_by_name(ice, "add-local-ip-address", m_address.toUtf8().constData(),
                                  &added);
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent")) {
            GObject *agent = nullptr;
            g_object_get(ice, "agent", &agent, nullptr);
            if (agent && g_object_class_find_property(G_OBJECT_GET_CLASS(agent), "upnp"))
                g_object_set(agent, "upnp", FALSE, nullptr);
            if (agent)
                g_object_unref(agent);
        }
        g_object_unref(ice);
    }
    // Both handlers are connected before the pipeline goes to PLAYING, so no early signal is
    // missed. They receive a raw pointer to this object, which the destructor disconnects.
    g_signal_connect(m_webrtc, "on-ice-candidate", G_CALLBACK(&WebRtcPeer::onIceCandidate), this);
    g_signal_connect(m_webrtc, "pad-added", G_CALLBACK(&WebRtcPeer::onPadAdded), this);
    // Only an immediate failure is reported here. Errors that come up later reach logBusErrors()
    // and are just logged.
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        *error = QStringLiteral("the peer connection did not start");
        return false;
    }
    return true;
}

void WebRtcPeer::onIceCandidate(GstElement *, unsigned mline, char *candidate, void *self)
{
    auto *peer = static_cast<WebRtcPeer *>(self);
    // Copied because the string belongs to the signal and the queued call runs later. The spaces
    // on both sides in the test below keep the media address from matching as a mere part of a
    // longer one.
    const QString text = QString::fromUtf8(candidate);
    // Only candidates on the media address are offered to the other side.
    if (!text.contains(QLatin1Char(' ') + peer->m_address + QLatin1Char(' ')))
        return;
    // Called on a webrtcbin thread; the queued call moves the signal to the thread the peer lives
    // in.
    QMetaObject::invokeMethod(
        peer,
        [guard = QPointer<WebRtcPeer>(peer), mline, text] {
            if (guard)
                Q_EMIT guard->candidateGathered(mline, text);
        },
        Qt::QueuedConnection);
}

void WebRtcPeer::onPadAdded(GstElement *, GstPad *pad, void *self)
{
    auto *peer = static_cast<WebRtcPeer *>(self);
    // Source pads carry media received from the other side. Sink pads, which take media to be
    // sent, are also announced here and are skipped. The handler runs directly on the emitting
    // thread.
    if (GST_PAD_DIRECTION(pad) == GST_PAD_SRC && peer->m_onPad)
        peer->m_onPad(peer->m_pipeline, pad);
}

// The order is fixed: the remote offer must be in place before an answer can be created, and the
// answer must then be set as the local description. Gathering starts with that last step, so the
// returned text holds no gathered candidates; they follow through candidateGathered.
std::optional<QString> WebRtcPeer::answerOffer(const QString &offer, QString *error)
{
    if (!setDescription(m_webrtc, "set-remote-description", GST_WEBRTC_SDP_TYPE_OFFER, offer,
                        error))
        return std::nullopt;
    GstWebRTCSessionDescription *answer = takeDescription(
        runPromise(
            [&](GstPromise *p) { g_signal_emit_by_name(m_webrtc, "create-answer", nullptr, p); },
            error),
        "answer");
    if (!answer) {
        // Keeps the message from runPromise() if there is one. The caller must pass in an empty
        // string, or an old message would hide this one.
        if (error->isEmpty())
            *error = QStringLiteral("no answer was made");
        return std::nullopt;
    }
    const QString text = sdpText(answer->sdp);
    GstStructure *reply = runPromise(
        [&](GstPromise *p) { g_signal_emit_by_name(m_webrtc, "set-local-description", answer, p); },
        error);
    gst_webrtc_session_description_free(answer);
    if (!reply)
        return std::nullopt;
    gst_structure_free(reply);
    return text;
}

// Works like answerOffer() without the remote step. Once it succeeds, awaitingAnswer() is true
// until applyAnswer() completes the exchange.
std::optional<QString> WebRtcPeer::makeOffer(QString *error)
{
    GstWebRTCSessionDescription *offer = takeDescription(
        runPromise(
            [&](GstPromise *p) { g_signal_emit_by_name(m_webrtc, "create-offer", nullptr, p); },
            error),
        "offer");
    if (!offer) {
        if (error->isEmpty())
            *error = QStringLiteral("no offer was made");
        return std::nullopt;
    }
    const QString text = sdpText(offer->sdp);
    GstStructure *reply = runPromise(
        [&](GstPromise *p) { g_signal_emit_by_name(m_webrtc, "set-local-description", offer, p); },
        error);
    gst_webrtc_session_description_free(offer);
    if (!reply)
        return std::nullopt;
    gst_structure_free(reply);
    return text;
}

// Valid only while an offer from makeOffer() is open; otherwise webrtcbin refuses the answer and
// *error says why.
bool WebRtcPeer::applyAnswer(const QString &answer, QString *error)
{
    return setDescription(m_webrtc, "set-remote-description", GST_WEBRTC_SDP_TYPE_ANSWER, answer,
                          error);
}

// Nothing is waited for and no result comes back. The number mline is the index of the media
// section that the candidate belongs to, as delivered by candidateGathered on the other side.
void WebRtcPeer::addCandidate(unsigned mline, const QString &candidate)
{
    g_signal_emit_by_name(m_webrtc, "add-ice-candidate", mline, candidate.toUtf8().constData());
}

QString WebRtcPeer::stateWord() const
{
    GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(m_webrtc, "connection-state", &state, nullptr);
    switch (state) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW:
        return QStringLiteral("new");
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
        return QStringLiteral("connecting");
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
        return QStringLiteral("connected");
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
        return QStringLiteral("disconnected");
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
        return QStringLiteral("failed");
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
        return QStringLiteral("closed");
    }
    // Reached only for a value outside the known states, which is reported like a fresh
    // connection.
    return QStringLiteral("new");
}

// Blocks until the statistics arrive. The result is empty if they fail or if no candidate pair has
// been selected yet.
QString WebRtcPeer::remoteAddress() const
{
    QString error;
    GstStructure *stats = runPromise(
        [&](GstPromise *p) { g_signal_emit_by_name(m_webrtc, "get-stats", nullptr, p); }, &error);
    if (!stats)
        return {};
    // The statistics name only the selected pair and its two candidates. The
    // pair's "remote-candidate-id" is followed rather than the candidates'
    // "type", which webrtcbin 1.22 gives the wrong way round (its local
    // candidate says "remote-candidate").
    QString address;
    const int n = gst_structure_n_fields(stats);
    for (int i = 0; i < n && address.isEmpty(); ++i) {
        // The statistics are one structure whose fields are structures themselves, each named by
        // its id. Other fields are skipped.
        const GValue *value =
            gst_structure_get_value(stats, gst_structure_nth_field_name(stats, i));
        if (!value || !GST_VALUE_HOLDS_STRUCTURE(value))
            continue;
        const GstStructure *pair = gst_value_get_structure(value);
        int type = 0;
        const char *remoteId = gst_structure_get_string(pair, "remote-candidate-id");
        if (!gst_structure_get_enum(pair, "type", GST_TYPE_WEBRTC_STATS_TYPE, &type) ||
            type != GST_WEBRTC_STATS_CANDIDATE_PAIR || !remoteId)
            continue;
        // The pair holds only the name of another field in the same statistics: if its
        // "remote-candidate-id" is "x", the field "x" is read for the address. If that has no
        // address, the search goes on with the next field.
        const GValue *remote = gst_structure_get_value(stats, remoteId);
        if (remote && GST_VALUE_HOLDS_STRUCTURE(remote))
            address = QString::fromUtf8(
                gst_structure_get_string(gst_value_get_structure(remote), "address"));
    }
    gst_structure_free(stats);
    return address;
}

// True between makeOffer() and the matching applyAnswer(), which is when a second offer should
// wait.
bool WebRtcPeer::awaitingAnswer() const
{
    GstWebRTCSignalingState state = GST_WEBRTC_SIGNALING_STATE_STABLE;
    g_object_get(m_webrtc, "signaling-state", &state, nullptr);
    return state == GST_WEBRTC_SIGNALING_STATE_HAVE_LOCAL_OFFER;
}

namespace {

// The property hands out a copy that is freed here. Before any description is set it is null,
// which counts as no media.
unsigned countMedia(GstElement *webrtc, const char *property)
{
    GstWebRTCSessionDescription *desc = nullptr;
    g_object_get(webrtc, property, &desc, nullptr);
    if (!desc)
        return 0;
    const unsigned n = gst_sdp_message_medias_len(desc->sdp);
    gst_webrtc_session_description_free(desc);
    return n;
}

} // namespace

// With three sections in a new local offer and two in the remote description, the result is 3, so
// the index 2 is already valid.
unsigned WebRtcPeer::mediaCount() const
{
    // A renegotiation may add sections: until it completes one description
    // has more than the other, and both sets are valid to name.
    return std::max(countMedia(m_webrtc, "local-description"),
                    countMedia(m_webrtc, "remote-description"));
}

unsigned WebRtcPeer::offeredMediaCount() const
{
    // While an offer awaits its answer the local description is that offer.
    return countMedia(m_webrtc, "local-description");
}

} // namespace zeldev
