// The output: the mixer of every remote audio track, the echo probe, and
// the device it plays on (a recorder with test devices), which can change
// while it plays.
#include "gst_call_session.h"

#include "gst_helpers.h"

#include "call_media/audio_analysis.h"
#include "call_media/test_devices.h"

#include <QMutexLocker>
#include <QWaitCondition>

#include <gst/app/gstappsink.h>

#include <memory>

namespace zel::media {

namespace {

constexpr size_t kRecordedSamples = CallSession::kSampleRate * 5;

} // namespace

// The output: a silent live source keeps the mixer running; every remote
// audio track joins it; the echo probe sees what is played, for the
// microphones' echo cancellation.
bool GstCallSession::buildOutput(QString *error)
{
    GstElement *silence = make("audiotestsrc");
    m_mixer = make("audiomixer");
    GstElement *convert = make("audioconvert");
    GstElement *resample = make("audioresample");
    GstElement *caps =
        capsFilter("audio/x-raw,format=S16LE,rate=48000,channels=1,layout=interleaved");
    m_echoProbe = make("webrtcechoprobe", m_probeName.toUtf8().constData());
    m_sink = makeOutputSink(m_config.outputDeviceId, &m_output);
    if (!silence || !m_mixer || !convert || !resample || !m_echoProbe || !m_sink) {
        *error = QStringLiteral("The media framework lacks an audio element");
        return false;
    }
    g_object_set(silence, "is-live", TRUE, "wave", 4, "samplesperbuffer", 480, nullptr);
    g_object_set(m_mixer, "latency", guint64(40 * GST_MSECOND), nullptr);
    gst_bin_add_many(GST_BIN(m_pipeline), silence, m_mixer, convert, resample, caps, m_echoProbe,
                     m_sink, nullptr);
    if (!linkChain({silence, m_mixer, convert, resample, caps, m_echoProbe, m_sink})) {
        *error = QStringLiteral("The audio output could not be linked");
        return false;
    }
    return true;
}

GstElement *GstCallSession::makeOutputSink(const QString &deviceId, QString *opened)
{
    GstElement *sink = nullptr;
    if (m_config.testDevices) {
        // A test output records what it would play, under its own name.
        const QString name =
            deviceId.isEmpty() ? QString::fromLatin1(kDefaultTestOutput) : deviceId;
        if (!name.startsWith(QLatin1String("record:")))
            return nullptr;
        sink = make("appsink");
        if (!sink)
            return nullptr;
        g_object_set(sink, "sync", FALSE, "max-buffers", 10u, "drop", TRUE, nullptr);
        struct Recorder
        {
            GstCallSession *session;
            QString output;
        };
        GstAppSinkCallbacks cb = {};
        cb.new_sample = [](GstAppSink *s, gpointer data) {
            auto *r = static_cast<Recorder *>(data);
            GstSample *sample = gst_app_sink_pull_sample(s);
            if (sample) {
                r->session->audioArrived(r->output, sample);
                gst_sample_unref(sample);
            }
            return GST_FLOW_OK;
        };
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &cb, new Recorder{this, name},
                                   [](gpointer data) { delete static_cast<Recorder *>(data); });
        *opened = name;
        return sink;
    }
    if (!deviceId.isEmpty()) {
        sink = make("pulsesink");
        if (sink)
            g_object_set(sink, "device", deviceId.toUtf8().constData(), nullptr);
    } else {
        sink = make("autoaudiosink");
    }
    if (sink)
        *opened = deviceId;
    return sink;
}

void GstCallSession::audioArrived(const QString &output, GstSample *sample)
{
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ))
        return;
    const auto *samples = reinterpret_cast<const int16_t *>(map.data);
    const size_t count = map.size / sizeof(int16_t);
    {
        QMutexLocker lock(&m_lock);
        if (!m_goneOutputs.contains(output)) {
            Recorded &r = m_recorded[output];
            r.samples.insert(r.samples.end(), samples, samples + count);
            while (r.samples.size() > kRecordedSamples)
                r.samples.pop_front();
            r.newestAtUs = g_get_monotonic_time();
        }
    }
    gst_buffer_unmap(buffer, &map);
}

OutputRecording GstCallSession::recording(int milliseconds, const QString &output) const
{
    OutputRecording r;
    QMutexLocker lock(&m_lock);
    const auto it = m_recorded.constFind(output.isEmpty() ? m_output : output);
    if (it != m_recorded.cend()) {
        const size_t want = std::min(it->samples.size(), size_t(milliseconds) * kSampleRate / 1000);
        r.samples.assign(it->samples.end() - qsizetype(want), it->samples.end());
        r.newestAtUs = it->newestAtUs;
    }
    lock.unlock();
    const size_t last = kSampleRate / 50;
    r.level = rmsLevel(r.samples, r.samples.size() > last ? r.samples.size() - last : 0);
    return r;
}

// The output's sink is replaced between two buffers: the pad feeding it is
// held idle while the old sink goes and the new one joins, so the mixer
// never pushes into nothing.
bool GstCallSession::switchOutput(const QString &deviceId)
{
    if (!m_sink || !m_echoProbe)
        return false;
    QString opened;
    GstElement *next = makeOutputSink(deviceId, &opened);
    if (!next)
        return false;
    struct Swap
    {
        GstElement *pipeline;
        GstElement *from;
        GstElement *old;
        GstElement *next;
        QMutex lock;
        QWaitCondition done;
        bool finished = false;
        bool ok = false;
    };
    auto swap = std::make_shared<Swap>();
    swap->pipeline = m_pipeline;
    swap->from = m_echoProbe;
    swap->old = m_sink;
    swap->next = next;
    {
        QMutexLocker lock(&m_lock);
        m_goneOutputs.remove(opened);
    }
    auto *held = new std::shared_ptr<Swap>(swap);
    GstPad *pad = gst_element_get_static_pad(m_echoProbe, "src");
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_IDLE,
        [](GstPad *, GstPadProbeInfo *, gpointer data) {
            Swap &w = **static_cast<std::shared_ptr<Swap> *>(data);
            // Held throughout: a caller that gave up has dropped the new sink.
            QMutexLocker lock(&w.lock);
            if (w.finished)
                return GST_PAD_PROBE_REMOVE;
            gst_element_unlink(w.from, w.old);
            gst_element_set_state(w.old, GST_STATE_NULL);
            gst_bin_remove(GST_BIN(w.pipeline), w.old);
            gst_bin_add(GST_BIN(w.pipeline), w.next);
            w.ok = gst_element_link(w.from, w.next) && gst_element_sync_state_with_parent(w.next);
            w.finished = true;
            w.done.wakeAll();
            return GST_PAD_PROBE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::shared_ptr<Swap> *>(data); });
    gst_object_unref(pad);
    QMutexLocker lock(&swap->lock);
    // The mixer pushes every 10 ms; an output that does not let go in time
    // keeps playing.
    if (!swap->finished && !swap->done.wait(&swap->lock, 2000)) {
        swap->finished = true;
        lock.unlock();
        gst_object_unref(gst_object_ref_sink(next));
        return false;
    }
    const bool ok = swap->ok;
    lock.unlock();
    m_sink = next;
    if (!ok)
        return false;
    QMutexLocker state(&m_lock);
    m_output = opened;
    return true;
}

QString GstCallSession::outputDevice() const
{
    QMutexLocker lock(&m_lock);
    return m_output;
}

} // namespace zel::media
