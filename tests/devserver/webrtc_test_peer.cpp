/*
 * Acts as a WebRTC participant for tests: it joins a room over a WebSocket, sends a generated tone
 * and a solid colour through one webrtcbin pipeline, and receives through a second one. join()
 * comes first because it creates the socket, and the sids from publish() are what startMedia()
 * ties to the sections of its offer. Incoming frames pass through onFrame, which files responses
 * by id for request() and feeds offers and candidates to the pipelines. GStreamer calls back on
 * its own threads, so candidates are queued to the peer's thread, while received audio and the
 * last pixel are guarded by m_mutex. Tests read those back and can recover the tone with
 * strongestFrequency().
 */
#include "webrtc_test_peer.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <QPointer>
#include <QTest>
#include <QWebSocket>

#include <cmath>

namespace zeldev {

namespace {

std::string stdString(const QString &s)
{
    return s.toStdString();
}

// The description stays the caller's; only the temporary text is freed here, after being copied
// into the QString.
QString sdpText(GstWebRTCSessionDescription *desc)
{
    gchar *text = gst_sdp_message_as_text(desc->sdp);
    const QString out = QString::fromUtf8(text);
    g_free(text);
    return out;
}

// Runs one promise-answered action of webrtcbin and takes the description it made.
GstWebRTCSessionDescription *make(GstElement *webrtc, const char *action, const char *field)
{
    GstPromise *promise = gst_promise_new();
    g_signal_emit_by_name(webrtc, action, nullptr, promise);
    // Blocks without running the Qt event loop; webrtcbin fulfils the promise from its own thread.
    gst_promise_wait(promise);
    GstWebRTCSessionDescription *desc = nullptr;
    const GstStructure *reply = gst_promise_get_reply(promise);
    // gst_structure_get hands out a copy, so the description outlives the promise and the caller
    // must free it. Without a reply or the named field the result is null, which callers test for.
    if (reply && gst_structure_has_field(reply, field))
        gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &desc, nullptr);
    gst_promise_unref(promise);
    return desc;
}

// Waiting for the promise keeps negotiation steps in order, so an answer is created only after the
// remote offer has been processed. The reply is not read, and desc remains the caller's to free.
void apply(GstElement *webrtc, const char *action, GstWebRTCSessionDescription *desc)
{
    GstPromise *promise = gst_promise_new();
    g_signal_emit_by_name(webrtc, action, desc, promise);
    gst_promise_wait(promise);
    gst_promise_unref(promise);
}

GstWebRTCSessionDescription *parse(GstWebRTCSDPType type, const QString &text)
{
    GstSDPMessage *sdp = nullptr;
    gst_sdp_message_new_from_text(text.toUtf8().constData(), &sdp);
    // The new description takes over sdp, so freeing the description frees the message too.
    return gst_webrtc_session_description_new(type, sdp);
}

// Called on a streaming thread. The data argument bundles pointers to the peer's mutex, sample
// buffer and running total, so the peer must outlive the pipeline's activity.
GstFlowReturn onAudio(GstAppSink *sink, gpointer data)
{
    auto *peer =
        static_cast<std::pair<std::mutex *, std::pair<std::vector<float> *, quint64 *>> *>(data);
    GstSample *sample = gst_app_sink_pull_sample(sink);
    GstMapInfo map;
    if (sample && gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ)) {
        const auto *f = reinterpret_cast<const float *>(map.data);
        // The caps set in onPad fix 32-bit float mono, so each float is one sample.
        const std::size_t n = map.size / sizeof(float);
        std::lock_guard lock(*peer->first);
        auto &samples = *peer->second.first;
        samples.insert(samples.end(), f, f + n);
        // At 48 kHz this lets two seconds pile up and then cuts back to the latest one, so the
        // front is not erased for every buffer. With 95,900 held and 960 arriving, the size is
        // 96,860 and the first 48,860 go. The running total below ignores the cut.
        if (samples.size() > 96000)
            samples.erase(samples.begin(), samples.end() - 48000);
        *peer->second.second += n;
        gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
    }
    if (sample)
        gst_sample_unref(sample);
    return GST_FLOW_OK;
}

GstFlowReturn onVideo(GstAppSink *sink, gpointer data)
{
    auto *peer = static_cast<std::pair<std::mutex *, std::optional<QColor> *> *>(data);
    GstSample *sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    int width = 0, height = 0;
    gst_structure_get_int(gst_caps_get_structure(gst_sample_get_caps(sample), 0), "width", &width);
    gst_structure_get_int(gst_caps_get_structure(gst_sample_get_caps(sample), 0), "height",
                          &height);
    GstMapInfo map;
    if (width > 0 && height > 0 &&
        gst_buffer_map(gst_sample_get_buffer(sample), &map, GST_MAP_READ)) {
        // RGB rows are padded to a multiple of four bytes: a width of 322 needs 966 bytes and
        // occupies 968.
        const int stride = (width * 3 + 3) & ~3;
        // Offset of the centre pixel. At 320x240 the stride is 960, so it is 120 * 960 + 160 * 3 =
        // 115,680. The check that follows keeps all three colour bytes inside the mapped buffer.
        const std::size_t at = std::size_t(height / 2) * stride + std::size_t(width / 2) * 3;
        if (at + 3 <= map.size) {
            std::lock_guard lock(*peer->first);
            *peer->second = QColor(map.data[at], map.data[at + 1], map.data[at + 2]);
        }
        gst_buffer_unmap(gst_sample_get_buffer(sample), &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

} // namespace

WebRtcTestPeer::WebRtcTestPeer(DevServerFixture &fixture, const QString &identity)
    : m_fixture(fixture)
    , m_identity(identity)
{
    // Repeated calls do nothing, so a test may create several peers.
    gst_init(nullptr, nullptr);
}

WebRtcTestPeer::~WebRtcTestPeer()
{
    for (GstElement *pipeline : {m_sendPipeline, m_recvPipeline}) {
        if (!pipeline)
            continue;
        // Going to NULL stops the streaming threads before the pipeline is released. The callbacks
        // hold raw pointers into this object, so this has to happen before its members are
        // destroyed.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
    if (m_socket)
        m_socket->abort();
}

// Returns a borrowed pointer, valid as long as the pipeline lives. Callers run this before setting
// PLAYING, so the handlers are connected before any candidate or pad can appear.
GstElement *WebRtcTestPeer::makeWebrtc(GstElement *pipeline, const char *name)
{
    GstElement *webrtc = gst_bin_get_by_name(GST_BIN(pipeline), name);
    GObject *ice = nullptr;
    // Candidate gathering is confined to loopback over UDP, which keeps the test independent of
    // the machine's other network interfaces.
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    gboolean added = FALSE;
    g_signal_emit_by_name(ice, "add-local-ip-address", "127.0.0.1", &added);
    g_object_set(ice, "ice-tcp", FALSE, nullptr);
    g_object_unref(ice);
    g_signal_connect(webrtc, "on-ice-candidate", G_CALLBACK(&WebRtcTestPeer::onCandidate), this);
    g_signal_connect(webrtc, "pad-added", G_CALLBACK(&WebRtcTestPeer::onPad), this);
    gst_object_unref(webrtc); // the pipeline keeps it
    return webrtc;
}

bool WebRtcTestPeer::join(const QString &room)
{
    TestClient client(m_fixture);
    const HttpResult token = client.control(QStringLiteral("/_test/room/token"),
                                            Json{{"room", stdString(room)},
                                                 {"identity", stdString(m_identity)},
                                                 {"name", stdString(m_identity)}});
    QString url = m_fixture.site();
    url.replace(QStringLiteral("https://"), QStringLiteral("wss://"));
    m_socket = std::make_unique<QWebSocket>();
    m_socket->setSslConfiguration(m_fixture.tls());
    // Connected before open() so that no early frame is missed.
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this, &WebRtcTestPeer::onFrame);
    m_socket->open(QUrl(url + QStringLiteral("/rtc")));
    // qWaitFor keeps the event loop running, which the socket needs in order to connect.
    if (!QTest::qWaitFor([&] { return m_socket->state() == QAbstractSocket::ConnectedState; },
                         10000))
        return false;
    const Json joined =
        request(QStringLiteral("join"), Json{{"token", token.json.value("token", std::string())}});
    return joined.value("ok", false);
}

Json WebRtcTestPeer::request(const QString &type, Json body, int timeoutMs)
{
    // The id pairs the request with its answer: onFrame stores the response under it while the
    // wait below runs the event loop, and take() then removes it. Events are handled during that
    // same wait, so a server offer may be answered in the middle of a request.
    const qint64 id = m_nextId++;
    body["id"] = id;
    body["type"] = stdString(type);
    m_socket->sendTextMessage(QString::fromStdString(body.dump()));
    // No answer in time gives an empty record, which the caller's checks refuse.
    if (!QTest::qWaitFor([&] { return m_responses.contains(id); }, timeoutMs))
        qWarning() << "no answer to" << type << "within" << timeoutMs << "ms";
    return m_responses.take(id);
}

void WebRtcTestPeer::sendRaw(const QString &text)
{
    // Sent exactly as given, with no id added and no answer awaited, which lets a test send
    // malformed frames.
    m_socket->sendTextMessage(text);
}

// Returns the sid the server assigned, or an empty string if it refused.
QString WebRtcTestPeer::publish(const QString &source)
{
    const Json r = request(QStringLiteral("publish"), Json{{"source", stdString(source)}});
    if (!r.value("ok", false))
        return {};
    return QString::fromStdString(r["result"]["publication"].value("sid", std::string()));
}

void WebRtcTestPeer::onFrame(const QString &text)
{
    // With exceptions turned off, bad JSON yields a discarded value, which is not an object and is
    // dropped by the next check.
    const Json frame = Json::parse(text.toStdString(), nullptr, false);
    if (!frame.is_object())
        return;
    if (frame.value("type", std::string()) == "response") {
        m_responses.insert(frame.value("id", qint64(0)), frame);
        return;
    }
    if (frame.value("type", std::string()) != "event")
        return;
    // Recorded before being acted on, so events() also lists the offers and candidates handled
    // below.
    m_events.append(frame);
    const std::string event = frame.value("event", std::string());
    if (event == "rtcOffer") {
        onServerOffer(frame);
    } else if (event == "rtcCandidate") {
        // The transport is named from the client's side: "publisher" is the sending pipeline,
        // anything else the receiving one. Either may still be null if its pipeline has not been
        // made.
        GstElement *webrtc =
            frame.value("transport", std::string()) == "publisher" ? m_sendWebrtc : m_recvWebrtc;
        if (webrtc)
            g_signal_emit_by_name(webrtc, "add-ice-candidate", frame.value("sdpMLineIndex", 0u),
                                  frame.value("candidate", std::string()).c_str());
    }
}

void WebRtcTestPeer::onServerOffer(const Json &event)
{
    // Built on the first offer and kept, so later offers renegotiate the same connection and leave
    // running media in place.
    if (!m_recvPipeline) {
        m_recvPipeline = gst_pipeline_new("receiver");
        GstElement *webrtc = gst_element_factory_make("webrtcbin", "w");
        g_object_set(webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
        gst_bin_add(GST_BIN(m_recvPipeline), webrtc);
        m_recvWebrtc = makeWebrtc(m_recvPipeline, "w");
        gst_element_set_state(m_recvPipeline, GST_STATE_PLAYING);
    }
    GstWebRTCSessionDescription *offer =
        parse(GST_WEBRTC_SDP_TYPE_OFFER, QString::fromStdString(event.value("sdp", std::string())));
    apply(m_recvWebrtc, "set-remote-description", offer);
    gst_webrtc_session_description_free(offer);
    GstWebRTCSessionDescription *answer = make(m_recvWebrtc, "create-answer", "answer");
    if (!answer)
        return;
    apply(m_recvWebrtc, "set-local-description", answer);
    const QString text = sdpText(answer);
    gst_webrtc_session_description_free(answer);
    // Takes its id from the same counter as request(), so the two cannot collide, but does not
    // wait for the response.
    Json body{{"id", m_nextId++},
              {"type", "rtcAnswer"},
              {"transport", "subscriber"},
              {"sdp", stdString(text)}};
    m_socket->sendTextMessage(QString::fromStdString(body.dump()));
}

bool WebRtcTestPeer::startMedia(int toneHz, quint32 rgb, const QString &micSid,
                                const QString &camSid)
{
    // The colour is written as eight hex digits with full alpha: rgb 0xff0000 becomes 0xffff0000.
    // Payload types 111 and 96 must agree between each payloader and the caps after it.
    const QString description =
        QStringLiteral("webrtcbin name=w bundle-policy=max-bundle "
                       "audiotestsrc is-live=true wave=sine freq=%1 volume=0.3 ! audioconvert ! "
                       "audioresample ! opusenc ! rtpopuspay pt=111 ! "
                       "application/x-rtp,media=audio,encoding-name=OPUS,payload=111 ! w. "
                       "videotestsrc is-live=true pattern=solid-color foreground-color=0x%2 ! "
                       "video/x-raw,width=%3,height=%4,framerate=15/1 ! videoconvert ! "
                       "video/x-raw,format=I420,colorimetry=bt601 ! "
                       "vp8enc deadline=1 keyframe-max-dist=10 ! rtpvp8pay pt=96 ! "
                       "application/x-rtp,media=video,encoding-name=VP8,payload=96 ! w.")
            .arg(toneHz)
            .arg(0xff000000u | rgb, 8, 16, QLatin1Char('0'))
            .arg(m_width)
            .arg(m_height);
    GError *error = nullptr;
    m_sendPipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    // gst_parse_launch can set an error and still return a partial pipeline; being stored in the
    // member already, it is released by the destructor.
    if (error) {
        qWarning("test peer: %s", error->message);
        g_clear_error(&error);
        return false;
    }
    m_sendWebrtc = makeWebrtc(m_sendPipeline, "w");
    // Linking to webrtcbin in the description has already created the transceivers. They are made
    // send-only before the offer is created, so that it asks for no media in return.
    GArray *transceivers = nullptr;
    g_signal_emit_by_name(m_sendWebrtc, "get-transceivers", &transceivers);
    for (guint i = 0; transceivers && i < transceivers->len; ++i)
        g_object_set(g_array_index(transceivers, GObject *, i), "direction",
                     GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, nullptr);
    if (transceivers)
        g_array_unref(transceivers);
    gst_element_set_state(m_sendPipeline, GST_STATE_PLAYING);
    GstWebRTCSessionDescription *offer = make(m_sendWebrtc, "create-offer", "offer");
    if (!offer)
        return false;
    apply(m_sendWebrtc, "set-local-description", offer);
    const QString text = sdpText(offer);
    gst_webrtc_session_description_free(offer);
    // Which mid carries which kind, read from the offer.
    QString kind, audioMid, videoMid;
    // Each "m=" line opens a section and the "a=mid:" line inside it belongs to that kind. From
    // "m=audio 9 ..." mid(2, 5) takes "audio", and from "a=mid:audio0" mid(6) takes "audio0".
    for (const QString &line : text.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QLatin1String("m=")))
            kind = line.mid(2, 5);
        else if (line.startsWith(QLatin1String("a=mid:")))
            (kind == QLatin1String("audio") ? audioMid : videoMid) = line.mid(6);
    }
    // The shaper changes only what the server is sent; webrtcbin has already taken the unshaped
    // text as its local description.
    m_lastOffer = m_shaper ? m_shaper(text) : text;
    m_audioMid = audioMid;
    // The promise waits above run no event loop, so candidates that onCandidate queues during them
    // go out after this offer.
    const Json r = request(
        QStringLiteral("rtcOffer"),
        Json{{"transport", "publisher"},
             {"sdp", stdString(m_lastOffer)},
             {"tracks",
              Json::array({Json{{"sid", stdString(micSid)}, {"mid", stdString(audioMid)}},
                           Json{{"sid", stdString(camSid)}, {"mid", stdString(videoMid)}}})}});
    // Stored before the check so that a refusal can be examined too.
    m_offerResponse = r;
    if (!r.value("ok", false)) {
        qWarning("test peer: offer refused: %s", r.dump().c_str());
        return false;
    }
    GstWebRTCSessionDescription *answer =
        parse(GST_WEBRTC_SDP_TYPE_ANSWER,
              QString::fromStdString(r["result"].value("sdp", std::string())));
    apply(m_sendWebrtc, "set-remote-description", answer);
    gst_webrtc_session_description_free(answer);
    return true;
}

void WebRtcTestPeer::sendCandidate(const QString &transport, unsigned mline,
                                   const QString &candidate)
{
    // The spaces make this match the whole address field, so an address that merely begins with
    // the same digits is not sent.
    if (!candidate.contains(QLatin1String(" 127.0.0.1 ")))
        return;
    Json body{{"id", m_nextId++},
              {"type", "rtcCandidate"},
              {"transport", stdString(transport)},
              {"candidate", stdString(candidate)},
              {"sdpMLineIndex", mline}};
    m_socket->sendTextMessage(QString::fromStdString(body.dump()));
}

void WebRtcTestPeer::onCandidate(GstElement *webrtc, unsigned mline, char *candidate, void *self)
{
    auto *peer = static_cast<WebRtcTestPeer *>(self);
    // Works because the pointer returned by makeWebrtc is stored before the pipeline starts and
    // candidates begin to appear.
    const QString transport =
        webrtc == peer->m_sendWebrtc ? QStringLiteral("publisher") : QStringLiteral("subscriber");
    const QString text = QString::fromUtf8(candidate);
    // This runs on a GStreamer thread, but the socket belongs to the peer's thread, so sending is
    // queued there. The text was copied above because the candidate string is only lent for the
    // call, and the guard skips the send if the peer is gone.
    QMetaObject::invokeMethod(
        peer,
        [guard = QPointer<WebRtcTestPeer>(peer), transport, mline, text] {
            if (guard)
                guard->sendCandidate(transport, mline, text);
        },
        Qt::QueuedConnection);
}

void WebRtcTestPeer::onPad(GstElement *webrtc, GstPad *pad, void *self)
{
    auto *peer = static_cast<WebRtcTestPeer *>(self);
    // webrtcbin's sink pads take media to be sent; only source pads deliver received media.
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    GstCaps *caps = gst_pad_get_current_caps(pad);
    const char *media =
        caps ? gst_structure_get_string(gst_caps_get_structure(caps, 0), "media") : nullptr;
    // Whatever is not clearly audio, including a pad without caps, is treated as video below.
    const bool audio = media && strcmp(media, "audio") == 0;
    if (caps)
        gst_caps_unref(caps);
    GstElement *pipeline = GST_ELEMENT(gst_element_get_parent(webrtc));
    // The final caps are a contract with the callbacks: mono 48 kHz floats for onAudio, packed RGB
    // for onVideo. With sync=false samples are handed over on arrival and not held for the clock.
    const char *chain =
        audio ? "queue ! rtpopusdepay ! opusdec ! audioconvert ! audioresample ! "
                "audio/x-raw,format=F32LE,channels=1,rate=48000 ! appsink name=sink sync=false"
              // Read in BT.601 whatever the size, as VP8 receivers do.
              : "queue ! rtpvp8depay ! vp8dec ! capssetter caps=video/x-raw,colorimetry=bt601 ! "
                "videoconvert ! video/x-raw,format=RGB ! appsink name=sink sync=false";
    GError *error = nullptr;
    // TRUE exposes the chain's unlinked input as a pad of the bin. That pad is called "sink", as
    // is the appsink element inside, so the two lookups of that name below find different things.
    GstElement *bin = gst_parse_bin_from_description(chain, TRUE, &error);
    g_clear_error(&error);
    GstElement *sink = gst_bin_get_by_name(GST_BIN(bin), "sink");
    // The callbacks are installed before the bin joins the running pipeline, so the first sample
    // is not missed. Each heap-allocated pair belongs to the appsink, which deletes it through the
    // destroy function.
    GstAppSinkCallbacks callbacks{};
    if (audio) {
        callbacks.new_sample = &onAudio;
        gst_app_sink_set_callbacks(
            GST_APP_SINK(sink), &callbacks,
            new std::pair<std::mutex *, std::pair<std::vector<float> *, quint64 *>>(
                &peer->m_mutex, {&peer->m_samples, &peer->m_sampleCount}),
            [](gpointer d) {
                delete static_cast<
                    std::pair<std::mutex *, std::pair<std::vector<float> *, quint64 *>> *>(d);
            });
    } else {
        callbacks.new_sample = &onVideo;
        gst_app_sink_set_callbacks(
            GST_APP_SINK(sink), &callbacks,
            new std::pair<std::mutex *, std::optional<QColor> *>(&peer->m_mutex, &peer->m_pixel),
            [](gpointer d) {
                delete static_cast<std::pair<std::mutex *, std::optional<QColor> *> *>(d);
            });
    }
    gst_object_unref(sink);
    gst_bin_add(GST_BIN(pipeline), bin);
    // The pipeline is already running, so the new bin has to catch up with its state before it is
    // linked; a bin still in NULL would refuse the incoming data.
    gst_element_sync_state_with_parent(bin);
    GstPad *in = gst_element_get_static_pad(bin, "sink");
    gst_pad_link(pad, in);
    gst_object_unref(in);
    gst_object_unref(pipeline);
}

// Gives fewer than count samples when fewer are held. Because onAudio cuts the buffer back to
// 48,000, only requests up to that size can be relied on once enough audio has arrived.
std::vector<float> WebRtcTestPeer::lastSamples(std::size_t count) const
{
    std::lock_guard lock(m_mutex);
    if (m_samples.size() <= count)
        return m_samples;
    return std::vector<float>(m_samples.end() - qsizetype(count), m_samples.end());
}

// Counts everything ever received, unaffected by trimming, so growth between two calls shows that
// audio is still flowing.
quint64 WebRtcTestPeer::receivedSamples() const
{
    std::lock_guard lock(m_mutex);
    return m_sampleCount;
}

// Empty until a first video frame has been decoded.
std::optional<QColor> WebRtcTestPeer::lastPixel() const
{
    std::lock_guard lock(m_mutex);
    return m_pixel;
}

QList<Json> WebRtcTestPeer::events(const QString &name) const
{
    // Copies the matches in order of arrival. No lock is needed because onFrame fills the list on
    // the peer's own thread.
    QList<Json> out;
    for (const Json &e : m_events)
        if (e.value("event", std::string()) == name.toStdString())
            out << e;
    return out;
}

double WebRtcTestPeer::strongestFrequency(const std::vector<float> &samples, int rate)
{
    // Goertzel filter: measures the signal's power at one frequency in a single pass with two
    // state values, with no need for a full transform.
    auto power = [&](double hz) {
        const double w = 2.0 * M_PI * hz / rate;
        const double c = 2.0 * std::cos(w);
        double s1 = 0, s2 = 0;
        for (float x : samples) {
            const double s0 = x + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        return s1 * s1 + s2 * s2 - c * s1 * s2;
    };
    // Starting below zero lets the first candidate win even with zero power, so empty or silent
    // input returns 80.
    double best = 0, bestPower = -1;
    for (double hz = 80; hz <= 4000; hz += 4) {
        const double p = power(hz);
        if (p > bestPower) {
            bestPower = p;
            best = hz;
        }
    }
    // Refines the coarse 4 Hz result in half-hertz steps. For a tenth of a second of a 441 Hz
    // tone, the first pass settles on 440 and this one searches 436 to 444 and finds 441. The
    // bounds are fixed on entry to neither side: best is read again on each turn, so the upper end
    // moves along if a stronger frequency is found.
    for (double hz = best - 4; hz <= best + 4; hz += 0.5) {
        const double p = power(hz);
        if (p > bestPower) {
            bestPower = p;
            best = hz;
        }
    }
    return best;
}

} // namespace zeldev
