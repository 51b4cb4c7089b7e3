#include "gst_call_session.h"

#include "gst_call_ice.h"
#include "gst_helpers.h"
#include "media_sources.h"

#include "call_media/audio_analysis.h"

#include <QAtomicInt>
#include <QMetaObject>
#include <QMutexLocker>

#include <gst/app/gstappsink.h>
#include <gst/rtp/rtp.h>
#include <gst/sdp/sdp.h>
#include <gst/video/video.h>

namespace zel::media {

namespace {

constexpr int kOpusPayload = 111;
constexpr int kVp8Payload = 96;
constexpr const char *kAudioLevelUri = "urn:ietf:params:rtp-hdrext:ssrc-audio-level";

QAtomicInt g_probeCounter;

// A test camera whose identifier ends in this makes key frames only at its
// start and when a receiver asks (no periodic ones).
constexpr QLatin1String kKeyFramesOnRequest(";keyframes=request");

bool takeKeyFramesOnRequest(bool testDevices, QString *deviceId)
{
    if (!testDevices || !deviceId->endsWith(kKeyFramesOnRequest))
        return false;
    deviceId->chop(kKeyFramesOnRequest.size());
    return true;
}

// The decoder labels its pictures with the matrix of their size (BT.709 from
// 720 rows up); a VP8 picture is BT.601 whatever its size.
GstPadProbeReturn relabelColorimetry(GstPad *, GstPadProbeInfo *info, gpointer)
{
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event || GST_EVENT_TYPE(event) != GST_EVENT_CAPS)
        return GST_PAD_PROBE_OK;
    GstCaps *caps = nullptr;
    gst_event_parse_caps(event, &caps);
    const GstStructure *s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    if (!s || g_strcmp0(gst_structure_get_string(s, "colorimetry"), kVp8Colorimetry) == 0)
        return GST_PAD_PROBE_OK;
    GstCaps *relabelled = gst_caps_copy(caps);
    gst_caps_set_simple(relabelled, "colorimetry", G_TYPE_STRING, kVp8Colorimetry, nullptr);
    GST_PAD_PROBE_INFO_DATA(info) = gst_event_new_caps(relabelled);
    gst_caps_unref(relabelled);
    gst_event_unref(event);
    return GST_PAD_PROBE_OK;
}

void readAsVp8Colorimetry(GstPad *decoded)
{
    gst_pad_add_probe(decoded, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, relabelColorimetry, nullptr,
                      nullptr);
}

} // namespace

GstCallSession::GstCallSession(const SessionConfig &config)
    : m_config(config)
    , m_context(new QObject)
{
    m_probeName = QStringLiteral("zel_echo_probe_%1").arg(g_probeCounter.fetchAndAddRelaxed(1));
}

GstCallSession::~GstCallSession()
{
    if (m_pipeline) {
        // Stopping joins the framework's threads: no callback runs after it.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        GstBus *bus = gst_element_get_bus(m_pipeline);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        g_signal_handlers_disconnect_by_data(m_pub, this);
        g_signal_handlers_disconnect_by_data(m_sub, this);
        for (const Track &t : std::as_const(m_tracks))
            gst_object_unref(t.webrtcPad);
        gst_object_unref(m_pipeline);
    }
    delete m_context; // drops whatever was posted and not yet run
}

void GstCallSession::post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(m_context, std::move(fn), Qt::QueuedConnection);
}

bool GstCallSession::start(QString *error)
{
    m_pipeline = gst_pipeline_new(nullptr);
    m_pub = make("webrtcbin", "publisher");
    m_sub = make("webrtcbin", "subscriber");
    if (!m_pub || !m_sub) {
        *error = QStringLiteral("The media framework has no peer connection element");
        return false;
    }
    for (GstElement *w : {m_pub, m_sub}) {
        // Both ends bundle everything on one transport. ICE gathers host
        // candidates on every interface of the machine, and server-reflexive
        // and relayed ones through the servers the room names.
        g_object_set(w, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, "latency", 60,
                     nullptr);
        configureIce(w, m_config.iceServers);
        gst_bin_add(GST_BIN(m_pipeline), w);
        g_signal_connect(w, "on-ice-candidate", G_CALLBACK(onIceCandidate), this);
        g_signal_connect(w, "notify::connection-state", G_CALLBACK(onConnectionState), this);
        g_signal_connect(w, "notify::ice-connection-state", G_CALLBACK(onConnectionState), this);
    }
    g_signal_connect(m_sub, "pad-added", G_CALLBACK(onPadAdded), this);
    GstBus *bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, onBus, this, nullptr);
    gst_object_unref(bus);
    if (!buildOutput(error))
        return false;
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        *error = QStringLiteral("The audio output could not be opened");
        return false;
    }
    return true;
}

void GstCallSession::setCallbacks(Callbacks callbacks)
{
    m_callbacks = std::move(callbacks);
}

int GstCallSession::addAudio(const AudioSendOptions &o, QString *error)
{
    SourceChoice src = makeMicrophoneSource(m_config.testDevices, o.deviceId);
    if (!src.element) {
        *error = src.error;
        return 0;
    }
    GstElement *bin = gst_bin_new(nullptr);
    GstElement *convert = make("audioconvert");
    GstElement *resample = make("audioresample");
    GstElement *caps =
        capsFilter("audio/x-raw,format=S16LE,rate=48000,channels=1,layout=interleaved");
    const bool processing =
        o.echoCancellation || o.noiseSuppression || o.autoGainControl || o.highPassFilter;
    GstElement *dsp = processing ? make("webrtcdsp") : make("identity");
    GstElement *volume = make("volume");
    GstElement *convert2 = make("audioconvert");
    GstElement *encoder = make("opusenc");
    GstElement *pay = make("rtpopuspay");
    if (!convert || !resample || !dsp || !volume || !convert2 || !encoder || !pay) {
        gst_object_unref(gst_object_ref_sink(bin));
        gst_object_unref(gst_object_ref_sink(src.element));
        *error = QStringLiteral("captureFailed");
        return 0;
    }
    if (processing) {
        g_object_set(dsp, "probe", m_probeName.toUtf8().constData(), "echo-cancel",
                     gboolean(o.echoCancellation), "noise-suppression",
                     gboolean(o.noiseSuppression), "gain-control", gboolean(o.autoGainControl),
                     "high-pass-filter", gboolean(o.highPassFilter), "voice-detection", TRUE,
                     nullptr);
    }
    g_object_set(encoder, "bitrate", o.maxBitrate > 0 ? o.maxBitrate : 32000, "dtx",
                 gboolean(o.dtx), "inband-fec", gboolean(o.fec), "packet-loss-percentage",
                 o.fec ? 10 : 0, "frame-size", 20, nullptr);
    g_object_set(pay, "pt", kOpusPayload, nullptr);
    // The speaker level rides in every packet for the server's active-speaker detection.
    if (GstRTPHeaderExtension *ext = gst_rtp_header_extension_create_from_uri(kAudioLevelUri)) {
        gst_rtp_header_extension_set_id(ext, 1);
        g_signal_emit_by_name(pay, "add-extension", ext);
        gst_object_unref(ext);
    }
    if (!closeSendChain(
            bin, {src.element, convert, resample, caps, dsp, volume, convert2, encoder, pay})) {
        gst_object_unref(gst_object_ref_sink(bin));
        *error = QStringLiteral("captureFailed");
        return 0;
    }
    Track t;
    t.audio = true;
    t.source = src.element;
    t.gate = volume;
    t.encoder = encoder;
    t.deviceId = src.deviceId;
    GstPad *captured = gst_element_get_static_pad(convert, "sink");
    GstPad *beforeMute = gst_element_get_static_pad(volume, "sink");
    meterCapture(t, captured, beforeMute);
    gst_object_unref(captured);
    gst_object_unref(beforeMute);
    return attach(std::move(t), bin, error);
}

int GstCallSession::addVideo(const VideoSendOptions &o, QString *error)
{
    const bool screen = o.kind == VideoSendOptions::Kind::Screen;
    QString deviceId = o.deviceId;
    const bool keyFramesOnRequest = takeKeyFramesOnRequest(m_config.testDevices, &deviceId);
    SourceChoice src =
        screen ? makeScreenSource(m_config.testDevices && !m_config.screensFromDisplay, deviceId)
               : makeCameraSource(m_config.testDevices, deviceId);
    if (!src.element) {
        *error = src.error;
        return 0;
    }
    // The device opens before anything touches the peer connection: one that
    // cannot (missing, busy, refused) fails here, leaving no pad behind.
    if (gst_element_set_state(src.element, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(src.element, GST_STATE_NULL);
        gst_object_unref(gst_object_ref_sink(src.element));
        *error = screen ? QStringLiteral("noSource") : QStringLiteral("noDevice");
        return 0;
    }
    gst_element_set_state(src.element, GST_STATE_NULL);
    GstElement *bin = gst_bin_new(nullptr);
    GstElement *convert = make("videoconvert");
    GstElement *scale = make("videoscale");
    GstElement *rate = make("videorate");
    GstElement *sizeCaps = make("capsfilter");
    GstElement *tee = make("tee");
    GstElement *queue = make("queue");
    GstElement *valve = make("valve");
    GstElement *encoder = make("vp8enc");
    GstElement *pay = make("rtpvp8pay");
    if (!convert || !scale || !rate || !sizeCaps || !tee || !queue || !valve || !encoder || !pay) {
        gst_object_unref(gst_object_ref_sink(bin));
        gst_object_unref(gst_object_ref_sink(src.element));
        *error = QStringLiteral("captureFailed");
        return 0;
    }
    setVideoCaps(sizeCaps, o.width, o.height, o.fps);
    g_object_set(rate, "drop-only", TRUE, nullptr);
    // The encoder takes the newest picture: one that waited behind it is stale.
    g_object_set(queue, "max-size-buffers", 1u, "max-size-time", guint64(0), "max-size-bytes", 0u,
                 "leaky", 2, nullptr);
    // Real time: no look-ahead, one thread and a fixed speed. A second thread
    // waits for the first's rows by spinning, which on a busy machine burns
    // most of a core for nothing; a positive speed lets the encoder work as
    // much as that share of each frame's interval allows (8: half of it),
    // where speed 6 encodes a camera picture in a fraction of that.
    g_object_set(encoder, "deadline", gint64(1), "cpu-used", -6, "lag-in-frames", 0,
                 "target-bitrate", o.maxBitrate > 0 ? o.maxBitrate : 800000, "end-usage", 1,
                 "keyframe-max-dist", 2 * qMax(1, o.fps), "threads", 1, nullptr);
    // A key frame is also made whenever a receiver asks (a picture loss
    // indication reaches the encoder as a force-key-unit event); a test
    // camera can leave it at that, as a peer that sends key frames only
    // at its start and on request.
    if (keyFramesOnRequest)
        g_object_set(encoder, "keyframe-mode", 0 /* disabled */, nullptr);
    g_object_set(pay, "pt", kVp8Payload, "picture-id-mode", 2, nullptr);
    if (!closeSendChain(
            bin, {src.element, convert, scale, rate, sizeCaps, tee, queue, valve, encoder, pay})) {
        gst_object_unref(gst_object_ref_sink(bin));
        *error = QStringLiteral("captureFailed");
        return 0;
    }
    Track t;
    t.audio = false;
    t.source = src.element;
    t.gate = valve;
    t.encoder = encoder;
    t.sizeCaps = sizeCaps;
    t.deviceId = src.deviceId;
    t.video = o;
    const int id = m_nextTrack;
    // The own preview: the capture as it is sent, before encoding.
    addFrameSink(bin, tee, QStringLiteral("local:%1").arg(id), true);
    return attach(std::move(t), bin, error);
}

int GstCallSession::attach(Track t, GstElement *bin, QString *error)
{
    gst_bin_add(GST_BIN(m_pipeline), bin);
    GstPad *sink = gst_element_request_pad_simple(m_pub, "sink_%u");
    GstPad *src = gst_element_get_static_pad(bin, "src");
    const bool linked = sink && gst_pad_link(src, sink) == GST_PAD_LINK_OK;
    gst_object_unref(src);
    if (!linked) {
        if (sink)
            gst_element_release_request_pad(m_pub, sink);
        gst_bin_remove(GST_BIN(m_pipeline), bin);
        *error = QStringLiteral("captureFailed");
        return 0;
    }
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    g_object_get(sink, "transceiver", &transceiver, nullptr);
    if (transceiver) {
        g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY,
                     nullptr);
        // The codec is fixed before any media flows, so an offer made at once
        // already holds the track.
        GstCaps *codec = gst_caps_from_string(
            t.audio
                ? "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,"
                  "clock-rate=48000,encoding-params=(string)2"
                : "application/x-rtp,media=video,encoding-name=VP8,payload=96,clock-rate=90000");
        g_object_set(transceiver, "codec-preferences", codec, nullptr);
        gst_caps_unref(codec);
        if (!t.audio)
            g_object_set(transceiver, "do-nack", TRUE, nullptr);
        gst_object_unref(transceiver);
    }
    if (!gst_element_sync_state_with_parent(bin)) {
        gst_element_set_state(bin, GST_STATE_NULL);
        gst_pad_unlink(src, sink);
        gst_element_release_request_pad(m_pub, sink);
        gst_object_unref(sink);
        gst_bin_remove(GST_BIN(m_pipeline), bin);
        *error = QStringLiteral("captureFailed");
        return 0;
    }
    t.bin = bin;
    t.webrtcPad = sink;
    const int id = m_nextTrack++;
    m_tracks.insert(id, std::move(t));
    return id;
}

// The converter of a frame sink, made for the pictures it last saw; used on
// the sink's streaming thread only.
struct GstCallSession::FrameConversion
{
    QString key;
    GstVideoConverter *converter = nullptr;
    GstVideoInfo from;
    GstVideoInfo to;
    ~FrameConversion()
    {
        if (converter)
            gst_video_converter_free(converter);
    }
};

GstElement *GstCallSession::addFrameSink(GstElement *bin, GstElement *tail, const QString &key,
                                         bool ownThread)
{
    // The sink takes the I420 pictures as they come (the decoder's, or the
    // capture's after the send chain's conversion); frameArrived converts each
    // into the picture shown.
    GstElement *caps = capsFilter("video/x-raw,format=I420");
    GstElement *sink = make("appsink");
    // Not asynchronous: a sink added to the running pipeline would otherwise
    // hold the whole pipeline in a pending pause until its first frame, and a
    // remote video that never decodes (no key frame yet) would stop every
    // capture and playback started meanwhile. The sink keeps no last frame of
    // its own: a picture it kept would be one more the decoder could not reuse.
    g_object_set(sink, "sync", FALSE, "async", FALSE, "max-buffers", 1u, "drop", TRUE,
                 "enable-last-sample", FALSE, nullptr);
    struct SinkKey
    {
        GstCallSession *session;
        FrameConversion conversion;
    };
    GstAppSinkCallbacks cb = {};
    cb.new_sample = [](GstAppSink *s, gpointer data) {
        auto *k = static_cast<SinkKey *>(data);
        GstSample *sample = gst_app_sink_pull_sample(s);
        if (sample) {
            k->session->frameArrived(k->conversion, sample);
            gst_sample_unref(sample);
        }
        return GST_FLOW_OK;
    };
    auto *sinkKey = new SinkKey{this, {}};
    sinkKey->conversion.key = key;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &cb, sinkKey,
                               [](gpointer data) { delete static_cast<SinkKey *>(data); });
    gst_bin_add_many(GST_BIN(bin), caps, sink, nullptr);
    if (!ownThread) {
        // Converted where it was decoded: a queue between the two would hold
        // decoded pictures the decoder then replaces with new ones.
        linkChain({tail, caps, sink});
        return sink;
    }
    // A branch of its own (the capture's preview beside the encoder): it
    // takes the newest picture only, a frame that waits is a stale one.
    GstElement *queue = make("queue");
    g_object_set(queue, "max-size-buffers", 1u, "max-size-time", guint64(0), "max-size-bytes", 0u,
                 "leaky", 2, nullptr);
    gst_bin_add(GST_BIN(bin), queue);
    linkChain({tail, queue, caps, sink});
    return sink;
}

void GstCallSession::frameArrived(FrameConversion &conversion, GstSample *sample)
{
    GstVideoInfo info;
    GstCaps *caps = gst_sample_get_caps(sample);
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps))
        return;
    if (!conversion.converter || !gst_video_info_is_equal(&conversion.from, &info)) {
        if (conversion.converter)
            gst_video_converter_free(conversion.converter);
        conversion.from = info;
        // The same picture in BGRx: its size, rate and pixel shape.
        gst_video_info_set_format(&conversion.to, GST_VIDEO_FORMAT_BGRx,
                                  GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info));
        GST_VIDEO_INFO_FPS_N(&conversion.to) = GST_VIDEO_INFO_FPS_N(&info);
        GST_VIDEO_INFO_FPS_D(&conversion.to) = GST_VIDEO_INFO_FPS_D(&info);
        GST_VIDEO_INFO_PAR_N(&conversion.to) = GST_VIDEO_INFO_PAR_N(&info);
        GST_VIDEO_INFO_PAR_D(&conversion.to) = GST_VIDEO_INFO_PAR_D(&info);
        conversion.converter = gst_video_converter_new(&conversion.from, &conversion.to, nullptr);
    }
    if (!conversion.converter)
        return;
    GstVideoFrame in;
    if (!gst_video_frame_map(&in, &info, buffer, GST_MAP_READ))
        return;
    const QString &key = conversion.key;
    QMutexLocker lock(&m_lock);
    // Frames already past the valve when decoding stopped keep coming for a
    // moment; a stopped track shows none of them.
    if (m_stoppedRemotes.contains(key)) {
        gst_video_frame_unmap(&in);
        return;
    }
    // One picture per video: the new frame is written over the one shown,
    // unless a view still holds that one (it keeps it, the frame gets a
    // picture of its own). Written under the lock, so no view ever takes a
    // picture half written.
    QImage &shown = m_frames[key];
    const QSize size(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info));
    if (shown.size() != size || !shown.isDetached())
        shown = QImage(size, QImage::Format_RGB32);
    GstBuffer *picture =
        gst_buffer_new_wrapped_full(GstMemoryFlags(0), shown.bits(), size_t(shown.sizeInBytes()), 0,
                                    size_t(shown.sizeInBytes()), nullptr, nullptr);
    GstVideoInfo to = conversion.to;
    GST_VIDEO_INFO_PLANE_STRIDE(&to, 0) = int(shown.bytesPerLine());
    GstVideoFrame out;
    if (gst_video_frame_map(&out, &to, picture, GST_MAP_WRITE)) {
        gst_video_converter_frame(conversion.converter, &in, &out);
        gst_video_frame_unmap(&out);
    }
    gst_buffer_unref(picture);
    gst_video_frame_unmap(&in);
    if (m_framePosted.contains(key))
        return;
    m_framePosted.insert(key);
    lock.unlock();
    post([this, key] {
        {
            QMutexLocker lock(&m_lock);
            m_framePosted.remove(key);
        }
        if (m_callbacks.frameAvailable)
            m_callbacks.frameAvailable(key);
    });
}

void GstCallSession::removeTrack(int id)
{
    auto it = m_tracks.find(id);
    if (it == m_tracks.end())
        return;
    Track t = *it;
    m_tracks.erase(it);
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    g_object_get(t.webrtcPad, "transceiver", &transceiver, nullptr);
    if (transceiver) {
        g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE,
                     nullptr);
        gst_object_unref(transceiver);
    }
    gst_element_set_state(t.bin, GST_STATE_NULL);
    GstPad *src = gst_element_get_static_pad(t.bin, "src");
    gst_pad_unlink(src, t.webrtcPad);
    gst_object_unref(src);
    gst_element_release_request_pad(m_pub, t.webrtcPad);
    gst_object_unref(t.webrtcPad);
    gst_bin_remove(GST_BIN(m_pipeline), t.bin);
    QMutexLocker lock(&m_lock);
    m_frames.remove(QStringLiteral("local:%1").arg(id));
    m_mids.remove(id);
}

void GstCallSession::setMuted(int id, bool muted)
{
    auto it = m_tracks.find(id);
    if (it == m_tracks.end())
        return;
    if (it->audio)
        g_object_set(it->gate, "mute", gboolean(muted), nullptr);
    else
        g_object_set(it->gate, "drop", gboolean(muted), nullptr);
}

// The capture's source is replaced while everything after it keeps running:
// the new source joins the running pipeline and, being live, stamps its
// buffers with the pipeline's running time, so the encoder and the track
// sending to the publisher see one continuous stream. Should the new device
// not run, the old one runs again.
bool GstCallSession::switchDevice(int id, const QString &deviceId)
{
    auto it = m_tracks.find(id);
    if (it == m_tracks.end())
        return false;
    const bool screen = !it->audio && it->video.kind == VideoSendOptions::Kind::Screen;
    QString device = deviceId;
    if (!it->audio)
        takeKeyFramesOnRequest(m_config.testDevices, &device);
    SourceChoice next =
        it->audio ? makeMicrophoneSource(m_config.testDevices, device)
        : screen  ? makeScreenSource(m_config.testDevices && !m_config.screensFromDisplay, device)
                  : makeCameraSource(m_config.testDevices, device);
    if (!next.element)
        return false;
    GstElement *old = it->source;
    GstPad *oldPad = gst_element_get_static_pad(old, "src");
    GstPad *peer = gst_pad_get_peer(oldPad);
    gst_object_unref(oldPad);
    if (!peer) {
        gst_object_unref(gst_object_ref_sink(next.element));
        return false;
    }
    gst_bin_add(GST_BIN(it->bin), next.element);
    // Stopping the old source ends its streaming; then its pad is let go.
    gst_element_set_state(old, GST_STATE_NULL);
    oldPad = gst_element_get_static_pad(old, "src");
    gst_pad_unlink(oldPad, peer);
    gst_object_unref(oldPad);
    GstPad *newPad = gst_element_get_static_pad(next.element, "src");
    bool ok = gst_pad_link(newPad, peer) == GST_PAD_LINK_OK;
    gst_object_unref(newPad);
    ok = ok && gst_element_sync_state_with_parent(next.element);
    if (!ok) {
        // The device would not run: the old one takes its place again.
        gst_element_set_state(next.element, GST_STATE_NULL);
        newPad = gst_element_get_static_pad(next.element, "src");
        gst_pad_unlink(newPad, peer);
        gst_object_unref(newPad);
        gst_bin_remove(GST_BIN(it->bin), next.element);
        oldPad = gst_element_get_static_pad(old, "src");
        gst_pad_link(oldPad, peer);
        gst_object_unref(oldPad);
        gst_element_sync_state_with_parent(old);
        gst_object_unref(peer);
        return false;
    }
    gst_object_unref(peer);
    gst_bin_remove(GST_BIN(it->bin), old);
    it->source = next.element;
    it->deviceId = next.deviceId;
    if (it->meter)
        it->meter->stalled = false;
    return true;
}

void GstCallSession::deviceRemoved(const QString &deviceId)
{
    if (!m_config.testDevices || deviceId.isEmpty())
        return;
    for (const Track &t : std::as_const(m_tracks))
        if (t.deviceId == deviceId)
            silenceTestSource(t.source);
    QMutexLocker lock(&m_lock);
    m_goneOutputs.insert(deviceId);
}

void GstCallSession::setVideoLimits(int id, int maxBitrate, int width, int height)
{
    auto it = m_tracks.find(id);
    if (it == m_tracks.end() || it->audio)
        return;
    if (maxBitrate > 0)
        g_object_set(it->encoder, "target-bitrate", maxBitrate, nullptr);
    if (width > 0 && height > 0) {
        it->video.width = width;
        it->video.height = height;
        setVideoCaps(it->sizeCaps, width, height, it->video.fps);
    }
}

QString GstCallSession::midOf(int id) const
{
    QMutexLocker lock(&m_lock);
    return m_mids.value(id);
}

int GstCallSession::captureCount() const
{
    return int(m_tracks.size());
}

void GstCallSession::onPadAdded(GstElement *, GstPad *pad, gpointer data)
{
    if (GST_PAD_DIRECTION(pad) == GST_PAD_SRC)
        static_cast<GstCallSession *>(data)->remotePad(pad);
}

// A remote track's media began: depayload, decode, and send it to the mixer
// (audio) or to a frame key (video).
void GstCallSession::remotePad(GstPad *pad)
{
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const GstStructure *s = gst_caps_get_structure(caps, 0);
    const QString media = QString::fromUtf8(gst_structure_get_string(s, "media"));
    const QString encoding = QString::fromUtf8(gst_structure_get_string(s, "encoding-name"));
    guint ssrc = 0;
    gst_structure_get_uint(s, "ssrc", &ssrc);
    gst_caps_unref(caps);
    std::shared_ptr<ReceiveMeter> meter;
    QString mid;
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    g_object_get(pad, "transceiver", &transceiver, nullptr);
    if (transceiver) {
        gchar *m = nullptr;
        g_object_get(transceiver, "mid", &m, nullptr);
        mid = QString::fromUtf8(m);
        g_free(m);
        gst_object_unref(transceiver);
    }
    GstElement *bin = gst_bin_new(nullptr);
    GstElement *valve = make("valve");
    GstElement *queue = make("queue");
    gst_bin_add_many(GST_BIN(bin), valve, queue, nullptr);
    bool ok = gst_element_link(valve, queue);
    if (media == QLatin1String("audio") &&
        encoding.compare(QLatin1String("OPUS"), Qt::CaseInsensitive) == 0) {
        GstElement *depay = make("rtpopusdepay");
        GstElement *dec = make("opusdec");
        GstElement *convert = make("audioconvert");
        GstElement *resample = make("audioresample");
        GstElement *caps2 = capsFilter("audio/x-raw,format=S16LE,rate=48000,channels=1");
        g_object_set(dec, "use-inband-fec", TRUE, "plc", TRUE, nullptr);
        gst_bin_add_many(GST_BIN(bin), depay, dec, convert, resample, caps2, nullptr);
        ok = ok && linkChain({queue, depay, dec, convert, resample, caps2});
        GstPad *out = gst_element_get_static_pad(caps2, "src");
        meter = meterDecoded(out, true);
        gst_element_add_pad(bin, gst_ghost_pad_new("src", out));
        gst_object_unref(out);
    } else if (media == QLatin1String("video") &&
               encoding.compare(QLatin1String("VP8"), Qt::CaseInsensitive) == 0) {
        GstElement *depay = make("rtpvp8depay");
        GstElement *dec = make("vp8dec");
        // Until a key frame arrives nothing decodes: the depayloader drops
        // what came before it and asks the sender for one (a picture loss
        // indication), as it does after a loss.
        g_object_set(depay, "wait-for-keyframe", TRUE, "request-keyframe", TRUE, nullptr);
        // One thread per stream: a call decodes several at once, and each
        // decoding thread of its own holds buffers of a whole frame's rows.
        g_object_set(dec, "threads", 1u, nullptr);
        gst_bin_add_many(GST_BIN(bin), depay, dec, nullptr);
        ok = ok && linkChain({queue, depay, dec});
        GstPad *decoded = gst_element_get_static_pad(dec, "src");
        readAsVp8Colorimetry(decoded);
        meter = meterDecoded(decoded, false);
        gst_object_unref(decoded);
        addFrameSink(bin, dec, QStringLiteral("remote:%1").arg(mid), false);
    } else {
        GstElement *sink = make("fakesink");
        g_object_set(sink, "async", FALSE, nullptr);
        gst_bin_add(GST_BIN(bin), sink);
        ok = ok && gst_element_link(queue, sink);
    }
    GstPad *in = gst_element_get_static_pad(valve, "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", in));
    gst_object_unref(in);
    gst_bin_add(GST_BIN(m_pipeline), bin);
    if (GstPad *out = gst_element_get_static_pad(bin, "src")) {
        GstPad *mix = gst_element_request_pad_simple(m_mixer, "sink_%u");
        ok = ok && gst_pad_link(out, mix) == GST_PAD_LINK_OK;
        gst_object_unref(mix);
        gst_object_unref(out);
    }
    gst_element_sync_state_with_parent(bin);
    GstPad *binIn = gst_element_get_static_pad(bin, "sink");
    ok = ok && gst_pad_link(pad, binIn) == GST_PAD_LINK_OK;
    gst_object_unref(binIn);
    {
        QMutexLocker lock(&m_lock);
        Remote r;
        r.kind = media;
        r.bin = bin;
        r.valve = valve;
        r.codec = media + QLatin1Char('/') + encoding.toLower();
        r.ssrc = ssrc;
        r.meter = meter;
        m_remotes.insert(mid, r);
        // A new stream on a reused slot starts decoded.
        m_stoppedRemotes.remove(QStringLiteral("remote:%1").arg(mid));
    }
    post([this, mid, media, ok] {
        if (!ok && m_callbacks.error)
            m_callbacks.error(QStringLiteral("A remote track could not be decoded"));
        else if (m_callbacks.remoteTrack)
            m_callbacks.remoteTrack(mid, media);
    });
}

void GstCallSession::setRemoteEnabled(const QString &mid, bool enabled)
{
    QMutexLocker lock(&m_lock);
    const auto it = m_remotes.constFind(mid);
    if (it != m_remotes.cend())
        g_object_set(it->valve, "drop", gboolean(!enabled), nullptr);
    const QString key = QStringLiteral("remote:%1").arg(mid);
    if (enabled) {
        m_stoppedRemotes.remove(key);
    } else {
        m_stoppedRemotes.insert(key);
        m_frames.remove(key);
    }
}

QImage GstCallSession::latestFrame(const QString &key) const
{
    QMutexLocker lock(&m_lock);
    return m_frames.value(key);
}

GstBusSyncReply GstCallSession::onBus(GstBus *, GstMessage *message, gpointer data)
{
    if (const QString text = busErrorText(message); !text.isEmpty()) {
        auto *self = static_cast<GstCallSession *>(data);
        self->post([self, text] {
            if (self->m_callbacks.error)
                self->m_callbacks.error(text);
        });
    }
    // A dropped message is the handler's to release: one kept would hold its
    // source, and through it the pipeline with every peer connection, ICE
    // agent, socket and thread of the call.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

} // namespace zel::media

extern "C" Q_DECL_EXPORT zel::media::CallSession *
zel_call_media_create_session(const zel::media::SessionConfig *config, QString *error)
{
    if (!zel::media::frameworkReady()) {
        *error = QStringLiteral("The media framework could not start");
        return nullptr;
    }
    auto session = std::make_unique<zel::media::GstCallSession>(*config);
    if (!session->start(error))
        return nullptr;
    return session.release();
}
