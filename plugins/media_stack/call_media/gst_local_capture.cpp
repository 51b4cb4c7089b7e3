/*
 * Captures one camera or microphone in a pipeline of its own and offers its newest picture or its
 * current level. The exported function at the end creates the object and calls open(), which links
 * the source either to an appsink that feeds frameArrived() or to a fakesink behind the onAudio()
 * probe. Those run on streaming threads: pictures and the first error are stored under m_lock, and
 * callbacks are posted through m_context to the creating thread. The time of the last buffer
 * decides whether the capture counts as active, and a silent one reports level zero.
 */
#include "gst_local_capture.h"

#include "gst_helpers.h"
#include "media_sources.h"

#include <QMetaObject>
#include <QMutexLocker>

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <cstdlib>

namespace zel::media {

// m_context lives on the thread that constructs the object, so posted callbacks run there and need
// that thread's event loop.
GstLocalCapture::GstLocalCapture(const CaptureRequest &request)
    : m_request(request)
    , m_context(new QObject)
{}

GstLocalCapture::~GstLocalCapture()
{
    if (m_pipeline) {
        // Stopping joins the streaming threads: no probe or callback runs after it.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        // The handler was installed with a bare pointer to this object, so it is removed while the
        // object still exists, in case the bus outlives the pipeline.
        GstBus *bus = gst_element_get_bus(m_pipeline);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(m_pipeline);
    }
    // Must come after the pipeline has stopped, since streaming threads post to this object until
    // then.
    delete m_context; // drops whatever was posted and not yet run
}

// Queued even when called on the creating thread, so a callback never runs inside the call that
// caused it. An error raised during open() therefore waits for the event loop.
void GstLocalCapture::post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(m_context, std::move(fn), Qt::QueuedConnection);
}

bool GstLocalCapture::open(QString *code, QString *message)
{
    const bool camera = m_request.kind == CaptureRequest::Kind::Camera;
    SourceChoice src = camera ? makeCameraSource(m_request.testDevices, m_request.deviceId)
                              : makeMicrophoneSource(m_request.testDevices, m_request.deviceId);
    if (!src.element) {
        *code = src.error;
        *message = camera ? QStringLiteral("No camera detected")
                          : QStringLiteral("No microphone detected");
        return false;
    }
    m_pipeline = gst_pipeline_new(nullptr);
    GstBus *bus = gst_element_get_bus(m_pipeline);
    // Installed before the state change so that an error posted while the device opens is already
    // in m_lastError when the failure is handled below.
    gst_bus_set_sync_handler(bus, onBus, this, nullptr);
    gst_object_unref(bus);
    m_source = src.element;
    m_deviceId = src.deviceId;
    // The pipeline owns the source from here on, so the later failure paths just return and leave
    // the cleanup to the destructor.
    gst_bin_add(GST_BIN(m_pipeline), m_source);
    if (!(camera ? linkCamera() : linkMicrophone())) {
        *code = QStringLiteral("captureFailed");
        *message = QStringLiteral("The capture could not be set up");
        return false;
    }
    // Starts the silence clock now, so active() holds for the first kSilentUs even if no buffer
    // has come yet.
    m_lastBufferUs = g_get_monotonic_time();
    // A device that is missing, busy or refused fails here, as it opens;
    // the framework's error message says which.
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        QMutexLocker lock(&m_lock);
        *code = QStringLiteral("captureFailed");
        *message =
            m_lastError.isEmpty() ? QStringLiteral("The device could not be opened") : m_lastError;
        return false;
    }
    return true;
}

bool GstLocalCapture::linkCamera()
{
    GstElement *convert = make("videoconvert");
    GstElement *scale = make("videoscale");
    GstElement *rate = make("videorate");
    GstElement *caps = make("capsfilter");
    GstElement *sink = make("appsink");
    if (!convert || !scale || !rate || !caps || !sink) {
        // These elements are in no bin yet and hold only floating references; sinking the
        // reference and then dropping it frees them.
        for (GstElement *e : {convert, scale, rate, caps, sink})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        return false;
    }
    // Surplus frames are dropped, but none are duplicated to fill up a slower camera.
    g_object_set(rate, "drop-only", TRUE, nullptr);
    // BGRx has the byte layout that frameArrived() wraps as Format_RGB32 on little-endian
    // machines. The lower bound of 1 keeps a zero or negative request from producing invalid caps.
    GstCaps *c = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width",
                                     G_TYPE_INT, qMax(1, m_request.width), "height", G_TYPE_INT,
                                     qMax(1, m_request.height), "framerate", GST_TYPE_FRACTION,
                                     qMax(1, m_request.fps), 1, "pixel-aspect-ratio",
                                     GST_TYPE_FRACTION, 1, 1, nullptr);
    g_object_set(caps, "caps", c, nullptr);
    gst_caps_unref(c);
    // Keeps just the newest frame and does not wait for the clock, so a slow reader gets a recent
    // picture rather than a backlog. With async off, the state change does not wait for a first
    // frame.
    g_object_set(sink, "sync", FALSE, "async", FALSE, "max-buffers", 1u, "drop", TRUE, nullptr);
    GstAppSinkCallbacks cb = {};
    cb.new_sample = [](GstAppSink *s, gpointer data) {
        if (GstSample *sample = gst_app_sink_pull_sample(s)) {
            static_cast<GstLocalCapture *>(data)->frameArrived(sample);
            gst_sample_unref(sample);
        }
        return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &cb, this, nullptr);
    gst_bin_add_many(GST_BIN(m_pipeline), convert, scale, rate, caps, sink, nullptr);
    return linkChain({m_source, convert, scale, rate, caps, sink});
}

bool GstLocalCapture::linkMicrophone()
{
    GstElement *convert = make("audioconvert");
    GstElement *resample = make("audioresample");
    // onAudio() relies on this exact format when it reads the buffer as 16-bit samples of a single
    // channel.
    GstElement *caps =
        capsFilter("audio/x-raw,format=S16LE,rate=48000,channels=1,layout=interleaved");
    GstElement *sink = make("fakesink");
    if (!convert || !resample || !caps || !sink) {
        for (GstElement *e : {convert, resample, caps, sink})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        return false;
    }
    g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add_many(GST_BIN(m_pipeline), convert, resample, caps, sink, nullptr);
    if (!linkChain({m_source, convert, resample, caps, sink}))
        return false;
    // The level is read where the samples are plain 16-bit mono: what the
    // microphone picked up, before anything would process it.
    GstPad *pad = gst_element_get_static_pad(caps, "src");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, onAudio, this, nullptr);
    gst_object_unref(pad);
    return true;
}

// Widening to int first matters for -32768, whose absolute value does not fit in 16 bits: it gives
// 32768 / 32768.0 = 1.0. A peak of 16384 gives 0.5, and an empty buffer 0.
double GstLocalCapture::peakOf(const int16_t *samples, size_t count)
{
    int peak = 0;
    for (size_t i = 0; i < count; ++i)
        peak = qMax(peak, std::abs(int(samples[i])));
    return qMin(1.0, peak / 32768.0);
}

GstPadProbeReturn GstLocalCapture::onAudio(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    auto *self = static_cast<GstLocalCapture *>(data);
    // A stalled test device delivers nothing, as a driver that hangs.
    if (self->m_stalled)
        return GST_PAD_PROBE_DROP;
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ))
        return GST_PAD_PROBE_OK;
    // Two bytes per sample: a 960-byte buffer holds 480 samples, or 10 ms at 48 kHz.
    self->m_level = peakOf(reinterpret_cast<const int16_t *>(map.data), map.size / 2);
    self->m_bytes += int64_t(map.size);
    self->m_lastBufferUs = g_get_monotonic_time();
    gst_buffer_unmap(buffer, &map);
    return GST_PAD_PROBE_OK;
}

void GstLocalCapture::frameArrived(GstSample *sample)
{
    GstVideoInfo info;
    GstCaps *caps = gst_sample_get_caps(sample);
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstVideoFrame frame;
    // The caps must be parsed first, since mapping the frame uses info. A sample that fails any
    // step leaves the previous picture in place.
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps) ||
        !gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ))
        return;
    // A copy: the capture's buffers go back to the device at once.
    QImage picture = QImage(static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                            GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                            GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32)
                         .copy();
    gst_video_frame_unmap(&frame);
    m_lastBufferUs = g_get_monotonic_time();
    QMutexLocker lock(&m_lock);
    m_frame = std::move(picture);
    // At most one notice is pending. If three frames arrive before the event loop runs,
    // frameAvailable is called once and latestFrame() gives the third.
    if (std::exchange(m_framePosted, true))
        return;
    lock.unlock();
    post([this] {
        {
            QMutexLocker lock(&m_lock);
            // Cleared before the callback, so a frame that arrives while it runs posts a new
            // notice instead of going unannounced.
            m_framePosted = false;
        }
        if (m_callbacks.frameAvailable)
            m_callbacks.frameAvailable();
    });
}

// Takes no lock because m_callbacks is read only in posted calls; call it on the creating thread.
void GstLocalCapture::setCallbacks(Callbacks callbacks)
{
    m_callbacks = std::move(callbacks);
}

// Returns a null image until the first frame has arrived.
QImage GstLocalCapture::latestFrame() const
{
    QMutexLocker lock(&m_lock);
    return m_frame;
}

// Without the check, the last peak would stay on display after the buffers stopped.
double GstLocalCapture::level() const
{
    return active() ? m_level.load() : 0.0;
}

bool GstLocalCapture::active() const
{
    return g_get_monotonic_time() - m_lastBufferUs.load() < kSilentUs;
}

// Acts on test devices alone. An empty id is ignored, even if m_deviceId is empty as well.
void GstLocalCapture::deviceRemoved(const QString &deviceId)
{
    if (m_request.testDevices && m_source && !deviceId.isEmpty() && deviceId == m_deviceId)
        silenceTestSource(m_source);
}

void GstLocalCapture::stallTestDevice(const QString &deviceId, bool stalled)
{
    if (m_request.testDevices && deviceId == m_deviceId)
        m_stalled = stalled;
}

// Runs on whichever thread posts the message. The first error is the one kept for open() to
// return, while each error is also posted to the callback.
GstBusSyncReply GstLocalCapture::onBus(GstBus *, GstMessage *message, gpointer data)
{
    if (const QString text = busErrorText(message); !text.isEmpty()) {
        auto *self = static_cast<GstLocalCapture *>(data);
        {
            QMutexLocker lock(&self->m_lock);
            if (self->m_lastError.isEmpty())
                self->m_lastError = text;
        }
        self->post([self, text] {
            if (self->m_callbacks.error)
                self->m_callbacks.error(text);
        });
    }
    // Dropped, so released here (a kept message would hold its source).
    gst_message_unref(message);
    return GST_BUS_DROP;
}

} // namespace zel::media

// The caller owns the returned capture. On failure the result is null, and code and message say
// why.
extern "C" Q_DECL_EXPORT zel::media::LocalCapture *
zel_call_media_open_capture(const zel::media::CaptureRequest *request, QString *code,
                            QString *message)
{
    if (!zel::media::frameworkReady()) {
        *code = QStringLiteral("captureFailed");
        *message = QStringLiteral("The media framework could not start");
        return nullptr;
    }
    auto capture = std::make_unique<zel::media::GstLocalCapture>(*request);
    // Returning here destroys the capture along with any error call it had queued, so the caller
    // learns of the failure only through code and message.
    if (!capture->open(code, message))
        return nullptr;
    return capture.release();
}
