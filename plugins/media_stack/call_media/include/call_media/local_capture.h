#pragma once

// A capture outside any call: the pre-join preview's camera and the
// microphone its level meter reads. It opens devices exactly as a call's
// capture does (the same machine devices, the same test devices), but
// nothing is encoded, sent or played: a camera keeps its newest picture and
// a microphone its level. The component's library makes it; this header
// names no type of the media framework.

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>

namespace zel::media {

struct CaptureRequest
{
    enum class Kind { Microphone, Camera };
    Kind kind = Kind::Camera;
    // The test device set instead of the machine's devices (call_session.h
    // names their identifiers).
    bool testDevices = false;
    // Empty: the system default.
    QString deviceId;
    // A camera's picture.
    int width = 1280;
    int height = 720;
    int fps = 30;
};

class LocalCapture
{
public:
    struct Callbacks
    {
        // A camera has a new picture (latestFrame).
        std::function<void()> frameAvailable;
        // The device failed while capturing, readable.
        std::function<void(QString message)> error;
    };

    // A capture that delivered nothing for this long has stopped.
    static constexpr int64_t kSilentUs = 1'500'000;

    virtual ~LocalCapture() = default;

    // Callbacks run on the thread that opened the capture.
    virtual void setCallbacks(Callbacks callbacks) = 0;
    // The device opened (a test device's identifier for the default one).
    virtual QString deviceId() const = 0;
    // A camera's newest picture; null before the first.
    virtual QImage latestFrame() const = 0;
    // A microphone: the loudest sample of the newest buffer, 0..1 of full
    // scale, as captured (before any voice processing); 0 while the capture
    // delivers nothing.
    virtual double level() const = 0;
    // A microphone: the bytes of audio captured so far.
    virtual int64_t bytes() const = 0;
    // Whether the capture delivered within the last kSilentUs.
    virtual bool active() const = 0;
    // A test device went away: a capture on it falls silent (or black) as
    // an unplugged device's would.
    virtual void deviceRemoved(const QString &deviceId) = 0;
    // A test device's capture stops delivering samples (or delivers again).
    virtual void stallTestDevice(const QString &deviceId, bool stalled) = 0;
};

// The library's export for captures: a running capture, or null with
// *code ("noDevice", "captureFailed") and *message (the reason, readable,
// the media framework's own words where it gave any).
using OpenCaptureFn = LocalCapture *(*)(const CaptureRequest *request, QString *code,
                                        QString *message);
inline constexpr const char *kOpenCaptureSymbol = "zel_call_media_open_capture";

} // namespace zel::media
