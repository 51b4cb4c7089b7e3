// What the call session measures of its media: the publisher's and the
// subscriber's own transport counters, the level and liveness of each
// microphone's capture, and what each remote track's decoder delivers.
#include "gst_call_session.h"

#include <QMutexLocker>
#include <QTimer>

#include <cmath>

namespace zel::media {

namespace {

// A capture that delivered nothing for this long has stopped.
constexpr int64_t kCaptureSilentUs = 1'500'000;
constexpr int kCaptureCheckMs = 250;

quint32 ssrcOf(GstPad *pad)
{
    guint ssrc = 0;
    if (GstCaps *caps = pad ? gst_pad_get_current_caps(pad) : nullptr) {
        if (!gst_caps_is_empty(caps))
            gst_structure_get_uint(gst_caps_get_structure(caps, 0), "ssrc", &ssrc);
        gst_caps_unref(caps);
    }
    return ssrc;
}

double numberOf(const GstStructure *s, const char *field)
{
    const GValue *v = gst_structure_get_value(s, field);
    if (!v)
        return 0;
    GValue d = G_VALUE_INIT;
    g_value_init(&d, G_TYPE_DOUBLE);
    double out = 0;
    if (g_value_transform(v, &d))
        out = g_value_get_double(&d);
    g_value_unset(&d);
    return std::isfinite(out) ? out : 0;
}

// The RTP stream statistics of one type for one SSRC in a stats reply.
const GstStructure *rtpStats(const GstStructure *reply, GstWebRTCStatsType type, quint32 ssrc)
{
    if (!reply || !ssrc)
        return nullptr;
    for (int i = 0; i < gst_structure_n_fields(reply); ++i) {
        const GValue *v = gst_structure_get_value(reply, gst_structure_nth_field_name(reply, i));
        if (!v || !GST_VALUE_HOLDS_STRUCTURE(v))
            continue;
        const GstStructure *s = gst_value_get_structure(v);
        gint t = 0;
        guint id = 0;
        if (gst_structure_get_enum(s, "type", GST_TYPE_WEBRTC_STATS_TYPE, &t) && t == gint(type) &&
            gst_structure_get_uint(s, "ssrc", &id) && id == ssrc)
            return s;
    }
    return nullptr;
}

template <class Meter> void dropMeter(gpointer data)
{
    delete static_cast<std::shared_ptr<Meter> *>(data);
}

template <class Meter> gpointer holdMeter(const std::shared_ptr<Meter> &meter)
{
    return new std::shared_ptr<Meter>(meter);
}

template <class Meter> Meter &meterOf(gpointer data)
{
    return **static_cast<std::shared_ptr<Meter> *>(data);
}

// Root mean square of a buffer of 16-bit samples, 0..1.
double rmsOf(GstBuffer *buffer, double *sumOfSquares, size_t *count)
{
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return 0;
    const auto *samples = reinterpret_cast<const int16_t *>(map.data);
    const size_t n = map.size / sizeof(int16_t);
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const double v = samples[i] / 32768.0;
        sum += v * v;
    }
    gst_buffer_unmap(buffer, &map);
    *sumOfSquares = sum;
    *count = n;
    return n ? std::sqrt(sum / double(n)) : 0;
}

} // namespace

GstStructure *GstCallSession::transportStats(GstElement *webrtc)
{
    GstPromise *promise = gst_promise_new();
    g_signal_emit_by_name(webrtc, "get-stats", nullptr, promise);
    GstStructure *copy = nullptr;
    if (gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED) {
        if (const GstStructure *reply = gst_promise_get_reply(promise))
            copy = gst_structure_copy(reply);
    }
    gst_promise_unref(promise);
    return copy;
}

void GstCallSession::meterCapture(Track &track, GstPad *in, GstPad *out)
{
    auto meter = std::make_shared<CaptureMeter>();
    meter->lastBufferUs = g_get_monotonic_time();
    track.meter = meter;
    gst_pad_add_probe(
        in, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *, GstPadProbeInfo *, gpointer data) {
            return meterOf<CaptureMeter>(data).stalled ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
        },
        holdMeter(meter), dropMeter<CaptureMeter>);
    gst_pad_add_probe(
        out, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *, GstPadProbeInfo *info, gpointer data) {
            CaptureMeter &m = meterOf<CaptureMeter>(data);
            double sum = 0;
            size_t count = 0;
            m.level = rmsOf(GST_PAD_PROBE_INFO_BUFFER(info), &sum, &count);
            m.lastBufferUs = g_get_monotonic_time();
            return GST_PAD_PROBE_OK;
        },
        holdMeter(meter), dropMeter<CaptureMeter>);
    if (!m_captureWatch) {
        auto *timer = new QTimer(m_context);
        timer->setInterval(kCaptureCheckMs);
        QObject::connect(timer, &QTimer::timeout, m_context, [this] { checkCaptures(); });
        timer->start();
        m_captureWatch = timer;
    }
}

void GstCallSession::checkCaptures()
{
    const int64_t now = g_get_monotonic_time();
    QList<QPair<int, bool>> changed;
    for (auto it = m_tracks.begin(); it != m_tracks.end(); ++it) {
        if (!it->meter)
            continue;
        const bool active = now - it->meter->lastBufferUs.load() < kCaptureSilentUs;
        if (active != it->meter->active) {
            it->meter->active = active;
            changed.append({it.key(), active});
        }
    }
    for (const auto &[track, active] : changed)
        if (m_callbacks.captureActive)
            m_callbacks.captureActive(track, active);
}

std::shared_ptr<ReceiveMeter> GstCallSession::meterDecoded(GstPad *decoded, bool audio)
{
    auto meter = std::make_shared<ReceiveMeter>();
    if (audio) {
        // Decoded audio is mono at the session's rate here.
        gst_pad_add_probe(
            decoded, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad *, GstPadProbeInfo *info, gpointer data) {
                ReceiveMeter &m = meterOf<ReceiveMeter>(data);
                double sum = 0;
                size_t count = 0;
                rmsOf(GST_PAD_PROBE_INFO_BUFFER(info), &sum, &count);
                std::lock_guard lock(m.lock);
                m.energy += sum / kSampleRate;
                m.duration += double(count) / kSampleRate;
                return GST_PAD_PROBE_OK;
            },
            holdMeter(meter), dropMeter<ReceiveMeter>);
        return meter;
    }
    gst_pad_add_probe(
        decoded, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        [](GstPad *, GstPadProbeInfo *info, gpointer data) {
            ReceiveMeter &m = meterOf<ReceiveMeter>(data);
            if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
                GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
                if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
                    GstCaps *caps = nullptr;
                    gst_event_parse_caps(event, &caps);
                    gint width = 0;
                    gint height = 0;
                    if (caps && !gst_caps_is_empty(caps)) {
                        const GstStructure *s = gst_caps_get_structure(caps, 0);
                        gst_structure_get_int(s, "width", &width);
                        gst_structure_get_int(s, "height", &height);
                    }
                    std::lock_guard lock(m.lock);
                    m.width = width;
                    m.height = height;
                }
                return GST_PAD_PROBE_OK;
            }
            const int64_t now = g_get_monotonic_time();
            std::lock_guard lock(m.lock);
            m.frameTimesUs.push_back(now);
            while (!m.frameTimesUs.empty() && now - m.frameTimesUs.front() > 1'000'000)
                m.frameTimesUs.pop_front();
            return GST_PAD_PROBE_OK;
        },
        holdMeter(meter), dropMeter<ReceiveMeter>);
    return meter;
}

SendStats GstCallSession::sendStats(int id) const
{
    SendStats out;
    const auto it = m_tracks.constFind(id);
    if (it == m_tracks.cend())
        return out;
    out.found = true;
    if (it->meter) {
        // A capture that delivers nothing has no level.
        out.active = it->meter->active;
        out.level = out.active ? it->meter->level.load() : 0.0;
    }
    GstStructure *reply = transportStats(m_pub);
    if (const GstStructure *s =
            rtpStats(reply, GST_WEBRTC_STATS_OUTBOUND_RTP, ssrcOf(it->webrtcPad))) {
        out.bytesSent = int64_t(numberOf(s, "bytes-sent"));
        out.packetsSent = int64_t(numberOf(s, "packets-sent"));
    }
    if (reply)
        gst_structure_free(reply);
    return out;
}

ReceiveStats GstCallSession::receiveStats(const QString &mid) const
{
    ReceiveStats out;
    std::shared_ptr<ReceiveMeter> meter;
    quint32 ssrc = 0;
    {
        QMutexLocker lock(&m_lock);
        const auto it = m_remotes.constFind(mid);
        if (it == m_remotes.cend())
            return out;
        out.found = true;
        out.kind = it->kind;
        out.codec = it->codec;
        ssrc = it->ssrc;
        meter = it->meter;
    }
    if (meter) {
        const int64_t now = g_get_monotonic_time();
        std::lock_guard lock(meter->lock);
        out.totalAudioEnergy = meter->energy;
        out.totalSamplesDuration = meter->duration;
        out.frameWidth = meter->width;
        out.frameHeight = meter->height;
        int recent = 0;
        for (const int64_t t : meter->frameTimesUs)
            if (now - t <= 1'000'000)
                ++recent;
        out.framesPerSecond = recent;
    }
    GstStructure *reply = transportStats(m_sub);
    if (const GstStructure *s = rtpStats(reply, GST_WEBRTC_STATS_INBOUND_RTP, ssrc)) {
        out.packetsReceived = int64_t(numberOf(s, "packets-received"));
        out.bytesReceived = int64_t(numberOf(s, "bytes-received"));
        out.packetsLost = qMax<int64_t>(0, int64_t(numberOf(s, "packets-lost")));
        out.jitter = numberOf(s, "jitter");
    }
    if (reply)
        gst_structure_free(reply);
    return out;
}

void GstCallSession::stallTestDevice(const QString &deviceId, bool stalled)
{
    if (!m_config.testDevices)
        return;
    for (const Track &t : std::as_const(m_tracks))
        if (t.meter && t.deviceId == deviceId)
            t.meter->stalled = stalled;
}

} // namespace zel::media
