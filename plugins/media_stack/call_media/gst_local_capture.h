#pragma once

#include "call_media/local_capture.h"

#include <QMutex>
#include <QObject>

#include <gst/gst.h>

#include <atomic>

namespace zel::media {

// A capture outside a call on the media framework: the device's source (the
// one a call's capture would open), converted, ending in a sink that keeps
// the newest picture (a camera) or the level of the newest buffer (a
// microphone). The framework's streaming thread writes under the lock or in
// atomics; callbacks are posted to the creating thread.
class GstLocalCapture : public LocalCapture
{
public:
    explicit GstLocalCapture(const CaptureRequest &request);
    ~GstLocalCapture() override;

    // False when the device does not open (*code and *message say why).
    bool open(QString *code, QString *message);

    void setCallbacks(Callbacks callbacks) override;
    QString deviceId() const override { return m_deviceId; }
    QImage latestFrame() const override;
    double level() const override;
    int64_t bytes() const override { return m_bytes.load(); }
    bool active() const override;
    void deviceRemoved(const QString &deviceId) override;
    void stallTestDevice(const QString &deviceId, bool stalled) override;

    // The loudest of a buffer's 16-bit samples, 0..1 of full scale (a
    // trailing half sample is not read).
    static double peakOf(const int16_t *samples, size_t count);

private:
    bool linkCamera();
    bool linkMicrophone();
    void post(std::function<void()> fn);
    void frameArrived(GstSample *sample);
    static GstPadProbeReturn onAudio(GstPad *pad, GstPadProbeInfo *info, gpointer self);
    static GstBusSyncReply onBus(GstBus *bus, GstMessage *message, gpointer self);

    CaptureRequest m_request;
    Callbacks m_callbacks;
    QObject *m_context = nullptr;
    GstElement *m_pipeline = nullptr;
    GstElement *m_source = nullptr;
    QString m_deviceId;

    std::atomic<bool> m_stalled{false};
    std::atomic<double> m_level{0};
    std::atomic<int64_t> m_bytes{0};
    std::atomic<int64_t> m_lastBufferUs{0};

    mutable QMutex m_lock; // guards what follows: written on the framework's threads
    QImage m_frame;
    bool m_framePosted = false;
    QString m_lastError;
};

} // namespace zel::media
